#pragma once

#include "World/Actor.h"

#include "Core/Vector.h"

// The pool of spent casings the guns eject.
class ARBLShellPool : public AActor
{
public:
    using Super = AActor;

    ARBLShellPool();

    // Throws out a casing; nothing until casings exist.
    void Eject(const FVector& Location, const FVector& Velocity, bool bRifle, float FloorZ);
    // Every casing gone and the pool's stream reseeded; nothing until casings exist.
    void ResetShells();
};
