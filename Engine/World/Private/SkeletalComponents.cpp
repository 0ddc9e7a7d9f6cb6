/*
 * Holds the pose of a skinned mesh and drives it from an anim instance. The skinned component
 * keeps one component-space transform and one visibility state per bone, both sized from the
 * mesh's skeleton, and answers bone and socket queries from them. The skeletal component, on each
 * tick, asks its UAnimInstance for a pose relative to parent bones, accumulates it into component
 * space and hands it to SetComponentSpaceTransforms. Pose changes end in OnPoseChanged, which
 * refreshes rendering and attached children. InitAnim replaces the anim instance on registration
 * and when the mesh or anim class is set on a registered component.
 */
#include "World/Actor.h"
#include "World/AnimInstance.h"
#include "World/PhysicsScene.h"
#include "World/PropertyJson.h"
#include "World/SkeletalMesh.h"
#include "World/SkeletalMeshComponent.h"
#include "World/SkinnedMeshComponent.h"

#include <limits>

// ---- skinned mesh ----

void USkinnedMeshComponent::DeclareProperties(UClass& Class)
{
    Class.AddProperty("SkeletalMesh", &USkinnedMeshComponent::SkeletalMesh);
}

void USkinnedMeshComponent::SetSkeletalMesh(USkeletalMesh* NewMesh, bool bReinitPose)
{
    if (NewMesh == SkeletalMesh && !bReinitPose)
    {
        return;
    }
    // The mesh must be stored first, because GetNumBones and ResetToRefPose read it. Hidden bones
    // become visible again, since the old states are indexed by the old skeleton's bones.
    SkeletalMesh = NewMesh;
    BoneVisibilityStates.assign(static_cast<size_t>(GetNumBones()), BVS_Visible);
    ResetToRefPose();
    MarkShapeDirty();
}

void USkinnedMeshComponent::HideBoneByName(FName BoneName)
{
    const int32_t Index = GetBoneIndex(BoneName);
    if (Index < 0 || Index >= static_cast<int32_t>(BoneVisibilityStates.size()))
    {
        return;
    }
    // Only this bone is marked explicitly; the rebuild then marks its descendants as hidden by
    // their parent. In a chain 0-1-2, hiding 1 leaves 0 visible and turns 2 into
    // BVS_HiddenByParent.
    BoneVisibilityStates[Index] = BVS_ExplicitlyHidden;
    RebuildBoneVisibility();
}

void USkinnedMeshComponent::UnHideBoneByName(FName BoneName)
{
    // Only a bone that was hidden by name can be shown again. One hidden through its parent is
    // left alone, as the rebuild would hide it again anyway.
    const int32_t Index = GetBoneIndex(BoneName);
    if (Index < 0 || Index >= static_cast<int32_t>(BoneVisibilityStates.size()) ||
        BoneVisibilityStates[Index] != BVS_ExplicitlyHidden)
    {
        return;
    }
    // A provisional value: the rebuild turns it into BVS_HiddenByParent if an ancestor is still
    // hidden.
    BoneVisibilityStates[Index] = BVS_Visible;
    RebuildBoneVisibility();
}

bool USkinnedMeshComponent::IsBoneHiddenByName(FName BoneName) const
{
    const int32_t Index = GetBoneIndex(BoneName);
    return Index >= 0 && !IsBoneVisible(Index);
}

// An index outside the state array counts as visible, so a component without a mesh reports no
// hidden bones.
bool USkinnedMeshComponent::IsBoneVisible(int32_t BoneIndex) const
{
    return BoneIndex < 0 || BoneIndex >= static_cast<int32_t>(BoneVisibilityStates.size()) ||
           BoneVisibilityStates[BoneIndex] == BVS_Visible;
}

// Takes over a complete set of states as given, without a rebuild, so the caller must supply
// entries that already agree between parents and children. An array of a different length is
// ignored.
void USkinnedMeshComponent::SetBoneVisibilityStates(const std::vector<uint8_t>& States)
{
    if (States.size() != BoneVisibilityStates.size())
    {
        return;
    }
    BoneVisibilityStates = States;
    MarkRenderStateDirty();
}

void USkinnedMeshComponent::RebuildBoneVisibility()
{
    if (!SkeletalMesh)
    {
        return;
    }
    // Parents come before their children in the skeleton.
    const FReferenceSkeleton& Skeleton = SkeletalMesh->GetRefSkeleton();
    // One forward pass is enough because a parent's state is final before its children read it.
    // Explicitly hidden bones are skipped so that their mark survives when an ancestor is shown
    // again.
    for (int32_t Bone = 0; Bone < static_cast<int32_t>(BoneVisibilityStates.size()); ++Bone)
    {
        uint8_t& State = BoneVisibilityStates[Bone];
        if (State == BVS_ExplicitlyHidden)
        {
            continue;
        }
        const int32_t Parent = Skeleton.GetParentIndex(Bone);
        // Either kind of hidden parent hides the child, which carries the state down the whole
        // branch. Roots have a negative parent index and become visible.
        State = Parent >= 0 && Parent < Bone && BoneVisibilityStates[Parent] != BVS_Visible ? BVS_HiddenByParent
                                                                                            : BVS_Visible;
    }
    MarkRenderStateDirty();
}

void USkinnedMeshComponent::ResetToRefPose()
{
    ComponentSpaceTransforms =
        SkeletalMesh ? SkeletalMesh->GetRefSkeleton().ComputeComponentSpaceRefPose() : std::vector<FTransform>();
    OnPoseChanged();
}

int32_t USkinnedMeshComponent::GetNumBones() const
{
    return SkeletalMesh ? SkeletalMesh->GetRefSkeleton().GetNum() : 0;
}

int32_t USkinnedMeshComponent::GetBoneIndex(FName BoneName) const
{
    return SkeletalMesh ? SkeletalMesh->GetRefSkeleton().FindBoneIndex(BoneName) : -1;
}

FName USkinnedMeshComponent::GetParentBone(FName BoneName) const
{
    if (!SkeletalMesh)
    {
        return NAME_None;
    }
    const FReferenceSkeleton& Skel = SkeletalMesh->GetRefSkeleton();
    return Skel.GetBoneName(Skel.GetParentIndex(Skel.FindBoneIndex(BoneName)));
}

FTransform USkinnedMeshComponent::GetBoneTransform(int32_t BoneIndex) const
{
    return GetBoneTransform(BoneIndex, GetComponentTransform());
}

// For an index without a transform the result is LocalToWorld itself, as if the bone sat at the
// component's origin.
FTransform USkinnedMeshComponent::GetBoneTransform(int32_t BoneIndex, const FTransform& LocalToWorld) const
{
    if (BoneIndex < 0 || BoneIndex >= static_cast<int32_t>(ComponentSpaceTransforms.size()))
    {
        return LocalToWorld;
    }
    return ComponentSpaceTransforms[BoneIndex] * LocalToWorld;
}

FVector USkinnedMeshComponent::GetBoneLocation(FName BoneName, EBoneSpaces::Type Space) const
{
    const int32_t Index = GetBoneIndex(BoneName);
    // An unknown bone falls back to the component's own location in world space, or to the origin
    // in the other spaces.
    if (Index < 0 || Index >= static_cast<int32_t>(ComponentSpaceTransforms.size()))
    {
        return Space == EBoneSpaces::WorldSpace ? GetComponentLocation() : FVector::ZeroVector;
    }
    return Space == EBoneSpaces::WorldSpace ? GetBoneTransform(Index).GetLocation()
                                            : ComponentSpaceTransforms[Index].GetLocation();
}

FQuat USkinnedMeshComponent::GetBoneQuaternion(FName BoneName, EBoneSpaces::Type Space) const
{
    const int32_t Index = GetBoneIndex(BoneName);
    if (Index < 0 || Index >= static_cast<int32_t>(ComponentSpaceTransforms.size()))
    {
        return Space == EBoneSpaces::WorldSpace ? GetComponentQuat() : FQuat::Identity;
    }
    return Space == EBoneSpaces::WorldSpace ? GetBoneTransform(Index).GetRotation()
                                            : ComponentSpaceTransforms[Index].GetRotation();
}

// Resolves the name as a socket first, then as a bone, and otherwise falls back to the component's
// own transform. Children reach this through ComputeWorldTransform, which is how an attached
// component follows a bone.
FTransform USkinnedMeshComponent::GetSocketTransform(FName InSocketName, ERelativeTransformSpace Space) const
{
    if (!SkeletalMesh)
    {
        return Super::GetSocketTransform(InSocketName, Space);
    }
    FTransform ComponentSpace;
    FTransform ParentBoneSpace;
    if (const FMeshSocket* Socket = SkeletalMesh->FindSocket(InSocketName))
    {
        const int32_t Bone = GetBoneIndex(Socket->BoneName);
        const FTransform BoneCS = Bone >= 0 && Bone < static_cast<int32_t>(ComponentSpaceTransforms.size())
                                      ? ComponentSpaceTransforms[Bone]
                                      : FTransform::Identity;
        // A socket's own transform is relative to its bone, so it is composed with the bone's
        // component-space transform. If that bone is not found, the socket is placed relative to
        // the component's origin.
        ParentBoneSpace = Socket->GetLocalTransform();
        ComponentSpace = ParentBoneSpace * BoneCS;
    }
    else if (const int32_t Bone = GetBoneIndex(InSocketName);
             Bone >= 0 && Bone < static_cast<int32_t>(ComponentSpaceTransforms.size()))
    {
        ComponentSpace = ComponentSpaceTransforms[Bone];
        const int32_t Parent = SkeletalMesh->GetRefSkeleton().GetParentIndex(Bone);
        // The pose is stored in component space, so the parent bone's transform is taken out
        // again. With unrotated, unscaled bones at Z=50 and Z=70, the child's result is Z=20. A
        // root bone has nothing to take out.
        ParentBoneSpace =
            Parent >= 0 ? ComponentSpace.GetRelativeTransform(ComponentSpaceTransforms[Parent]) : ComponentSpace;
    }
    else
    {
        return Super::GetSocketTransform(InSocketName, Space);
    }
    switch (Space)
    {
    case RTS_Component:
        return ComponentSpace;
    case RTS_ParentBoneSpace:
        return ParentBoneSpace;
    case RTS_Actor:
        if (const AActor* Actor = GetOwner())
        {
            return (ComponentSpace * GetComponentTransform()).GetRelativeTransform(Actor->GetActorTransform());
        }
        return ComponentSpace * GetComponentTransform();
    case RTS_World:
    default:
        return ComponentSpace * GetComponentTransform();
    }
}

void USkinnedMeshComponent::SetComponentSpaceTransforms(const std::vector<FTransform>& NewTransforms)
{
    // One transform per bone is required; any other count leaves the old pose in place, because
    // the bone lookups index this array by skeleton index.
    if (static_cast<int32_t>(NewTransforms.size()) != GetNumBones())
    {
        return;
    }
    ComponentSpaceTransforms = NewTransforms;
    OnPoseChanged();
}

// Writes a single bone and does not move its child bones. Rendering and attached components are
// not notified until FinalizeBoneTransform is called, so several bones can be edited for the cost
// of one refresh.
bool USkinnedMeshComponent::SetBoneTransformInComponentSpace(int32_t BoneIndex, const FTransform& Transform)
{
    if (BoneIndex < 0 || BoneIndex >= static_cast<int32_t>(ComponentSpaceTransforms.size()))
    {
        return false;
    }
    ComponentSpaceTransforms[BoneIndex] = Transform;
    return true;
}

void USkinnedMeshComponent::FinalizeBoneTransform()
{
    OnPoseChanged();
}

void USkinnedMeshComponent::OnPoseChanged()
{
    MarkRenderStateDirty();
    // Children may be attached to bones or sockets, and their cached world transforms go stale
    // when the pose changes even though this component has not moved.
    UpdateChildTransforms();
}

FBoxSphereBounds USkinnedMeshComponent::CalcLocalBounds() const
{
    // Uses the bounds stored with the mesh, so they do not follow the current pose.
    return SkeletalMesh ? SkeletalMesh->GetBounds() : FBoxSphereBounds();
}

int32_t USkinnedMeshComponent::GetAssetMaterialCount() const
{
    return SkeletalMesh ? SkeletalMesh->GetNumMaterials() : 0;
}

UMaterialInterface* USkinnedMeshComponent::GetAssetMaterial(int32_t Index) const
{
    return SkeletalMesh && Index >= 0 && Index < SkeletalMesh->GetNumMaterials()
               ? SkeletalMesh->Materials[Index].MaterialInterface
               : nullptr;
}

FName USkinnedMeshComponent::GetAssetMaterialSlotName(int32_t Index) const
{
    return SkeletalMesh && Index >= 0 && Index < SkeletalMesh->GetNumMaterials()
               ? SkeletalMesh->Materials[Index].MaterialSlotName
               : NAME_None;
}

// ---- skeletal mesh ----

void USkeletalMeshComponent::DeclareProperties(UClass& Class)
{
    Class.AddProperty("AnimClass", &USkeletalMeshComponent::AnimClass);
    Class.AddProperty("bBlendPhysics", &USkeletalMeshComponent::bBlendPhysics);
}

USkeletalMeshComponent::USkeletalMeshComponent()
{
    // Ticking must be enabled for TickComponent to advance the animation; the tick group places
    // that work before physics.
    PrimaryComponentTick.bCanEverTick = true;
    PrimaryComponentTick.TickGroup = TG_PrePhysics;
    SetCollisionProfileName("PhysicsActor");
}

void USkeletalMeshComponent::OnRegister()
{
    Super::OnRegister();
    InitAnim();
}

void USkeletalMeshComponent::SetSkeletalMesh(USkeletalMesh* NewMesh, bool bReinitPose)
{
    Super::SetSkeletalMesh(NewMesh, bReinitPose);
    BoneSpaceTransforms = NewMesh ? NewMesh->GetRefSkeleton().GetRefBonePose() : std::vector<FTransform>();
    // Before registration no instance is created here; OnRegister does it once with the mesh and
    // class set by then.
    if (IsRegistered())
    {
        InitAnim();
    }
}

void USkeletalMeshComponent::SetAnimInstanceClass(UClass* NewClass)
{
    AnimClass = NewClass;
    if (IsRegistered())
    {
        InitAnim();
    }
}

// Drops the old instance first, so nothing from it carries over to a new mesh or class. If either
// the mesh or the class is missing, the component is left without an instance and TickComponent
// leaves the pose alone.
void USkeletalMeshComponent::InitAnim()
{
    if (AnimScriptInstance)
    {
        AnimScriptInstance->MarkAsGarbage();
        AnimScriptInstance = nullptr;
    }
    if (AnimClass && SkeletalMesh)
    {
        // The component is passed as the outer object, which is what lets
        // UAnimInstance::GetSkelMeshComponent find it again.
        AnimScriptInstance = NewObject<UAnimInstance>(this, AnimClass.Get());
        if (AnimScriptInstance)
        {
            AnimScriptInstance->NativeInitializeAnimation();
        }
    }
}

void USkeletalMeshComponent::TickComponent(float DeltaTime, ELevelTick TickType,
                                           FActorComponentTickFunction* ThisTickFunction)
{
    Super::TickComponent(DeltaTime, TickType, ThisTickFunction);
    if (!AnimScriptInstance || !SkeletalMesh)
    {
        return;
    }
    AnimScriptInstance->NativeUpdateAnimation(DeltaTime);
    const FReferenceSkeleton& Skel = SkeletalMesh->GetRefSkeleton();
    // Evaluation starts from the reference pose, so bones that the instance does not write keep
    // their reference transform and not last frame's.
    std::vector<FTransform> Pose = Skel.GetRefBonePose();
    // A failed evaluation or a pose with the wrong number of bones keeps the previous pose for
    // this frame.
    if (!AnimScriptInstance->EvaluatePose(Pose) || static_cast<int32_t>(Pose.size()) != Skel.GetNum())
    {
        return;
    }
    BoneSpaceTransforms = Pose;
    std::vector<FTransform> CS(Pose.size());
    for (int32_t I = 0; I < Skel.GetNum(); ++I)
    {
        const int32_t Parent = Skel.GetParentIndex(I);
        // Needs parents before children, so that CS[Parent] is already filled in. With an
        // unrotated, unscaled root at Z=50 and a child offset of Z=20, the child ends at Z=70 in
        // component space.
        CS[I] = Parent >= 0 ? Pose[I] * CS[Parent] : Pose[I];
    }
    SetComponentSpaceTransforms(CS);
}

UPhysicsAsset* USkeletalMeshComponent::GetPhysicsAsset() const
{
    // The override wins over the mesh's own asset and applies even when no mesh is set.
    if (PhysicsAssetOverride)
    {
        return PhysicsAssetOverride;
    }
    return SkeletalMesh ? SkeletalMesh->GetPhysicsAsset() : nullptr;
}

void USkeletalMeshComponent::SetAllBodiesSimulatePhysics(bool bNewSimulate)
{
    SetSimulatePhysics(bNewSimulate);
}

void USkeletalMeshComponent::SetAllBodiesBelowSimulatePhysics(FName InBoneName, bool bNewSimulate, bool bIncludeSelf)
{
    // Without a physics scene the request is dropped and not remembered for later; the same holds
    // for the two methods below.
    if (IPhysicsScene* Scene = GetPhysicsScene())
    {
        Scene->SetAllBodiesBelowSimulatePhysics(this, InBoneName, bNewSimulate, bIncludeSelf);
    }
}

void USkeletalMeshComponent::SetAllBodiesBelowPhysicsBlendWeight(FName InBoneName, float PhysicsBlendWeight,
                                                                 bool bSkipCustomPhysicsType, bool bIncludeSelf)
{
    (void)bSkipCustomPhysicsType;
    if (IPhysicsScene* Scene = GetPhysicsScene())
    {
        Scene->SetAllBodiesBelowPhysicsBlendWeight(this, InBoneName, PhysicsBlendWeight, bIncludeSelf);
    }
}

void USkeletalMeshComponent::TeleportAllBodies(const FTransform& NewComponentTransform)
{
    if (IPhysicsScene* Scene = GetPhysicsScene())
    {
        Scene->TeleportBodies(this, NewComponentTransform);
    }
}

// ---- anim instance ----

USkeletalMeshComponent* UAnimInstance::GetSkelMeshComponent() const
{
    // Gives null when the instance was created with an outer object that is not a skeletal mesh
    // component, so callers need to check the result.
    return dynamic_cast<USkeletalMeshComponent*>(GetOuter());
}
