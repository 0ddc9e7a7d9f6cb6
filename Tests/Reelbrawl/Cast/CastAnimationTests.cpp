/*
 * Checks the cast's clip library, the fading between clips and the bone turns laid over a pose.
 * Two kinds of test share the fixture: some drive a bare blend instance by hand with exact time
 * steps, others spawn a body in an empty map and read bone positions after stepping the game.
 * Bodies without an animation instance are used where a hit reaction or head turn must be measured
 * alone, against the reference pose. Fields set on a body show in its bones once a pose is
 * written, so those tests step, finalize or reset before they measure.
 */
#include "Cast/RBLBlendAnimInstance.h"
#include "Cast/RBLCastAssetPaths.h"
#include "Cast/RBLCastClips.h"
#include "Cast/RBLReactionMesh.h"
#include "SceneFlow/RBLGameModule.h"

#include "Anim/AnimPose.h"
#include "Anim/AnimSequence.h"

#include "Physics/PhysicsModule.h"

#include "World/AssetRegistry.h"
#include "World/SkeletalMesh.h"

#include "Support/GameTestWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
namespace P = RBLCastAssetPaths;

class FCastAnimationTest : public FGameTestFixture
{
protected:
    FGameTestOptions MakeOptions() const override
    {
        FGameTestOptions Options;
        Options.ModuleStartups = {&FPhysicsModule::Startup, &FReelbrawlModule::Startup};
        return Options;
    }

    void SetUp() override
    {
        FGameTestFixture::SetUp();
        // The map has no actors, so a test meets just what it spawns. A fatal assertion in SetUp
        // makes GoogleTest skip the test body, so no test runs without a world.
        ASSERT_TRUE(Game().OpenMapJson(R"({ "version": 1, "actors": [] })", "/Game/Test/L_Anim"))
            << Game().GetLastError();
    }

    // A body standing at the origin, turned like the cast's (yaw -90: it faces +X).
    URBLReactionMesh* SpawnBody(bool bAnimated)
    {
        AActor* Actor = GetWorld()->SpawnActor<AActor>();
        URBLReactionMesh* Mesh = NewObject<URBLReactionMesh>(Actor, "Body");
        Actor->SetRootComponent(Mesh);
        Mesh->SetWorldRotation(FRotator(0.0, -90.0, 0.0));
        Mesh->SetSkeletalMesh(FAssetRegistry::Find<USkeletalMesh>(P::StuntMesh));
        Mesh->SetCollisionEnabled(ECollisionEnabled::NoCollision);
        // Without an instance class no clip moves the bones, and the body stays in its reference
        // pose apart from reactions and head turns.
        if (bAnimated)
        {
            Mesh->SetAnimInstanceClass(StaticClass<URBLBlendAnimInstance>());
        }
        Actor->AddInstanceComponent(Mesh);
        // Registered last, when the mesh asset, collision setting and animation class are already
        // in place.
        Mesh->RegisterComponent();
        return Mesh;
    }

    // Null for a path with no clip behind it; the library test relies on that for the clips left
    // out.
    static UAnimSequence* Clip(const char* Path) { return FAssetRegistry::Find<UAnimSequence>(Path); }

    // World direction of the head bone's up axis (the neck-to-crown line in the reference pose).
    static double HeadTiltDegrees(const URBLReactionMesh& Mesh)
    {
        const FVector Up = Mesh.GetBoneQuaternion("head").RotateVector(FVector(0, 0, 1));
        // Rounding can push Z slightly past 1, where acos gives NaN. The angle has no direction,
        // so a caller that cares which way the head went must check its position too.
        return std::acos(FMath::Clamp(Up.Z, -1.0, 1.0)) * 180.0 / FMath::PI;
    }
};

float Seconds(int Frames)
{
    // The game is stepped at 90 frames a second here: Seconds(3) is 0.0333. A different step rate
    // would break the expectations built on this.
    return static_cast<float>(Frames / 90.0);
}
} // namespace

TEST_F(FCastAnimationTest, TheLibraryHoldsEveryClipOfTheTableAtItsLength)
{
    size_t Count = 0;
    const FRBLCastClip* Clips = RBLGetCastClips(Count);
    // Count is filled in by the call above. Without this floor an empty table would pass, since
    // the loop would check nothing.
    ASSERT_GT(Count, 30u);
    for (size_t I = 0; I < Count; ++I)
    {
        SCOPED_TRACE(Clips[I].Path);
        const UAnimSequence* Sequence = Clip(Clips[I].Path);
        ASSERT_NE(Sequence, nullptr);
        // The table's length and the asset's own length are separate values; code that times
        // itself by the table would drift from the animation if they differed.
        EXPECT_FLOAT_EQ(Sequence->GetPlayLength(), Clips[I].Length);
        EXPECT_FALSE(Sequence->GetTracks().empty());
    }
    // The lengths the game's timings rest on.
    EXPECT_FLOAT_EQ(RBLGetCastClipLength(P::RollAnims[1]), 0.9f);
    EXPECT_FLOAT_EQ(RBLGetCastClipLength(P::GetUpAnims[0]), 2.4f);
    EXPECT_FLOAT_EQ(RBLGetCastClipLength(P::GetUpAnims[1]), 2.0f);
    // An unknown path gives length 0 rather than failing.
    EXPECT_FLOAT_EQ(RBLGetCastClipLength("/Game/RBL/Anims/AS_RBL_Nothing.AS_RBL_Nothing"), 0.f);
    // Left out on purpose: the game's fallbacks play instead.
    for (const char* Missing : {P::HitAnims[2], P::HitAnims[3], P::PellixBodyHitAnim, P::ShieldGrabAnim,
                                P::HostageSeizedAnim, P::HostageFreedAnim})
    {
        EXPECT_EQ(Clip(Missing), nullptr) << Missing;
    }
    // The blocked strikes are found by package, the armed fighters' clips by object path.
    EXPECT_TRUE(FPackageName::DoesPackageExist(P::BlockedPackages[0]));
    EXPECT_TRUE(FPackageName::DoesPackageExist(P::BlockedPackages[1]));
    EXPECT_FLOAT_EQ(RBLGetCastClipLength(P::ArmedMoveAnims[0]), 1.47f); // the OVERHEAD CUT's end time
    EXPECT_FLOAT_EQ(RBLGetCastClipLength(P::ArmedMoveAnims[3]), 1.73f); // the THRUST's
}

TEST_F(FCastAnimationTest, AGetUpClipStartsLyingAndEndsStanding)
{
    URBLReactionMesh* Body = SpawnBody(true);
    auto* Anim = dynamic_cast<URBLBlendAnimInstance*>(Body->GetAnimInstance());
    ASSERT_NE(Anim, nullptr);
    const FVector Start = Body->GetComponentLocation();
    struct FCase
    {
        const char* Path;
        float Offset;
        double PelvisZ; // at the start offset, then standing at the end
    };
    for (const FCase& C : {FCase{P::GetUpAnims[0], 0.9f, 17.0}, FCase{P::GetUpAnims[1], 0.25f, 17.0}})
    {
        SCOPED_TRACE(C.Path);
        // An empty pose and no blend time make the clip jump straight to its offset, so a single
        // step is enough to show the lying pose unmixed.
        Anim->PlayFromPose({}, Clip(C.Path), 0.f, C.Offset);
        Game().Step(1);
        EXPECT_NEAR(Body->GetBoneLocation("pelvis").Z - Start.Z, C.PelvisZ, 1.0) << "still on the floor";
        // Steps the full length although the clip began part-way: 0.9 + 2.4 s runs well past the
        // end at 2.4 s. That works because a clip played once holds its last pose.
        Game().StepSeconds(RBLGetCastClipLength(C.Path));
        EXPECT_NEAR(Body->GetBoneLocation("pelvis").Z - Start.Z, 97.0, 0.5) << "up";
        EXPECT_GT(Body->GetBoneLocation("head").Z - Start.Z, 150.0);
    }
}

TEST_F(FCastAnimationTest, PlaySequenceRestartsUnlessTheSameLoopIsAskedAgain)
{
    // Not attached to a mesh: time moves only through NativeUpdateAnimation, so the expected
    // values are exact and independent of the frame rate.
    URBLBlendAnimInstance Anim;
    UAnimSequence* Idle = Clip(P::IdleAnim);
    UAnimSequence* Hit = Clip(P::HitAnims[0]);
    // A null sequence is ignored and leaves nothing playing.
    Anim.PlaySequence(nullptr, true, 0.2f);
    EXPECT_EQ(Anim.Current, nullptr);
    Anim.PlaySequence(Idle, true, 0.2f);
    EXPECT_EQ(Anim.Current, Idle);
    EXPECT_EQ(Anim.Previous, nullptr) << "nothing to fade from";
    EXPECT_FLOAT_EQ(Anim.BlendAlpha, 1.f);
    Anim.NativeUpdateAnimation(0.5f);
    Anim.PlaySequence(Idle, true, 0.2f);
    EXPECT_FLOAT_EQ(Anim.CurrentTime, 0.5f) << "the same loop keeps running";
    // The rate is one over the fade time, 1 / 0.25 = 4 per second. The old clip is kept with its
    // time, 0.5, to fade out from there.
    Anim.PlaySequence(Hit, false, 0.25f);
    EXPECT_EQ(Anim.Previous, Idle);
    EXPECT_FLOAT_EQ(Anim.PreviousTime, 0.5f);
    EXPECT_FLOAT_EQ(Anim.BlendAlpha, 0.f);
    EXPECT_FLOAT_EQ(Anim.BlendRate, 4.f);
    Anim.NativeUpdateAnimation(0.125f);
    EXPECT_FLOAT_EQ(Anim.BlendAlpha, 0.5f);
    // 0.5 + 0.2 * 4 would be 1.3; alpha stops at 1 and the old clip is let go.
    Anim.NativeUpdateAnimation(0.2f);
    EXPECT_FLOAT_EQ(Anim.BlendAlpha, 1.f);
    EXPECT_EQ(Anim.Previous, nullptr) << "the fade is over";
    // The hit clip stood at 0.325 s, so this would take it to 1.325 s, far beyond its end at 0.5
    // s.
    Anim.NativeUpdateAnimation(1.f);
    EXPECT_FLOAT_EQ(Anim.CurrentTime, 0.5f) << "a clip played once holds its end";
    Anim.PlaySequence(Hit, false, 0.f);
    EXPECT_FLOAT_EQ(Anim.CurrentTime, 0.f) << "asked once, the same clip restarts";
    EXPECT_EQ(Anim.Previous, nullptr);
    // The idle loop was replaced in between, so it starts again from 0 and not from its earlier
    // 0.5 s.
    Anim.PlaySequence(Idle, true, 0.2f);
    Anim.NativeUpdateAnimation(2.5f);
    EXPECT_NEAR(Anim.CurrentTime, 0.5f, 1e-6) << "a loop wraps";
}

TEST_F(FCastAnimationTest, PlayFromPoseFadesInFromTheCapturedPose)
{
    URBLBlendAnimInstance Anim;
    UAnimSequence* GetUp = Clip(P::GetUpAnims[0]);
    // The transforms are defaults, as these checks depend on whether the pose is empty and not on
    // what it holds.
    const std::vector<FTransform> Pose(5);
    Anim.PlayFromPose(Pose, GetUp, 0.35f, 0.9f);
    EXPECT_TRUE(Anim.bBlendFromPose);
    EXPECT_FLOAT_EQ(Anim.CurrentTime, 0.9f);
    EXPECT_FALSE(Anim.bLoop);
    EXPECT_FLOAT_EQ(Anim.BlendAlpha, 0.f);
    Anim.PlayFromPose({}, GetUp, 0.35f, 9.f);
    EXPECT_FALSE(Anim.bBlendFromPose) << "an empty pose jumps";
    EXPECT_FLOAT_EQ(Anim.BlendAlpha, 1.f);
    EXPECT_FLOAT_EQ(Anim.CurrentTime, 2.4f) << "a start past the end is clamped";
    Anim.PlayFromPose(Pose, GetUp, 0.f, 0.f);
    EXPECT_FALSE(Anim.bBlendFromPose) << "no blend time jumps";
}

TEST_F(FCastAnimationTest, ConsumeTimeHoldsTheClipAndTakesBackOnlyAPlayOnceAdvance)
{
    URBLReactionMesh* Body = SpawnBody(true);
    auto* Anim = dynamic_cast<URBLBlendAnimInstance*>(Body->GetAnimInstance());
    ASSERT_NE(Anim, nullptr);
    Anim->PlaySequence(Clip(P::StrikeAnims[0]), false, 0.f);
    Game().Step(3);
    EXPECT_NEAR(Anim->CurrentTime, Seconds(3), 1e-5);
    // Three frames had played; the last is taken back, leaving two, and the clip is then held for
    // 0.2 s, which is 18 frames.
    EXPECT_TRUE(Anim->ConsumeTime(0.2f)) << "this frame's advance comes back";
    EXPECT_NEAR(Anim->CurrentTime, Seconds(2), 1e-5);
    Game().Step(9);
    EXPECT_NEAR(Anim->CurrentTime, Seconds(2), 1e-5) << "held for 0.1 s so far";
    // 27 frames have now passed since the hold began, more than its 18, so the clip must be moving
    // again.
    Game().StepSeconds(0.2);
    EXPECT_GT(Anim->CurrentTime, Seconds(2));
    // A loop's time is never taken back; the hold still applies.
    Anim->PlaySequence(Clip(P::StandAnim), true, 0.f);
    Game().Step(2);
    const float Before = Anim->CurrentTime;
    EXPECT_FALSE(Anim->ConsumeTime(0.1f));
    EXPECT_FLOAT_EQ(Anim->CurrentTime, Before);
    // Four frames are well inside the hold of 0.1 s, or nine frames.
    Game().Step(4);
    EXPECT_FLOAT_EQ(Anim->CurrentTime, Before);
}

TEST_F(FCastAnimationTest, ACrossFadeEasesFromTheOldPoseToTheNew)
{
    URBLReactionMesh* Body = SpawnBody(true);
    auto* Anim = dynamic_cast<URBLBlendAnimInstance*>(Body->GetAnimInstance());
    ASSERT_NE(Anim, nullptr);
    // Both values fit a curve of 2a² up to the middle, mirrored above it: 2 * 0.0625 = 0.125, and
    // 1 - 0.125 = 0.875.
    EXPECT_FLOAT_EQ(URBLBlendAnimInstance::EaseBlend(0.25f), 0.125f);
    EXPECT_FLOAT_EQ(URBLBlendAnimInstance::EaseBlend(0.75f), 0.875f);
    const FVector Start = Body->GetComponentLocation();
    Anim->PlaySequence(Clip(P::StandAnim), true, 0.f);
    Game().Step(1);
    const double Standing = Body->GetBoneLocation("pelvis").Z - Start.Z;
    Anim->PlaySequence(Clip(P::SitAnim), true, 0.4f);
    Game().StepSeconds(0.1); // alpha 0.25 (plus a frame), eased weight about 0.15
    const double Early = Body->GetBoneLocation("pelvis").Z - Start.Z;
    Game().StepSeconds(0.4);
    const double Seated = Body->GetBoneLocation("pelvis").Z - Start.Z;
    EXPECT_NEAR(Standing, 97.0, 0.5);
    EXPECT_NEAR(Seated, 51.0, 0.5);
    // With the pelvis going from 97 to 51, a linear fade would already be down to 85.5 at alpha
    // 0.25. The eased one must still be above that, yet below 94.7 to show that it has started.
    EXPECT_GT(Early, Standing - 0.25 * (Standing - Seated)) << "eased: slower than linear at first";
    EXPECT_LT(Early, Standing - 0.05 * (Standing - Seated));
}

TEST_F(FCastAnimationTest, AHeadHitBendsTheNeckChainFortyFourDegreesAndBack)
{
    URBLReactionMesh* Body = SpawnBody(false);
    Game().Step(1);
    EXPECT_NEAR(HeadTiltDegrees(*Body), 0.0, 1e-6);
    // Shot from the front (the body faces +X): the head goes back, away from the shooter.
    Body->BuildHitReaction("head", FVector(-1, 0, 0), 1.f);
    // The spine, neck and head entries turn by 6, 14 and 24 degrees. Each bone carries its
    // parents' turns, so the head ends up tilted by their sum, 44.
    ASSERT_EQ(Body->HitBones.size(), 3u);
    const FVector HeadBefore = Body->GetBoneLocation("head");
    Game().StepSeconds(0.1); // the peak holds from 0.06 s to 0.16 s
    Body->FinalizeBoneTransform();
    EXPECT_NEAR(HeadTiltDegrees(*Body), 44.0, 0.01);
    EXPECT_LT(Body->GetBoneLocation("head").X, HeadBefore.X - 2.0) << "tipped away from the shot";
    // 0.55 s in total, past the reaction's end at 0.5 s, when the entries are dropped and the time
    // goes negative.
    Game().StepSeconds(0.45);
    EXPECT_LT(Body->HitReactionTime, 0.f);
    EXPECT_TRUE(Body->HitBones.empty());
    // Writes a fresh pose, now with no reaction to add, to show that nothing of the tilt is left
    // behind.
    Body->ResetToRefPose();
    EXPECT_NEAR(HeadTiltDegrees(*Body), 0.0, 1e-6);
}

TEST_F(FCastAnimationTest, HitReactionsByBone)
{
    URBLReactionMesh* Body = SpawnBody(false);
    struct FCase
    {
        const char* Bone;
        std::vector<std::pair<const char*, double>> Entries; // bone, degrees about the entry's axis
    };
    // Bone names match without regard to case, and the suffix picks the side: Calf_R bends the
    // right leg. A finger counts as its arm, and the pelvis reacts like spine_01.
    const FCase Cases[] = {
        {"neck_01", {{"spine_03", 6}, {"neck_01", 14}, {"head", 24}}},
        {"spine_01", {{"spine_01", -14}, {"spine_02", -12}, {"head", -8}}},
        {"pelvis", {{"spine_01", -14}, {"spine_02", -12}, {"head", -8}}},
        {"spine_02", {{"spine_02", 9}, {"spine_03", 11}, {"head", -10}}},
        {"spine_03", {{"spine_02", 9}, {"spine_03", 11}, {"head", -10}}},
        {"thigh_l", {{"spine_01", 9}, {"thigh_l", -20}, {"calf_l", 38}}},
        {"Calf_R", {{"spine_01", 9}, {"thigh_r", -20}, {"calf_r", 38}}},
        {"lowerarm_r", {{"spine_02", 16}, {"upperarm_r", 24}}},
        {"index_02_l", {{"spine_02", 16}, {"upperarm_l", 24}}},
    };
    for (const FCase& C : Cases)
    {
        SCOPED_TRACE(C.Bone);
        // The direction is neither level nor of unit length, yet the angles depend on the strength
        // alone: at 0.5 the neck's 14 degrees become 7. Each call replaces the entries of the one
        // before.
        Body->BuildHitReaction(C.Bone, FVector(-1, 0.2, 0.5), 0.5f);
        ASSERT_EQ(Body->HitBones.size(), C.Entries.size());
        for (size_t I = 0; I < C.Entries.size(); ++I)
        {
            EXPECT_EQ(Body->HitBones[I].Bone, FName(C.Entries[I].first));
            // Magnitudes are compared because a turn of -14 degrees about an axis is the same
            // rotation as 14 about the opposite one.
            EXPECT_NEAR(std::abs(Body->HitBones[I].Rotation.GetAngle()) * 180.0 / FMath::PI,
                        std::abs(C.Entries[I].second) * 0.5, 1e-4);
        }
        EXPECT_FLOAT_EQ(Body->HitReactionTime, 0.f);
    }
    // No horizontal part, or no strength: no reaction.
    Body->BuildHitReaction("head", FVector(0, 0, -1), 1.f);
    EXPECT_TRUE(Body->HitBones.empty());
    // -1 marks that no reaction is running, while 0 is the first moment of one.
    EXPECT_FLOAT_EQ(Body->HitReactionTime, -1.f);
    Body->BuildHitReaction("head", FVector(1, 0, 0), 0.f);
    EXPECT_TRUE(Body->HitBones.empty());
    // The arm twists with its side: a hit from the front turns the two arms opposite ways.
    Body->BuildHitReaction("upperarm_l", FVector(-1, 0, 0), 1.f);
    // Entry 1 is the upper arm. Axis Z times angle keeps its sign whichever way the quaternion
    // splits into axis and angle, so the product of the two sides is negative exactly when they
    // twist opposite ways.
    const double Left = Body->HitBones[1].Rotation.GetRotationAxis().Z * Body->HitBones[1].Rotation.GetAngle();
    Body->BuildHitReaction("upperarm_r", FVector(-1, 0, 0), 1.f);
    const double Right = Body->HitBones[1].Rotation.GetRotationAxis().Z * Body->HitBones[1].Rotation.GetAngle();
    EXPECT_LT(Left * Right, 0.0);
}

TEST_F(FCastAnimationTest, TheHitEnvelopeRisesHoldsAndFalls)
{
    // The rise takes 0.06 s, the hold lasts until 0.16 s and the fall takes 0.34 s, so 0.33 s is
    // half-way down.
    const struct
    {
        float T;
        float W;
    } Cases[] = {{0.f, 0.f}, {0.03f, 0.5f}, {0.06f, 1.f}, {0.16f, 1.f}, {0.33f, 0.5f}, {0.5f, 0.f}};
    for (const auto& C : Cases)
    {
        EXPECT_NEAR(URBLReactionMesh::HitReactionWeight(C.T), C.W, 1e-5) << C.T;
    }
}

TEST_F(FCastAnimationTest, TheHeadTurnsToItsTargetByItsWeightOnTopOfThePose)
{
    URBLReactionMesh* Body = SpawnBody(false);
    Game().Step(1);
    const FQuat Head = Body->GetBoneQuaternion("head");
    const FVector HeadAt = Body->GetBoneLocation("head");
    // Multiplied on the left, the quarter turn is about the world's vertical axis and not the head
    // bone's own.
    const FQuat Target = FQuat(FVector(0, 0, 1), FMath::PI / 2.0) * Head;
    Body->HeadTurnRotation = Target;
    Body->HeadTurnWeight = 1.f;
    Body->ResetToRefPose(); // every pose written gets the turn
    EXPECT_TRUE(Body->GetBoneQuaternion("head").Equals(Target, 1e-6));
    EXPECT_TRUE(Body->GetBoneLocation("head").Equals(HeadAt, 1e-9)) << "the head turns in place";
    Body->HeadTurnWeight = 0.5f;
    Body->ResetToRefPose();
    // Half the weight gives half of the 90 degree turn.
    EXPECT_NEAR(Body->GetBoneQuaternion("head").AngularDistance(Head) * 180.0 / FMath::PI, 45.0, 1e-4);
    Body->HeadTurnWeight = 0.f;
    // The turn is worked out afresh from the reference pose and does not build up, so weight 0
    // brings back the original head exactly.
    Body->ResetToRefPose();
    EXPECT_TRUE(Body->GetBoneQuaternion("head").Equals(Head, 1e-9));
}
