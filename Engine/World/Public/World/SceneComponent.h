#pragma once

#include "World/ActorComponent.h"

#include "Core/Box.h"
#include "Core/Quat.h"
#include "Core/Rotator.h"
#include "Core/Transform.h"
#include "Core/Vector.h"

#include <vector>

struct FHitResult;

// A component with a transform and a place in its actor's attachment tree. Its relative transform
// is to the parent's socket (or the world when it has no parent); the world transform is kept up to
// date eagerly: moving a component moves its children at once. Absolute location, rotation or
// scale make that part world-space regardless of the parent. Units: cm, degrees.
class USceneComponent : public UActorComponent
{
public:
    using Super = UActorComponent;

    USceneComponent();
    ~USceneComponent() override;

    static void DeclareProperties(UClass& Class);

    // ---- relative transform ----
    const FVector& GetRelativeLocation() const { return RelativeLocation; }
    const FRotator& GetRelativeRotation() const { return RelativeRotation; }
    const FVector& GetRelativeScale3D() const { return RelativeScale3D; }
    FTransform GetRelativeTransform() const;
    void SetRelativeLocation(const FVector& NewLocation, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr,
                             ETeleportType Teleport = ETeleportType::None);
    void SetRelativeRotation(const FRotator& NewRotation, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr,
                             ETeleportType Teleport = ETeleportType::None);
    void SetRelativeRotation(const FQuat& NewRotation, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr,
                             ETeleportType Teleport = ETeleportType::None);
    void SetRelativeLocationAndRotation(const FVector& NewLocation, const FRotator& NewRotation, bool bSweep = false,
                                        FHitResult* OutSweepHitResult = nullptr,
                                        ETeleportType Teleport = ETeleportType::None);
    void SetRelativeLocationAndRotation(const FVector& NewLocation, const FQuat& NewRotation, bool bSweep = false,
                                        FHitResult* OutSweepHitResult = nullptr,
                                        ETeleportType Teleport = ETeleportType::None);
    void SetRelativeScale3D(const FVector& NewScale3D);
    void SetRelativeTransform(const FTransform& NewTransform, bool bSweep = false,
                              FHitResult* OutSweepHitResult = nullptr, ETeleportType Teleport = ETeleportType::None);

    // ---- world transform ----
    const FTransform& GetComponentTransform() const { return ComponentToWorld; }
    FVector GetComponentLocation() const { return ComponentToWorld.GetLocation(); }
    FRotator GetComponentRotation() const { return ComponentToWorld.Rotator(); }
    FQuat GetComponentQuat() const { return ComponentToWorld.GetRotation(); }
    FVector GetComponentScale() const { return ComponentToWorld.GetScale3D(); }
    FVector GetForwardVector() const { return ComponentToWorld.GetUnitAxisX(); }
    FVector GetRightVector() const { return ComponentToWorld.GetUnitAxisY(); }
    FVector GetUpVector() const { return ComponentToWorld.GetUnitAxisZ(); }
    void SetWorldLocation(const FVector& NewLocation, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr,
                          ETeleportType Teleport = ETeleportType::None);
    void SetWorldRotation(const FRotator& NewRotation, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr,
                          ETeleportType Teleport = ETeleportType::None);
    void SetWorldRotation(const FQuat& NewRotation, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr,
                          ETeleportType Teleport = ETeleportType::None);
    void SetWorldScale3D(const FVector& NewScale);
    void SetWorldLocationAndRotation(const FVector& NewLocation, const FRotator& NewRotation, bool bSweep = false,
                                     FHitResult* OutSweepHitResult = nullptr,
                                     ETeleportType Teleport = ETeleportType::None);
    void SetWorldLocationAndRotation(const FVector& NewLocation, const FQuat& NewRotation, bool bSweep = false,
                                     FHitResult* OutSweepHitResult = nullptr,
                                     ETeleportType Teleport = ETeleportType::None);
    void SetWorldTransform(const FTransform& NewTransform, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr,
                           ETeleportType Teleport = ETeleportType::None);
    void AddWorldOffset(const FVector& DeltaLocation, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr,
                        ETeleportType Teleport = ETeleportType::None);
    void AddWorldRotation(const FRotator& DeltaRotation, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr,
                          ETeleportType Teleport = ETeleportType::None);
    void AddWorldRotation(const FQuat& DeltaRotation, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr,
                          ETeleportType Teleport = ETeleportType::None);
    // Recomputes the world transform from the parent and the relative transform (and the children's).
    void UpdateComponentToWorld(ETeleportType Teleport = ETeleportType::None);

    // ---- absolute flags ----
    void SetAbsolute(bool bNewAbsoluteLocation, bool bNewAbsoluteRotation, bool bNewAbsoluteScale);
    bool IsUsingAbsoluteLocation() const { return bAbsoluteLocation; }
    void SetUsingAbsoluteLocation(bool b) { SetAbsolute(b, bAbsoluteRotation, bAbsoluteScale); }
    void SetUsingAbsoluteRotation(bool b) { SetAbsolute(bAbsoluteLocation, b, bAbsoluteScale); }
    void SetUsingAbsoluteScale(bool b) { SetAbsolute(bAbsoluteLocation, bAbsoluteRotation, b); }

    // ---- attachment ----
    // Constructor-time attachment: sets the parent without moving anything.
    void SetupAttachment(USceneComponent* InParent, FName InSocketName = NAME_None);
    // Attaches under Parent (at a socket or bone when named). False for a null parent, itself or
    // a parent that is attached below this component.
    bool AttachToComponent(USceneComponent* Parent, const FAttachmentTransformRules& Rules,
                           FName InSocketName = NAME_None);
    void DetachFromComponent(const FDetachmentTransformRules& Rules);
    USceneComponent* GetAttachParent() const { return AttachParent; }
    FName GetAttachSocketName() const { return AttachSocketName; }
    AActor* GetAttachParentActor() const;
    const std::vector<USceneComponent*>& GetAttachChildren() const { return AttachChildren; }
    int32_t GetNumChildrenComponents() const { return static_cast<int32_t>(AttachChildren.size()); }
    USceneComponent* GetChildComponent(int32_t Index) const;
    // Children in attachment order; with descendants, depth first.
    void GetChildrenComponents(bool bIncludeAllDescendants, std::vector<USceneComponent*>& OutChildren) const;
    bool IsAttachedTo(const USceneComponent* Other) const;

    // ---- sockets (virtual lookup; a plain component has none) ----
    // The socket's transform in Space; the component's own transform when it has no such socket.
    virtual FTransform GetSocketTransform(FName InSocketName, ERelativeTransformSpace Space = RTS_World) const;
    FVector GetSocketLocation(FName InSocketName) const { return GetSocketTransform(InSocketName).GetLocation(); }

    // ---- visibility ----
    bool IsVisible() const { return bVisible; }
    void SetVisibility(bool bNewVisibility, bool bPropagateToChildren = false);
    bool IsHiddenInGame() const { return bHiddenInGame; }
    void SetHiddenInGame(bool bNewHidden, bool bPropagateToChildren = false);
    // Visible and not hidden in game, nor its owner hidden.
    bool ShouldRender() const;

    // ---- mobility ----
    EComponentMobility::Type Mobility = EComponentMobility::Movable;
    void SetMobility(EComponentMobility::Type NewMobility) { Mobility = NewMobility; }

    // ---- bounds ----
    // World bounds of this component (a point at its location for a plain scene component).
    virtual FBox GetWorldBounds() const;
    // Local bounds (in component space); invalid for a plain scene component.
    virtual FBox GetLocalBounds() const { return FBox(); }

protected:
    void OnRegister() override;
    void OnUnregister() override;
    // Detaches (children keep their world transform; promoted to this parent when asked).
    void OnComponentDestroyed(bool bPromoteChildren) override;
    // Recomputes the children's world transforms (after a socket moved).
    void UpdateChildTransforms(ETeleportType Teleport = ETeleportType::None) { PropagateTransformToChildren(Teleport); }
    // Called after the world transform changed (physics and render follow it).
    virtual void OnUpdateTransform(ETeleportType Teleport) { (void)Teleport; }
    // Called after visibility or hidden-in-game changed.
    virtual void OnVisibilityChanged() {}
    // Moves to a new world transform; sweeps when asked and a physics scene can (override point).
    virtual void MoveComponentTo(const FTransform& NewWorld, bool bSweep, FHitResult* OutHit, ETeleportType Teleport);

private:
    friend class AActor;

    FTransform ComputeWorldTransform(const FTransform& Relative) const;
    FTransform WorldToRelative(const FTransform& World) const;
    void PropagateTransformToChildren(ETeleportType Teleport);
    void SetRelativeInternal(const FVector& Location, const FRotator& Rotation, const FVector& Scale,
                             ETeleportType Teleport);

    FVector RelativeLocation = FVector::ZeroVector;
    FRotator RelativeRotation = FRotator(0.0, 0.0, 0.0);
    FVector RelativeScale3D = FVector::OneVector;
    // RelativeRotation's quaternion, kept while the rotator stays the same bit for bit.
    mutable FRotator QuatRotator = FRotator(0.0, 0.0, 0.0);
    mutable FQuat RelativeQuat = FQuat::Identity;
    mutable bool bRelativeQuatKept = false;
    FTransform ComponentToWorld = FTransform::Identity;
    USceneComponent* AttachParent = nullptr;
    FName AttachSocketName;
    std::vector<USceneComponent*> AttachChildren;
    bool bAbsoluteLocation = false;
    bool bAbsoluteRotation = false;
    bool bAbsoluteScale = false;
    bool bVisible = true;
    bool bHiddenInGame = false;
};
