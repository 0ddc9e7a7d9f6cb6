/*
 * Works on poses held as arrays of bone transforms: converts them between local and component
 * space, blends two of them, and turns parts of a skeleton. The methods are stateless apart from
 * per-thread scratch masks. The conversions and the subtree mark rely on a parent's result being
 * final before its children are reached. The two editing methods get their set of affected bones
 * from MarkBoneTree and change the component-space pose in place.
 */
#include "Anim/AnimPose.h"

#include "World/SkeletalMesh.h"
#include "World/SkinnedMeshComponent.h"

void FAnimPose::LocalToComponent(const FReferenceSkeleton& Skeleton, const std::vector<FTransform>& Local,
                                 std::vector<FTransform>& OutComponent)
{
    // A pose shorter than the skeleton converts just the bones it has; the output takes that
    // smaller count.
    const int32_t Count = std::min(Skeleton.GetNum(), static_cast<int32_t>(Local.size()));
    OutComponent.resize(static_cast<size_t>(Count));
    for (int32_t I = 0; I < Count; ++I)
    {
        const int32_t Parent = Skeleton.GetParentIndex(I);
        // The left transform applies first: the bone's own offset, then its parent's finished
        // component transform.
        OutComponent[I] = Parent >= 0 ? Local[I] * OutComponent[Parent] : Local[I];
    }
}

void FAnimPose::ComponentToLocal(const FReferenceSkeleton& Skeleton, const std::vector<FTransform>& Component,
                                 std::vector<FTransform>& OutLocal)
{
    const int32_t Count = std::min(Skeleton.GetNum(), static_cast<int32_t>(Component.size()));
    OutLocal.resize(static_cast<size_t>(Count));
    for (int32_t I = 0; I < Count; ++I)
    {
        const int32_t Parent = Skeleton.GetParentIndex(I);
        // OutLocal must not be the same vector as Component: parents are written first, so deeper
        // bones would be measured against a parent already turned local.
        OutLocal[I] = Parent >= 0 ? Component[I].GetRelativeTransform(Component[Parent]) : Component[I];
    }
}

void FAnimPose::Blend(const std::vector<FTransform>& A, const std::vector<FTransform>& B, float WeightOfB,
                      std::vector<FTransform>& Out)
{
    if (A.size() != B.size())
    {
        // Skips a pointless self-copy; when Out is B, B is overwritten with A.
        if (&Out != &A)
        {
            Out = A;
        }
        return;
    }
    Out.resize(A.size()); // Out may be A or B: each bone is read before it is written
    for (size_t I = 0; I < A.size(); ++I)
    {
        FTransform Blended;
        Blended.Blend(A[I], B[I], WeightOfB);
        Out[I] = Blended;
    }
}

void FAnimPose::MarkBoneTree(const FReferenceSkeleton& Skeleton, int32_t Bone, std::vector<uint8_t>& OutMask)
{
    OutMask.assign(static_cast<size_t>(Skeleton.GetNum()), 0);
    if (Bone < 0 || Bone >= Skeleton.GetNum())
    {
        return;
    }
    OutMask[Bone] = 1;
    for (int32_t I = Bone + 1; I < Skeleton.GetNum(); ++I)
    {
        const int32_t Parent = Skeleton.GetParentIndex(I);
        // Each bone copies its parent's mark. With Bone 2, a bone 3 under 2 gets 1, a bone 4 under
        // 0 gets 0, and a bone 5 under 3 gets 1.
        OutMask[I] = Parent >= 0 ? OutMask[Parent] : 0;
    }
}

void FAnimPose::RotateBoneTree(const FReferenceSkeleton& Skeleton, std::vector<FTransform>& Component, int32_t Bone,
                               const FQuat& Rotation, const FVector& Pivot)
{
    if (Bone < 0 || Bone >= static_cast<int32_t>(Component.size()) || Bone >= Skeleton.GetNum())
    {
        return;
    }
    // Kept per thread so repeated calls reuse the allocation.
    thread_local std::vector<uint8_t> Mask;
    MarkBoneTree(Skeleton, Bone, Mask);
    const int32_t Count = std::min(Skeleton.GetNum(), static_cast<int32_t>(Component.size()));
    for (int32_t I = Bone; I < Count; ++I)
    {
        if (!Mask[I])
        {
            continue;
        }
        FTransform& T = Component[I];
        // Rotation stands on the left, so it acts in component axes after the bone's own rotation;
        // normalising stops repeated turns from drifting off unit length.
        T.SetRotation((Rotation * T.GetRotation()).GetNormalized());
        T.SetLocation(Rotation.RotateVector(T.GetLocation() - Pivot) + Pivot);
    }
}

void FAnimPose::SetBoneRotationKeepChildren(const FReferenceSkeleton& Skeleton, std::vector<FTransform>& Component,
                                            int32_t Bone, const FQuat& NewRotation)
{
    if (Bone < 0 || Bone >= static_cast<int32_t>(Component.size()) || Bone >= Skeleton.GetNum())
    {
        return;
    }
    thread_local std::vector<uint8_t> Mask;
    MarkBoneTree(Skeleton, Bone, Mask);
    const FTransform Old = Component[Bone];
    FTransform New = Old;
    New.SetRotation(NewRotation.GetNormalized());
    const int32_t Count = std::min(Skeleton.GetNum(), static_cast<int32_t>(Component.size()));
    for (int32_t I = Bone + 1; I < Count; ++I)
    {
        if (Mask[I])
        {
            // Takes the bone's offset from the old transform and replays it on the new one. Old is
            // a copy, so descendants at any depth use the same base, whatever has already been
            // rewritten.
            Component[I] = Component[I].GetRelativeTransform(Old) * New;
        }
    }
    Component[Bone] = New;
}
