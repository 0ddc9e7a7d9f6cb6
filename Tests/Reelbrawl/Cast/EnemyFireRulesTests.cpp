/*
 * Checks how gunmen shoot: the return fire a hit provokes, its delay, spacing and spread, the cone
 * and speed of aimed rounds, and when a man turns on a comrade who hit him. Random outcomes are
 * predicted by copying the enemy's random stream before the call and making the same draws in the
 * same order, so a changed draw order in the enemy breaks these tests. Fired rounds are found by
 * comparing the world's active projectiles with a snapshot taken before the shot. Some tests step
 * the game to measure time, while others call the firing methods directly and clear each round by
 * hand.
 */
#include "CastTestFixture.h"

#include "Cast/RBLEnemy.h"
#include "SceneFlow/RBLGameMode.h"

#include "Player/RBLProjectile.h"

#include "Render/ParticleSystemComponent.h"

#include "World/ActorIterator.h"
#include "World/PhysicsTypes.h"

#include "Core/RandomStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

namespace
{
using FEnemyFireRules = FCastTest;

const FVector FromLead(1, 0, 0);

// The round an enemy fired since Before was taken (null when none or several).
ARBLProjectile* NewRound(UWorld* World, const AActor* Shooter, const std::set<const ARBLProjectile*>& Before)
{
    ARBLProjectile* Found = nullptr;
    for (TActorIterator<ARBLProjectile> It(World); It; ++It)
    {
        // Inactive projectiles are skipped and the shooter must match, so rounds from others or
        // spent ones never count as his.
        if (It->bActive && It->Instigator.Get() == Shooter && !Before.count(*It))
        {
            if (Found)
            {
                // A second match makes the answer ambiguous, so the caller gets null instead of an
                // arbitrary round.
                return nullptr;
            }
            Found = *It;
        }
    }
    return Found;
}

std::set<const ARBLProjectile*> RoundsNow(UWorld* World)
{
    std::set<const ARBLProjectile*> Rounds;
    for (TActorIterator<ARBLProjectile> It(World); It; ++It)
    {
        // Only active rounds go into the snapshot, so a projectile that was inactive then and is
        // active later counts as new.
        if (It->bActive)
        {
            Rounds.insert(*It);
        }
    }
    return Rounds;
}

// What a round's hit that neither kills, knocks down nor rolls queues: a 65 % chance of quick
// return fire, two rounds in 35 % of those (a sniper always one), the first after 0.05 to 0.16 s.
struct FReturnFire
{
    int32_t Rounds = 0;
    float FirstDelay = 0.f;
};

// The stream is taken by value, so predicting does not advance the enemy's own. The draws after
// the clip are the chance, the number of rounds and the delay. For a pistol, draws of 0.5, 0.2 and
// 0.5 after the clip's give two rounds, the first after 0.05 + 0.11 x 0.5 = 0.105 s.
FReturnFire ExpectedReturnFire(FRandomStream Stream, bool bSniper)
{
    Stream.GetFraction(); // the hit clip
    if (Stream.GetFraction() >= 0.65f)
    {
        return {};
    }
    FReturnFire Fire;
    // A sniper skips this draw altogether, so his delay comes from the draw that would decide a
    // pistol's number of rounds.
    Fire.Rounds = bSniper ? 1 : (Stream.GetFraction() < 0.35f ? 2 : 1);
    Fire.FirstDelay = 0.05f + 0.11f * Stream.GetFraction();
    return Fire;
}

TEST_F(FEnemyFireRules, AHitThatDoesNotKillQueuesQuickReturnFire)
{
    for (const char* Weapon : {"Pistol", "Sniper"})
    {
        SCOPED_TRACE(Weapon);
        const bool bSniper = std::string(Weapon) == "Sniper";
        // The loop and the extra hit after it make 41 hits of one point each, so 50 health keeps
        // him alive throughout.
        OpenStage(EnemyJson("Gunman", FVector(900, 0, 0), 180,
                            std::string(R"("MaxHealth": 50, "FirstShotDelay": 60, "WeaponType": ")") + Weapon + "\""));
        RollTake();
        StartAction();
        ARBLEnemy* E = Enemy("Gunman");
        ASSERT_EQ(E->HitAnims.size(), 2u);
        E->bRollDecided = true; // no dodge roll draws from the stream
        // Indexed by the number of rounds queued: none, one or two.
        int32_t Seen[3] = {0, 0, 0};
        for (int Hit = 0; Hit < 40; ++Hit)
        {
            E->ReturnShotsQueued = 0;
            E->ReturnShotTimer = 0.f;
            // Must come before the hit, which advances the enemy's stream.
            const FReturnFire Expected = ExpectedReturnFire(E->Random, bSniper);
            ASSERT_TRUE(E->TakeBulletHit(1, HitAt(*E, "upperarm_l"), FromLead, nullptr));
            ASSERT_TRUE(E->bAlive);
            EXPECT_EQ(E->ReturnShotsQueued, Expected.Rounds) << "hit " << Hit;
            if (Expected.Rounds > 0)
            {
                EXPECT_FLOAT_EQ(E->ReturnShotTimer, Expected.FirstDelay) << "hit " << Hit;
            }
            ++Seen[Expected.Rounds];
        }
        // Of 40 hits about 14 should queue nothing; a pistol should queue one round about 17 times
        // and two about 9 times. The low limits only make sure that each outcome was really
        // exercised.
        EXPECT_GT(Seen[0], 5);
        EXPECT_GT(Seen[1], 5);
        if (bSniper)
        {
            EXPECT_EQ(Seen[2], 0);
        }
        else
        {
            EXPECT_GT(Seen[2], 3);
        }
        // Two more hits never queue more than two rounds.
        E->ReturnShotsQueued = 2;
        E->TakeBulletHit(1, HitAt(*E, "upperarm_l"), FromLead, nullptr);
        EXPECT_LE(E->ReturnShotsQueued, 2);
    }
}

TEST_F(FEnemyFireRules, ReturnRoundsLeaveAfterTheirDelayAndAreSpaced)
{
    // The long first-shot delay keeps his ordinary aimed shots out of the frames watched below,
    // where they would be counted as return rounds.
    OpenStage(EnemyJson("Gunman", FVector(900, 0, 0), 180, R"("MaxHealth": 50, "FirstShotDelay": 60)"));
    RollTake();
    StartAction();
    ARBLEnemy* E = Enemy("Gunman");
    Game().StepSeconds(1.0); // the scene's time comes up to full speed
    ASSERT_TRUE(E->bEngaged);
    // At any other dilation his timers would not run in step with the frame time used to measure
    // the delays.
    ASSERT_FLOAT_EQ(E->CustomTimeDilation, 1.f);
    ASSERT_GT(E->FireTimer, 50.f);
    const double Dt = Game().GetFixedDeltaSeconds();
    const double Yaw = E->GetActorRotation().Yaw;
    struct FCase
    {
        float Delay;
        int32_t Rounds;
    };
    // The cases include both ends of the delay range, 0.05 and 0.16 s.
    for (const FCase& Case : {FCase{0.05f, 2}, FCase{0.16f, 1}, FCase{0.1f, 2}})
    {
        SCOPED_TRACE(Case.Delay);
        E->ReturnShotsQueued = Case.Rounds;
        E->ReturnShotTimer = Case.Delay;
        std::vector<double> Times;
        std::vector<FVector> Directions;
        std::set<const ARBLProjectile*> Before = RoundsNow(GetWorld());
        for (int Frame = 1; Frame <= 60; ++Frame)
        {
            Game().Step(1);
            if (ARBLProjectile* Round = NewRound(GetWorld(), E, Before))
            {
                // Frame starts at 1 because the step has already run, so this is the time at the
                // end of that frame.
                Times.push_back(Frame * Dt);
                Directions.push_back(Round->Velocity.GetSafeNormal());
                // The snapshot is renewed so that the first round, still in flight, does not hide
                // the second.
                Before = RoundsNow(GetWorld());
            }
        }
        // Stops the test here on a wrong count, before Times is indexed below.
        ASSERT_EQ(Times.size(), static_cast<size_t>(Case.Rounds));
        EXPECT_NEAR(Times[0], Case.Delay, Dt + 1e-6);
        // A round may leave up to one frame late but never early. With a step of 1/60 s, for
        // example, a delay of 0.16 s is met on frame 10, at 0.1667 s.
        EXPECT_GE(Times[0], Case.Delay - 1e-6);
        if (Case.Rounds == 2)
        {
            EXPECT_NEAR(Times[1] - Times[0], 0.11, Dt + 1e-6);
        }
        for (const FVector& D : Directions)
        {
            const FRotator R = D.Rotation();
            // The difference is normalized because yaw wraps: facing 180 with a round at -170
            // gives -350, which is really 10 degrees.
            EXPECT_LE(std::abs(FRotator::NormalizeAxis(R.Yaw - Yaw)), 70.0 + 1e-3) << "within 70 degrees";
            EXPECT_GE(R.Pitch, -6.0 - 1e-3);
            EXPECT_LE(R.Pitch, 9.0 + 1e-3);
        }
    }
    // Return fire spreads wide: over many rounds the yaw covers most of the 140 degrees and the
    // pitch its 15.
    double MinYaw = 180, MaxYaw = -180, MinPitch = 90, MaxPitch = -90;
    for (int Shot = 0; Shot < 60; ++Shot)
    {
        const std::set<const ARBLProjectile*> Before = RoundsNow(GetWorld());
        const double FacingYaw = E->GetActorRotation().Yaw;
        // Fires at once, without going through the queue or its timer, so many rounds can be
        // sampled without stepping the game.
        E->FireReturnShot();
        ARBLProjectile* Round = NewRound(GetWorld(), E, Before);
        ASSERT_NE(Round, nullptr);
        const FRotator R = Round->Velocity.Rotation();
        const double Off = FRotator::NormalizeAxis(R.Yaw - FacingYaw);
        MinYaw = std::min(MinYaw, Off);
        MaxYaw = std::max(MaxYaw, Off);
        MinPitch = std::min(MinPitch, R.Pitch);
        MaxPitch = std::max(MaxPitch, R.Pitch);
        // No frames run between shots, so each round is taken out of play by hand.
        Round->Deactivate(false);
    }
    EXPECT_LT(MinYaw, -55.0);
    EXPECT_GT(MaxYaw, 55.0);
    EXPECT_GE(MinYaw, -70.0 - 1e-3);
    EXPECT_LE(MaxYaw, 70.0 + 1e-3);
    EXPECT_LT(MinPitch, -4.0);
    EXPECT_GT(MaxPitch, 7.0);
    EXPECT_GE(MinPitch, -6.0 - 1e-3);
    EXPECT_LE(MaxPitch, 9.0 + 1e-3);
}

// An aimed round leaves within the enemy's aim cone, three times wider and 5 degrees more while
// he staggers; the sniper's round flies at the gun table's speed, the others at their own.
TEST_F(FEnemyFireRules, AimConesAndRoundSpeeds)
{
    struct FCase
    {
        const char* Weapon;
        float AimError;
        float Stagger;
        // Expected half-angle of the cone: AimError when steady, AimError x 3 + 5 while
        // staggering. An error of 2 gives 2 x 3 + 5 = 11 degrees, and an error of 0 still gives 5.
        float ConeDegrees;
        float Speed;
    };
    const FCase Cases[] = {
        {"Pistol", 2.f, 0.f, 2.f, 1100.f}, {"Pistol", 2.f, 0.3f, 11.f, 1100.f}, {"Rifle", 0.f, 0.1f, 5.f, 1100.f},
        {"Rifle", 4.f, 0.f, 4.f, 1100.f},  {"Sniper", 1.f, 0.f, 1.f, 40000.f},
    };
    OpenStage(EnemyJson("Gunman", FVector(900, 0, 0), 180, R"("FirstShotDelay": 60, "ProjectileSpeed": 1100)"));
    ARBLEnemy* E = Enemy("Gunman");
    const FVector Target(0, 0, 120);
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(std::string(Case.Weapon) + " stagger " + std::to_string(Case.Stagger));
        // Weapon, aim error and stagger are written straight onto the enemy, so one stage serves
        // all the cases; with no frames run, the stagger does not wear off between shots.
        E->WeaponType = std::string(Case.Weapon) == "Sniper"
                            ? ERBLWeapon::Sniper
                            : (std::string(Case.Weapon) == "Rifle" ? ERBLWeapon::Rifle : ERBLWeapon::Pistol);
        E->AimErrorDegrees = Case.AimError;
        E->StaggerTime = Case.Stagger;
        for (int Shot = 0; Shot < 6; ++Shot)
        {
            const FVector Muzzle = E->MuzzleFX->GetComponentLocation();
            const FVector Straight = (Target - Muzzle).GetSafeNormal();
            // Copied before the shot so that the same cone draw can be repeated here. The match
            // holds only while that draw is the first one FireAimedShot makes.
            const FRandomStream Stream = E->Random;
            const FVector Expected =
                Stream.VRandCone(Straight, Case.ConeDegrees * static_cast<float>(FMath::PI / 180.0));
            const std::set<const ARBLProjectile*> Before = RoundsNow(GetWorld());
            E->FireAimedShot(Target);
            ARBLProjectile* Round = NewRound(GetWorld(), E, Before);
            ASSERT_NE(Round, nullptr);
            EXPECT_NEAR(Round->Velocity.Size(), Case.Speed, 0.5);
            const FVector Got = Round->Velocity.GetSafeNormal();
            // Comparing with the exact predicted direction is stricter than checking that the
            // round lies inside the cone; it also catches a wrong cone width.
            EXPECT_NEAR(FVector::Dist(Got, Expected), 0.0, 1e-5);
            Round->Deactivate(false);
        }
    }
}

// A round from another gunman turns a hit enemy on him seven times in ten (always when the shooter
// has turned on his own side), and he fires back within 0.35 s.
TEST_F(FEnemyFireRules, FriendlyFireTurnsTheHitManOnTheShooter)
{
    // The man called Hit takes 36 rounds of one point in this test, which 50 health outlasts.
    OpenStage(EnemyJson("Shooter", FVector(900, -300, 0), 180, R"("MaxHealth": 50, "FirstShotDelay": 60)") + ",\n" +
              EnemyJson("Hit", FVector(900, 300, 0), 180, R"("MaxHealth": 50, "FirstShotDelay": 60)"));
    RollTake();
    StartAction();
    ARBLEnemy* Shooter = Enemy("Shooter");
    ARBLEnemy* Hit = Enemy("Hit");
    // The 0.7 chance applies to a shooter who is still an active hostile, so this is checked
    // first.
    ASSERT_TRUE(Shooter->IsActiveHostile());
    int32_t Turned = 0;
    for (int Try = 0; Try < 30; ++Try)
    {
        // Target and fire timer are reset on each try, or an earlier turn would pass for a new
        // one.
        Hit->CurrentTarget.Reset();
        Hit->FireTimer = 5.f;
        Hit->bRollDecided = true;
        FRandomStream Stream = Hit->Random;
        // With another man as the shooter, the turn is decided by the first draw, ahead of those
        // for the hit clip and return fire.
        const bool bTurns = Stream.GetFraction() < 0.7f;
        Hit->TakeBulletHit(1, HitAt(*Hit, "upperarm_l"), FromLead, Shooter);
        EXPECT_EQ(Hit->CurrentTarget.Get() == Shooter, bTurns) << "try " << Try;
        // Turning brings a shot due in 5 s forward to 0.35 s; otherwise the timer is left alone.
        EXPECT_FLOAT_EQ(Hit->FireTimer, bTurns ? 0.35f : 5.f) << "try " << Try;
        Turned += bTurns ? 1 : 0;
    }
    // About 21 of 30 should turn; the limits make sure that both outcomes occurred.
    EXPECT_GT(Turned, 12);
    EXPECT_LT(Turned, 30);
    // A man with a target keeps it; a turncoat's round always turns him.
    Hit->FireTimer = 5.f;
    Shooter->bTurncoat = true;
    for (int Try = 0; Try < 5; ++Try)
    {
        Hit->CurrentTarget.Reset();
        Hit->TakeBulletHit(1, HitAt(*Hit, "upperarm_l"), FromLead, Shooter);
        EXPECT_EQ(Hit->CurrentTarget.Get(), Shooter);
    }
    // His own round does nothing of the kind.
    Hit->CurrentTarget.Reset();
    // He is passed as his own shooter here.
    Hit->TakeBulletHit(1, HitAt(*Hit, "upperarm_l"), FromLead, Hit);
    EXPECT_EQ(Hit->CurrentTarget.Get(), nullptr);
}
} // namespace
