#include "Core/Log.h"

#include "Core/DateTime.h"
#include "Core/FileUtil.h"
#include "Core/Paths.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace
{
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
        const std::string Stamp = FDateTime::Now().ToString();
        std::string Backup = FPaths::Combine(Folder, Base + "-backup-" + Stamp + ".log");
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
    const std::string Stamp = FDateTime::Now().ToString("[%Y.%m.%d-%H.%M.%S.%s] ");
    std::fwrite(Stamp.data(), 1, Stamp.size(), File);
    std::fwrite(Line.data(), 1, Line.size(), File);
    std::fputc('\n', File);
    std::fflush(File);
}

void FLogFile::Close()
{
    if (File)
    {
        std::fclose(File);
        File = nullptr;
    }
}
