// Poseable meshes: bones set one by one carry the bones below them along.
#include "Render/PoseableMeshComponent.h"

#include "World/SkeletalMesh.h"

#include <gtest/gtest.h>

namespace
{
// root - spine - arm - hand, and a leg on the root.
USkeletalMesh* MakeChain()
{
    USkeletalMesh* Mesh = NewObject<USkeletalMesh>(nullptr);
    FReferenceSkeleton& Skeleton = Mesh->GetRefSkeleton();
    Skeleton.AddBone(FName("root"), -1, FTransform::Identity);
    Skeleton.AddBone(FName("spine"), 0, FTransform(FVector(0.0, 0.0, 100.0)));
    Skeleton.AddBone(FName("arm"), 1, FTransform(FVector(20.0, 0.0, 40.0)));
    Skeleton.AddBone(FName("leg"), 0, FTransform(FVector(0.0, 10.0, 90.0)));
    Skeleton.AddBone(FName("hand"), 2, FTransform(FVector(30.0, 0.0, 0.0)));
    return Mesh;
}

void ExpectSamePose(const std::vector<FTransform>& A, const std::vector<FTransform>& B)
{
    ASSERT_EQ(A.size(), B.size());
    for (size_t Bone = 0; Bone < A.size(); ++Bone)
    {
        EXPECT_TRUE(A[Bone].Equals(B[Bone], 1e-9)) << "bone " << Bone;
    }
}
} // namespace

TEST(PoseableMesh, ABoneSetMovesTheBonesBelowIt)
{
    UPoseableMeshComponent* Pose = NewObject<UPoseableMeshComponent>(nullptr);
    Pose->SetSkeletalMesh(MakeChain());
    Pose->SetBoneRotationByName(FName("spine"), FRotator(0.0, 90.0, 0.0), EBoneSpaces::ComponentSpace);
    EXPECT_TRUE(Pose->GetBoneLocationByName(FName("hand"), EBoneSpaces::ComponentSpace)
                    .Equals(FVector(0.0, 50.0, 140.0), 1e-9));
    EXPECT_TRUE(
        Pose->GetBoneLocationByName(FName("leg"), EBoneSpaces::ComponentSpace).Equals(FVector(0.0, 10.0, 90.0), 1e-9))
        << "a bone beside it stays";

    // Many edits bone by bone give what a whole rebuild from the relative transforms gives.
    Pose->SetBoneLocationByName(FName("arm"), FVector(5.0, 5.0, 150.0), EBoneSpaces::ComponentSpace);
    Pose->SetBoneRotationByName(FName("root"), FRotator(10.0, 0.0, 0.0), EBoneSpaces::ComponentSpace);
    Pose->ResetBoneTransformByName(FName("spine"));
    Pose->SetBoneScaleByName(FName("hand"), FVector(2.0), EBoneSpaces::ComponentSpace);
    const std::vector<FTransform> Edited = Pose->GetComponentSpaceTransforms();
    Pose->RefreshBoneTransforms();
    ExpectSamePose(Edited, Pose->GetComponentSpaceTransforms());
}

TEST(PoseableMesh, APoseWrittenFromElsewhereIsRebuiltAtTheNextBoneSet)
{
    UPoseableMeshComponent* Pose = NewObject<UPoseableMeshComponent>(nullptr);
    Pose->SetSkeletalMesh(MakeChain());
    Pose->RefreshBoneTransforms();
    std::vector<FTransform> Written = Pose->GetComponentSpaceTransforms();
    Written[3].SetLocation(FVector(0.0, 0.0, -500.0));
    Pose->SetComponentSpaceTransforms(Written);
    // The next bone set rebuilds every bone from the relative transforms: the leg goes back.
    Pose->SetBoneRotationByName(FName("arm"), FRotator(0.0, 45.0, 0.0), EBoneSpaces::ComponentSpace);
    EXPECT_TRUE(
        Pose->GetBoneLocationByName(FName("leg"), EBoneSpaces::ComponentSpace).Equals(FVector(0.0, 10.0, 90.0), 1e-9));
}
