/*
 * Accepts a path only when it lies below the saved-data folder twice over: once as normalised
 * text, and once more after both path and folder have had their links resolved.
 */
#include "Cinema/RBLCinemaSavedPaths.h"

#include "Core/Paths.h"
#include "Core/StringUtil.h"

#include <climits>
#include <cstdlib>

namespace
{
// The real path of the deepest folder of Path that exists, with the rest appended.
std::string Resolve(const std::string& Path)
{
    std::string Existing = Path;
    std::string Rest;
    // realpath fails on what does not exist yet, so names are peeled off the end into Rest until
    // an existing folder resolves.
    while (!Existing.empty() && Existing != "/")
    {
        char Buffer[PATH_MAX];
        if (::realpath(Existing.c_str(), Buffer))
        {
            return Rest.empty() ? std::string(Buffer) : FPaths::Combine(Buffer, Rest);
        }
        const std::string Name = FPaths::GetCleanFilename(Existing);
        Rest = Rest.empty() ? Name : FPaths::Combine(Name, Rest);
        Existing = FPaths::GetPath(Existing);
    }
    return Path;
}

bool IsInside(const std::string& Path, const std::string& Root)
{
    // The slash test keeps a sibling out: for root "/a/Saved", "/a/Saved2/x" shares the prefix but
    // has "2" at that position.
    return !Root.empty() && Path.size() > Root.size() + 1 && FStringUtil::StartsWith(Path, Root) &&
           Path[Root.size()] == '/';
}
} // namespace

bool RBLIsSavedDataPath(const std::string& Path)
{
    if (Path.empty() || FPaths::IsRelative(Path) || Path.find('\0') != std::string::npos)
    {
        return false;
    }
    for (const std::string& Part : FStringUtil::Split(Path, "/"))
    {
        if (Part == "..")
        {
            return false;
        }
    }
    const std::string Root = FPaths::Normalize(FPaths::ProjectSavedDir());
    const std::string Normal = FPaths::Normalize(Path);
    return IsInside(Normal, Root) && IsInside(Resolve(Normal), Resolve(Root));
}
