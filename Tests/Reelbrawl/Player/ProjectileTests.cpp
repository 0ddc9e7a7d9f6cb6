/*
 * Fires rounds through the game mode into a stepped game and checks how they fly, stop, expire,
 * sound, look and press buttons. A test rolls a take first, launches with Fire, then steps the
 * game and reads the round's own fields. Rounds live in the game mode's Projectiles list and stay
 * there once spent, so a pointer from Fire can still be read after bActive turns false. A spent
 * round is free again only when IsAvailable says so, which after a hit comes later than the end of
 * its flight.
 */
#include "CombatTestFixture.h"

#include "Cast/RBLEnemy.h"
#include "Player/RBLPlayerPawn.h"
#include "Player/RBLProjectile.h"
#include "SceneFlow/RBLButton.h"
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLTimeSubsystem.h"
#include "Takes/RBLTakeData.h"

#include "Render/CameraComponent.h"
#include "Render/ParticleSystemComponent.h"

#include "World/StaticMeshComponent.h"

#include <gtest/gtest.h>

namespace
{
// Seconds in one step at 60 Hz: a round at 9000 cm/s covers 150 cm in it.
constexpr double Frame = 1.0 / 60.0;

class FProjectiles : public FCombatTest
{
protected:
    // FireProjectile reports only success, so the launched round is found afterwards as an active
    // one that has not travelled yet. If several rounds were fired without a step between them,
    // they all match and the last in list order is returned. The result is null when none matches.
    ARBLProjectile* Fire(const FVector& From, const FVector& Direction, float Speed, bool bFromPlayer, AActor* Shooter,
                         bool bMissile = false, bool bSniper = false)
    {
        EXPECT_TRUE(GameMode()->FireProjectile(From, Direction, Speed, 1, Shooter, bFromPlayer, bMissile, bSniper));
        ARBLProjectile* Newest = nullptr;
        for (const TWeakObjectPtr<ARBLProjectile>& Round : GameMode()->Projectiles)
        {
            if (Round->bActive && Round->Travelled == 0.f)
            {
                Newest = Round.Get();
            }
        }
        return Newest;
    }
    // Looks the enemy up by its name; null when the list holds no such enemy, so callers that
    // depend on the shooter assert it first.
    ARBLEnemy* Gunman() const
    {
        for (const TWeakObjectPtr<ARBLEnemy>& Enemy : GameMode()->Enemies)
        {
            if (Enemy->GetName() == "Gunman")
            {
                return Enemy.Get();
            }
        }
        return nullptr;
    }
};

TEST_F(FProjectiles, ASniperRoundStopsAtAThinWallFortyMetresAway)
{
    RollTake(1.f);
    // About 667 cm a frame at 60 Hz: the 2 cm wall lies well inside one step.
    ARBLProjectile* Round = Fire(FVector(0.0, 0.0, 150.0), FVector(1.0, 0.0, 0.0), 40000.f, true, Pawn(), false, true);
    ASSERT_NE(Round, nullptr);
    double Furthest = 0.0;
    // About 6 steps cover the 40 m; the limit of 30 ends the loop even if the round never stops.
    for (int32_t Step = 0; Step < 30 && Round->bActive; ++Step)
    {
        Game().Step(1);
        // The furthest point is kept for each step because the final position alone would not show
        // a round that went through the wall and was then put back.
        Furthest = FMath::Max(Furthest, Round->GetActorLocation().X);
    }
    EXPECT_FALSE(Round->bActive);
    EXPECT_NEAR(Round->GetActorLocation().X, 3999.0, 0.5) << "at the wall's near face";
    EXPECT_LE(Furthest, 3999.5) << "never through it";
    EXPECT_GT(Round->ReuseTime, GetWorld()->GetTimeSeconds()) << "a hit keeps the round for its impact";
    EXPECT_EQ(Round->ImpactFX->GetComponentLocation().X, Round->GetActorLocation().X);
    EXPECT_TRUE(GameMode()->bActionStarted);
}

TEST_F(FProjectiles, RoundsFlyInTheScenesSlowMotion)
{
    RollTake(1.f);
    const FVector Up(0.0, 0.0, 1.0);
    ARBLProjectile* Fast = Fire(FVector(0.0, 0.0, 200.0), Up, 9000.f, true, Pawn());
    // One step passes before measuring, so the distance compared is that of a whole step in
    // flight, 150 cm, and not the launch frame.
    Game().Step(1);
    const double FullFrom = Fast->GetActorLocation().Z;
    Game().Step(1);
    const double FullStep = Fast->GetActorLocation().Z - FullFrom;
    EXPECT_NEAR(FullStep, 9000.0 * Frame, 1e-3);

    ForceTimeScale(0.05f);
    Game().Step(2); // the new dilation reaches the round
    ARBLProjectile* Slow = Fire(FVector(0.0, 300.0, 200.0), Up, 9000.f, true, Pawn());
    Game().Step(1);
    const double SlowFrom = Slow->GetActorLocation().Z;
    Game().Step(1);
    // The ratio of the two steps must equal the dilation: 0.05 of 150 cm is 7.5 cm.
    EXPECT_NEAR((Slow->GetActorLocation().Z - SlowFrom) / FullStep, 0.05, 1e-5);
}

TEST_F(FProjectiles, AnUnspentRoundExpiresAfterFiveScaledSecondsAndIsFreeAtOnce)
{
    RollTake(1.f);
    ARBLProjectile* Round = Fire(FVector(0.0, 0.0, 200.0), FVector(0.0, 0.0, 1.0), 9000.f, true, Pawn());
    // 4.9 s and then 5.1 s bracket the five-second life from both sides.
    Game().StepSeconds(4.9);
    EXPECT_TRUE(Round->bActive);
    Game().StepSeconds(0.2);
    EXPECT_FALSE(Round->bActive);
    // Nothing was hit, so there is no impact to wait for and the round can be reused in the same
    // frame it expires.
    EXPECT_TRUE(Round->IsAvailable());
    EXPECT_FALSE(Round->Slug->IsVisible());
}

TEST_F(FProjectiles, TheCastsRoundHurtsTheLeadAndShowsNoImpact)
{
    RollTake(1.f);
    ARBLPlayerPawn* P = Pawn();
    ARBLEnemy* Shooter = Gunman();
    ASSERT_NE(Shooter, nullptr);
    const FVector Head = P->GetHeadLocation();
    ARBLProjectile* Round = Fire(Head + FVector(600.0, 0.0, -20.0), FVector(-1.0, 0.0, 0.0), 9000.f, false, Shooter);
    ASSERT_NE(Round, nullptr);
    EXPECT_FALSE(Round->bNearMissDone) << "the cast's rounds may whoosh past";
    // Kept from before the flight, so an unchanged location afterwards shows that the effect was
    // not moved to the lead.
    const FVector ImpactBefore = Round->ImpactFX->GetComponentLocation();
    // Eight steps at 150 cm make 1200 cm, twice the 600 cm to the head.
    Game().Step(8);
    EXPECT_FALSE(Round->bActive);
    EXPECT_EQ(P->HeartsLeft, P->MaxHealth - 1);
    EXPECT_EQ(Round->ImpactFX->GetComponentLocation(), ImpactBefore) << "no impact on the lead";
}

TEST_F(FProjectiles, AnEnemyRoundWhooshesPastTheHeadOnce)
{
    RollTake(0.02f);
    const FVector Head = Pawn()->GetHeadLocation();
    ARBLEnemy* Shooter = Gunman();
    // Two rounds along the same line 50 cm beside the head, 10 cm apart: the second passes within
    // the whoosh gap and stays silent.
    const FVector From = Head + FVector(300.0, 50.0, 0.0);
    Fire(From, FVector(-1.0, 0.0, 0.0), 9000.f, false, Shooter);
    Fire(From + FVector(10.0, 0.0, 0.0), FVector(-1.0, 0.0, 0.0), 9000.f, false, Shooter);
    // Cleared after both shots, so that only sounds made during the flight are counted.
    ClearSounds();
    Game().StepSeconds(1.0);
    ARBLProjectile* Any = GameMode()->Projectiles[0].Get();
    int32_t Whooshes = 0;
    for (const FRBLTakeSound& Sound : Sounds())
    {
        for (USoundBase* Pass : Any->PassSlow)
        {
            if (Sound.Sound == Pass)
            {
                ++Whooshes;
                // The volume falls with the distance beyond 25 cm: at 50 cm it is 1 - 0.45 * 25 /
                // 85, about 0.87.
                EXPECT_NEAR(Sound.Volume, 1.f - 0.45f * (50.f - 25.f) / 85.f, 1e-3);
                EXPECT_NEAR(Sound.Location.X, Head.X, 1.0) << "at the point of closest approach";
            }
        }
    }
    EXPECT_EQ(Whooshes, 1);
}

TEST_F(FProjectiles, TracersShowWhoFired)
{
    RollTake(1.f);
    const FVector Up(0.0, 0.0, 1.0);
    // A sniper round takes its length of 650 and its yellow colour from being a sniper round, but
    // its width and slug still tell who fired: 2.6 for the lead, 4.2 for the cast. A missile has a
    // length, width and slug of its own and keeps the lead's colour.
    const struct
    {
        bool bFromPlayer;
        bool bMissile;
        bool bSniper;
        float Length;
        float Width;
        FLinearColor Color;
        FVector SlugScale;
    } Cases[] = {
        {true, false, false, 520.f, 2.6f, FLinearColor(1.f, 0.62f, 0.2f, 1.f), FVector(0.11, 0.022, 0.022)},
        {false, false, false, 150.f, 4.2f, FLinearColor(1.f, 0.1f, 0.04f, 1.f), FVector(0.12, 0.042, 0.042)},
        {true, false, true, 650.f, 2.6f, FLinearColor(1.f, 0.92f, 0.015f, 1.f), FVector(0.11, 0.022, 0.022)},
        {false, false, true, 650.f, 4.2f, FLinearColor(1.f, 0.92f, 0.015f, 1.f), FVector(0.12, 0.042, 0.042)},
        {true, true, false, 140.f, 9.f, FLinearColor(1.f, 0.62f, 0.2f, 1.f), FVector(0.45, 0.07, 0.07)},
    };
    double Y = 0.0;
    for (const auto& Case : Cases)
    {
        // Y grows by 100 cm a case, so the rounds fly up side by side. The cast to AActor gives
        // both branches of the choice a common type.
        ARBLProjectile* Round =
            Fire(FVector(0.0, Y += 100.0, 300.0), Up, 9000.f, Case.bFromPlayer,
                 Case.bFromPlayer ? static_cast<AActor*>(Pawn()) : Gunman(), Case.bMissile, Case.bSniper);
        ASSERT_NE(Round, nullptr);
        EXPECT_FLOAT_EQ(Round->TracerLength, Case.Length);
        EXPECT_FLOAT_EQ(Round->TracerWidth, Case.Width);
        EXPECT_EQ(Round->TracerColor, Case.Color);
        EXPECT_EQ(Round->Slug->GetRelativeScale3D(), Case.SlugScale);
        // Rounds that must not whoosh past the lead are launched with the near miss already marked
        // as done.
        EXPECT_EQ(Round->bNearMissDone, Case.bFromPlayer || Case.bMissile);
    }
    // The tracer grows with the flight up to its length, and narrows over the first 26 m.
    ARBLProjectile* Round = Fire(FVector(0.0, -300.0, 300.0), Up, 9000.f, true, Pawn());
    EXPECT_NEAR(Round->TrailA->GetRelativeScale3D().X, 0.04, 1e-6) << "at least 4 cm";
    // Four steps make 600 cm, more than the full length of 520, so the tracer has stopped growing.
    // Its scale is in metres, 5.2, and its centre lies half a length, 260 cm, behind the round.
    Game().Step(4);
    EXPECT_NEAR(Round->TrailA->GetRelativeScale3D().X, 5.2, 1e-6);
    EXPECT_NEAR(Round->TrailA->GetRelativeLocation().X, -260.0, 1e-4);
}

TEST_F(FProjectiles, AMissileExplodesWhereItHitsAndIsSoonFree)
{
    RollTake(1.f);
    // It starts 99 cm short of the wall's near face, which takes about 0.045 s at 2200 cm/s, so
    // 0.2 s is ample for the hit.
    ARBLProjectile* Missile =
        Fire(FVector(3900.0, 0.0, 150.0), FVector(1.0, 0.0, 0.0), 2200.f, true, Pawn(), true, false);
    Game().StepSeconds(0.2);
    EXPECT_FALSE(Missile->bActive);
    // Accepts anything from 0.05 to 0.45 s still to wait, since the exact frame of the hit is not
    // fixed here.
    EXPECT_NEAR(Missile->ReuseTime - GetWorld()->GetTimeSeconds(), 0.25, 0.2);
    EXPECT_FALSE(Missile->IsAvailable());
    Game().StepSeconds(0.3);
    EXPECT_TRUE(Missile->IsAvailable());

    // The take's start frees every round at once, impact delay or not.
    ARBLProjectile* Round = Fire(FVector(3900.0, 0.0, 150.0), FVector(1.0, 0.0, 0.0), 9000.f, true, Pawn());
    Game().Step(3);
    // The round has to be waiting out its impact here, or the check after StartTake would prove
    // nothing.
    ASSERT_FALSE(Round->IsAvailable());
    GameMode()->StartTake();
    EXPECT_TRUE(Round->IsAvailable());
}
} // namespace

namespace
{
TEST_F(FProjectiles, TheLeadsRoundPressesAButtonOnlyInLivePlay)
{
    RollTake(1.f);
    ARBLGameMode* GM = GameMode();
    // Turned by 180 degrees so that it faces back along X, toward the incoming rounds.
    ARBLButton* Button = GetWorld()->SpawnActor<ARBLButton>(FVector(600.0, 0.0, 150.0), FRotator(0.0, 180.0, 0.0));
    ASSERT_NE(Button, nullptr);
    Button->Setup(7, "SHOOT ME", 60.f, 30.f, 8.f, true);
    // The menu is switched on and the press cooldown cleared by hand, so neither can be the reason
    // that a press is missing.
    GM->bMenuActive = true;
    GM->PressCooldownTime = 0.f;

    // A cast round only shows its impact.
    ARBLProjectile* Cast = Fire(FVector(300.0, 0.0, 150.0), FVector(1.0, 0.0, 0.0), 9000.f, false, Gunman());
    // The loop has no step limit of its own: it ends when the round hits something or its life
    // runs out.
    while (Cast->bActive)
    {
        Game().Step(1);
    }
    EXPECT_NEAR(Cast->GetActorLocation().X, 600.0, 2.0) << "it stops on the button";
    EXPECT_EQ(GM->PendingPress, 0);
    EXPECT_FLOAT_EQ(Button->PressTime, 0.f);

    // The lead's round presses it; the next frame's game mode takes the press.
    ARBLProjectile* Lead = Fire(FVector(300.0, 0.0, 150.0), FVector(1.0, 0.0, 0.0), 9000.f, true, Pawn());
    while (Lead->bActive)
    {
        Game().Step(1);
    }
    // Read before another step, because the game mode's next frame takes the press and sets
    // PendingPress back to 0.
    EXPECT_EQ(GM->PendingPress, 7);
    EXPECT_GT(Button->PressTime, 0.f);

    // Outside live play a round presses nothing.
    Game().Step(1);
    // Confirms that the earlier 7 is gone, so a value found at the end could come only from the
    // late round.
    ASSERT_EQ(GM->PendingPress, 0);
    GM->Phase = ERBLPhase::Wrapped;
    ARBLProjectile* Late = Fire(FVector(300.0, 0.0, 150.0), FVector(1.0, 0.0, 0.0), 9000.f, true, Pawn());
    for (int32_t Step = 0; Step < 10 && Late->bActive; ++Step)
    {
        // Only the round is ticked. A whole game step would also run the game mode, which could
        // take a press before it is checked.
        Late->Tick(1.f / 60.f);
    }
    EXPECT_FALSE(Late->bActive);
    EXPECT_EQ(GM->PendingPress, 0);
}
} // namespace
