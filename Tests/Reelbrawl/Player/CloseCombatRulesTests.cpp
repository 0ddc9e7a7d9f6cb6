#include "MeleeTestFixture.h"

#include "Cast/RBLEnemy.h"
#include "Cast/RBLMeleeRules.h"
#include "Player/RBLPlayerPawn.h"
#include "SceneFlow/RBLGameMode.h"

#include "World/StaticMeshComponent.h"

#include "Core/CommandLine.h"
#include "Core/MathUtil.h"
#include "Core/StringUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace
{
using FCloseCombatRules = FMeleeTest;

constexpr int32_t Hook = 2;

double FlatDistance(const FVector& A, const FVector& B)
{
    return FVector(A.X - B.X, A.Y - B.Y, 0.0).Size();
}

std::string Fighter(const char* Weapon, double Y = 400.0)
{
    return FMeleeTest::EnemyJson("Fighter", 0.0, Y, -90.0,
                                 std::string(R"("bCloseCombat": true, "WeaponType": ")") + Weapon + "\"");
}

// A unit vector at right angles to V.
FVector Across(const FVector& V)
{
    const FVector Side = FVector::CrossProduct(V.GetSafeNormal(), FVector(0.0, 0.0, 1.0));
    return Side.IsNearlyZero() ? FVector(1.0, 0.0, 0.0) : Side.GetSafeNormal();
}

// The lead's swing parries a fighter's blade only within 9 cm of it, while the fighter attacks or
// is less than 0.3 s from it, and only for a live fighter in the fight with his weapon.
TEST_F(FCloseCombatRules, TheLeadsSwingParriesWithinNineCentimetresFromAThirdOfASecondBefore)
{
    struct FCase
    {
        const char* Name;
        float Clock;
        double Gap; // cm between the lead's segment and the fighter's blade
        std::function<void(ARBLEnemy&)> Set;
        bool bParries;
    };
    const auto None = [](ARBLEnemy&) {};
    const FCase Cases[] = {
        {"mid-move, 8.5 cm off", 0.2f, 8.5, None, true},
        {"mid-move, 9.5 cm off", 0.2f, 9.5, None, false},
        {"0.29 s before the move", -0.29f, 3.0, None, true},
        {"0.31 s before the move", -0.31f, 3.0, None, false},
        {"a bystander", 0.2f, 3.0, [](ARBLEnemy& E) { E.bCivilian = true; }, false},
        {"a turncoat", 0.2f, 3.0, [](ARBLEnemy& E) { E.bTurncoat = true; }, false},
        {"out of the fight", 0.2f, 3.0, [](ARBLEnemy& E) { E.bOutOfFight = true; }, false},
        {"shut out", 0.2f, 3.0, [](ARBLEnemy& E) { E.bShutOut = true; }, false},
        {"his weapon lost", 0.2f, 3.0, [](ARBLEnemy& E) { E.bUnarmed = true; }, false},
        {"dead", 0.2f, 3.0, [](ARBLEnemy& E) { E.bAlive = false; }, false},
    };
    for (const FCase& C : Cases)
    {
        SCOPED_TRACE(C.Name);
        RollTake(Fighter("Katana", 150.0));
        ARBLEnemy* E = Enemy("Fighter");
        ARBLPlayerPawn* Lead = Pawn();
        ASSERT_TRUE(E && Lead);
        E->UpdateMeleeWeapon();
        const FVector Mid = (E->BladeBase + E->BladeTip) * 0.5;
        const FVector Axis = (E->BladeTip - E->BladeBase).GetSafeNormal();
        const FVector Off = Across(Axis);
        const FVector Along = FVector::CrossProduct(Axis, Off).GetSafeNormal();
        // The lead's blade crosses the fighter's at right angles, Gap away from its middle.
        const FVector From = Mid + Off * C.Gap - Along * 30.0;
        const FVector To = Mid + Off * C.Gap + Along * 30.0;
        C.Set(*E);
        E->MeleeClock = C.Clock;
        E->bStrikeResolved = false;
        EXPECT_EQ(E->TryParry(From, To, Lead), C.bParries);
        if (C.bParries)
        {
            EXPECT_FLOAT_EQ(E->MeleeClock, -1.1f) << "he pauses 1.1 s";
            EXPECT_TRUE(E->bStrikeResolved);
        }
        else
        {
            EXPECT_FLOAT_EQ(E->MeleeClock, C.Clock);
            EXPECT_FALSE(E->bStrikeResolved);
        }
    }
}

// A strike can be blocked from HitTime - 0.3 to HitTime + 0.14 of it, by a standing brawler in the
// fight who is not reeling, recovering, held or already resolved; the hand's sweep must come within
// its radius + 5 cm of the limb, which reaches 6 cm past the fist.
TEST_F(FCloseCombatRules, AStrikeIsBlockableInItsWindowWithinTheHandsRadiusPlusFive)
{
    RollTake(Fighter("None", 150.0));
    ARBLEnemy* E = Enemy("Fighter");
    ASSERT_TRUE(E);
    const FRBLStrikeDef& Jab = RBLGetStrikeDef(0);
    E->StrikeIndex = 0;
    E->bStrikeResolved = false;
    struct FWindow
    {
        float Clock;
        bool bBlockable;
    };
    for (const FWindow& W : {FWindow{Jab.HitTime - 0.31f, false}, FWindow{Jab.HitTime - 0.29f, true},
                             FWindow{Jab.HitTime + 0.13f, true}, FWindow{Jab.HitTime + 0.15f, false}})
    {
        E->MeleeClock = W.Clock;
        EXPECT_EQ(E->IsStrikeBlockable(), W.bBlockable) << W.Clock;
    }
    E->MeleeClock = Jab.HitTime;
    struct FGuard
    {
        const char* Name;
        std::function<void(ARBLEnemy&)> Set;
        std::function<void(ARBLEnemy&)> Undo;
    };
    const FGuard Guards[] = {
        {"resolved", [](ARBLEnemy& X) { X.bStrikeResolved = true; }, [](ARBLEnemy& X) { X.bStrikeResolved = false; }},
        {"already blocked", [](ARBLEnemy& X) { X.BlockedTime = 0.f; }, [](ARBLEnemy& X) { X.BlockedTime = -1.f; }},
        {"recovering", [](ARBLEnemy& X) { X.RecoverTime = 0.1f; }, [](ARBLEnemy& X) { X.RecoverTime = 0.f; }},
        {"reeling", [](ARBLEnemy& X) { X.StaggerTime = 0.1f; }, [](ARBLEnemy& X) { X.StaggerTime = 0.f; }},
        {"knocked down", [](ARBLEnemy& X) { X.KnockdownTime = 0.f; }, [](ARBLEnemy& X) { X.KnockdownTime = -1.f; }},
        {"in a grab move", [](ARBLEnemy& X) { X.CurrentGrabMove = ERBLGrabMove::ArmBar; },
         [](ARBLEnemy& X) { X.CurrentGrabMove = ERBLGrabMove::None; }},
        {"passive", [](ARBLEnemy& X) { X.bPassive = true; }, [](ARBLEnemy& X) { X.bPassive = false; }},
        {"a bystander", [](ARBLEnemy& X) { X.bCivilian = true; }, [](ARBLEnemy& X) { X.bCivilian = false; }},
        {"a turncoat", [](ARBLEnemy& X) { X.bTurncoat = true; }, [](ARBLEnemy& X) { X.bTurncoat = false; }},
        {"no strike", [](ARBLEnemy& X) { X.StrikeIndex = -1; }, [](ARBLEnemy& X) { X.StrikeIndex = 0; }},
        {"out of the fight", [](ARBLEnemy& X) { X.bOutOfFight = true; }, [](ARBLEnemy& X) { X.bOutOfFight = false; }},
        {"shut out", [](ARBLEnemy& X) { X.bShutOut = true; }, [](ARBLEnemy& X) { X.bShutOut = false; }},
        {"cut from the scene", [](ARBLEnemy& X) { X.bCut = true; }, [](ARBLEnemy& X) { X.bCut = false; }},
        {"dead", [](ARBLEnemy& X) { X.bAlive = false; }, [](ARBLEnemy& X) { X.bAlive = true; }},
        {"ragdolling", [](ARBLEnemy& X) { X.bRagdoll = true; }, [](ARBLEnemy& X) { X.bRagdoll = false; }},
        {"not in close combat", [](ARBLEnemy& X) { X.bCloseCombat = false; },
         [](ARBLEnemy& X) { X.bCloseCombat = true; }},
        {"armed with a katana",
         [](ARBLEnemy& X)
         {
             X.WeaponType = ERBLWeapon::Katana;
             X.bUnarmed = false;
         },
         [](ARBLEnemy& X) { X.WeaponType = ERBLWeapon::None; }},
    };
    for (const FGuard& G : Guards)
    {
        G.Set(*E);
        EXPECT_FALSE(E->IsStrikeBlockable()) << G.Name;
        G.Undo(*E);
        EXPECT_TRUE(E->IsStrikeBlockable()) << G.Name << " undone";
    }
    // The hand's sweep crosses the limb's line past the fist: the blocking part ends 6 cm past it.
    const FVector Limb = E->Body->GetSocketLocation("lowerarm_l");
    const FVector Fist = E->Body->GetSocketLocation("hand_l");
    const FVector Axis = (Fist - Limb).GetSafeNormal();
    const FVector Side = Across(Axis);
    const float Radius = 7.f;
    for (const double Past : {6.0 + Radius + 5.2, 6.0 + Radius + 4.8}) // the far one first: a block ends the window
    {
        const FVector At = Fist + Axis * Past;
        EXPECT_EQ(E->TryBlockPunch(At - Side * 20.0, At + Side * 20.0, Radius, 1), Past < 6.0 + Radius + 5.0)
            << Past << " cm past the fist";
    }
    EXPECT_FLOAT_EQ(E->BlockedTime, 0.f) << "the near sweep blocked";
}

// Without the blocked clips the recoil is procedural: held 0.1 s, pushed back 75 cm for a punch or
// 95 cm for a kick (all of it after 0.42 or 0.5 s), 0.85 s in all, then a 0.35 s pause and the
// next strike.
TEST_F(FCloseCombatRules, WithoutClipsABlockedStrikeRecoilsSeventyFiveOrNinetyFiveCentimetres)
{
    struct FCase
    {
        int32_t Strike;
        const char* Limb;
        const char* Bone;
        double Back;
        double Full; // s into the recoil when all of it is done
    };
    for (const FCase& C : {FCase{0, "lowerarm_l", "hand_l", 75.0, 0.42}, FCase{4, "calf_r", "foot_r", 95.0, 0.5}})
    {
        SCOPED_TRACE(C.Bone);
        RollTake(Fighter("None", 400.0));
        ARBLEnemy* E = Enemy("Fighter");
        ARBLPlayerPawn* Lead = Pawn();
        ASSERT_TRUE(E && Lead);
        const FRBLStrikeDef& S = RBLGetStrikeDef(C.Strike);
        E->BlockedAnims = {};
        const FVector Head = Lead->GetHeadLocation();
        E->SetActorLocation(FVector(Head.X, Head.Y + S.StartDistance, E->GetActorLocation().Z));
        E->StrikeIndex = C.Strike;
        E->MeleeClock = -0.01f;
        while (E->MeleeClock < S.HitTime - 0.2f)
        {
            Game().Step(1);
        }
        ASSERT_TRUE(E->IsStrikeBlockable());
        const FVector Mid = (E->Body->GetSocketLocation(C.Limb) + E->Body->GetSocketLocation(C.Bone)) * 0.5;
        ASSERT_TRUE(E->TryBlockPunch(Mid - FVector(30.0, 0.0, 0.0), Mid + FVector(30.0, 0.0, 0.0), 7.f, 1));
        EXPECT_EQ(E->bBlockedKick, C.Strike == 4);
        const FVector Start = E->GetActorLocation();
        const int32_t Count = E->StrikeCount;
        float LastBlocked = 0.f;
        int32_t Checked = 0;
        for (int32_t Frame = 0; Frame < 120 && E->BlockedTime >= 0.f; ++Frame)
        {
            Game().Step(1);
            if (E->BlockedTime < 0.f)
            {
                break;
            }
            LastBlocked = E->BlockedTime;
            // Eased out: (1 - (1 - s)^2) of the way, s the share of the recoil's time gone.
            const double Share = std::clamp((E->BlockedTime - 0.1) / C.Full, 0.0, 1.0);
            const double Want = C.Back * (1.0 - (1.0 - Share) * (1.0 - Share));
            EXPECT_NEAR(E->GetActorLocation().Y - Start.Y, Want, 0.5) << "at " << E->BlockedTime << " s";
            EXPECT_NEAR(E->GetActorLocation().X, Start.X, 0.5) << "straight back from the lead";
            ++Checked;
        }
        EXPECT_GT(Checked, 50);
        EXPECT_NEAR(LastBlocked, 0.95f, 0.02f) << "the recoil lasts 0.85 s after the hold";
        EXPECT_NEAR(E->MeleeClock, -0.35f, 0.02f);
        EXPECT_EQ(E->StrikeCount, Count + 1);
    }
}

// Pausing out of reach, a fighter walks in at 240 cm/s and turns toward the lead at 200 degrees a
// second; a pause that runs out more than 8 cm beyond his reach makes him look again 0.05 s later,
// one within 8 cm starts the move.
TEST_F(FCloseCombatRules, HeWalksInAt240AndStartsOnlyWithinEightCentimetresOfHisReach)
{
    RollTake(Fighter("None", 400.0));
    ARBLEnemy* E = Enemy("Fighter");
    ARBLPlayerPawn* Lead = Pawn();
    ASSERT_TRUE(E && Lead);
    const FVector Head = Lead->GetHeadLocation();
    E->StrikeIndex = Hook; // reach 68, no lunge
    E->MeleeClock = -5.f;
    E->SetActorLocation(FVector(Head.X, Head.Y + 400.0, E->GetActorLocation().Z));
    E->SetActorRotation(FRotator(0.0, 0.0, 0.0)); // 90 degrees off the lead
    Game().StepSeconds(0.25);
    EXPECT_NEAR(FlatDistance(E->GetActorLocation(), Head), 400.0 - 240.0 * 0.25, 6.0);
    EXPECT_NEAR(FRotator::NormalizeAxis(E->GetActorRotation().Yaw), -50.0, 4.0) << "200 degrees a second";
    Game().StepSeconds(1.5);
    EXPECT_NEAR(FlatDistance(E->GetActorLocation(), Head), 68.0, 2.0) << "he stops at his reach";

    for (const double Beyond : {7.0, 9.0})
    {
        SCOPED_TRACE(Beyond);
        E->SetActorLocation(FVector(Head.X, Head.Y + 68.0 + Beyond, E->GetActorLocation().Z));
        E->SetActorRotation(FRotator(0.0, -90.0, 0.0));
        E->StrikeIndex = Hook;
        E->MeleeClock = -0.001f;
        Game().Step(1);
        if (Beyond < 8.0)
        {
            EXPECT_FLOAT_EQ(E->MeleeClock, 0.f) << "the move starts";
            Game().Step(1);
            EXPECT_GT(E->MeleeClock, 0.f);
        }
        else
        {
            EXPECT_FLOAT_EQ(E->MeleeClock, -0.05f) << "he looks again in 0.05 s";
        }
        E->MeleeClock = -5.f;
    }
}

// A lunging move with a wall in the way of its lunge is given up for one chosen for 20 cm: the
// brawler's JUMP KICK for the HOOK or the ROUND KICK, the katana fighter's OVERHEAD CUT for the
// THRUST; with the way clear the move starts.
TEST_F(FCloseCombatRules, ALungeWithoutRoomIsGivenUpForAMoveFromNearBy)
{
    const std::string Wall = R"({ "class": "StaticMeshActor", "name": "Wall", "location": [0, 150, 100],
        "scale": [3, 0.1, 2], "components": { "StaticMeshComponent0": { "StaticMesh": "/Engine/BasicShapes/Cube.Cube" } } })";
    struct FCase
    {
        const char* Weapon;
        int32_t Move;
        bool bWall;
    };
    for (const FCase& C : {FCase{"None", RBLJumpKick, true}, FCase{"None", RBLJumpKick, false},
                           FCase{"Katana", 0, true}, FCase{"Katana", 0, false}})
    {
        SCOPED_TRACE(testing::Message() << C.Weapon << (C.bWall ? " walled" : " clear"));
        const bool bArmed = std::string(C.Weapon) == "Katana";
        RollTake(Fighter(C.Weapon, 600.0) + (C.bWall ? ",\n" + Wall : std::string()));
        ARBLEnemy* E = Enemy("Fighter");
        ARBLPlayerPawn* Lead = Pawn();
        ASSERT_TRUE(E && Lead);
        const FVector Head = Lead->GetHeadLocation();
        const float Start = bArmed ? RBLGetMeleeWeaponDef(0).Moves[static_cast<size_t>(C.Move)].StartDistance
                                   : RBLGetStrikeDef(C.Move).StartDistance;
        E->SetActorLocation(FVector(Head.X, Head.Y + Start, E->GetActorLocation().Z));
        E->SetActorRotation(FRotator(0.0, -90.0, 0.0));
        (bArmed ? E->MeleeMoveIndex : E->StrikeIndex) = C.Move;
        E->MeleeClock = -0.001f;
        Game().Step(1);
        if (!C.bWall)
        {
            EXPECT_FLOAT_EQ(E->MeleeClock, 0.f) << "the move starts";
            continue;
        }
        EXPECT_FLOAT_EQ(E->MeleeClock, -0.05f);
        if (bArmed)
        {
            EXPECT_EQ(E->MeleeMoveIndex, 3) << "the THRUST";
        }
        else
        {
            EXPECT_TRUE(E->StrikeIndex == Hook || E->StrikeIndex == 4) << E->StrikeIndex;
        }
    }
}
// Only a close-combat fighter who still has his katana or bat fights with it: one who lost it, or
// a man who carries one outside close combat, has no armed kit and keeps his blade hidden; the one
// who lost it fights on with the brawler's strikes.
TEST_F(FCloseCombatRules, OnlyAFighterWhoStillHasHisBladeFightsWithIt)
{
    RollTake(Fighter("Katana", 400.0) + ",\n" +
             EnemyJson("Carrier", 300.0, 400.0, -90.0, R"("bCloseCombat": false, "WeaponType": "Bat")"));
    ARBLEnemy* E = Enemy("Fighter");
    ARBLEnemy* Carrier = Enemy("Carrier");
    ASSERT_TRUE(E && Carrier);
    EXPECT_EQ(E->GetMeleeWeaponIndex(), 0);
    ASSERT_NE(E->ArmedLoopAnims[3], nullptr);
    EXPECT_EQ(E->GetGuardAnim(), E->ArmedLoopAnims[3]) << "the katana guard";
    EXPECT_EQ(Carrier->GetMeleeWeaponIndex(), -1) << "not in close combat";
    EXPECT_NE(Carrier->GetGuardAnim(), Carrier->ArmedLoopAnims[8]) << "no bat guard";
    Carrier->UpdateMeleeWeapon();
    EXPECT_TRUE(Carrier->MeleeWeapon->IsHiddenInGame());

    E->bUnarmed = true;
    EXPECT_EQ(E->GetMeleeWeaponIndex(), -1) << "his katana is lost";
    EXPECT_EQ(E->GetGuardAnim(), E->FightIdleAnim) << "the brawler's guard";
    EXPECT_FLOAT_EQ(E->GetMeleeStartDistance(), 120.f);
    E->UpdateMeleeWeapon();
    EXPECT_TRUE(E->MeleeWeapon->IsHiddenInGame());
    // He keeps a brawler's reach: the HOOK's 68 cm.
    ARBLPlayerPawn* Lead = Pawn();
    const FVector Head = Lead->GetHeadLocation();
    E->StrikeIndex = Hook;
    E->MeleeClock = -5.f;
    E->SetActorLocation(FVector(Head.X, Head.Y + 150.0, E->GetActorLocation().Z));
    Game().StepSeconds(1.0);
    EXPECT_NEAR(FlatDistance(E->GetActorLocation(), Head), 68.0, 2.0);
}
// With the switch RBLClassicMelee a katana fighter has no moves: he keeps 120 cm, holds his 85 cm
// blade at 35 degrees between swings and brings it from 65 degrees down to -30 between 0.45 s and
// 0.73 s; the swing lasts 1 s and he rests 0.7 s.
TEST_F(FCloseCombatRules, WithClassicMeleeTheKatanaSwingsOnFixedTimes)
{
    const std::string Saved = FCommandLine::Get();
    FCommandLine::Set("-RBLClassicMelee");
    RollTake(Fighter("Katana", 400.0));
    FCommandLine::Set(Saved.c_str());
    ARBLEnemy* E = Enemy("Fighter");
    ARBLPlayerPawn* Lead = Pawn();
    ASSERT_TRUE(E && Lead);
    ASSERT_TRUE(E->IsClassicMelee());
    EXPECT_EQ(E->MeleeMoveIndex, -1) << "no move clips";
    const auto Pitch = [E]
    {
        E->UpdateMeleeWeapon();
        const FVector Blade = E->BladeTip - E->BladeBase;
        EXPECT_NEAR(Blade.Size(), 85.0, 0.01);
        return FMath::RadiansToDegrees(std::asin(Blade.Z / Blade.Size()));
    };
    EXPECT_NEAR(Pitch(), 35.0, 0.01) << "between swings";
    const FVector Head = Lead->GetHeadLocation();
    E->SetActorLocation(FVector(Head.X, Head.Y + 120.0, E->GetActorLocation().Z));
    E->SetActorRotation(FRotator(0.0, -90.0, 0.0));
    E->MeleeClock = -0.01f;
    bool bStarted = false;
    float LastClock = 0.f;
    for (int32_t Frame = 0; Frame < 120 && !(bStarted && E->MeleeClock < 0.f); ++Frame)
    {
        Game().Step(1);
        bStarted = bStarted || E->MeleeClock >= 0.f;
        if (E->MeleeClock >= 0.f)
        {
            const float C = E->MeleeClock;
            LastClock = C;
            const double Want = 65.0 - 95.0 * std::clamp((C - 0.45) / 0.28, 0.0, 1.0);
            EXPECT_NEAR(Pitch(), Want, 0.01) << "at " << C << " s";
        }
    }
    ASSERT_TRUE(bStarted);
    EXPECT_GE(LastClock, 1.f - 0.02f);
    EXPECT_LT(LastClock, 1.f) << "the swing ends at 1 s";
    EXPECT_NEAR(E->MeleeClock, -0.7f, 0.02f);
    EXPECT_NEAR(FlatDistance(E->GetActorLocation(), Head), 120.0, 3.0) << "his reach";
}
// Out of reach in a pause, each kind of fighter walks in to his reach: a strike's or move's start
// distance, 68 cm for the classic punch; too near, he backs off to 10 cm inside it.
TEST_F(FCloseCombatRules, EachKindWalksInToItsReach)
{
    struct FCase
    {
        const char* Name;
        const char* Weapon;
        int32_t Row; // strike or move; -1 the classic punch
        double Reach;
    };
    for (const FCase& C : {FCase{"HOOK", "None", Hook, 68.0}, FCase{"classic punch", "None", -1, 68.0},
                           FCase{"BAT SMASH", "Bat", 1, 130.0}, FCase{"JAB", "None", 0, 98.0}})
    {
        SCOPED_TRACE(C.Name);
        RollTake(Fighter(C.Weapon, 400.0));
        ARBLEnemy* E = Enemy("Fighter");
        ARBLPlayerPawn* Lead = Pawn();
        ASSERT_TRUE(E && Lead);
        const FVector Head = Lead->GetHeadLocation();
        if (std::string(C.Weapon) == "Bat")
        {
            E->MeleeMoveIndex = C.Row;
        }
        else
        {
            if (C.Row < 0)
            {
                E->StrikeAnims = {};
            }
            E->StrikeIndex = C.Row;
        }
        E->MeleeClock = -5.f;
        E->SetActorLocation(FVector(Head.X, Head.Y + 300.0, E->GetActorLocation().Z));
        Game().StepSeconds(1.5);
        EXPECT_NEAR(FlatDistance(E->GetActorLocation(), Head), C.Reach, 2.0);
        // Too near, he backs off to 10 cm inside his reach; the classic punch does not back off.
        E->MeleeClock = -5.f;
        E->SetActorLocation(FVector(Head.X, Head.Y + C.Reach - 40.0, E->GetActorLocation().Z));
        Game().StepSeconds(1.0);
        EXPECT_NEAR(FlatDistance(E->GetActorLocation(), Head), C.Row < 0 ? C.Reach - 40.0 : C.Reach - 10.0, 0.5);
    }
}

// The OVERHEAD CUT started at 202 cm lunges only from 0.17 s to its hit at 0.5 s, closing evenly to
// 145 cm; started nearer than 145 cm it does not lunge at all.
TEST_F(FCloseCombatRules, TheOverheadCutLungesFromItsLungeStartToItsHit)
{
    for (const double From : {202.0, 130.0})
    {
        SCOPED_TRACE(From);
        RollTake(Fighter("Katana", 400.0));
        ARBLEnemy* E = Enemy("Fighter");
        ARBLPlayerPawn* Lead = Pawn();
        ASSERT_TRUE(E && Lead);
        const FVector Head = Lead->GetHeadLocation();
        E->SetActorLocation(FVector(Head.X, Head.Y + From, E->GetActorLocation().Z));
        E->SetActorRotation(FRotator(0.0, -90.0, 0.0));
        E->MeleeMoveIndex = 0;
        E->MeleeClock = -0.001f;
        Game().Step(1);
        ASSERT_FLOAT_EQ(E->MeleeClock, 0.f);
        const double Start = FlatDistance(E->GetActorLocation(), Head);
        int32_t Frames = 0;
        while (E->MeleeClock >= 0.f && E->MeleeClock < 0.7f)
        {
            Game().Step(1);
            const double C = E->MeleeClock;
            const double D = FlatDistance(E->GetActorLocation(), Head);
            const double Want = Start <= 145.0 ? Start
                                : C < 0.17     ? Start
                                : C >= 0.5     ? 145.0
                                               : Start - (Start - 145.0) * (C - 0.17) / (0.5 - 0.17);
            EXPECT_NEAR(D, Want, 3.5) << "at " << C << " s"; // a frame's step of the lunge
            ++Frames;
        }
        EXPECT_GT(Frames, 35);
    }
}
// A blocked brawler recoiling toward a drop takes no step that leaves more than 12 cm of it under his
// feet: off a ledge 11 cm high he goes on, at a 13 cm one he stops at its edge.
TEST_F(FCloseCombatRules, TheRecoilStopsAtALedgeHigherThanTwelveCentimetres)
{
    for (const double Ledge : {11.0, 13.0})
    {
        SCOPED_TRACE(Ledge);
        // A platform from y 0 to y 100 under the lead and the brawler; beyond it the floor Ledge below.
        const std::string Platform = FStringUtil::Printf(
            R"({ "class": "StaticMeshActor", "name": "Platform", "location": [0, 50, %g], "scale": [4, 1, %g],
            "components": { "StaticMeshComponent0": { "StaticMesh": "/Engine/BasicShapes/Cube.Cube" } } })",
            Ledge / 2.0, Ledge / 100.0);
        RollTake(Fighter("None", 600.0) + ",\n" + Platform);
        ARBLEnemy* E = Enemy("Fighter");
        ARBLPlayerPawn* Lead = Pawn();
        ASSERT_TRUE(E && Lead);
        E->BlockedAnims = {};
        const FRBLStrikeDef& Kick = RBLGetStrikeDef(4);
        const double Lift = Ledge - E->GetActorLocation().Z + 92.0;
        Lead->SetActorLocation(Lead->GetActorLocation() + FVector(0.0, 10.0, Lift));
        Game().Step(1);
        const FVector Head = Lead->GetHeadLocation();
        E->SetActorLocation(FVector(Head.X, Head.Y + Kick.StartDistance, 92.0 + Ledge));
        E->SetActorRotation(FRotator(0.0, -90.0, 0.0));
        E->StrikeIndex = 4;
        E->MeleeClock = -0.01f;
        while (E->MeleeClock < Kick.HitTime - 0.2f)
        {
            Game().Step(1);
        }
        const FVector Mid = (E->Body->GetSocketLocation("calf_r") + E->Body->GetSocketLocation("foot_r")) * 0.5;
        ASSERT_TRUE(E->TryBlockPunch(Mid - FVector(30.0, 0.0, 0.0), Mid + FVector(30.0, 0.0, 0.0), 7.f, 1));
        for (int32_t Frame = 0; Frame < 120 && E->BlockedTime >= 0.f; ++Frame)
        {
            Game().Step(1);
        }
        const double Y = E->GetActorLocation().Y;
        if (Ledge < 12.0)
        {
            EXPECT_GT(Y, 100.0 + 20.0) << "he steps down off it";
        }
        else
        {
            EXPECT_LT(Y, 101.0) << "he stops at the edge";
            EXPECT_GT(Y, 95.0);
        }
    }
}
} // namespace
