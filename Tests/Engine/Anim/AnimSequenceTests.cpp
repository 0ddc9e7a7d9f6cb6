#include "Anim/AnimPose.h"
#include "Anim/AnimSequence.h"

#include "World/SkeletalMesh.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// root -> hip (up 100) -> knee (down 50) -> foot (down 40); hip -> chest (up 30) -> head (up 20).
FReferenceSkeleton MakeLeg()
{
    FReferenceSkeleton S;
    S.AddBone("root", -1, FTransform::Identity);
    S.AddBone("hip", 0, FTransform(FVector(0, 0, 100)));
    S.AddBone("knee", 1, FTransform(FVector(0, 0, -50)));
    S.AddBone("foot", 2, FTransform(FVector(0, 0, -40)));
    S.AddBone("chest", 1, FTransform(FVector(0, 0, 30)));
    S.AddBone("head", 4, FTransform(FVector(0, 0, 20)));
    return S;
}

double YawOf(const FTransform& T)
{
    return T.GetRotation().Rotator().Yaw;
}
} // namespace

TEST(AnimSequence, SamplesKeysWithInterpolationOnTopOfTheReferencePose)
{
    const FReferenceSkeleton S = MakeLeg();
    UAnimSequence Clip;
    Clip.SetPlayLength(1.f);
    Clip.AddKey("knee", 0.f, FRotator(0, 0, 0));
    Clip.AddKey("knee", 0.5f, FRotator(0, 90, 0));
    Clip.AddKey("hip", 0.f, FRotator(0, 0, 0), FVector(0, 0, -10));
    Clip.AddKey("hip", 1.f, FRotator(0, 0, 0), FVector(0, 0, -30));
    std::vector<FTransform> Pose;

    struct FCase
    {
        float Time;
        bool bLoop;
        double KneeYaw;
        double HipZ;
    };
    const FCase Cases[] = {
        {0.f, false, 0.0, 90.0},
        {0.25f, false, 45.0, 85.0},
        {0.5f, false, 90.0, 80.0},
        {0.9f, false, 90.0, 72.0},
        {5.f, false, 90.0, 70.0},
        {-1.f, false, 0.0, 90.0},
        // A loop runs back from the last key to the first one by the end of the clip.
        {0.75f, true, 45.0, 75.0},
        {1.25f, true, 45.0, 85.0},
    };
    for (const FCase& C : Cases)
    {
        SCOPED_TRACE(testing::Message() << "t " << C.Time << " loop " << C.bLoop);
        Clip.SamplePose(S, C.Time, C.bLoop, Pose);
        ASSERT_EQ(Pose.size(), 6u);
        EXPECT_NEAR(YawOf(Pose[2]), C.KneeYaw, 1e-6);
        EXPECT_NEAR(Pose[1].GetLocation().Z, C.HipZ, 1e-5);
        // The knee keeps its reference offset: only the rotation is keyed.
        EXPECT_NEAR(Pose[2].GetLocation().Z, -50.0, 1e-9);
        // Bones without a track stay in the reference pose.
        EXPECT_TRUE(Pose[3].Equals(S.GetRefBonePose()[3], 1e-9));
    }
    EXPECT_NE(Clip.FindTrack("knee"), nullptr);
    EXPECT_EQ(Clip.FindTrack("foot"), nullptr);
}

TEST(AnimSequence, ACapturedPoseReplaysAsAClip)
{
    const FReferenceSkeleton S = MakeLeg();
    std::vector<FTransform> Local = S.GetRefBonePose();
    Local[2].SetRotation(FQuat(FRotator(20, -35, 10)));
    Local[1].SetLocation(FVector(3, -4, 60));
    UAnimSequence* Clip = UAnimSequence::CreateFromPose(nullptr, "Captured", S, Local, 0.5f);
    ASSERT_NE(Clip, nullptr);
    EXPECT_FLOAT_EQ(Clip->GetPlayLength(), 0.5f);
    std::vector<FTransform> Pose;
    for (float T : {0.f, 0.3f, 0.5f})
    {
        Clip->SamplePose(S, T, true, Pose);
        for (size_t I = 0; I < Pose.size(); ++I)
        {
            EXPECT_TRUE(Pose[I].Equals(Local[I], 1e-6)) << I << " at " << T;
        }
    }
    const std::vector<FTransform> Short(3);
    EXPECT_EQ(UAnimSequence::CreateFromPose(nullptr, "Bad", S, Short, 1.f), nullptr);
}

TEST(AnimPose, RotatingABoneTreeTurnsOnlyThatBranchAboutThePivot)
{
    const FReferenceSkeleton S = MakeLeg();
    std::vector<FTransform> CS;
    FAnimPose::LocalToComponent(S, S.GetRefBonePose(), CS);
    ASSERT_EQ(CS.size(), 6u);
    EXPECT_NEAR(CS[3].GetLocation().Z, 10.0, 1e-9);
    // The knee and foot swing 90 degrees forward about the knee: the foot ends 40 ahead.
    const FQuat Swing(FVector(0, 1, 0), -(FMath::PI / 2.0));
    FAnimPose::RotateBoneTree(S, CS, 2, Swing, CS[2].GetLocation());
    EXPECT_TRUE(CS[2].GetLocation().Equals(FVector(0, 0, 50), 1e-9));
    // A turn of -90 degrees about Y carries -Z onto +X.
    EXPECT_TRUE(CS[3].GetLocation().Equals(FVector(40, 0, 50), 1e-9));
    // The chest branch did not move.
    EXPECT_TRUE(CS[5].GetLocation().Equals(FVector(0, 0, 150), 1e-9));
    // Round trip back to parent space.
    std::vector<FTransform> Local;
    FAnimPose::ComponentToLocal(S, CS, Local);
    EXPECT_NEAR(Local[3].GetLocation().Z, -40.0, 1e-9);
    EXPECT_TRUE(Local[2].GetRotation().Equals(Swing, 1e-9));
}

TEST(AnimPose, TurningABoneCarriesItsChildrenAndKeepsItsPlace)
{
    const FReferenceSkeleton S = MakeLeg();
    std::vector<FTransform> CS;
    FAnimPose::LocalToComponent(S, S.GetRefBonePose(), CS);
    // Turn the chest 90 degrees about X: the head (20 above it) ends 20 to the side.
    const FQuat Turn(FVector(1, 0, 0), (FMath::PI / 2.0));
    FAnimPose::SetBoneRotationKeepChildren(S, CS, 4, Turn);
    EXPECT_TRUE(CS[4].GetLocation().Equals(FVector(0, 0, 130), 1e-9));
    EXPECT_TRUE(CS[4].GetRotation().Equals(Turn, 1e-9));
    EXPECT_NEAR(std::abs(CS[5].GetLocation().Y), 20.0, 1e-9);
    EXPECT_NEAR(CS[5].GetLocation().Z, 130.0, 1e-9);
    EXPECT_TRUE(CS[5].GetRotation().Equals(Turn, 1e-9));
    EXPECT_TRUE(CS[3].GetLocation().Equals(FVector(0, 0, 10), 1e-9)) << "the leg stays";
    FAnimPose::SetBoneRotationKeepChildren(S, CS, 17, Turn); // a bad index does nothing
}

TEST(AnimPose, BlendsPerBoneBetweenTwoPoses)
{
    const FReferenceSkeleton S = MakeLeg();
    std::vector<FTransform> A = S.GetRefBonePose();
    std::vector<FTransform> B = A;
    B[2].SetRotation(FQuat(FRotator(0, 80, 0)));
    B[1].SetLocation(FVector(0, 0, 60));
    std::vector<FTransform> Out;
    FAnimPose::Blend(A, B, 0.25f, Out);
    EXPECT_NEAR(YawOf(Out[2]), 20.0, 1.0); // a normalised linear blend, close to the arc
    EXPECT_NEAR(Out[1].GetLocation().Z, 90.0, 1e-9);
    FAnimPose::Blend(A, B, 1.f, Out);
    EXPECT_NEAR(YawOf(Out[2]), 80.0, 1e-6);
    FAnimPose::Blend(A, std::vector<FTransform>(2), 0.5f, Out);
    EXPECT_EQ(Out.size(), A.size()) << "poses of different sizes leave A";
}
