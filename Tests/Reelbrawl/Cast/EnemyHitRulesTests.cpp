#include "CastTestFixture.h"

#include "Cast/RBLEnemy.h"
#include "Cast/RBLReactionMesh.h"
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLTimeSubsystem.h"

#include "Player/RBLWeaponPickup.h"

#include "Anim/AnimSequence.h"

#include "World/CapsuleComponent.h"
#include "World/PhysicsTypes.h"

#include "Core/RandomStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <tuple>

namespace
{
using FEnemyHitRules = FCastTest;

const FVector FromLead(1, 0, 0); // away from the lead at the origin, the way the enemy at +X faces him
const FVector Up(0, 0, 1);

// A unit vector in the X-Z plane (or X-Y with bSide) whose off-axis part is Off.
FVector Tilted(double Off, bool bSide = false)
{
    const double Along = std::sqrt(1.0 - Off * Off);
    return bSide ? FVector(Along, Off, 0) : FVector(Along, 0, Off);
}

float PhysicsScale(const ARBLEnemy& E)
{
    const URBLTimeSubsystem* Time = URBLTimeSubsystem::Get(&E);
    return Time ? Time->PhysicsScale : 1.f;
}

// A hit on a man at health Health, and what he is left with.
struct FHealthCase
{
    const char* Name;
    const char* Properties;
    int32_t Health; // before the hit
    std::function<void(ARBLEnemy&)> Hit;
    int32_t HealthAfter;
    bool bAlive;
};

// Every kind of hit kills when it takes the last point and not a point sooner; the boss's
// blade and blast take 4 and 5 while he has more, and finish him when he has no more.
TEST_F(FEnemyHitRules, TheLastPointKillsAndNotOneSooner)
{
    const auto Bullet = [](int32_t Damage, const char* Bone)
    { return [=](ARBLEnemy& E) { E.TakeBulletHit(Damage, HitAt(E, Bone), FromLead, nullptr); }; };
    const auto Katana = [](ARBLEnemy& E)
    { E.TakeMeleeHit(ERBLWeapon::Katana, E.Body->GetBoneLocation("spine_03"), FromLead * 300, Up); };
    const auto Blast = [](ARBLEnemy& E) { E.ApplyBlast(FVector::ZeroVector, 1.f); };
    const char* Boss = R"("bBoss": true, "MaxHealth": 9)";
    const char* Armor = R"("bArmored": true)";
    const FHealthCase Cases[] = {
        {"plain man, round of 2 on 3", "", 3, Bullet(2, "spine_03"), 1, true},
        {"plain man, round of 2 on 2", "", 2, Bullet(2, "spine_03"), 0, false},
        {"armour, round on 2", Armor, 2, Bullet(1, "spine_03"), 1, true},
        {"armour, round on 1", Armor, 1, Bullet(1, "spine_03"), 0, false},
        {"boss, round of 2 on 3", Boss, 3, Bullet(2, "spine_03"), 1, true},
        {"boss, round of 2 on 2", Boss, 2, Bullet(2, "spine_03"), 0, false},
        {"plain man, katana on 5", "", 5, Katana, 5, false},
        {"boss, katana on 5", Boss, 5, Katana, 1, true},
        {"boss, katana on 4", Boss, 4, Katana, 4, false},
        {"plain man, blast on 6", "", 6, Blast, 6, false},
        {"boss, blast on 6", Boss, 6, Blast, 1, true},
        {"boss, blast on 5", Boss, 5, Blast, 5, false},
    };
    for (const FHealthCase& C : Cases)
    {
        SCOPED_TRACE(C.Name);
        OpenStage(EnemyJson("Target", FVector(300, 0, 0), 180, C.Properties));
        RollTake();
        StartAction();
        ARBLEnemy* E = Enemy("Target");
        ASSERT_NE(E, nullptr);
        E->Health = C.Health;
        C.Hit(*E);
        EXPECT_EQ(E->Health, C.HealthAfter);
        EXPECT_EQ(E->bAlive, C.bAlive);
    }
}

// A hit that leaves an enemy standing: the timers it sets.
struct FTimerCase
{
    const char* Name;
    const char* Properties;
    std::function<void(ARBLEnemy&)> Before;
    std::function<void(ARBLEnemy&)> Hit;
    float ARBLEnemy::*Timer;
    float Expected;
};

TEST_F(FEnemyHitRules, TheTimersAHitSets)
{
    const auto Chest = [](ARBLEnemy& E) { E.TakeBulletHit(1, HitAt(E, "spine_03"), FromLead, nullptr); };
    const auto Set = [](float ARBLEnemy::*Timer, float Value) { return [=](ARBLEnemy& E) { E.*Timer = Value; }; };
    const auto Tase = [](ARBLEnemy& E) { E.Tase(); };
    const char* Boss = R"("bBoss": true, "MaxHealth": 9, "FirstShotDelay": 5)";
    const FTimerCase Cases[] = {
        {"armour staggers 0.2 s", R"("bArmored": true)", Set(&ARBLEnemy::StaggerTime, 0.f), Chest,
         &ARBLEnemy::StaggerTime, 0.2f},
        // a boss's new phase brings his next shot to 0.6 s at most
        {"boss phase, far shot", Boss, [](ARBLEnemy& E) { E.Health = 7, E.FireTimer = 3.f; }, Chest,
         &ARBLEnemy::FireTimer, 0.6f},
        {"boss phase, near shot", Boss, [](ARBLEnemy& E) { E.Health = 7, E.FireTimer = 0.2f; }, Chest,
         &ARBLEnemy::FireTimer, 0.2f},
        {"boss, no new phase", Boss, [](ARBLEnemy& E) { E.Health = 9, E.FireTimer = 3.f; }, Chest,
         &ARBLEnemy::FireTimer, 3.f},
        // a tased boss recovers for 0.7 s at least
        {"tased boss", Boss, Set(&ARBLEnemy::RecoverTime, 0.f), Tase, &ARBLEnemy::RecoverTime, 0.7f},
        {"tased boss recovering longer", Boss, Set(&ARBLEnemy::RecoverTime, 1.f), Tase, &ARBLEnemy::RecoverTime, 1.f},
    };
    for (const FTimerCase& C : Cases)
    {
        SCOPED_TRACE(C.Name);
        OpenStage(EnemyJson("Target", FVector(300, 0, 0), 180, C.Properties));
        RollTake();
        StartAction();
        ARBLEnemy* E = Enemy("Target");
        ASSERT_NE(E, nullptr);
        ASSERT_FALSE(E->HitAnims.empty());
        C.Before(*E);
        C.Hit(*E);
        EXPECT_TRUE(E->bAlive);
        EXPECT_FLOAT_EQ(E->*C.Timer, C.Expected);
    }
}

TEST_F(FEnemyHitRules, ArmorBendsUnderARoundAtSixTenthsOfAPlainMan)
{
    OpenStage(EnemyJson("Plain", FVector(300, 0, 0), 180, R"("MaxHealth": 5)") + ",\n" +
              EnemyJson("Armour", FVector(300, 200, 0), 180, R"("bArmored": true)"));
    RollTake();
    StartAction();
    ARBLEnemy* Plain = Enemy("Plain");
    ARBLEnemy* Armor = Enemy("Armour");
    Plain->TakeBulletHit(1, HitAt(*Plain, "head"), FromLead, nullptr);
    Armor->TakeBulletHit(1, HitAt(*Armor, "head"), FromLead, nullptr);
    const std::vector<FRBLHitBone>& P = Plain->Body->HitBones;
    const std::vector<FRBLHitBone>& A = Armor->Body->HitBones;
    ASSERT_FALSE(P.empty());
    ASSERT_EQ(P.size(), A.size());
    for (size_t I = 0; I < P.size(); ++I)
    {
        EXPECT_EQ(P[I].Bone, A[I].Bone);
        EXPECT_NEAR(A[I].Rotation.GetAngle(), P[I].Rotation.GetAngle() * 0.6, 1e-4) << P[I].Bone.ToString();
    }
}

// What a hit sends flying: the velocity of one of the body's bones right after it, per unit of
// the physics scale. Worked from the rules: punch strength clamp(0.6 |v|, 130, 230), x1.2 heavy;
// a bat or a bottle swings at 1.4 x the hand; a death pushes the pelvis by 0.12 of its strength
// (0.5 and the lift with a lift).
struct FFlightCase
{
    const char* Name;
    std::function<void(ARBLEnemy&)> Before;
    std::function<void(ARBLEnemy&)> Hit;
    const char* Bone;
    std::function<FVector(const ARBLEnemy&)> Expected;
};

TEST_F(FEnemyHitRules, WhatEachHitSendsFlying)
{
    const auto None = [](ARBLEnemy&) {};
    const auto Corpse = [](ARBLEnemy& E)
    {
        E.Die(FromLead, 85.f, "spine_03", false, 0.f, true);
        E.Body->SetAllPhysicsLinearVelocity(FVector::ZeroVector);
    };
    const auto DoubledOver = [](ARBLEnemy& E)
    {
        E.bStunned = true;
        E.RecoverTime = 1.f;
    };
    const auto Punch = [](const FVector& Velocity)
    { return [=](ARBLEnemy& E) { E.TakePunch(E.Body->GetBoneLocation("head"), Velocity, false, "head"); }; };
    const auto PunchAt = [](const char* Bone, const FVector& Velocity)
    { return [=](ARBLEnemy& E) { E.TakePunch(E.Body->GetBoneLocation(Bone), Velocity, false, Bone); }; };
    const auto Melee = [](ERBLWeapon Kind, const char* Bone, const FVector& Velocity)
    { return [=](ARBLEnemy& E) { E.TakeMeleeHit(Kind, E.Body->GetBoneLocation(Bone), Velocity, Up); }; };
    const auto Round = [](const FVector& Direction)
    { return [=](ARBLEnemy& E) { E.TakeBulletHit(1, HitAt(E, "spine_03"), Direction, nullptr); }; };
    const auto Blast = [](float Factor)
    { return [=](ARBLEnemy& E) { E.ApplyBlast(E.GetActorLocation() - FromLead * 200, Factor); }; };
    const auto Grab = [](ERBLGrabMove Move)
    {
        return [=](ARBLEnemy& E)
        {
            E.CurrentGrabMove = Move;
            E.GrabMoveAway = FromLead * 50;
            E.GrabMoveMotion = FVector(0, 300, 0);
            E.ResolveGrabMove();
        };
    };
    // A blow with no bone given, at the chest's X and Y and at a height about the neck.
    const auto PunchByNeck = [](double Above)
    {
        return [=](ARBLEnemy& E)
        {
            const FVector Chest = E.Body->GetBoneLocation("spine_03");
            const FVector At(Chest.X, Chest.Y, E.Body->GetBoneLocation("neck_01").Z + Above);
            E.TakePunch(At, FromLead * 300, false, FName());
        };
    };
    const auto Is = [](const FVector& V) { return [=](const ARBLEnemy&) { return V; }; };
    const FFlightCase Cases[] = {
        // fists: a jab throws the body along the blow at 0.65 of its strength
        {"jab", None, Punch(FromLead * 300), "pelvis", Is(FVector(117, 0, 0))},
        {"soft jab at the floor strength 130", None, Punch(FromLead * 150), "pelvis", Is(FVector(84.5, 0, 0))},
        {"bottle to the head", None, Melee(ERBLWeapon::Bottle, "head", FromLead * 200), "pelvis",
         Is(FVector(109.2, 0, 0))},
        {"bat to the head", None, Melee(ERBLWeapon::Bat, "head", FromLead * 200), "pelvis", Is(FVector(131.04, 0, 0))},
        // an uppercut climbs more than 0.45 up: 0.45 of the strength back (0.95 doubled over), 220 up
        {"blow 0.44 up is a jab", None, Punch(Tilted(0.44) * 300), "pelvis", Is(FVector(117, 0, 0))},
        {"blow 0.46 up is an uppercut", None, Punch(Tilted(0.46) * 300), "pelvis", Is(FVector(81, 0, 220))},
        {"uppercut, the head", None, Punch(Tilted(0.46) * 300), "head", Is(FVector(81 + 60, 0, 220 + 20))},
        {"uppercut on a doubled-over man", DoubledOver, Punch(Tilted(0.46) * 300), "pelvis", Is(FVector(171, 0, 220))},
        // a hook crosses him more than 0.5 sideways: 1.45 of the strength along it, 45 back
        {"blow 0.49 across is a jab", None, Punch(Tilted(0.49, true) * 300), "pelvis",
         [](const ARBLEnemy&) { return (Tilted(0.49, true) + FromLead * 0.45).GetSafeNormal() * 117; }},
        {"blow 0.51 across is a hook", None, Punch(Tilted(0.51, true) * 300), "pelvis",
         [](const ARBLEnemy&) { return Tilted(0.51, true) * 180 * 1.45 + FromLead * 45; }},
        // with no bone given, a blow from 4 cm under the neck up is to the head
        {"blow 3.5 cm under the neck", None, PunchByNeck(-3.5), "pelvis", Is(FVector(117, 0, 0))},
        {"blow 4.5 cm under the neck", None, PunchByNeck(-4.5), "pelvis", Is(FVector(180 * 0.12, 0, 0))},
        // legs: a fall of strength 110 and the pelvis pushed back and down
        {"punch to the calf", None, PunchAt("calf_l", FromLead * 300), "pelvis", Is(FVector(110 * 0.12 + 65, 0, -45))},
        {"punch to the thigh", None, PunchAt("thigh_r", FromLead * 300), "pelvis",
         Is(FVector(110 * 0.12 + 65, 0, -45))},
        {"rising blow to the calf", None, PunchAt("calf_l", Tilted(0.46) * 300), "pelvis",
         Is(FVector(110 * 0.12 + 65, 0, -45))},
        {"sideways blow to the calf", None, PunchAt("calf_l", Tilted(0.51, true) * 300), "pelvis",
         [](const ARBLEnemy&)
         { return (Tilted(0.51, true) + FromLead * 0.45).GetSafeNormal() * 110 * 0.12 + FVector(65, 0, -45); }},
        // a blow to the belly on the last point: half the strength, the head thrown back and down
        {"belly blow on the last point, pelvis", [](ARBLEnemy& E) { E.Health = 1; },
         PunchAt("spine_01", FromLead * 300), "pelvis", Is(FVector(90 * 0.12, 0, 0))},
        {"belly blow on the last point, head", [](ARBLEnemy& E) { E.Health = 1; }, PunchAt("spine_01", FromLead * 300),
         "head", Is(FVector(90 * 0.75 + 70, 0, -50))},
        // arms: the blow hangs the arm limp at 130; a heavy blow on the last point kills at 0.6
        {"left-arm punch", None, PunchAt("upperarm_l", FromLead * 300), "upperarm_l", Is(FVector(130, 0, 0))},
        {"heavy left-arm blow on the last point", [](ARBLEnemy& E) { E.Health = 1; },
         [](ARBLEnemy& E) { E.TakePunch(E.Body->GetBoneLocation("upperarm_l"), FromLead * 300, true, "upperarm_l"); },
         "pelvis", Is(FVector(180 * 1.2 * 0.6 * 0.12, 0, 0))},
        // blades and clubs kill at 130, the spear at 190
        {"knife", None, Melee(ERBLWeapon::Knife, "spine_03", FromLead * 300), "pelvis", Is(FVector(15.6, 0, 0))},
        {"spear", None, Melee(ERBLWeapon::Spear, "spine_03", FromLead * 300), "pelvis", Is(FVector(22.8, 0, 0))},
        {"killing round", [](ARBLEnemy& E) { E.Health = 1; }, Round(FromLead), "pelvis", Is(FVector(10.2, 0, 0))},
        {"armour's last point", [](ARBLEnemy& E) { E.bArmored = true, E.Health = 1; }, Round(FromLead), "pelvis",
         Is(FVector(10.2, 0, 0))},
        {"boss's last point", [](ARBLEnemy& E) { E.bBoss = true, E.Health = 1; }, Round(FromLead), "pelvis",
         Is(FVector(160 * 0.12, 0, 0))},
        // a round knocks a gunman down: 50 at the pelvis
        {"round to the thigh", [](ARBLEnemy& E) { E.Health = 5; },
         [](ARBLEnemy& E) { E.TakeBulletHit(1, HitAt(E, "thigh_l"), FromLead, nullptr); }, "pelvis",
         Is(FVector(50, 0, 0))},
        {"round to the thigh, the thigh", [](ARBLEnemy& E) { E.Health = 5; },
         [](ARBLEnemy& E) { E.TakeBulletHit(1, HitAt(E, "thigh_l"), FromLead, nullptr); }, "thigh_l",
         Is(FVector(240, 0, 0))},
        {"round to the thigh, the chest", [](ARBLEnemy& E) { E.Health = 5; },
         [](ARBLEnemy& E) { E.TakeBulletHit(1, HitAt(E, "thigh_l"), FromLead, nullptr); }, "spine_03",
         Is(FVector(-70, 0, 0))},
        // corpses: a round pushes 35, a blade 75, never up
        {"round into a corpse", Corpse, Round(Tilted(0.8)), "spine_03", Is(FVector(21, 0, 0))},
        {"blade into a corpse", Corpse, Melee(ERBLWeapon::Knife, "spine_03", Tilted(0.8) * 300), "spine_03",
         Is(FVector(45, 0, 0))},
        {"bat into a corpse", Corpse, Melee(ERBLWeapon::Bat, "spine_03", Tilted(0.8) * 300), "spine_03",
         Is(FVector(45, 0, 0))},
        // blasts: a man dies at 300 with 120 of lift per unit of the factor, a corpse takes 100 and 35
        {"blast, full", None, Blast(1.f), "pelvis", Is(FVector(150, 0, 120))},
        {"blast, half", None, Blast(0.5f), "pelvis", Is(FVector(75, 0, 60))},
        {"blast on a corpse", Corpse, Blast(0.5f), "pelvis", Is(FVector(50, 0, 17.5))},
        {"pushed over", None, [](ARBLEnemy& E) { E.PushBody(FromLead); }, "pelvis", Is(FVector(85 * 0.12, 0, 0))},
        // grab moves' falls, along the move's away direction H
        {"neck snap", None, Grab(ERBLGrabMove::NeckSnap), "pelvis", Is(FVector(70 * 0.12, 0, 0))},
        {"tackle", None, Grab(ERBLGrabMove::Tackle), "pelvis", Is(FVector(330 * 1.12, 0, 0))},
        {"leg bar", None, Grab(ERBLGrabMove::LegBar), "pelvis", Is(FVector(110 * 0.12, 0, 0))},
        {"foot sweep", None, Grab(ERBLGrabMove::FootSweep), "pelvis", Is(FVector(-150 * 0.12, 0, 0))},
        {"wrist throw", None, Grab(ERBLGrabMove::WristThrow), "pelvis",
         [](const ARBLEnemy& E)
         { return (FromLead * 0.4 + E.GetActorRightVector()).GetSafeNormal() * 330 * 0.5 + Up * 260; }},
        {"wrist throw, head", None, Grab(ERBLGrabMove::WristThrow), "head",
         [](const ARBLEnemy& E)
         {
             const FVector S = E.GetActorRightVector();
             return (FromLead * 0.4 + S).GetSafeNormal() * 330 * 0.75 + Up * 130 + S * 520 + Up * 240;
         }},
        {"wrist throw, feet", None, Grab(ERBLGrabMove::WristThrow), "foot_r",
         [](const ARBLEnemy& E) { return E.GetActorRightVector() * -520 + Up * 380; }},
        {"wrist throw, left foot", None, Grab(ERBLGrabMove::WristThrow), "foot_l",
         [](const ARBLEnemy& E) { return E.GetActorRightVector() * -520 + Up * 380; }},
        {"foot sweep, the other foot", None, Grab(ERBLGrabMove::FootSweep), "foot_r", Is(FVector(120, 0, 320))},
        {"foot sweep, head", None, Grab(ERBLGrabMove::FootSweep), "head", Is(FVector(-150 * 0.75, 0, -520))},
        {"hip toss", None, Grab(ERBLGrabMove::HipToss), "pelvis", Is(FVector(0, 410, 250))},
    };
    for (const FFlightCase& C : Cases)
    {
        SCOPED_TRACE(C.Name);
        OpenStage(EnemyJson("Target", FVector(300, 0, 0), 180, ""));
        RollTake();
        StartAction();
        ARBLEnemy* E = Enemy("Target");
        ASSERT_NE(E, nullptr);
        C.Before(*E);
        C.Hit(*E);
        ASSERT_TRUE(E->Body->IsSimulatingPhysics(C.Bone));
        const FVector V = E->Body->GetPhysicsLinearVelocity(C.Bone) / PhysicsScale(*E);
        const FVector Expected = C.Expected(*E);
        EXPECT_NEAR(V.X, Expected.X, 0.05);
        EXPECT_NEAR(V.Y, Expected.Y, 0.05);
        EXPECT_NEAR(V.Z, Expected.Z, 0.05);
    }
}

// The spin a blow to the head gives the body (rad/s per unit of the physics scale).
TEST_F(FEnemyHitRules, TheSpinOfEachBlowToTheHead)
{
    const std::pair<const char*, FVector> Cases[] = {
        // jab and uppercut: 1.2 about the blow's side axis (here +Y for a blow along +X)
        {"jab", FromLead * 300},
        {"uppercut", Tilted(0.46) * 300},
        // hook: 0.8 about the side axis and 1.8 about the vertical, turning him the way it goes
        {"hook toward his left", Tilted(0.51, true) * 300},
        {"hook toward his right", Tilted(-0.51, true) * 300},
    };
    const FVector Expected[] = {
        FVector(0, 1.2, 0),
        FVector(0, 1.2, 0),
        FVector::CrossProduct(Up, Tilted(0.51, true)) * 0.8 - Up * 1.8,
        FVector::CrossProduct(Up, Tilted(-0.51, true)) * 0.8 + Up * 1.8,
    };
    for (int32_t I = 0; I < 4; ++I)
    {
        SCOPED_TRACE(Cases[I].first);
        OpenStage(EnemyJson("Target", FVector(300, 0, 0), 180, ""));
        RollTake();
        StartAction();
        ARBLEnemy* E = Enemy("Target");
        E->TakePunch(E->Body->GetBoneLocation("head"), Cases[I].second, false, "head");
        const FVector W = E->Body->GetPhysicsAngularVelocityInRadians("pelvis") / PhysicsScale(*E);
        EXPECT_NEAR(W.X, Expected[I].X, 1e-3);
        EXPECT_NEAR(W.Y, Expected[I].Y, 1e-3);
        EXPECT_NEAR(W.Z, Expected[I].Z, 1e-3);
    }
}

// A hooked head snaps round, 65 degrees at most, for 0.5 s: in over the first 0.08 s, held,
// out over 0.3..0.5 s (smooth steps).
TEST_F(FEnemyHitRules, AHookedHeadSnapsRoundForHalfASecond)
{
    // Both ways round.
    OpenStage(EnemyJson("Other", FVector(300, 0, 0), 180, ""));
    RollTake();
    ARBLEnemy* Other = Enemy("Other");
    const FQuat OtherHead = Other->Body->GetBoneQuaternion("head");
    Other->TakePunch(Other->Body->GetBoneLocation("head"), Tilted(-0.51, true) * 300, false, "head");
    EXPECT_NEAR(Other->HeadTurnRotation.AngularDistance(OtherHead), 1.134464, 1e-4) << "65 degrees the other way";

    OpenStage(EnemyJson("Target", FVector(300, 0, 0), 180, ""));
    RollTake();
    StartAction();
    ARBLEnemy* E = Enemy("Target");
    const FQuat Head = E->Body->GetBoneQuaternion("head");
    E->TakePunch(E->Body->GetBoneLocation("head"), Tilted(0.51, true) * 300, false, "head");
    ASSERT_TRUE(E->bHeadTurnActive);
    EXPECT_NEAR(E->HeadTurnRotation.AngularDistance(Head), 1.134464, 1e-4) << "65 degrees";
    const std::pair<float, float> Weights[] = {{0.04f, 0.5f}, {0.16f, 1.f}, {0.2f, 0.5f}, {0.09f, 0.00725f}};
    for (const auto& [Step, Weight] : Weights)
    {
        E->UpdateHeadTurn(Step);
        EXPECT_NEAR(E->Body->HeadTurnWeight, Weight, 1e-3) << E->HeadTurnTime;
    }
    E->UpdateHeadTurn(0.02f);
    EXPECT_FALSE(E->bHeadTurnActive) << "over at 0.5 s";
    EXPECT_FLOAT_EQ(E->Body->HeadTurnWeight, 0.f);
}

// The head turn ends as soon as the body stops being a free ragdoll.
TEST_F(FEnemyHitRules, AHeadTurnEndsWithTheRagdoll)
{
    const std::pair<const char*, std::function<void(ARBLEnemy&)>> Cases[] = {
        {"up again", [](ARBLEnemy& E) { E.bRagdoll = false; }},
        {"cut", [](ARBLEnemy& E) { E.bCut = true; }},
        {"carried", [](ARBLEnemy& E) { E.bCarried = true; }},
    };
    for (const auto& [Name, Set] : Cases)
    {
        SCOPED_TRACE(Name);
        OpenStage(EnemyJson("Target", FVector(300, 0, 0), 180, ""));
        RollTake();
        StartAction();
        ARBLEnemy* E = Enemy("Target");
        E->TakePunch(E->Body->GetBoneLocation("head"), Tilted(0.51, true) * 300, false, "head");
        E->UpdateHeadTurn(0.1f);
        ASSERT_GT(E->Body->HeadTurnWeight, 0.f);
        Set(*E);
        E->UpdateHeadTurn(0.01f);
        EXPECT_FALSE(E->bHeadTurnActive);
        EXPECT_FLOAT_EQ(E->Body->HeadTurnWeight, 0.f);
    }
}

// Doubled over: stunned and recovering, alive, not held and in no grab move.
TEST_F(FEnemyHitRules, WhoIsDoubledOver)
{
    const std::pair<const char*, std::function<void(ARBLEnemy&)>> Cases[] = {
        {"stunned and recovering", [](ARBLEnemy&) {}},
        {"not stunned", [](ARBLEnemy& E) { E.bStunned = false; }},
        {"recovered", [](ARBLEnemy& E) { E.RecoverTime = 0.f; }},
        {"dead", [](ARBLEnemy& E) { E.bAlive = false; }},
        {"held", [](ARBLEnemy& E) { E.HoldingHand = E.Body; }},
        {"in a grab move", [](ARBLEnemy& E) { E.CurrentGrabMove = ERBLGrabMove::ArmBar; }},
    };
    OpenStage(EnemyJson("Target", FVector(300, 0, 0), 180, ""));
    ARBLEnemy* E = Enemy("Target");
    for (const auto& [Name, Set] : Cases)
    {
        E->bAlive = true;
        E->bStunned = true;
        E->RecoverTime = 1.f;
        E->HoldingHand.Reset();
        E->CurrentGrabMove = ERBLGrabMove::None;
        Set(*E);
        EXPECT_EQ(E->IsDoubledOver(), std::string(Name) == "stunned and recovering") << Name;
    }
}

// A fist rising past the chest into the head of a doubled-over man meets the head (the
// uppercut's opening); otherwise the first capsule along the sweep.
TEST_F(FEnemyHitRules, ARisingFistFindsADoubledOverMansHead)
{
    OpenStage(EnemyJson("Target", FVector(300, 0, 0), 180, ""));
    ARBLEnemy* E = Enemy("Target");
    const FVector Chest = E->Body->GetBoneLocation("spine_03");
    const FVector Start = Chest + FVector(-12, 0, -20);
    const FVector End = E->GetHeadPoint();
    for (const bool bDoubledOver : {false, true})
    {
        E->bStunned = bDoubledOver;
        E->RecoverTime = bDoubledOver ? 1.f : 0.f;
        ASSERT_EQ(E->IsDoubledOver(), bDoubledOver);
        FVector Point;
        FName Bone;
        float DistSq = 0.f;
        ASSERT_TRUE(E->TraceBodySegments(Start, End, 4.f, Point, Bone, DistSq));
        EXPECT_EQ(Bone, FName(bDoubledOver ? "head" : "spine_03")) << bDoubledOver;
    }
    // The head's point for fists and aim lies 7 cm out beyond the head bone, along the neck.
    const FVector Head = E->Body->GetBoneLocation("head");
    const FVector Along = (Head - E->Body->GetBoneLocation("neck_01")).GetSafeNormal();
    EXPECT_TRUE(E->GetHeadPoint().Equals(Head + Along * 7, 1e-6));
    // A fist already in the chest that drives on deeper still meets it.
    FVector Point;
    FName Bone;
    float DistSq = 0.f;
    ASSERT_TRUE(E->TraceBodySegments(Chest + FVector(-6, 0, 0), Chest + FVector(-1, 0, 0), 4.f, Point, Bone, DistSq));
    EXPECT_EQ(Bone, FName("spine_03"));
}

// A blow to an arm: the right arm of an armed man disarms him out of the fight; any other takes a
// point but never the last one, unless heavy.
struct FArmCase
{
    const char* Name;
    bool bUnarmed;
    int32_t Health;
    const char* Bone;
    bool bHeavy;
    int32_t HealthAfter;
    bool bAlive;
    bool bOutOfFight;
};

TEST_F(FEnemyHitRules, ABlowToAnArm)
{
    const FArmCase Cases[] = {
        {"right arm of an armed man", false, 2, "lowerarm_r", false, 2, true, true},
        {"right arm of an unarmed man", true, 2, "lowerarm_r", false, 1, true, false},
        {"left arm", false, 2, "upperarm_l", false, 1, true, false},
        {"left arm, heavy", false, 2, "upperarm_l", true, 1, true, false},
        {"left arm, heavy, last point", false, 1, "upperarm_l", true, 0, false, false},
    };
    for (const FArmCase& C : Cases)
    {
        SCOPED_TRACE(C.Name);
        OpenStage(EnemyJson("Target", FVector(300, 0, 0), 180, ""));
        RollTake();
        StartAction();
        ARBLEnemy* E = Enemy("Target");
        E->Health = C.Health;
        E->bUnarmed = C.bUnarmed;
        E->TakePunch(E->Body->GetBoneLocation(C.Bone), FromLead * 300, C.bHeavy, C.Bone);
        EXPECT_EQ(E->Health, C.HealthAfter);
        EXPECT_EQ(E->bAlive, C.bAlive);
        EXPECT_EQ(E->bOutOfFight, C.bOutOfFight);
        if (C.bAlive)
        {
            EXPECT_FLOAT_EQ(E->RecoverTime, C.bOutOfFight ? 0.f : 2.2f);
            if (E->GuardAnim)
            {
                EXPECT_EQ(E->GetCurrentAnim(), E->GuardAnim) << "he guards the hurt arm";
            }
        }
    }
}

// The taser drops a gunman's weapon and takes him out of the fight; none of these is tased.
TEST_F(FEnemyHitRules, WhoTheTaserTakesNothingFrom)
{
    const std::pair<const char*, std::function<void(ARBLEnemy&, ARBLGameMode&)>> Cases[] = {
        {"dead", [](ARBLEnemy& E, ARBLGameMode&) { E.bAlive = false; }},
        {"cut", [](ARBLEnemy& E, ARBLGameMode&) { E.bCut = true; }},
        {"out of the fight", [](ARBLEnemy& E, ARBLGameMode&) { E.bOutOfFight = true; }},
        {"civilian", [](ARBLEnemy& E, ARBLGameMode&) { E.bCivilian = true; }},
        {"shut out", [](ARBLEnemy& E, ARBLGameMode&) { E.bShutOut = true; }},
        {"turncoat", [](ARBLEnemy& E, ARBLGameMode&) { E.bTurncoat = true; }},
        {"waiting to enter", [](ARBLEnemy& E, ARBLGameMode&) { E.bWaitingToEnter = true; }},
        {"held", [](ARBLEnemy& E, ARBLGameMode&) { E.HoldingHand = E.Body; }},
        {"wrapped", [](ARBLEnemy&, ARBLGameMode& G) { G.Phase = ERBLPhase::Wrapped; }},
        {"practice, tased", [](ARBLEnemy&, ARBLGameMode& G) { G.Phase = ERBLPhase::Practice; }},
    };
    for (const auto& [Name, Set] : Cases)
    {
        SCOPED_TRACE(Name);
        OpenStage(EnemyJson("Target", FVector(300, 0, 0), 180, ""));
        RollTake();
        ARBLEnemy* E = Enemy("Target");
        Set(*E, *GameMode());
        const bool bTased = std::string(Name) == "practice, tased";
        const bool bWasOut = E->bOutOfFight;
        EXPECT_EQ(E->Tase(), bTased);
        EXPECT_EQ(E->bOutOfFight, bWasOut || bTased);
        EXPECT_EQ(E->bUnarmed, bTased);
    }
}

// Where a man's weapon flies when he loses it: a disarming blow throws it toward the lead (70
// across, 330 up); otherwise it leaves with his fall's toss, give or take 60 either way, 200 up.
struct FFlingCase
{
    const char* Name;
    std::function<void(ARBLEnemy&)> Hit;
    FVector Toss; // the fall's horizontal toss, or zero toward the lead
    bool bTowardLead;
};

TEST_F(FEnemyHitRules, WhereALostWeaponFlies)
{
    const FFlingCase Cases[] = {
        {"right-arm blow",
         [](ARBLEnemy& E) { E.TakePunch(E.Body->GetBoneLocation("lowerarm_r"), FromLead * 300, false, "lowerarm_r"); },
         FVector::ZeroVector, true},
        {"killing round",
         [](ARBLEnemy& E)
         {
             E.Health = 1;
             E.TakeBulletHit(1, HitAt(E, "spine_03"), FromLead, nullptr);
         },
         FVector(85, 0, 0), false},
        {"tased", [](ARBLEnemy& E) { E.Tase(); }, FVector::ZeroVector, false},
    };
    for (const FFlingCase& C : Cases)
    {
        SCOPED_TRACE(C.Name);
        OpenStage(EnemyJson("Target", FVector(300, 0, 0), 180, ""));
        RollTake();
        StartAction();
        ARBLEnemy* E = Enemy("Target");
        ASSERT_TRUE(E->DropPickup.IsValid());
        const FVector From = E->Weapon->GetComponentLocation();
        C.Hit(*E);
        ASSERT_TRUE(E->bUnarmed);
        const FVector V = E->DropPickup->Velocity;
        if (C.bTowardLead)
        {
            const FVector Toward = (GameMode()->GetLeadTargetPoint() - From).GetSafeNormal2D();
            EXPECT_NEAR(V.X, Toward.X * 70, 1e-3);
            EXPECT_NEAR(V.Y, Toward.Y * 70, 1e-3);
            EXPECT_NEAR(V.Z, 330, 1e-3);
        }
        else
        {
            EXPECT_LE(std::abs(V.X - C.Toss.X), 60.0);
            EXPECT_LE(std::abs(V.Y - C.Toss.Y), 60.0);
            EXPECT_NEAR(V.Z, 200, 1e-3);
        }
    }
}

TEST_F(FEnemyHitRules, ABystanderKilledByAnotherMansRoundCutsNothing)
{
    OpenStage(EnemyJson("Civ", FVector(600, 0, 0), 180, R"("bCivilian": true)") + ",\n" +
              EnemyJson("Gunman", FVector(600, 300, 0), 180, ""));
    RollTake();
    ARBLEnemy* Civ = Enemy("Civ");
    Civ->TakeBulletHit(5, HitAt(*Civ, "spine_03"), FromLead, Enemy("Gunman"));
    EXPECT_FALSE(Civ->bAlive);
    EXPECT_EQ(GameMode()->TakeEndKind, 0) << "not the lead's doing";
}

// Hits that find nobody to hurt: they say so and change nothing.
struct FNothingCase
{
    const char* Name;
    std::function<void(ARBLEnemy&)> Set;
    std::function<bool(ARBLEnemy&)> Hit;
};

TEST_F(FEnemyHitRules, HitsOnTheDeadOrTheCutTakeNothing)
{
    const auto Dead = [](ARBLEnemy& E) { E.bAlive = false; };
    const auto CutOut = [](ARBLEnemy& E) { E.bCut = true; };
    const auto Punch = [](ARBLEnemy& E)
    { return E.TakePunch(E.Body->GetBoneLocation("head"), FromLead * 300, true, "head"); };
    const auto Armored = [](ARBLEnemy& E) { return E.TakeArmoredHit(1, FromLead, "spine_03"); };
    const auto Cut = [](ARBLEnemy& E)
    { return E.TakeBladeCut(E.Body->GetBoneLocation("spine_03"), Up, FromLead * 300); };
    const auto Push = [](ARBLEnemy& E)
    {
        E.PushBody(FromLead);
        return false;
    };
    const FNothingCase Cases[] = {
        {"push on the dead", Dead, Push},
        {"push on a cut man", CutOut, Push},
        {"punch on the dead", Dead, Punch},
        {"punch on a cut man", CutOut, Punch},
        {"armour's hit on the dead", Dead, Armored},
        {"armour's hit on a cut man", CutOut, Armored},
        {"blade on a cut man", CutOut, Cut},
        {"blade on a sliced body", [](ARBLEnemy& E) { E.bSliced = true; }, Cut},
    };
    for (const FNothingCase& C : Cases)
    {
        SCOPED_TRACE(C.Name);
        OpenStage(EnemyJson("Target", FVector(300, 0, 0), 180, ""));
        RollTake();
        StartAction();
        ARBLEnemy* E = Enemy("Target");
        C.Set(*E);
        const int32_t Health = E->Health;
        EXPECT_FALSE(C.Hit(*E));
        EXPECT_EQ(E->Health, Health);
        EXPECT_FALSE(E->bRagdoll);
    }
}

TEST_F(FEnemyHitRules, AHipTossedBodyStrikesWhatItMeetsFor1Point3Seconds)
{
    OpenStage(EnemyJson("Target", FVector(300, 0, 0), 180, ""));
    RollTake();
    ARBLEnemy* E = Enemy("Target");
    E->CurrentGrabMove = ERBLGrabMove::HipToss;
    E->GrabMoveMotion = FVector(0, 300, 0);
    E->ResolveGrabMove();
    EXPECT_FLOAT_EQ(E->BodyImpactTime, 1.3f);
    EXPECT_TRUE(E->BodyImpactDirection.Equals(FVector(0, 1, 0), 1e-9));
}

TEST_F(FEnemyHitRules, ARagdollClimbsOutOfTheFloorAt25PerUnitOfThePhysicsScale)
{
    OpenStage(EnemyJson("Target", FVector(300, 0, 0), 180, ""));
    RollTake();
    ARBLEnemy* E = Enemy("Target");
    E->Die(FromLead, 85.f, "spine_03", false, 0.f, true);
    EXPECT_NEAR(E->Body->BodyInstance.MaxDepenetrationVelocity, 25.f * PhysicsScale(*E), 1e-4);
}

// A knocked-down gunman gets up once he lies still (pelvis under 18 cm/s) from 1.3 s, and at
// 2.6 s however he moves; the frame that ends the get-up clip holds his next shot 0.6 s off.
struct FGetUpCase
{
    const char* Name;
    float DownFor; // s, before a frame of 0.04 s
    double PelvisSpeed;
    bool bGetsUp;
};

TEST_F(FEnemyHitRules, WhenAKnockedDownGunmanGetsUp)
{
    const FGetUpCase Cases[] = {
        {"still, 1.29 s", 1.25f, 0.0, false},   {"still, 1.31 s", 1.27f, 0.0, true},
        {"17 cm/s, 1.31 s", 1.27f, 17.0, true}, {"19 cm/s, 1.31 s", 1.27f, 19.0, false},
        {"fast, 2.59 s", 2.55f, 300.0, false},  {"fast, 2.61 s", 2.57f, 300.0, true},
    };
    for (const FGetUpCase& C : Cases)
    {
        SCOPED_TRACE(C.Name);
        OpenStage(EnemyJson("Gunman", FVector(600, 0, 0), 180, R"("MaxHealth": 5)"));
        RollTake();
        StartAction();
        ARBLEnemy* E = Enemy("Gunman");
        ASSERT_TRUE(E->TryKnockdown(FromLead, "thigh_l"));
        Game().Step(20);
        E->KnockdownTime = C.DownFor;
        E->Body->SetAllPhysicsLinearVelocity(FVector::ZeroVector);
        E->Body->SetPhysicsLinearVelocity(FVector(0, C.PelvisSpeed, 0), false, "pelvis");
        const FVector Pelvis = E->Body->GetBoneLocation("pelvis");
        E->UpdateKnockdown(0.04f);
        EXPECT_EQ(E->GetUpTime > 0.f, C.bGetsUp);
        EXPECT_EQ(E->bRagdoll, !C.bGetsUp);
        if (!C.bGetsUp)
        {
            EXPECT_TRUE(E->GetActorLocation().Equals(Pelvis - FVector(0, 0, 30), 1e-6)) << "he follows his body";
        }
    }
}

// The frame that ends the get-up clip: his next shot at least 0.6 s off, and his pose: aiming
// once the action has started, unless passive.
struct FGetUpEndCase
{
    const char* Name;
    float FireTimer;
    bool bActionStarted;
    bool bPassive;
    bool bAims;
};

TEST_F(FEnemyHitRules, TheEndOfTheGetUp)
{
    const FGetUpEndCase Cases[] = {
        {"next shot soon", 0.1f, true, false, true},
        {"next shot later", 2.f, true, false, true},
        {"before the action", 0.1f, false, false, false},
        {"passive", 0.1f, true, true, false},
    };
    for (const FGetUpEndCase& C : Cases)
    {
        SCOPED_TRACE(C.Name);
        OpenStage(EnemyJson("Gunman", FVector(600, 0, 0), 180, R"("MaxHealth": 5)"));
        RollTake();
        StartAction();
        ARBLEnemy* E = Enemy("Gunman");
        ASSERT_TRUE(E->TryKnockdown(FromLead, "thigh_l"));
        E->GetUp();
        ASSERT_GT(E->GetUpTime, 0.f);
        E->GetUpTime = 0.03f;
        E->FireTimer = C.FireTimer;
        E->bPassive = C.bPassive;
        GameMode()->bActionStarted = C.bActionStarted;
        E->UpdateKnockdown(0.02f);
        EXPECT_GE(E->KnockdownTime, 0.f) << "not before the clip ends";
        E->UpdateKnockdown(0.02f);
        EXPECT_LT(E->KnockdownTime, 0.f);
        EXPECT_FLOAT_EQ(E->FireTimer, std::max(C.FireTimer, 0.6f));
        EXPECT_EQ(E->GetCurrentAnim(), E->GetPoseAnim(C.bAims));
        EXPECT_NE(E->GetPoseAnim(true), E->GetPoseAnim(false));
    }
}

// Knocked onto his back he gets up with the first clip from 0.9 s in; onto his face (pushed from
// his right, he twists as he falls), with the second from 0.25 s in.
TEST_F(FEnemyHitRules, TheGetUpClipAndWhereItStarts)
{
    const std::tuple<const char*, FVector, int32_t, float> Cases[] = {
        {"pushed from the front", FromLead, 0, 0.9f},
        {"pushed from his right", FVector(0, 1, 0), 1, 0.25f},
    };
    for (const auto& [Name, Push, Clip, Offset] : Cases)
    {
        SCOPED_TRACE(Name);
        OpenStage(EnemyJson("Gunman", FVector(600, 0, 0), 180, R"("MaxHealth": 5)"));
        RollTake();
        StartAction();
        ARBLEnemy* E = Enemy("Gunman");
        ASSERT_TRUE(E->TryKnockdown(Push, "thigh_l"));
        ASSERT_TRUE(StepUntil([&] { return E->GetUpTime > 0.f; }, 2.7));
        EXPECT_EQ(E->GetCurrentAnim(), E->GetUpAnims[Clip]);
        EXPECT_NEAR(E->GetUpTime, E->GetUpAnims[Clip]->GetPlayLength() - Offset, 1e-4);
    }
}

TEST_F(FEnemyHitRules, AfterTheRagdollTheBodySitsBackUnderTheCapsule)
{
    OpenStage(EnemyJson("Gunman", FVector(600, 0, 0), 180, R"("MaxHealth": 5)"));
    RollTake();
    StartAction();
    ARBLEnemy* E = Enemy("Gunman");
    const FVector Location = E->Body->GetRelativeLocation();
    const FRotator Rotation = E->Body->GetRelativeRotation();
    ASSERT_TRUE(E->TryKnockdown(FromLead, "thigh_l"));
    Game().Step(30);
    E->StopRagdoll();
    EXPECT_EQ(E->Body->GetAttachParent(), static_cast<USceneComponent*>(E->Capsule));
    EXPECT_TRUE(E->Body->GetRelativeLocation().Equals(FVector(0, 0, -92), 1e-6));
    EXPECT_NEAR(E->Body->GetRelativeRotation().Yaw, -90.0, 1e-6);
    EXPECT_TRUE(E->Body->GetRelativeLocation().Equals(Location, 1e-6)) << "where it stood before";
    EXPECT_NEAR(E->Body->GetRelativeRotation().Yaw, Rotation.Yaw, 1e-6);
}

// A body counts as moving while its pelvis goes faster than 22 cm/s or its head than 40 cm/s,
// unless it is carried.
struct FMovingCase
{
    const char* Name;
    double PelvisSpeed;
    double HeadSpeed;
    bool bCarried;
    bool bMoving;
};

TEST_F(FEnemyHitRules, WhenABodyCountsAsMoving)
{
    const FMovingCase Cases[] = {
        {"still", 0, 0, false, false},        {"pelvis at 21", 21, 0, false, false},
        {"pelvis at 23", 23, 0, false, true}, {"head at 39", 0, 39, false, false},
        {"head at 41", 0, 41, false, true},   {"carried", 23, 41, true, false},
    };
    OpenStage(EnemyJson("Target", FVector(300, 0, 0), 180, ""));
    RollTake();
    ARBLEnemy* E = Enemy("Target");
    E->Die(FromLead, 85.f, "spine_03", false, 0.f, true);
    for (const FMovingCase& C : Cases)
    {
        SCOPED_TRACE(C.Name);
        E->bCarried = C.bCarried;
        E->Body->SetAllPhysicsLinearVelocity(FVector::ZeroVector);
        E->Body->SetPhysicsLinearVelocity(FVector(0, C.PelvisSpeed, 0), false, "pelvis");
        E->Body->SetPhysicsLinearVelocity(FVector(0, 0, C.HeadSpeed), false, "head");
        EXPECT_EQ(E->IsBodyMoving(), C.bMoving);
    }
    E->bCarried = false;
    E->StopRagdoll();
    E->Body->SetAllPhysicsLinearVelocity(FVector(0, 0, 100));
    EXPECT_FALSE(E->IsBodyMoving()) << "no ragdoll, no moving body";
}

TEST_F(FEnemyHitRules, AFreedHostageCountsAsJustFreedFor1Point6Seconds)
{
    OpenStage(EnemyJson("Civ", FVector(300, 0, 0), 180, R"("bCivilian": true)"));
    ARBLEnemy* E = Enemy("Civ");
    const std::pair<float, bool> Cases[] = {{-1.f, false}, {0.f, true}, {1.59f, true}, {1.61f, false}};
    for (const auto& [Freed, bJust] : Cases)
    {
        E->FreedTime = Freed;
        EXPECT_EQ(E->IsJustFreed(), bJust) << Freed;
        EXPECT_EQ(E->IsBodyMoving(), bJust) << "a standing man moves only while just freed";
    }
}
} // namespace

namespace
{
// Advances the enemy's stream until its next draws are the ones Wanted accepts.
template <class F> void WalkStreamUntil(ARBLEnemy& E, F&& Wanted)
{
    for (int Step = 0; Step < 200; ++Step)
    {
        FRandomStream Next = E.Random;
        if (Wanted(Next))
        {
            return;
        }
        E.Random.GetFraction();
    }
    FAIL() << "no such draw in 200 steps";
}

// Another man's round: who turns on the shooter, on a draw each way of the 0.7.
struct FTurnCase
{
    const char* Name;
    std::function<void(ARBLEnemy& Shooter, ARBLEnemy& Hit)> Set;
    bool bLowDraw; // the draw under 0.7
    bool bTurns;
};

TEST_F(FEnemyHitRules, WhoARoundFromAnotherManTurnsOnHim)
{
    const auto Plain = [](ARBLEnemy&, ARBLEnemy&) {};
    const FTurnCase Cases[] = {
        {"hostile shooter, low draw", Plain, true, true},
        {"hostile shooter, high draw", Plain, false, false},
        {"turncoat shooter, high draw", [](ARBLEnemy& S, ARBLEnemy&) { S.bTurncoat = true; }, false, true},
        {"shooter out of the fight", [](ARBLEnemy& S, ARBLEnemy&) { S.bOutOfFight = true; }, true, false},
        {"a turncoat hit by his old side", [](ARBLEnemy&, ARBLEnemy& H) { H.bTurncoat = true; }, true, false},
    };
    for (const FTurnCase& C : Cases)
    {
        SCOPED_TRACE(C.Name);
        OpenStage(EnemyJson("Shooter", FVector(900, -300, 0), 180, R"("MaxHealth": 50, "FirstShotDelay": 60)") + ",\n" +
                  EnemyJson("Hit", FVector(900, 300, 0), 180, R"("MaxHealth": 50, "FirstShotDelay": 60)"));
        RollTake();
        StartAction();
        ARBLEnemy* Shooter = Enemy("Shooter");
        ARBLEnemy* Hit = Enemy("Hit");
        C.Set(*Shooter, *Hit);
        WalkStreamUntil(*Hit, [&](FRandomStream& S) { return (S.GetFraction() < 0.7f) == C.bLowDraw; });
        Hit->TakeBulletHit(1, HitAt(*Hit, "upperarm_l"), FromLead, Shooter);
        EXPECT_EQ(Hit->CurrentTarget.Get() == Shooter, C.bTurns);
    }
}

TEST_F(FEnemyHitRules, ReturnFireNeverOwesMoreThanTwoRounds)
{
    OpenStage(EnemyJson("Gunman", FVector(900, 0, 0), 180, R"("MaxHealth": 50, "FirstShotDelay": 60)"));
    RollTake();
    StartAction();
    ARBLEnemy* E = Enemy("Gunman");
    for (const int32_t Owed : {0, 1, 2})
    {
        SCOPED_TRACE(Owed);
        // A draw that fires (under 0.65), then one for two rounds (under 0.35).
        WalkStreamUntil(*E, [](FRandomStream& S) { return S.GetFraction() < 0.65f && S.GetFraction() < 0.35f; });
        E->ReturnShotsQueued = Owed;
        E->QueueReturnFire();
        EXPECT_EQ(E->ReturnShotsQueued, 2);
    }
}

TEST_F(FEnemyHitRules, ABladeOnABossKilledByABlastCutsNoHealth)
{
    OpenStage(EnemyJson("Boss", FVector(300, 0, 0), 180, R"("bBoss": true, "MaxHealth": 5)"));
    RollTake();
    StartAction();
    ARBLEnemy* Boss = Enemy("Boss");
    Boss->ApplyBlast(FVector::ZeroVector, 1.f);
    ASSERT_FALSE(Boss->bAlive);
    ASSERT_EQ(Boss->Health, 5);
    Boss->TakeMeleeHit(ERBLWeapon::Katana, Boss->Body->GetBoneLocation("spine_03"), FromLead * 300, Up);
    EXPECT_EQ(Boss->Health, 5) << "a corpse is cut, not hurt";
}
} // namespace
