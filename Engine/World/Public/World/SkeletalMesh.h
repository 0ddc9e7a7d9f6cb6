#pragma once

#include "World/BoxSphereBounds.h"
#include "World/MeshTypes.h"
#include "World/Object.h"

#include "Core/Box.h"
#include "Core/Transform.h"

#include <cstdint>
#include <vector>

class UPhysicsAsset;

struct FMeshBoneInfo
{
    FName Name;
    int32_t ParentIndex = -1; // -1 for the root
};

// Bone names, parents (a parent always comes before its children) and the reference pose in
// parent-bone space.
struct FReferenceSkeleton
{
    std::vector<FMeshBoneInfo> BoneInfo;
    std::vector<FTransform> RefBonePose;

    int32_t GetNum() const { return static_cast<int32_t>(BoneInfo.size()); }
    // -1 when no bone has the name.
    int32_t FindBoneIndex(FName BoneName) const;
    FName GetBoneName(int32_t BoneIndex) const;
    int32_t GetParentIndex(int32_t BoneIndex) const;
    const std::vector<FTransform>& GetRefBonePose() const { return RefBonePose; }
    // Appends a bone; -1 (nothing added) for a duplicate name or a parent that is not earlier.
    int32_t AddBone(FName BoneName, int32_t ParentIndex, const FTransform& LocalPose);
    // Reference pose of every bone in mesh space.
    std::vector<FTransform> ComputeComponentSpaceRefPose() const;
    // True when Child is Parent or lies below it.
    bool BoneIsChildOf(int32_t ChildIndex, int32_t ParentIndex) const;
};

// Up to four bone influences of a vertex (weights sum to 1).
struct FSkinWeightInfo
{
    uint16_t InfluenceBones[4] = {0, 0, 0, 0};
    float InfluenceWeights[4] = {1.f, 0.f, 0.f, 0.f};
};

// Skeletal mesh data: the skeleton, sockets, a bind-pose surface with skin weights, material slots,
// bounds and the physics asset (bodies per bone; made by the physics module).
class USkeletalMesh : public UObject
{
public:
    using Super = UObject;

    FReferenceSkeleton& GetRefSkeleton() { return RefSkeleton; }
    const FReferenceSkeleton& GetRefSkeleton() const { return RefSkeleton; }
    // Null when no socket has the name.
    const FMeshSocket* FindSocket(FName InSocketName) const;
    FBoxSphereBounds GetBounds() const { return FBoxSphereBounds(ImportedBounds); }
    FBox GetImportedBounds() const { return ImportedBounds; }
    UPhysicsAsset* GetPhysicsAsset() const { return PhysicsAsset; }
    void SetPhysicsAsset(UPhysicsAsset* InPhysicsAsset) { PhysicsAsset = InPhysicsAsset; }
    int32_t GetNumMaterials() const { return static_cast<int32_t>(Materials.size()); }
    // Recomputes the bounds from the positions (or the reference pose when there are none).
    void MarkDataChanged();

    FReferenceSkeleton RefSkeleton;
    std::vector<FMeshSocket> Sockets;
    std::vector<FMeshMaterialSlot> Materials;
    // Bind-pose surface in mesh space.
    std::vector<FVector3f> Positions;
    std::vector<FVector3f> Normals;
    std::vector<FVector2f> UVs;
    std::vector<FSkinWeightInfo> SkinWeights;
    std::vector<uint32_t> Indices;
    std::vector<FMeshSection> Sections;

private:
    FBox ImportedBounds;
    UPhysicsAsset* PhysicsAsset = nullptr;
    uint32_t DataSerial = 0;
};
