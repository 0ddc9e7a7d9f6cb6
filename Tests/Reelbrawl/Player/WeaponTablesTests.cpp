#include "Player/RBLWeaponTables.h"

#include "Core/Rotator.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
void ExpectNear(const FVector& A, const FVector& B, const char* What)
{
    EXPECT_NEAR(A.X, B.X, 1e-6) << What;
    EXPECT_NEAR(A.Y, B.Y, 1e-6) << What;
    EXPECT_NEAR(A.Z, B.Z, 1e-6) << What;
}
} // namespace

TEST(WeaponTables, DisplayNames)
{
    EXPECT_STREQ(RBLWeaponDisplayName(ERBLWeapon::None), "BARE HANDS");
    EXPECT_STREQ(RBLWeaponDisplayName(ERBLWeapon::Count), "BARE HANDS");
    EXPECT_STREQ(RBLWeaponDisplayName(static_cast<ERBLWeapon>(200)), "BARE HANDS");
    EXPECT_STREQ(RBLWeaponDisplayName(ERBLWeapon::MP5), "Compact SMG");
    EXPECT_STREQ(RBLWeaponDisplayName(ERBLWeapon::Sniper), "BOLT-ACTION SNIPER");
    EXPECT_STREQ(RBLWeaponDisplayName(ERBLWeapon::RangedTaser), "DART TASER");
    EXPECT_STREQ(RBLWeaponDisplayName(ERBLWeapon::ScopedRifle), "SCOPED ASSAULT RIFLE");
}

TEST(WeaponTables, GroupsAndGravity)
{
    int Firearms = 0;
    int GunModels = 0;
    for (int Kind = 0; Kind < 26; ++Kind)
    {
        const ERBLWeapon W = static_cast<ERBLWeapon>(Kind);
        Firearms += RBLIsFirearm(W) ? 1 : 0;
        GunModels += RBLShowsGunModel(W) ? 1 : 0;
        // Kinds below 24 show exactly one of the two models.
        if (Kind < 24)
        {
            EXPECT_NE(std::string(RBLGunModelPath(W)).empty(), std::string(RBLItemModelPath(W)).empty()) << Kind;
        }
        else
        {
            EXPECT_STREQ(RBLGunModelPath(W), "");
            EXPECT_STREQ(RBLItemModelPath(W), "");
            EXPECT_FALSE(RBLIsFirearm(W));
            EXPECT_FALSE(RBLIsExplosive(W));
            EXPECT_FALSE(RBLIsStickingKind(W));
        }
    }
    EXPECT_EQ(Firearms, 8);
    EXPECT_EQ(GunModels, 7);
    EXPECT_TRUE(RBLIsFirearm(ERBLWeapon::MP5));
    EXPECT_FALSE(RBLShowsGunModel(ERBLWeapon::MP5));
    EXPECT_TRUE(RBLIsFirearm(ERBLWeapon::ScopedRifle));
    EXPECT_FALSE(RBLShowsGunModel(ERBLWeapon::ScopedRifle));
    EXPECT_STREQ(RBLGunModelPath(ERBLWeapon::None), RBLGunModelPath(ERBLWeapon::Rifle));
    EXPECT_STREQ(RBLItemModelPath(ERBLWeapon::TNT), "/Game/RBL/Meshes/Props/SM_RBL_Dynamite.SM_RBL_Dynamite");
    EXPECT_STREQ(RBLItemModelFallbackPath(ERBLWeapon::TNT), "/Game/RBL/Meshes/SM_RBL_TNT.SM_RBL_TNT");
    EXPECT_STREQ(RBLItemModelFallbackPath(ERBLWeapon::Katana), "");

    EXPECT_TRUE(RBLIsExplosive(ERBLWeapon::Satchel));
    EXPECT_EQ(RBLExplosiveFuseSeconds(ERBLWeapon::Grenade), 3.0f);
    EXPECT_EQ(RBLExplosiveFuseSeconds(ERBLWeapon::TNT), 5.0f);
    EXPECT_EQ(RBLExplosiveFuseSeconds(ERBLWeapon::Satchel), 0.0f);

    struct FCase
    {
        ERBLWeapon Kind;
        float Gravity;
        ERBLThrowAttitude Attitude;
        bool bSticks;
    };
    const FCase Cases[] = {
        {ERBLWeapon::Knife, 0.5f, ERBLThrowAttitude::NoseFirst, true},
        {ERBLWeapon::Spear, 0.5f, ERBLThrowAttitude::NoseFirst, true},
        {ERBLWeapon::Star, 0.35f, ERBLThrowAttitude::FlatSpin, true},
        {ERBLWeapon::Arrow, 0.3f, ERBLThrowAttitude::NoseFirst, true},
        {ERBLWeapon::Bottle, 0.8f, ERBLThrowAttitude::Tumble, false},
        {ERBLWeapon::Grenade, 0.8f, ERBLThrowAttitude::Tumble, false},
        {ERBLWeapon::None, 0.8f, ERBLThrowAttitude::Tumble, false},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(RBLThrowGravityScale(Case.Kind), Case.Gravity);
        EXPECT_EQ(RBLThrowAttitude(Case.Kind), Case.Attitude);
        EXPECT_EQ(RBLIsStickingKind(Case.Kind), Case.bSticks);
        EXPECT_EQ(RBLThrownTraceFullReach(Case.Kind), Case.bSticks);
    }
}

TEST(WeaponTables, ItemGrip)
{
    struct FCase
    {
        const char* Name;
        ERBLWeapon Kind;
        FBox Bounds;
        float Reach;
        FVector Translation;
        FVector ModelPoint; // a point of the model ...
        FVector HandPoint;  // ... and where the grip puts it
    };
    const FCase Cases[] = {
        {"cube takes X", ERBLWeapon::Rifle, FBox(FVector(-5, -5, -5), FVector(5, 5, 5)), 5.f, FVector(0, 0, 0),
         FVector(5, 0, 0), FVector(5, 0, 0)},
        {"long X forward", ERBLWeapon::Katana, FBox(FVector(-20, -2, -1), FVector(80, 2, 1)), 80.f, FVector(0, 0, 0),
         FVector(80, 0, 0), FVector(80, 0, 0)},
        {"long X backward", ERBLWeapon::Katana, FBox(FVector(-80, -2, -1), FVector(20, 2, 1)), 80.f, FVector(0, 0, 0),
         FVector(-80, 0, 0), FVector(80, 0, 0)},
        {"long Y", ERBLWeapon::Pistol, FBox(FVector(-2, -10, -3), FVector(2, 30, 3)), 30.f, FVector(0, 0, 0),
         FVector(0, 30, 0), FVector(30, 0, 0)},
        {"long Y backward", ERBLWeapon::Uzi, FBox(FVector(-2, -30, -3), FVector(2, 10, 3)), 30.f, FVector(0, 0, 0),
         FVector(0, -30, 0), FVector(30, 0, 0)},
        {"long Z", ERBLWeapon::Shotgun, FBox(FVector(-1, -1, -40), FVector(1, 1, 10)), 40.f, FVector(0, 0, 0),
         FVector(0, 0, -40), FVector(40, 0, 0)},
        {"tie of X and Y keeps X", ERBLWeapon::Sniper, FBox(FVector(-10, -10, -1), FVector(10, 10, 1)), 10.f,
         FVector(0, 0, 0), FVector(10, 0, 0), FVector(10, 0, 0)},
        {"spear points its short side forward", ERBLWeapon::Spear, FBox(FVector(-30, -1, -1), FVector(150, 1, 1)), 30.f,
         FVector(0, 0, 0), FVector(-30, 0, 0), FVector(30, 0, 0)},
        {"knife with a long handle", ERBLWeapon::Knife, FBox(FVector(-12, -1, -1), FVector(18, 1, 1)), 26.4f,
         FVector(8.4, 0, 0), FVector(18, 0, 0), FVector(26.4, 0, 0)},
        {"knife with a short handle", ERBLWeapon::Knife, FBox(FVector(-5, -1, -1), FVector(20, 1, 1)), 23.f,
         FVector(3, 0, 0), FVector(20, 0, 0), FVector(23, 0, 0)},
        {"bat as modelled", ERBLWeapon::Bat, FBox(FVector(-10, -3, -3), FVector(70, 3, 3)), 70.f, FVector(0, 0, 0),
         FVector(0, 3, 0), FVector(0, 3, 0)},
        {"star", ERBLWeapon::Star, FBox(FVector(-6, -6, -1), FVector(6, 6, 1)), 12.f, FVector(6, 0, 0),
         FVector(0, 0, 0), FVector(6, 0, 0)},
        {"bottle", ERBLWeapon::Bottle, FBox(FVector(-4, -4, 0), FVector(4, 4, 25)), 17.f, FVector(13, 0, 0),
         FVector(1, 0, 0), FVector(12, 0, 0)},
        {"bow", ERBLWeapon::Bow, FBox(FVector(-5, -40, -2), FVector(5, 40, 2)), 0.f, FVector(0, 0, 0),
         FVector(0, 40, 0), FVector(0, 40, 0)},
        {"no mesh", ERBLWeapon::Katana, FBox(), 30.f, FVector(0, 0, 0), FVector(1, 2, 3), FVector(1, 2, 3)},
    };
    for (const FCase& Case : Cases)
    {
        FTransform Grip(FVector(99, 99, 99));
        float Reach = -1.f;
        FTransform& Result = RBLComputeItemGrip(Grip, Case.Kind, Case.Bounds, Reach);
        EXPECT_EQ(&Result, &Grip) << Case.Name;
        EXPECT_NEAR(Reach, Case.Reach, 1e-4) << Case.Name;
        ExpectNear(Grip.GetTranslation(), Case.Translation, Case.Name);
        ExpectNear(Grip.GetScale3D(), FVector(1, 1, 1), Case.Name);
        ExpectNear(Grip.TransformPosition(Case.ModelPoint), Case.HandPoint, Case.Name);
    }
}

TEST(WeaponTables, StarLiesFlatInTheHand)
{
    FTransform Grip;
    float Reach = 0.f;
    RBLComputeItemGrip(Grip, ERBLWeapon::Star, FBox(FVector(-6, -6, -1), FVector(6, 6, 1)), Reach);
    const FRotator Rotation(Grip.GetRotation());
    EXPECT_NEAR(Rotation.Roll, 90.0, 1e-6);
    EXPECT_NEAR(Rotation.Pitch, 0.0, 1e-6);
    EXPECT_NEAR(Rotation.Yaw, 0.0, 1e-6);
}
