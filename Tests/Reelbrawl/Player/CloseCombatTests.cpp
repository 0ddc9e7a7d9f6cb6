#include "MeleeTestFixture.h"

#include "Cast/RBLEnemy.h"
#include "Cast/RBLMeleeRules.h"
#include "Cast/RBLReactionMesh.h"
#include "Player/RBLPlayerPawn.h"
#include "SceneFlow/RBLGameMode.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

namespace
{
using FCloseCombat = FMeleeTest;

double FlatDistance(const FVector& A, const FVector& B)
{
    return FVector(A.X - B.X, A.Y - B.Y, 0.0).Size();
}

// The weights of the take's first strike, chosen for a distance of 1000 with every clip loaded.
TEST(MeleeRules, TheFirstStrikeOfATakeWeighsTheJumpKickFourTimes)
{
    int32_t Total = 0;
    for (int32_t I = 0; I < RBLStrikeCount; ++I)
    {
        Total += RBLStrikeWeight(I, 1000.f, 0, true);
    }
    EXPECT_EQ(RBLStrikeWeight(RBLJumpKick, 1000.f, 0, true), 40);
    EXPECT_EQ(Total, 128);
    // Later strikes weigh it as listed; a missing clip or a lead too near leaves a strike out.
    EXPECT_EQ(RBLStrikeWeight(RBLJumpKick, 1000.f, 1, true), 10);
    EXPECT_EQ(RBLStrikeWeight(RBLJumpKick, 1000.f, 0, false), 0);
    EXPECT_EQ(RBLStrikeWeight(RBLJumpKick, 310.f, 1, true), 0); // 366 - 55 = 311
    EXPECT_EQ(RBLStrikeWeight(RBLJumpKick, 311.f, 1, true), 10);
    // Near the lead only the HOOK and the ROUND KICK are left.
    const std::array<bool, 6> All{true, true, true, true, true, true};
    for (int32_t Count = 0; Count < 20; ++Count)
    {
        const int32_t Pick = RBLPickStrike(20.f, All, 1234, Count);
        EXPECT_TRUE(Pick == 2 || Pick == 4) << Pick;
    }
    // Over many seeds the first strike is a jump kick about 40 times in 128.
    int32_t Kicks = 0;
    for (int32_t Seed = 0; Seed < 4000; ++Seed)
    {
        Kicks += RBLPickStrike(1000.f, All, Seed * 7919 + 3, 0) == RBLJumpKick ? 1 : 0;
    }
    EXPECT_NEAR(Kicks / 4000.0, 40.0 / 128.0, 0.03);
}

// (The fights are set out to the lead's right, clear of the set's furniture before him.)
// A katana fighter, 202 cm from the lead, runs his OVERHEAD CUT: he lunges from 0.17 s, has closed
// to 145 cm by 0.5 s, and his blade costs the lead a heart within its window, 0.38 to 0.64 s.
TEST_F(FCloseCombat, DISABLED_TheOverheadCutLungesAndHitsInItsWindow)
{
    RollTake(EnemyJson("Fighter", 0.0, 400.0, -90.0, R"("bCloseCombat": true, "WeaponType": "Katana")"));
    ARBLEnemy* E = Enemy("Fighter");
    ARBLPlayerPawn* Lead = Pawn();
    ASSERT_TRUE(E && Lead);
    ASSERT_NE(E->ArmedStrikeAnims[0], nullptr) << "the armed move clips are loaded";
    const FVector Head = Lead->GetHeadLocation();
    E->SetActorLocation(FVector(Head.X, Head.Y + 202.0, E->GetActorLocation().Z));
    E->MeleeMoveIndex = 0; // OVERHEAD CUT
    E->MeleeClock = -0.01f;
    const int32_t Hearts = Lead->HeartsLeft;
    double Start = -1.0;
    double HitAt = -1.0;
    double DistanceAtHitTime = -1.0;
    for (int32_t Frame = 0; Frame < 120 && E->MeleeMoveIndex == 0 && E->MeleeClock > -0.5f; ++Frame)
    {
        Game().Step(1);
        const double Now = GetWorld()->GetTimeSeconds();
        if (Start < 0.0 && E->MeleeClock >= 0.f)
        {
            Start = Now;
        }
        if (Start >= 0.0 && DistanceAtHitTime < 0.0 && E->MeleeClock >= 0.5f)
        {
            DistanceAtHitTime = FlatDistance(E->GetActorLocation(), Lead->GetHeadLocation());
        }
        if (HitAt < 0.0 && Lead->HeartsLeft < Hearts)
        {
            HitAt = E->MeleeClock;
        }
    }
    ASSERT_GE(Start, 0.0) << "the move started";
    EXPECT_NEAR(DistanceAtHitTime, 145.0, 3.0);
    ASSERT_GE(HitAt, 0.0) << "the cut landed";
    EXPECT_GE(HitAt, 0.38 - 0.02);
    EXPECT_LE(HitAt, 0.64 + 0.02);
    EXPECT_EQ(Lead->HeartsLeft, Hearts - 1) << "a move lands once";
}

// After a move, 90 cm from the lead, nothing but the THRUST (the smallest start distance, 160) is
// left; he takes it and backs off at 95 cm/s until he stands 150 cm away.
TEST_F(FCloseCombat, TooNearForEveryMoveTheKatanaFighterTakesTheThrustAndBacksOff)
{
    RollTake(EnemyJson("Fighter", 0.0, 400.0, -90.0, R"("bCloseCombat": true, "WeaponType": "Katana")"));
    ARBLEnemy* E = Enemy("Fighter");
    ARBLPlayerPawn* Lead = Pawn();
    const FVector Head = Lead->GetHeadLocation();
    E->SetActorLocation(FVector(Head.X, Head.Y + 90.0, E->GetActorLocation().Z));
    const std::array<bool, 4> Loaded{true, true, true, true};
    for (int32_t Count = 0; Count < 8; ++Count)
    {
        EXPECT_EQ(RBLPickMeleeMove(0, 90.f, Loaded, E->GetStreamSeed(), Count), 3) << "THRUST";
    }
    E->MeleeMoveIndex = 3;
    E->MeleeClock = -2.f; // a long pause: he only keeps his distance
    Game().StepSeconds(0.2);
    const double After = FlatDistance(E->GetActorLocation(), Lead->GetHeadLocation());
    EXPECT_NEAR(After, 90.0 + 95.0 * 0.2, 4.0) << "backing off at 95 cm/s";
    Game().StepSeconds(1.0);
    EXPECT_NEAR(FlatDistance(E->GetActorLocation(), Lead->GetHeadLocation()), 150.0, 2.0);
}
} // namespace
