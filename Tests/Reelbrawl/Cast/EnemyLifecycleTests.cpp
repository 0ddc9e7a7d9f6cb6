/*
 * Exercises one enemy actor from the moment a stage opens until a take is reset. Each test that
 * needs a stage builds it from JSON through the fixture's OpenStage, looks its men up by name and
 * reads their public state directly. Some tests then write flags or weapon types straight into the
 * actor to reach a rule without staging it, so they have to clear those fields again themselves.
 * ResetToHome is the hinge of much of it: health, random stream, visibility, boss bar and body are
 * checked after it, while a recast must outlive it.
 */
#include "CastTestFixture.h"

#include "Cast/RBLBlendAnimInstance.h"
#include "Cast/RBLCastAssetPaths.h"
#include "Cast/RBLEnemy.h"
#include "Cast/RBLEnemyRules.h"
#include "Cast/RBLReactionMesh.h"
#include "SceneFlow/RBLGameMode.h"

#include "Anim/AnimSequence.h"

#include "Render/TextRenderComponent.h"

#include "World/AssetRegistry.h"
#include "World/CapsuleComponent.h"
#include "World/Material.h"
#include "World/SkeletalMesh.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>

namespace
{
using FEnemyLifecycle = FCastTest;

TEST_F(FEnemyLifecycle, AGunmanStandsOnTheFloorInTheStuntSuitWithHisGun)
{
    OpenStage(EnemyJson("Gunman", FVector(800, 0, 0), 180, R"("WeaponType": "Pistol")"));
    ARBLEnemy* E = Enemy("Gunman");
    ASSERT_NE(E, nullptr);
    EXPECT_FLOAT_EQ(E->Capsule->GetUnscaledCapsuleRadius(), 38.f);
    EXPECT_FLOAT_EQ(E->Capsule->GetUnscaledCapsuleHalfHeight(), 92.f);
    // The capsule answers queries while the body mesh has no collision at all, so a trace finds
    // him by his capsule and not by his visible shape.
    EXPECT_EQ(E->Capsule->GetCollisionEnabled(), ECollisionEnabled::QueryOnly);
    EXPECT_EQ(E->Capsule->GetCollisionObjectType(), ECC_Pawn);
    EXPECT_EQ(E->Body->GetCollisionEnabled(), ECollisionEnabled::NoCollision);
    ASSERT_NE(E->Body->GetSkeletalMeshAsset(), nullptr);
    ASSERT_NE(E->Body->GetMaterial(0), nullptr);
    EXPECT_EQ(E->Body->GetMaterial(0)->GetName(), "M_RBL_Stunt_Suit");
    // The foot_l bone rests 13 cm above the floor in this pose, so a height near 0 here would mean
    // that he has sunk.
    EXPECT_NEAR(E->Body->GetBoneLocation("foot_l").Z, 13.0, 0.5) << "feet on the floor";
    EXPECT_NEAR(E->Body->GetBoneLocation("head").Z, 156.0, 3.0);
    // Turned like his actor: the face (the mesh's +Y) looks along the actor's forward.
    EXPECT_LT(E->Body->GetBoneLocation("ball_l").X, E->Body->GetBoneLocation("foot_l").X);
    // Checked first because two null assets would compare equal on the next line and hide a
    // missing pistol.
    ASSERT_NE(E->PistolAsset, nullptr);
    EXPECT_EQ(E->Weapon->GetSkeletalMeshAsset(), E->PistolAsset);
    EXPECT_FALSE(E->Weapon->IsHiddenInGame());
    EXPECT_TRUE(E->bAlive);
    EXPECT_EQ(E->GetCurrentAnim(), E->PistolAnim) << "his pose loop plays";
    EXPECT_TRUE(E->IsActiveHostile());
}

TEST_F(FEnemyLifecycle, HealthAtEveryResetByArmor)
{
    OpenStage(EnemyJson("Plain", FVector(800, 0, 0), 180, R"("MaxHealth": 5)") + ",\n" +
              EnemyJson("Armored", FVector(800, 200, 0), 180, R"("MaxHealth": 5, "bArmored": true)"));
    // The first pass reads the health set when the stage opened, the second the health restored by
    // ResetToHome after both men were knocked down to 1. Armor turns a MaxHealth of 5 into 10 both
    // times, so the bonus must not build up from take to take.
    for (int Take = 0; Take < 2; ++Take)
    {
        EXPECT_EQ(Enemy("Plain")->Health, 5);
        EXPECT_EQ(Enemy("Armored")->Health, 10);
        Enemy("Plain")->Health = 1;
        Enemy("Armored")->Health = 1;
        Enemy("Plain")->ResetToHome();
        Enemy("Armored")->ResetToHome();
    }
}

TEST_F(FEnemyLifecycle, EachEnemyHasHisOwnStreamSeededAgainEveryTake)
{
    OpenStage(EnemyJson("Alpha", FVector(800, 0, 0), 180, "") + ",\n" +
              EnemyJson("Bravo", FVector(800, 200, 0), 180, "") + ",\n" +
              EnemyJson("Seven", FVector(800, -200, 0), 180, R"("RandomSeed": 7)"));
    ARBLEnemy* A = Enemy("Alpha");
    ARBLEnemy* B = Enemy("Bravo");
    ARBLEnemy* S = Enemy("Seven");
    EXPECT_EQ(A->GetStreamSeed(), RBLEnemySeedFromName(FName("Alpha")));
    EXPECT_NE(A->GetStreamSeed(), B->GetStreamSeed());
    // Each GetFraction call moves the stream on, so the draws are kept in order and compared one
    // by one after the reset. An extra draw between these lines would shift the sequence.
    const float A1 = A->Random.GetFraction();
    const float A2 = A->Random.GetFraction();
    EXPECT_NE(A1, B->Random.GetFraction());
    A->ResetToHome();
    EXPECT_EQ(A->Random.GetFraction(), A1) << "the same draws in every take";
    EXPECT_EQ(A->Random.GetFraction(), A2);
    // With RandomSeed 7 the first draw comes from 7 x 196314165 + 907633515.
    const uint32_t State = 7u * 196314165u + 907633515u;
    // The top 23 bits of the state become the mantissa of a float from 1 up to 2, and subtracting
    // 1 brings it into 0 to 1. Here the state is 2281832670, shifted right by 9 it is 4456704, and
    // divided by 2^23 that gives about 0.5313. The exact match holds only while nothing draws from
    // his stream between its seeding and this line.
    EXPECT_EQ(S->Random.GetFraction(), std::bit_cast<float>(0x3F800000u | (State >> 9)) - 1.f);
    // The name's number counts: "Gunman_2" and "Gunman_3" draw differently.
    EXPECT_NE(RBLEnemySeedFromName(FName("Gunman_2")), RBLEnemySeedFromName(FName("Gunman_3")));
    EXPECT_EQ(RBLEnemySeedFromName(FName("gunman")), RBLEnemySeedFromName(FName("Gunman"))) << "names ignore case";
}

TEST_F(FEnemyLifecycle, RolesSettleAtBeginPlay)
{
    OpenStage(EnemyJson("Vip", FVector(800, 0, 0), 180, R"("bVIP": true, "bCivilian": true, "WeaponType": "Pistol")") +
              ",\n" + EnemyJson("Civ", FVector(800, 200, 0), 180, R"("bCivilian": true)") + ",\n" +
              EnemyJson("SniperA", FVector(1800, 0, 0), 180, R"("WeaponType": "Sniper")") + ",\n" +
              EnemyJson("SniperB", FVector(1800, 200, 0), 180,
                        R"("WeaponType": "Sniper", "FirstShotDelay": 3.0, "BurstInterval": 5.0, "ShotsPerBurst": 4)"));
    ARBLEnemy* Vip = Enemy("Vip");
    // VIP wins over bystander when both are set: the civilian flag is cleared, so he keeps his
    // pistol and does not turn passive.
    EXPECT_FALSE(Vip->bCivilian);
    EXPECT_FALSE(Vip->bPassive);
    EXPECT_EQ(Vip->WeaponType, ERBLWeapon::Pistol);
    EXPECT_FALSE(Vip->BossBar->IsHiddenInGame());
    EXPECT_EQ(Vip->BossBar->GetText(), "TARGET");
    EXPECT_EQ(Vip->BossBar->TextRenderColor, FColor(255, 194, 50, 255));

    ARBLEnemy* Civ = Enemy("Civ");
    // The JSON names no weapon for him; being a civilian is what leaves him with None.
    EXPECT_EQ(Civ->WeaponType, ERBLWeapon::None);
    EXPECT_TRUE(Civ->bPassive);
    EXPECT_TRUE(Civ->bUnarmed);
    EXPECT_TRUE(Civ->Weapon->IsHiddenInGame());
    ASSERT_NE(Civ->CivilianSuit, nullptr);
    EXPECT_EQ(Civ->Body->GetMaterial(0), Civ->CivilianSuit);
    EXPECT_FALSE(Civ->IsActiveHostile());

    // A sniper with no timing of his own gets 2.2 and 3.2, while SniperB keeps his authored 3 and
    // 5. ShotsPerBurst is different: it ends at 1 even where the stage asks for 4.
    EXPECT_FLOAT_EQ(Enemy("SniperA")->FirstShotDelay, 2.2f);
    EXPECT_FLOAT_EQ(Enemy("SniperA")->BurstInterval, 3.2f);
    EXPECT_EQ(Enemy("SniperA")->ShotsPerBurst, 1);
    EXPECT_FLOAT_EQ(Enemy("SniperB")->FirstShotDelay, 3.f);
    EXPECT_FLOAT_EQ(Enemy("SniperB")->BurstInterval, 5.f);
    EXPECT_EQ(Enemy("SniperB")->ShotsPerBurst, 1);
    ASSERT_NE(Enemy("SniperA")->SniperAsset, nullptr);
    EXPECT_EQ(Enemy("SniperA")->Weapon->GetSkeletalMeshAsset(), Enemy("SniperA")->SniperAsset);
}

TEST_F(FEnemyLifecycle, ALateEntrantWaitsHiddenOutsideTheEditView)
{
    // An EnterAfter of 0 still makes him a late entrant; zero does not mean that he is on stage
    // from the start.
    OpenStage(EnemyJson("Late", FVector(800, 0, 0), 180, R"("EnterAfter": 0)"));
    ARBLEnemy* E = Enemy("Late");
    EXPECT_TRUE(E->bWaitingToEnter);
    EXPECT_TRUE(E->IsHidden());
    E->SetEditView(true);
    EXPECT_FALSE(E->IsHidden()) << "shown at his home spot in the edit";
    // A reset during the edit must respect the edit view, or a waiting man would vanish while he
    // is being looked at.
    E->ResetToHome();
    EXPECT_FALSE(E->IsHidden());
    E->SetEditView(false);
    EXPECT_TRUE(E->IsHidden()) << "hidden again when the edit closes";
    E->ResetToHome();
    EXPECT_TRUE(E->IsHidden());
}

TEST_F(FEnemyLifecycle, EditTintsByRoleTheFirstRuleWinning)
{
    OpenStage(EnemyJson("E", FVector(800, 0, 0), 180, ""));
    ARBLEnemy* E = Enemy("E");
    struct FCase
    {
        const char* Role;
        void (*Set)(ARBLEnemy&);
        FLinearColor Color;
    };
    // Five of the cases also set a trait that belongs to a later rule, so they fail if the order
    // changes. The boss is armored too, for instance, and must still get the boss color.
    const FCase Cases[] = {
        {"turned sniper",
         [](ARBLEnemy& X) { X.bTurncoat = true, X.WeaponType = ERBLWeapon::Sniper; },
         {0.1f, 1.f, 0.9f, 1.f}},
        {"boss", [](ARBLEnemy& X) { X.bBoss = true, X.bArmored = true; }, {1.f, 0.22f, 0.08f, 1.f}},
        {"armored", [](ARBLEnemy& X) { X.bArmored = true; }, {0.3f, 0.55f, 1.f, 1.f}},
        {"sniper",
         [](ARBLEnemy& X) { X.WeaponType = ERBLWeapon::Sniper, X.bCloseCombat = true; },
         {1.f, 0.95f, 0.1f, 1.f}},
        {"close combat", [](ARBLEnemy& X) { X.bCloseCombat = true, X.bCivilian = true; }, {1.f, 0.2f, 0.85f, 1.f}},
        {"bystander", [](ARBLEnemy& X) { X.bCivilian = true, X.bRecast = true; }, {0.08f, 0.38f, 1.f, 1.f}},
        {"recast", [](ARBLEnemy& X) { X.bRecast = true; }, {0.7f, 0.5f, 1.f, 1.f}},
    };
    for (const FCase& C : Cases)
    {
        SCOPED_TRACE(C.Role);
        // Nothing else clears these between cases: a bBoss left over from the second case would
        // give the armored man the boss color.
        E->bTurncoat = E->bBoss = E->bArmored = E->bCloseCombat = E->bCivilian = E->bRecast = false;
        E->WeaponType = ERBLWeapon::Rifle;
        C.Set(*E);
        FLinearColor Out(0.f, 0.f, 0.f, 0.f);
        ASSERT_TRUE(E->GetOverlayTint(Out));
        EXPECT_EQ(Out, C.Color);
    }
    E->bRecast = false;
    E->bCivilian = false;
    // With no rule matching, the call returns false and must leave the caller's color as it was,
    // hence a start value that no rule produces.
    FLinearColor Untouched(0.5f, 0.5f, 0.5f, 0.5f);
    EXPECT_FALSE(E->GetOverlayTint(Untouched));
    EXPECT_EQ(Untouched, FLinearColor(0.5f, 0.5f, 0.5f, 0.5f));
}

TEST_F(FEnemyLifecycle, RecastAndTurncoat)
{
    OpenStage(EnemyJson("Rifleman", FVector(800, 0, 0), 180, "") + ",\n" +
              EnemyJson("Near", FVector(800, 200, 0), 180, R"("EngageRange": 900)"));
    ARBLEnemy* R = Enemy("Rifleman");
    ASSERT_TRUE(R->CanBeRecast());
    R->SetRecast(true);
    EXPECT_EQ(R->WeaponType, ERBLWeapon::Pistol);
    // Recasting caps the range at 1400 instead of setting it: the rifleman comes down from 2600,
    // while Near below stays at his 900.
    EXPECT_FLOAT_EQ(R->EngageRange, 1400.f);
    EXPECT_EQ(R->Weapon->GetSkeletalMeshAsset(), R->PistolAsset);
    EXPECT_TRUE(R->CanBeRecast()) << "a recast man can be recast back";
    R->SetRecast(true); // twice is harmless
    R->ResetToHome();
    EXPECT_TRUE(R->bRecast) << "the run item lasts across takes";
    R->SetRecast(false);
    // The rifle and the full range come back even though recast was switched on twice. Had the
    // second call saved the current values as the originals, he would be left with the pistol and
    // 1400.
    EXPECT_EQ(R->WeaponType, ERBLWeapon::Rifle);
    EXPECT_FLOAT_EQ(R->EngageRange, 2600.f);
    ASSERT_NE(R->RifleAsset, nullptr);
    EXPECT_EQ(R->Weapon->GetSkeletalMeshAsset(), R->RifleAsset);
    Enemy("Near")->SetRecast(true);
    EXPECT_FLOAT_EQ(Enemy("Near")->EngageRange, 900.f);

    struct FCase
    {
        const char* Role;
        void (*Set)(ARBLEnemy&);
        bool bRecast;
        bool bTurncoat;
    };
    // Both answers are listed side by side because the rules differ: a pistol man can turn but has
    // nothing to be recast to, while armored men and VIPs can be recast but never turn.
    const FCase Cases[] = {
        {"rifleman", [](ARBLEnemy&) {}, true, true},
        {"sniper", [](ARBLEnemy& X) { X.WeaponType = ERBLWeapon::Sniper; }, true, true},
        {"shotgun", [](ARBLEnemy& X) { X.WeaponType = ERBLWeapon::Shotgun; }, true, true},
        {"pistol", [](ARBLEnemy& X) { X.WeaponType = ERBLWeapon::Pistol; }, false, true},
        {"unarmed", [](ARBLEnemy& X) { X.WeaponType = ERBLWeapon::None; }, false, false},
        {"boss", [](ARBLEnemy& X) { X.bBoss = true; }, false, false},
        {"bystander", [](ARBLEnemy& X) { X.bCivilian = true; }, false, false},
        {"close combat", [](ARBLEnemy& X) { X.bCloseCombat = true; }, false, false},
        {"armored", [](ARBLEnemy& X) { X.bArmored = true; }, true, false},
        {"vip", [](ARBLEnemy& X) { X.bVIP = true; }, true, false},
    };
    ARBLEnemy* E = Enemy("Near");
    // Near was recast above. Left that way, he would count as recastable even with a pistol, as
    // the rifleman did, and the pistol row would fail.
    E->SetRecast(false);
    for (const FCase& C : Cases)
    {
        SCOPED_TRACE(C.Role);
        E->bBoss = E->bCivilian = E->bCloseCombat = E->bArmored = E->bVIP = false;
        E->WeaponType = ERBLWeapon::Rifle;
        C.Set(*E);
        EXPECT_EQ(E->CanBeRecast(), C.bRecast);
        EXPECT_EQ(E->CanTurncoat(), C.bTurncoat);
    }
    E->WeaponType = ERBLWeapon::Rifle;
    E->bBoss = E->bCivilian = E->bCloseCombat = E->bArmored = E->bVIP = false;
    E->SetTurncoat(true);
    EXPECT_FALSE(E->IsActiveHostile());
    // As with a recast, a man who has already turned still qualifies, so the choice can be taken
    // back.
    EXPECT_TRUE(E->CanTurncoat());
    E->SetTurncoat(false);
    EXPECT_TRUE(E->IsActiveHostile());
}

TEST_F(FEnemyLifecycle, TheBossBarCountsHisHealth)
{
    // Maximum comes first, then current health: one bar for each point left and one dot for each
    // point lost, so 3 of 4 reads as three bars and a dot.
    EXPECT_EQ(RBLBossBarText(4, 3), "BOSS  |||.");
    EXPECT_EQ(RBLBossBarText(3, 3), "BOSS  |||");
    EXPECT_EQ(RBLBossBarText(3, 0), "BOSS  ...");
    OpenStage(EnemyJson("Boss", FVector(800, 0, 0), 180, R"("bBoss": true, "MaxHealth": 3)"));
    ARBLEnemy* Boss = Enemy("Boss");
    EXPECT_FALSE(Boss->BossBar->IsHiddenInGame());
    EXPECT_EQ(Boss->BossBar->GetText(), "BOSS  |||");
    Boss->SetCut(true);
    Boss->ResetToHome();
    EXPECT_TRUE(Boss->BossBar->IsHiddenInGame()) << "a cut boss shows no bar";
}

TEST_F(FEnemyLifecycle, ResetToHomeUndoesTheTake)
{
    OpenStage(EnemyJson("Gunman", FVector(800, 0, 0), 180, ""));
    ARBLEnemy* E = Enemy("Gunman");
    // Taken before he dies, since the second of ragdoll below may carry him away from his spot.
    const FVector Home = E->GetActorLocation();
    E->Die(FVector(1, 0, 0), 85.f, "spine_03", false, 0.f, true);
    EXPECT_FALSE(E->bAlive);
    EXPECT_TRUE(E->bRagdoll);
    Game().StepSeconds(1.0);
    E->bHeldAsShield = true;
    E->ResetToHome();
    EXPECT_TRUE(E->bAlive);
    EXPECT_FALSE(E->bRagdoll);
    EXPECT_FALSE(E->bHeldAsShield) << "any hold is let go";
    EXPECT_FALSE(E->HoldingHand.IsValid());
    EXPECT_FALSE(E->Body->IsSimulatingPhysics());
    EXPECT_TRUE(E->GetActorLocation().Equals(Home, 1e-6));
    EXPECT_TRUE(E->Body->GetAttachParent() == E->Capsule) << "the body is back under the capsule";
    EXPECT_EQ(E->Capsule->GetCollisionEnabled(), ECollisionEnabled::QueryOnly);
    // The game runs on a little before the bone is read, so this checks the pose he settles into
    // after the reset, with 1 cm of tolerance where the first test allows 0.5.
    Game().Step(2);
    EXPECT_NEAR(E->Body->GetBoneLocation("foot_l").Z, 13.0, 1.0);
}
} // namespace
