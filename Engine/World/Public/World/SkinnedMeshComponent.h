#pragma once

#include "World/MeshComponent.h"

#include "Core/Transform.h"

#include <cstdint>
#include <string>
#include <vector>

class USkeletalMesh;

namespace EBoneSpaces
{
enum Type : uint8_t
{
    WorldSpace,
    ComponentSpace,
};
}

// How a bone shows: one state per bone. A hidden bone (and every bone below it) is drawn collapsed
// to its own location, so the surface it carries disappears.
enum EBoneVisibilityStatus : uint8_t
{
    BVS_HiddenByParent = 0,
    BVS_Visible = 1,
    BVS_ExplicitlyHidden = 2,
};

// A mesh posed by a skeleton. The pose is data: one transform per bone in component space, which
// animation, physics or a poseable mesh write and everyone reads. Sockets are the mesh's sockets
// and its bones (a bone name works as a socket name).
class USkinnedMeshComponent : public UMeshComponent
{
public:
    using Super = UMeshComponent;

    static void DeclareProperties(UClass& Class);

    USkeletalMesh* GetSkeletalMeshAsset() const { return SkeletalMesh; }
    // Sets the mesh; the pose goes back to the reference pose.
    virtual void SetSkeletalMesh(USkeletalMesh* NewMesh, bool bReinitPose = true);

    int32_t GetNumBones() const;
    // -1 when the mesh has no such bone.
    int32_t GetBoneIndex(FName BoneName) const;
    // None for the root or an unknown bone.
    FName GetParentBone(FName BoneName) const;
    // World transform of a bone; the component's transform for an invalid index.
    FTransform GetBoneTransform(int32_t BoneIndex) const;
    FTransform GetBoneTransform(int32_t BoneIndex, const FTransform& LocalToWorld) const;
    FVector GetBoneLocation(FName BoneName, EBoneSpaces::Type Space = EBoneSpaces::WorldSpace) const;
    FQuat GetBoneQuaternion(FName BoneName, EBoneSpaces::Type Space = EBoneSpaces::WorldSpace) const;

    FTransform GetSocketTransform(FName InSocketName, ERelativeTransformSpace Space = RTS_World) const override;

    // The pose in component space, one per bone.
    const std::vector<FTransform>& GetComponentSpaceTransforms() const { return ComponentSpaceTransforms; }
    // Replaces the pose (size must match the bone count; otherwise ignored); attached children follow.
    void SetComponentSpaceTransforms(const std::vector<FTransform>& NewTransforms);
    // Sets one bone in component space (children of the bone are not moved); false for a bad index.
    bool SetBoneTransformInComponentSpace(int32_t BoneIndex, const FTransform& Transform);
    // Call after writing the pose through SetBoneTransformInComponentSpace: bounds, children.
    void FinalizeBoneTransform();
    // Back to the reference pose.
    void ResetToRefPose();

    // ---- per-bone visibility (all visible when the mesh is set) ----
    // Hides the bone and the bones below it; nothing for an unknown bone.
    void HideBoneByName(FName BoneName);
    // Shows a bone hidden by HideBoneByName again, with the bones below it that were not hidden
    // themselves.
    void UnHideBoneByName(FName BoneName);
    // Hidden itself or by a bone above it; false for an unknown bone.
    bool IsBoneHiddenByName(FName BoneName) const;
    bool IsBoneVisible(int32_t BoneIndex) const;
    // One EBoneVisibilityStatus per bone.
    const std::vector<uint8_t>& GetBoneVisibilityStates() const { return BoneVisibilityStates; }
    // Replaces every state (a pose played back); ignored unless there is one per bone.
    void SetBoneVisibilityStates(const std::vector<uint8_t>& States);

    FBoxSphereBounds CalcLocalBounds() const override;

protected:
    int32_t GetAssetMaterialCount() const override;
    UMaterialInterface* GetAssetMaterial(int32_t Index) const override;
    FName GetAssetMaterialSlotName(int32_t Index) const override;
    virtual void OnPoseChanged();

    USkeletalMesh* SkeletalMesh = nullptr;
    std::vector<FTransform> ComponentSpaceTransforms;

private:
    // Bones below an explicitly hidden bone become hidden by their parent; the others visible.
    void RebuildBoneVisibility();

    std::vector<uint8_t> BoneVisibilityStates;
};
