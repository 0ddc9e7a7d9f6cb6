#pragma once

#include <cstdint>

// Turns engine frames of game time into sample frames for a device that renders per frame. The
// count is sample-accurate: after N frames of the same delta d the total is round(N * d * rate), so
// no remainder is lost and no drift builds up; a change of delta starts a new run from there.
class FAudioFramePacer
{
public:
    explicit FAudioFramePacer(int32_t InSampleRate) : SampleRate(InSampleRate > 0 ? InSampleRate : 1) {}

    // Sample frames to render for one engine frame of DeltaSeconds; 0 for a delta that is not a
    // positive finite number (that frame then does not count).
    int64_t Advance(double DeltaSeconds);
    // Sample frames handed out since the pacer was made or reset.
    int64_t GetTotalFrames() const { return Total; }
    // Forgets the run: the next frame starts counting from zero.
    void Reset();

private:
    int32_t SampleRate;
    double RunDelta = 0.0; // s, the delta of the current run
    int64_t RunFrames = 0; // engine frames in the current run
    int64_t RunStart = 0;  // sample frames handed out before the current run
    int64_t Total = 0;
};
