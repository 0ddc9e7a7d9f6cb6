#include "Core/FileUtil.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Core/Guid.h"
#include "Core/Paths.h"
#include "Core/StringUtil.h"

namespace fs = std::filesystem;

namespace
{
template <typename ContainerType> bool ReadWhole(const std::string& Path, ContainerType& Out)
{
    Out.clear();
    const int Fd = open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (Fd < 0)
        return false;
    struct stat Info;
    if (fstat(Fd, &Info) != 0 || !S_ISREG(Info.st_mode))
    {
        close(Fd);
        return false;
    }
    Out.resize(static_cast<size_t>(Info.st_size));
    size_t Done = 0;
    bool bOk = true;
    char Extra[65536];
    while (true)
    {
        // Into the buffer while the stated size lasts, then in chunks (a file that grew or reports no size).
        const bool bInto = Done < Out.size();
        const ssize_t Got = bInto ? read(Fd, reinterpret_cast<char*>(Out.data()) + Done, Out.size() - Done)
                                  : read(Fd, Extra, sizeof(Extra));
        if (Got < 0)
        {
            if (errno == EINTR)
                continue;
            bOk = false;
            break;
        }
        if (Got == 0)
            break;
        if (!bInto)
            Out.insert(Out.end(), Extra, Extra + Got);
        Done += static_cast<size_t>(Got);
    }
    close(Fd);
    Out.resize(bOk ? Done : 0);
    return bOk;
}

bool WriteWhole(const void* Data, size_t Size, const std::string& Path)
{
    const int Fd = open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (Fd < 0)
        return false;
    const char* Bytes = static_cast<const char*>(Data);
    size_t Done = 0;
    bool bOk = true;
    while (Done < Size)
    {
        const ssize_t Put = write(Fd, Bytes + Done, Size - Done);
        if (Put < 0)
        {
            if (errno == EINTR)
                continue;
            bOk = false;
            break;
        }
        Done += static_cast<size_t>(Put);
    }
    if (close(Fd) != 0)
        bOk = false;
    return bOk;
}

// A name beside Path for a temporary copy (same folder, so the final rename stays atomic).
std::string TempBeside(const std::string& Path)
{
    return Path + ".rbltmp-" + FGuid::NewGuid().ToString(EGuidFormats::DigitsLower).substr(0, 12);
}

bool CopyFileBytes(const std::string& From, const std::string& To)
{
    std::error_code Error;
    fs::copy_file(From, To, fs::copy_options::overwrite_existing, Error);
    return !Error;
}

// Sorted names of the entries of Dir that Keep accepts; whatever was read before an error.
template <class FKeep> std::vector<std::string> ListEntries(const std::string& Dir, const FKeep& Keep)
{
    std::vector<std::string> Names;
    std::error_code Error;
    fs::directory_iterator It(Dir, Error);
    if (Error)
        return Names;
    for (const fs::directory_iterator End; It != End; It.increment(Error))
    {
        if (Error)
            break;
        if (Keep(*It))
            Names.push_back(It->path().filename().string());
    }
    std::sort(Names.begin(), Names.end());
    return Names;
}
} // namespace

bool FFileUtil::LoadFileToString(const std::string& Path, std::string& OutText)
{
    return ReadWhole(Path, OutText);
}

bool FFileUtil::LoadFileToBytes(const std::string& Path, std::vector<uint8_t>& OutBytes)
{
    return ReadWhole(Path, OutBytes);
}

bool FFileUtil::SaveStringToFile(std::string_view Text, const std::string& Path)
{
    return WriteWhole(Text.data(), Text.size(), Path);
}

bool FFileUtil::SaveBytesToFile(const void* Data, size_t Size, const std::string& Path)
{
    return WriteWhole(Data, Size, Path);
}

bool FFileUtil::SaveBytesToFile(const std::vector<uint8_t>& Bytes, const std::string& Path)
{
    return WriteWhole(Bytes.data(), Bytes.size(), Path);
}

bool FFileUtil::SaveBytesThroughTemp(const void* Data, size_t Size, const std::string& Path)
{
    if (Path.empty())
        return false;
    const std::string Temp = Path + ".tmp";
    if (!WriteWhole(Data, Size, Temp) || !Move(Temp, Path, true))
    {
        Delete(Temp);
        return false;
    }
    return true;
}

bool FFileUtil::MakeDirectory(const std::string& Path, bool bTree)
{
    if (Path.empty())
        return false;
    std::error_code Error;
    if (bTree)
        fs::create_directories(Path, Error);
    else
        fs::create_directory(Path, Error);
    return DirectoryExists(Path);
}

bool FFileUtil::DeleteDirectory(const std::string& Path, bool bTree)
{
    if (Path.empty())
        return false;
    std::error_code Error;
    const fs::file_status Status = fs::symlink_status(Path, Error);
    if (Error || !fs::exists(Status))
        return true;
    if (!fs::is_directory(Status))
        return false;
    if (bTree)
        fs::remove_all(Path, Error);
    else
        fs::remove(Path, Error);
    return !fs::exists(fs::symlink_status(Path, Error));
}

bool FFileUtil::Delete(const std::string& Path)
{
    struct stat Info;
    if (lstat(Path.c_str(), &Info) != 0)
        return errno == ENOENT;
    if (S_ISDIR(Info.st_mode))
        return false;
    return unlink(Path.c_str()) == 0 || errno == ENOENT;
}

bool FFileUtil::Move(const std::string& From, const std::string& To, bool bReplace)
{
    struct stat Info;
    if (From.empty() || To.empty() || lstat(From.c_str(), &Info) != 0)
        return false;
    if (From == To)
        return true;
    struct stat Target;
    const bool bTargetExists = lstat(To.c_str(), &Target) == 0;
    if (bTargetExists && !bReplace)
        return false;
    if (bTargetExists && S_ISDIR(Target.st_mode) && !S_ISDIR(Info.st_mode))
        return false;
    // rename replaces the target whatever its permission bits.
    if (rename(From.c_str(), To.c_str()) == 0)
        return true;
    if (errno != EXDEV || !S_ISREG(Info.st_mode))
        return false;
    // Another file system: copy beside the target, swap it in, then drop the source.
    const std::string Temp = TempBeside(To);
    if (!CopyFileBytes(From, Temp))
    {
        unlink(Temp.c_str());
        return false;
    }
    if (rename(Temp.c_str(), To.c_str()) != 0)
    {
        unlink(Temp.c_str());
        return false;
    }
    unlink(From.c_str());
    return true;
}

bool FFileUtil::Copy(const std::string& From, const std::string& To, bool bReplace)
{
    if (!FileExists(From) || To.empty())
        return false;
    if (Exists(To) && (!bReplace || DirectoryExists(To)))
        return false;
    std::error_code Error;
    if (fs::equivalent(From, To, Error))
        return true;
    // Through a temporary file so a read-only target is replaced too and never left half written.
    const std::string Temp = TempBeside(To);
    if (!CopyFileBytes(From, Temp) || rename(Temp.c_str(), To.c_str()) != 0)
    {
        unlink(Temp.c_str());
        return false;
    }
    return true;
}

bool FFileUtil::FileExists(const std::string& Path)
{
    struct stat Info;
    return !Path.empty() && stat(Path.c_str(), &Info) == 0 && S_ISREG(Info.st_mode);
}

bool FFileUtil::DirectoryExists(const std::string& Path)
{
    struct stat Info;
    return !Path.empty() && stat(Path.c_str(), &Info) == 0 && S_ISDIR(Info.st_mode);
}

bool FFileUtil::Exists(const std::string& Path)
{
    struct stat Info;
    return !Path.empty() && stat(Path.c_str(), &Info) == 0;
}

int64_t FFileUtil::FileSize(const std::string& Path)
{
    struct stat Info;
    if (Path.empty() || stat(Path.c_str(), &Info) != 0 || !S_ISREG(Info.st_mode))
        return -1;
    return static_cast<int64_t>(Info.st_size);
}

double FFileUtil::GetModificationTime(const std::string& Path)
{
    struct stat Info;
    if (Path.empty() || stat(Path.c_str(), &Info) != 0)
        return -1.0;
    return static_cast<double>(Info.st_mtim.tv_sec) + static_cast<double>(Info.st_mtim.tv_nsec) * 1e-9;
}

std::vector<std::string> FFileUtil::ListFiles(const std::string& Dir, std::string_view Extension)
{
    if (!Extension.empty() && Extension.front() == '.')
        Extension.remove_prefix(1);
    return ListEntries(
        Dir,
        [Extension](const fs::directory_entry& Entry)
        {
            std::error_code TypeError;
            return Entry.is_regular_file(TypeError) &&
                   (Extension.empty() ||
                    FStringUtil::EqualsIgnoreCase(FPaths::GetExtension(Entry.path().filename().string()), Extension));
        });
}

std::vector<std::string> FFileUtil::ListDirectories(const std::string& Dir)
{
    return ListEntries(Dir,
                       [](const fs::directory_entry& Entry)
                       {
                           std::error_code TypeError;
                           return Entry.is_directory(TypeError);
                       });
}
