/*
 * Locates the encoder, preferring an executable copy beside the game; a copy without execute
 * permission is passed over.
 */
#include "Takes/RBLFindFfmpeg.h"

#include "Core/Paths.h"

#include <unistd.h>

std::string RBLFindFfmpeg()
{
    const std::string Dir = FPaths::ExecutableDir();
    if (!Dir.empty())
    {
        const std::string Beside = FPaths::Combine(Dir, "ffmpeg");
        if (::access(Beside.c_str(), X_OK) == 0)
        {
            return Beside;
        }
    }
    return "ffmpeg";
}
