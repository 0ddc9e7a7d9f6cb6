#include "Core/FileUtil.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <sstream>
#include <system_error>

#include <climits>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "HugePages.h"

#include "Core/DateTime.h"
#include "Core/Guid.h"
#include "Core/Paths.h"
#include "Core/StringUtil.h"
#include "Core/Utf8.h"

namespace fs = std::filesystem;

namespace
{
template <typename ContainerType>
bool ReadWhole(const std::string& Path, ContainerType& Out, int64_t MaxBytes, EFileReadError* OutError)
{
    Out.clear();
    EFileReadError Error = EFileReadError::None;
    auto Fail = [&](EFileReadError Why)
    {
        Out.clear();
        Out.shrink_to_fit();
        if (OutError)
            *OutError = Why;
        return false;
    };
    if (OutError)
        *OutError = EFileReadError::None;
    if (Path.empty())
        return Fail(EFileReadError::Missing);
    // Without blocking: a FIFO or a device in the file's place must not stall the game.
    const int Fd = open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (Fd < 0)
        return Fail(errno == ENOENT || errno == ENOTDIR ? EFileReadError::Missing : EFileReadError::ReadFailed);
    struct stat Info;
    if (fstat(Fd, &Info) != 0)
        Error = EFileReadError::ReadFailed;
    else if (!S_ISREG(Info.st_mode))
        Error = EFileReadError::NotAFile;
    else if (MaxBytes < 0 || Info.st_size > MaxBytes)
        Error = EFileReadError::TooLarge;
    if (Error != EFileReadError::None)
    {
        close(Fd);
        return Fail(Error);
    }
    const size_t Limit = static_cast<size_t>(MaxBytes);
    // The stated size first; a file that reports none (or grew) is read on in chunks, one byte past
    // the limit at most, so a growing file is refused instead of followed.
    ReserveHuge(Out, static_cast<size_t>(Info.st_size));
    Out.resize(static_cast<size_t>(Info.st_size));
    size_t Done = 0;
    while (Error == EFileReadError::None)
    {
        if (Done == Out.size())
        {
            if (Done > Limit)
            {
                Error = EFileReadError::TooLarge;
                break;
            }
            Out.resize(std::min(Limit + 1, std::max<size_t>(Done + 65536, Done + Done / 2)));
        }
        const ssize_t Got = read(Fd, reinterpret_cast<char*>(Out.data()) + Done, Out.size() - Done);
        if (Got < 0)
        {
            if (errno != EINTR)
                Error = EFileReadError::ReadFailed;
            continue;
        }
        if (Got == 0)
            break;
        Done += static_cast<size_t>(Got);
    }
    close(Fd);
    if (Error == EFileReadError::None && Done > Limit)
        Error = EFileReadError::TooLarge;
    if (Error != EFileReadError::None)
        return Fail(Error);
    Out.resize(Done);
    return true;
}

bool WriteAll(int Fd, const void* Data, size_t Size)
{
    const char* Bytes = static_cast<const char*>(Data);
    size_t Done = 0;
    while (Done < Size)
    {
        const ssize_t Put = write(Fd, Bytes + Done, Size - Done);
        if (Put < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        Done += static_cast<size_t>(Put);
    }
    return true;
}

bool WriteWhole(const void* Data, size_t Size, const std::string& Path)
{
    const int Fd = open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (Fd < 0)
        return false;
    bool bOk = WriteAll(Fd, Data, Size);
    if (close(Fd) != 0)
        bOk = false;
    return bOk;
}

// An open folder, locked for one save while held (flock: between processes and between threads
// alike, since every save opens the folder anew).
class FFolderHandle
{
public:
    explicit FFolderHandle(const std::string& Path) : Fd(open(Path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    ~FFolderHandle()
    {
        if (Fd >= 0)
            close(Fd); // drops the lock
    }
    FFolderHandle(const FFolderHandle&) = delete;
    FFolderHandle& operator=(const FFolderHandle&) = delete;

    bool IsValid() const { return Fd >= 0; }
    int Get() const { return Fd; }
    // Waits for the folder's save lock. A file system without locks saves unlocked.
    void Lock()
    {
        while (flock(Fd, LOCK_EX) != 0 && errno == EINTR)
        {
        }
    }

private:
    int Fd;
};

// A fresh temporary name beside Name: "<Name>.tmp-<12 hex digits>", with Name cut (on a UTF-8
// boundary) so the whole name fits the folder's name length limit.
std::string TempNameFor(const std::string& Name, int DirFd)
{
    const std::string Suffix = ".tmp-" + FGuid::NewGuid().ToString(EGuidFormats::DigitsLower).substr(0, 12);
    long MaxName = fpathconf(DirFd, _PC_NAME_MAX);
    if (MaxName <= 0)
        MaxName = NAME_MAX;
    const size_t Room = static_cast<size_t>(MaxName) > Suffix.size() ? static_cast<size_t>(MaxName) - Suffix.size() : 0;
    return (Name.size() <= Room ? Name : FUtf8::TruncateBytes(Name, Room)) + Suffix;
}

// A name beside Path for a temporary copy (same folder, so the final rename stays atomic).
std::string TempBeside(const std::string& Path)
{
    return Path + ".rbltmp-" + FGuid::NewGuid().ToString(EGuidFormats::DigitsLower).substr(0, 12);
}

// The temporary names of SaveAtomic and Move: "<name>.tmp-" or "<name>.rbltmp-", then 12 lowercase
// hex digits.
bool IsTempName(std::string_view Name)
{
    constexpr size_t Digits = 12;
    if (Name.size() <= Digits)
        return false;
    for (const char C : Name.substr(Name.size() - Digits))
    {
        if (!((C >= '0' && C <= '9') || (C >= 'a' && C <= 'f')))
            return false;
    }
    const std::string_view Stem = Name.substr(0, Name.size() - Digits);
    for (const std::string_view Tag : {std::string_view(".tmp-"), std::string_view(".rbltmp-")})
    {
        if (Stem.size() > Tag.size() && Stem.substr(Stem.size() - Tag.size()) == Tag)
            return true;
    }
    return false;
}

// Seconds since boot at which this process started (from /proc, so a forked child has its own);
// negative when unknown.
double ProcessStartSinceBoot()
{
    std::ifstream File("/proc/self/stat");
    const std::string Stat((std::istreambuf_iterator<char>(File)), std::istreambuf_iterator<char>());
    const size_t Close = Stat.rfind(')');
    if (Close == std::string::npos)
        return -1.0;
    // The start time is the 22nd field, the 20th after the name.
    std::istringstream Fields(Stat.substr(Close + 1));
    std::string Field;
    for (int I = 0; I < 20 && Fields >> Field; ++I)
    {
    }
    int64_t Ticks = 0;
    const long PerSecond = sysconf(_SC_CLK_TCK);
    if (!FStringUtil::ParseInt64(Field, Ticks) || Ticks <= 0 || PerSecond <= 0)
        return -1.0;
    return static_cast<double>(Ticks) / static_cast<double>(PerSecond);
}

// A file time as seconds since boot.
double SinceBoot(const timespec& Time)
{
    timespec Real{}, Boot{};
    clock_gettime(CLOCK_REALTIME, &Real);
    clock_gettime(CLOCK_BOOTTIME, &Boot);
    const double Offset = static_cast<double>(Real.tv_sec - Boot.tv_sec) + (Real.tv_nsec - Boot.tv_nsec) * 1e-9;
    return static_cast<double>(Time.tv_sec) + Time.tv_nsec * 1e-9 - Offset;
}

// Removes what a killed save left in the folder, once per folder and process: regular files of
// the temporary naming last written before this process started and held by no writer (every
// writer locks its temporary file). Called with the folder's save lock held.
// Folders are told apart by path (an inode number comes back for a folder made after one removed).
void SweepStaleTemps(int DirFd, const std::string& Folder)
{
    static std::mutex Mutex;
    static std::set<std::string> Swept;
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        if (!Swept.insert(FPaths::Normalize(Folder)).second)
            return;
    }
    const double Start = ProcessStartSinceBoot();
    const int ListFd = dup(DirFd);
    DIR* List = ListFd >= 0 ? fdopendir(ListFd) : nullptr;
    if (!List)
    {
        if (ListFd >= 0)
            close(ListFd);
        return;
    }
    std::vector<std::string> Stale;
    while (const dirent* Entry = readdir(List))
    {
        struct stat Info;
        if (IsTempName(Entry->d_name) && fstatat(DirFd, Entry->d_name, &Info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(Info.st_mode) && Start > 0.0 && SinceBoot(Info.st_mtim) < Start)
            Stale.emplace_back(Entry->d_name);
    }
    closedir(List);
    for (const std::string& Name : Stale)
    {
        const int Fd = openat(DirFd, Name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (Fd < 0)
            continue;
        if (flock(Fd, LOCK_EX | LOCK_NB) == 0)
            unlinkat(DirFd, Name.c_str(), 0);
        close(Fd);
    }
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

bool FFileUtil::LoadFileToString(const std::string& Path, std::string& OutText, int64_t MaxBytes,
                                 EFileReadError* OutError)
{
    return ReadWhole(Path, OutText, MaxBytes, OutError);
}

bool FFileUtil::LoadFileToBytes(const std::string& Path, std::vector<uint8_t>& OutBytes, int64_t MaxBytes,
                                EFileReadError* OutError)
{
    return ReadWhole(Path, OutBytes, MaxBytes, OutError);
}

bool FFileUtil::SaveStringToFile(const std::string& Path, std::string_view Text)
{
    return WriteWhole(Text.data(), Text.size(), Path);
}

bool FFileUtil::SaveBytesToFile(const std::string& Path, const void* Data, size_t Size)
{
    return WriteWhole(Data, Size, Path);
}

bool FFileUtil::SaveBytesToFile(const std::string& Path, const std::vector<uint8_t>& Bytes)
{
    return WriteWhole(Bytes.data(), Bytes.size(), Path);
}

namespace
{
using FPieceList = std::vector<std::pair<const void*, size_t>>;

bool SaveAtomicPieces(const std::string& Path, const FPieceList& Pieces, uint32_t Mode)
{
    if (Path.empty() || Path.back() == '/')
        return false;
    for (const auto& [Data, Size] : Pieces)
    {
        if (!Data && Size > 0)
            return false;
    }
    const std::string Folder = FPaths::GetPath(Path);
    const std::string Name = FPaths::GetCleanFilename(Path);
    if (Name.empty() || Name == "." || Name == "..")
        return false;
    if (!Folder.empty() && !FFileUtil::MakeDirectory(Folder, true))
        return false;
    FFolderHandle Dir(Folder.empty() ? std::string(".") : Folder);
    if (!Dir.IsValid())
        return false;
    Dir.Lock();
    SweepStaleTemps(Dir.Get(), Folder.empty() ? std::string(".") : Folder);

    std::string Temp;
    int Fd = -1;
    for (int Attempt = 0; Attempt < 16 && Fd < 0; ++Attempt)
    {
        Temp = TempNameFor(Name, Dir.Get());
        Fd = openat(Dir.Get(), Temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    static_cast<mode_t>(Mode & 07777));
        if (Fd < 0 && errno != EEXIST)
            return false;
    }
    if (Fd < 0)
        return false;
    // Held while it is written, so a sweep in another process never takes it for a leftover.
    flock(Fd, LOCK_EX | LOCK_NB);
    bool bOk = true;
    for (const auto& [Data, Size] : Pieces)
        bOk = bOk && WriteAll(Fd, Data, Size);
    bOk = bOk && fsync(Fd) == 0;
    if (close(Fd) != 0)
        bOk = false;
    if (bOk && renameat(Dir.Get(), Temp.c_str(), Dir.Get(), Name.c_str()) != 0)
        bOk = false;
    if (!bOk)
    {
        unlinkat(Dir.Get(), Temp.c_str(), 0);
        return false;
    }
    // The move itself is done; flushing the folder makes it survive a power loss too.
    fsync(Dir.Get());
    return true;
}
} // namespace

bool FFileUtil::SaveAtomic(const std::string& Path, const void* Data, size_t Size, uint32_t Mode)
{
    return SaveAtomicPieces(Path, {{Data, Size}}, Mode);
}

bool FFileUtil::SaveAtomic(const std::string& Path, const std::vector<std::vector<uint8_t>>& Pieces, uint32_t Mode)
{
    FPieceList List;
    List.reserve(Pieces.size());
    for (const std::vector<uint8_t>& Piece : Pieces)
        List.emplace_back(Piece.data(), Piece.size());
    return SaveAtomicPieces(Path, List, Mode);
}

bool FFileUtil::SaveStringAtomic(const std::string& Path, std::string_view Text, uint32_t Mode)
{
    return SaveAtomic(Path, Text.data(), Text.size(), Mode);
}

std::string FFileUtil::KeepAside(const std::string& Path)
{
    struct stat Info;
    if (Path.empty() || lstat(Path.c_str(), &Info) != 0 || S_ISDIR(Info.st_mode))
        return std::string();
    const std::string Stem = Path + ".damaged-" + FDateTime::Now().ToString("%Y%m%d_%H%M%S");
    for (int Index = 1; Index < 1000; ++Index)
    {
        const std::string Aside = Index == 1 ? Stem : Stem + "-" + std::to_string(Index);
        // Never over an earlier copy: link, then drop the old name (both on one file system).
        if (link(Path.c_str(), Aside.c_str()) == 0)
        {
            unlink(Path.c_str());
            return Aside;
        }
        if (errno != EEXIST)
        {
            // No hard links here (or not for this file): a plain rename when the name is free.
            if (lstat(Aside.c_str(), &Info) != 0 && rename(Path.c_str(), Aside.c_str()) == 0)
                return Aside;
            return std::string();
        }
    }
    return std::string();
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
