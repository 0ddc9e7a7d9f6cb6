#include "ItemTestFixture.h"

#include "Cast/RBLEnemy.h"
#include "Player/RBLPlayerPawn.h"
#include "Player/RBLWeaponPickup.h"
#include "Player/RBLWeaponTables.h"
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLTimeSubsystem.h"

#include "Input/InputApplication.h"
#include "Input/Key.h"

#include "XR/SimulatedXRDevice.h"

#include "World/SceneComponent.h"
#include "World/StaticMeshComponent.h"

#include <gtest/gtest.h>

namespace
{
// The flat-screen lead: the trigger is the left mouse button.
class FFlatGrab : public FItemTest
{
protected:
    void Click()
    {
        FInputApplication::Get().InjectKey(FKey("LeftMouseButton"), true);
        Game().Step(1);
        FInputApplication::Get().InjectKey(FKey("LeftMouseButton"), false);
        Game().Step(1);
    }
    // Puts a lying item on the desktop hand's ray, Distance cm out.
    void PutOnRay(ARBLWeaponPickup* Item, double Distance)
    {
        FVector O;
        FVector D;
        Pawn()->GetHandRay(1, O, D);
        Item->SetActorLocation(O + D * Distance - (Item->GetItemLocation() - Item->GetActorLocation()));
    }
};

// A VR lead with scripted controller poses.
class FVRGrab : public FItemVRTest
{
protected:
    // The right controller's grip at a world point, its aim along Direction.
    void PlaceRight(const FVector& GripWorld, const FVector& Direction = FVector(1.0, 0.0, 0.0))
    {
        const FTransform Origin = Pawn()->VROrigin->GetComponentTransform();
        const FVector Local = Origin.InverseTransformPosition(GripWorld);
        const FQuat Facing = Origin.InverseTransformRotation(Direction.ToOrientationQuat());
        Headset()->SetControllerPose(EControllerHand::Right, EXRControllerPose::Grip, Facing, Local);
        Headset()->SetControllerPose(EControllerHand::Right, EXRControllerPose::Aim, Facing,
                                     Local + Facing.RotateVector(FVector(5.0, 0.0, 5.0)));
    }
    // The left hand points away to the left, out of every grab cone ahead.
    void PutLeftAside()
    {
        const FVector Away(0.0, -1.0, 0.0);
        const FQuat Facing = Away.ToOrientationQuat();
        Headset()->SetControllerPose(EControllerHand::Left, EXRControllerPose::Grip, Facing,
                                     FVector(20.0, -30.0, 110.0));
        Headset()->SetControllerPose(EControllerHand::Left, EXRControllerPose::Aim, Facing,
                                     FVector(20.0, -35.0, 115.0));
        Game().Step(1);
    }
    void HoldRightGrip(bool bHeld) { Headset()->SetKeyState("OculusTouch_Right_Grip_Click", bHeld, bHeld ? 1.f : 0.f); }
    void TearDown() override
    {
        if (Headset())
        {
            Headset()->ReleaseAllKeys();
            Game().Step(2);
        }
        FItemVRTest::TearDown();
    }
};

// The flat-screen lead pulls the knife along the beam, throws it at the gunman 6 m away, the assist
// bends it onto him and it sticks in him.
TEST_F(FFlatGrab, PullTakeThrowAndStick)
{
    RollTake();
    ARBLPlayerPawn* Lead = Pawn();
    ARBLWeaponPickup* Knife = Item("Knife");
    ARBLEnemy* Gunman = Cast<ARBLEnemy>(Piece("Gunman"));
    ASSERT_TRUE(Knife && Gunman);
    PutOnRay(Knife, 150.0);
    Game().Step(1);
    EXPECT_EQ(Lead->Hands[1].GrabTarget.Get(), Knife) << "highlighted in the cone";
    EXPECT_TRUE(Knife->bHighlighted);

    FInputApplication::Get().InjectKey(FKey("LeftMouseButton"), true);
    Game().Step(1);
    EXPECT_EQ(Lead->Hands[1].Pulling.Get(), Knife);
    EXPECT_FALSE(Knife->bHighlighted);
    const FVector Start = Knife->GetActorLocation();
    Game().Step(6); // 0.1 s of the 0.22 s pull: eased in
    const double Gone = FVector::Dist(Knife->GetActorLocation(), Start);
    const double Whole = FVector::Dist(Lead->GetHandGripPoint(1), Start);
    EXPECT_GT(Gone, 0.05 * Whole);
    EXPECT_LT(Gone, 0.4 * Whole);
    Game().Step(8);
    FInputApplication::Get().InjectKey(FKey("LeftMouseButton"), false);
    Game().Step(2);
    EXPECT_EQ(Lead->Hands[1].WeaponKind, ERBLWeapon::Knife);
    EXPECT_TRUE(Knife->bHeld);
    EXPECT_TRUE(Knife->IsHidden());

    // The view looks along +X, 13 degrees above the gunman's aim point: within the assist's cone.
    Game().StepSeconds(0.3); // a taken item is not used in its first quarter second
    Click();
    EXPECT_EQ(Lead->Hands[1].WeaponKind, ERBLWeapon::None);
    ARBLWeaponPickup* Thrown = nullptr;
    for (const auto& Weak : GameMode()->ThrowPool)
    {
        if (Weak->bThrown)
        {
            Thrown = Weak.Get();
        }
    }
    ASSERT_NE(Thrown, nullptr);
    EXPECT_EQ(Thrown->WeaponType, ERBLWeapon::Knife);
    EXPECT_NEAR(Thrown->Velocity.Size(), 1530.0, 30.0) << "900 x 1.7 (less a frame of gravity)";
    EXPECT_LT(Thrown->Velocity.Z, 0.0) << "bent down onto him";
    StepUntil([&] { return !Thrown->bThrown; }, 120);
    EXPECT_FALSE(Thrown->bThrown);
    EXPECT_FALSE(Thrown->bTumbling) << "stuck, not bounced";
    EXPECT_LT(FVector::Dist2D(Thrown->GetActorLocation(), Gunman->GetActorLocation()), 60.0);
}

// A pull still running when live play ends leaves the hand empty and gives the item back to the set.
TEST_F(FFlatGrab, APullCutShortGivesTheItemBack)
{
    RollTake();
    ARBLPlayerPawn* Lead = Pawn();
    ARBLWeaponPickup* Knife = Item("Knife");
    PutOnRay(Knife, 150.0);
    Game().Step(1);
    FInputApplication::Get().InjectKey(FKey("LeftMouseButton"), true);
    Game().Step(6);
    FInputApplication::Get().InjectKey(FKey("LeftMouseButton"), false);
    ASSERT_TRUE(Lead->Hands[1].Pulling.IsValid());
    GameMode()->Phase = ERBLPhase::Edit;
    Game().Step(1);
    EXPECT_FALSE(Lead->Hands[1].Pulling.IsValid());
    EXPECT_EQ(Lead->Hands[1].WeaponKind, ERBLWeapon::None);
    EXPECT_FALSE(Knife->bHeld);
    EXPECT_FALSE(Knife->IsHidden());
    GameMode()->Phase = ERBLPhase::Action;
    StepUntil([&] { return !Knife->bTumbling; }, 60 * 13);
    EXPECT_TRUE(Knife->CanBeGrabbed()) << "lying in the set again";
    EXPECT_LT(Knife->GetActorLocation().Z, 20.0);
}

// A target destroyed while highlighted reads as none.
TEST_F(FFlatGrab, ADestroyedTargetIsNoTarget)
{
    RollTake();
    ARBLPlayerPawn* Lead = Pawn();
    ARBLWeaponPickup* Knife = Item("Knife");
    PutOnRay(Knife, 150.0);
    Game().Step(1);
    ASSERT_EQ(Lead->Hands[1].GrabTarget.Get(), Knife);
    Knife->Destroy();
    Game().Step(2);
    EXPECT_FALSE(Lead->Hands[1].GrabTarget.IsValid());
    Click();
    EXPECT_FALSE(Lead->Hands[1].Pulling.IsValid());
}

// A double grip press drops the held gun as a pickup with its bolt; the hand cannot grab for 0.5 s.
TEST_F(FFlatGrab, ADoubleGripDropsTheGun)
{
    RollTake();
    ARBLPlayerPawn* Lead = Pawn();
    Lead->SetHandWeapon(1, ERBLWeapon::Sniper);
    Lead->Hands[1].bBoltBack = true;
    Game().StepSeconds(0.4);
    for (int32_t Press = 0; Press < 2; ++Press)
    {
        FInputApplication::Get().InjectKey(FKey("RightMouseButton"), true);
        Game().Step(1);
        FInputApplication::Get().InjectKey(FKey("RightMouseButton"), false);
        Game().Step(2);
    }
    EXPECT_EQ(Lead->Hands[1].WeaponKind, ERBLWeapon::None);
    ASSERT_EQ(GameMode()->PlayerDrops.size(), 1u);
    ARBLWeaponPickup* Drop = GameMode()->PlayerDrops[0].Get();
    EXPECT_EQ(Drop->WeaponType, ERBLWeapon::Sniper);
    EXPECT_TRUE(Drop->BoltState.bBoltBack);
    EXPECT_GT(Lead->Hands[1].GrabBlockedUntil, GetWorld()->GetRealTimeSeconds());
    EXPECT_FALSE(Lead->DropHeld(2)) << "no third hand";
}

// Two items in the cone: the pull of one hand excludes that item from the other hand's search.
TEST_F(FVRGrab, APulledItemIsNotTheOtherHandsTarget)
{
    RollTake();
    // Both hands point ahead at the knife: the left hand, stepped first, takes it as its target.
    ARBLPlayerPawn* Lead0 = Pawn();
    ARBLWeaponPickup* Knife0 = Item("Knife");
    Knife0->SetActorLocation(Lead0->GetHandGripPoint(1) + FVector(120.0, 0.0, 0.0));
    Game().Step(2);
    EXPECT_EQ(Lead0->Hands[0].GrabTarget.Get(), Knife0);
    EXPECT_EQ(Lead0->Hands[1].GrabTarget.Get(), nullptr) << "excluded from the right hand's search";
    PutLeftAside();
    ARBLPlayerPawn* Lead = Pawn();
    ARBLWeaponPickup* Knife = Item("Knife");
    const FVector Hand = Lead->GetHandGripPoint(1);
    Knife->SetActorLocation(Hand + FVector(120.0, 0.0, 0.0));
    Game().Step(2);
    ASSERT_EQ(Lead->Hands[1].GrabTarget.Get(), Knife);
    HoldRightGrip(true);
    Game().Step(2);
    ASSERT_EQ(Lead->Hands[1].Pulling.Get(), Knife);
    EXPECT_NE(Lead->Hands[0].GrabTarget.Get(), Knife);
}

// The VR lead pulls the knife with the grip, swings at the gunman and lets go: the throw flies at
// 1.7 times the hand's speed (at least 700), bent onto him, and sticks.
TEST_F(FVRGrab, PullTakeSwingAndRelease)
{
    RollTake();
    PutLeftAside();
    ARBLPlayerPawn* Lead = Pawn();
    ARBLWeaponPickup* Knife = Item("Knife");
    ARBLEnemy* Gunman = Cast<ARBLEnemy>(Piece("Gunman"));
    const FVector Rest = Lead->GetHandGripPoint(1);
    Knife->SetActorLocation(Rest + FVector(150.0, 0.0, -40.0));
    PlaceRight(Rest, (Knife->GetItemLocation() - Rest).GetSafeNormal());
    Game().Step(2);
    ASSERT_EQ(Lead->Hands[1].GrabTarget.Get(), Knife);
    HoldRightGrip(true);
    Game().StepSeconds(0.5);
    ASSERT_EQ(Lead->Hands[1].WeaponKind, ERBLWeapon::Knife);

    // Drawn back slowly, then a swing toward him at 600 cm/s, then the grip opens.
    const FVector Toward = (Gunman->GetActorLocation() + FVector(0.0, 0.0, 25.0) - Rest).GetSafeNormal();
    FVector At = Rest;
    PlaceRight(At, Toward);
    Game().StepSeconds(1.5); // the turn's jump has faded from the recent peak
    for (int32_t Frame = 0; Frame < 40; ++Frame)
    {
        At -= Toward * 1.0;
        PlaceRight(At, Toward);
        Game().Step(1);
    }
    for (int32_t Frame = 0; Frame < 6; ++Frame)
    {
        At += Toward * 10.0;
        PlaceRight(At, Toward);
        Game().Step(1);
    }
    HoldRightGrip(false);
    Game().Step(2);
    EXPECT_EQ(Lead->Hands[1].WeaponKind, ERBLWeapon::None);
    ARBLWeaponPickup* Thrown = nullptr;
    for (const auto& Weak : GameMode()->ThrowPool)
    {
        if (Weak->bThrown)
        {
            Thrown = Weak.Get();
        }
    }
    ASSERT_NE(Thrown, nullptr);
    EXPECT_NEAR(Thrown->Velocity.Size(), 1020.0, 60.0) << "1.7 x 600";
    StepUntil([&] { return !Thrown->bThrown; }, 120);
    EXPECT_FALSE(Thrown->bTumbling);
    EXPECT_LT(FVector::Dist2D(Thrown->GetActorLocation(), Gunman->GetActorLocation()), 60.0);
}
} // namespace
