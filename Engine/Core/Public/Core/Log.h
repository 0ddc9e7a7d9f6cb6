#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

enum class ELogLevel : unsigned char
{
    Error,
    Warning,
    Info,
};

// The engine layer's log lines (a device that did not open, a level that failed to load). The game
// itself writes none. Lines go to the one sink the program installs; without a sink they go
// nowhere. Any thread.
struct FLog
{
    using FSink = std::function<void(ELogLevel Level, std::string_view Category, std::string_view Message)>;

    // Replaces the sink (an empty function removes it).
    static void SetSink(FSink Sink);
    static void Write(ELogLevel Level, std::string_view Category, std::string_view Message);
    static const char* GetLevelName(ELogLevel Level); // "error", "warning", "info"
};

// A program's log file in a folder: opening moves the file a previous run left there aside as
// "<Base>-backup-<local time>.log" and keeps only the newest MaxBackups of those, so the folder never
// grows without bound. Each line is written with the local time and flushed at once.
class FLogFile
{
public:
    FLogFile() = default;
    ~FLogFile();
    FLogFile(const FLogFile&) = delete;
    FLogFile& operator=(const FLogFile&) = delete;

    // Makes the folder, rotates and opens "<Folder>/<BaseName>.log". False with a sentence when the
    // folder or the file cannot be made.
    [[nodiscard]] bool Open(const std::string& Folder, std::string_view BaseName, int MaxBackups,
                            std::string& OutError);
    void WriteLine(std::string_view Line);
    void Close();

    const std::string& GetPath() const { return Path; }

private:
    std::FILE* File = nullptr;
    std::string Path;
};
