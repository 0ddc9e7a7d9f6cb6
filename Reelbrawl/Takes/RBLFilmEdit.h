#pragma once

#include <cstdint>

// A take's film edit as the cutting room plays it back.
struct FRBLFilmEdit
{
    std::uint8_t bPlaying = 0; // cutting-room playback (PLAY or EXPORT) is running
    float Playhead = 0.f;      // film seconds of the playback position
};
