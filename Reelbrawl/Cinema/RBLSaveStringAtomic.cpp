#include "Cinema/RBLSaveStringAtomic.h"

#include "Core/FileUtil.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace
{
// Writes the whole text to a fresh file and flushes it to the disk before closing it.
bool WriteAndFlush(const std::string& Path, std::string_view Text)
{
    int File = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (File < 0 && errno == EACCES && FFileUtil::Delete(Path))
    {
        // A read-only leftover of an earlier save.
        File = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    }
    if (File < 0)
    {
        return false;
    }
    bool bOk = true;
    size_t Done = 0;
    while (bOk && Done < Text.size())
    {
        const ssize_t Wrote = ::write(File, Text.data() + Done, Text.size() - Done);
        if (Wrote > 0)
        {
            Done += static_cast<size_t>(Wrote);
        }
        else if (Wrote < 0 && errno == EINTR)
        {
            continue;
        }
        else
        {
            bOk = false;
        }
    }
    if (bOk && ::fsync(File) != 0)
    {
        bOk = false;
    }
    if (::close(File) != 0)
    {
        bOk = false;
    }
    return bOk;
}

// Makes a finished move survive a power loss as well. Best effort: the move itself has happened.
void FlushFolder(const std::string& Folder)
{
    const int Dir = ::open(Folder.empty() ? "." : Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (Dir >= 0)
    {
        ::fsync(Dir);
        ::close(Dir);
    }
}
} // namespace

bool RBLSaveStringAtomic(const std::string& Path, std::string_view Text)
{
    if (Path.empty())
    {
        return false;
    }
    const size_t Slash = Path.find_last_of("/\\");
    const std::string Folder =
        Slash == std::string::npos ? std::string() : (Slash == 0 ? std::string("/") : Path.substr(0, Slash));
    if (!Folder.empty())
    {
        // Not tested: a folder that cannot be made shows up as a failed write.
        FFileUtil::MakeDirectory(Folder, true);
    }

    const std::string TempPath = Path + ".tmp";
    if (!WriteAndFlush(TempPath, Text))
    {
        return false;
    }
    if (!FFileUtil::Move(TempPath, Path, true))
    {
        return false;
    }
    FlushFolder(Folder);
    return true;
}
