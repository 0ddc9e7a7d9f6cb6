/*
 * Hands out due times one block period apart, and restarts from the current time when the caller
 * has fallen too far behind.
 */
#include "Audio/AudioClockPacer.h"

FAudioClockPacer::FAudioClockPacer(int32_t SampleRate, int32_t BlockFrames, double MaxLagSeconds)
    : Period(SampleRate > 0 && BlockFrames > 0 ? double(BlockFrames) / SampleRate : 0.01), MaxLag(MaxLagSeconds)
{
}

double FAudioClockPacer::Advance(double Now)
{
    Due += Period;
    if (Now - Due > MaxLag)
    {
        Due = Now;
    }
    return Due;
}
