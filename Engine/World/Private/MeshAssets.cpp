/*
 * Holds the checks and lookups for static meshes, skeletal meshes and the bone hierarchy. Code
 * that edits vertex positions calls MarkDataChanged afterwards, which rebuilds the bounds and
 * raises DataSerial. The skeleton grows through AddBone, whose parent-first rule lets the pose
 * calculation finish in a single forward pass.
 */
#include "World/SkeletalMesh.h"
#include "World/StaticMesh.h"

namespace
{
// An unnamed request never matches, even if a socket in the list has no name. The pointer refers
// to an element of the vector and is lost when the list is reallocated.
const FMeshSocket* FindSocketIn(const std::vector<FMeshSocket>& Sockets, FName SocketName)
{
    if (SocketName.IsNone())
    {
        return nullptr;
    }
    for (const FMeshSocket& S : Sockets)
    {
        if (S.SocketName == SocketName)
        {
            return &S;
        }
    }
    return nullptr;
}
} // namespace

UStaticMesh::UStaticMesh() = default;

// Normals and UVs must match the positions one for one, while tangents and colours may be absent
// but not partial. An empty index list passes.
bool UStaticMesh::IsValidMesh() const
{
    const size_t N = Positions.size();
    if (N == 0 || Indices.size() % 3 != 0 || Normals.size() != N || UVs.size() != N)
    {
        return false;
    }
    if (!Tangents.empty() && Tangents.size() != N)
    {
        return false;
    }
    if (!Colors.empty() && Colors.size() != N)
    {
        return false;
    }
    for (uint32_t I : Indices)
    {
        if (I >= N)
        {
            return false;
        }
    }
    for (const FMeshSection& S : Sections)
    {
        // The sum is widened to 64 bits because a huge triangle count could wrap in 32: 1431655766
        // * 3 would become 2 and pass the range test.
        if (static_cast<uint64_t>(S.FirstIndex) + static_cast<uint64_t>(S.NumTriangles) * 3 > Indices.size() ||
            S.MaterialIndex < 0)
        {
            return false;
        }
    }
    return true;
}

void UStaticMesh::MarkDataChanged()
{
    FBox Box;
    for (const FVector3f& P : Positions)
    {
        Box += P.ToDouble();
    }
    BoundingBox = Box;
    ++DataSerial;
}

UMaterialInterface* UStaticMesh::GetMaterial(int32_t MaterialIndex) const
{
    return MaterialIndex >= 0 && MaterialIndex < GetNumMaterials() ? StaticMaterials[MaterialIndex].MaterialInterface
                                                                   : nullptr;
}

const FMeshSocket* UStaticMesh::FindSocket(FName InSocketName) const
{
    return FindSocketIn(Sockets, InSocketName);
}

// ---- skeleton ----

int32_t FReferenceSkeleton::FindBoneIndex(FName BoneName) const
{
    if (BoneName.IsNone())
    {
        return -1;
    }
    for (int32_t I = 0; I < GetNum(); ++I)
    {
        if (BoneInfo[I].Name == BoneName)
        {
            return I;
        }
    }
    return -1;
}

FName FReferenceSkeleton::GetBoneName(int32_t BoneIndex) const
{
    return BoneIndex >= 0 && BoneIndex < GetNum() ? BoneInfo[BoneIndex].Name : NAME_None;
}

int32_t FReferenceSkeleton::GetParentIndex(int32_t BoneIndex) const
{
    return BoneIndex >= 0 && BoneIndex < GetNum() ? BoneInfo[BoneIndex].ParentIndex : -1;
}

// Accepts one root, which must come first, and then only bones whose parent is already present.
// Unnamed and duplicate bones are refused with -1, and nothing is stored. Names and poses are
// pushed together so both arrays share the same index.
int32_t FReferenceSkeleton::AddBone(FName BoneName, int32_t ParentIndex, const FTransform& LocalPose)
{
    if (BoneName.IsNone() || FindBoneIndex(BoneName) >= 0 || ParentIndex >= GetNum() || ParentIndex < -1 ||
        (ParentIndex == -1 && GetNum() > 0))
    {
        return -1;
    }
    BoneInfo.push_back(FMeshBoneInfo{BoneName, ParentIndex});
    RefBonePose.push_back(LocalPose);
    return GetNum() - 1;
}

std::vector<FTransform> FReferenceSkeleton::ComputeComponentSpaceRefPose() const
{
    std::vector<FTransform> Out(RefBonePose.size());
    for (int32_t I = 0; I < GetNum(); ++I)
    {
        const int32_t Parent = BoneInfo[I].ParentIndex;
        // The parent comes earlier in the array, so its component-space transform is already
        // final. Without rotation or scale, a bone at local (5,0,0) under a root at (0,0,10) lands
        // at (5,0,10).
        Out[I] = Parent >= 0 ? RefBonePose[I] * Out[Parent] : RefBonePose[I];
    }
    return Out;
}

// Climbs from the child towards the root. The test comes before the climb, so a valid bone counts
// as a child of itself.
bool FReferenceSkeleton::BoneIsChildOf(int32_t ChildIndex, int32_t ParentIndex) const
{
    for (int32_t I = ChildIndex; I >= 0 && I < GetNum(); I = BoneInfo[I].ParentIndex)
    {
        if (I == ParentIndex)
        {
            return true;
        }
    }
    return false;
}

const FMeshSocket* USkeletalMesh::FindSocket(FName InSocketName) const
{
    return FindSocketIn(Sockets, InSocketName);
}

void USkeletalMesh::MarkDataChanged()
{
    FBox Box;
    for (const FVector3f& P : Positions)
    {
        Box += P.ToDouble();
    }
    // A mesh with no vertices takes its bounds from the bone locations in the reference pose, so a
    // bare skeleton still has an extent.
    if (!Box.IsValid())
    {
        for (const FTransform& T : RefSkeleton.ComputeComponentSpaceRefPose())
        {
            Box += T.GetLocation();
        }
    }
    ImportedBounds = Box;
    ++DataSerial;
}
