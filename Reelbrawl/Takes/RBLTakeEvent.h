#pragma once

#include "World/WeakObjectPtr.h"

#include "Core/Vector.h"

#include <cstdint>

class ARBLEnemy;

// One entry of a take's event log.
struct FRBLTakeEvent
{
    std::int32_t Kind = 0; // 0 shot, 1 punch, 2 kill, 3 disarm, 4 grab move
    float Time = 0.f;      // film seconds
    FVector PointA = FVector::ZeroVector;
    FVector PointB = FVector::ZeroVector;
    TWeakObjectPtr<ARBLEnemy> Actor;
    std::int32_t Value = 0;
};
