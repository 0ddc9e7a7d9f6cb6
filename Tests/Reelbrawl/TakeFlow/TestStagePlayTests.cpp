// The test stage as a newcomer at a flat screen meets it: a pistol within reach of the mark, and
// the gunmen answer the lead's first shot.

#include "TakeFlowFixture.h"

#include "Cast/RBLEnemy.h"
#include "Player/RBLPlayerPawn.h"
#include "Player/RBLProjectile.h"
#include "Player/RBLWeaponPickup.h"
#include "SceneFlow/RBLGameMode.h"

#include <gtest/gtest.h>

namespace
{
class FTestStagePlay : public FTakeFlowTest
{
protected:
    // A round of the cast's in flight toward the lead.
    bool RoundFlyingAtTheLead() const
    {
        for (const TWeakObjectPtr<ARBLProjectile>& Weak : GameMode()->Projectiles)
        {
            const ARBLProjectile* Round = Weak.Get();
            if (Round && !Round->IsAvailable() && !Round->bFromPlayer)
            {
                return true;
            }
        }
        return false;
    }
};
} // namespace

TEST_F(FTestStagePlay, ThePistolBesideTheMarkIsInReachAndTheGunmenShootBack)
{
    OpenTestStage();
    ARBLGameMode* GM = GameMode();
    ARBLPlayerPawn* Lead = Pawn();
    ARBLSceneActor* Stand = Piece("StandPistol");
    ASSERT_NE(Stand, nullptr);
    GM->StartTake();
    Game().Step(1);
    ASSERT_EQ(GM->Phase, ERBLPhase::Action);

    // Pointed at, the pistol is pulled into the right hand by the grip.
    const FVector PistolAt = Cast<ARBLWeaponPickup>(Stand)->GetItemLocation();
    for (int Frame = 0; Frame < 4; ++Frame)
    {
        Hold(false, false, false, true, PistolAt);
    }
    Press(false, true, false, true, PistolAt);
    for (int Frame = 0; Frame < 60 && Lead->Hands[1].WeaponKind == ERBLWeapon::None; ++Frame)
    {
        Hold(false, false, false, true, PistolAt);
    }
    ASSERT_EQ(Lead->Hands[1].WeaponKind, ERBLWeapon::Pistol);

    // A shot at the rifleman starts the fight: within a few seconds of film the cast fires back.
    HoldFullMotion();
    Press(true, false, false, true, RiflemanAim + FVector(0.0, 0.0, 140.0));
    EXPECT_TRUE(GM->bActionStarted);
    bool bAnswered = false;
    for (int Frame = 0; Frame < 90 * 6 && !bAnswered; ++Frame)
    {
        Hold(false, false, false, true, RiflemanAim + FVector(0.0, 0.0, 140.0));
        bAnswered = RoundFlyingAtTheLead() || Lead->HeartsLeft < Lead->MaxHealth;
    }
    EXPECT_TRUE(bAnswered) << "nobody fired back";
}
