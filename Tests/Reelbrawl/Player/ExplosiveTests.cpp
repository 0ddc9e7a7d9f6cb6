#include "ItemTestFixture.h"

#include "Cast/RBLEnemy.h"
#include "Player/RBLExplosiveRules.h"
#include "Player/RBLPlayerPawn.h"
#include "Player/RBLWeaponPickup.h"
#include "Player/RBLWeaponTables.h"
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLTimeSubsystem.h"
#include "SetPieces/RBLBarrel.h"
#include "SetPieces/RBLProp.h"
#include "Takes/RBLTakeSound.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using FExplosives = FItemTest;

TEST(ExplosiveRules, TheBlastReachesWithTheStatedFactors)
{
    EXPECT_EQ(RBLChargeBlastRadius(ERBLWeapon::Grenade), 350.f);
    EXPECT_EQ(RBLChargeBlastRadius(ERBLWeapon::Satchel), 450.f);
    EXPECT_EQ(RBLChargeBlastRadius(ERBLWeapon::TNT), 550.f);
    EXPECT_EQ(RBLChargeBlastRadius(ERBLWeapon::Knife), 0.f);
    // A grenade 100 cm from an enemy: 1 - 0.55 x 100 / 350.
    EXPECT_NEAR(RBLBlastEnemyStrength(100.f, 350.f), 0.842857f, 1e-5f);
    EXPECT_NEAR(RBLBlastEnemyStrength(0.f, 350.f), 1.f, 1e-6f);
    EXPECT_NEAR(RBLBlastEnemyStrength(350.f, 350.f), 0.45f, 1e-6f);
    EXPECT_NEAR(RBLBlastBarrelFuse(0.f, 450.f), 0.12f, 1e-6f);
    EXPECT_NEAR(RBLBlastBarrelFuse(450.f, 450.f), 0.22f, 1e-6f);
    EXPECT_NEAR(RBLBlastShakeStrength(350.f, 350.f), 1.f, 1e-6f);
    EXPECT_NEAR(RBLBlastShakeStrength(700.f, 350.f), 0.5f, 1e-6f);
    EXPECT_EQ(RBLBlastShakeStrength(1050.f, 350.f), 0.f);
    EXPECT_EQ(RBLBlastShakeStrength(10.f, 0.f), 0.f);
    EXPECT_EQ(RBLTaserReach(14.f, false), 14.f);
    EXPECT_EQ(RBLTaserReach(50.f, false), 24.f);
    EXPECT_EQ(RBLTaserReach(5000.f, true), 1200.f);
    EXPECT_NEAR(RBLGunDropVolume(30.f), 0.2f, 1e-6f);
    EXPECT_NEAR(RBLGunDropVolume(330.f), 0.5f, 1e-6f);
    EXPECT_NEAR(RBLGunDropVolume(900.f), 0.8f, 1e-6f);
}

TEST(ExplosiveRules, TheArmoryKinds)
{
    const ERBLWeapon Slots[] = {ERBLWeapon::ContactTaser,    ERBLWeapon::RangedTaser, ERBLWeapon::Grenade,
                                ERBLWeapon::Satchel,         ERBLWeapon::TNT,         ERBLWeapon::MP5,
                                ERBLWeapon::MissileLauncher, ERBLWeapon::RiotShield,  ERBLWeapon::ScopedRifle};
    for (int32_t Slot = 0; Slot < RBLArmorySlots; ++Slot)
    {
        EXPECT_EQ(RBLArmoryKind(Slot), Slots[Slot]);
    }
    EXPECT_EQ(RBLArmoryKind(9), ERBLWeapon::None);
    EXPECT_EQ(RBLSceneArmoryKind(0), ERBLWeapon::ContactTaser);
    EXPECT_EQ(RBLSceneArmoryKind(3), ERBLWeapon::ScopedRifle);
    EXPECT_EQ(RBLSceneArmoryKind(8), ERBLWeapon::RangedTaser);
    EXPECT_EQ(RBLSceneArmoryKind(13), ERBLWeapon::MissileLauncher);
}

// The blast rules without a radius, and the shake full up to one radius.
TEST(ExplosiveRules, TheBlastRulesAtTheirEnds)
{
    struct FCase
    {
        float Distance;
        float Radius;
        float Enemy;
        float BarrelFuse;
        float Shake;
    };
    const FCase Cases[] = {
        {0.f, 550.f, 1.f, 0.12f, 1.f},
        {275.f, 550.f, 0.725f, 0.17f, 1.f},
        {549.f, 550.f, 1.f - 0.55f * 549.f / 550.f, 0.12f + 0.1f * 549.f / 550.f, 1.f},
        {1100.f, 550.f, -0.1f, 0.32f, 0.5f},
        {10.f, 0.f, 0.f, 0.12f, 0.f},
        {0.f, 0.f, 0.f, 0.12f, 0.f},
        {10.f, -5.f, 0.f, 0.12f, 0.f},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_NEAR(RBLBlastEnemyStrength(Case.Distance, Case.Radius), Case.Enemy, 1e-5f) << Case.Distance;
        EXPECT_NEAR(RBLBlastBarrelFuse(Case.Distance, Case.Radius), Case.BarrelFuse, 1e-5f) << Case.Distance;
        EXPECT_NEAR(RBLBlastShakeStrength(Case.Distance, Case.Radius), Case.Shake, 1e-5f) << Case.Distance;
    }
    // A contact taser reaches 24 cm and a ranged one 1200; nearer targets are met where they stand.
    EXPECT_EQ(RBLTaserReach(23.f, false), 23.f);
    EXPECT_EQ(RBLTaserReach(25.f, false), 24.f);
    EXPECT_EQ(RBLTaserReach(1199.f, true), 1199.f);
    EXPECT_EQ(RBLTaserReach(1201.f, true), 1200.f);
    // A gun landing softly at 60 cm/s is 0.2 loud, at 600 cm/s and more 0.8.
    EXPECT_NEAR(RBLGunDropVolume(60.f), 0.2f, 1e-6f);
    EXPECT_NEAR(RBLGunDropVolume(600.f), 0.8f, 1e-6f);
    EXPECT_NEAR(RBLGunDropVolume(-100.f), 0.2f, 1e-6f);
}

// No armoury slot outside 0..8; a scoped rifle on story scene 3 only, the armoury's first seven kinds
// in turn on every other scene.
TEST(ExplosiveRules, TheArmoryOutsideItsSlots)
{
    EXPECT_EQ(RBLArmoryKind(-1), ERBLWeapon::None);
    EXPECT_EQ(RBLArmoryKind(8), ERBLWeapon::ScopedRifle);
    const struct
    {
        int32_t Scene;
        ERBLWeapon Kind;
    } Scenes[] = {{6, ERBLWeapon::MissileLauncher},
                  {7, ERBLWeapon::ContactTaser},
                  {10, ERBLWeapon::Satchel},
                  {-1, ERBLWeapon::MissileLauncher},
                  {-4, ERBLWeapon::Satchel}};
    for (const auto& Scene : Scenes)
    {
        EXPECT_EQ(RBLSceneArmoryKind(Scene.Scene), Scene.Kind) << Scene.Scene;
    }
}

// A satchel stuck on the floor, detonated: the crate at 0.8 R breaks and the one at 0.9 R stands, the
// barrel's fuse is lit by its distance, the lead far away is shaken a little and not hurt.
TEST_F(FExplosives, ASatchelChainReachesWhatIsInItsRadius)
{
    RollTake();
    ARBLGameMode* GM = GameMode();
    ARBLProp* Near = Cast<ARBLProp>(Piece("CrateA"));
    ARBLProp* Far = Cast<ARBLProp>(Piece("CrateB"));
    ARBLBarrel* Barrel = Cast<ARBLBarrel>(Piece("Barrel"));
    ASSERT_TRUE(Near && Far && Barrel);
    const FVector Origin(-400.0, 0.0, 50.0);
    const float R = 450.f;
    Near->SetActorLocation(Origin + FVector(0.0, 0.8 * R, 0.0));
    Far->SetActorLocation(Origin + FVector(0.0, -0.9 * R, 0.0));
    Barrel->SetActorLocation(Origin + FVector(300.0, 0.0, -50.0));
    const double BarrelDistance = FVector::Dist(Origin, Barrel->GetEditBounds().GetCenter());
    ASSERT_LT(BarrelDistance, R);

    ARBLWeaponPickup* Satchel = FreeThrowItem();
    ASSERT_TRUE(Satchel->Launch(ERBLWeapon::Satchel, FTransform(Origin), FVector::ZeroVector, 0.f));
    EXPECT_TRUE(GM->HasArmedSatchel());
    Game().StepSeconds(6.0);
    EXPECT_TRUE(Satchel->bArmed) << "a satchel has no fuse";
    ClearSounds();
    Satchel->SetActorLocation(Origin);
    GM->DetonateSatchels();
    EXPECT_FALSE(GM->HasArmedSatchel());
    EXPECT_TRUE(Satchel->bHeld) << "spent";
    EXPECT_TRUE(Near->bBroken);
    EXPECT_FALSE(Far->bBroken) << "props break within 0.85 R only";
    EXPECT_NEAR(Barrel->FuseTime, 0.12 + 0.1 * BarrelDistance / R, 1e-4);
    EXPECT_EQ(Pawn()->HeartsLeft, Pawn()->MaxHealth);
    ASSERT_EQ(CountSounds(GM->PostBoomSound), 1);
    EXPECT_EQ(Sounds().back().Pitch, 1.f);
    EXPECT_GT(Time()->HitStopTime, 0.f);
}

// Two satchels go off together; TNT booms lower; outside live play nothing goes off.
TEST_F(FExplosives, DetonationIsLiveOnlyAndTakesEverySatchel)
{
    RollTake();
    ARBLGameMode* GM = GameMode();
    ARBLWeaponPickup* A = FreeThrowItem();
    A->Launch(ERBLWeapon::Satchel, FTransform(FVector(-300.0, 300.0, 5.0)), FVector::ZeroVector, 0.f);
    ARBLWeaponPickup* B = FreeThrowItem();
    B->Launch(ERBLWeapon::Satchel, FTransform(FVector(-300.0, -300.0, 5.0)), FVector::ZeroVector, 0.f);
    ASSERT_NE(A, B);
    GM->Phase = ERBLPhase::Edit;
    GM->DetonateSatchels();
    EXPECT_TRUE(A->bArmed && B->bArmed);
    GM->Phase = ERBLPhase::Action;
    ClearSounds();
    GM->DetonateSatchels();
    EXPECT_FALSE(A->bArmed || B->bArmed);
    EXPECT_EQ(CountSounds(GM->PostBoomSound), 2);

    ClearSounds();
    GM->ExplodeCharge(nullptr, ERBLWeapon::TNT, FVector(-300.0, 0.0, 0.0));
    ASSERT_EQ(CountSounds(GM->PostBoomSound), 1);
    EXPECT_EQ(Sounds().back().Pitch, 0.8f);
    GM->ExplodeCharge(nullptr, ERBLWeapon::Knife, FVector(-300.0, 0.0, 0.0));
    EXPECT_EQ(CountSounds(GM->PostBoomSound), 1) << "only charges go off";
}

// A grenade goes off 3 s of scaled time after it leaves the hand, wherever it is.
TEST_F(FExplosives, AGrenadeFuseRunsOnScaledTime)
{
    RollTake(0.5f);
    ARBLGameMode* GM = GameMode();
    ARBLWeaponPickup* Grenade = FreeThrowItem();
    ASSERT_TRUE(
        Grenade->Launch(ERBLWeapon::Grenade, FTransform(FVector(-600.0, 0.0, 100.0)), FVector(0.0, 0.0, 200.0), 0.f));
    EXPECT_EQ(Grenade->FuseSeconds, 3.f);
    ClearSounds();
    Game().StepSeconds(5.9);
    EXPECT_TRUE(Grenade->bArmed) << "2.95 s of scaled time";
    EXPECT_FALSE(Grenade->bThrown) << "landed and lying";
    Game().StepSeconds(0.2);
    EXPECT_FALSE(Grenade->bArmed);
    EXPECT_TRUE(Grenade->bHeld);
    EXPECT_EQ(CountSounds(GM->PostBoomSound), 1);
}

// A fuse running out outside live play leaves the item armed without a fuse until the reset.
// A thrown charge arms with its kind's fuse: a grenade 3 s, TNT 5 s, a satchel none (-1: it waits
// for the detonator); other items are not armed at all.
TEST_F(FExplosives, EachChargeArmsWithItsFuse)
{
    RollTake();
    struct FCase
    {
        ERBLWeapon Kind;
        bool bArmed;
        float Fuse;
    };
    for (const FCase& Case : {FCase{ERBLWeapon::Grenade, true, 3.f}, FCase{ERBLWeapon::TNT, true, 5.f},
                              FCase{ERBLWeapon::Satchel, true, -1.f}, FCase{ERBLWeapon::Knife, false, -1.f}})
    {
        ARBLWeaponPickup* Item = FreeThrowItem();
        ASSERT_TRUE(Item->Launch(Case.Kind, FTransform(FVector(-600.0, 0.0, 100.0)), FVector(0.0, 0.0, 200.0), 0.f))
            << RBLWeaponDisplayName(Case.Kind);
        EXPECT_EQ(Item->bArmed, Case.bArmed) << RBLWeaponDisplayName(Case.Kind);
        EXPECT_FLOAT_EQ(Item->FuseSeconds, Case.Fuse) << RBLWeaponDisplayName(Case.Kind);
    }
}

TEST_F(FExplosives, AFuseOutsideLivePlayLeavesItArmed)
{
    RollTake();
    ARBLGameMode* GM = GameMode();
    ARBLWeaponPickup* TNT = FreeThrowItem();
    TNT->Launch(ERBLWeapon::TNT, FTransform(FVector(-600.0, 0.0, 10.0)), FVector::ZeroVector, 0.f);
    GM->Phase = ERBLPhase::Wrapped;
    GM->PhaseTimer = 100.f;
    Game().StepSeconds(5.5);
    EXPECT_TRUE(TNT->bArmed);
    EXPECT_LE(TNT->FuseSeconds, 0.f);
    EXPECT_FALSE(TNT->bHeld);
}

// In Action a blast next to the lead costs a heart; in Practice it only shakes and rumbles.
TEST_F(FExplosives, ABlastNextToTheLeadHurtsOnlyInAction)
{
    RollTake();
    ARBLGameMode* GM = GameMode();
    ARBLPlayerPawn* Lead = Pawn();
    const FVector Near = Lead->GetTargetPoint() + FVector(100.0, 0.0, 0.0);
    GM->Phase = ERBLPhase::Practice;
    GM->HandleExplosion(nullptr, Near, 350.f);
    EXPECT_EQ(Lead->HeartsLeft, Lead->MaxHealth);
    EXPECT_GT(Lead->ShakeStrength[3], 0.99f);
    GM->Phase = ERBLPhase::Action;
    GM->HandleExplosion(nullptr, Near, 350.f);
    EXPECT_EQ(Lead->HeartsLeft, Lead->MaxHealth - 1);
}

// Barrels that go off less than 2.5 film seconds apart count as a chain.
TEST_F(FExplosives, BarrelChainsCountCloseBlasts)
{
    RollTake();
    ARBLGameMode* GM = GameMode();
    ARBLBarrel* Barrel = Cast<ARBLBarrel>(Piece("Barrel"));
    ASSERT_NE(Barrel, nullptr);
    const FVector Far(-5000.0, 0.0, 0.0);
    GM->FilmTime = 10.f;
    GM->HandleExplosion(Barrel, Far, 300.f);
    EXPECT_EQ(GM->BarrelChain, 0) << "the first";
    GM->FilmTime = 11.f;
    GM->HandleExplosion(Barrel, Far, 300.f);
    EXPECT_EQ(GM->BarrelChain, 1);
    GM->FilmTime = 14.f;
    GM->HandleExplosion(Barrel, Far, 300.f);
    EXPECT_EQ(GM->BarrelChain, 1) << "3 s after the last";
    GM->HandleExplosion(nullptr, Far, 300.f);
    EXPECT_EQ(GM->LastBarrelTime, 14.f) << "only barrels count";
}

// A dropped weapon becomes a pickup: a new one while every earlier drop lies in the scene, a reused
// one once a drop was taken again.
TEST_F(FExplosives, DroppedWeaponsReuseTakenDrops)
{
    RollTake();
    ARBLGameMode* GM = GameMode();
    const FTransform At(FVector(150.0, 0.0, 120.0));
    ARBLWeaponPickup* First = GM->DropFromHand(ERBLWeapon::Pistol, At);
    ASSERT_NE(First, nullptr);
    EXPECT_TRUE(First->bIsDrop);
    EXPECT_FALSE(First->bTracked);
    EXPECT_TRUE(First->bTumbling);
    EXPECT_EQ(First->Velocity, FVector(0.0, 0.0, -35.0));
    EXPECT_EQ(First->FloorZ, Pawn()->GetFloorZ());
    ARBLWeaponPickup* Second = GM->DropFromHand(ERBLWeapon::Rifle, At);
    EXPECT_NE(Second, First);
    First->TakeIntoHand();
    EXPECT_EQ(GM->DropFromHand(ERBLWeapon::Uzi, At), First);
    EXPECT_EQ(First->WeaponType, ERBLWeapon::Uzi);
    EXPECT_EQ(GM->PlayerDrops.size(), 2u);
    EXPECT_EQ(GM->DropFromHand(ERBLWeapon::None, At), nullptr);
    GM->Phase = ERBLPhase::Edit;
    EXPECT_EQ(GM->DropFromHand(ERBLWeapon::Pistol, At), nullptr);
}

// The story scene's table: one kind by the scene index and the shield, resting on the table top
// and the floor in front of the mark.
TEST_F(FExplosives, TheArmoryLaysOutTheSceneItems)
{
    OpenItemStage();
    std::vector<ARBLWeaponPickup*> Laid;
    for (const auto& Weak : GameMode()->Pickups)
    {
        ARBLWeaponPickup* Item = Weak.Get();
        if (Item && !Item->bIsDrop && Item->GetName() != "Knife")
        {
            Laid.push_back(Item);
        }
    }
    ASSERT_EQ(Laid.size(), 2u);
    EXPECT_EQ(Laid[0]->WeaponType, RBLSceneArmoryKind(GameMode()->SceneIndex));
    EXPECT_EQ(Laid[0]->DisplayName, RBLWeaponDisplayName(Laid[0]->WeaponType));
    EXPECT_FALSE(Laid[0]->bCut);
    const FBox Lying = Laid[0]->LocalBounds.TransformBy(Laid[0]->GetActorTransform());
    EXPECT_NEAR(Lying.Min.Z, 90.4, 1e-3);
    EXPECT_NEAR(Lying.GetCenter().X, 75.0, 1e-3);
    EXPECT_NEAR(Lying.GetCenter().Y, -85.0, 1e-3);
    EXPECT_EQ(Laid[1]->WeaponType, ERBLWeapon::RiotShield);
    const FBox Standing = Laid[1]->LocalBounds.TransformBy(Laid[1]->GetActorTransform());
    EXPECT_NEAR(Standing.Min.Z, 0.4, 1e-3);
    EXPECT_NEAR(Standing.GetCenter().X, 40.0, 1e-3);
    EXPECT_NEAR(Standing.GetCenter().Y, -140.0, 1e-3);
}

// ---- throwing ----

// All sixteen pool items in flight: the seventeenth throw is refused with the limit message.
TEST_F(FExplosives, TheSeventeenthThrowInFlightIsRefused)
{
    RollTake();
    ARBLGameMode* GM = GameMode();
    const FTransform From(FVector(0.0, 0.0, 150.0));
    for (int32_t Throw = 0; Throw < 16; ++Throw)
    {
        ASSERT_TRUE(GM->ThrowItem(ERBLWeapon::Satchel, From, FVector(0.0, 0.0, 10.0), true)) << Throw;
    }
    EXPECT_FALSE(GM->ThrowItem(ERBLWeapon::Knife, From, FVector(500.0, 0.0, 0.0), true));
    EXPECT_EQ(GM->MessageText, "Too many items in flight. Wait before throwing again.");
    EXPECT_EQ(GM->MessageSeconds, 3.f);
    EXPECT_EQ(GM->ThrowCursor, 32) << "one round of tries";
}

// A knife thrown 5 degrees off a gunman 10 m away is bent onto the point 25 cm above him, with the
// same speed and a lift that makes up for the drop.
TEST_F(FExplosives, TheAimAssistBendsAThrowOntoTheGunman)
{
    RollTake();
    ARBLGameMode* GM = GameMode();
    ARBLEnemy* Gunman = Cast<ARBLEnemy>(Piece("Gunman"));
    ASSERT_NE(Gunman, nullptr);
    const FVector Origin(0.0, 0.0, 150.0);
    Gunman->SetActorLocation(FVector(1000.0, 0.0, 0.0));
    const FVector Throw = FVector(1.0, 0.0, 0.0).RotateAngleAxis(5.0, FVector(0.0, 0.0, 1.0)) * 1500.0;
    const float G = 980.f * RBLThrowGravityScale(ERBLWeapon::Knife);
    const FVector Bent = GM->AimAssistThrow(Origin, Throw, G);
    const FVector Target(1000.0, 0.0, 25.0);
    const double T = FVector::Dist(Target, Origin) / 1500.0;
    const FVector Expected = FVector(1000.0, 0.0, 25.0 - 150.0 + 0.5 * G * T * T).GetSafeNormal() * 1500.0;
    EXPECT_LT(FVector::Dist(Bent, Expected), 1e-6);

    struct FCase
    {
        FVector At;
        double Degrees;
        bool bBent;
        const char* Why;
    };
    const FCase Cases[] = {
        {FVector(100.0, 0.0, 125.0), 0.0, false, "100 cm: too near"},
        {FVector(2700.0, 0.0, 125.0), 0.0, false, "2700 cm: too far"},
        {FVector(1000.0, 0.0, 125.0), 15.0, false, "15 degrees off"},
        {FVector(1000.0, 0.0, 125.0), 13.0, true, "13 degrees off"},
    };
    for (const FCase& Case : Cases)
    {
        Gunman->SetActorLocation(Case.At - FVector(0.0, 0.0, 25.0));
        const FVector V = FVector(1.0, 0.0, 0.0).RotateAngleAxis(Case.Degrees, FVector(0.0, 0.0, 1.0)) * 1500.0;
        EXPECT_EQ(GM->AimAssistThrow(Origin, V, G) != V, Case.bBent) << Case.Why;
    }
    EXPECT_EQ(GM->AimAssistThrow(Origin, FVector(0.5, 0.0, 0.0), G), FVector(0.5, 0.0, 0.0)) << "below 1 cm/s";

    // Never onto a bystander, a VIP or a turncoat: a hit on them would cut the take.
    Gunman->SetActorLocation(FVector(1000.0, 0.0, 0.0));
    for (bool ARBLEnemy::*Flag : {&ARBLEnemy::bCivilian, &ARBLEnemy::bVIP, &ARBLEnemy::bTurncoat})
    {
        Gunman->*Flag = true;
        EXPECT_EQ(GM->AimAssistThrow(Origin, Throw, G), Throw);
        Gunman->*Flag = false;
    }
    Gunman->bAlive = false;
    EXPECT_EQ(GM->AimAssistThrow(Origin, Throw, G), Throw) << "not a fallen one";
}

// A breakable prop is a target too, but an enemy as well aligned wins; a broken prop never is one.
TEST_F(FExplosives, TheAimAssistTakesBreakablePropsAfterEnemies)
{
    RollTake();
    ARBLGameMode* GM = GameMode();
    ARBLEnemy* Gunman = Cast<ARBLEnemy>(Piece("Gunman"));
    ARBLProp* Crate = Cast<ARBLProp>(Piece("CrateA"));
    const FVector Origin(0.0, 0.0, 150.0);
    Gunman->SetActorLocation(FVector(-3000.0, 0.0, 0.0));
    Crate->SetActorLocation(FVector(800.0, 0.0, 150.0));
    const FVector Throw(1500.0, 100.0, 0.0);
    const FVector AtCrate = GM->AimAssistThrow(Origin, Throw, 490.f);
    EXPECT_NEAR(AtCrate.Y, 0.0, 1e-6) << "turned onto the crate's centre";
    Gunman->SetActorLocation(FVector(800.0, 0.0, 125.0));
    EXPECT_EQ(GM->AimAssistThrow(Origin, Throw, 490.f), AtCrate) << "a tie goes to the enemy, same point";
    Gunman->SetActorLocation(FVector(-3000.0, 0.0, 0.0));
    Crate->bBroken = true;
    EXPECT_EQ(GM->AimAssistThrow(Origin, Throw, 490.f), Throw);
}

// A grenade is never bent, even straight at an enemy; a thrown knife sticks where it hits.
TEST_F(FExplosives, ChargesAreNotAssistedAndKnivesStick)
{
    RollTake();
    ARBLGameMode* GM = GameMode();
    Cast<ARBLEnemy>(Piece("Gunman"))->SetActorLocation(FVector(800.0, 0.0, 125.0));
    const FTransform From(FVector(0.0, 0.0, 150.0));
    ASSERT_TRUE(GM->ThrowItem(ERBLWeapon::Grenade, From, FVector(1500.0, 30.0, 0.0), true));
    ARBLWeaponPickup* Grenade = nullptr;
    for (const auto& Weak : GM->ThrowPool)
    {
        if (Weak->bThrown)
        {
            Grenade = Weak.Get();
        }
    }
    ASSERT_NE(Grenade, nullptr);
    EXPECT_EQ(Grenade->Velocity, FVector(1500.0, 30.0, 0.0));

    // Into the wall's face 11.9 m ahead: the tip 6 cm past the face, nose first, still.
    ARBLWeaponPickup* Knife = FreeThrowItem();
    ASSERT_TRUE(
        Knife->Launch(ERBLWeapon::Knife, FTransform(FVector(900.0, 300.0, 150.0)), FVector(2000.0, 0.0, 0.0), 0.f));
    StepUntil([&] { return !Knife->bThrown; }, 60);
    EXPECT_FALSE(Knife->bThrown);
    EXPECT_FALSE(Knife->bTumbling);
    EXPECT_NEAR(Knife->GetActorLocation().X, 1190.0 - (Knife->Reach - 6.0), 0.5);
    EXPECT_NEAR(Knife->GetActorForwardVector().X, 1.0, 1e-3);
}

// An explosive thrown hard at a wall flies on with 30 % of its speed; one that meets a floor slowly
// lies still at once.
TEST_F(FExplosives, ChargesBounceOffWallsAndStopOnFloors)
{
    RollTake();
    ARBLWeaponPickup* TNT = FreeThrowItem();
    TNT->Launch(ERBLWeapon::TNT, FTransform(FVector(900.0, 0.0, 150.0)), FVector(1000.0, 0.0, 0.0), 0.f);
    TNT->Deflect(FVector(-1.0, 0.0, 0.0));
    EXPECT_TRUE(TNT->bThrown);
    EXPECT_NEAR(TNT->Velocity.X, -300.0, 1e-6);
    TNT->Velocity = FVector(0.0, 0.0, -200.0);
    TNT->Deflect(FVector(0.0, 0.0, 1.0));
    EXPECT_FALSE(TNT->bThrown) << "60 cm/s off a floor";
    EXPECT_EQ(TNT->Velocity, FVector::ZeroVector);
    EXPECT_TRUE(TNT->bArmed);

    ARBLWeaponPickup* Bat = FreeThrowItem();
    Bat->Launch(ERBLWeapon::Bat, FTransform(FVector(900.0, 0.0, 150.0)), FVector(1000.0, 0.0, 0.0), 0.f);
    Bat->Deflect(FVector(-1.0, 0.0, 0.0));
    EXPECT_FALSE(Bat->bThrown);
    EXPECT_TRUE(Bat->bTumbling);
    EXPECT_NEAR(Bat->Velocity.X, -250.0, 1e-6);
}
} // namespace
