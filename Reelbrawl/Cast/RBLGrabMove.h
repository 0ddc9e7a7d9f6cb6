#pragma once

#include <cstdint>

// The body-grab moves the lead's hands can start on a cast member.
enum class ERBLGrabMove : uint8_t
{
    None,
    FingerSnap,
    WristThrow,
    ArmBar,
    HipToss,
    NeckSnap,
    HeadLock,
    Tackle,
    LegBar,
    FootSweep,
    Count
};
