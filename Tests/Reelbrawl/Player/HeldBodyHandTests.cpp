// The drawn hands on bodies: a hand holding a body is drawn on the body's grip point, and hands
// that took hold of an enemy ease onto his grab bones while his grab move runs.

#include "ItemTestFixture.h"

#include "Cast/RBLEnemy.h"
#include "Cast/RBLReactionMesh.h"
#include "Player/RBLPlayerPawn.h"

#include "Render/PoseableMeshComponent.h"

#include "XR/SimulatedXRDevice.h"

#include <gtest/gtest.h>

namespace
{
class FBodyHands : public FItemVRTest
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
    ARBLEnemy* Gunman() const { return Cast<ARBLEnemy>(Piece("Gunman")); }
    FVector Knuckle(int32_t Hand) const
    {
        const FRBLHandRig& H = Pawn()->Hands[Hand];
        return H.HandMesh->GetBoneLocationByName(H.GripBones[2], EBoneSpaces::WorldSpace);
    }
    // The right hand reaches for the gunman's chest while his grab move runs.
    void Reach(ERBLGrabMove Move)
    {
        FRBLHandRig& H = Pawn()->Hands[1];
        H.GrappleEnemy = Gunman();
        H.GrappleBone = FName("spine_03");
        Gunman()->StartGrabMove(Move, Gunman()->GetActorLocation() - Pawn()->GetActorLocation(), FVector(0.0, 1.0, 0.0),
                                false);
        ASSERT_EQ(Gunman()->CurrentGrabMove, Move);
    }
};
} // namespace

TEST_F(FBodyHands, AHeldBodyTakesTheControllerHandsKnuckleOntoItsGripPoint)
{
    RollTake();
    ARBLPlayerPawn* Lead = Pawn();
    ARBLEnemy* Man = Gunman();
    Man->SetActorLocation(FVector(70.0, 20.0, 92.0));
    Game().Step(1);
    Headset()->SetKeyState("OculusTouch_Right_Grip_Click", true, 1.f);
    Man->GrabBy(Lead->Hands[1].Grip);
    Lead->Hands[1].HeldBody = Man;
    Game().Step(2);
    ASSERT_TRUE(Man->IsHeldByHand());
    Lead->PoseHandsOnHeldBodies(); // as the view does before it is drawn
    EXPECT_TRUE(Lead->Hands[1].bPosedOnBody);
    EXPECT_LT(FVector::Dist(Knuckle(1), Man->GetGripTransform().GetLocation()), 0.01);
    // Let go: the next frame the hand is back in the controller's grip frame.
    Lead->DropHeld(1);
    Game().Step(1);
    EXPECT_FALSE(Lead->Hands[1].bPosedOnBody);
    EXPECT_TRUE(Lead->Hands[1].HandMesh->GetRelativeTransform().Equals(Lead->Hands[1].RestTransform, 1e-6));
}

TEST_F(FBodyHands, TheHandEasesOntoTheGrabBoneAndBackWhenTheMoveEnds)
{
    RollTake();
    ARBLPlayerPawn* Lead = Pawn();
    FRBLHandRig& H = Lead->Hands[1];
    Gunman()->SetActorLocation(FVector(90.0, 20.0, 92.0));
    Game().Step(1);
    const FVector Rest = Knuckle(1);
    Reach(ERBLGrabMove::ArmBar);
    Game().Step(1);
    EXPECT_NEAR(H.GrappleBlend, 14.f / 60.f, 1e-4);
    Game().Step(4);
    EXPECT_FLOAT_EQ(H.GrappleBlend, 1.f);
    // On the bone where it was when the hand reached for it this frame.
    EXPECT_LT(FVector::Dist(Knuckle(1), H.GrapplePoint), 0.01);
    EXPECT_LT(FVector::Dist(H.GrapplePoint, Gunman()->Body->GetBoneLocation(FName("spine_03"))), 20.0);
    EXPECT_GE(H.FlashTimer, 0.2f);
    // The move ends: back out at 5 per second.
    Gunman()->CurrentGrabMove = ERBLGrabMove::None;
    Game().Step(6);
    EXPECT_NEAR(H.GrappleBlend, 0.5f, 1e-4);
    Game().Step(7);
    EXPECT_EQ(H.GrappleBlend, 0.f);
    EXPECT_FALSE(H.GrappleEnemy.IsValid());
    EXPECT_LT(FVector::Dist(Knuckle(1), Rest), 0.01);
}

TEST_F(FBodyHands, AReachPast210CmLetsGo)
{
    RollTake();
    FRBLHandRig& H = Pawn()->Hands[1];
    Reach(ERBLGrabMove::HipToss); // the gunman stands 6 m ahead
    Game().Step(1);
    EXPECT_GT(H.GrappleBlend, 0.f);
    EXPECT_TRUE(H.GrappleEnemy.IsValid());
    Game().Step(1);
    EXPECT_EQ(H.GrappleBlend, 0.f);
    EXPECT_FALSE(H.GrappleEnemy.IsValid());
    EXPECT_TRUE(H.HandMesh->GetRelativeTransform().Equals(H.RestTransform, 1e-6));
}

TEST_F(FBodyHands, AHandThatTakesAWeaponBlendsOut)
{
    RollTake();
    FRBLHandRig& H = Pawn()->Hands[1];
    Gunman()->SetActorLocation(FVector(90.0, 20.0, 92.0));
    Game().Step(1);
    Reach(ERBLGrabMove::ArmBar);
    Game().Step(5);
    ASSERT_FLOAT_EQ(H.GrappleBlend, 1.f);
    Pawn()->SetHandWeapon(1, ERBLWeapon::Pistol);
    Game().Step(3);
    EXPECT_NEAR(H.GrappleBlend, 0.75f, 1e-4);
}
