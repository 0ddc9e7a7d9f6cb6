#pragma once

#include "World/WeakObjectPtr.h"

#include "Core/Vector.h"

#include <cstdint>

class AActor;

// What a take event records.
enum class ERBLTakeEventKind : std::uint8_t
{
    Shot = 0,
    Punch = 1,
    Kill = 2,
    Disarm = 3,
    GrabMove = 4,
};

// One entry of a take's event log: a moment that matters for editing, logged by the game mode
// while Action runs. What the points hold depends on the kind:
//   Shot      muzzle                        aim direction (unit, before spread)   no actor
//   Punch     impact point                  hand velocity                         the enemy
//   Kill      horizontal unit lead->enemy   zero                                  the enemy
//   Disarm    zero                          zero                                  the enemy
//   GrabMove  horizontal unit of the move   horizontal direction given the grab   the enemy
struct FRBLTakeEvent
{
    std::uint8_t Kind = 0; // ERBLTakeEventKind
    float FilmTime = 0.f;  // film seconds
    FVector PointA = FVector::ZeroVector;
    FVector PointB = FVector::ZeroVector;
    std::uint8_t bFlag = 0;       // Shot: the weapon is two-handed
    std::int32_t Value = 0;       // GrabMove: the ERBLGrabMove performed
    TWeakObjectPtr<AActor> Actor; // not saved with the take
};
