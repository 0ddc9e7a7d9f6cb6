#include "MenuTestFixture.h"

#include "SceneFlow/RBLButton.h"
#include "SceneFlow/RBLGameMode.h"

#include "Player/RBLPlayerPawn.h"
#include "Player/RBLWeaponPickup.h"
#include "Runs/RBLMenuPage.h"

#include "World/World.h"

#include <gtest/gtest.h>

namespace
{
// The DETONATE sign of a waiting satchel is pressed like every menu sign: pointed at with empty
// hands and the trigger, or touched with the fingertip; either sets the satchels off.
class FDetonateButton : public FMenuTest
{
protected:
    ARBLButton* ArmSatchel()
    {
        EXPECT_TRUE(Game().OpenMap("/Game/RBL/Maps/L_TestStage")) << Game().GetLastError();
        Game().Step(1);
        GameMode()->StartTake();
        EXPECT_EQ(GameMode()->Phase, ERBLPhase::Action);
        for (const TWeakObjectPtr<ARBLWeaponPickup>& Weak : GameMode()->ThrowPool)
        {
            ARBLWeaponPickup* Item = Weak.Get();
            if (Item && !Item->bArmed && !Item->bThrown)
            {
                const FVector Far = GameMode()->StartMark.GetLocation() + FVector(900.0, 600.0, 5.0);
                EXPECT_TRUE(Item->Launch(ERBLWeapon::Satchel, FTransform(Far), FVector::ZeroVector, 0.f));
                break;
            }
        }
        EXPECT_TRUE(GameMode()->HasArmedSatchel());
        Game().Step(2);
        return FindButton(RBLButtonId::Detonate);
    }
};

TEST_F(FDetonateButton, PointingAtItAndPullingTheTriggerSetsTheSatchelOff)
{
    ARBLButton* Detonate = ArmSatchel();
    ASSERT_NE(Detonate, nullptr);
    EXPECT_EQ(PointAndPress(Detonate), RBLButtonId::Detonate);
    GameMode()->PendingPress = RBLButtonId::Detonate; // the press PointAndPress took back
    Game().Step(1);
    EXPECT_FALSE(GameMode()->HasArmedSatchel());
}

TEST_F(FDetonateButton, TouchingItSetsTheSatchelOff)
{
    ARBLButton* Detonate = ArmSatchel();
    ASSERT_NE(Detonate, nullptr);
    // The pointer looks away; the sign comes to the fingertip once the menu takes presses.
    Pawn()->SetScriptedInput(false, false, false, true, Pawn()->GetHeadLocation() + FVector(100.0, 0.0, -400.0));
    Game().StepSeconds(1.0);
    ASSERT_TRUE(GameMode()->bMenuActive);
    ASSERT_TRUE(GameMode()->HasArmedSatchel());
    FVector Tip;
    FQuat Rotation;
    Pawn()->GetHandPose(1, Tip, Rotation);
    Detonate->SetActorLocation(Tip);
    Game().Step(3);
    EXPECT_FALSE(GameMode()->HasArmedSatchel());
}
} // namespace
