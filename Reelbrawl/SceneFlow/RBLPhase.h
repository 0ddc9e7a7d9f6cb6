#pragma once

#include <cstdint>

// The game mode's phase of a scene. Live play means Action or Practice.
enum class ERBLPhase : std::uint8_t
{
    Logos = 0,    // studio logo, then game logo (first level of the process)
    Slate = 1,    // clapperboard before a take
    Action = 2,   // a take is running
    Failed = 3,   // a failed take's CUT screen
    Edit = 4,     // the director's edit
    Wrapped = 5,  // the take is complete; wrap menu
    Cutting = 6,  // the cutting room
    Menu = 7,     // the main-menu level
    Practice = 8, // a practice level
};
