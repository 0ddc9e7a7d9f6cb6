/*
 * Wraps one physics body as a small value made of a weak component reference and a scene handle.
 * Each call resolves the component afresh, asks it for its scene and forwards the handle, so the
 * wrapper may outlive the component. Without a component or a scene, setters do nothing and
 * getters return a fixed default. Those defaults can look like real readings, so callers that need
 * to tell them apart should ask IsValid first.
 */
#include "World/PhysicsBody.h"

#include "World/PhysicsScene.h"
#include "World/PrimitiveComponent.h"

namespace
{
// Also null for a live component whose physics state is not created, because GetPhysicsScene tests
// that.
IPhysicsScene* SceneOf(const TWeakObjectPtr<UPrimitiveComponent>& Component)
{
    const UPrimitiveComponent* Live = Component.Get();
    return Live ? Live->GetPhysicsScene() : nullptr;
}
} // namespace

// Nothing is checked here: UPrimitiveComponent::GetBody passes a default handle when it has no
// scene.
FPhysicsBody::FPhysicsBody(const UPrimitiveComponent* InComponent, FPhysicsBodyHandle InHandle)
    : Component(InComponent), Handle(InHandle)
{
}

UPrimitiveComponent* FPhysicsBody::GetComponent() const
{
    return Component.Get();
}

bool FPhysicsBody::IsValid() const
{
    const IPhysicsScene* Scene = SceneOf(Component);
    // Both parts matter, since the scene can be present while the handle no longer names one of
    // its bodies.
    return Scene && Scene->IsValidBody(Handle);
}

FName FPhysicsBody::GetBoneName() const
{
    const IPhysicsScene* Scene = SceneOf(Component);
    return Scene ? Scene->GetBodyBoneName(Handle) : NAME_None;
}

bool FPhysicsBody::IsSimulatingPhysics() const
{
    const IPhysicsScene* Scene = SceneOf(Component);
    return Scene && Scene->IsSimulatingPhysics(Handle);
}

void FPhysicsBody::SetSimulatePhysics(bool bSimulate)
{
    if (IPhysicsScene* Scene = SceneOf(Component))
    {
        // Reaches this body only. The component's stored bSimulatePhysics is not updated, unlike
        // in UPrimitiveComponent::SetSimulatePhysics.
        Scene->SetSimulatePhysics(Handle, bSimulate);
    }
}

void FPhysicsBody::SetPhysicsBlendWeight(float Weight)
{
    if (IPhysicsScene* Scene = SceneOf(Component))
    {
        Scene->SetPhysicsBlendWeight(Handle, Weight);
    }
}

float FPhysicsBody::GetMass() const
{
    const IPhysicsScene* Scene = SceneOf(Component);
    // Zero when there is no scene, so test the result before dividing by it.
    return Scene ? Scene->GetMass(Handle) : 0.f;
}

void FPhysicsBody::SetLinearDamping(float Damping)
{
    if (IPhysicsScene* Scene = SceneOf(Component))
    {
        // Skips the component's stored damping, though UPrimitiveComponent::GetLinearDamping reads
        // the live body first and can show the new value.
        Scene->SetLinearDamping(Handle, Damping);
    }
}

void FPhysicsBody::SetAngularDamping(float Damping)
{
    if (IPhysicsScene* Scene = SceneOf(Component))
    {
        Scene->SetAngularDamping(Handle, Damping);
    }
}

FVector FPhysicsBody::GetLinearVelocity() const
{
    const IPhysicsScene* Scene = SceneOf(Component);
    return Scene ? Scene->GetLinearVelocity(Handle) : FVector::ZeroVector;
}

FVector FPhysicsBody::GetAngularVelocityInRadians() const
{
    const IPhysicsScene* Scene = SceneOf(Component);
    return Scene ? Scene->GetAngularVelocityInRadians(Handle) : FVector::ZeroVector;
}

void FPhysicsBody::SetLinearVelocity(const FVector& Velocity, bool bAddToCurrent)
{
    if (IPhysicsScene* Scene = SceneOf(Component))
    {
        Scene->SetLinearVelocity(Handle, Velocity, bAddToCurrent);
    }
}

void FPhysicsBody::SetAngularVelocityInRadians(const FVector& AngularVelocity, bool bAddToCurrent)
{
    if (IPhysicsScene* Scene = SceneOf(Component))
    {
        Scene->SetAngularVelocityInRadians(Handle, AngularVelocity, bAddToCurrent);
    }
}

void FPhysicsBody::AddImpulse(const FVector& Impulse, bool bVelChange)
{
    if (IPhysicsScene* Scene = SceneOf(Component))
    {
        Scene->AddImpulse(Handle, Impulse, bVelChange);
    }
}

void FPhysicsBody::AddForce(const FVector& Force, bool bAccelChange)
{
    if (IPhysicsScene* Scene = SceneOf(Component))
    {
        Scene->AddForce(Handle, Force, bAccelChange);
    }
}

void FPhysicsBody::SetMaxDepenetrationVelocity(float MaxVelocity)
{
    if (IPhysicsScene* Scene = SceneOf(Component))
    {
        Scene->SetMaxDepenetrationVelocity(Handle, MaxVelocity);
    }
}

float FPhysicsBody::GetMaxDepenetrationVelocity() const
{
    const IPhysicsScene* Scene = SceneOf(Component);
    // Negative, so a missing scene is not mistaken for a limit of 0.
    return Scene ? Scene->GetMaxDepenetrationVelocity(Handle) : -1.f;
}

void FPhysicsBody::Wake()
{
    if (IPhysicsScene* Scene = SceneOf(Component))
    {
        Scene->WakeBody(Handle);
    }
}

void FPhysicsBody::PutToSleep()
{
    if (IPhysicsScene* Scene = SceneOf(Component))
    {
        Scene->PutBodyToSleep(Handle);
    }
}

bool FPhysicsBody::IsAwake() const
{
    const IPhysicsScene* Scene = SceneOf(Component);
    // False covers a sleeping body as well as a missing scene, whereas
    // UPrimitiveComponent::IsAtRest answers true without one.
    return Scene && Scene->IsBodyAwake(Handle);
}

FTransform FPhysicsBody::GetTransform() const
{
    const IPhysicsScene* Scene = SceneOf(Component);
    // The fallback is identity, not the component's own transform, so it should not be taken for a
    // position.
    return Scene ? Scene->GetBodyTransform(Handle) : FTransform::Identity;
}

void FPhysicsBody::SetTransform(const FTransform& Transform, ETeleportType Teleport)
{
    if (IPhysicsScene* Scene = SceneOf(Component))
    {
        // Addresses the body in the scene; nothing here sets the component's transform.
        Scene->SetBodyTransform(Handle, Transform, Teleport);
    }
}

FVector FPhysicsBody::GetCenterOfMass() const
{
    const IPhysicsScene* Scene = SceneOf(Component);
    return Scene ? Scene->GetBodyCenterOfMass(Handle) : FVector::ZeroVector;
}
