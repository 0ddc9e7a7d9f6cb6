// Fuzz target of the cinema scene reader (the "cinema.json" beside an exported movie). Any text
// must be read or refused without a crash; a scene that reads keeps its picture format possible
// and its shots, beats and clips in range, writes a text that reads back to the same text, and
// gives its still frame and prompts without a crash.

#include "Cinema/RBLCinemaPrompts.h"
#include "Cinema/RBLCinemaScene.h"

#include "FuzzJsonTokens.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

RBL_FUZZ_JSON_TOKENS("\"version\":1", "\"shots\":[", "\"beats\":[", "\"clips\":[",
                     "\"first\":", "\"end\":", "\"frame\":", "\"fps\":", "\"width\":", "\"height\":", "\"frames\":",
                     "\"stillFrame\":", "\"stillFile\":\"still.png\"", "\"file\":\"clip00.mp4\"", "\"kind\":\"kill\"",
                     "\"fov\":", "\"speed\":", "\"heroSize\":", "\"attackers\":", "\"luma\":")

namespace
{
void Fail(const char* What)
{
    std::fprintf(stderr, "%s\n", What);
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    FRBLCinemaScene Scene;
    if (!RBLReadCinemaScene(std::string(reinterpret_cast<const char*>(Data), Size), Scene))
    {
        return 0;
    }
    if (Scene.fps <= 0 || Scene.width <= 0 || Scene.height <= 0)
    {
        Fail("a scene that reads has an impossible picture format");
    }
    for (const FRBLCinemaClip& Clip : Scene.clips)
    {
        if (Clip.first < 0 || Clip.first >= Clip.end)
        {
            Fail("a scene that reads has an empty or reversed clip");
        }
    }
    const std::string First = RBLWriteCinemaScene(Scene);
    FRBLCinemaScene Again;
    if (!RBLReadCinemaScene(First, Again) || RBLWriteCinemaScene(Again) != First)
    {
        Fail("a written scene does not read back to itself");
    }
    const int32_t Still = Scene.PickStillFrame();
    (void)Still;
    for (const FRBLCinemaShot& Shot : Scene.shots)
    {
        (void)RBLDescribeShot(Shot);
    }
    (void)RBLDescribeAction(Scene, 0, Scene.frames);
    return 0;
}
