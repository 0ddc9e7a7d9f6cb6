#pragma once

#include <cstdint>

// What the run wrap menu of a generated location shows after a wrap.
enum class ERBLRunWrap : int32_t
{
    None = 0,
    SetupComplete = 1,
    LocationCleared = 2,
    RunOver = 3,
};
