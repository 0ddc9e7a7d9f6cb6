/*
 * Pulls the player's triggers and checks what each pull leaves behind: rounds in flight, logged
 * shots, sounds, casings, recoil, cooldown and bolt state. Most tests roll a take, put a weapon in
 * a hand, then either call FireHandGun directly or change a key and step the game so that the pawn
 * fires by itself. Expected values come partly from ARBLEnemy::GetGunSpec, which follows any
 * retuning, and partly from numbers written out here, which do not. A pull leaves a cooldown on
 * its hand, so tests that pull the same gun again without letting time pass set FireCooldown to
 * zero first.
 */
#include "CombatTestFixture.h"

#include "Cast/RBLEnemy.h"
#include "Player/RBLPlayerPawn.h"
#include "Player/RBLProjectile.h"
#include "Player/RBLShellPool.h"
#include "Player/RBLWeaponTables.h"
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLTimeSubsystem.h"
#include "Takes/RBLTakeCache.h"
#include "Takes/RBLTakeData.h"
#include "Takes/RBLTakeEvent.h"

#include "Input/InputApplication.h"
#include "Input/Key.h"

#include "Render/CameraComponent.h"
#include "Render/PoseableMeshComponent.h"
#include "Render/TextRenderComponent.h"

#include "XR/SimulatedXRDevice.h"

#include "World/SkeletalMeshComponent.h"
#include "World/StaticMeshComponent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
// The either-hand test runs over this list, so a new gun is covered there only once it is added
// here.
constexpr ERBLWeapon Guns[] = {ERBLWeapon::Pistol,          ERBLWeapon::Rifle,      ERBLWeapon::Uzi,
                               ERBLWeapon::Shotgun,         ERBLWeapon::Sniper,     ERBLWeapon::MP5,
                               ERBLWeapon::MissileLauncher, ERBLWeapon::ScopedRifle};

// The sound a pull is expected to make. Pistol and Uzi reach the default, and so would a new gun
// without a case of its own: it would be expected to sound like the pistol.
USoundBase* ShotSound(const ARBLGameMode& GM, ERBLWeapon Kind)
{
    switch (Kind)
    {
    case ERBLWeapon::Rifle:
    case ERBLWeapon::ScopedRifle:
    case ERBLWeapon::MP5:
        return GM.RifleShot;
    case ERBLWeapon::Shotgun:
        return GM.ShotgunShot;
    case ERBLWeapon::Sniper:
        return GM.SniperShot;
    case ERBLWeapon::MissileLauncher:
        return GM.LauncherShot;
    default:
        return GM.PistolShot;
    }
}

double DegreesBetween(const FVector& A, const FVector& B)
{
    // Rounding can put the dot product of two nearly parallel unit vectors just above 1, where
    // acos gives NaN and every comparison with the result would fail.
    const double Cosine = FMath::Clamp(FVector::DotProduct(A.GetSafeNormal(), B.GetSafeNormal()), -1.0, 1.0);
    return std::acos(Cosine) * 180.0 / FMath::PI;
}

class FGunFiring : public FCombatVRTest
{
protected:
    // Everything a pull leaves behind cleared, so the next pull is counted alone.
    void ClearShots()
    {
        // Rounds still flying would be counted with the next pull and would keep their places in
        // the pool. Cooldown and bolt state are not touched here, so callers that need them
        // cleared do it themselves.
        for (const TWeakObjectPtr<ARBLProjectile>& Round : GameMode()->Projectiles)
        {
            Round->Deactivate(true);
        }
        Shells()->ResetShells();
        ClearSounds();
        GameMode()->LiveLog.Events.clear();
        for (FRBLHandRig& H : Pawn()->Hands)
        {
            // Recoil carried over from an earlier pull would add to the next one, and the check
            // against a single kick would no longer hold.
            H.Recoil = 0.f;
        }
    }
};

TEST_F(FGunFiring, EveryGunFiresItsRoundsFromEitherHand)
{
    RollTake();
    ARBLPlayerPawn* P = Pawn();
    ARBLGameMode* GM = GameMode();
    for (const ERBLWeapon Kind : Guns)
    {
        for (int32_t Hand = 0; Hand < 2; ++Hand)
        {
            const std::string What = std::string(RBLWeaponDisplayName(Kind)) + (Hand == 0 ? " left" : " right");
            ClearShots();
            // The other hand is emptied so that whatever is counted belongs to the hand under
            // test.
            P->SetHandWeapon(1 - Hand, ERBLWeapon::None);
            P->SetHandWeapon(Hand, Kind);
            const FRBLHandRig& H = P->Hands[Hand];
            // These two guns are drawn by ItemMesh and the rest by GunMesh, so exactly one of the
            // two meshes shows for each gun.
            const bool bItemModel = Kind == ERBLWeapon::MP5 || Kind == ERBLWeapon::ScopedRifle;
            EXPECT_EQ(H.GunMesh->IsVisible(), !bItemModel) << What;
            EXPECT_EQ(H.ItemMesh->IsVisible(), bItemModel) << What;
            EXPECT_FALSE(H.HandMesh->IsVisible()) << What;

            const FRBLGunSpec Spec = ARBLEnemy::GetGunSpec(Kind);
            // Read before the pull, so that nothing the shot does to the hand can shift the
            // direction the rounds are measured against.
            const FVector Aim = H.Aim->GetForwardVector();
            P->FireHandGun(Hand);

            const std::vector<ARBLProjectile*> Rounds = FlyingRounds();
            ASSERT_EQ(static_cast<int32_t>(Rounds.size()), Spec.Pellets) << What;
            for (const ARBLProjectile* Round : Rounds)
            {
                EXPECT_NEAR(Round->Velocity.Size(), Spec.ProjectileSpeed, 1e-2) << What;
                EXPECT_EQ(Round->Damage, Spec.Damage) << What;
                EXPECT_EQ(Round->bMissile, Kind == ERBLWeapon::MissileLauncher) << What;
                EXPECT_TRUE(Round->bFromPlayer) << What;
                EXPECT_LE(DegreesBetween(Round->Velocity, Aim), Spec.SpreadDegrees + 1e-3) << What;
            }
            EXPECT_EQ(ShotsLogged(), 1) << What << ": one pull is one shot, whatever the pellets";
            ASSERT_FALSE(GM->LiveLog.Events.empty());
            EXPECT_EQ(GM->LiveLog.Events.back().bFlag, Spec.bRifleShells ? 1 : 0) << What;
            ASSERT_EQ(Sounds().size(), 1u) << What;
            EXPECT_EQ(Sounds()[0].Sound, ShotSound(*GM, Kind)) << What;
            // The sniper keeps its casing until the bolt is drawn back, and the launcher throws
            // none. One casing is expected from a shotgun too, however many pellets it fires.
            const bool bCasing = Kind != ERBLWeapon::Sniper && Kind != ERBLWeapon::MissileLauncher;
            EXPECT_EQ(FlyingCasings(), bCasing ? 1 : 0) << What;
            // One kick is capped at 1.2: a Kick of 0.5 leaves 0.5, a Kick of 1.5 leaves 1.2.
            EXPECT_FLOAT_EQ(H.Recoil, FMath::Min(Spec.Kick, 1.2f)) << What;
            EXPECT_FLOAT_EQ(H.FireCooldown, Spec.ShotInterval) << What;
            EXPECT_EQ(H.bBoltDue, Kind == ERBLWeapon::Sniper) << What;
            EXPECT_EQ(P->IsAutomaticGun(Kind), Spec.bAutomatic) << What;
        }
    }
}

// A spraying gun fills its cone: over 40 rounds the widest lies near the edge of the gun table's
// spread, never beyond it, and a gun without spread fires along the aim.
TEST_F(FGunFiring, ASprayFillsItsConeAndNoMore)
{
    RollTake();
    ARBLPlayerPawn* P = Pawn();
    for (const ERBLWeapon Kind : {ERBLWeapon::Shotgun, ERBLWeapon::Uzi, ERBLWeapon::MP5, ERBLWeapon::Rifle})
    {
        const std::string What = RBLWeaponDisplayName(Kind);
        const FRBLGunSpec Spec = ARBLEnemy::GetGunSpec(Kind);
        P->SetHandWeapon(1, Kind);
        const FVector Aim = P->Hands[1].Aim->GetForwardVector();
        double Widest = 0.0;
        int32_t Rounds = 0;
        // Counts rounds rather than pulls: a gun with one pellet needs all 40 pulls, one with
        // eight would stop after five. The limit on pulls ends the loop even if the gun never
        // fires, and the assertion below then fails.
        for (int32_t Pull = 0; Pull < 40 && Rounds < 40; ++Pull)
        {
            ClearShots();
            P->Hands[1].FireCooldown = 0.f;
            P->FireHandGun(1);
            for (const ARBLProjectile* Round : FlyingRounds())
            {
                Widest = std::max(Widest, DegreesBetween(Round->Velocity, Aim));
                ++Rounds;
            }
        }
        ASSERT_GE(Rounds, 40) << What;
        EXPECT_LE(Widest, Spec.SpreadDegrees + 1e-3) << What;
        // With a spread of 4 degrees the widest round must lie between 3.4 and 4 degrees. With no
        // spread both limits close on zero, and the small slack lets a round straight along the
        // aim pass.
        EXPECT_GE(Widest, Spec.SpreadDegrees * 0.85 - 1e-3) << What;
    }
}

// A casing leaves the gun up and out to the hand's outer side (the right of a right-hand gun, the
// left of a left-hand one) and a little back, at the worked speeds less the pool's 35 cm/s scatter.
TEST_F(FGunFiring, CasingsFlyOutToTheOuterSide)
{
    RollTake();
    ARBLPlayerPawn* P = Pawn();
    for (int32_t Hand = 0; Hand < 2; ++Hand)
    {
        const char* What = Hand == 0 ? "left" : "right";
        ClearShots();
        P->SetHandWeapon(1 - Hand, ERBLWeapon::None);
        P->SetHandWeapon(Hand, ERBLWeapon::Pistol);
        P->Hands[Hand].FireCooldown = 0.f;
        const FTransform Pivot = P->Hands[Hand].GunPivot->GetComponentTransform();
        // The slot the next casing will take. It has to be read before the pull, because throwing
        // a casing moves NextShell on.
        const int32_t Index = Shells()->NextShell;
        P->FireHandGun(Hand);
        ASSERT_EQ(FlyingCasings(), 1) << What;
        const FVector V = Shells()->States[Index].Velocity;
        // The pivot's Y axis points to the gun's right, so the sign is flipped for the left hand:
        // a casing leaving at -150 along Y counts as 150 outward, and both hands share one
        // expectation.
        const double Outward = FVector::DotProduct(V, Pivot.GetUnitAxisY()) * (Hand == 1 ? 1.0 : -1.0);
        EXPECT_NEAR(Outward, 150.0, 35.0 + 1e-6) << What;
        EXPECT_NEAR(FVector::DotProduct(V, Pivot.GetUnitAxisZ()), 190.0, 35.0 + 1e-6) << What;
        // The scatter allows -80 to -10 here, so even at its extreme a casing still goes backward.
        EXPECT_NEAR(FVector::DotProduct(V, Pivot.GetUnitAxisX()), -45.0, 35.0 + 1e-6) << What;
    }
}

// Goes through the headset's key instead of calling FireHandGun, so it also covers the way from
// the trigger to the hand.
TEST_F(FGunFiring, TheLeftTriggerFiresTheLeftHandsGun)
{
    RollTake();
    ARBLPlayerPawn* P = Pawn();
    P->SetHandWeapon(0, ERBLWeapon::Pistol);
    Game().Step(1);
    // The headset's keys reach the pawn a frame after they change.
    Headset()->SetKeyState("OculusTouch_Left_Trigger_Click", true, 1.f);
    Game().Step(2);
    const std::vector<ARBLProjectile*> Rounds = FlyingRounds();
    ASSERT_EQ(Rounds.size(), 1u);
    EXPECT_EQ(ShotsLogged(), 1);
    // Held, a pistol does not fire again: it is not automatic.
    Game().Step(30);
    EXPECT_EQ(ShotsLogged(), 1);
    Headset()->SetKeyState("OculusTouch_Left_Trigger_Click", false, 0.f);
    Game().Step(2); // the release goes through before the next test
}

TEST_F(FGunFiring, AnAutomaticGunFiresAtItsRateInSlowedTime)
{
    // At a quarter speed the cooldown falls at 40 % of real time: the rifle's 0.085 s between
    // shots becomes 0.2125 s of real time.
    RollTake(0.25f);
    ARBLPlayerPawn* P = Pawn();
    P->SetHandWeapon(1, ERBLWeapon::Rifle);
    GameMode()->LiveLog.Events.clear();
    Headset()->SetKeyState("OculusTouch_Right_Trigger_Click", true, 1.f);
    Game().StepSeconds(2.0);
    Headset()->SetKeyState("OculusTouch_Right_Trigger_Click", false, 0.f);
    Game().Step(2); // the release goes through before the next test
    const int32_t Shots = ShotsLogged();
    // The first shot comes at once and 2.0 / 0.2125 gives 9 more full intervals, 10 shots in all.
    // Nine is accepted because shots fall on whole frames and the key arrives a frame late.
    EXPECT_GE(Shots, 9);
    EXPECT_LE(Shots, 10);
    EXPECT_LE(P->Hands[1].Recoil, 1.2f);
}

TEST_F(FGunFiring, TheSniperNeedsItsBoltWorkedAfterEveryShot)
{
    RollTake();
    ARBLPlayerPawn* P = Pawn();
    P->SetHandWeapon(1, ERBLWeapon::Sniper);
    FRBLHandRig& H = P->Hands[1];
    P->FireHandGun(1);
    ASSERT_EQ(ShotsLogged(), 1);
    EXPECT_TRUE(H.bBoltDue);
    EXPECT_EQ(FlyingCasings(), 0) << "the casing waits for the bolt";

    // A pull before the bolt is worked is refused with the message.
    H.FireCooldown = 0.f;
    P->FireHandGun(1);
    EXPECT_EQ(ShotsLogged(), 1);
    // A refused pull sets a short cooldown of its own, so it is zeroed again before the next pull.
    EXPECT_FLOAT_EQ(H.FireCooldown, 0.25f);
    ASSERT_TRUE(P->bVRPlay);
    EXPECT_EQ(P->StatusText->GetText(), "CYCLE BOLT: pull back, then push forward") << "a headset's hands";
    // Switched off for one pull only, to get the other wording of the message, and restored before
    // the bolt is worked.
    P->bVRPlay = false;
    H.FireCooldown = 0.f;
    P->FireHandGun(1);
    P->bVRPlay = true;
    EXPECT_EQ(P->StatusText->GetText(), "CYCLE BOLT: press R, then release R") << "the flat screen's bolt key";

    // Back: the casing comes out; not quite home at 0.09 still refuses the shot; home at 0.08.
    P->UpdateBoltCycle(1, 0.9f);
    // A pull of 0.9 does not yet count as fully back, while 0.95 does. The casing leaves at that
    // change, not when the shot is fired.
    EXPECT_FALSE(H.bBoltBack);
    ClearSounds();
    P->UpdateBoltCycle(1, 0.95f);
    EXPECT_TRUE(H.bBoltBack);
    EXPECT_EQ(FlyingCasings(), 1);
    ASSERT_EQ(Sounds().size(), 2u) << "the bolt's two clicks";
    EXPECT_FLOAT_EQ(Sounds()[0].Pitch, 0.85f);
    P->UpdateBoltCycle(1, 0.09f);
    EXPECT_TRUE(H.bBoltDue);
    H.FireCooldown = 0.f;
    P->FireHandGun(1);
    EXPECT_EQ(ShotsLogged(), 1);
    P->UpdateBoltCycle(1, 0.08f);
    EXPECT_FALSE(H.bBoltDue);
    // Once home the pull snaps to zero instead of staying at the 0.08 it was given.
    EXPECT_FLOAT_EQ(H.BoltPull, 0.f);
    H.FireCooldown = 0.f;
    P->FireHandGun(1);
    EXPECT_EQ(ShotsLogged(), 2);

    // A weapon taken anew starts ready: the bolt state is cleared.
    P->SetHandWeapon(1, ERBLWeapon::Sniper);
    EXPECT_FALSE(H.bBoltDue);
}

TEST_F(FGunFiring, TheLastPooledRoundInFlightLeavesTheNextPullSilent)
{
    RollTake();
    ARBLPlayerPawn* P = Pawn();
    ARBLGameMode* GM = GameMode();
    P->SetHandWeapon(1, ERBLWeapon::Pistol);
    FRBLHandRig& H = P->Hands[1];
    // No frame is stepped between pulls, so no round can land and return to the pool. A pistol
    // fires one round a pull, so the loop uses up the pool exactly.
    for (int32_t Pull = 0; Pull < GM->ProjectilePoolSize; ++Pull)
    {
        H.FireCooldown = 0.f;
        P->FireHandGun(1);
    }
    // The pool size is written out here and below, so changing ProjectilePoolSize means changing
    // these numbers too.
    ASSERT_EQ(static_cast<int32_t>(FlyingRounds().size()), 48);
    ASSERT_EQ(ShotsLogged(), 48);
    const size_t SoundsBefore = Sounds().size();
    const int32_t CasingsBefore = Shells()->NextShell;
    H.FireCooldown = 0.f;
    // Cleared so that a kick from the refused pull would show, instead of being lost in what the
    // earlier pulls left.
    H.Recoil = 0.f;
    P->FireHandGun(1);
    EXPECT_EQ(static_cast<int32_t>(FlyingRounds().size()), 48);
    EXPECT_EQ(ShotsLogged(), 48) << "no round, no shot";
    EXPECT_EQ(Sounds().size(), SoundsBefore) << "no sound";
    EXPECT_EQ(Shells()->NextShell, CasingsBefore) << "no casing";
    EXPECT_FLOAT_EQ(H.Recoil, 0.f) << "no kick";
}

// The trigger on a flat screen: the right hand fires where the crosshair points.
class FFlatGunFiring : public FCombatTest
{
};

TEST_F(FFlatGunFiring, TheRightHandFiresAtTheCrosshairsPoint)
{
    RollTake();
    ARBLPlayerPawn* P = Pawn();
    P->SetHandWeapon(1, ERBLWeapon::Pistol);
    // The left hand is armed as well, so the single round counted below shows that the mouse
    // button fires the right hand alone.
    P->SetHandWeapon(0, ERBLWeapon::Pistol);
    EXPECT_FALSE(P->Hands[0].GunMesh->IsVisible()) << "the left hand shows nothing on a flat screen";
    Game().Step(1);
    FInputApplication::Get().InjectKey(FKey("LeftMouseButton"), true);
    Game().Step(1);
    FInputApplication::Get().InjectKey(FKey("LeftMouseButton"), false);
    const std::vector<ARBLProjectile*> Rounds = FlyingRounds();
    ASSERT_EQ(Rounds.size(), 1u);
    // The view looks along +X at the 2 cm wall 40 m ahead: the round flies to the point under the
    // crosshair, although the muzzle sits to the right of and below the eye.
    const FVector Eye = P->Camera->GetComponentLocation();
    const FVector Muzzle = P->Hands[1].Muzzle->GetComponentLocation();
    // The wall's near face: its centre is 4000 cm ahead, less half of its 2 cm thickness.
    const FVector Wall(4000.0 - 1.0, Eye.Y, Eye.Z);
    EXPECT_LT(DegreesBetween(Rounds[0]->Velocity, Wall - Muzzle), 0.05);
    // Keeps the angle check meaningful. With the muzzle 5 cm to the side, a round flying parallel
    // to the view would be about 0.07 degrees off the wall point, more than the 0.05 allowed.
    EXPECT_GT(Muzzle.Y - Eye.Y, 5.0);
}

TEST_F(FFlatGunFiring, OutOfRoundsTheGunClicksAndTheTakeIsCut)
{
    // A stage named for the scene of two rounds and a VIP clock, with the VIP standing.
    const char* Stage = R"({"version": 1, "gameMode": "RBLGameMode", "actors": [
        {"class": "StaticMeshActor", "name": "Floor", "location": [1000, 0, -5], "scale": [30, 12, 0.1],
         "components": {"StaticMeshComponent0": {"StaticMesh": "/Engine/BasicShapes/Cube.Cube"}}},
        {"class": "PlayerStart", "name": "Start", "location": [0, 0, 30]},
        {"class": "RBLEnemy", "name": "Vip", "location": [2000, 0, 0], "properties": {"bVIP": true}}]})";
    ASSERT_TRUE(Game().OpenMapJson(Stage, "/Game/Test/L_Scene10_Rounds")) << Game().GetLastError();
    Game().Step(1);
    ARBLGameMode* GM = GameMode();
    ARBLPlayerPawn* P = Pawn();
    GM->StartTake();
    // Film time is measured below, so the take runs at full speed from here.
    ForceTimeScale(1.f);
    Game().Step(2);
    ASSERT_EQ(P->Hands[1].WeaponKind, ERBLWeapon::Sniper) << "the scene's start weapon";
    ASSERT_EQ(GM->RoundsLeft, 2);
    FRBLHandRig& H = P->Hands[1];
    for (int32_t Pull = 0; Pull < 2; ++Pull)
    {
        H.FireCooldown = 0.f;
        // The bolt is reset by hand rather than cycled, so only the count of rounds decides
        // whether a pull fires.
        H.bBoltDue = false;
        H.BoltPull = 0.f;
        P->FireHandGun(1);
    }
    EXPECT_EQ(GM->RoundsLeft, 0);
    // Taken with no frame stepped since the last shot, so the delay before the cut is measured
    // from that shot.
    const float FilmAtLastRound = GM->FilmTime;
    H.FireCooldown = 0.f;
    H.bBoltDue = false;
    H.BoltPull = 0.f;
    ClearSounds();
    P->FireHandGun(1);
    // The cooldown tells the two refusals apart: 0.35 s for an empty gun, 0.25 s for a bolt not
    // yet worked. Neither logs a shot.
    EXPECT_FLOAT_EQ(H.FireCooldown, 0.35f) << "a dry click";
    EXPECT_TRUE(Sounds().empty());
    EXPECT_EQ(ShotsLogged(), 2);

    // Gives up after 3 s of film, so a cut that never comes ends in failed checks below.
    while (GM->TakeEndKind == 0 && GM->FilmTime - FilmAtLastRound < 3.f)
    {
        Game().Step(1);
    }
    EXPECT_EQ(GM->CutLine, "Out of rounds - the VIP is still standing");
    // The cut is due 1.2 s after the last round. The loop sees it only at the end of a frame,
    // hence the slack of two frames at 60 a second.
    EXPECT_NEAR(GM->FilmTime - FilmAtLastRound, 1.2f, 2.f / 60.f);
}

TEST_F(FFlatGunFiring, TheRKeyWorksTheBoltOnAFlatScreen)
{
    RollTake();
    ARBLPlayerPawn* P = Pawn();
    P->SetHandWeapon(1, ERBLWeapon::Sniper);
    FRBLHandRig& H = P->Hands[1];
    // R before a shot does nothing.
    FInputApplication::Get().InjectKey(FKey("R"), true);
    // A frame is stepped between press and release so that the pawn sees both changes.
    Game().Step(1);
    FInputApplication::Get().InjectKey(FKey("R"), false);
    Game().Step(1);
    EXPECT_FALSE(H.bBoltDue);
    EXPECT_EQ(FlyingCasings(), 0);

    P->FireHandGun(1);
    ASSERT_TRUE(H.bBoltDue);
    FInputApplication::Get().InjectKey(FKey("R"), true);
    Game().Step(1);
    // Pressing R draws the bolt fully back within one frame and releasing it sends the bolt home,
    // so the key passes through the same two states as a hand on the bolt.
    EXPECT_TRUE(H.bBoltBack);
    EXPECT_EQ(FlyingCasings(), 1);
    EXPECT_TRUE(H.BoltMesh->IsVisible());
    EXPECT_NE(H.BoltMesh->GetOverlayMaterial(), nullptr) << "lit while the bolt is due";
    FInputApplication::Get().InjectKey(FKey("R"), false);
    Game().Step(1);
    EXPECT_FALSE(H.bBoltDue);
    EXPECT_EQ(H.BoltMesh->GetOverlayMaterial(), nullptr);
}
} // namespace
