/*
 * Checks what a hit does to an enemy: the points it costs, whether he dies or merely drops out of
 * the fight, and what the game mode is told. A table runs a range of hits against fresh enemies,
 * and two tests work through the plain rule functions, which need no stage. The rest follow a
 * single effect, such as a boss's phases, a ragdoll, a limp arm or the bone a fist meets. Hits are
 * made by calling the enemy's methods directly, so health and state can be read straight after the
 * call without stepping the game; stepping is used where something has to settle or wear off.
 */
#include "CastTestFixture.h"

#include "Cast/RBLBlendAnimInstance.h"
#include "Cast/RBLEnemy.h"
#include "Cast/RBLEnemyRules.h"
#include "Cast/RBLReactionMesh.h"
#include "SceneFlow/RBLGameMode.h"

#include "Player/RBLPlayerPawn.h"

#include "Anim/AnimSequence.h"

#include "World/CapsuleComponent.h"
#include "World/PhysicsTypes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
using FEnemyDamage = FCastTest;

const FVector FromLead(1, 0, 0); // a hit travelling away from the lead at the origin

// One hit on a fresh enemy in a take whose action has started.
struct FDamageCase
{
    // Shown by SCOPED_TRACE when a check fails, since the table's cases share the same lines of
    // code.
    const char* Name;
    // JSON properties merged into the enemy's description; an empty text leaves him with the
    // defaults.
    const char* Properties;
    // Delivers the hit. It runs once the enemy exists, so it can look up where his bones are at
    // that moment.
    std::function<void(ARBLEnemy&)> Hit;
    int32_t Health; // after the hit
    bool bAlive;
    // True for a man who is still alive but no longer fights, as after a punch to the right arm.
    // He counts as a kill all the same.
    bool bOutOfFight;
    int32_t Kills;     // counted by the game mode
    int32_t BossPhase; // the enemy's
};

// Reads the table below one case at a time. Health alone does not tell whether a man lives: a
// blade, a head punch or a blast kills an ordinary man without touching his points, so such a case
// ends with Health 2 and bAlive false.
TEST_F(FEnemyDamage, DamageByBoneWeaponArmorAndBoss)
{
    // The returned closure copies Damage and Bone, as it is called long after this helper has
    // returned. The bone names are string literals, so their pointers stay valid.
    const auto Bullet = [](int32_t Damage, const char* Bone)
    { return [=](ARBLEnemy& E) { E.TakeBulletHit(Damage, HitAt(E, Bone), FromLead, nullptr); }; };
    // Speed is scaled along FromLead, so the blow travels away from the lead. It lands exactly on
    // the bone's current position.
    const auto Melee = [](ERBLWeapon Kind, const char* Bone, double Speed)
    {
        return [=](ARBLEnemy& E)
        { E.TakeMeleeHit(Kind, E.Body->GetBoneLocation(Bone), FromLead * Speed, FVector(0, 0, 1)); };
    };
    // The bone is used twice, for the point of contact and as the bone struck. The punch is never
    // a heavy one here.
    const auto Punch = [](const char* Bone, const FVector& Velocity)
    { return [=](ARBLEnemy& E) { E.TakePunch(E.Body->GetBoneLocation(Bone), Velocity, false, Bone); }; };
    // An ordinary man starts with 2 points. A boss of 9 loses 2 to a punch or a knife, 4 to a
    // spear or the katana and 5 to a blast; ending at 6 or below puts him in phase 1, at 3 or
    // below in phase 2. A boss of 5 dies in the blast, with his points and phase left as they
    // were. Armour gives up one point whatever the damage, 0 and 3 included.
    const FDamageCase Cases[] = {
        // rounds: health by damage, the last hit point kills
        {"round to the chest", "", Bullet(1, "spine_03"), 1, true, false, 0, 0},
        {"round that takes the last point", R"("MaxHealth": 1)", Bullet(1, "spine_03"), 0, false, false, 1, 0},
        {"round of damage 4 on 2", "", Bullet(4, "head"), -2, false, false, 1, 0},
        {"armour loses one even to damage 0", R"("bArmored": true)", Bullet(0, "head"), 9, true, false, 0, 0},
        {"armour to its last point", R"("bArmored": true, "MaxHealth": 1)", Bullet(3, "spine_03"), 7, true, false, 0,
         0},
        // bosses: rounds to the head or neck count three times
        {"boss round to the chest", R"("bBoss": true, "MaxHealth": 9)", Bullet(1, "spine_03"), 8, true, false, 0, 0},
        {"boss round to the head", R"("bBoss": true, "MaxHealth": 9)", Bullet(1, "head"), 6, true, false, 0, 1},
        {"boss round to the neck", R"("bBoss": true, "MaxHealth": 9)", Bullet(2, "neck_01"), 3, true, false, 0, 2},
        {"boss punched", R"("bBoss": true, "MaxHealth": 9)", Punch("spine_01", FromLead * 300), 7, true, false, 0, 0},
        {"boss speared", R"("bBoss": true, "MaxHealth": 9)", Melee(ERBLWeapon::Spear, "spine_03", 300), 5, true, false,
         0, 1},
        {"boss knifed", R"("bBoss": true, "MaxHealth": 9)", Melee(ERBLWeapon::Knife, "spine_03", 300), 7, true, false,
         0, 0},
        {"boss cut by the katana", R"("bBoss": true, "MaxHealth": 9)", Melee(ERBLWeapon::Katana, "spine_03", 300), 5,
         true, false, 0, 1},
        {"boss in a blast", R"("bBoss": true, "MaxHealth": 9)",
         [](ARBLEnemy& E) { E.ApplyBlast(FVector::ZeroVector, 1.f); }, 4, true, false, 0, 1},
        {"weak boss in a blast", R"("bBoss": true, "MaxHealth": 5)",
         [](ARBLEnemy& E) { E.ApplyBlast(FVector::ZeroVector, 1.f); }, 5, false, false, 1, 0},
        // blades kill an ordinary man (a failed cut falls back to a death), armour takes a point
        {"knife", "", Melee(ERBLWeapon::Knife, "spine_03", 300), 2, false, false, 1, 0},
        {"katana (no debris)", "", Melee(ERBLWeapon::Katana, "spine_03", 300), 2, false, false, 1, 0},
        {"katana on armour", R"("bArmored": true)", Melee(ERBLWeapon::Katana, "spine_03", 300), 9, true, false, 0, 0},
        {"spear on armour", R"("bArmored": true)", Melee(ERBLWeapon::Spear, "spine_03", 300), 9, true, false, 0, 0},
        // fists and clubs
        {"punch to the head", "", Punch("head", FromLead * 300), 2, false, false, 1, 0},
        {"body punch doubles him over", "", Punch("spine_01", FromLead * 300), 1, true, false, 0, 0},
        {"bat to the body", "", Melee(ERBLWeapon::Bat, "pelvis", 300), 0, false, false, 1, 0},
        {"bottle to the body", "", Melee(ERBLWeapon::Bottle, "pelvis", 300), 1, true, false, 0, 0},
        {"right-arm punch disarms", "", Punch("lowerarm_r", FromLead * 300), 2, true, true, 1, 0},
        {"left-arm punch", "", Punch("lowerarm_l", FromLead * 300), 1, true, false, 0, 0},
        {"left-arm punch on the last point", R"("MaxHealth": 1)", Punch("lowerarm_l", FromLead * 300), 1, true, false,
         0, 0},
        {"leg punch", "", Punch("calf_r", FromLead * 300), 2, false, false, 1, 0},
        {"punch on armour", R"("bArmored": true)", Punch("head", FromLead * 300), 9, true, false, 0, 0},
        {"blast", "", [](ARBLEnemy& E) { E.ApplyBlast(FVector::ZeroVector, 0.5f); }, 2, false, false, 1, 0},
        {"taser", "", [](ARBLEnemy& E) { E.Tase(); }, 2, true, true, 1, 0},
        {"taser on a boss", R"("bBoss": true, "MaxHealth": 9)", [](ARBLEnemy& E) { E.Tase(); }, 9, true, false, 0, 0},
    };
    for (const FDamageCase& C : Cases)
    {
        SCOPED_TRACE(C.Name);
        // Opening the stage anew for each case keeps wounds, phases and kills of one case out of
        // the next.
        OpenStage(EnemyJson("Target", FVector(300, 0, 0), 180, C.Properties));
        RollTake();
        StartAction();
        // Looked up after the stage is opened, because an enemy from the previous case's stage
        // must not be used.
        ARBLEnemy* E = Enemy("Target");
        ASSERT_NE(E, nullptr);
        // The case is judged by the increase, so it does not matter what the count was before the
        // hit.
        const int32_t KillsBefore = GameMode()->Kills;
        C.Hit(*E);
        EXPECT_EQ(E->Health, C.Health);
        EXPECT_EQ(E->bAlive, C.bAlive);
        EXPECT_EQ(E->bOutOfFight, C.bOutOfFight);
        EXPECT_EQ(GameMode()->Kills - KillsBefore, C.Kills);
        EXPECT_EQ(E->BossPhase, C.BossPhase);
        // Follows from the two flags above: a man who is dead or out of the fight is no longer an
        // active hostile.
        EXPECT_EQ(E->IsActiveHostile(), C.bAlive && !C.bOutOfFight);
    }
}

// Pins the numbers behind the hits, calling the rule functions with plain values. A change to a
// factor or a limit shows up here before it shows in a staged fight.
TEST(EnemyRules, TheWorkedValues)
{
    // Punch strengths: clamp(|v| x 0.6, 130, 230), heavy x 1.2; a bat swings at 1.4 x the hand.
    EXPECT_FLOAT_EQ(RBLPunchStrength(FVector(100, 0, 0), false), 130.f);
    // 300 x 0.6 = 180 lies between the limits and passes unchanged. The 100 above gives 60 and is
    // raised to 130; the 500 below gives 300 and is cut to 230.
    EXPECT_FLOAT_EQ(RBLPunchStrength(FVector(0, 300, 0), false), 180.f);
    EXPECT_FLOAT_EQ(RBLPunchStrength(FVector(500, 0, 0), false), 230.f);
    // 500 x 1.4 x 0.6 = 420 is clamped to 230 first and then multiplied by 1.2, giving 276. The
    // heavy factor comes after the clamp, so a heavy blow can pass the upper limit.
    EXPECT_FLOAT_EQ(RBLPunchStrength(FVector(500, 0, 0) * 1.4, true), 276.f);
    // A boss of MaxHealth 9 calls at 6 and at 3.
    const int32_t Phases[10] = {2, 2, 2, 2, 1, 1, 1, 0, 0, 0};
    for (int32_t Health = 0; Health <= 9; ++Health)
    {
        // The index is the health left. The thresholds belong to the later phase: 6 is already
        // phase 1 and 3 already phase 2.
        EXPECT_EQ(RBLBossPhaseFor(Health, 9), Phases[Health]) << Health;
    }
    EXPECT_EQ(RBLBossBulletDamage(2, "head", false), 6);
    EXPECT_EQ(RBLBossBulletDamage(2, "neck_01", false), 6);
    // The flag triples the damage even though the bone is the chest, so a hit can count by its
    // height as well as by its bone.
    EXPECT_EQ(RBLBossBulletDamage(2, "spine_03", true), 6) << "above the neck";
    EXPECT_EQ(RBLBossBulletDamage(2, "spine_03", false), 2);
    // Knockdown bones.
    for (const char* Bone : {"thigh_l", "Calf_R", "foot_l", "ball_r"})
    {
        // The mixed case of Calf_R is deliberate: bone names are matched without regard to case.
        EXPECT_TRUE(RBLIsKnockdownBone(Bone, false)) << Bone;
    }
    EXPECT_FALSE(RBLIsKnockdownBone("spine_03", false));
    // With the second argument true, a bone that would not floor him on its own does.
    EXPECT_TRUE(RBLIsKnockdownBone("spine_03", true));
    // Strike kinds for the trainer.
    const FVector Right(0, 1, 0);
    // For a head strike the direction decides: 2 for one that rises steeply, 3 for one mostly
    // along the right-hand axis, 1 for one going straight in.
    EXPECT_EQ(RBLStrikeKind(true, FVector(0.6, 0, 0.8), Right, "head"), 2);
    EXPECT_EQ(RBLStrikeKind(true, FVector(0.3, 0.95, 0), Right, "head"), 3);
    EXPECT_EQ(RBLStrikeKind(true, FVector(1, 0, 0), Right, "head"), 1);
    // Away from the head the direction plays no part in these four; it is the same each time and
    // the bone decides, arm 4, leg 5, pelvis 6 and chest 7.
    EXPECT_EQ(RBLStrikeKind(false, FVector(1, 0, 0), Right, "lowerarm_l"), 4);
    EXPECT_EQ(RBLStrikeKind(false, FVector(1, 0, 0), Right, "thigh_r"), 5);
    EXPECT_EQ(RBLStrikeKind(false, FVector(1, 0, 0), Right, "pelvis"), 6);
    EXPECT_EQ(RBLStrikeKind(false, FVector(1, 0, 0), Right, "spine_03"), 7);
    // The fixed curves.
    EXPECT_FLOAT_EQ(RBLFreedStep(0.f), 0.f);
    // The step does not follow its input one to one: 5.5 gives 3, while 12 gives 15.
    EXPECT_FLOAT_EQ(RBLFreedStep(5.5f), 3.f);
    EXPECT_FLOAT_EQ(RBLFreedStep(12.f), 15.f);
    EXPECT_FLOAT_EQ(RBLRollProgress(4.f), 0.354f);
    EXPECT_NEAR(RBLRollProgress(2.5f), 0.0795f, 1e-6);
    EXPECT_FLOAT_EQ(RBLRollProgress(10.f), 1.f);
}

// Works through the three kinds of fall: a plain round, a blast with a lift, and a stunt fall over
// a given distance. Fall is reused, so the checks after an assignment belong to that call.
TEST(EnemyRules, TheDeathFallsImpulses)
{
    // A round: the fall follows the hit, flattened, a small share at the pelvis.
    FRBLDeathFall Fall = RBLComputeDeathFall(FVector(0, 1, 0.4), 85.f, "spine_03", 0.f, FVector::ZeroVector);
    EXPECT_FALSE(Fall.bStuntFall);
    // The glass length tells the kinds apart as well: 150 for the round, 200 for the blast and 240
    // for the stunt fall.
    EXPECT_FLOAT_EQ(Fall.GlassLength, 150.f);
    EXPECT_TRUE(Fall.Direction.Equals(FVector(0, 1, 0), 1e-9)) << "an upward hit is flattened";
    EXPECT_EQ(Fall.Impulses[0].Bone, FName("pelvis"));
    // The shares run 0.12, 0.6, 0.75 and 1 through the list, so of a strength of 85 the pelvis
    // gets 10.2 and the last entry all of it.
    EXPECT_TRUE(Fall.Impulses[0].Impulse.Equals(FVector(0, 85 * 0.12, 0), 1e-6));
    EXPECT_TRUE(Fall.Impulses[1].Impulse.Equals(FVector(0, 85 * 0.6, 0), 1e-6));
    EXPECT_TRUE(Fall.Impulses[2].Impulse.Equals(FVector(0, 85 * 0.75, 0), 1e-6));
    EXPECT_TRUE(Fall.Impulses[3].Impulse.Equals(FVector(0, 85, 0), 1e-6));
    // 85 is below the limit of 190 and passes unchanged.
    EXPECT_TRUE(Fall.FlingVelocity.Equals(FVector(0, 85, 0), 1e-6));
    // A blast lifts: half at the pelvis, the lift at the pelvis and the chest, half at the head.
    Fall = RBLComputeDeathFall(FVector(1, 0, 0), 300.f, "spine_03", 120.f, FVector(0, 400, 0));
    // The same fall vector of 400 cm makes a stunt fall further down, where the lift is 0.
    EXPECT_FALSE(Fall.bStuntFall) << "a lift overrides the stunt fall";
    EXPECT_FLOAT_EQ(Fall.GlassLength, 200.f);
    EXPECT_TRUE(Fall.Impulses[0].Impulse.Equals(FVector(150, 0, 120), 1e-6));
    // Three quarters of 300 along the hit, with half of the lift of 120 on top.
    EXPECT_TRUE(Fall.Impulses[2].Impulse.Equals(FVector(225, 0, 60), 1e-6));
    EXPECT_TRUE(Fall.FlingVelocity.Equals(FVector(190, 0, 0), 1e-6)) << "the toss is clamped to 190";
    // A stunt fall of 400 cm: F = 2.5 clamp of 4, so 825 along it with 525 up.
    Fall = RBLComputeDeathFall(FVector(1, 0, 0), 85.f, "head", 0.f, FVector(0, 400, 0));
    // The hit points along X but the impulses below point along Y: a stunt fall follows the fall
    // vector and drops the direction of the hit.
    EXPECT_TRUE(Fall.bStuntFall);
    EXPECT_FLOAT_EQ(Fall.GlassLength, 240.f);
    // The pelvis gets 0.85 of the 825, about 701, and the whole upward 525.
    EXPECT_TRUE(Fall.Impulses[0].Impulse.Equals(FVector(0, 825 * 0.85, 525), 1e-6));
    EXPECT_TRUE(Fall.Impulses[3].Impulse.Equals(FVector(0, 825, 0), 1e-6));
    EXPECT_EQ(Fall.Impulses[3].Bone, FName("head"));
    EXPECT_TRUE(Fall.FlingVelocity.Equals(FVector(0, 170, 0), 1e-6));
}

// Traces the health of one boss: 9, 8, 7, then 6, where he calls and runs to his first spot, 5
// without a new call, 2 with the second call and the second spot, and -1, dead.
TEST_F(FEnemyDamage, ABossCallsOnceAtEachThirdAndRunsToHisSpots)
{
    OpenStage(EnemyJson("Boss", FVector(600, 0, 0), 180,
                        R"("bBoss": true, "MaxHealth": 9, "BossSpots": [[0, 300, 0], [0, -300, 0]])"));
    RollTake();
    StartAction();
    ARBLEnemy* Boss = Enemy("Boss");
    // Two rounds bring him to 7, one point above the threshold, and must not set off the call.
    for (int32_t Shot = 1; Shot <= 2; ++Shot)
    {
        Boss->TakeBulletHit(1, HitAt(*Boss, "spine_03"), FromLead, nullptr);
        EXPECT_EQ(GameMode()->BossPhase, 0);
    }
    Boss->TakeBulletHit(1, HitAt(*Boss, "spine_03"), FromLead, nullptr);
    EXPECT_EQ(Boss->Health, 6);
    EXPECT_EQ(GameMode()->BossPhase, 1);
    EXPECT_EQ(GameMode()->MessageText, "HE'S CALLING FOR HELP");
    EXPECT_TRUE(Boss->bMoving);
    EXPECT_FLOAT_EQ(Boss->MoveSpeed, 520.f);
    EXPECT_NEAR(Boss->MoveTarget.Y, 300.0, 1e-9);
    // Cleared so that a repeated announcement would be seen; otherwise the old text would still be
    // standing there.
    GameMode()->MessageText.clear();
    Boss->TakeBulletHit(1, HitAt(*Boss, "spine_03"), FromLead, nullptr);
    EXPECT_EQ(GameMode()->MessageText, "") << "a phase is announced once";
    Boss->TakeBulletHit(1, HitAt(*Boss, "head"), FromLead, nullptr); // three times over: 5 -> 2
    EXPECT_EQ(Boss->Health, 2);
    EXPECT_EQ(GameMode()->BossPhase, 2);
    EXPECT_EQ(GameMode()->MessageText, "HE'S HURT - AND HE'S NOT ALONE");
    // The spots are taken in the order they are listed, one for each call.
    EXPECT_NEAR(Boss->MoveTarget.Y, -300.0, 1e-9);
    // Three points off the 2 he has left. The bar over a dead boss must go as well.
    Boss->TakeBulletHit(1, HitAt(*Boss, "head"), FromLead, nullptr);
    EXPECT_FALSE(Boss->bAlive);
    EXPECT_TRUE(Boss->BossBar->IsHiddenInGame());
}

// Die is called directly, so no damage is involved, and the kill is counted although the action
// has not started.
TEST_F(FEnemyDamage, ADeathFallsAsARagdollAndTheGameModeHearsOfIt)
{
    OpenStage(EnemyJson("Gunman", FVector(600, 0, 0), 180, ""));
    RollTake();
    ARBLEnemy* E = Enemy("Gunman");
    // Taken while he is still standing, as the height the fall is measured from.
    const double HeadZ = E->Body->GetBoneLocation("head").Z;
    E->Die(FromLead, 85.f, "head", false, 0.f, true);
    EXPECT_FALSE(E->bAlive);
    EXPECT_TRUE(E->bRagdoll);
    EXPECT_TRUE(E->Body->IsSimulatingPhysics());
    EXPECT_EQ(E->Capsule->GetCollisionEnabled(), ECollisionEnabled::NoCollision);
    EXPECT_EQ(E->Body->GetCollisionEnabled(), ECollisionEnabled::QueryAndPhysics);
    EXPECT_EQ(GameMode()->Kills, 1);
    // Straight after death the bodies may not have picked up speed yet, so a running twitch counts
    // too.
    EXPECT_TRUE(E->IsBodyMoving() || E->TwitchTime > 0.f);
    Game().StepSeconds(2.5);
    EXPECT_LT(E->Body->GetBoneLocation("head").Z, HeadZ - 100.0) << "he is down";
    EXPECT_GT(E->Body->GetBoneLocation("head").Z, -5.0) << "on the floor, not through it";
    EXPECT_FALSE(E->IsBodyMoving()) << "at rest";
    EXPECT_NEAR(E->GetPelvisLocation().Z, E->Body->GetBoneLocation("pelvis").Z, 1e-9);
    // A round into the corpse pushes it; a body that is no ragdoll takes nothing.
    FHitResult Hit = HitAt(*E, "spine_03");
    EXPECT_TRUE(E->TakeBulletHit(1, Hit, FromLead, nullptr));
    // The same hit is used again, so the one thing that differs is that the body no longer
    // simulates. The return value says whether the round took effect.
    E->StopRagdoll();
    EXPECT_FALSE(E->TakeBulletHit(1, Hit, FromLead, nullptr));
}

// The bystander dies from an ordinary round, and the death itself ends the take, even before the
// action has started. The cut line gives the reason.
TEST_F(FEnemyDamage, AKilledBystanderCutsTheTake)
{
    OpenStage(EnemyJson("Civ", FVector(600, 0, 0), 180, R"("bCivilian": true)"));
    RollTake();
    Enemy("Civ")->TakeBulletHit(5, HitAt(*Enemy("Civ"), "spine_03"), FromLead, nullptr);
    EXPECT_FALSE(Enemy("Civ")->bAlive);
    EXPECT_EQ(GameMode()->TakeEndKind, 2);
    EXPECT_EQ(GameMode()->CutLine, "You hit a bystander");
}

// He has 3 points and a body punch costs one, so two punches would leave him with 1. The second
// kills because he is still doubled over, not because his health has run out.
TEST_F(FEnemyDamage, BodyPunchesDoubleHimOverAndASecondFinishesHim)
{
    OpenStage(EnemyJson("Brawler", FVector(200, 0, 0), 180, R"("MaxHealth": 3)"));
    RollTake();
    ARBLEnemy* E = Enemy("Brawler");
    E->TakePunch(E->Body->GetBoneLocation("spine_01"), FromLead * 300, false, "spine_01");
    EXPECT_TRUE(E->bStunned);
    EXPECT_FLOAT_EQ(E->RecoverTime, 3.2f);
    EXPECT_TRUE(E->IsDoubledOver());
    EXPECT_EQ(E->GetCurrentAnim(), E->DoubleOverAnim) << "without the body-hit clip the double-over plays";
    EXPECT_EQ(E->PellixBodyHitAnim, nullptr);
    // One second is well inside the 3.2 s of recovery, so the second punch meets him bent over.
    Game().StepSeconds(1.0);
    EXPECT_TRUE(E->bAlive);
    E->TakePunch(E->Body->GetBoneLocation("spine_01"), FromLead * 300, false, "spine_01");
    EXPECT_FALSE(E->bAlive) << "a second body punch while doubled over";
}

// Two men with a single point each take the same blow at the same speed; the heavy flag is what
// separates them.
TEST_F(FEnemyDamage, ALeftArmPunchNeverTakesTheLastPointUnlessHeavy)
{
    OpenStage(EnemyJson("A", FVector(200, 0, 0), 180, R"("MaxHealth": 1)") + ",\n" +
              EnemyJson("B", FVector(200, 300, 0), 180, R"("MaxHealth": 1)"));
    RollTake();
    ARBLEnemy* A = Enemy("A");
    A->TakePunch(A->Body->GetBoneLocation("upperarm_l"), FromLead * 300, false, "upperarm_l");
    EXPECT_TRUE(A->bAlive);
    EXPECT_EQ(A->Health, 1);
    EXPECT_FLOAT_EQ(A->RecoverTime, 2.2f);
    EXPECT_EQ(A->LimpBone, FName("upperarm_l"));
    // Tested on the forearm although the upper arm was hit: the limpness reaches down the arm from
    // the struck bone, while the chest stays with the animation.
    EXPECT_TRUE(A->Body->IsSimulatingPhysics("lowerarm_l")) << "the arm hangs limp";
    EXPECT_FALSE(A->Body->IsSimulatingPhysics("spine_03"));
    ARBLEnemy* B = Enemy("B");
    B->TakePunch(B->Body->GetBoneLocation("upperarm_l"), FromLead * 300, true, "upperarm_l");
    EXPECT_FALSE(B->bAlive);
    // The limp arm recovers after 2.2 s.
    Game().StepSeconds(2.4);
    // The name is cleared together with the physics, so the arm is driven by the animation again.
    EXPECT_TRUE(A->LimpBone.IsNone());
    EXPECT_FALSE(A->Body->IsSimulatingPhysics("lowerarm_l"));
}

TEST_F(FEnemyDamage, AShotGunmanStaggersWithoutTheMissingHitClips)
{
    OpenStage(EnemyJson("Gunman", FVector(900, 0, 0), 180, R"("MaxHealth": 5)"));
    RollTake();
    StartAction();
    ARBLEnemy* E = Enemy("Gunman");
    // The checks below index entries 0 and 1, so the count has to be exact before going on.
    ASSERT_EQ(E->HitAnims.size(), 2u) << "only the hit clips that load";
    E->TakeBulletHit(1, HitAt(*E, "upperarm_l"), FromLead, nullptr);
    EXPECT_TRUE(E->GetCurrentAnim() == E->HitAnims[0] || E->GetCurrentAnim() == E->HitAnims[1]);
    // The stagger lasts as long as the clip but never more than 0.45 s.
    EXPECT_FLOAT_EQ(E->StaggerTime, std::min(E->GetCurrentAnim()->GetPlayLength(), 0.45f));
    // Zero means that the reaction has just begun; it is read before a step can advance it.
    EXPECT_FLOAT_EQ(E->Body->HitReactionTime, 0.f) << "the body bends from the hit";
    EXPECT_TRUE(E->bAlive);
}

// No take is rolled: the pose he has when the stage opens is enough for the sweeps.
TEST_F(FEnemyDamage, TheFistSweepFindsTheBoneItMeets)
{
    OpenStage(EnemyJson("E", FVector(200, 0, 0), 180, ""));
    ARBLEnemy* E = Enemy("E");
    FVector Point;
    FName Bone;
    float DistSq = 0.f;
    const FVector Head = E->GetHeadPoint();
    // The sweep starts 60 cm on the lead's side of the head and ends 10 cm past the point, so it
    // has to cross the surface on its way.
    ASSERT_TRUE(E->TraceBodySegments(Head - FVector(60, 0, 0), Head + FVector(10, 0, 0), 4.f, Point, Bone, DistSq));
    EXPECT_EQ(Bone, FName("head"));
    const FVector Chest = E->Body->GetBoneLocation("spine_03");
    ASSERT_TRUE(E->TraceBodySegments(Chest - FVector(60, 0, 0), Chest, 4.f, Point, Bone, DistSq));
    EXPECT_EQ(Bone, FName("spine_03"));
    EXPECT_FALSE(E->TraceBodySegments(Chest, Chest, 4.f, Point, Bone, DistSq)) << "a sweep that does not move";
    // Bone still held spine_03 from the sweep before, so a miss must clear it or the caller would
    // act on an old bone.
    EXPECT_TRUE(Bone.IsNone());
    // Starting inside the forearm and moving out hits nothing of it.
    const FVector Arm = E->Body->GetBoneLocation("lowerarm_l");
    // Pointing from the chest to the forearm, this leads away from the trunk, so the sweep does
    // not run back through the body.
    const FVector Out = (Arm - Chest).GetSafeNormal();
    const bool bHit = E->TraceBodySegments(Arm, Arm + Out * 40.0, 2.f, Point, Bone, DistSq);
    // Meeting another bone on the way out is allowed; what is ruled out is the forearm it started
    // in.
    EXPECT_TRUE(!bHit || Bone != FName("lowerarm_l"));
    // Nearest bone search: the earlier bone wins a tie, spine_03 without bones.
    EXPECT_EQ(E->FindNearestBone(E->Body->GetBoneLocation("pelvis") + FVector(0, 0, 1)), FName("pelvis"));
}
} // namespace
