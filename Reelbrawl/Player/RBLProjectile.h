#pragma once

#include "World/Actor.h"

#include "Core/Vector.h"

#include <cstdint>

// One pooled round in flight. The game mode owns the pool and fires the first available one.
class ARBLProjectile : public AActor
{
public:
    using Super = AActor;

    ARBLProjectile();

    // Free to be fired; false until rounds can fly.
    bool IsAvailable() const;
    void Fire(const FVector& Origin, const FVector& Direction, float Speed, int32_t Damage, AActor* Shooter,
              bool bFromPlayer, bool bMissile, bool bSniperRound);
    // Back to the pool at once (with bStopImpactFX its impact effect stops too); nothing until
    // rounds can fly.
    void Deactivate(bool bStopImpactFX);
};
