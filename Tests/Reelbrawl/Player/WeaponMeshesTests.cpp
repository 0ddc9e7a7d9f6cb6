/*
 * Registers a handful of assets, then checks which of them the two loaders put at each weapon
 * kind's index. The order matters: the first load settles the lookups for the whole process, so
 * the assets must exist before it, and the arrow model is added only afterwards. The last part
 * feeds one of the same meshes to the grip rule.
 */
#include "Player/RBLWeaponTables.h"

#include "World/AssetRegistry.h"
#include "World/SkeletalMesh.h"
#include "World/StaticMesh.h"
#include "World/WorldModule.h"

#include <gtest/gtest.h>

namespace
{
int K(ERBLWeapon Kind)
{
    return static_cast<int>(Kind);
}
} // namespace

// The lookups happen once per process, so the whole story is one test.
TEST(WeaponMeshes, FoundOncePerProcessWithPropsModelsPreferred)
{
    FWorldModule::Startup();
    UStaticMesh* Dynamite =
        FAssetRegistry::CreateAsset<UStaticMesh>("/Game/RBL/Meshes/Props/SM_RBL_Dynamite.SM_RBL_Dynamite");
    UStaticMesh* PlainTnt = FAssetRegistry::CreateAsset<UStaticMesh>("/Game/RBL/Meshes/SM_RBL_TNT.SM_RBL_TNT");
    UStaticMesh* PlainBow = FAssetRegistry::CreateAsset<UStaticMesh>("/Game/RBL/Meshes/SM_RBL_Bow.SM_RBL_Bow");
    UStaticMesh* Katana = FAssetRegistry::CreateAsset<UStaticMesh>("/Game/VR_Swords/Meshes/SM_Katana01.SM_Katana01");
    USkeletalMesh* Rifle =
        FAssetRegistry::CreateAsset<USkeletalMesh>("/Game/MilitaryWeapDark/Weapons/Assault_Rifle_B.Assault_Rifle_B");
    ASSERT_NE(Dynamite, nullptr);
    ASSERT_NE(PlainTnt, nullptr);
    ASSERT_NE(PlainBow, nullptr);
    ASSERT_NE(Katana, nullptr);
    ASSERT_NE(Rifle, nullptr);

    // Three leftover entries go in, so a loader that appended would end with 27 and fail the size
    // check.
    std::vector<UStaticMesh*> Items(3, Katana);
    RBLLoadItemMeshes(Items);
    ASSERT_EQ(Items.size(), 24u);
    EXPECT_EQ(Items[K(ERBLWeapon::TNT)], Dynamite); // the Props model wins
    EXPECT_EQ(Items[K(ERBLWeapon::Bow)], PlainBow); // its Props model is missing
    EXPECT_EQ(Items[K(ERBLWeapon::Katana)], Katana);
    EXPECT_EQ(Items[K(ERBLWeapon::Arrow)], nullptr); // missing altogether
    EXPECT_EQ(Items[K(ERBLWeapon::Rifle)], nullptr); // a gun-model kind

    std::vector<USkeletalMesh*> Guns;
    RBLLoadGunMeshes(Guns);
    ASSERT_EQ(Guns.size(), 24u);
    // None shares the rifle's model path, so one asset fills both slots.
    EXPECT_EQ(Guns[K(ERBLWeapon::None)], Rifle);
    EXPECT_EQ(Guns[K(ERBLWeapon::Rifle)], Rifle);
    EXPECT_EQ(Guns[K(ERBLWeapon::Pistol)], nullptr);
    EXPECT_EQ(Guns[K(ERBLWeapon::Katana)], nullptr);

    // Models that appear later are not looked for again.
    FAssetRegistry::CreateAsset<UStaticMesh>("/Game/RBL/Meshes/Props/SM_RBL_Arrow.SM_RBL_Arrow");
    RBLLoadItemMeshes(Items);
    EXPECT_EQ(Items[K(ERBLWeapon::Arrow)], nullptr);
    EXPECT_EQ(Items[K(ERBLWeapon::TNT)], Dynamite);

    // The grip reads the mesh's bounding box.
    Katana->SetBounds(FBox(FVector(-20, -2, -1), FVector(80, 2, 1)));
    FTransform Grip;
    float Reach = 0.f;
    RBLComputeItemGrip(Grip, ERBLWeapon::Katana, Katana, Reach);
    EXPECT_FLOAT_EQ(Reach, 80.f);
    // Without a mesh the reach falls back to 30 and the grip is reset to identity.
    RBLComputeItemGrip(Grip, ERBLWeapon::Katana, static_cast<const UStaticMesh*>(nullptr), Reach);
    EXPECT_FLOAT_EQ(Reach, 30.f);
    EXPECT_TRUE(Grip.Equals(FTransform::Identity));

    FAssetRegistry::ResetForTests();
}
