/*
 * Sets up a live take for the combat tests and reads its results back. RollTake has to run first:
 * it opens the stage, starts the take and sets the forced time scale. The other helpers then look
 * at live state held by the game mode, namely its projectiles, shell pool, take cache and event
 * log.
 */
#include "CombatTestFixture.h"

#include "Player/RBLPlayerPawn.h"
#include "Player/RBLProjectile.h"
#include "Player/RBLShellPool.h"
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLTimeSubsystem.h"
#include "Takes/RBLTakeCache.h"
#include "Takes/RBLTakeData.h"
#include "Takes/RBLTakeEvent.h"

#include "XR/SimulatedXRDevice.h"

void FCombatTest::RollTake(float Scale)
{
    // Without a headset this is skipped. The poses are set before the map opens, so they are in
    // place from its first frame. The grip sits 5 cm behind and 5 cm below the aim: for the right
    // hand, aim (35, 20, 125) gives grip (30, 20, 120).
    if (Headset())
    {
        // Both hands held forward at chest height, pointing along +X.
        for (const EControllerHand Hand : {EControllerHand::Left, EControllerHand::Right})
        {
            const FVector At(35.0, Hand == EControllerHand::Left ? -20.0 : 20.0, 125.0);
            Headset()->SetControllerPose(Hand, EXRControllerPose::Aim, FQuat::Identity, At);
            Headset()->SetControllerPose(Hand, EXRControllerPose::Grip, FQuat::Identity, At - FVector(5.0, 0.0, 5.0));
        }
    }
    ASSERT_TRUE(Game().OpenMap("/Game/RBL/Maps/L_CombatStage")) << Game().GetLastError();
    ASSERT_TRUE(GetWorld()->GetLoadReport().IsClean()) << "skipped: " << GetWorld()->GetLoadReport().Skipped.front();
    Game().Step(1);
    ASSERT_NE(GameMode(), nullptr);
    ASSERT_NE(Pawn(), nullptr);
    GameMode()->StartTake();
    ASSERT_EQ(GameMode()->Phase, ERBLPhase::Action);
    ForceTimeScale(Scale);
    Game().Step(2); // the dilation reaches the registered actors
}

void FCombatTest::ForceTimeScale(float Scale)
{
    Time()->ForcedTimeScale = Scale;
}

std::vector<ARBLProjectile*> FCombatTest::FlyingRounds() const
{
    std::vector<ARBLProjectile*> Rounds;
    for (const TWeakObjectPtr<ARBLProjectile>& Weak : GameMode()->Projectiles)
    {
        // The list holds weak pointers, so validity is tested before the round is read; inactive
        // rounds are left out.
        if (Weak.IsValid() && Weak->bActive)
        {
            Rounds.push_back(Weak.Get());
        }
    }
    return Rounds;
}

ARBLShellPool* FCombatTest::Shells() const
{
    return GameMode()->ShellPool.Get();
}

int32_t FCombatTest::FlyingCasings() const
{
    int32_t Count = 0;
    for (const FRBLShellState& State : Shells()->States)
    {
        Count += State.bActive ? 1 : 0;
    }
    return Count;
}

const std::vector<FRBLTakeSound>& FCombatTest::Sounds() const
{
    return GameMode()->TakeCache->GetTakeData().Sounds;
}

int32_t FCombatTest::ShotsLogged() const
{
    int32_t Count = 0;
    for (const FRBLTakeEvent& Event : GameMode()->LiveLog.Events)
    {
        Count += Event.Kind == static_cast<uint8_t>(ERBLTakeEventKind::Shot) ? 1 : 0;
    }
    return Count;
}

void FCombatTest::ClearSounds()
{
    // Empties the very list that Sounds() refers to, so take no reference to one of its elements
    // across this call.
    GameMode()->TakeCache->GetTakeData().Sounds.clear();
}
