/*
 * Keeps a tree of components in which each node stores a location, rotation and scale relative to
 * its parent, plus a cached world transform, ComponentToWorld, derived from them. The relative and
 * world setters, AttachToComponent and DetachFromComponent end in SetRelativeInternal, which
 * stores the relative values and has UpdateComponentToWorld recompute this node and then its
 * children. World-space requests first pass through WorldToRelative, the inverse of
 * ComputeWorldTransform. A node's AttachParent and its parent's AttachChildren list must change
 * together. SetupAttachment only makes the link, so OnRegister computes the first world transform.
 */
#include "World/SceneComponent.h"
#include "World/PropertyJson.h"

#include "World/Actor.h"
#include "World/PhysicsTypes.h"

#include <algorithm>
#include <cstring>

// Registers the relative values and flags but neither ComponentToWorld nor the attachment links.
// The world transform is derived, so a direct write to one of these fields shows up in it only
// after the next UpdateComponentToWorld.
void USceneComponent::DeclareProperties(UClass& Class)
{
    Class.AddProperty("RelativeLocation", &USceneComponent::RelativeLocation);
    Class.AddProperty("RelativeRotation", &USceneComponent::RelativeRotation);
    Class.AddProperty("RelativeScale3D", &USceneComponent::RelativeScale3D);
    Class.AddProperty("bAbsoluteLocation", &USceneComponent::bAbsoluteLocation);
    Class.AddProperty("bAbsoluteRotation", &USceneComponent::bAbsoluteRotation);
    Class.AddProperty("bAbsoluteScale", &USceneComponent::bAbsoluteScale);
    Class.AddProperty("bVisible", &USceneComponent::bVisible);
    Class.AddProperty("bHiddenInGame", &USceneComponent::bHiddenInGame);
    Class.AddProperty("Mobility", &USceneComponent::Mobility);
    Class.AddProperty("ComponentTags", &USceneComponent::ComponentTags);
}

USceneComponent::USceneComponent() = default;

// Unlinks in both directions so that neither the parent nor a child keeps a pointer to this
// object. No transform is recomputed here: the children become roots, and their cached world
// transforms stay as they were until their next update.
USceneComponent::~USceneComponent()
{
    if (AttachParent)
    {
        auto& Siblings = AttachParent->AttachChildren;
        Siblings.erase(std::remove(Siblings.begin(), Siblings.end(), this), Siblings.end());
    }
    for (USceneComponent* Child : AttachChildren)
    {
        Child->AttachParent = nullptr;
    }
}

void USceneComponent::OnComponentDestroyed(bool bPromoteChildren)
{
    Super::OnComponentDestroyed(bPromoteChildren);
    // A copy is needed because attaching or detaching a child erases it from AttachChildren, which
    // would invalidate the iterators of a loop over the member itself.
    const std::vector<USceneComponent*> Children = AttachChildren;
    for (USceneComponent* Child : Children)
    {
        // Promoted children move up to this component's parent and take over the socket it was
        // attached to. Without a parent there is nothing to promote them to, so they become roots.
        // Either way they stay where they are in the world.
        if (bPromoteChildren && AttachParent)
        {
            Child->AttachToComponent(AttachParent, FAttachmentTransformRules::KeepWorldTransform, AttachSocketName);
        }
        else
        {
            Child->DetachFromComponent(FDetachmentTransformRules::KeepWorldTransform);
        }
    }
    if (AActor* Actor = GetOwner(); Actor && Actor->GetRootComponent() == this)
    {
        Actor->SetRootComponent(nullptr);
    }
    // Comes after the children have left, so the transform update made by the detach no longer
    // reaches them.
    DetachFromComponent(FDetachmentTransformRules::KeepWorldTransform);
}

// Reuses the stored quaternion while the rotator's bytes match those it was built from, so code
// that writes RelativeRotation directly needs no separate call to invalidate it. Comparing bytes
// treats 0.0 and -0.0 as different, which costs just one more conversion. The flag covers the
// first call, before anything has been converted.
FTransform USceneComponent::GetRelativeTransform() const
{
    // Every transform update asks for it: the rotator's sines and cosines only when it changed.
    if (!bRelativeQuatKept || std::memcmp(&QuatRotator, &RelativeRotation, sizeof(FRotator)) != 0)
    {
        RelativeQuat = RelativeRotation.Quaternion();
        QuatRotator = RelativeRotation;
        bRelativeQuatKept = true;
    }
    return FTransform(RelativeQuat, RelativeLocation, RelativeScale3D);
}

// Composes child first, then parent. With an unrotated parent at X=100 and scale 2, a child at
// relative X=10 lands at 100 + 2 * 10 = 120. A part flagged absolute ignores the parent: with
// bAbsoluteLocation the same child sits at X=10.
FTransform USceneComponent::ComputeWorldTransform(const FTransform& Relative) const
{
    if (!AttachParent)
    {
        return Relative;
    }
    // GetSocketTransform lets a parent type place the child at a named point; this class's own
    // version returns the parent's ComponentToWorld whatever the name. The parent's cached
    // transform must therefore be current before its children are computed.
    const FTransform ParentWorld = AttachParent->GetSocketTransform(AttachSocketName, RTS_World);
    FTransform World = Relative * ParentWorld;
    if (bAbsoluteLocation)
    {
        World.SetTranslation(Relative.GetTranslation());
    }
    if (bAbsoluteRotation)
    {
        World.SetRotation(Relative.GetRotation());
    }
    if (bAbsoluteScale)
    {
        World.SetScale3D(Relative.GetScale3D());
    }
    return World;
}

// Undoes ComputeWorldTransform against the present parent and socket: with the parent at X=100 and
// scale 2, world X=120 gives relative X=10. Absolute parts are copied straight from the world
// value, since the forward step will read them back unchanged.
FTransform USceneComponent::WorldToRelative(const FTransform& World) const
{
    if (!AttachParent)
    {
        return World;
    }
    const FTransform ParentWorld = AttachParent->GetSocketTransform(AttachSocketName, RTS_World);
    FTransform Relative = World.GetRelativeTransform(ParentWorld);
    if (bAbsoluteLocation)
    {
        Relative.SetTranslation(World.GetTranslation());
    }
    if (bAbsoluteRotation)
    {
        Relative.SetRotation(World.GetRotation());
    }
    if (bAbsoluteScale)
    {
        Relative.SetScale3D(World.GetScale3D());
    }
    return Relative;
}

// The common end of the setters: all three parts are stored before the single update, so neither
// OnUpdateTransform nor the children see a half-applied change.
void USceneComponent::SetRelativeInternal(const FVector& Location, const FRotator& Rotation, const FVector& Scale,
                                          ETeleportType Teleport)
{
    RelativeLocation = Location;
    RelativeRotation = Rotation;
    RelativeScale3D = Scale;
    UpdateComponentToWorld(Teleport);
}

void USceneComponent::UpdateComponentToWorld(ETeleportType Teleport)
{
    // The order matters: this node's world transform must be stored before the children run,
    // because each child reads it back through GetSocketTransform.
    ComponentToWorld = ComputeWorldTransform(GetRelativeTransform());
    OnUpdateTransform(Teleport);
    PropagateTransformToChildren(Teleport);
}

void USceneComponent::PropagateTransformToChildren(ETeleportType Teleport)
{
    // Indexing and rereading the size on each pass keeps the loop valid if a child's update
    // changes this list, where a range-based loop would be left with dangling iterators.
    for (size_t I = 0; I < AttachChildren.size(); ++I)
    {
        if (USceneComponent* Child = AttachChildren[I])
        {
            Child->UpdateComponentToWorld(Teleport);
        }
    }
}

void USceneComponent::MoveComponentTo(const FTransform& NewWorld, bool bSweep, FHitResult* OutHit,
                                      ETeleportType Teleport)
{
    (void)bSweep;
    // The caller's hit result is cleared so that it never carries data from an earlier move.
    if (OutHit)
    {
        *OutHit = FHitResult();
    }
    // Only relative values are stored as lasting state, so the world target is converted first;
    // the update then rebuilds ComponentToWorld from them.
    const FTransform Relative = WorldToRelative(NewWorld);
    SetRelativeInternal(Relative.GetTranslation(), Relative.Rotator(), Relative.GetScale3D(), Teleport);
}

// ---- relative setters ----

void USceneComponent::SetRelativeLocation(const FVector& NewLocation, bool bSweep, FHitResult* OutHit,
                                          ETeleportType Teleport)
{
    // Passes the stored rotation back in as a rotator, so it is not converted to a quaternion and
    // back, which could change its angles.
    SetRelativeLocationAndRotation(NewLocation, RelativeRotation, bSweep, OutHit, Teleport);
}

void USceneComponent::SetRelativeRotation(const FRotator& NewRotation, bool bSweep, FHitResult* OutHit,
                                          ETeleportType Teleport)
{
    SetRelativeLocationAndRotation(RelativeLocation, NewRotation, bSweep, OutHit, Teleport);
}

void USceneComponent::SetRelativeRotation(const FQuat& NewRotation, bool bSweep, FHitResult* OutHit,
                                          ETeleportType Teleport)
{
    SetRelativeLocationAndRotation(RelativeLocation, NewRotation.Rotator(), bSweep, OutHit, Teleport);
}

void USceneComponent::SetRelativeLocationAndRotation(const FVector& NewLocation, const FRotator& NewRotation,
                                                     bool bSweep, FHitResult* OutHit, ETeleportType Teleport)
{
    if (bSweep)
    {
        // A swept move is expressed as a world-space target and goes through MoveComponentTo,
        // while the plain path below stores the relative values directly and avoids the round trip
        // through world space.
        MoveComponentTo(ComputeWorldTransform(FTransform(NewRotation, NewLocation, RelativeScale3D)), true, OutHit,
                        Teleport);
        return;
    }
    if (OutHit)
    {
        *OutHit = FHitResult();
    }
    SetRelativeInternal(NewLocation, NewRotation, RelativeScale3D, Teleport);
}

void USceneComponent::SetRelativeLocationAndRotation(const FVector& NewLocation, const FQuat& NewRotation, bool bSweep,
                                                     FHitResult* OutHit, ETeleportType Teleport)
{
    SetRelativeLocationAndRotation(NewLocation, NewRotation.Rotator(), bSweep, OutHit, Teleport);
}

void USceneComponent::SetRelativeScale3D(const FVector& NewScale3D)
{
    // Scale changes take no sweep or teleport options: they are applied at once with
    // ETeleportType::None.
    SetRelativeInternal(RelativeLocation, RelativeRotation, NewScale3D, ETeleportType::None);
}

void USceneComponent::SetRelativeTransform(const FTransform& NewTransform, bool bSweep, FHitResult* OutHit,
                                           ETeleportType Teleport)
{
    if (bSweep)
    {
        MoveComponentTo(ComputeWorldTransform(NewTransform), true, OutHit, Teleport);
        return;
    }
    if (OutHit)
    {
        *OutHit = FHitResult();
    }
    SetRelativeInternal(NewTransform.GetTranslation(), NewTransform.Rotator(), NewTransform.GetScale3D(), Teleport);
}

// ---- world setters ----

void USceneComponent::SetWorldLocation(const FVector& NewLocation, bool bSweep, FHitResult* OutHit,
                                       ETeleportType Teleport)
{
    // Starts from the cached world transform so that the rotation and scale carry over. It must be
    // up to date: after SetupAttachment and before registration it does not yet reflect the
    // parent.
    FTransform NewWorld = ComponentToWorld;
    NewWorld.SetTranslation(NewLocation);
    MoveComponentTo(NewWorld, bSweep, OutHit, Teleport);
}

void USceneComponent::SetWorldRotation(const FRotator& NewRotation, bool bSweep, FHitResult* OutHit,
                                       ETeleportType Teleport)
{
    SetWorldRotation(NewRotation.Quaternion(), bSweep, OutHit, Teleport);
}

void USceneComponent::SetWorldRotation(const FQuat& NewRotation, bool bSweep, FHitResult* OutHit,
                                       ETeleportType Teleport)
{
    FTransform NewWorld = ComponentToWorld;
    NewWorld.SetRotation(NewRotation);
    MoveComponentTo(NewWorld, bSweep, OutHit, Teleport);
}

void USceneComponent::SetWorldScale3D(const FVector& NewScale)
{
    // The requested world scale is converted against the parent. Under an unrotated parent of
    // scale 2, a world scale of 3 is stored as a relative scale of 1.5, unless bAbsoluteScale is
    // set.
    FTransform NewWorld = ComponentToWorld;
    NewWorld.SetScale3D(NewScale);
    MoveComponentTo(NewWorld, false, nullptr, ETeleportType::None);
}

void USceneComponent::SetWorldLocationAndRotation(const FVector& NewLocation, const FRotator& NewRotation, bool bSweep,
                                                  FHitResult* OutHit, ETeleportType Teleport)
{
    SetWorldLocationAndRotation(NewLocation, NewRotation.Quaternion(), bSweep, OutHit, Teleport);
}

void USceneComponent::SetWorldLocationAndRotation(const FVector& NewLocation, const FQuat& NewRotation, bool bSweep,
                                                  FHitResult* OutHit, ETeleportType Teleport)
{
    FTransform NewWorld(NewRotation, NewLocation, ComponentToWorld.GetScale3D());
    MoveComponentTo(NewWorld, bSweep, OutHit, Teleport);
}

void USceneComponent::SetWorldTransform(const FTransform& NewTransform, bool bSweep, FHitResult* OutHit,
                                        ETeleportType Teleport)
{
    MoveComponentTo(NewTransform, bSweep, OutHit, Teleport);
}

void USceneComponent::AddWorldOffset(const FVector& DeltaLocation, bool bSweep, FHitResult* OutHit,
                                     ETeleportType Teleport)
{
    SetWorldLocation(GetComponentLocation() + DeltaLocation, bSweep, OutHit, Teleport);
}

void USceneComponent::AddWorldRotation(const FRotator& DeltaRotation, bool bSweep, FHitResult* OutHit,
                                       ETeleportType Teleport)
{
    AddWorldRotation(DeltaRotation.Quaternion(), bSweep, OutHit, Teleport);
}

void USceneComponent::AddWorldRotation(const FQuat& DeltaRotation, bool bSweep, FHitResult* OutHit,
                                       ETeleportType Teleport)
{
    // The delta stands on the left, so it acts after the current rotation and turns the component
    // about the world axes. Swapping the operands would turn it about its own axes.
    SetWorldRotation(DeltaRotation * GetComponentQuat(), bSweep, OutHit, Teleport);
}

// Changes how the stored relative values are read, not the values themselves, so the component can
// jump. At relative X=10 under an unscaled, unrotated parent at X=100, turning on absolute
// location moves it from 110 to 10.
void USceneComponent::SetAbsolute(bool bNewAbsoluteLocation, bool bNewAbsoluteRotation, bool bNewAbsoluteScale)
{
    bAbsoluteLocation = bNewAbsoluteLocation;
    bAbsoluteRotation = bNewAbsoluteRotation;
    bAbsoluteScale = bNewAbsoluteScale;
    UpdateComponentToWorld();
}

// ---- attachment ----

void USceneComponent::SetupAttachment(USceneComponent* InParent, FName InSocketName)
{
    // Refuses itself and its own descendants, because a cycle would make the recursive transform
    // update and the parent walk in IsAttachedTo run without end. A null parent is accepted and
    // simply unlinks the component.
    if (InParent == this || (InParent && InParent->IsAttachedTo(this)))
    {
        return;
    }
    // Leaving the old list first also covers a repeated call with the same parent: the component
    // moves to the end of the list and is not entered twice.
    if (AttachParent)
    {
        auto& Siblings = AttachParent->AttachChildren;
        Siblings.erase(std::remove(Siblings.begin(), Siblings.end(), this), Siblings.end());
    }
    AttachParent = InParent;
    AttachSocketName = InSocketName;
    if (InParent)
    {
        InParent->AttachChildren.push_back(this);
    }
}

// Links to the new parent, then picks each part of the relative transform by its own rule. Returns
// false and changes nothing for a null parent, itself or a descendant. As the last step updates
// the transform, it also moves the component's children.
bool USceneComponent::AttachToComponent(USceneComponent* Parent, const FAttachmentTransformRules& Rules,
                                        FName InSocketName)
{
    if (!Parent || Parent == this || Parent->IsAttachedTo(this))
    {
        return false;
    }
    const FTransform WorldBefore = ComponentToWorld;
    if (AttachParent)
    {
        auto& Siblings = AttachParent->AttachChildren;
        Siblings.erase(std::remove(Siblings.begin(), Siblings.end(), this), Siblings.end());
    }
    AttachParent = Parent;
    AttachSocketName = InSocketName;
    Parent->AttachChildren.push_back(this);

    // Must follow the change of AttachParent and AttachSocketName, because WorldToRelative reads
    // both. For example, a component at world X=120 joining an unrotated parent at X=100 with
    // scale 1 gets a kept location of X=20.
    const FTransform KeptWorld = WorldToRelative(WorldBefore);
    FVector NewLocation = RelativeLocation;
    FRotator NewRotation = RelativeRotation;
    FVector NewScale = RelativeScale3D;
    switch (Rules.LocationRule)
    {
    case EAttachmentRule::KeepRelative:
        break;
    case EAttachmentRule::KeepWorld:
        NewLocation = KeptWorld.GetTranslation();
        break;
    // Snapping means the neutral value for the part: zero location, zero rotation and, further
    // down, a scale of one, so that the part matches the parent's socket.
    case EAttachmentRule::SnapToTarget:
        NewLocation = FVector::ZeroVector;
        break;
    }
    switch (Rules.RotationRule)
    {
    case EAttachmentRule::KeepRelative:
        break;
    case EAttachmentRule::KeepWorld:
        NewRotation = KeptWorld.Rotator();
        break;
    case EAttachmentRule::SnapToTarget:
        NewRotation = FRotator(0.0, 0.0, 0.0);
        break;
    }
    switch (Rules.ScaleRule)
    {
    case EAttachmentRule::KeepRelative:
        break;
    case EAttachmentRule::KeepWorld:
        NewScale = KeptWorld.GetScale3D();
        break;
    case EAttachmentRule::SnapToTarget:
        NewScale = FVector::OneVector;
        break;
    }
    SetRelativeInternal(NewLocation, NewRotation, NewScale, ETeleportType::TeleportPhysics);
    return true;
}

void USceneComponent::DetachFromComponent(const FDetachmentTransformRules& Rules)
{
    if (!AttachParent)
    {
        return;
    }
    // Saved before the update at the end overwrites ComponentToWorld.
    const FTransform WorldBefore = ComponentToWorld;
    auto& Siblings = AttachParent->AttachChildren;
    Siblings.erase(std::remove(Siblings.begin(), Siblings.end(), this), Siblings.end());
    AttachParent = nullptr;
    AttachSocketName = NAME_None;
    FVector NewLocation = RelativeLocation;
    FRotator NewRotation = RelativeRotation;
    FVector NewScale = RelativeScale3D;
    // Without a parent, relative and world values are the same, so keeping the world placement
    // means copying the old world part. A part that is not kept retains its relative number, which
    // now counts as a world value: relative X=10 under a parent at X=100 ends at world X=10.
    if (Rules.LocationRule == EDetachmentRule::KeepWorld)
    {
        NewLocation = WorldBefore.GetTranslation();
    }
    if (Rules.RotationRule == EDetachmentRule::KeepWorld)
    {
        NewRotation = WorldBefore.Rotator();
    }
    if (Rules.ScaleRule == EDetachmentRule::KeepWorld)
    {
        NewScale = WorldBefore.GetScale3D();
    }
    SetRelativeInternal(NewLocation, NewRotation, NewScale, ETeleportType::TeleportPhysics);
}

AActor* USceneComponent::GetAttachParentActor() const
{
    return AttachParent ? AttachParent->GetOwner() : nullptr;
}

// Returns null for an index outside the list, negative ones included.
USceneComponent* USceneComponent::GetChildComponent(int32_t Index) const
{
    return Index >= 0 && Index < GetNumChildrenComponents() ? AttachChildren[Index] : nullptr;
}

// Replaces the contents of OutChildren. With all descendants requested, each child comes right
// before its own subtree: children A and B, where A has a child A1, give A, A1, B.
void USceneComponent::GetChildrenComponents(bool bIncludeAllDescendants,
                                            std::vector<USceneComponent*>& OutChildren) const
{
    OutChildren.clear();
    if (!bIncludeAllDescendants)
    {
        OutChildren = AttachChildren;
        return;
    }
    for (USceneComponent* Child : AttachChildren)
    {
        OutChildren.push_back(Child);
        // The recursive call clears the vector it is given, so it needs one of its own; passing
        // OutChildren would drop what has been gathered so far.
        std::vector<USceneComponent*> Below;
        Child->GetChildrenComponents(true, Below);
        OutChildren.insert(OutChildren.end(), Below.begin(), Below.end());
    }
}

// Walks up from the parent, so a component does not count as attached to itself; the attach
// methods therefore test for that case separately.
bool USceneComponent::IsAttachedTo(const USceneComponent* Other) const
{
    for (const USceneComponent* P = AttachParent; P; P = P->AttachParent)
    {
        if (P == Other)
        {
            return true;
        }
    }
    return false;
}

FTransform USceneComponent::GetSocketTransform(FName InSocketName, ERelativeTransformSpace Space) const
{
    (void)InSocketName;
    switch (Space)
    {
    case RTS_Component:
        return FTransform::Identity;
    case RTS_Actor:
        if (const AActor* Actor = GetOwner())
        {
            // Expresses the world transform relative to the owning actor; without an owner the
            // world transform is returned.
            return ComponentToWorld.GetRelativeTransform(Actor->GetActorTransform());
        }
        return ComponentToWorld;
    case RTS_ParentBoneSpace:
        return GetRelativeTransform();
    case RTS_World:
    default:
        return ComponentToWorld;
    }
}

// ---- visibility ----

void USceneComponent::SetVisibility(bool bNewVisibility, bool bPropagateToChildren)
{
    // The hook runs only on a real change, but the propagation below runs regardless, so children
    // whose own flag differs from this one are still brought into line.
    if (bVisible != bNewVisibility)
    {
        bVisible = bNewVisibility;
        OnVisibilityChanged();
    }
    if (bPropagateToChildren)
    {
        for (USceneComponent* Child : AttachChildren)
        {
            Child->SetVisibility(bNewVisibility, true);
        }
    }
}

void USceneComponent::SetHiddenInGame(bool bNewHidden, bool bPropagateToChildren)
{
    if (bHiddenInGame != bNewHidden)
    {
        bHiddenInGame = bNewHidden;
        OnVisibilityChanged();
    }
    if (bPropagateToChildren)
    {
        for (USceneComponent* Child : AttachChildren)
        {
            Child->SetHiddenInGame(bNewHidden, true);
        }
    }
}

// Looks at this component's flags and its actor only. An invisible parent does not hide its
// children unless the change was propagated to them.
bool USceneComponent::ShouldRender() const
{
    const AActor* Actor = GetOwner();
    return bVisible && !bHiddenInGame && !(Actor && Actor->IsHidden());
}

// A box of zero size at the component's location, as this class has no geometry of its own.
FBox USceneComponent::GetWorldBounds() const
{
    const FVector L = GetComponentLocation();
    return FBox(L, L);
}

void USceneComponent::OnRegister()
{
    Super::OnRegister();
    // Gives components linked by SetupAttachment their first world transform. If the parent
    // registers later, its own update reaches this component again and corrects it.
    UpdateComponentToWorld(ETeleportType::TeleportPhysics);
}

void USceneComponent::OnUnregister()
{
    Super::OnUnregister();
}
