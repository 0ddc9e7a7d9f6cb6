#pragma once

#include <cstdint>

// The cutting room's mode.
enum class ERBLPostMode : std::uint8_t
{
    Idle = 0,
    Playing = 1,
    CutReady = 2, // a playback reached its end
    Exporting = 3,
};
