#pragma once

#include "Support/GameTestWorld.h"

#include "Core/Color.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class ARBLEnemy;
class ARBLGameMode;
class ARBLTakeCache;

// A take shot through the real game mode, take cache and lead double at 90 frames per second with
// the time scale forced 1, on a lit stage with two standing men, then the cutting room opened on
// it (no AUTO: "-RBLNoAutoCut"). The audio device is the null device paced by the fixed step, so
// the export's sound pass records exactly the game time it plays. The renderer is the suite's.
class FExportTakeTest : public FGameTestFixture
{
protected:
    FGameTestOptions MakeOptions() const override;

    // Opens the stage, shoots a take of TakeFrames frames (about TakeFrames / 90 film seconds),
    // wraps it and enters the cutting room; a FilmSeconds above 0 is the take's length exactly.
    void ShootAndEnterCutting(int32_t TakeFrames, float FilmSeconds = 0.f);
    // Steps until the export has left its result (false when it did not within MaxFrames).
    bool StepUntilExported(int32_t MaxFrames);

    ARBLGameMode* GameMode() const;
    ARBLTakeCache* Cache() const;

    std::array<ARBLEnemy*, 2> Cast{};
};

// What ffprobe reads of a movie.
struct FMovieProbe
{
    bool bRead = false;
    int32_t Width = 0;
    int32_t Height = 0;
    std::string VideoCodec;
    std::string FrameRate; // "30/1"
    bool bHasAudio = false;
    double Duration = 0.0; // s, of the container
    int64_t VideoFrames = 0;
};
FMovieProbe RBLTestProbeMovie(const std::string& Path);
// One decoded picture of a movie at Seconds, as colours; false when ffmpeg cannot give it.
bool RBLTestDecodeFrame(const std::string& Movie, double Seconds, int32_t& OutWidth, int32_t& OutHeight,
                        std::vector<FColor>& OutPixels);
