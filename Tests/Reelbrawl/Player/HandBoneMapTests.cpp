#include "PawnTestFixture.h"

#include "Player/RBLPlayerPawn.h"

#include "Render/PoseableMeshComponent.h"

#include "World/SkeletalMesh.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using FHandBoneMap = FPawnTest;

// The reference pose of a bone in the hand mesh's component space.
FVector RefLocation(const FRBLHandRig& H, const std::string& Bone)
{
    const FReferenceSkeleton& Skeleton = H.HandMesh->GetSkeletalMeshAsset()->GetRefSkeleton();
    const std::vector<FTransform>& Ref = Skeleton.GetRefBonePose();
    FTransform Space = FTransform::Identity;
    for (int32_t Index = Skeleton.FindBoneIndex(FName(Bone)); Index >= 0; Index = Skeleton.GetParentIndex(Index))
    {
        Space = Space * Ref[Index];
    }
    return Space.GetLocation();
}

TEST_F(FHandBoneMap, TheMiddleKnuckleLandsOnTheGripConstantsOfEachHand)
{
    OpenTestStage();
    ARBLPlayerPawn* P = Pawn();
    ASSERT_NE(P, nullptr);
    for (int32_t Hand = 0; Hand < 2; ++Hand)
    {
        const FRBLHandRig& H = P->Hands[Hand];
        const double S = Hand == 1 ? 1.0 : -1.0;
        const std::string Prefix = Hand == 0 ? "b_l_" : "b_r_";
        EXPECT_EQ(H.WristBone, FName(Prefix + "wrist"));
        EXPECT_EQ(H.GripBones[2], FName(Prefix + "middle1")) << "the grip bone";
        EXPECT_EQ(H.GripBones[3], FName(Prefix + "middle3"));
        EXPECT_EQ(H.PoseBones.size(), 16u);

        // The mesh in the grip frame: the middle knuckle sits at the grip constants.
        const FVector Knuckle = H.GripOffset.TransformPosition(RefLocation(H, Prefix + "middle1"));
        EXPECT_NEAR(Knuckle.X, 11.984, 1e-3) << Hand;
        EXPECT_NEAR(Knuckle.Y, -0.403 * S, 1e-3) << Hand;
        EXPECT_NEAR(Knuckle.Z, 2.853, 1e-3) << Hand;
        EXPECT_GT(H.RefHandLength, 5.f);

        // The rest transform is the grip offset mounted on the controller: a pitch of -90 after a
        // roll of 90 s, moved by (-12.8, -2.85 s, -0.4) turned by the pitch.
        const FQuat Pitch(FRotator(-90.0, 0.0, 0.0));
        const FTransform Mounting(Pitch * FQuat(FRotator(0.0, 0.0, 90.0 * S)),
                                  Pitch.RotateVector(FVector(-12.8, -2.85 * S, -0.4)), FVector::OneVector);
        EXPECT_TRUE(H.RestTransform.Equals(H.GripOffset * Mounting, 1e-6));

        // Open, each finger bone's pose keeps the open hand's shape it was made in.
        for (const FRBLPoseBone& Bone : H.PoseBones)
        {
            EXPECT_TRUE(Bone.CurrentRotation.Equals(Bone.PoseRotations[0], 1e-9));
        }
    }
    // A right and a left hand mirror each other across the grip frame's sides.
    EXPECT_NEAR(P->Hands[0].RestTransform.GetLocation().Y, -P->Hands[1].RestTransform.GetLocation().Y, 1e-3);
}
} // namespace
