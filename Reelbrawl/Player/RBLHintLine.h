#pragma once

#include <cstdint>
#include <string>

// Which input and gesture a hand hint is about; the row of the pawn's hint tables. A kind above
// Trigger is shown as Trigger.
enum class ERBLHintKind : uint8_t
{
    Pinch = 0,
    Fist = 1,
    Punch = 2,
    Grab = 3,
    Together = 4,
    Open = 5,
    Twist = 6,
    Throw = 7,
    Trigger = 8
};

// One hand hint: the input it is about and what it does (may contain "\n").
struct FRBLHintLine
{
    uint8_t Kind = 0; // ERBLHintKind
    std::string Text;
};
