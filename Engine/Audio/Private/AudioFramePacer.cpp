/*
 * Converts step times into whole audio frames without letting rounding errors add up.
 */
#include "Audio/AudioFramePacer.h"

#include <cmath>

int64_t FAudioFramePacer::Advance(double DeltaSeconds)
{
    if (!std::isfinite(DeltaSeconds) || DeltaSeconds <= 0.0)
    {
        return 0;
    }
    if (DeltaSeconds != RunDelta)
    {
        RunDelta = DeltaSeconds;
        RunFrames = 0;
        RunStart = Total;
    }
    ++RunFrames;
    // Rounds the run's total, not each step: at 44100 Hz, eight steps of 1/64 s give 5513 frames,
    // not 8 x 689 = 5512.
    const int64_t Target = RunStart + std::llround(double(RunFrames) * RunDelta * double(SampleRate));
    const int64_t Frames = Target > Total ? Target - Total : 0;
    Total += Frames;
    return Frames;
}

void FAudioFramePacer::Reset()
{
    RunDelta = 0.0;
    RunFrames = 0;
    RunStart = 0;
    Total = 0;
}
