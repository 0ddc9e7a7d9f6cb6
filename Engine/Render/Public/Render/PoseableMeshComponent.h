#pragma once

#include "World/SkinnedMeshComponent.h"

#include "Core/Rotator.h"
#include "Core/Transform.h"

#include <vector>

// A skinned mesh posed bone by bone from code. Each bone keeps a transform relative to its
// parent bone; setting a bone (in world or component space) changes that relative transform, so
// the bones below it follow, and the component-space pose is refreshed at once.
class UPoseableMeshComponent : public USkinnedMeshComponent
{
public:
    using Super = USkinnedMeshComponent;

    UPoseableMeshComponent();

    void SetSkeletalMesh(USkeletalMesh* NewMesh, bool bReinitPose = true) override;

    // Nothing for an unknown bone.
    void SetBoneTransformByName(FName BoneName, const FTransform& InTransform, EBoneSpaces::Type BoneSpace);
    void SetBoneLocationByName(FName BoneName, const FVector& InLocation, EBoneSpaces::Type BoneSpace);
    void SetBoneRotationByName(FName BoneName, const FRotator& InRotation, EBoneSpaces::Type BoneSpace);
    void SetBoneScaleByName(FName BoneName, const FVector& InScale3D, EBoneSpaces::Type BoneSpace);
    // The bone's transform; identity for an unknown bone.
    FTransform GetBoneTransformByName(FName BoneName, EBoneSpaces::Type BoneSpace) const;
    FVector GetBoneLocationByName(FName BoneName, EBoneSpaces::Type BoneSpace) const;
    // Back to the reference pose for one bone.
    void ResetBoneTransformByName(FName BoneName);

    // Rebuilds the component-space pose from the per-bone relative transforms.
    virtual void RefreshBoneTransforms();

    // Transform of each bone relative to its parent bone.
    std::vector<FTransform> BoneSpaceTransforms;

protected:
    // A pose written from elsewhere (not from the relative transforms) is rebuilt whole by the next
    // bone change; one that came from them is only updated below the changed bone.
    void OnPoseChanged() override;

private:
    void InitBoneSpaceTransforms();
    // Recomputes the component-space pose of Bone and the bones below it.
    void RefreshBoneSubtree(int32_t Bone);
    // The bone changed: the pose below it (or all of it) follows.
    void RefreshAfterBoneChange(int32_t Bone);
    FTransform ToComponentSpace(const FTransform& InTransform, EBoneSpaces::Type BoneSpace) const;
    void SetBoneComponentSpace(int32_t BoneIndex, const FTransform& ComponentSpace);

    bool bPoseFromBoneSpace = false; // the component-space pose is the relative transforms' product
    bool bRefreshing = false;
    std::vector<uint8_t> SubtreeScratch;
};
