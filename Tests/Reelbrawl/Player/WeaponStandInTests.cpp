#include "Player/RBLPlayerStandIns.h"
#include "Player/RBLWeaponTables.h"

#include "World/AssetRegistry.h"
#include "World/ProcessStatics.h"
#include "World/SkeletalMesh.h"
#include "World/StaticMesh.h"
#include "World/WorldModule.h"

#include "Core/Rotator.h"

#include <gtest/gtest.h>

namespace
{
// The models are registered like the game's content; each test leaves the registry as it found it.
struct FRegistryReset
{
    ~FRegistryReset() { FProcessStatics::ResetForTests(); }
};

FBox Grown(const FBox& Box, double By)
{
    return FBox(Box.Min - FVector(By), Box.Max + FVector(By));
}

bool Inside(const FBox& Box, const FVector& P)
{
    return P.X >= Box.Min.X && P.Y >= Box.Min.Y && P.Z >= Box.Min.Z && P.X <= Box.Max.X && P.Y <= Box.Max.Y &&
           P.Z <= Box.Max.Z;
}

// Each gun model, placed on the hand's gun pivot by its offset, has its muzzle where the hand's
// muzzle point is; the small guns stay at or under 45 cm (the "large" clatter test), the long ones
// are longer.
TEST(WeaponStandIns, GunsAreSizedAndPlacedLikeTheHandExpects)
{
    FWorldModule::Startup();
    const FRegistryReset Reset;
    RBLRegisterWeaponStandIns();
    struct FCase
    {
        ERBLWeapon Kind;
        FVector Offset; // on the gun pivot, with a yaw of -90
        FVector Muzzle; // on the gun pivot
        bool bLarge;
    };
    const FCase Cases[] = {
        {ERBLWeapon::Pistol, FVector(-2, 0, -6), FVector(24, 0, 3), false},
        {ERBLWeapon::Rifle, FVector(-6, 0, -8), FVector(64, 0, -1), true},
        {ERBLWeapon::Uzi, FVector(-1, 0, 7), FVector(20, 0, 9), false},
        {ERBLWeapon::Shotgun, FVector(-2, 0, -6), FVector(58, 0, 6), true},
        {ERBLWeapon::Sniper, FVector(-6, 0, -8), FVector(73, 0, 3), true},
        {ERBLWeapon::MissileLauncher, FVector(-12, 0, 0), FVector(62, 0, 10), true},
    };
    for (const FCase& Case : Cases)
    {
        const USkeletalMesh* Mesh = FAssetRegistry::Find<USkeletalMesh>(RBLGunModelPath(Case.Kind));
        ASSERT_NE(Mesh, nullptr) << RBLWeaponDisplayName(Case.Kind);
        EXPECT_EQ(Mesh->GetRefSkeleton().GetNum(), 1);
        const FBox Bounds = Mesh->GetImportedBounds();
        const FTransform Place(FRotator(0.0, -90.0, 0.0), Case.Offset);
        const FVector MuzzleInModel = Place.InverseTransformPosition(Case.Muzzle);
        EXPECT_TRUE(Inside(Grown(Bounds, 1.0), MuzzleInModel)) << RBLWeaponDisplayName(Case.Kind);
        EXPECT_GT(MuzzleInModel.Y, Bounds.Max.Y - 1.5) << "at the front end: " << RBLWeaponDisplayName(Case.Kind);
        EXPECT_EQ(Bounds.GetSize().GetMax() > 45.0, Case.bLarge) << RBLWeaponDisplayName(Case.Kind);
    }

    // The firearms drawn from item models sit on the pivot as modelled.
    const struct
    {
        ERBLWeapon Kind;
        FVector Muzzle;
        bool bLarge;
    } Items[] = {{ERBLWeapon::MP5, FVector(28, 0, 4), false}, {ERBLWeapon::ScopedRifle, FVector(65, 0, 6), true}};
    for (const auto& Item : Items)
    {
        const UStaticMesh* Mesh = FAssetRegistry::Find<UStaticMesh>(RBLItemModelPath(Item.Kind));
        ASSERT_NE(Mesh, nullptr);
        EXPECT_TRUE(Inside(Grown(Mesh->GetBoundingBox(), 1.0), Item.Muzzle));
        EXPECT_EQ(Mesh->GetBoundingBox().GetSize().GetMax() > 45.0, Item.bLarge);
    }
}

// Every item kind has a model, and the grip rule gives each a reach a hand could swing.
TEST(WeaponStandIns, ItemsGiveSensibleReaches)
{
    FWorldModule::Startup();
    const FRegistryReset Reset;
    RBLRegisterWeaponStandIns();
    const struct
    {
        ERBLWeapon Kind;
        float MinReach;
        float MaxReach;
    } Cases[] = {
        {ERBLWeapon::Katana, 60.f, 80.f}, {ERBLWeapon::Bat, 60.f, 80.f},   {ERBLWeapon::Knife, 20.f, 30.f},
        {ERBLWeapon::Spear, 30.f, 50.f},  {ERBLWeapon::Star, 10.f, 14.f},  {ERBLWeapon::Bottle, 20.f, 30.f},
        {ERBLWeapon::Bow, 0.f, 0.f},      {ERBLWeapon::Arrow, 70.f, 80.f}, {ERBLWeapon::RiotShield, 3.f, 8.f},
    };
    for (const auto& Case : Cases)
    {
        const UStaticMesh* Mesh = FAssetRegistry::Find<UStaticMesh>(RBLItemModelPath(Case.Kind));
        ASSERT_NE(Mesh, nullptr) << RBLWeaponDisplayName(Case.Kind);
        FTransform Grip;
        float Reach = -1.f;
        RBLComputeItemGrip(Grip, Case.Kind, Mesh, Reach);
        EXPECT_GE(Reach, Case.MinReach) << RBLWeaponDisplayName(Case.Kind);
        EXPECT_LE(Reach, Case.MaxReach) << RBLWeaponDisplayName(Case.Kind);
    }
    for (int32_t Index = 0; Index < static_cast<int32_t>(ERBLWeapon::Count); ++Index)
    {
        const ERBLWeapon Kind = static_cast<ERBLWeapon>(Index);
        const bool bHasModel = RBLShowsGunModel(Kind) ? FAssetRegistry::Exists(RBLGunModelPath(Kind))
                                                      : FAssetRegistry::Exists(RBLItemModelPath(Kind));
        EXPECT_TRUE(bHasModel) << RBLWeaponDisplayName(Kind);
    }
}
} // namespace
