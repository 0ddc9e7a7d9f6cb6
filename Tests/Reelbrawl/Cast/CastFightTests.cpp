#include "CastTestFixture.h"

#include "Cast/RBLEnemy.h"
#include "Cast/RBLReactionMesh.h"
#include "SceneFlow/RBLGameMode.h"

#include "Player/RBLPlayerPawn.h"

#include "World/CapsuleComponent.h"

#include "Core/StringUtil.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{
using FCastFight = FCastTest;

// Two gunmen come in one after the other through the door at the back of a room, to marks 12 m
// ahead of the lead: one round takes Alpha, two take Bravo (whose seed draws no dodge roll at
// his first hit).
std::string FightStage(const char* Extra)
{
    return FCastTest::EnemyJson("Alpha", FVector(1200, -150, 0), 180,
                                FStringUtil::Printf(R"("WeaponType": "Pistol", "EnterAfter": 0, "EntranceIndex": 0,
                                    "AimErrorDegrees": 0, "BurstInterval": 2.5, "RandomSeed": 11, "MaxHealth": 1%s)",
                                                    Extra)) +
           ",\n" +
           FCastTest::EnemyJson("Bravo", FVector(1200, 150, 0), 180,
                                FStringUtil::Printf(R"("WeaponType": "Rifle", "EnterAfter": 0.4, "EntranceIndex": 0,
                                    "AimErrorDegrees": 0, "BurstInterval": 2.5, "RandomSeed": 13, "ProjectileSpeed": 900%s)",
                                                    Extra)) +
           R"(,
        { "class": "RBLEntrance", "name": "Door", "location": [2000, 0, 0], "rotation": [0, 180, 0],
          "properties": { "EntranceIndex": 0, "Recess": 60 } },
        { "class": "StaticMeshActor", "name": "BackWall", "location": [2150, 0, 150], "scale": [0.2, 20, 3],
          "components": { "StaticMeshComponent0": { "StaticMesh": "/Engine/BasicShapes/Cube.Cube" } } })";
}

TEST_F(FCastFight, TwoGunmenComeInFireAndFallToTheLeadsGun)
{
    OpenStage(FightStage(""));
    ARBLEnemy* A = Enemy("Alpha");
    ARBLEnemy* B = Enemy("Bravo");
    ARBLPlayerPawn* P = Pawn();
    RollTake();
    P->SetHandWeapon(1, ERBLWeapon::Pistol);
    EXPECT_TRUE(A->IsHidden() && B->IsHidden()) << "off stage until the action starts";
    // A shot into the floor starts the action; the gunmen are due at once and 0.4 s later.
    LeadShoot(FVector(300, 0, 0));
    ASSERT_TRUE(GameMode()->bActionStarted);
    ASSERT_TRUE(StepUntil([&] { return !A->bWaitingToEnter; }, 0.2));
    EXPECT_TRUE(B->bWaitingToEnter);
    ASSERT_TRUE(StepUntil([&] { return !B->bWaitingToEnter; }, 0.6));
    EXPECT_FALSE(A->IsHidden());
    // They run in from behind the door to their marks, face the lead and fire at him.
    EXPECT_GT(B->GetActorLocation().X, 2000.0);
    ASSERT_TRUE(StepUntil([&] { return A->bEngaged && B->bEngaged; }, 4.0));
    EXPECT_TRUE(A->GetActorLocation().Equals(A->HomeTransform.GetLocation(), 3.0));
    const int32_t Hearts = P->HeartsLeft;
    ASSERT_TRUE(StepUntil([&] { return RoundsFrom(A) > 0; }, 1.0)) << "his first round";
    ASSERT_TRUE(StepUntil([&] { return P->HeartsLeft < Hearts; }, 1.5)) << "the lead is hit";
    EXPECT_GT(P->HeartsLeft, 0);
    EXPECT_EQ(GameMode()->TakeEndKind, 0);

    // One round to Alpha's head: he drops as a ragdoll, thrown along the shot.
    const FVector AHead = A->GetHeadTarget();
    const FVector Shot = (AHead - P->GetHeadLocation()).GetSafeNormal();
    LeadShoot(AHead);
    ASSERT_FALSE(A->bAlive);
    EXPECT_TRUE(A->bRagdoll);
    EXPECT_GT(FVector::DotProduct(A->Body->GetPhysicsLinearVelocity("head"), Shot), 10.0) << "the round's push";
    EXPECT_EQ(GameMode()->Kills, 1);

    // One round to Bravo's arm: he staggers and keeps firing.
    const FVector Arm = B->Body->GetBoneLocation("upperarm_r");
    LeadShoot(Arm);
    ASSERT_TRUE(B->bAlive);
    EXPECT_EQ(B->Health, 1);
    EXPECT_GT(B->StaggerTime, 0.f);
    const float Timer = B->FireTimer;
    ASSERT_TRUE(StepUntil([&] { return B->FireTimer > Timer + 0.01f; }, 1.5)) << "his next shot";
    EXPECT_TRUE(B->bAlive);
    EXPECT_GT(P->HeartsLeft, 0);

    // The last round, before his reaches the lead: every threat is down, THAT'S THE SHOT.
    LeadShoot(B->GetHeadTarget(), 10);
    EXPECT_FALSE(B->bAlive);
    EXPECT_EQ(GameMode()->Kills, 2);
    ASSERT_TRUE(StepUntil([&] { return GameMode()->TakeEndKind != 0; }, 0.2));
    EXPECT_EQ(GameMode()->TakeEndKind, 1);
    EXPECT_EQ(GameMode()->MessageText, "THAT'S THE SHOT!");
    ASSERT_TRUE(StepUntil([&] { return GameMode()->Phase == ERBLPhase::Wrapped; }, 6.0));
}

// The same take from the same start with the same scripted input gives the same fight: every
// choice of the cast comes from his own stream, seeded again for every take.
TEST_F(FCastFight, TheSameTakeReplaysTheSameFight)
{
    OpenStage(FightStage(R"(, "AimErrorDegrees": 3.0, "ShotsPerBurst": 2, "MaxHealth": 3)") + ",\n" +
              EnemyJson("Civ", FVector(1000, 350, 0), 180, R"("bCivilian": true)"));
    ARBLPlayerPawn* P = Pawn();
    struct FTrace
    {
        std::map<std::string, int> DeathFrame;
        std::vector<std::string> Frames; // positions and timers every 10 frames
        int HeartsLost = 0;
    };
    const auto Play = [&](FTrace& Out)
    {
        RollTake();
        P->SetHandWeapon(1, ERBLWeapon::Pistol);
        // Hearts enough to see the fight to its end whatever the cast's aim does.
        P->HeartsLeft = 40;
        const int Hearts = P->HeartsLeft;
        const auto Record = [&](int Frame)
        {
            for (const char* Name : {"Alpha", "Bravo", "Civ"})
            {
                ARBLEnemy* E = Enemy(Name);
                if (!E->bAlive && !Out.DeathFrame.count(Name))
                {
                    Out.DeathFrame[Name] = Frame;
                }
                if (Frame % 10 == 0)
                {
                    const FVector L = E->GetActorLocation();
                    Out.Frames.push_back(FStringUtil::Printf("%d %s %.3f %.3f %.3f %.4f %d %u", Frame, Name, L.X, L.Y,
                                                             L.Z, E->FireTimer, E->Health, E->Random.Seed));
                }
            }
        };
        int Frame = 0;
        LeadShoot(FVector(300, 0, 0));
        for (; Frame < 90 * 4; ++Frame)
        {
            Game().Step(1);
            Record(Frame);
        }
        // The lead fires at whoever stands, at fixed frames.
        for (int Round = 0; Round < 8 && GameMode()->TakeEndKind == 0; ++Round)
        {
            ARBLEnemy* Target = Enemy(Round % 2 == 0 ? "Alpha" : "Bravo");
            if (!Target->bAlive)
            {
                Target = Enemy(Round % 2 == 0 ? "Bravo" : "Alpha");
            }
            LeadShoot(Target->Body->GetBoneLocation(Round < 4 ? "spine_03" : "head"));
            for (int Wait = 0; Wait < 30; ++Wait, ++Frame)
            {
                Game().Step(1);
                Record(Frame);
            }
        }
        Out.HeartsLost = Hearts - P->HeartsLeft;
    };
    FTrace First;
    Play(First);
    ASSERT_EQ(First.DeathFrame.count("Alpha") + First.DeathFrame.count("Bravo"), 2u) << "both fell";
    // The next take from the same start.
    ASSERT_TRUE(StepUntil([&] { return GameMode()->Phase != ERBLPhase::Action; }, 6.0));
    GameMode()->Phase = ERBLPhase::Slate;
    FTrace Second;
    Play(Second);
    EXPECT_EQ(First.DeathFrame, Second.DeathFrame);
    EXPECT_EQ(First.HeartsLost, Second.HeartsLost);
    ASSERT_EQ(First.Frames.size(), Second.Frames.size());
    for (size_t I = 0; I < First.Frames.size(); ++I)
    {
        ASSERT_EQ(First.Frames[I], Second.Frames[I]) << "from the " << I << "th sample on";
    }
}
} // namespace
