#include "MeleeTestFixture.h"

#include "Cast/RBLEnemy.h"
#include "Cast/RBLMeleeRules.h"
#include "Cast/RBLReactionMesh.h"
#include "Player/RBLPlayerPawn.h"
#include "SceneFlow/RBLGameMode.h"

#include "Anim/AnimSequence.h"

#include "Core/MathUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// (The fights are set out to the lead's right, clear of the armoury's table before him.)
// Each armed move, started at its start distance: it lunges when it has one, and the blade costs
// the lead a heart once, within its window (HitTime - 0.12 to HitTime + 0.14; the OVERHEAD CUT's
// 0.38 to 0.64 s); the OVERHEAD CUT has closed to 145 cm by 0.5 s.
TEST_F(FCloseCombat, EachArmedMoveLandsOnceInItsWindow)
{
    for (int32_t W = 0; W < RBLMeleeWeaponCount; ++W)
    {
        const FRBLMeleeWeaponDef& Def = RBLGetMeleeWeaponDef(W);
        for (int32_t I = 0; I < Def.MoveCount; ++I)
        {
            const FRBLMeleeMove& M = Def.Moves[static_cast<size_t>(I)];
            SCOPED_TRACE(M.Title);
            RollTake(EnemyJson("Fighter", 0.0, 400.0, -90.0,
                               std::string(R"("bCloseCombat": true, "WeaponType": ")") + (W == 0 ? "Katana" : "Bat") +
                                   "\""));
            ARBLEnemy* E = Enemy("Fighter");
            ARBLPlayerPawn* Lead = Pawn();
            ASSERT_TRUE(E && Lead);
            ASSERT_NE(E->ArmedStrikeAnims[static_cast<size_t>(4 * W + I)], nullptr) << "its clip is loaded";
            const FVector Head = Lead->GetHeadLocation();
            E->SetActorLocation(FVector(Head.X, Head.Y + M.StartDistance, E->GetActorLocation().Z));
            E->MeleeMoveIndex = I;
            E->MeleeClock = -0.01f;
            const int32_t Hearts = Lead->HeartsLeft;
            double HitAt = -1.0;
            double DistanceAtHitTime = -1.0;
            bool bStarted = false;
            for (int32_t Frame = 0; Frame < 150 && !(bStarted && E->MeleeClock < 0.f); ++Frame)
            {
                Game().Step(1);
                bStarted = bStarted || E->MeleeClock >= 0.f;
                if (bStarted && DistanceAtHitTime < 0.0 && E->MeleeClock >= M.HitTime)
                {
                    DistanceAtHitTime = FlatDistance(E->GetActorLocation(), Lead->GetHeadLocation());
                }
                if (HitAt < 0.0 && Lead->HeartsLeft < Hearts)
                {
                    HitAt = E->MeleeClock;
                }
            }
            ASSERT_TRUE(bStarted);
            EXPECT_NEAR(DistanceAtHitTime, M.LungeStart >= 0.f ? M.StrikeDistance : M.StartDistance, 3.0);
            if (HitAt < 0.0)
            {
                ADD_FAILURE() << "the blow never landed";
                continue;
            }
            EXPECT_GE(HitAt, M.HitTime - 0.12 - 0.02);
            EXPECT_LE(HitAt, M.HitTime + 0.14 + 0.02);
            EXPECT_EQ(Lead->HeartsLeft, Hearts - 1) << "a move lands once";
            EXPECT_NEAR(E->MeleeClock, -M.Recovery, 0.02) << "then he pauses for the recovery";
        }
    }
}

// Each unarmed strike, started at its start distance with only its clip to choose from: it lunges
// when it has one, its striking bone (fist or foot) is away from the lead's aim segment when it
// starts and within 30 cm of it inside the hit window (HitTime - 0.08 to HitTime + 0.14), and it
// costs the lead one heart there.
TEST_F(FCloseCombat, EachUnarmedStrikeLandsOnceInItsWindow)
{
    for (int32_t I = 0; I < RBLStrikeCount; ++I)
    {
        const FRBLStrikeDef& S = RBLGetStrikeDef(I);
        SCOPED_TRACE(S.Title);
        RollTake(EnemyJson("Brawler", 0.0, 400.0, -90.0, R"("bCloseCombat": true, "WeaponType": "None")"));
        ARBLEnemy* E = Enemy("Brawler");
        ARBLPlayerPawn* Lead = Pawn();
        ASSERT_TRUE(E && Lead);
        for (int32_t Other = 0; Other < RBLStrikeCount; ++Other)
        {
            ASSERT_NE(E->StrikeAnims[static_cast<size_t>(Other)], nullptr) << "every clip is loaded";
            if (Other != I)
            {
                E->StrikeAnims[static_cast<size_t>(Other)] = nullptr; // the next choice is this strike again
            }
        }
        EXPECT_FLOAT_EQ(E->StrikeAnims[static_cast<size_t>(I)]->GetPlayLength(), S.EndTime)
            << "the clip lasts the strike";
        const FVector Head = Lead->GetHeadLocation();
        E->SetActorLocation(FVector(Head.X, Head.Y + S.StartDistance, E->GetActorLocation().Z));
        E->SetActorRotation(FRotator(0.0, -90.0, 0.0));
        E->StrikeIndex = I;
        E->MeleeClock = -0.01f;
        const FName Bone(S.StrikeBone);
        const auto Gap = [&]
        {
            const FVector Aim = Lead->GetHeadLocation();
            return FMath::PointDistToSegment(E->Body->GetSocketLocation(Bone), Aim, Aim - FVector(0.0, 0.0, S.AimDrop));
        };
        const int32_t Hearts = Lead->HeartsLeft;
        double HitAt = -1.0;
        double GapAtStart = -1.0;
        double NearestInWindow = 1e9;
        double DistanceAtHitTime = -1.0;
        bool bStarted = false;
        for (int32_t Frame = 0; Frame < 200 && !(bStarted && E->MeleeClock < 0.f); ++Frame)
        {
            Game().Step(1);
            if (!bStarted && E->MeleeClock >= 0.f)
            {
                bStarted = true;
                GapAtStart = Gap();
            }
            if (bStarted && E->MeleeClock >= S.HitTime - 0.08f && E->MeleeClock <= S.HitTime + 0.14f)
            {
                NearestInWindow = std::min(NearestInWindow, Gap());
            }
            if (bStarted && DistanceAtHitTime < 0.0 && E->MeleeClock >= S.HitTime)
            {
                DistanceAtHitTime = FlatDistance(E->GetActorLocation(), Lead->GetHeadLocation());
            }
            if (HitAt < 0.0 && Lead->HeartsLeft < Hearts)
            {
                HitAt = E->MeleeClock;
            }
        }
        ASSERT_TRUE(bStarted);
        EXPECT_NEAR(DistanceAtHitTime, S.LungeStart >= 0.f ? S.StrikeDistance : S.StartDistance, 3.0);
        EXPECT_GT(GapAtStart, 30.0) << "the strike starts from the guard";
        EXPECT_LT(NearestInWindow, 30.0) << "the striking bone reaches the aim inside the window";
        if (HitAt < 0.0)
        {
            ADD_FAILURE() << "the strike never landed";
            continue;
        }
        EXPECT_GE(HitAt, S.HitTime - 0.08 - 0.02);
        EXPECT_LE(HitAt, S.HitTime + 0.14 + 0.02);
        EXPECT_EQ(Lead->HeartsLeft, Hearts - 1) << "a strike lands once";
        EXPECT_NEAR(E->MeleeClock, -S.Recovery, 0.02) << "then he pauses for the recovery";
    }
}

// Without any strike clip a brawler throws the classic punch, which lands once inside its fixed
// window (0.48 to 0.75 s) from 68 cm.
TEST_F(FCloseCombat, WithoutStrikeClipsTheClassicPunchLandsInItsWindow)
{
    RollTake(EnemyJson("Brawler", 0.0, 400.0, -90.0, R"("bCloseCombat": true, "WeaponType": "None")"));
    ARBLEnemy* E = Enemy("Brawler");
    ARBLPlayerPawn* Lead = Pawn();
    ASSERT_TRUE(E && Lead && E->PunchAttackAnim);
    E->StrikeAnims = {};
    const FVector Head = Lead->GetHeadLocation();
    E->SetActorLocation(FVector(Head.X, Head.Y + 68.0, E->GetActorLocation().Z));
    E->SetActorRotation(FRotator(0.0, -90.0, 0.0));
    E->StrikeIndex = -1;
    E->MeleeClock = -0.01f;
    const int32_t Hearts = Lead->HeartsLeft;
    double HitAt = -1.0;
    bool bStarted = false;
    for (int32_t Frame = 0; Frame < 120 && !(bStarted && E->MeleeClock < 0.f); ++Frame)
    {
        Game().Step(1);
        bStarted = bStarted || E->MeleeClock >= 0.f;
        if (HitAt < 0.0 && Lead->HeartsLeft < Hearts)
        {
            HitAt = E->MeleeClock;
        }
    }
    ASSERT_TRUE(bStarted);
    EXPECT_GE(HitAt, 0.48 - 0.02) << "the punch landed";
    EXPECT_LE(HitAt, 0.75 + 0.02);
    EXPECT_EQ(Lead->HeartsLeft, Hearts - 1);
    EXPECT_NEAR(E->MeleeClock, -0.7f, 0.02f);
}

// The lead's katana swung into the fighter's blade before the OVERHEAD CUT lands parries it: the
// swing strikes nothing else, the fighter pauses 1.1 s, the cut never lands and the lead is
// stepped 24 cm away from him in the dark of the clash.
TEST_F(FCloseCombat, TheLeadsKatanaSwungIntoTheBladeParriesTheCut)
{
    RollTake(EnemyJson("Fighter", 0.0, 400.0, -90.0, R"("bCloseCombat": true, "WeaponType": "Katana")"));
    ARBLEnemy* E = Enemy("Fighter");
    ARBLPlayerPawn* Lead = Pawn();
    ARBLGameMode* Mode = GameMode();
    // Out in the open, clear of the armoury's table beside the mark.
    Lead->SetActorLocation(Lead->GetActorLocation() + FVector(-500.0, 500.0, 0.0));
    const FVector Head = Lead->GetHeadLocation();
    E->SetActorLocation(FVector(Head.X, Head.Y + 202.0, E->GetActorLocation().Z));
    E->MeleeMoveIndex = 0;
    E->MeleeClock = -0.01f;
    while (E->MeleeClock < 0.3f)
    {
        Game().Step(1);
    }
    const int32_t Hearts = Lead->HeartsLeft;
    const int32_t Cuts = Mode->BladeCuts;
    E->UpdateMeleeWeapon(); // his blade as the pose stands now
    const FVector Mid = (E->BladeBase + E->BladeTip) * 0.5;
    const FVector Across(1.0, 0.0, 0.0);
    // A bat through the same place does not parry (it strikes the fighter's body or nothing).
    const float Clock = E->MeleeClock;
    Mode->HandleMeleeSwing(ERBLWeapon::Bat, Mid - Across * 8.0, Mid + Across * 8.0, Mid + Across * 8.0, Across * 500.0);
    EXPECT_FLOAT_EQ(E->MeleeClock, Clock) << "only a katana parries";
    const FVector Before = Lead->GetActorLocation();
    EXPECT_TRUE(Mode->HandleMeleeSwing(ERBLWeapon::Katana, Mid - Across * 40.0, Mid + Across * 40.0,
                                       Mid + Across * 40.0 - FVector(0.0, 0.0, 20.0), Across * 600.0));
    EXPECT_FLOAT_EQ(E->MeleeClock, -1.1f);
    EXPECT_TRUE(E->bStrikeResolved);
    EXPECT_EQ(Mode->BladeCuts, Cuts) << "a parried swing cuts nothing";
    EXPECT_TRUE(E->bAlive);
    Game().StepSeconds(1.0);
    EXPECT_EQ(Lead->HeartsLeft, Hearts) << "the parried cut never lands";
    const FVector Step = Lead->GetActorLocation() - Before;
    EXPECT_NEAR(Step.Y, -24.0, 1.0) << "stepped away from the fighter";
    EXPECT_NEAR(Step.X, 0.0, 1.0);
    EXPECT_FLOAT_EQ(Lead->ClashFlash, 0.f) << "the flash has cleared";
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
