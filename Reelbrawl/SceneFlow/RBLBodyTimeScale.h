#pragma once

#include "World/PhysicsBody.h"

#include "Core/Vector.h"

// One frame's rescaling of a registered physics body to the game's time scale. Velocities scaled by
// the physics scale and gravity by its square make a body follow the same path as at full speed,
// only slower. Filled once per frame by the time subsystem.
struct FRBLBodyTimeScale
{
    float Ratio = 1.f;                     // new physics scale over old
    FVector Gravity = FVector::ZeroVector; // (0, 0, gravity Z * scale^2), cm/s^2
    bool bRagdoll = false;                 // skeletal mesh body: the ragdoll limits apply
    float Scale = 1.f;                     // the new physics scale

    // Rescales and limits the body's velocities (cm/s, rad/s), adds the scaled gravity as an
    // acceleration for the next step and wakes the body.
    void Apply(FPhysicsBody& Body) const;
};
