/*
 * Locates the folders the program uses and does textual work on paths. The saved, config and
 * content folders each honour an environment override first; the first two then fall back to XDG
 * or home folders, and content to a search around the executable. The executable's path and the
 * content folder that was found are worked out once per process under a once_flag, so later calls
 * from other threads read a finished string. Joining, splitting and normalising look at the text
 * alone and do not ask the disk whether anything exists.
 */
#include "Core/Paths.h"

#include <cstdlib>
#include <mutex>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// A relative value is treated like an unset one, so the result is either empty or an absolute,
// normalised path.
std::string EnvAbsolute(const char* Name)
{
    const char* Value = std::getenv(Name);
    if (!Value || Value[0] != '/')
        return {};
    return FPaths::Normalize(Value);
}

std::string EnvAny(const char* Name)
{
    const char* Value = std::getenv(Name);
    if (!Value || Value[0] == '\0')
        return {};
    return Value;
}

// Tries HOME, then the user's password entry, then /tmp, so callers always get a non-empty
// absolute folder.
std::string HomeDir()
{
    std::string Home = EnvAbsolute("HOME");
    if (!Home.empty())
        return Home;
    if (const passwd* Entry = getpwuid(getuid()); Entry && Entry->pw_dir && Entry->pw_dir[0] == '/')
        return FPaths::Normalize(Entry->pw_dir);
    return "/tmp";
}

// An override from the environment: absolute as given, a relative one against the current folder.
std::string OverrideDir(const char* Name)
{
    std::string Value = EnvAny(Name);
    if (Value.empty())
        return {};
    // The current folder is read at the time of the call, so a relative override gives another
    // result after the process changes folder. If getcwd fails, the path stays relative.
    if (Value[0] != '/')
    {
        char Cwd[4096];
        if (getcwd(Cwd, sizeof(Cwd)))
            Value = FPaths::Combine(Cwd, Value);
    }
    return FPaths::Normalize(Value);
}

bool IsDirectory(const std::string& Path)
{
    struct stat Info;
    return stat(Path.c_str(), &Info) == 0 && S_ISDIR(Info.st_mode);
}

// The first existing folder wins, from the nearest outwards. For an executable in /opt/game/bin
// the first three candidates are /opt/game/bin/Content, /opt/game/Content and /opt/Content.
std::string FindContentBesideExecutable()
{
    const std::string ExeDir = FPaths::ExecutableDir();
    if (ExeDir.empty())
        return {};
    for (const char* Relative : {"Content", "../Content", "../../Content", "../share/Reelbrawl/Content"})
    {
        const std::string Candidate = FPaths::Normalize(FPaths::Combine(ExeDir, Relative));
        if (IsDirectory(Candidate))
            return Candidate;
    }
    return {};
}
} // namespace

std::string FPaths::ProjectSavedDir()
{
    if (std::string Dir = OverrideDir("RBL_SAVED_DIR"); !Dir.empty())
        return Dir;
    std::string Base = EnvAbsolute("XDG_DATA_HOME");
    if (Base.empty())
        Base = Combine(HomeDir(), ".local/share");
    return Combine(Base, "Reelbrawl/Saved");
}

std::string FPaths::ProjectConfigDir()
{
    if (std::string Dir = OverrideDir("RBL_CONFIG_DIR"); !Dir.empty())
        return Dir;
    std::string Base = EnvAbsolute("XDG_CONFIG_HOME");
    if (Base.empty())
        Base = Combine(HomeDir(), ".config");
    return Combine(Base, "Reelbrawl");
}

std::string FPaths::ProjectContentDir()
{
    // The override is read on every call, before the cached search result, so it takes effect even
    // after the search has run.
    if (std::string Dir = OverrideDir("RBL_CONTENT_DIR"); !Dir.empty())
        return Dir;
    static std::once_flag Once;
    static std::string Found;
    std::call_once(Once,
                   []
                   {
                       // The folder compiled in through RBL_SOURCE_CONTENT_DIR is used only when
                       // nothing lies beside the executable. Without either, Found stays empty for
                       // the life of the process.
                       Found = FindContentBesideExecutable();
#ifdef RBL_SOURCE_CONTENT_DIR
                       if (Found.empty())
                           Found = Normalize(RBL_SOURCE_CONTENT_DIR);
#endif
                   });
    return Found;
}

std::string FPaths::ExecutablePath()
{
    static std::once_flag Once;
    static std::string Path;
    std::call_once(Once,
                   []
                   {
                       char Buffer[4096];
                       // readlink does not terminate the buffer, so the string is built from the
                       // returned length. On failure Path stays empty, and ExecutableDir then
                       // returns an empty string too.
                       const ssize_t Length = readlink("/proc/self/exe", Buffer, sizeof(Buffer) - 1);
                       if (Length > 0)
                           Path.assign(Buffer, static_cast<size_t>(Length));
                   });
    return Path;
}

std::string FPaths::ExecutableDir()
{
    return GetPath(ExecutablePath());
}

// Joins with exactly one slash at the seam, so "/a/" and "/b" give "/a/b". B is treated as
// relative even when it starts with a slash, and an empty side returns the other unchanged.
std::string FPaths::Combine(std::string_view A, std::string_view B)
{
    if (A.empty())
        return std::string(B);
    if (B.empty())
        return std::string(A);
    size_t EndA = A.size();
    // Stopping at one character keeps the root "/" from being trimmed to nothing.
    while (EndA > 1 && A[EndA - 1] == '/')
        --EndA;
    size_t StartB = 0;
    while (StartB < B.size() && B[StartB] == '/')
        ++StartB;
    std::string Result(A.substr(0, EndA));
    if (Result != "/")
        Result.push_back('/');
    Result.append(B.substr(StartB));
    return Result;
}

std::string FPaths::Combine(std::string_view A, std::string_view B, std::string_view C)
{
    return Combine(Combine(A, B), C);
}

std::string FPaths::Combine(const std::vector<std::string>& Parts)
{
    std::string Result;
    for (const std::string& Part : Parts)
        Result = Combine(Result, Part);
    return Result;
}

// Works on the text only and does not resolve symbolic links. "/a/./b/../c//" becomes "/a/c",
// "a/.." becomes ".", and an empty path stays empty.
std::string FPaths::Normalize(std::string_view Path)
{
    if (Path.empty())
        return {};
    std::string Text(Path);
    for (char& C : Text)
    {
        if (C == '\\')
            C = '/';
    }
    const bool bAbsolute = Text[0] == '/';
    std::vector<std::string> Kept;
    size_t Pos = 0;
    // The last part moves Pos one beyond the size, which ends the loop. When the text ends in a
    // slash, Pos equals the size once and the empty part is skipped.
    while (Pos <= Text.size())
    {
        size_t Next = Text.find('/', Pos);
        if (Next == std::string::npos)
            Next = Text.size();
        const std::string Part = Text.substr(Pos, Next - Pos);
        Pos = Next + 1;
        if (Part.empty() || Part == ".")
            continue;
        if (Part == "..")
        {
            // Only a real name can be cancelled. A surplus ".." is dropped at the root, so "/../x"
            // becomes "/x", but is kept in a relative path, where "../../x" stays as it is.
            if (!Kept.empty() && Kept.back() != "..")
                Kept.pop_back();
            else if (!bAbsolute)
                Kept.push_back(Part);
            continue;
        }
        Kept.push_back(Part);
    }
    std::string Result = bAbsolute ? "/" : "";
    for (size_t I = 0; I < Kept.size(); ++I)
    {
        if (I > 0)
            Result.push_back('/');
        Result += Kept[I];
    }
    if (Result.empty())
        return ".";
    return Result;
}

std::string FPaths::GetCleanFilename(std::string_view Path)
{
    const size_t Slash = Path.find_last_of("/\\");
    return std::string(Slash == std::string_view::npos ? Path : Path.substr(Slash + 1));
}

// The dot is looked for in the last path part only, so a dot in a folder name does not count.
// "a.tar.gz" gives "gz", and ".profile" counts as extension throughout, leaving GetBaseFilename
// empty.
std::string FPaths::GetExtension(std::string_view Path, bool bIncludeDot)
{
    const std::string Name = GetCleanFilename(Path);
    const size_t Dot = Name.rfind('.');
    if (Dot == std::string::npos)
        return {};
    return Name.substr(bIncludeDot ? Dot : Dot + 1);
}

std::string FPaths::GetBaseFilename(std::string_view Path)
{
    const std::string Name = GetCleanFilename(Path);
    const size_t Dot = Name.rfind('.');
    return Dot == std::string::npos ? Name : Name.substr(0, Dot);
}

// "/a" gives "/", a bare name gives an empty string, and "a/b/" gives "a/b" because only the text
// after the last slash is removed.
std::string FPaths::GetPath(std::string_view Path)
{
    const size_t Slash = Path.find_last_of("/\\");
    if (Slash == std::string_view::npos)
        return {};
    if (Slash == 0)
        return "/";
    return std::string(Path.substr(0, Slash));
}

bool FPaths::IsRelative(std::string_view Path)
{
    return Path.empty() || (Path[0] != '/' && Path[0] != '\\');
}

// Accepts a single plain name. Separators and the dot entries would lead to another folder, and an
// embedded null would cut the name short once it is passed on as a C string.
bool FPaths::IsSafeComponent(std::string_view Component)
{
    if (Component.empty() || Component == "." || Component == "..")
        return false;
    for (char C : Component)
    {
        if (C == '/' || C == '\\' || C == '\0')
            return false;
    }
    // Drive-qualified names ("C:") are absolute on the platforms that have drives.
    if (Component.size() >= 2 && Component[1] == ':')
        return false;
    return true;
}

// Each piece between slashes must pass IsSafeComponent. Leading, doubled and trailing slashes
// produce an empty piece, so "/a", "a//b" and "a/" are refused while "a/b" passes.
bool FPaths::IsSafeRelativePath(std::string_view Path)
{
    if (Path.empty())
        return false;
    size_t Pos = 0;
    while (true)
    {
        const size_t Slash = Path.find('/', Pos);
        const std::string_view Part =
            Path.substr(Pos, Slash == std::string_view::npos ? std::string_view::npos : Slash - Pos);
        if (!IsSafeComponent(Part))
            return false;
        if (Slash == std::string_view::npos)
            return true;
        Pos = Slash + 1;
    }
}

// Component must be one name, not a path with slashes; OutPath is written only on success.
bool FPaths::CombineSafe(std::string_view Base, std::string_view Component, std::string& OutPath)
{
    if (!IsSafeComponent(Component))
        return false;
    OutPath = Combine(Base, Component);
    return true;
}
