#pragma once

#include <cstdint>

// A rigid body of the physics scene. A stale handle (its body destroyed) reads as no body: every
// operation on it does nothing and every query returns its "nothing" value.
struct FPhysicsBodyHandle
{
    uint64_t Id = 0;

    bool IsValid() const { return Id != 0; }
    bool operator==(const FPhysicsBodyHandle& O) const { return Id == O.Id; }
    bool operator!=(const FPhysicsBodyHandle& O) const { return Id != O.Id; }
};
