/*
 * Keeps one screenshot request and the result of the last write in shared static state. A request
 * settles its full path at once, and a newer one replaces it. Recording a write does not clear the
 * request; only Reset does.
 */
#include "Render/ScreenshotRequest.h"

#include "RenderFrame.h"

#include "Core/FileUtil.h"
#include "Core/Paths.h"

#include <cstdio>

namespace
{
struct FScreenshotState
{
    bool bRequested = false;
    bool bShowUI = false;
    std::string Filename;
    std::string LastWritten;
    bool bLastOk = false;
};

FScreenshotState& State()
{
    static FScreenshotState Screenshot;
    return Screenshot;
}
} // namespace

void FScreenshotRequest::RequestScreenshot(const std::string& Filename, bool bShowUI, bool bAddFilenameSuffix)
{
    std::string Path = Filename;
    if (Path.empty())
    {
        Path = "ScreenShot.png";
    }
    // A leading slash marks an absolute path, used as given; other names go under the saved
    // Screenshots folder.
    if (Path[0] != '/')
    {
        Path = FPaths::Combine(FPaths::Combine(FPaths::ProjectSavedDir(), "Screenshots"), Path);
    }
    if (FPaths::GetExtension(Path).empty())
    {
        Path += ".png";
    }
    if (bAddFilenameSuffix)
    {
        const size_t Slash = Path.find_last_of('/');
        const size_t Dot = Path.find_last_of('.');
        // A dot counts only after the last slash, so one in a folder name never splits the path.
        const bool bHasDot = Dot != std::string::npos && (Slash == std::string::npos || Dot > Slash);
        const std::string Base = bHasDot ? Path.substr(0, Dot) : Path;
        const std::string Extension = bHasDot ? Path.substr(Dot) : std::string();
        // Takes the first free number: with shot00000.png on disk, shot.png becomes shot00001.png.
        // If every number is taken, the path keeps no suffix.
        for (int Index = 0; Index < 100000; ++Index)
        {
            char Suffix[16];
            std::snprintf(Suffix, sizeof(Suffix), "%05d", Index);
            const std::string Candidate = Base + Suffix + Extension;
            if (!FFileUtil::Exists(Candidate))
            {
                Path = Candidate;
                break;
            }
        }
    }
    FScreenshotState& Screenshot = State();
    Screenshot.bRequested = true;
    Screenshot.bShowUI = bShowUI;
    Screenshot.Filename = Path;
}

bool FScreenshotRequest::IsScreenshotRequested()
{
    return State().bRequested;
}

const std::string& FScreenshotRequest::GetFilename()
{
    return State().Filename;
}

const std::string& FScreenshotRequest::GetLastWrittenPath()
{
    return State().LastWritten;
}

bool FScreenshotRequest::LastWriteSucceeded()
{
    return State().bLastOk;
}

void FScreenshotRequest::Reset()
{
    // Drops only the pending flag, so the file name and the last write's result stay readable.
    State().bRequested = false;
}

void RBLNoteScreenshotWritten(const std::string& Path, bool bOk)
{
    State().LastWritten = Path;
    State().bLastOk = bOk;
}
