// The lead double: turning, crouching, reaching and stepping after the lead samples.
#include "TakeSceneWorld.h"

#include "Player/RBLWeapon.h"
#include "Takes/RBLLeadDouble.h"

#include "Render/PoseableMeshComponent.h"

#include "World/SkeletalMeshComponent.h"
#include "World/World.h"

#include <cmath>

namespace
{
// The hand offsets lie along the world axes and do not turn with ViewYaw, so only a sample with
// yaw 0 has its hands truly ahead of the body. A head at (0, 0, 170) puts the right hand's target
// at (25, 25, 110).
FRBLLeadSample Standing(const FVector& Head, float ViewYaw)
{
    FRBLLeadSample Sample;
    Sample.Head = Head;
    Sample.ViewYaw = ViewYaw;
    // Entry 0 is the left hand (Y -25) and entry 1 the right (Y +25); the tests index HandWeapon
    // and HandState in the same order.
    Sample.HandLocation = {Head + FVector(25.0, -25.0, -60.0), Head + FVector(25.0, 25.0, -60.0)};
    return Sample;
}
} // namespace

class LeadDouble : public FTakeSceneTest
{
protected:
    void SetUp() override
    {
        FTakeSceneTest::SetUp();
        OpenScene();
        FActorSpawnParameters Params;
        Params.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
        Double = GetWorld()->SpawnActor<ARBLLeadDouble>(FVector::ZeroVector, FRotator(0.0, 0.0, 0.0), Params);
        ASSERT_NE(Double, nullptr);
        // The tests read bone positions and body measurements, which mean nothing without a
        // skeletal mesh, so a missing one stops the test here.
        ASSERT_NE(Double->Body->GetSkeletalMeshAsset(), nullptr);
        Double->SetShown(true);
    }

    // The result is in the same space as the samples' hand targets, so the tests can take
    // distances between the two directly.
    FVector Bone(const char* Name) const { return Double->Body->GetBoneLocation(FName(Name)); }

    ARBLLeadDouble* Double = nullptr;
};

// The result is To minus From, brought within -180 to 180 by whole turns: 170 to -170 is -340,
// plus 360 gives 20. An exact half turn can come out with either sign: 540 gives 180 and -540
// gives -180.
TEST(LeadDoubleAngles, DeltaAngleWrapsIntoAHalfTurn)
{
    struct FCase
    {
        float From, To, Expected;
    };
    for (const FCase& Case :
         {FCase{170.f, -170.f, 20.f}, FCase{0.f, 540.f, 180.f}, FCase{0.f, -540.f, -180.f}, FCase{10.f, 30.f, 20.f},
          FCase{-170.f, 170.f, -20.f}, FCase{0.f, 190.f, -170.f}, FCase{0.f, -190.f, 170.f}, FCase{0.f, 900.f, 180.f}})
    {
        EXPECT_FLOAT_EQ(RBLDeltaAngle(Case.From, Case.To), Case.Expected) << Case.From << " -> " << Case.To;
    }
}

TEST_F(LeadDouble, MeasuresItsBodyFromTheReferencePose)
{
    // These are plausible ranges for a human body in centimetres, not exact values. The other
    // tests build on HeadHeight as the standing height.
    EXPECT_GT(Double->PelvisHeight, 80.f);
    EXPECT_LT(Double->PelvisHeight, 120.f);
    EXPECT_GT(Double->HeadHeight, 150.f);
    EXPECT_GT(Double->HipHalfWidth, 3.f);
    EXPECT_GT(Double->FootHeight, 0.f);
}

TEST_F(LeadDouble, TheFirstSampleJumpsThenTheBodyTurnsFourteenDegreesASample)
{
    const FVector Head(0.0, 0.0, Double->HeadHeight);
    Double->ApplyLeadSample(Standing(Head, 90.f), 0.f);
    EXPECT_FLOAT_EQ(Double->BodyYaw, 90.f);
    // The view is now 90 degrees away from the body, but one sample turns it by 14 at most: 90
    // becomes 104, then 118.
    Double->ApplyLeadSample(Standing(Head, 180.f), 0.f);
    EXPECT_FLOAT_EQ(Double->BodyYaw, 104.f);
    Double->ApplyLeadSample(Standing(Head, 180.f), 0.f);
    EXPECT_FLOAT_EQ(Double->BodyYaw, 118.f);
    // BodyYaw must also reach the actor's own rotation, not just the stored number.
    EXPECT_NEAR(Double->GetActorRotation().Yaw, 118.0, 1e-3);
    // Shown again: the next sample starts afresh.
    Double->SetShown(true);
    // A limited turn from 118 towards -45 would stop at 104, so reading exactly -45 proves that
    // SetShown(true) made this count as a first sample.
    Double->ApplyLeadSample(Standing(Head, -45.f), 0.f);
    EXPECT_FLOAT_EQ(Double->BodyYaw, -45.f);
    EXPECT_EQ(Double->GetHeadLocation(), Head);
}

TEST_F(LeadDouble, ALowHeadCrouchesAndAHighOneDoesNotLift)
{
    const float Standard = Double->HeadHeight;
    // 120 cm below standing height: depth clamped to 100, 70 cm of crouch, leaning 0.35 of it back.
    Double->ApplyLeadSample(Standing(FVector(100.0, 0.0, Standard - 120.0), 0.f), 0.f);
    // The actor's origin sinks by the crouch depth, from 0 to -70.
    EXPECT_NEAR(Double->GetActorLocation().Z, -70.0, 1e-3);
    // With view yaw 0, back means towards -X: 0.35 * 70 = 24.5, which leaves X at 75.5.
    EXPECT_NEAR(Double->GetActorLocation().X, 100.0 - 0.35 * 70.0, 1e-3);
    Double->ApplyLeadSample(Standing(FVector(100.0, 0.0, Standard + 30.0), 0.f), 0.f);
    // A head 30 cm above standing height must not raise the actor, and the lean of the previous
    // crouch must be gone too, so X is the head's own 100.
    EXPECT_NEAR(Double->GetActorLocation().Z, 0.0, 1e-3);
    EXPECT_NEAR(Double->GetActorLocation().X, 100.0, 1e-3);
}

TEST_F(LeadDouble, ArmsReachTheHandsButNeverStraightenFully)
{
    const FVector Head(0.0, 0.0, Double->HeadHeight);
    FRBLLeadSample Sample = Standing(Head, 0.f);
    Double->ApplyLeadSample(Sample, 0.f);
    EXPECT_LT(FVector::Dist(Bone("hand_r"), Sample.HandLocation[1]), 0.5);
    EXPECT_LT(FVector::Dist(Bone("hand_l"), Sample.HandLocation[0]), 0.5);

    // Far out of reach: the arm stretches to 0.995 of its length toward the target.
    Double->Body->ResetBoneTransformByName(FName("upperarm_r"));
    // The distances between the joints give the two segment lengths, whose sum is the arm's full
    // length. They are taken before the far target is applied.
    const double Upper = FVector::Dist(Bone("upperarm_r"), Bone("lowerarm_r"));
    const double Lower = FVector::Dist(Bone("lowerarm_r"), Bone("hand_r"));
    // This target is about 361 cm from the head, far beyond what the arm can span.
    Sample.HandLocation[1] = Head + FVector(300.0, 200.0, 0.0);
    Double->ApplyLeadSample(Sample, 0.f);
    const double Reach = FVector::Dist(Bone("upperarm_r"), Bone("hand_r"));
    // Stopping just short of full length keeps a slight bend in the elbow. With segments of 30 and
    // 27 cm, the hand would stop about 56.7 cm from the shoulder.
    EXPECT_NEAR(Reach, 0.995 * (Upper + Lower), 0.05);
    const FVector Toward = (Sample.HandLocation[1] - Bone("upperarm_r")).GetSafeNormal();
    // A dot product of unit vectors above 0.9999 means the arm points within about 0.8 degrees of
    // the target.
    EXPECT_GT(FVector::DotProduct((Bone("hand_r") - Bone("upperarm_r")).GetSafeNormal(), Toward), 0.9999);
}

TEST_F(LeadDouble, FeetStayPlantedUntilTheHipsMoveAway)
{
    const float Height = Double->HeadHeight;
    Double->ApplyLeadSample(Standing(FVector(0.0, 0.0, Height), 0.f), 0.f);
    // A copy, so it still holds the first foothold after the double moves its foot.
    const FVector Planted = Double->FootTargets[0];
    Double->ApplyLeadSample(Standing(FVector(20.0, 0.0, Height), 0.f), 0.f);
    // The comparison is exact because a planted foot may not drift at all, not even slightly.
    EXPECT_EQ(Double->FootTargets[0], Planted) << "20 cm: the foot stays";
    // This sample is only 20 cm past the last one but 40 cm from where the foot was planted; the
    // step depends on the distance from the foothold, not on the move between samples.
    Double->ApplyLeadSample(Standing(FVector(40.0, 0.0, Height), 0.f), 0.f);
    EXPECT_NE(Double->FootTargets[0], Planted) << "past 26 cm it steps";
    EXPECT_GT(Double->FootTargets[0].X, Planted.X + 20.0);
    // The leg reaches for the floor (at most 0.995 of its length when the step is long).
    EXPECT_NEAR(Bone("foot_l").Z, Double->FootHeight, 3.0) << "on the floor";
}

TEST_F(LeadDouble, AGunIsDrawnOnTheHandThatHoldsIt)
{
    const FVector Head(0.0, 0.0, Double->HeadHeight);
    FRBLLeadSample Sample = Standing(Head, 0.f);
    Sample.HandWeapon = {0, static_cast<uint8_t>(ERBLWeapon::Pistol)};
    Sample.HandState = {0, 1};
    Double->ApplyLeadSample(Sample, 0.f);
    ASSERT_EQ(Double->ShownWeapon, static_cast<uint8_t>(ERBLWeapon::Pistol));
    // The gun's model may be absent. ShownWeapon records the kind either way, but visibility and
    // placement are checked only when there is a mesh to draw.
    if (Double->GunMeshes[static_cast<size_t>(ERBLWeapon::Pistol)])
    {
        EXPECT_TRUE(Double->Weapon->IsVisible());
        EXPECT_EQ(Double->Weapon->GetAttachSocketName(), FName("hand_r"));
        EXPECT_LT(FVector::Dist(Double->Weapon->GetComponentLocation(), Bone("hand_r")), 15.0);
    }
    // The same gun in the left hand goes on the left hand.
    Sample.HandWeapon = {static_cast<uint8_t>(ERBLWeapon::Pistol), 0};
    Sample.HandState = {1, 0};
    // The double is not reset in between, so the gun's component has to move from the right hand's
    // socket to the left's.
    Double->ApplyLeadSample(Sample, 0.f);
    EXPECT_EQ(Double->Weapon->GetAttachSocketName(), FName("hand_l"));
    EXPECT_LT(FVector::Dist(Double->Weapon->GetComponentLocation(), Bone("hand_l")), 15.0);

    // A kind without a gun model shows nothing; an item kind hides the gun.
    Sample.HandWeapon = {0, static_cast<uint8_t>(ERBLWeapon::Katana)};
    Double->ApplyLeadSample(Sample, 0.f);
    EXPECT_FALSE(Double->Weapon->IsVisible());
    // This applies only where the MP5 has no model; with one, the gun would rightly be drawn.
    if (!Double->GunMeshes[static_cast<size_t>(ERBLWeapon::MP5)])
    {
        Sample.HandWeapon = {0, static_cast<uint8_t>(ERBLWeapon::MP5)};
        Double->ApplyLeadSample(Sample, 0.f);
        EXPECT_FALSE(Double->Weapon->IsVisible());
    }
    Double->SetShown(false);
    EXPECT_TRUE(Double->IsHidden());
    EXPECT_FALSE(Double->Weapon->IsVisible());
    // Hiding the double also clears the shown kind back to 0, the value for no weapon.
    EXPECT_EQ(Double->ShownWeapon, 0);
}

TEST_F(LeadDouble, GripsPutTheHandOnTheGripAndCurlTheFingers)
{
    Double->PreviewGripPose(false, false);
    // The tolerance is far tighter than the 0.5 cm allowed for sampled hands, since the preview
    // puts the hand at a fixed point.
    EXPECT_LT(FVector::Dist(Bone("hand_r"), FVector(25.0, 22.4, 123.0)), 0.01);
    EXPECT_FALSE(Double->Weapon->IsVisible()) << "the preview shows the hands only";
    // The trigger finger curls less than the others.
    const FVector Hand = Bone("hand_r");
    // Curling a finger brings its last joint closer to the hand bone, so a longer distance means a
    // straighter finger.
    const double IndexReach = FVector::Dist(Bone("index_03_r"), Hand);
    const double MiddleReach = FVector::Dist(Bone("middle_03_r"), Hand);
    EXPECT_GT(IndexReach, MiddleReach);
    Double->PreviewGripPose(true, true);
    EXPECT_LT(FVector::Dist(Bone("hand_l"), FVector(64.0, -28.0, 126.0)), 0.01);
}
