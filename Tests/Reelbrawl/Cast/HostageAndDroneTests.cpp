/*
 * Plays short staged takes in which gunmen seize bystanders or roll aside when shot, and drones
 * fly at the lead. Each test describes its actors as JSON, opens the stage, rolls the take and
 * then steps the game until a state changes or a time limit runs out. The order matters: enemies
 * act only after StartAction, while a drone begins its launch delay once the take rolls. Both
 * suites are names for the same fixture, so they share its helpers for finding actors, stepping
 * and shooting.
 */
#include "CastTestFixture.h"

#include "Cast/RBLDrone.h"
#include "Cast/RBLEnemy.h"
#include "Cast/RBLReactionMesh.h"
#include "SceneFlow/RBLGameMode.h"

#include "Player/RBLPlayerPawn.h"

#include "Anim/AnimSequence.h"

#include "World/CapsuleComponent.h"
#include "World/PhysicsTypes.h"
#include "World/SphereComponent.h"
#include "World/StaticMeshComponent.h"

#include "Core/StringUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
using FHostage = FCastTest;
using FDrone = FCastTest;
// The way a round travels, along +X. Enemies here are placed at yaw 180 and face -X, so a hit with
// this direction strikes them from the front.
const FVector FromLead(1, 0, 0);

// Scale is in cubes of 100 cm and Center is the middle of the block, not its foot: a scale of (3,
// 0.1, 2) centred at Z 100 makes a wall 300 cm long in X, 10 cm thick and standing from Z 0 to
// 200.
std::string Wall(const char* Name, const FVector& Center, const FVector& Scale)
{
    return FStringUtil::Printf(R"({ "class": "StaticMeshActor", "name": "%s", "location": [%g, %g, %g],
        "scale": [%g, %g, %g], "components": { "StaticMeshComponent0": {
        "StaticMesh": "/Engine/BasicShapes/Cube.Cube" } } })",
                               Name, Center.X, Center.Y, Center.Z, Scale.X, Scale.Y, Scale.Z);
}

// Follows the seizure through ShieldState: 0 is no hostage, 1 walking over to him, 2 grabbing, 3
// holding, and back to 0 once the taker is dead. Both sides of the pair are checked, since taker
// and hostage each point at the other.
TEST_F(FHostage, AGunmanSeizesABystanderAndLetsHimGoWhenShot)
{
    // The bystander stands 150 cm to the side, well within the reach that the next test brackets,
    // and one point of health lets a single hit end the hold.
    OpenStage(EnemyJson("Taker", FVector(1000, 0, 0), 180, R"("WeaponType": "Pistol", "MaxHealth": 1)") + ",\n" +
              EnemyJson("Civ", FVector(1000, 150, 0), 180, R"("bCivilian": true)"));
    RollTake();
    Pawn()->SetHandWeapon(1, ERBLWeapon::Pistol);
    ARBLEnemy* Taker = Enemy("Taker");
    ARBLEnemy* Civ = Enemy("Civ");
    Game().StepSeconds(1.0);
    EXPECT_EQ(Taker->ShieldState, 0) << "nobody is seized before the action";
    StartAction();
    ASSERT_TRUE(StepUntil([&] { return Taker->ShieldState == 1; }, 0.3));
    EXPECT_EQ(Taker->ShieldHostage.Get(), Civ);
    EXPECT_EQ(Civ->HostageTaker.Get(), Taker);
    EXPECT_TRUE(Taker->bMoving);
    EXPECT_FLOAT_EQ(Taker->MoveSpeed, 300.f);
    // He steps behind him: 38 cm back from the bystander along the line to the lead, 16 to the side.
    const FVector ToLead = (GameMode()->GetLeadTargetPoint() - Civ->GetActorLocation()).GetSafeNormal2D();
    // With ToLead near (-1, 0, 0) the stand is 38 cm farther in X and 16 cm less in Y than the
    // bystander. Seen from the taker, who faces the lead, that puts the hostage 38 ahead and 16 to
    // the left, which is why the later check along his right expects -16.
    const FVector Stand = Civ->GetActorLocation() - ToLead * 38.0 + FVector(-ToLead.Y, ToLead.X, 0.0) * 16.0;
    EXPECT_NEAR(Taker->MoveTarget.X, Stand.X, 0.01);
    EXPECT_NEAR(Taker->MoveTarget.Y, Stand.Y, 0.01);
    ASSERT_TRUE(StepUntil([&] { return Taker->ShieldState == 2; }, 2.0));
    EXPECT_TRUE(Civ->bHeldHostage);
    EXPECT_EQ(Civ->CapsulePose, 1);
    EXPECT_FLOAT_EQ(Civ->Capsule->GetUnscaledCapsuleHalfHeight(), 82.f);
    EXPECT_EQ(Civ->GetCurrentAnim(), Civ->HostageHeldAnim) << "without the seized clip he is held at once";
    EXPECT_EQ(Taker->GetCurrentAnim(), Taker->ShieldHoldAnim) << "without the grab clip the hold plays";
    // Without a grab clip he holds after 0.45 s, and fires no sooner than 0.5 s after that.
    ASSERT_TRUE(StepUntil([&] { return Taker->ShieldState == 3; }, 0.6));
    EXPECT_NEAR(Taker->ShieldStateTime, 0.45f, 0.02f);
    EXPECT_GE(Taker->FireTimer, 0.5f);
    EXPECT_TRUE(Taker->bEngaged);
    // The placement is read after two more frames, so that the hostage has been moved to match the
    // hold.
    Game().Step(2);
    // The hostage stands 38 cm before him, 16 to his left, his feet level with the taker's.
    const FVector F = Taker->GetActorForwardVector();
    const FVector R = Taker->GetActorRightVector();
    const FVector Offset = Civ->GetActorLocation() - Taker->GetActorLocation();
    EXPECT_NEAR(FVector::DotProduct(Offset, F), 38.0, 0.5);
    EXPECT_NEAR(FVector::DotProduct(Offset, R), -16.0, 0.5);
    // 82 and 92 are the half heights of the two capsules. Taking them off the centres compares the
    // feet, so the lowered hostage's centre has to sit 10 cm below the taker's.
    EXPECT_NEAR(Civ->GetActorLocation().Z - 82.0, Taker->GetActorLocation().Z - 92.0, 0.5);
    EXPECT_FALSE(Civ->IsActiveHostile());

    // The lead shoots the taker's exposed head: he falls, the hostage is freed and cowers.
    const FVector Head = Taker->GetHeadTarget();
    // A condition for the shot that follows: if the two heads were close together, the round could
    // strike the hostage instead.
    EXPECT_GT(FVector::Dist(Head, Civ->Body->GetBoneLocation("head")), 30.0) << "his head is clear of the hostage";
    LeadShoot(Head, 2);
    EXPECT_FALSE(Taker->bAlive);
    EXPECT_EQ(GameMode()->Kills, 1);
    ASSERT_TRUE(StepUntil([&] { return Taker->ShieldState == 0; }, 0.3)) << "his next frame after the hit-stop";
    EXPECT_TRUE(Taker->bShieldDone);
    EXPECT_FALSE(Civ->bHeldHostage);
    EXPECT_GE(Civ->FreedTime, 0.f);
    EXPECT_TRUE(Civ->bAlive);
    EXPECT_TRUE(Civ->IsJustFreed());
    EXPECT_EQ(Civ->GetCurrentAnim(), Civ->HostageCowerAnim) << "without the freed clip he cowers";
    ASSERT_TRUE(StepUntil([&] { return Civ->FreedTime >= 0.45f; }, 1.0)) << "the kill's hit-stop slows him";
    // By 0.45 s after his release the capsule has gone from the held pose 1 to pose 2, and its
    // half height from 82 to 75.
    EXPECT_EQ(Civ->CapsulePose, 2);
    EXPECT_FLOAT_EQ(Civ->Capsule->GetUnscaledCapsuleHalfHeight(), 75.f);
    EXPECT_EQ(Civ->GetPoseAnim(false), Civ->HostageCowerAnim);
    EXPECT_EQ(GameMode()->TakeEndKind, 1) << "the threat is down and the hostage lives " << (int)GameMode()->Phase
                                          << " " << GameMode()->CutLine << " kills " << GameMode()->Kills;
}

// Brackets the two limits of a seizure one at a time: the reach lies between 229 and 231 cm at
// equal height, and the height difference between 11 and 13 cm at a distance of 150 that is itself
// close enough.
TEST_F(FHostage, BystandersInReachAreSeizedTheFarOrRaisedOnesAreNot)
{
    struct FCase
    {
        double Distance;
        double Raise;
        bool bTaken;
    };
    const FCase Cases[] = {{229.0, 0.0, true}, {231.0, 0.0, false}, {150.0, 13.0, false}, {150.0, 11.0, true}};
    for (const FCase& C : Cases)
    {
        SCOPED_TRACE(testing::Message() << C.Distance << " cm, " << C.Raise << " higher");
        // The stage is opened anew for each case, so a seizure in one cannot carry over into the
        // next.
        OpenStage(EnemyJson("Taker", FVector(1000, 0, 0), 180, "") + ",\n" +
                  EnemyJson("Civ", FVector(1000, C.Distance, C.Raise), 180, R"("bCivilian": true)"));
        RollTake();
        StartAction();
        // Long enough for the choice to be made, yet too short for the walk to end: at 300 cm/s he
        // covers at most 90 cm, and the nearest stand is roughly 140 cm away. A taker who has
        // chosen is therefore still in state 1.
        Game().StepSeconds(0.3);
        EXPECT_EQ(Enemy("Taker")->ShieldState == 1, C.bTaken);
    }
}

TEST_F(FHostage, AWallInTheWayOrNoFloorBehindRulesTheBystanderOut)
{
    // At 200 cm and equal height the bystander would be in reach, so the wall between them, from Y
    // 95 to 105, is what rules him out.
    OpenStage(EnemyJson("Taker", FVector(1000, 0, 0), 180, "") + ",\n" +
              EnemyJson("Civ", FVector(1000, 200, 0), 180, R"("bCivilian": true)") + ",\n" +
              Wall("Wall", FVector(1000, 100, 100), FVector(3.0, 0.1, 2.0)));
    RollTake();
    StartAction();
    Game().StepSeconds(0.6);
    EXPECT_EQ(Enemy("Taker")->ShieldState, 0);
}

// RollTime is negative while no roll runs and zero or more during one. bRollDecided records that
// the chance was drawn, whether or not he rolled, and stays set until ResetToHome.
TEST_F(FHostage, AShotGunmanRollsAsideOncePerTake)
{
    // A wall 200 cm to his right (he faces -X, so his right is -Y): the roll goes left.
    OpenStage(EnemyJson("Roller", FVector(1200, 0, 0), 180, R"("MaxHealth": 9)") + ",\n" +
              Wall("Wall", FVector(1200, -210, 100), FVector(6.0, 0.2, 2.0)));
    RollTake();
    StartAction();
    ARBLEnemy* E = Enemy("Roller");
    ASSERT_LT(E->GetActorRightVector().Y, -0.99);
    // The roll chance comes from his stream: find a seed that rolls (it is one draw in two).
    bool bRolled = false;
    // Each pass needs the reset before the hit, because a decided chance is not drawn again in the
    // same take. The loop stops on the first seed that rolls, leaving him in the middle of that
    // roll for the checks below.
    for (int32_t Seed = 1; Seed < 40 && !bRolled; ++Seed)
    {
        E->RandomSeed = Seed;
        E->ResetToHome();
        E->TakeBulletHit(1, HitAt(*E, "spine_03"), FromLead, nullptr);
        EXPECT_TRUE(E->bRollDecided);
        bRolled = E->RollTime >= 0.f;
    }
    ASSERT_TRUE(bRolled);
    EXPECT_NEAR(E->RollTo.Y - E->RollFrom.Y, 300.0, 1e-6) << "to his left, the longest way that is clear";
    EXPECT_FLOAT_EQ(E->RollDuration, E->RollAnims[0]->GetPlayLength());
    EXPECT_EQ(E->GetCurrentAnim(), E->RollAnims[0]);
    EXPECT_EQ(E->ReturnShotsQueued, 0);
    // At an even pace he would have covered 120 of the 300 cm by now. The wide bounds only ask
    // that he is under way and has neither stayed put nor jumped to the end, whatever the easing.
    Game().StepSeconds(E->RollDuration * 0.4);
    EXPECT_GT(E->GetActorLocation().Y, 10.0);
    EXPECT_LT(E->GetActorLocation().Y, 290.0);
    ASSERT_TRUE(StepUntil([&] { return E->RollTime < 0.f; }, 1.0));
    EXPECT_TRUE(E->GetActorLocation().Equals(E->RollTo, 0.01));
    EXPECT_GE(E->FireTimer, 0.44f);
    // Never again this take.
    E->TakeBulletHit(1, HitAt(*E, "spine_03"), FromLead, nullptr);
    EXPECT_LT(E->RollTime, 0.f);
    // The next take gives him his chance back.
    E->ResetToHome();
    EXPECT_FALSE(E->bRollDecided);
}

// The roll depends on its own clip: when another clip takes over, it has to end on the spot
// instead of carrying him on to RollTo.
TEST_F(FHostage, ARollInterruptedByAnotherClipStopsWhereItIs)
{
    OpenStage(EnemyJson("Roller", FVector(1200, 0, 0), 180, R"("MaxHealth": 9)"));
    RollTake();
    StartAction();
    ARBLEnemy* E = Enemy("Roller");
    for (int32_t Seed = 1; Seed < 40 && E->RollTime < 0.f; ++Seed)
    {
        E->RandomSeed = Seed;
        E->ResetToHome();
        E->TakeBulletHit(1, HitAt(*E, "spine_03"), FromLead, nullptr);
    }
    ASSERT_GE(E->RollTime, 0.f);
    Game().StepSeconds(0.3);
    E->PlayAnim(E->KneelAnim, false, 0.1f);
    // Read after the new clip starts but before the next frame, so even one more step of the roll
    // would show as a difference.
    const FVector Where = E->GetActorLocation();
    Game().Step(2);
    EXPECT_LT(E->RollTime, 0.f);
    EXPECT_TRUE(E->GetActorLocation().Equals(Where, 1e-6));
}

// ---- the drone ----

std::string DroneJson(const char* Name, const FVector& Location, const char* Properties = "")
{
    // Properties is pasted between the braces as it stands, so it must be a list of JSON members
    // without a trailing comma; the empty default gives an empty object.
    return FStringUtil::Printf(R"({ "class": "RBLDrone", "name": "%s", "location": [%g, %g, %g],
        "properties": { %s } })",
                               Name, Location.X, Location.Y, Location.Z, Properties);
}

TEST_F(FDrone, ADroneReachesTheLeadAndExplodes)
{
    OpenStage(DroneJson("Drone", FVector(900, 100, 160)));
    ARBLDrone* D = Drone("Drone");
    ASSERT_NE(D, nullptr);
    const FVector Home = D->GetActorLocation();
    Game().StepSeconds(1.0);
    EXPECT_TRUE(D->GetActorLocation().Equals(Home, 1e-9)) << "nothing flies before the take";
    RollTake();
    const int32_t Hearts = Pawn()->HeartsLeft;
    Game().StepSeconds(0.8);
    EXPECT_TRUE(D->GetActorLocation().Equals(Home, 1e-9)) << "it hovers through its launch delay";
    EXPECT_NE(D->Rotors[0]->GetRelativeRotation().Yaw, 0.0) << "with its rotors spinning";
    // The yaw is kept within half a turn either way instead of growing for as long as the rotors
    // spin.
    EXPECT_LE(std::abs(D->Rotors[0]->GetRelativeRotation().Yaw), 180.0);
    Game().StepSeconds(1.0);
    EXPECT_LT(D->GetActorLocation().X, Home.X - 150.0) << "then it flies at the lead";
    ASSERT_TRUE(StepUntil([&] { return !D->bFlying; }, 6.0));
    EXPECT_TRUE(D->IsHidden());
    EXPECT_EQ(D->Collision->GetCollisionEnabled(), ECollisionEnabled::NoCollision);
    EXPECT_EQ(GameMode()->Kills, 1) << "a downed drone counts as a kill";
    EXPECT_EQ(Pawn()->HeartsLeft, Hearts - 1) << "its blast hurts the lead";
    // Back for the next take: home, flying, rotors straight.
    D->ResetToHome();
    EXPECT_TRUE(D->bFlying);
    EXPECT_EQ(D->Health, 2);
    EXPECT_TRUE(D->GetActorLocation().Equals(Home, 1e-9));
    EXPECT_EQ(D->Rotors[1]->GetRelativeRotation(), FRotator(0.0, 0.0, 0.0));
    EXPECT_FALSE(D->IsHidden());
}

// The long launch delay keeps the three hovering 600 cm apart, so only the hits and the blast can
// change them. Health starts at 2, and a drone that is already down ignores further calls, so it
// adds one kill and no more.
TEST_F(FDrone, TwoHitsBringItDownAndABlastAtOnce)
{
    OpenStage(DroneJson("A", FVector(2500, 0, 200), R"("LaunchDelay": 30)") + ",\n" +
              DroneJson("B", FVector(2500, 600, 200), R"("LaunchDelay": 30)") + ",\n" +
              DroneJson("C", FVector(2500, -600, 200), R"("LaunchDelay": 30)"));
    RollTake();
    ARBLDrone* A = Drone("A");
    A->TakeHits(1);
    EXPECT_TRUE(A->bFlying);
    EXPECT_EQ(A->Health, 1);
    EXPECT_TRUE(GameMode()->bActionStarted) << "a hit starts the action";
    A->TakeHits(0); // counts as one
    EXPECT_FALSE(A->bFlying);
    EXPECT_EQ(GameMode()->Kills, 1);
    A->TakeHits(1);
    A->BringDown();
    EXPECT_EQ(GameMode()->Kills, 1) << "once per take";
    // A grenade's blast next to B brings it down at once; C, far away, flies on.
    GameMode()->ExplodeCharge(nullptr, ERBLWeapon::Grenade, Drone("B")->GetActorLocation() + FVector(0, 100, 0));
    EXPECT_FALSE(Drone("B")->bFlying);
    // The charge went off 100 cm to the far side of B, which is 1300 cm from C.
    EXPECT_TRUE(Drone("C")->bFlying);
    EXPECT_EQ(GameMode()->Kills, 2);
    // A cut drone takes no hits.
    Drone("C")->SetCut(true);
    Drone("C")->TakeHits(5);
    EXPECT_EQ(Drone("C")->Health, 2);
}

TEST_F(FDrone, TheLeadShootsADroneDown)
{
    // The delay holds the drone still, so the location passed to each shot is where the round
    // finds it, and 1500 cm keeps its blast away from the lead.
    OpenStage(DroneJson("Drone", FVector(1500, 0, 200), R"("LaunchDelay": 30)"));
    RollTake();
    Pawn()->SetHandWeapon(1, ERBLWeapon::Pistol);
    ARBLDrone* D = Drone("Drone");
    const int32_t Hearts = Pawn()->HeartsLeft;
    LeadShoot(D->GetActorLocation());
    EXPECT_EQ(D->Health, 1) << "the first round";
    EXPECT_TRUE(D->bFlying);
    LeadShoot(D->GetActorLocation());
    EXPECT_FALSE(D->bFlying);
    EXPECT_TRUE(D->IsHidden());
    EXPECT_EQ(GameMode()->Kills, 1);
    EXPECT_EQ(Pawn()->HeartsLeft, Hearts) << "it came down far from the lead";
}

TEST_F(FDrone, ABlockedDroneSlidesAlongAWallOrClimbs)
{
    // A wall across its way, slanted: it slides along it and still gets through.
    OpenStage(DroneJson("Drone", FVector(900, 0, 160), R"("LaunchDelay": 0)") + ",\n" +
              R"({ "class": "StaticMeshActor", "name": "Wall", "location": [500, 150, 200], "rotation": [0, 30, 0],
                   "scale": [0.2, 3, 4], "components": { "StaticMeshComponent0": {
                   "StaticMesh": "/Engine/BasicShapes/Cube.Cube" } } })");
    RollTake();
    ARBLDrone* D = Drone("Drone");
    // With no launch delay the whole 10 s go to the flight. A drone stuck at the wall would still
    // be flying when they ran out.
    ASSERT_TRUE(StepUntil([&] { return !D->bFlying; }, 10.0));
    EXPECT_EQ(GameMode()->Kills, 1);
}
} // namespace
