#pragma once

#include "World/EngineTypes.h"
#include "World/Name.h"
#include "World/PhysicsBodyHandle.h"
#include "World/WeakObjectPtr.h"

#include "Core/Transform.h"
#include "Core/Vector.h"

class UPrimitiveComponent;

// One rigid body of a primitive component, as the component hands it out (GetBody, ForEachBody):
// the body's own operations, so that game code reaches physics through components and the world
// only. It owns nothing. Once its component is gone or its body destroyed it reads as no body:
// every operation does nothing and every query returns zero, false or identity.
// Units: cm, s, kg; angular values in radians.
class FPhysicsBody
{
public:
    FPhysicsBody() = default;
    FPhysicsBody(const UPrimitiveComponent* InComponent, FPhysicsBodyHandle InHandle);

    bool IsValid() const;
    FPhysicsBodyHandle GetHandle() const { return Handle; }
    // Null when gone.
    UPrimitiveComponent* GetComponent() const;
    // The bone the body stands for (skeletal meshes); None otherwise.
    FName GetBoneName() const;

    bool IsSimulatingPhysics() const;
    // Simulates only while the component's collision includes physics.
    void SetSimulatePhysics(bool bSimulate);
    void SetPhysicsBlendWeight(float Weight);
    float GetMass() const;
    void SetLinearDamping(float Damping);  // 1/s
    void SetAngularDamping(float Damping); // 1/s

    // World velocity of the centre of mass (cm/s) and angular velocity (rad/s).
    FVector GetLinearVelocity() const;
    FVector GetAngularVelocityInRadians() const;
    void SetLinearVelocity(const FVector& Velocity, bool bAddToCurrent = false);
    void SetAngularVelocityInRadians(const FVector& AngularVelocity, bool bAddToCurrent = false);
    // kg cm/s, or cm/s with bVelChange.
    void AddImpulse(const FVector& Impulse, bool bVelChange = false);
    // Acts over the next physics step: kg cm/s2, or cm/s2 with bAccelChange.
    void AddForce(const FVector& Force, bool bAccelChange = false);
    // cm/s; negative: no cap.
    void SetMaxDepenetrationVelocity(float MaxVelocity);
    float GetMaxDepenetrationVelocity() const;

    void Wake();
    // Velocities become zero.
    void PutToSleep();
    bool IsAwake() const;

    // World transform of the body's frame (its bone, or its component).
    FTransform GetTransform() const;
    // Moves the body at once, keeping its velocities (ResetPhysics zeroes them).
    void SetTransform(const FTransform& Transform, ETeleportType Teleport = ETeleportType::TeleportPhysics);
    FVector GetCenterOfMass() const;

private:
    TWeakObjectPtr<UPrimitiveComponent> Component;
    FPhysicsBodyHandle Handle;
};
