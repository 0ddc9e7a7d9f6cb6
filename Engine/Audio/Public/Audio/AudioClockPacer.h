#pragma once

#include <cstdint>

// When a device that keeps its own sample clock (the null device without a sound card) renders its
// next block: one block's length after the last one was due, so that over time it renders exactly
// as many frames as time passes. After a stall longer than MaxLag it keeps pace from then on instead
// of rushing through what it missed. Times in seconds on any steady clock.
class FAudioClockPacer
{
public:
    FAudioClockPacer(int32_t SampleRate, int32_t BlockFrames, double MaxLagSeconds = 0.25);

    // The next block is due at Now.
    void Restart(double Now) { Due = Now; }
    // A block was rendered when Now had come: when the next one is due.
    double Advance(double Now);
    double GetBlockSeconds() const { return Period; }

private:
    double Period;
    double MaxLag;
    double Due = 0.0;
};
