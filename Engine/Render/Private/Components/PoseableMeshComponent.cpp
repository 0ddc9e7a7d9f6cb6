/*
 * Lets code pose a skeletal mesh bone by bone. BoneSpaceTransforms holds each bone relative to its
 * parent and is what the setters edit; the component-space pose is rebuilt from it, so children
 * follow a moved parent. Setters convert their input to component space, then to the parent's
 * space, and refresh. bPoseFromBoneSpace records that the current pose came from the local
 * transforms, in which case rebuilding the changed bone's subtree is enough; a pose set from
 * elsewhere clears it and the next edit rebuilds everything.
 */
#include "Render/PoseableMeshComponent.h"

#include "World/SkeletalMesh.h"

UPoseableMeshComponent::UPoseableMeshComponent() = default;

void UPoseableMeshComponent::SetSkeletalMesh(USkeletalMesh* NewMesh, bool bReinitPose)
{
    Super::SetSkeletalMesh(NewMesh, bReinitPose);
    // Even when the pose is to be kept, local transforms of another bone count cannot be indexed
    // by the new mesh's bones, so they restart from the reference pose.
    if (bReinitPose || BoneSpaceTransforms.size() != static_cast<size_t>(GetNumBones()))
    {
        InitBoneSpaceTransforms();
    }
}

void UPoseableMeshComponent::InitBoneSpaceTransforms()
{
    BoneSpaceTransforms.clear();
    if (const USkeletalMesh* Mesh = GetSkeletalMeshAsset())
    {
        BoneSpaceTransforms = Mesh->GetRefSkeleton().GetRefBonePose();
    }
}

// Any space other than WorldSpace is taken as component space already. For an unrotated, unscaled
// component at X 100, a world X of 130 becomes 30.
FTransform UPoseableMeshComponent::ToComponentSpace(const FTransform& InTransform, EBoneSpaces::Type BoneSpace) const
{
    if (BoneSpace == EBoneSpaces::WorldSpace)
    {
        return InTransform.GetRelativeTransform(GetComponentTransform());
    }
    return InTransform;
}

void UPoseableMeshComponent::SetBoneComponentSpace(int32_t BoneIndex, const FTransform& ComponentSpace)
{
    const USkeletalMesh* Mesh = GetSkeletalMeshAsset();
    // Also catches the negative index of an unknown bone name, so SetBoneTransformByName needs no
    // check of its own.
    if (!Mesh || BoneIndex < 0 || BoneIndex >= GetNumBones())
    {
        return;
    }
    if (BoneSpaceTransforms.size() != static_cast<size_t>(GetNumBones()))
    {
        InitBoneSpaceTransforms();
    }
    const int32_t Parent = Mesh->GetRefSkeleton().GetParentIndex(BoneIndex);
    const std::vector<FTransform>& Pose = GetComponentSpaceTransforms();
    if (Parent >= 0 && static_cast<size_t>(Parent) < Pose.size())
    {
        // Stored relative to the parent's current pose, so that multiplying by the parent in the
        // refresh gives the requested transform back.
        BoneSpaceTransforms[static_cast<size_t>(BoneIndex)] =
            ComponentSpace.GetRelativeTransform(Pose[static_cast<size_t>(Parent)]);
    }
    else
    {
        BoneSpaceTransforms[static_cast<size_t>(BoneIndex)] = ComponentSpace;
    }
    RefreshAfterBoneChange(BoneIndex);
}

void UPoseableMeshComponent::OnPoseChanged()
{
    Super::OnPoseChanged();
    // A pose change outside this class's own refresh means the pose no longer matches
    // BoneSpaceTransforms, so a subtree update would mix the two.
    if (!bRefreshing)
    {
        bPoseFromBoneSpace = false;
    }
}

void UPoseableMeshComponent::RefreshAfterBoneChange(int32_t Bone)
{
    if (bPoseFromBoneSpace)
    {
        RefreshBoneSubtree(Bone);
    }
    else
    {
        RefreshBoneTransforms();
    }
}

// Recomputes only Root and its descendants in place; the bones outside keep their component-space
// transforms, which must therefore already agree with BoneSpaceTransforms. Falls back to the full
// rebuild when an index or array size does not fit.
void UPoseableMeshComponent::RefreshBoneSubtree(int32_t Root)
{
    const USkeletalMesh* Mesh = GetSkeletalMeshAsset();
    const int32_t Count = Mesh ? Mesh->GetRefSkeleton().GetNum() : 0;
    if (Root < 0 || Root >= Count || BoneSpaceTransforms.size() != static_cast<size_t>(Count) ||
        ComponentSpaceTransforms.size() != static_cast<size_t>(Count))
    {
        RefreshBoneTransforms();
        return;
    }
    // Parents come before their children: one pass from the bone on finds everything below it.
    const FReferenceSkeleton& Skeleton = Mesh->GetRefSkeleton();
    // One flag per bone, set when the bone belongs to the subtree. A member, so its storage is
    // reused between calls.
    SubtreeScratch.assign(static_cast<size_t>(Count), 0);
    for (int32_t Bone = Root; Bone < Count; ++Bone)
    {
        const int32_t Parent = Skeleton.GetParentIndex(Bone);
        // A bone belongs if its parent does. With parents -1, 0, 1, 1, 0 and Root 1, bones 2 and 3
        // are flagged and bone 4 is skipped because its parent 0 lies before Root. The first test
        // also keeps a parent of -1 from being used as an index.
        if (Bone != Root && (Parent < Root || !SubtreeScratch[static_cast<size_t>(Parent)]))
        {
            continue;
        }
        SubtreeScratch[static_cast<size_t>(Bone)] = 1;
        ComponentSpaceTransforms[static_cast<size_t>(Bone)] =
            Parent >= 0
                ? BoneSpaceTransforms[static_cast<size_t>(Bone)] * ComponentSpaceTransforms[static_cast<size_t>(Parent)]
                : BoneSpaceTransforms[static_cast<size_t>(Bone)];
    }
    // Guards the notification, or OnPoseChanged would clear bPoseFromBoneSpace and the next edit
    // would pay for a full rebuild.
    bRefreshing = true;
    OnPoseChanged();
    bRefreshing = false;
}

void UPoseableMeshComponent::RefreshBoneTransforms()
{
    const USkeletalMesh* Mesh = GetSkeletalMeshAsset();
    if (!Mesh)
    {
        return;
    }
    const FReferenceSkeleton& Skeleton = Mesh->GetRefSkeleton();
    const int32_t Count = Skeleton.GetNum();
    if (BoneSpaceTransforms.size() != static_cast<size_t>(Count))
    {
        InitBoneSpaceTransforms();
    }
    // Built in a separate array and handed over whole. The forward loop needs parents before
    // children, as each bone reads its parent's finished entry.
    std::vector<FTransform> Pose(static_cast<size_t>(Count));
    for (int32_t Bone = 0; Bone < Count; ++Bone)
    {
        const int32_t Parent = Skeleton.GetParentIndex(Bone);
        Pose[static_cast<size_t>(Bone)] =
            Parent >= 0 ? BoneSpaceTransforms[static_cast<size_t>(Bone)] * Pose[static_cast<size_t>(Parent)]
                        : BoneSpaceTransforms[static_cast<size_t>(Bone)];
    }
    bRefreshing = true;
    SetComponentSpaceTransforms(Pose);
    bRefreshing = false;
    // Set after the hand-over, and only if the stored pose has an entry for every bone; otherwise
    // later edits keep taking the full path.
    bPoseFromBoneSpace = ComponentSpaceTransforms.size() == static_cast<size_t>(Count);
    MarkRenderStateDirty();
}

void UPoseableMeshComponent::SetBoneTransformByName(FName BoneName, const FTransform& InTransform,
                                                    EBoneSpaces::Type BoneSpace)
{
    SetBoneComponentSpace(GetBoneIndex(BoneName), ToComponentSpace(InTransform, BoneSpace));
}

void UPoseableMeshComponent::SetBoneLocationByName(FName BoneName, const FVector& InLocation,
                                                   EBoneSpaces::Type BoneSpace)
{
    const int32_t Bone = GetBoneIndex(BoneName);
    if (Bone < 0)
    {
        return;
    }
    // Reads the whole transform in the caller's space and replaces one part, so rotation and scale
    // survive in that same space. The rotation and scale setters work alike.
    FTransform Current = GetBoneTransformByName(BoneName, BoneSpace);
    Current.SetLocation(InLocation);
    SetBoneTransformByName(BoneName, Current, BoneSpace);
}

void UPoseableMeshComponent::SetBoneRotationByName(FName BoneName, const FRotator& InRotation,
                                                   EBoneSpaces::Type BoneSpace)
{
    const int32_t Bone = GetBoneIndex(BoneName);
    if (Bone < 0)
    {
        return;
    }
    FTransform Current = GetBoneTransformByName(BoneName, BoneSpace);
    Current.SetRotation(InRotation.Quaternion());
    SetBoneTransformByName(BoneName, Current, BoneSpace);
}

void UPoseableMeshComponent::SetBoneScaleByName(FName BoneName, const FVector& InScale3D, EBoneSpaces::Type BoneSpace)
{
    const int32_t Bone = GetBoneIndex(BoneName);
    if (Bone < 0)
    {
        return;
    }
    FTransform Current = GetBoneTransformByName(BoneName, BoneSpace);
    Current.SetScale3D(InScale3D);
    SetBoneTransformByName(BoneName, Current, BoneSpace);
}

FTransform UPoseableMeshComponent::GetBoneTransformByName(FName BoneName, EBoneSpaces::Type BoneSpace) const
{
    const int32_t Bone = GetBoneIndex(BoneName);
    const std::vector<FTransform>& Pose = GetComponentSpaceTransforms();
    if (Bone < 0 || static_cast<size_t>(Bone) >= Pose.size())
    {
        // An unknown bone or a missing pose gives identity, which cannot be told from a real
        // identity transform.
        return FTransform::Identity;
    }
    const FTransform& ComponentSpace = Pose[static_cast<size_t>(Bone)];
    return BoneSpace == EBoneSpaces::WorldSpace ? ComponentSpace * GetComponentTransform() : ComponentSpace;
}

FVector UPoseableMeshComponent::GetBoneLocationByName(FName BoneName, EBoneSpaces::Type BoneSpace) const
{
    return GetBoneTransformByName(BoneName, BoneSpace).GetLocation();
}

void UPoseableMeshComponent::ResetBoneTransformByName(FName BoneName)
{
    const USkeletalMesh* Mesh = GetSkeletalMeshAsset();
    const int32_t Bone = GetBoneIndex(BoneName);
    if (!Mesh || Bone < 0)
    {
        return;
    }
    if (BoneSpaceTransforms.size() != static_cast<size_t>(GetNumBones()))
    {
        InitBoneSpaceTransforms();
    }
    // Only this bone's local transform returns to the reference; its parents keep their pose and
    // its children their local transforms, so the bone may still differ from the reference in
    // component space.
    BoneSpaceTransforms[static_cast<size_t>(Bone)] = Mesh->GetRefSkeleton().GetRefBonePose()[static_cast<size_t>(Bone)];
    RefreshAfterBoneChange(Bone);
}
