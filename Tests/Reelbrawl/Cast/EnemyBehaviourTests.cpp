/*
 * Plays short takes on a stage built from JSON and checks how an enemy acts over time: when he
 * engages and fires, comes in, patrols, changes sides, glints, falls and gets up. The tests build
 * the cast with OpenStage, then call RollTake, and where the fight itself is wanted StartAction,
 * since enemies hold their fire until then. They then step the game or hit the enemy directly and
 * read his own fields, FireTimer and KnockdownTime above all. A step is 1/90 s, so times are
 * compared with a tolerance of a frame or two.
 */
#include "CastTestFixture.h"

#include "Cast/RBLBlendAnimInstance.h"
#include "Cast/RBLEnemy.h"
#include "Cast/RBLReactionMesh.h"
#include "SceneFlow/RBLGameMode.h"

#include "Player/RBLPlayerPawn.h"
#include "Player/RBLProjectile.h"

#include "Anim/AnimSequence.h"

#include "Render/ParticleSystemComponent.h"

#include "World/ActorIterator.h"

#include "World/CapsuleComponent.h"
#include "World/PhysicsTypes.h"
#include "World/StaticMeshComponent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
using FEnemyBehaviour = FCastTest;
const FVector FromLead(1, 0, 0);

// How far a yaw is from the expected one, the shorter way round (degrees).
double YawOff(double Yaw, double Expected)
{
    // Normalising the difference, not the two yaws, handles the wrap at 180: a yaw of -179 against
    // 180 differs by -359, which normalises to 1.
    return std::abs(FRotator::NormalizeAxis(Yaw - Expected));
}

// The film times (seconds since the first frame stepped) at which the enemy fired an aimed shot:
// each shot adds its interval to the fire timer, so the timer jumps up.
// A wall between the lead and the cast that stops their rounds (the timing tests keep the lead
// alive, so the take runs on).
std::string ShieldWall()
{
    // The engine cube is 100 cm wide, so this scale gives a wall 20 cm thick, 30 m wide and 3 m
    // high. Centred at a height of 150 it stands on the floor, 4 m in front of the lead.
    return R"({ "class": "StaticMeshActor", "name": "ShieldWall", "location": [400, 0, 150],
        "scale": [0.2, 30, 3], "components": { "StaticMeshComponent0": {
        "StaticMesh": "/Engine/BasicShapes/Cube.Cube" } } })";
}

// Steps the game itself, so the film has moved on by Seconds when it returns, and the times count
// from the call, not from the start of the take. Several shots in one frame give a single entry.
std::vector<double> ShotTimes(FCastTest& Test, FGameTestWorld& Game, ARBLEnemy& E, double Seconds)
{
    std::vector<double> Times;
    // The cast drops a part frame: 3.5 s is 315 frames.
    const int Frames = static_cast<int>(Seconds * 90.0);
    for (int Frame = 1; Frame <= Frames; ++Frame)
    {
        // Both values have to be read before the step, which changes them in place.
        const float Before = E.FireTimer;
        const int32_t LeftBefore = E.ShotsLeftInBurst;
        Game.Step(1);
        // A shot shows as a rise of the timer or as a changed burst count. The count catches a
        // shot whose interval is no longer than the frame time just taken off the timer.
        if (E.FireTimer > Before || E.ShotsLeftInBurst != LeftBefore)
        {
            Times.push_back(Frame / 90.0);
        }
    }
    (void)Test;
    return Times;
}

// With these settings shots are due at 0.6, 0.72, 0.84, 2.24, 2.36 and 2.48 s, and the seventh at
// 3.88 s. Watching for 3.5 s therefore covers two whole bursts.
TEST_F(FEnemyBehaviour, GunmenFireBurstsOnceEngaged)
{
    OpenStage(EnemyJson("Burst", FVector(1200, 0, 0), 180, R"("ShotsPerBurst": 3, "ShotInterval": 0.12,
        "BurstInterval": 1.4, "FirstShotDelay": 0.6)") +
              ",\n" + ShieldWall());
    RollTake();
    ARBLEnemy* E = Enemy("Burst");
    // A full second is longer than the first-shot delay, so an enemy who engaged without the
    // action would have shown it by now.
    Game().StepSeconds(1.0);
    EXPECT_FALSE(E->bEngaged) << "nobody fires before the action starts";
    StartAction();
    const std::vector<double> Times = ShotTimes(*this, Game(), *E, 3.5);
    EXPECT_TRUE(E->bEngaged);
    // Has to be an ASSERT, because the lines below index into Times.
    ASSERT_GE(Times.size(), 6u);
    // Shots land on whole frames, so a gap can be off by up to a frame; one and a half frames also
    // leaves room for rounding.
    const double Frame = 1.0 / 90.0;
    EXPECT_NEAR(Times[0], 0.6, 1.5 * Frame) << "the first shot after the first-shot delay";
    EXPECT_NEAR(Times[1] - Times[0], 0.12, 1.5 * Frame);
    EXPECT_NEAR(Times[2] - Times[1], 0.12, 1.5 * Frame);
    EXPECT_NEAR(Times[3] - Times[2], 1.4, 1.5 * Frame) << "then the burst interval";
    EXPECT_NEAR(Times[4] - Times[3], 0.12, 1.5 * Frame);
    EXPECT_EQ(E->GetCurrentAnim(), E->AimAnim) << "aiming once engaged";
    // Turned to face the lead.
    EXPECT_LT(YawOff(E->GetActorRotation().Yaw, 180.0), 1.0);
}

// The burst of 100 keeps the burst interval out of the sums: every one of the eight shots counted
// here adds just 0.1 s to the timer.
TEST_F(FEnemyBehaviour, ALongFrameFiresFourShotsAndOwesTheRest)
{
    OpenStage(EnemyJson("Fast", FVector(1200, 0, 0), 180,
                        R"("ShotsPerBurst": 100, "ShotInterval": 0.1, "FirstShotDelay": 0.0)") +
              ",\n" + ShieldWall());
    RollTake();
    StartAction();
    ARBLEnemy* E = Enemy("Fast");
    // This step must come before the timer is set by hand, or engaging would overwrite the value.
    Game().Step(1); // engages: the timer is set to the first-shot delay
    ASSERT_TRUE(E->bEngaged);
    // The next frame takes 1/90 s off, which leaves the timer at -1, a debt of about ten shots.
    // Four shots pay back 0.4 s and leave about -0.6, so the frame after that, starting near
    // -0.61, can fire four more.
    E->FireTimer = -1.f + 1.f / 90.f;
    const int32_t Left = E->ShotsLeftInBurst;
    Game().Step(1);
    EXPECT_EQ(Left - E->ShotsLeftInBurst, 4) << "at most four shots in a frame";
    EXPECT_LT(E->FireTimer, 0.f) << "the timer stays behind";
    Game().Step(1);
    EXPECT_EQ(Left - E->ShotsLeftInBurst, 8);
}

// The enemy stands 3000 cm from the lead. The range is changed on the live enemy, which works
// because it is compared anew while he is not yet engaged.
TEST_F(FEnemyBehaviour, OutOfRangeHeWaitsAndOnceEngagedKeepsFiring)
{
    OpenStage(EnemyJson("Far", FVector(3000, 0, 0), 180, R"("EngageRange": 2600)") + ",\n" + ShieldWall());
    RollTake();
    StartAction();
    ARBLEnemy* E = Enemy("Far");
    Game().StepSeconds(1.0);
    EXPECT_FALSE(E->bEngaged);
    E->EngageRange = 3100.f;
    Game().Step(1);
    EXPECT_TRUE(E->bEngaged);
    // Far below the real distance, so an enemy who tested his range again would stop firing here.
    E->EngageRange = 100.f;
    const std::vector<double> Times = ShotTimes(*this, Game(), *E, 2.5);
    EXPECT_GE(Times.size(), 2u) << "engaged, he fires whatever the distance";
}

TEST_F(FEnemyBehaviour, HeComesInThroughHisEntranceWhenDue)
{
    OpenStage(EnemyJson("Late", FVector(1000, 0, 0), 180, R"("EnterAfter": 5, "EntranceIndex": 0)") + R"(,
        { "class": "RBLEntrance", "name": "Door", "location": [1400, 300, 0], "rotation": [0, 180, 0],
          "properties": { "EntranceIndex": 0, "Recess": 60 } })");
    ARBLEnemy* E = Enemy("Late");
    // The game mode must have collected the entrance, since the enemy finds his way in by its
    // index, 0.
    ASSERT_EQ(GameMode()->Entrances.size(), 1u);
    RollTake();
    StartAction();
    EXPECT_TRUE(E->IsHidden());
    // The cue is due at 5 - 1.2 = 3.8 s. Checking at 3.7 s and again at 3.9 s brackets it.
    Game().StepSeconds(3.7);
    EXPECT_FALSE(E->bEntrancePulsed);
    Game().StepSeconds(0.2);
    EXPECT_TRUE(E->bEntrancePulsed) << "his entrance is cued 1.2 s before he is due";
    EXPECT_TRUE(E->bWaitingToEnter);
    // The film stands at 3.9 s and he sets off at about 4.66 s, well inside the 1.5 s limit.
    ASSERT_TRUE(StepUntil([&] { return !E->bWaitingToEnter; }, 1.5));
    // He sets off through the 60 cm recess (and 85 cm more) at 430 cm/s, to be in the doorway at 5 s.
    EXPECT_NEAR(E->EnterClock, 5.0 - (60.0 + 85.0) / 430.0, 0.02);
    EXPECT_FALSE(E->IsHidden());
    // From the entrance's waiting point (100 cm behind it) he walks to his mark at 430 cm/s.
    EXPECT_NEAR(E->GetActorLocation().X, 1500.0, 2.0);
    // Two centimetres is less than the 4.8 cm he covers in a frame, so this must be read on the
    // very frame he appears, before he has walked. The entrance faces -X, which puts the point
    // behind it at 1400 + 100 = 1500.
    EXPECT_NEAR(E->GetActorLocation().Y, 300.0, 2.0);
    EXPECT_TRUE(E->bMoving);
    EXPECT_FLOAT_EQ(E->MoveSpeed, 430.f);
    EXPECT_EQ(E->GetCurrentAnim(), E->JogAnim) << "he runs in";
    // From (1500, 300) to his mark at (1000, 0) is about 583 cm, or 1.4 s at 430 cm/s.
    ASSERT_TRUE(StepUntil([&] { return !E->bMoving; }, 3.0));
    EXPECT_TRUE(E->GetActorLocation().Equals(E->HomeTransform.GetLocation(), 3.0));
    Game().StepSeconds(0.5);
    EXPECT_LT(YawOff(E->GetActorRotation().Yaw, 180.0), 3.0) << "on his mark he faces the lead";
}

TEST_F(FEnemyBehaviour, APatrolStopsWhereItIsWhenTheActionStarts)
{
    OpenStage(EnemyJson("Patrol", FVector(1000, 0, 0), 180, R"("PatrolOffset": [0, 400, 0], "PatrolSpeed": 200)"));
    RollTake();
    ARBLEnemy* E = Enemy("Patrol");
    Game().StepSeconds(1.0);
    // Taken before StartAction, as the place he has to hold once the action begins.
    const FVector Before = E->GetActorLocation();
    EXPECT_GT(Before.Y, 50.0) << "he walks his beat";
    EXPECT_EQ(E->GetCurrentAnim(), E->WalkAnim);
    StartAction();
    Game().StepSeconds(0.5);
    // Walking on at 200 cm/s would have carried him 100 cm in this half second; 5 cm allows for a
    // frame or two of movement.
    EXPECT_NEAR(E->GetActorLocation().Y, Before.Y, 5.0) << "and stops on the spot";
}

// Seen from the turncoat, Waiting is 200 cm away, Near 500 and Far 900. Waiting would win on
// distance alone, so choosing Near shows that an enemy who has not come in yet is passed over.
TEST_F(FEnemyBehaviour, ATurncoatFightsTheNearestHostileAndStandsWhenNoneIsLeft)
{
    OpenStage(EnemyJson("Turn", FVector(1000, 0, 0), 180, "") + ",\n" +
              EnemyJson("Near", FVector(1000, 500, 0), 180, "") + ",\n" +
              EnemyJson("Far", FVector(1000, -900, 0), 180, "") + ",\n" +
              // Still off stage: he keeps the take going but is nobody to fight yet.
              EnemyJson("Waiting", FVector(1000, 200, 0), 180, R"("EnterAfter": 100)"));
    ARBLEnemy* T = Enemy("Turn");
    T->SetTurncoat(true);
    RollTake();
    StartAction();
    Game().StepSeconds(0.55); // turned to him before his first shot
    EXPECT_EQ(T->CurrentTarget.Get(), Enemy("Near"));
    // Near stands straight along +Y from him, which is a yaw of 90.
    EXPECT_LT(YawOff(T->GetActorRotation().Yaw, 90.0), 2.0) << "he turns on him";
    Enemy("Near")->Die(FromLead, 85.f, "spine_03", false, 0.f, true);
    Game().StepSeconds(1.0);
    EXPECT_EQ(T->CurrentTarget.Get(), Enemy("Far"));
    Enemy("Far")->Die(FromLead, 85.f, "spine_03", false, 0.f, true);
    // Waiting is still off stage at this point, so the target is empty although the cast is not
    // all dead.
    Game().Step(2);
    EXPECT_FALSE(T->CurrentTarget.IsValid());
    // The timer is compared with itself half a second later: an enemy with no target neither fires
    // nor counts down.
    const float Timer = T->FireTimer;
    Game().StepSeconds(0.5);
    EXPECT_FLOAT_EQ(T->FireTimer, Timer) << "nobody left: he stands";
}

// The victim has 5 points, so he survives the round of damage 1 and can turn. StartAction is not
// called: the hit alone engages him.
TEST_F(FEnemyBehaviour, FriendlyFireTurnsTheVictimOnTheShooter)
{
    OpenStage(EnemyJson("Shooter", FVector(1000, 0, 0), 180, "") + ",\n" +
              EnemyJson("Victim", FVector(1000, 300, 0), 180, R"("MaxHealth": 5, "RandomSeed": 3)"));
    RollTake();
    ARBLEnemy* V = Enemy("Victim");
    ARBLEnemy* S = Enemy("Shooter");
    S->SetTurncoat(true);
    // The last argument names who fired. It is what makes this friendly fire; the other tests pass
    // null for a round from the lead's side.
    V->TakeBulletHit(1, HitAt(*V, "spine_03"), FromLead, S);
    EXPECT_EQ(V->CurrentTarget.Get(), S) << "always against a turncoat";
    EXPECT_TRUE(V->bEngaged);
    EXPECT_LE(V->FireTimer, 0.35f);
    EXPECT_EQ(GameMode()->MessageText, "FRIENDLY FIRE - they're turning on each other!");
}

// His first shot is due 2.2 s after he engages and the glint begins 1.4 s before it, so it should
// appear after about 0.8 s.
TEST_F(FEnemyBehaviour, TheSnipersGlintGrowsOverTheLastSecondsBeforeHisShot)
{
    OpenStage(EnemyJson("Sniper", FVector(2000, 0, 0), 180, R"("WeaponType": "Sniper")"));
    RollTake();
    ARBLEnemy* E = Enemy("Sniper");
    Game().StepSeconds(1.0);
    EXPECT_TRUE(E->ScopeGlint->IsHiddenInGame()) << "no glint before the action";
    StartAction();
    Game().Step(2);
    ASSERT_TRUE(E->bEngaged);
    EXPECT_TRUE(E->ScopeGlint->IsHiddenInGame()) << "2.2 s to his shot";
    ASSERT_TRUE(StepUntil([&] { return !E->ScopeGlint->IsHiddenInGame(); }, 1.0));
    EXPECT_NEAR(E->FireTimer, 1.4f, 0.03f);
    // Kept as the size at the start, since the growth is checked as a ratio. One second later
    // about 0.4 s is left on the timer.
    const double Small = E->ScopeGlint->GetComponentScale().X;
    Game().StepSeconds(1.0);
    EXPECT_GT(E->ScopeGlint->GetComponentScale().X, Small * 1.8);
    // Set directly, to show that recovering hides the glint even while the shot is close.
    E->RecoverTime = 1.f;
    Game().Step(1);
    EXPECT_TRUE(E->ScopeGlint->IsHiddenInGame()) << "not while he recovers";
}

// Follows KnockdownTime through one fall: it is negative while he is on his feet, counts up from 0
// once he is down and goes negative again when he has got up.
TEST_F(FEnemyBehaviour, AShotGunmanIsKnockedDownAndGetsUp)
{
    OpenStage(EnemyJson("Gunman", FVector(800, 0, 0), 180, R"("MaxHealth": 5)"));
    RollTake();
    StartAction();
    ARBLEnemy* E = Enemy("Gunman");
    // A knockdown needs the get-up clips, so without them the rest of the test would mean nothing.
    ASSERT_NE(E->GetUpAnims[0], nullptr);
    E->TakeBulletHit(1, HitAt(*E, "thigh_l"), FromLead, nullptr);
    EXPECT_GE(E->KnockdownTime, 0.f);
    EXPECT_TRUE(E->bAlive);
    EXPECT_TRUE(E->bRagdoll);
    EXPECT_EQ(E->Capsule->GetCollisionEnabled(), ECollisionEnabled::NoCollision);
    // On the floor he takes damage but no new stagger, knockdown, roll or return fire.
    E->TakeBulletHit(1, HitAt(*E, "thigh_r"), FromLead, nullptr);
    // Both rounds took a point, 5 to 3, although the second had no other effect.
    EXPECT_EQ(E->Health, 3);
    EXPECT_FLOAT_EQ(E->StaggerTime, 0.f);
    EXPECT_EQ(E->ReturnShotsQueued, 0);
    // Lying still he gets up from 1.3 s, at 2.6 s at the latest.
    ASSERT_TRUE(StepUntil([&] { return E->GetUpTime > 0.f; }, 2.7));
    EXPECT_GE(E->KnockdownTime, 1.3f);
    EXPECT_FALSE(E->bRagdoll);
    UAnimSequence* GetUp = E->GetCurrentAnim();
    ASSERT_TRUE(GetUp == E->GetUpAnims[0] || GetUp == E->GetUpAnims[1]);
    // GetUpTime falls short of the clip's length by an amount that depends on the clip: 0.9 s for
    // the first, 0.25 s for the second. Either clip may be chosen.
    const float Offset = GetUp == E->GetUpAnims[0] ? 0.9f : 0.25f;
    EXPECT_NEAR(E->GetUpTime, GetUp->GetPlayLength() - Offset, 0.02f);
    EXPECT_NEAR(E->GetActorLocation().Z, 92.0, 1.0) << "standing on the floor again";
    ASSERT_TRUE(StepUntil([&] { return E->KnockdownTime < 0.f; }, 3.0));
    // The capsule was switched off for the fall and must come back, or later queries would miss
    // him.
    EXPECT_EQ(E->Capsule->GetCollisionEnabled(), ECollisionEnabled::QueryOnly);
    EXPECT_GE(E->FireTimer, 0.55f);
    EXPECT_EQ(E->GetCurrentAnim(), E->AimAnim);
    Game().Step(2);
    EXPECT_NEAR(E->Body->GetBoneLocation("pelvis").Z, 97.0, 2.0) << "up on his feet";
}

TEST_F(FEnemyBehaviour, WithoutGetUpClipsNobodyIsKnockedDown)
{
    OpenStage(EnemyJson("Gunman", FVector(800, 0, 0), 180, R"("MaxHealth": 5)") + ",\n" +
              EnemyJson("Sniper", FVector(800, 300, 0), 180, R"("MaxHealth": 5, "WeaponType": "Sniper")"));
    RollTake();
    ARBLEnemy* E = Enemy("Gunman");
    // Another enemy's round does not start the action, and before it nobody is knocked down.
    E->TakeBulletHit(1, HitAt(*E, "thigh_l"), FromLead, Enemy("Sniper"));
    EXPECT_FALSE(GameMode()->bActionStarted);
    EXPECT_LT(E->KnockdownTime, 0.f) << "not before the action started";
    StartAction();
    // One missing clip of the two is enough. The hit below is the same thigh hit that floors a
    // gunman in the test above, so the clip makes the difference.
    E->GetUpAnims[1] = nullptr;
    E->TakeBulletHit(1, HitAt(*E, "thigh_l"), FromLead, nullptr);
    EXPECT_LT(E->KnockdownTime, 0.f) << "a missing get-up clip rules knockdowns out";
    EXPECT_FALSE(E->bRagdoll);
    // A leg hit after the action has started, with his own clips left alone: here it is the weapon
    // type that decides.
    Enemy("Sniper")->TakeBulletHit(1, HitAt(*Enemy("Sniper"), "calf_l"), FromLead, nullptr);
    EXPECT_LT(Enemy("Sniper")->KnockdownTime, 0.f) << "snipers are never knocked down";
}

TEST_F(FEnemyBehaviour, KnockedDownOverADropHeDies)
{
    OpenStage(EnemyJson("Gunman", FVector(800, 0, 0), 180, R"("MaxHealth": 5)"));
    RollTake();
    StartAction();
    ARBLEnemy* E = Enemy("Gunman");
    E->TakeBulletHit(1, HitAt(*E, "thigh_l"), FromLead, nullptr);
    // He has to be down before the bodies are moved, as the floor is looked for when he is due to
    // get up, at 2.6 s at the latest.
    ASSERT_GE(E->KnockdownTime, 0.f);
    // Over a drop: no floor within 160 cm below his pelvis.
    E->Body->TeleportAllBodies(E->Body->GetComponentTransform() * FTransform(FVector(0, 0, -2000)));
    ASSERT_TRUE(StepUntil([&] { return !E->bAlive; }, 3.0));
    EXPECT_LT(E->KnockdownTime, 0.f);
}
} // namespace

namespace
{
// Aiming at the muzzle itself gives a direction of zero length, which cannot be normalised. The
// aim error of 4 degrees matters, because with it a usual shot would draw from the random stream.
TEST_F(FEnemyBehaviour, AShotAtHisOwnMuzzleFliesNowhereRatherThanIntoNaN)
{
    OpenStage(EnemyJson("Gunman", FVector(800, 0, 0), 180, R"("AimErrorDegrees": 4)"));
    RollTake();
    ARBLEnemy* E = Enemy("Gunman");
    // An unchanged seed proves that no random number was taken, so later draws are not shifted
    // either.
    const uint32_t Before = E->Random.Seed;
    E->FireAimedShot(E->MuzzleFX->GetComponentLocation());
    EXPECT_EQ(E->Random.Seed, Before) << "no cone drawn for a zero aim";
    // Holds whether or not a round was spawned; the rule is that none carries a velocity of NaN.
    for (TActorIterator<ARBLProjectile> It(GetWorld()); It; ++It)
    {
        EXPECT_FALSE(It->Velocity.ContainsNaN());
    }
}
} // namespace
