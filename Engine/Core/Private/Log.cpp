/*
 * Passes log messages to one process-wide sink, and separately keeps a log file with backups of
 * earlier runs. FLog guards the sink with a mutex and drops messages while none is set. FLogFile
 * is independent of it: Open moves the previous log aside, prunes old backups and starts a fresh
 * file, after which WriteLine stamps and flushes lines until Close.
 */
#include "Core/Log.h"

#include "Core/DateTime.h"
#include "Core/FileUtil.h"
#include "Core/Paths.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string_view>
#include <vector>

namespace
{
// A function-local static is built on first use, so logging works even from the initialisers of
// other static objects.
std::mutex& SinkMutex()
{
    static std::mutex Mutex;
    return Mutex;
}

FLog::FSink& Sink()
{
    static FLog::FSink Current;
    return Current;
}

bool IsDigits(std::string_view Text)
{
    return !Text.empty() && std::all_of(Text.begin(), Text.end(), [](char C) { return C >= '0' && C <= '9'; });
}

// When the run a log holds began: the stamp of its first line ("[2026.05.18-14.22.33.000] ..."),
// else now (a log from elsewhere, an empty one).
std::string RunStamp(const std::string& LogPath)
{
    char Line[32] = {};
    std::FILE* File = std::fopen(LogPath.c_str(), "rb");
    const size_t Read = File ? std::fread(Line, 1, sizeof(Line) - 1, File) : 0;
    if (File)
    {
        std::fclose(File);
    }
    const std::string Head(Line, Read);
    // One bracket, 19 stamp characters and at least one more; this length makes the fixed indexes
    // below valid.
    if (Head.size() >= 21 && Head[0] == '[')
    {
        const std::string_view Stamp = std::string_view(Head).substr(1, 19); // "%Y.%m.%d-%H.%M.%S"
        // Checks digits and separators, not calendar ranges. It keeps arbitrary text from the
        // first line out of the backup's file name.
        const bool bShaped = IsDigits(Stamp.substr(0, 4)) && Stamp[4] == '.' && IsDigits(Stamp.substr(5, 2)) &&
                             Stamp[7] == '.' && IsDigits(Stamp.substr(8, 2)) && Stamp[10] == '-' &&
                             IsDigits(Stamp.substr(11, 2)) && Stamp[13] == '.' && IsDigits(Stamp.substr(14, 2)) &&
                             Stamp[16] == '.' && IsDigits(Stamp.substr(17, 2));
        if (bShaped)
        {
            return std::string(Stamp);
        }
    }
    return FDateTime::Now().ToString();
}
} // namespace

void FLog::SetSink(FSink NewSink)
{
    std::lock_guard<std::mutex> Lock(SinkMutex());
    Sink() = std::move(NewSink);
}

void FLog::Write(ELogLevel Level, std::string_view Category, std::string_view Message)
{
    std::lock_guard<std::mutex> Lock(SinkMutex());
    if (Sink())
    {
        // The sink runs with the mutex held, so calls come one at a time. A sink must not call
        // FLog::Write or SetSink, since the mutex is not recursive.
        Sink()(Level, Category, Message);
    }
}

const char* FLog::GetLevelName(ELogLevel Level)
{
    switch (Level)
    {
    case ELogLevel::Error:
        return "error";
    case ELogLevel::Warning:
        return "warning";
    default:
        return "info";
    }
}

FLogFile::~FLogFile()
{
    Close();
}

bool FLogFile::Open(const std::string& Folder, std::string_view BaseName, int MaxBackups, std::string& OutError)
{
    Close();
    if (!FFileUtil::MakeDirectory(Folder))
    {
        OutError = "the log folder " + Folder + " cannot be made";
        return false;
    }
    const std::string Base(BaseName);
    const std::string Target = FPaths::Combine(Folder, Base + ".log");
    if (FFileUtil::FileExists(Target))
    {
        const std::string Stamp = RunStamp(Target);
        std::string Backup = FPaths::Combine(Folder, Base + "-backup-" + Stamp + ".log");
        // Two runs can share a stamp, so a taken name is retried with _2, _3 and so on up to _99.
        for (int Suffix = 2; FFileUtil::Exists(Backup) && Suffix < 100; ++Suffix)
        {
            Backup = FPaths::Combine(Folder, Base + "-backup-" + Stamp + "_" + std::to_string(Suffix) + ".log");
        }
        FFileUtil::Move(Target, Backup, false);
    }
    // Backups sort by their time stamps: the oldest go first.
    const std::string Prefix = Base + "-backup-";
    std::vector<std::string> Backups;
    for (const std::string& Name : FFileUtil::ListFiles(Folder, "log"))
    {
        if (Name.compare(0, Prefix.size(), Prefix) == 0)
        {
            Backups.push_back(Name);
        }
    }
    // A negative limit counts as 0. Adding Keep to I, instead of subtracting it from the size,
    // avoids unsigned wraparound when there are few backups. With 5 backups and Keep 3, entries 0
    // and 1 are deleted.
    const size_t Keep = static_cast<size_t>(std::max(MaxBackups, 0));
    for (size_t I = 0; I + Keep < Backups.size(); ++I)
    {
        FFileUtil::Delete(FPaths::Combine(Folder, Backups[I]));
    }
    File = std::fopen(Target.c_str(), "w");
    if (!File)
    {
        OutError = "the log file " + Target + " cannot be written";
        return false;
    }
    Path = Target;
    return true;
}

void FLogFile::WriteLine(std::string_view Line)
{
    if (!File)
    {
        return;
    }
    // RunStamp reads this prefix back on a later Open; with another layout, backups would be named
    // after the time of rotation instead.
    const std::string Stamp = FDateTime::Now().ToString("[%Y.%m.%d-%H.%M.%S.%s] ");
    std::fwrite(Stamp.data(), 1, Stamp.size(), File);
    std::fwrite(Line.data(), 1, Line.size(), File);
    std::fputc('\n', File);
    // Flushing per line hands the text to the system, so it survives a crash of the process.
    std::fflush(File);
}

void FLogFile::Close()
{
    if (File)
    {
        std::fclose(File);
        // The null makes a second Close harmless and turns WriteLine into a no-op.
        File = nullptr;
    }
}
