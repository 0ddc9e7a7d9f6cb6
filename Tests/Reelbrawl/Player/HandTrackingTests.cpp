// Bare tracked hands on the simulated headset: the switch between controller and tracked hand,
// drop-outs, the pinch and fist with their hysteresis, the shake, the clap, the palms-together start
// and the curled index on a gun's trigger.

#include "ItemTestFixture.h"
#include "ScriptedHandPose.h"

#include "Cast/RBLEnemy.h"
#include "Player/RBLHandGestures.h"
#include "Player/RBLPlayerPawn.h"
#include "SceneFlow/RBLGameMode.h"

#include "Render/PoseableMeshComponent.h"

#include "XR/MotionControllerComponent.h"
#include "XR/SimulatedXRDevice.h"

#include "World/SceneComponent.h"
#include "World/SkeletalMeshComponent.h"

#include "Core/Matrix.h"

#include <gtest/gtest.h>

namespace
{
class FTrackedHands : public FItemVRTest
{
protected:
    void TearDown() override
    {
        if (Headset())
        {
            Headset()->ReleaseAllKeys();
        }
        FItemVRTest::TearDown();
    }

    // A hand frame in VROrigin's frame: ahead of the lead at chest height, fingers forward, the back
    // of the hand up.
    FTransform RestFrame(int32_t Hand, const FVector& Shift = FVector::ZeroVector) const
    {
        return RBLHandFrame(FVector(30.0, Hand == 0 ? -20.0 : 20.0, 120.0) + Shift, FVector(1.0, 0.0, 0.0),
                            FVector(0.0, 0.0, 1.0));
    }
    // The joints the headset reports, given in VROrigin's frame (the tracking space).
    FRBLHandJoints Show(int32_t Hand, EScriptedHandPose Pose, const FTransform& Frame)
    {
        const FRBLHandJoints Joints = RBLScriptedHandJoints(Pose, Hand == 0, Frame);
        Headset()->SetHandTrackingState(Hand == 0 ? EControllerHand::Left : EControllerHand::Right,
                                        RBLTrackedHandState(Joints));
        return Joints;
    }
    void Hide(int32_t Hand)
    {
        Headset()->SetHandTrackingState(Hand == 0 ? EControllerHand::Left : EControllerHand::Right,
                                        FXRHandTrackingState{});
    }
    FVector ToWorld(const FVector& TrackingPoint) const
    {
        return Pawn()->VROrigin->GetComponentTransform().TransformPosition(TrackingPoint);
    }
    // Both hands seen open and tracked for longer than gestures need.
    void TrackBothHands()
    {
        Show(0, EScriptedHandPose::Open, RestFrame(0));
        Show(1, EScriptedHandPose::Open, RestFrame(1));
        Game().Step(100);
        ASSERT_TRUE(Pawn()->Hands[0].bTrackedHand);
        ASSERT_TRUE(Pawn()->Hands[1].bTrackedHand);
    }
    // The gunman as a carried body in the right hand (the cast's holds come with the cast).
    ARBLEnemy* HoldGunman()
    {
        auto* Gunman = Cast<ARBLEnemy>(Piece("Gunman"));
        Gunman->HoldingHand = Pawn()->Hands[1].Grip;
        Gunman->bCarried = true;
        Pawn()->Hands[1].HeldBody = Gunman;
        return Gunman;
    }
};
} // namespace

TEST_F(FTrackedHands, AnIdleControllerGivesWayToTheSeenHandAndTakesOverWhenTouched)
{
    RollTake();
    ARBLPlayerPawn* Lead = Pawn();
    FRBLHandRig& Right = Lead->Hands[1];
    const FRBLHandJoints Joints = Show(1, EScriptedHandPose::Open, RestFrame(1));
    Game().Step(1);
    // Controllers count as idle from the start: a seen hand is taken at once.
    ASSERT_TRUE(Right.bTrackedHand);
    EXPECT_FALSE(Lead->Hands[0].bTrackedHand);
    EXPECT_EQ(Right.Grip->GetAttachParent(), nullptr);
    EXPECT_LT(FVector::Dist(Right.Grip->GetComponentLocation(), ToWorld(Joints[0])), 0.01);
    EXPECT_TRUE(Right.HandMesh->IsUsingAbsoluteLocation());
    EXPECT_EQ(Lead->GetHintMode(), 2);

    // Touching the controller takes it back in the same frame.
    Headset()->SetKeyState("OculusTouch_Right_Trigger_Touch", true, 1.f);
    Game().Step(1);
    EXPECT_FALSE(Right.bTrackedHand);
    EXPECT_EQ(Right.Grip->GetAttachParent(), Right.GripMC);
    EXPECT_FALSE(Right.HandMesh->IsUsingAbsoluteLocation());
    EXPECT_EQ(Lead->GetHintMode(), 1);

    // Set down again: the hand returns after 4 s.
    Headset()->SetKeyState("OculusTouch_Right_Trigger_Touch", false, 0.f);
    Game().Step(234);
    EXPECT_FALSE(Right.bTrackedHand);
    Game().Step(8);
    EXPECT_TRUE(Right.bTrackedHand);
}

TEST_F(FTrackedHands, ALostHandStaysTrackedForThreeQuartersOfASecondAndHidesAfterAQuarter)
{
    RollTake();
    FRBLHandRig& Right = Pawn()->Hands[1];
    Show(1, EScriptedHandPose::Open, RestFrame(1));
    Game().Step(2);
    ASSERT_TRUE(Right.bTrackedHand);
    EXPECT_TRUE(Right.HandMesh->IsVisible());
    Hide(1);
    Game().Step(12); // 0.2 s
    EXPECT_TRUE(Right.bTrackedHand);
    EXPECT_TRUE(Right.HandMesh->IsVisible());
    Game().Step(6); // 0.3 s
    EXPECT_TRUE(Right.bTrackedHand);
    EXPECT_FALSE(Right.HandMesh->IsVisible());
    Game().Step(24); // 0.7 s
    EXPECT_TRUE(Right.bTrackedHand);
    Game().Step(6); // 0.8 s
    EXPECT_FALSE(Right.bTrackedHand);
}

TEST_F(FTrackedHands, AnImplausibleHandCountsAsNone)
{
    RollTake();
    // A hand shrunk to a third: wrist to middle tip under 4 cm.
    const FTransform Small(FQuat::Identity, FVector(30.0, 20.0, 120.0), FVector(0.2));
    Headset()->SetHandTrackingState(EControllerHand::Right,
                                    RBLTrackedHandState(RBLScriptedHandJoints(EScriptedHandPose::Open, false, Small)));
    Game().Step(3);
    EXPECT_FALSE(Pawn()->Hands[1].bTrackedHand);
    // Tracked only inertially: not believed either.
    FXRHandTrackingState Inertial =
        RBLTrackedHandState(RBLScriptedHandJoints(EScriptedHandPose::Open, false, RestFrame(1)));
    Inertial.TrackingStatus = ETrackingStatus::InertialOnly;
    Headset()->SetHandTrackingState(EControllerHand::Right, Inertial);
    Game().Step(3);
    EXPECT_FALSE(Pawn()->Hands[1].bTrackedHand);
}

TEST_F(FTrackedHands, PinchAndFistStartTightHoldLooseAndWaitForTheHandToSettle)
{
    RollTake();
    ARBLPlayerPawn* Lead = Pawn();
    // A fist shown from the first frame counts only after 1.5 s of tracking.
    Show(1, EScriptedHandPose::Fist, RestFrame(1));
    Game().Step(84); // 1.4 s
    EXPECT_TRUE(Lead->Hands[1].bTrackedHand);
    EXPECT_FALSE(Lead->bFist[1]);
    Game().Step(12);
    EXPECT_TRUE(Lead->bFist[1]);
    EXPECT_TRUE(Lead->Input.Hand[1].bGrip);

    struct FStep
    {
        EScriptedHandPose Pose;
        bool bPinch;
    };
    const FStep Steps[] = {
        {EScriptedHandPose::Open, false},      {EScriptedHandPose::LoosePinch, false}, // 3 cm does not start one
        {EScriptedHandPose::Pinch, true},      {EScriptedHandPose::LoosePinch, true},  // ... but holds one
        {EScriptedHandPose::WidePinch, false},
    };
    for (const FStep& Step : Steps)
    {
        Show(1, Step.Pose, RestFrame(1));
        Game().Step(10);
        EXPECT_EQ(Lead->bPinch[1], Step.bPinch) << static_cast<int>(Step.Pose);
        EXPECT_EQ(Lead->Input.Hand[1].bTrigger, Step.bPinch) << static_cast<int>(Step.Pose);
    }
    // A pinch must be held a tenth of a second.
    Show(1, EScriptedHandPose::Pinch, RestFrame(1));
    Game().Step(5);
    EXPECT_FALSE(Lead->bPinch[1]);
    Game().Step(2);
    EXPECT_TRUE(Lead->bPinch[1]);
}

TEST_F(FTrackedHands, TheCurledIndexPullsTheTriggerOfAHeldGun)
{
    RollTake();
    ARBLPlayerPawn* Lead = Pawn();
    Show(1, EScriptedHandPose::Open, RestFrame(1));
    Game().Step(100);
    // Without a gun the curl is only a curl.
    Show(1, EScriptedHandPose::IndexCurl, RestFrame(1));
    Game().Step(2);
    EXPECT_GT(Lead->IndexCurl[1], 0.6f);
    EXPECT_FALSE(Lead->bTriggerCurl[1]);
    EXPECT_FALSE(Lead->bPinch[1]);

    Show(1, EScriptedHandPose::Open, RestFrame(1));
    Game().Step(2);
    Lead->SetHandWeapon(1, ERBLWeapon::Pistol);
    Game().Step(2);
    ASSERT_EQ(Lead->Hands[1].FireCooldown, 0.f);
    Show(1, EScriptedHandPose::IndexCurl, RestFrame(1));
    Game().Step(1);
    EXPECT_TRUE(Lead->bTriggerCurl[1]);
    EXPECT_TRUE(Lead->Input.Hand[1].bTrigger);
    EXPECT_GT(Lead->Hands[1].FireCooldown, 0.f); // the shot went off
    Show(1, EScriptedHandPose::Open, RestFrame(1));
    Game().Step(2);
    EXPECT_FALSE(Lead->bTriggerCurl[1]);
}

// A fired sniper rifle keeps its bolt due through the switches to a bare hand and back: the curled
// index is refused until the bolt is cycled, and the gun stays the same gun in the hand.
TEST_F(FTrackedHands, AHandModeSwitchKeepsTheSnipersBoltDue)
{
    RollTake(0.05f); // the gunman barely stirs
    ARBLPlayerPawn* Lead = Pawn();
    FRBLHandRig& Right = Lead->Hands[1];
    Lead->SetHandWeapon(1, ERBLWeapon::Sniper);
    // Aimed off to the side, away from the gunman.
    const FVector Side(35.0, 60.0, 125.0);
    const FQuat Left(FRotator(0.0, 90.0, 0.0));
    Headset()->SetControllerPose(EControllerHand::Right, EXRControllerPose::Aim, Left, Side);
    Headset()->SetControllerPose(EControllerHand::Right, EXRControllerPose::Grip, Left, Side - FVector(0.0, 5.0, 5.0));
    Game().Step(30);
    Headset()->SetKeyState("OculusTouch_Right_Trigger_Click", true, 1.f);
    Game().Step(1);
    Headset()->SetKeyState("OculusTouch_Right_Trigger_Click", false, 0.f);
    ASSERT_TRUE(Right.bBoltDue);
    const size_t EventsBefore = GameMode()->LiveLog.Events.size();

    // Laid down 4 s, the controller gives way to the seen hand.
    Show(1, EScriptedHandPose::Open, RestFrame(1));
    Game().Step(250);
    ASSERT_TRUE(Right.bTrackedHand);
    EXPECT_TRUE(Right.bBoltDue) << "the switch chambered a round";
    EXPECT_EQ(Right.WeaponKind, ERBLWeapon::Sniper);
    EXPECT_TRUE(Right.GunMesh->IsVisible());
    ASSERT_EQ(Right.FireCooldown, 0.f);
    Show(1, EScriptedHandPose::IndexCurl, RestFrame(1));
    Game().Step(2);
    EXPECT_TRUE(Lead->bTriggerCurl[1]);
    EXPECT_EQ(GameMode()->LiveLog.Events.size(), EventsBefore) << "fired without the bolt";
    EXPECT_GT(Right.FireCooldown, 0.2f) << "the refused pull's pause";
    Show(1, EScriptedHandPose::Open, RestFrame(1));
    Game().Step(2);

    // Picked up again: the controller hand still owes the bolt.
    Headset()->SetKeyState("OculusTouch_Right_Trigger_Touch", true, 1.f);
    Game().Step(1);
    ASSERT_FALSE(Right.bTrackedHand);
    EXPECT_TRUE(Right.bBoltDue);
    EXPECT_TRUE(Right.GunMesh->IsVisible());
    EXPECT_FALSE(Right.HandMesh->IsVisible()) << "the controller hand holds the gun";
}

TEST_F(FTrackedHands, FourFastSwingsOfTheHoldingHandLetTheBodyGo)
{
    RollTake();
    TrackBothHands();
    ARBLEnemy* Gunman = HoldGunman();
    ARBLPlayerPawn* Lead = Pawn();
    // Swings of 6 frames at 90 cm/s, back and forth across the body.
    int32_t Swung = 0;
    auto Swing = [&](int32_t Swings, double& Y)
    {
        for (int32_t S = 0; S < Swings; ++S)
        {
            const double Step = Swung++ % 2 == 0 ? 1.5 : -1.5;
            for (int32_t F = 0; F < 6; ++F)
            {
                Y += Step;
                Show(1, EScriptedHandPose::Open, RestFrame(1, FVector(0.0, Y, 0.0)));
                Game().Step(1);
            }
        }
    };
    double Y = 0.0;
    Swing(3, Y);
    EXPECT_EQ(Lead->Hands[1].HeldBody.Get(), Gunman);
    // A pause of half a second starts the count over.
    Game().Step(30);
    Swing(3, Y);
    EXPECT_EQ(Lead->Hands[1].HeldBody.Get(), Gunman);
    Swing(1, Y);
    EXPECT_EQ(Lead->Hands[1].HeldBody.Get(), nullptr);
    EXPECT_FALSE(Gunman->IsHeldByHand());
}

TEST_F(FTrackedHands, AClapLetsTheBodyGoWithoutCallingCut)
{
    RollTake();
    TrackBothHands();
    ARBLEnemy* Gunman = HoldGunman();
    ARBLPlayerPawn* Lead = Pawn();
    // Palms facing, 30 cm apart, then brought together at 120 cm/s.
    auto Place = [&](double Gap)
    {
        Show(0, EScriptedHandPose::Open,
             RBLHandFrame(FVector(30.0, -Gap / 2.0 - 1.0, 120.0), FVector(1.0, 0.0, 0.0), FVector(0.0, -1.0, 0.0)));
        Show(1, EScriptedHandPose::Open,
             RBLHandFrame(FVector(30.0, Gap / 2.0 + 1.0, 120.0), FVector(1.0, 0.0, 0.0), FVector(0.0, 1.0, 0.0)));
        Game().Step(1);
    };
    Place(30.0);
    Place(30.0);
    for (double Gap = 28.0; Gap > 4.0 && Lead->Hands[1].HeldBody.IsValid(); Gap -= 2.0)
    {
        Place(Gap);
    }
    EXPECT_EQ(Lead->Hands[1].HeldBody.Get(), nullptr);
    EXPECT_FALSE(Gunman->IsHeldByHand());
    // The palms stay together: no start input, so no CUT.
    for (int32_t F = 0; F < 60; ++F)
    {
        Place(4.0);
    }
    EXPECT_EQ(GameMode()->Phase, ERBLPhase::Action);
    EXPECT_EQ(Lead->StartGestureTime, 0.f);
}

TEST_F(FTrackedHands, PalmsHeldTogetherRollTheTake)
{
    OpenItemStage();
    ASSERT_EQ(GameMode()->Phase, ERBLPhase::Slate);
    TrackBothHands();
    ASSERT_EQ(GameMode()->Phase, ERBLPhase::Slate);
    const FTransform Left = RBLHandFrame(FVector(30.0, -4.0, 120.0), FVector(1.0, 0.0, 0.0), FVector(0.0, -1.0, 0.0));
    const FTransform Right = RBLHandFrame(FVector(30.0, 4.0, 120.0), FVector(1.0, 0.0, 0.0), FVector(0.0, 1.0, 0.0));
    Show(0, EScriptedHandPose::Open, Left);
    Show(1, EScriptedHandPose::Open, Right);
    Game().Step(24); // 0.4 s
    EXPECT_EQ(GameMode()->Phase, ERBLPhase::Slate);
    Game().Step(6);
    EXPECT_EQ(GameMode()->Phase, ERBLPhase::Action);
}

TEST_F(FTrackedHands, TheMeshFollowsTheJointsAtTheirSize)
{
    RollTake();
    FRBLHandRig& Right = Pawn()->Hands[1];
    // A hand 1.2 times the model's size, turned to point left.
    const FTransform Frame(FRotationMatrix::MakeFromXZ(FVector(0.0, -1.0, 0.0), FVector(0.0, 0.0, 1.0)).ToQuat(),
                           FVector(40.0, 10.0, 110.0), FVector(1.2));
    const FRBLHandJoints Joints = Show(1, EScriptedHandPose::Open, Frame);
    Game().Step(2);
    ASSERT_TRUE(Right.bTrackedHand);
    const FTransform Mesh = Right.HandMesh->GetComponentTransform();
    const double Expected = FVector::Dist(Joints[12], Joints[1]) / Right.RefHandLength;
    EXPECT_NEAR(Mesh.GetScale3D().X, Expected, 1e-4);
    // The model's wrist and middle knuckle land on the joints'.
    EXPECT_LT(FVector::Dist(Mesh.TransformPosition(Right.RefWrist), ToWorld(Joints[1])), 0.05);
    const FVector Knuckle = Right.HandMesh->GetBoneLocationByName(Right.GripBones[2], EBoneSpaces::WorldSpace);
    EXPECT_LT(FVector::Dist(Knuckle, ToWorld(Joints[12])), 0.6);
    // The aim points along the fingers.
    EXPECT_GT(FVector::DotProduct(Right.Aim->GetForwardVector(), FVector(0.0, -1.0, 0.0)), 0.95);
}

// The two drop detectors against their numbers.
TEST(HandGestures, ShakeNeedsFourFastSwingsWithQuickReversals)
{
    struct FCase
    {
        const char* What;
        double Speed;     // cm/s
        double SwingTime; // s per swing
        double Pause;     // s of stillness between swings (no samples)
        int32_t Swings;
        bool bFires;
    };
    const FCase Cases[] = {
        {"four fast swings", 90.0, 0.1, 0.0, 4, true},
        {"three", 90.0, 0.1, 0.0, 3, false},
        {"too slow", 50.0, 0.1, 0.0, 6, false},
        {"at the speed limit", 56.0, 0.1, 0.0, 4, true},
        {"long swings keep the count alive", 90.0, 0.45, 0.0, 4, true},
        {"pauses between swings", 90.0, 0.1, 0.25, 6, false},
    };
    for (const FCase& Case : Cases)
    {
        FRBLShakeGesture Shake;
        double Now = 0.0;
        double Y = 0.0;
        bool bFired = false;
        Shake.Update(Now, FVector(0.0, Y, 0.0));
        const double Dt = 1.0 / 60.0;
        for (int32_t S = 0; S < Case.Swings && !bFired; ++S)
        {
            const double Dir = S % 2 == 0 ? 1.0 : -1.0;
            Now += S > 0 ? Case.Pause : 0.0;
            for (double T = 0.0; T < Case.SwingTime - 1e-9 && !bFired; T += Dt)
            {
                Now += Dt;
                Y += Dir * Case.Speed * Dt;
                bFired = Shake.Update(Now, FVector(0.0, Y, 0.0));
            }
        }
        EXPECT_EQ(bFired, Case.bFires) << Case.What;
    }
}

TEST(HandGestures, ClapFiresOnAFastCloseOrPalmsHeldTogether)
{
    const double Dt = 1.0 / 60.0;
    // Closing from 30 cm at Speed cm/s; the frame it fires (-1 none) within 1.5 s.
    auto Run = [Dt](double Speed, double Start, double Stop)
    {
        FRBLClapGesture Clap;
        double D = Start;
        for (int32_t F = 0; F < 90; ++F)
        {
            if (Clap.Update(F * Dt, static_cast<float>(D), true))
            {
                return F;
            }
            D = FMath::Max(D - Speed * Dt, Stop);
        }
        return -1;
    };
    // A fast close fires as the palms pass 13 cm.
    const int32_t Fast = Run(120.0, 30.0, 5.0);
    EXPECT_GE(Fast, 0);
    EXPECT_LE(Fast, static_cast<int32_t>((30.0 - 13.0) / 120.0 / Dt) + 2);
    // A slow close fires only after the palms have been together for 0.2 s.
    const int32_t Slow = Run(30.0, 30.0, 8.0);
    const int32_t Together = static_cast<int32_t>((30.0 - 11.0) / 30.0 / Dt);
    EXPECT_GE(Slow, Together + 11);
    EXPECT_LE(Slow, Together + 14);
    // Never apart by more than 18 cm: never armed.
    EXPECT_EQ(Run(120.0, 16.0, 5.0), -1);
}
