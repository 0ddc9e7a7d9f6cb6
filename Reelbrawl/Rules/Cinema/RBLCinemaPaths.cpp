/*
 * Derives the AI cinema's file names from an exported movie's path and puts a path into the form
 * the outside encoder takes, working on text alone except for one file size test.
 */
#include "Cinema/RBLCinemaPaths.h"

#include "Core/FileUtil.h"
#include "Core/Paths.h"

std::string RBLChangeExtension(const std::string& Path, const std::string& Ext)
{
    const size_t Dot = Path.find_last_of('.');
    const size_t Slash = Path.find_last_of("/\\");
    // A dot that stands before the last separator belongs to a folder: "v1.2/Take2" comes back
    // unchanged.
    if (Dot == std::string::npos || (Slash != std::string::npos && Dot < Slash))
    {
        return Path;
    }
    std::string Result = Path.substr(0, Dot);
    if (Ext.empty() || Ext[0] != '.')
    {
        Result += '.';
    }
    return Result + Ext;
}

std::string RBLCleanMoviePath(const std::string& Movie)
{
    return RBLChangeExtension(Movie, "clean.mp4");
}

std::string RBLCinematicMoviePath(const std::string& Movie)
{
    return FPaths::Combine(FPaths::GetPath(Movie), FPaths::GetBaseFilename(Movie) + "_Cinematic.mp4");
}

std::string RBLCinemaSendStamp(const std::tm& LocalTime)
{
    char Text[32] = {};
    // strftime returns 0 when it writes no text, which gives an empty stamp; otherwise 14 digits
    // fit easily in 32 characters.
    return std::strftime(Text, sizeof(Text), "%Y%m%d%H%M%S", &LocalTime) > 0 ? std::string(Text) : std::string();
}

std::string RBLStampedMoviePath(const std::string& Movie, const std::string& Stamp)
{
    return FPaths::Combine(FPaths::GetPath(Movie), FPaths::GetBaseFilename(Movie) + "_" + Stamp + ".mp4");
}

std::string RBLQuoteForEncoder(const std::string& Path)
{
    std::string Result = "\"";
    for (char C : Path)
    {
        Result += C == '\\' ? '/' : C;
    }
    return Result + "\"";
}

bool RBLFileAtLeast(const std::string& Path, int64_t Bytes)
{
    return FFileUtil::FileSize(Path) >= Bytes;
}
