#include "Player/RBLPawnAssetPaths.h"
#include "Player/RBLPlayerStandIns.h"

#include "World/AssetRegistry.h"
#include "World/ProcessStatics.h"
#include "World/SkeletalMesh.h"
#include "World/WorldModule.h"

#include "Core/Matrix.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// The models are registered like the game's content; each test leaves the registry as it found it.
struct FRegistryReset
{
    ~FRegistryReset() { FProcessStatics::ResetForTests(); }
};

// The open finger pose's directions (hand frame: X wrist to middle knuckle, Z out of the back of
// the hand), per finger bone and the bone its direction points to.
struct FOpenFinger
{
    const char* Bone;
    const char* Next;
    FVector Direction;
};
const FOpenFinger OpenPose[] = {
    {"thumb1", "thumb2", FVector(0.718, -0.597, -0.359)},      {"thumb2", "thumb3", FVector(0.792, -0.334, -0.511)},
    {"thumb3", "thumb_null", FVector(0.678, -0.517, -0.523)},  {"index1", "index2", FVector(0.943, 0.061, -0.328)},
    {"index2", "index3", FVector(0.855, 0.145, -0.498)},       {"index3", "index_null", FVector(0.926, 0.065, -0.371)},
    {"middle1", "middle2", FVector(0.955, 0.111, -0.276)},     {"middle2", "middle3", FVector(0.872, 0.123, -0.474)},
    {"middle3", "middle_null", FVector(0.962, 0.168, -0.214)}, {"ring1", "ring2", FVector(0.945, 0.180, -0.272)},
    {"ring2", "ring3", FVector(0.855, 0.179, -0.487)},         {"ring3", "ring_null", FVector(0.948, 0.155, -0.278)},
    {"pinky1", "pinky2", FVector(0.931, 0.307, -0.197)},       {"pinky2", "pinky3", FVector(0.877, 0.286, -0.385)},
    {"pinky3", "pinky_null", FVector(0.893, 0.219, -0.394)},
};

class FHandStandIn : public ::testing::TestWithParam<int>
{
};

// The hand models carry every bone the hand-tracking map looks up, a 9 cm hand, and a reference
// pose that is the open hand of the finger pose table in the hand frame the map builds from the
// wrist, index, middle and little knuckles (for the left hand with y mirrored).
TEST_P(FHandStandIn, SkeletonFitsTheHandFrameAndTheOpenPose)
{
    FWorldModule::Startup();
    const FRegistryReset Reset;
    RBLRegisterHandStandIns();
    const bool bLeft = GetParam() == 0;
    const USkeletalMesh* Mesh =
        FAssetRegistry::Find<USkeletalMesh>(bLeft ? RBLPawnAssetPaths::HandLeft : RBLPawnAssetPaths::HandRight);
    ASSERT_NE(Mesh, nullptr);
    const std::string Prefix = bLeft ? "b_l_" : "b_r_";
    const double S = bLeft ? -1.0 : 1.0;
    const FReferenceSkeleton& Skeleton = Mesh->GetRefSkeleton();
    const std::vector<FTransform> Pose = Skeleton.ComputeComponentSpaceRefPose();
    auto At = [&](const char* Name)
    {
        const int32_t Index = Skeleton.FindBoneIndex(FName(Prefix + Name));
        EXPECT_GE(Index, 0) << Prefix << Name;
        return Index >= 0 ? Pose[Index].GetLocation() : FVector::ZeroVector;
    };
    const FVector Wrist = At("wrist");
    const FVector Index1 = At("index1");
    const FVector Middle1 = At("middle1");
    const FVector Pinky1 = At("pinky1");
    EXPECT_NEAR((Middle1 - Wrist).Size(), 9.0, 1e-6) << "the default hand length";
    At("pinky0");

    // The hand frame H of the bone map.
    const FVector X = (Middle1 - Wrist).GetSafeNormal();
    const FVector Z = FVector::CrossProduct(Index1 - Wrist, Pinky1 - Wrist).GetSafeNormal() * S;
    const FMatrix H = FRotationMatrix::MakeFromXZ(X, Z);
    for (const FOpenFinger& Finger : OpenPose)
    {
        const FVector From = At(Finger.Bone);
        const FVector To = At(Finger.Next);
        ASSERT_GT((To - From).Size(), 1e-4) << Finger.Bone;
        const FVector Local = H.InverseTransformVector((To - From).GetSafeNormal());
        const FVector Wanted = FVector(Finger.Direction.X, Finger.Direction.Y * S, Finger.Direction.Z).GetSafeNormal();
        EXPECT_GT(Local | Wanted, 0.9999) << Prefix << Finger.Bone;
    }
    // The palm faces -Z of the hand frame: the thumb and the fingertips lie below the knuckles.
    EXPECT_LT(H.InverseTransformVector(At("middle_null") - Middle1).Z, 0.0);
    EXPECT_LT(H.InverseTransformVector(At("thumb_null") - Wrist).Y * S, 0.0) << "the thumb on the index side";

    // Skinned surface: every vertex on a bone of the skeleton, bounds of a real hand.
    ASSERT_EQ(Mesh->SkinWeights.size(), Mesh->Positions.size());
    for (const FSkinWeightInfo& Weight : Mesh->SkinWeights)
    {
        ASSERT_LT(Weight.InfluenceBones[0], Skeleton.GetNum());
    }
    const FVector Size = Mesh->GetImportedBounds().GetSize();
    EXPECT_GT(Size.X, 17.0);
    EXPECT_LT(Size.X, 26.0);
}

INSTANTIATE_TEST_SUITE_P(Hands, FHandStandIn, ::testing::Values(0, 1));
} // namespace
