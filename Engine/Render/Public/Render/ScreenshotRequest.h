#pragma once

#include <string>

// Screenshots of the game view. A request is taken by the next frame the renderer draws: the
// game view's picture is written as a PNG file (opaque) under exactly the path given (folders
// made, an existing file replaced), after the frame has rendered. The game's interface lives in
// the world, so a picture with the interface and one without it are the same picture.
struct FScreenshotRequest
{
    // A relative file name goes to the saved-data folder's "Screenshots"; with bAddFilenameSuffix
    // a number is added before the extension so that nothing is replaced.
    static void RequestScreenshot(const std::string& Filename, bool bShowUI, bool bAddFilenameSuffix);
    static bool IsScreenshotRequested();
    static const std::string& GetFilename();
    // The path of the last screenshot written and whether the write worked.
    static const std::string& GetLastWrittenPath();
    static bool LastWriteSucceeded();
    // Drops a pending request.
    static void Reset();
};
