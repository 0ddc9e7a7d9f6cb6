#pragma once

#include "Core/Quat.h"
#include "Core/Vector.h"

#include <array>
#include <cstdint>

// One sample of the lead's performance (the player is not a recorded actor: the lead double is
// posed from these in replays and the film). Hands are indexed 0 left, 1 right.
struct FRBLLeadSample
{
    float FilmTime = 0.f;               // film seconds
    float TimeScale = 1.f;              // the time subsystem's scale when sampled
    FVector Head = FVector::ZeroVector; // world location of the player's camera (cm)
    float ViewYaw = 0.f;                // degrees
    std::array<FVector, 2> HandLocation{FVector::ZeroVector, FVector::ZeroVector};
    std::array<FQuat, 2> HandRotation{FQuat::Identity, FQuat::Identity};
    std::array<std::uint8_t, 2> HandWeapon{}; // ERBLWeapon
    // 0 open hand, 1 holding a gun (location and rotation are the grip pivot), 2 supporting the
    // other hand's gun, 3 holding an item, 4 closed empty hand.
    std::array<std::uint8_t, 2> HandState{};
};
