/*
 * Computes a skinned mesh's vertex positions, and normals on request, on the CPU in component
 * space. CacheRefToLocalMatrices builds one matrix per bone that carries a point from the
 * reference pose to the current pose, and ComputeSkinnedPositions blends up to four of them per
 * vertex by weight.
 */
#include "Render/CpuSkinning.h"

#include "World/SkeletalMesh.h"
#include "World/SkinnedMeshComponent.h"

#include <algorithm>
#include <cmath>

void FCpuSkinning::CacheRefToLocalMatrices(const USkinnedMeshComponent& Component, std::vector<FMatrix>& OutRefToLocal)
{
    OutRefToLocal.clear();
    const USkeletalMesh* Mesh = Component.GetSkeletalMeshAsset();
    const std::vector<FTransform>& Pose = Component.GetComponentSpaceTransforms();
    if (!Mesh || Pose.empty())
    {
        return;
    }
    const std::vector<FTransform> RefPose = Mesh->GetRefSkeleton().ComputeComponentSpaceRefPose();
    // Pose and skeleton may differ in length; bones past the shorter one get no matrix, and
    // ComputeSkinnedPositions leaves their share of a vertex unmoved.
    const size_t Count = std::min(RefPose.size(), Pose.size());
    OutRefToLocal.resize(Count);
    for (size_t Bone = 0; Bone < Count; ++Bone)
    {
        // A hidden bone's surface collapses to the bone.
        FTransform Posed = Pose[Bone];
        if (!Component.IsBoneVisible(static_cast<int32_t>(Bone)))
        {
            Posed.SetScale3D(FVector::ZeroVector);
        }
        // Read left to right: the inverse takes a reference-pose point into the bone's space, then
        // the posed matrix takes it out to component space. In the reference pose the two cancel.
        OutRefToLocal[Bone] = RefPose[Bone].ToMatrixWithScale().Inverse() * Posed.ToMatrixWithScale();
    }
}

bool FCpuSkinning::ComputeSkinnedPositions(const USkinnedMeshComponent& Component, std::vector<FVector3f>& OutPositions,
                                           std::vector<FVector3f>* OutNormals)
{
    OutPositions.clear();
    if (OutNormals)
    {
        OutNormals->clear();
    }
    const USkeletalMesh* Mesh = Component.GetSkeletalMeshAsset();
    // Needs one weight entry per vertex. On failure the outputs are left empty.
    if (!Mesh || Mesh->Positions.empty() || Mesh->SkinWeights.size() != Mesh->Positions.size())
    {
        return false;
    }
    std::vector<FMatrix> RefToLocal;
    CacheRefToLocalMatrices(Component, RefToLocal);
    const size_t Count = Mesh->Positions.size();
    OutPositions.resize(Count);
    // Normals are optional: when their count does not match, OutNormals stays empty and the call
    // still succeeds.
    const bool bNormals = OutNormals && Mesh->Normals.size() == Count;
    if (bNormals)
    {
        OutNormals->resize(Count);
    }
    for (size_t V = 0; V < Count; ++V)
    {
        const FVector P = Mesh->Positions[V].ToDouble();
        const FSkinWeightInfo& Weights = Mesh->SkinWeights[V];
        FVector Sum = FVector::ZeroVector;
        FVector NormalSum = FVector::ZeroVector;
        double Total = 0.0;
        for (int I = 0; I < 4; ++I)
        {
            const double W = Weights.InfluenceWeights[I];
            const size_t Bone = Weights.InfluenceBones[I];
            if (W <= 0.0)
            {
                continue;
            }
            if (Bone < RefToLocal.size())
            {
                Sum += RefToLocal[Bone].TransformPosition(P) * W;
                if (bNormals)
                {
                    NormalSum += RefToLocal[Bone].TransformVector(Mesh->Normals[V].ToDouble()) * W;
                }
            }
            else
            {
                // A bone without a matrix contributes the reference position.
                Sum += P * W;
                if (bNormals)
                {
                    NormalSum += Mesh->Normals[V].ToDouble() * W;
                }
            }
            Total += W;
        }
        // A vertex with no positive weight would otherwise collapse to the origin. Sum is not
        // divided by Total elsewhere, so weights are expected to add up to 1.
        if (Total <= 0.0)
        {
            Sum = P;
            NormalSum = bNormals ? Mesh->Normals[V].ToDouble() : FVector::ZeroVector;
        }
        OutPositions[V] = FVector3f(Sum);
        // A hidden bone's zero scale can shrink the sum to nothing; such a normal becomes zero
        // instead of being normalised.
        if (bNormals)
        {
            (*OutNormals)[V] =
                FVector3f(NormalSum.SizeSquared() < 1e-8 ? FVector::ZeroVector : NormalSum.GetSafeNormal());
        }
    }
    return true;
}
