/*
 * Puts weapons on the pawn's hands and checks what the hand rig then shows and remembers.
 * SetHandWeapon is the take: it picks the meshes, muzzle and flash and clears what the last weapon
 * left behind. FitHandWeapon puts the same weapon on again and has to leave that state alone. The
 * tests therefore write leftover values into the rig first, call one of the two, and compare. Most
 * use the VR fixture; the last uses the flat-screen one, where the left hand shows no weapon.
 */
#include "CombatTestFixture.h"

#include "Player/RBLPlayerPawn.h"
#include "Player/RBLWeaponTables.h"
#include "SceneFlow/RBLGameMode.h"

#include "Anim/AnimSingleNodeInstance.h"

#include "Render/ParticleSystemComponent.h"
#include "Render/PoseableMeshComponent.h"

#include "World/SkeletalMeshComponent.h"
#include "World/StaticMeshComponent.h"
#include "World/World.h"

#include <gtest/gtest.h>

namespace
{
using FWeaponsInHand = FCombatVRTest;
using FFlatWeaponsInHand = FCombatTest;

TEST_F(FWeaponsInHand, EachKindPutsItsMeshMuzzleAndFlashOnTheHand)
{
    RollTake();
    ARBLPlayerPawn* P = Pawn();
    FRBLHandRig& H = P->Hands[0];
    // Flashes are shared: the Uzi and MP5 use the pistol's, the launcher and ScopedRifle the
    // rifle's. The two guns drawn from item models come last, so the rows before them can expect
    // the item mesh still on its own pivot.
    const struct
    {
        ERBLWeapon Kind;
        FVector Muzzle;
        UParticleSystem* Flash;
    } Guns[] = {
        {ERBLWeapon::Pistol, P->PistolMuzzle, P->PistolMuzzleFX},
        {ERBLWeapon::Rifle, P->RifleMuzzle, P->RifleMuzzleFX},
        {ERBLWeapon::Uzi, FVector(20.0, 0.0, 9.0), P->PistolMuzzleFX},
        {ERBLWeapon::Shotgun, FVector(58.0, 0.0, 6.0), P->ShotgunMuzzleFX},
        {ERBLWeapon::Sniper, FVector(73.0, 0.0, 3.0), P->SniperMuzzleFX},
        {ERBLWeapon::MissileLauncher, FVector(62.0, 0.0, 10.0), P->RifleMuzzleFX},
        {ERBLWeapon::MP5, FVector(28.0, 0.0, 4.0), P->PistolMuzzleFX},
        {ERBLWeapon::ScopedRifle, FVector(65.0, 0.0, 6.0), P->RifleMuzzleFX},
    };
    for (const auto& Gun : Guns)
    {
        P->SetHandWeapon(0, Gun.Kind);
        EXPECT_EQ(H.Muzzle->GetRelativeLocation(), Gun.Muzzle) << RBLWeaponDisplayName(Gun.Kind);
        EXPECT_EQ(H.MuzzleFX->Template, Gun.Flash) << RBLWeaponDisplayName(Gun.Kind);
        // Rules out a false pass in the line above, where a missing effect would equal an empty
        // template.
        ASSERT_NE(Gun.Flash, nullptr);
        if (Gun.Kind == ERBLWeapon::MP5 || Gun.Kind == ERBLWeapon::ScopedRifle)
        {
            // Drawn from the item models, on the gun pivot.
            EXPECT_EQ(H.ItemMesh->GetAttachParent(), H.GunPivot);
            EXPECT_EQ(H.ItemMesh->GetStaticMesh(), P->ItemMeshes[static_cast<size_t>(Gun.Kind)]);
            EXPECT_TRUE(H.ItemMesh->GetRelativeTransform().Equals(FTransform::Identity));
            EXPECT_FALSE(H.GunMesh->IsVisible());
        }
        else
        {
            EXPECT_TRUE(H.GunMesh->IsVisible());
            EXPECT_EQ(H.ItemMesh->GetAttachParent(), H.ItemPivot);
            EXPECT_NE(H.GunMesh->GetSkeletalMeshAsset(), nullptr);
        }
    }

    // A shotgun without its own flash uses the rifle's.
    P->ShotgunMuzzleFX = nullptr;
    P->SetHandWeapon(0, ERBLWeapon::Shotgun);
    EXPECT_EQ(H.MuzzleFX->Template, P->RifleMuzzleFX);

    // An item: the item mesh at its grip, the pivot pitched by kind, a gripping pose.
    P->SetHandWeapon(0, ERBLWeapon::Katana);
    EXPECT_FALSE(H.GunMesh->IsVisible());
    EXPECT_TRUE(H.ItemMesh->IsVisible());
    EXPECT_EQ(H.ItemMesh->GetAttachParent(), H.ItemPivot) << "back on the item pivot after the SMG";
    EXPECT_NEAR(H.ItemPivot->GetRelativeRotation().Pitch, 58.0, 1e-6);
    EXPECT_EQ(H.Pose, 2);
    EXPECT_GT(H.ItemReach, 60.f);

    // Bare hands.
    P->SetHandWeapon(0, ERBLWeapon::None);
    // The tables give None the rifle's model, so the gun mesh has to be hidden on purpose; a
    // missing model would not do it.
    EXPECT_FALSE(H.GunMesh->IsVisible());
    EXPECT_FALSE(H.ItemMesh->IsVisible());
    EXPECT_TRUE(H.HandMesh->IsVisible());
    EXPECT_EQ(H.Pose, 0);
}

TEST_F(FWeaponsInHand, AKindOutsideTheTableIsRefused)
{
    RollTake();
    ARBLPlayerPawn* P = Pawn();
    P->SetHandWeapon(1, ERBLWeapon::Pistol);
    // A refused kind leaves the hand as it was, so the pistol stays and is not swapped for bare
    // hands.
    P->SetHandWeapon(1, ERBLWeapon::Count);
    P->SetHandWeapon(1, static_cast<ERBLWeapon>(200));
    // Valid hands are 0 and 1. Clamping the index instead of refusing it would put the rifle on
    // one of them, which the two checks below would catch.
    P->SetHandWeapon(2, ERBLWeapon::Rifle);
    P->SetHandWeapon(-1, ERBLWeapon::Rifle);
    EXPECT_EQ(P->Hands[1].WeaponKind, ERBLWeapon::Pistol);
    EXPECT_EQ(P->Hands[0].WeaponKind, ERBLWeapon::None);
}

TEST_F(FWeaponsInHand, ATakenWeaponStartsReadyAndHoldsForAQuarterSecondOfRealTime)
{
    RollTake(0.02f);
    ARBLPlayerPawn* P = Pawn();
    FRBLHandRig& H = P->Hands[1];
    // Leftovers of a previous gun, each different from the value expected after the take.
    H.FireCooldown = 0.6f;
    H.Recoil = 1.f;
    H.bBoltDue = true;
    H.SupportHand = 0;
    P->SetHandWeapon(1, ERBLWeapon::Sniper);
    EXPECT_FLOAT_EQ(H.FireCooldown, 0.f);
    EXPECT_FLOAT_EQ(H.Recoil, 0.f);
    EXPECT_FALSE(H.bBoltDue);
    EXPECT_EQ(H.SupportHand, -1);
    // The clock does not advance between the take and this line, so the tolerance can be this
    // tight.
    EXPECT_NEAR(H.NextDropTime, GetWorld()->GetRealTimeSeconds() + 0.25, 1e-9);
}

// A taken item starts with no history (a quarter second before its first use, not yet held, no
// swing, no drawn string), the take latched on the button that took it; putting the same item on
// the hand again (a switch of hand mode) keeps all of it, and a gun's bolt and pauses too.
TEST_F(FWeaponsInHand, ATakenItemStartsAfreshAndARefitKeepsItsState)
{
    RollTake(0.02f);
    ARBLPlayerPawn* P = Pawn();
    FRBLHandRig& H = P->Hands[1];
    // Sets each field to something other than its fresh value, so that both a reset and a refit
    // that keeps the state can be told from doing nothing.
    auto Worn = [&H]
    {
        H.UseCooldown = 0.f;
        H.HeldTime = 3.f;
        H.PeakSpeed = 400.f;
        H.OpenHandTime = 0.5f;
        H.bBowDrawing = true;
        H.bVelocityTipValid = true;
        H.bUseLatch = false;
    };
    Worn();
    // Has to be set before the take, which reads the button to decide the latch. It stays held for
    // the refit below.
    P->Input.Hand[1].bGrip = true;
    P->SetHandWeapon(1, ERBLWeapon::Knife);
    EXPECT_FLOAT_EQ(H.UseCooldown, 0.25f);
    EXPECT_EQ(H.HeldTime, 0.f);
    EXPECT_EQ(H.PeakSpeed, 0.f);
    EXPECT_EQ(H.OpenHandTime, 0.f);
    EXPECT_FALSE(H.bBowDrawing);
    EXPECT_FALSE(H.bVelocityTipValid);
    EXPECT_TRUE(H.bUseLatch) << "taken with the grip held";

    // The take has just cleared these fields, so they are filled again before the refit. With the
    // grip still held, a refit that latched anew would turn bUseLatch back to true.
    Worn();
    P->FitHandWeapon(1);
    EXPECT_EQ(H.UseCooldown, 0.f);
    EXPECT_EQ(H.HeldTime, 3.f);
    EXPECT_EQ(H.PeakSpeed, 400.f);
    EXPECT_EQ(H.OpenHandTime, 0.5f);
    EXPECT_TRUE(H.bBowDrawing);
    EXPECT_TRUE(H.bVelocityTipValid);
    EXPECT_FALSE(H.bUseLatch);
    EXPECT_TRUE(H.ItemMesh->IsVisible());

    P->SetHandWeapon(1, ERBLWeapon::Sniper);
    // Written after the take, because SetHandWeapon would clear the bolt, cooldown, recoil and
    // support hand.
    H.bBoltDue = true;
    H.BoltPull = 0.5f;
    H.FireCooldown = 0.6f;
    H.Recoil = 1.f;
    H.SupportHand = 0;
    const double DropTime = H.NextDropTime;
    P->FitHandWeapon(1);
    EXPECT_TRUE(H.bBoltDue);
    EXPECT_EQ(H.BoltPull, 0.5f);
    EXPECT_EQ(H.FireCooldown, 0.6f);
    EXPECT_EQ(H.Recoil, 1.f);
    EXPECT_EQ(H.SupportHand, 0);
    EXPECT_EQ(H.NextDropTime, DropTime);
    EXPECT_TRUE(H.GunMesh->IsVisible());
    EXPECT_FALSE(H.ItemMesh->IsVisible());
}

TEST_F(FWeaponsInHand, GunsPlayTheirFireAnimationsButTheSniperWaitsForItsBolt)
{
    RollTake();
    ARBLPlayerPawn* P = Pawn();
    ASSERT_NE(P->PistolFireAnim, nullptr);
    // A kind that is not a gun gets the pistol's animation as the default, while the Uzi gets
    // none, so callers have to expect null.
    EXPECT_EQ(P->GetFireAnim(ERBLWeapon::Katana), P->PistolFireAnim);
    EXPECT_EQ(P->GetFireAnim(ERBLWeapon::Uzi), nullptr);
    EXPECT_EQ(P->GetFireAnim(ERBLWeapon::Shotgun), P->ShotgunFireAnim);

    P->SetHandWeapon(1, ERBLWeapon::Pistol);
    USkeletalMeshComponent* Gun = P->Hands[1].GunMesh;
    // Read before firing, as the reference for both the kick and the return. The gun models point
    // along +Y, so a kick backwards lowers Y.
    const FVector Rest = Gun->GetComponentSpaceTransforms()[0].GetLocation();
    P->FireHandGun(1);
    ASSERT_NE(UAnimSingleNodeInstance::Get(*Gun), nullptr);
    EXPECT_EQ(UAnimSingleNodeInstance::Get(*Gun)->GetAnimationAsset(), P->PistolFireAnim);
    Game().Step(2);
    EXPECT_LT(Gun->GetComponentSpaceTransforms()[0].GetLocation().Y, Rest.Y - 0.5) << "the gun kicks back";
    Game().StepSeconds(0.3);
    EXPECT_NEAR(Gun->GetComponentSpaceTransforms()[0].GetLocation().Y, Rest.Y, 1e-6) << "and settles";

    P->SetHandWeapon(1, ERBLWeapon::Sniper);
    P->FireHandGun(1);
    const UAnimSingleNodeInstance* Single = UAnimSingleNodeInstance::Get(*P->Hands[1].GunMesh);
    // Both outcomes count as not playing: no animation instance, or one without an asset. The same
    // component has just played the pistol's animation, so that one must not linger either.
    EXPECT_TRUE(!Single || !Single->GetAnimationAsset());
}

TEST_F(FFlatWeaponsInHand, OnAFlatScreenOnlyTheRightHandShowsAWeapon)
{
    RollTake();
    ARBLPlayerPawn* P = Pawn();
    // A gun and then an item, so that both kinds of mesh get their chance to appear on the left
    // hand.
    P->SetHandWeapon(0, ERBLWeapon::Pistol);
    P->SetHandWeapon(0, ERBLWeapon::Katana);
    EXPECT_FALSE(P->Hands[0].GunMesh->IsVisible());
    EXPECT_FALSE(P->Hands[0].ItemMesh->IsVisible());
    P->SetHandWeapon(1, ERBLWeapon::Katana);
    EXPECT_TRUE(P->Hands[1].ItemMesh->IsVisible());
    EXPECT_EQ(P->Hands[1].ItemPivot->GetAttachParent(), P->DesktopHand);
}
} // namespace
