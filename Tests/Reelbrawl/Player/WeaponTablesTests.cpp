/*
 * Pins the numbers and groupings that the weapon tables return for a kind, and the arithmetic that
 * turns a model's bounding box into a grip transform and a reach. The calls take a kind or a box
 * and need no world or assets, so the tests can run in any order. Some kinds are checked twice,
 * once in a short themed test and once in the full row-by-row table, so a changed table value
 * usually needs an edit in both. The grip tests push a model point through the resulting
 * transform, because that shows the rotation as well as the offset.
 */
#include "Player/RBLWeaponTables.h"

#include "Core/Rotator.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Compares by component with a small tolerance, since rotated points pick up rounding errors. What
// names the row, because a failure is reported at these shared lines and not at the caller's.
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
    // Count and values beyond it fall back to the name of None, so a name can be asked for with an
    // out-of-range kind.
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
    // Runs two past the last real kind, 23, so that 24 and 25 exercise the out-of-range answers.
    for (int Kind = 0; Kind < 26; ++Kind)
    {
        const ERBLWeapon W = static_cast<ERBLWeapon>(Kind);
        Firearms += RBLIsFirearm(W) ? 1 : 0;
        GunModels += RBLShowsGunModel(W) ? 1 : 0;
        // Kinds below 24 show exactly one of the two models.
        if (Kind < 24)
        {
            // The two empty() results must differ: both paths filled, or both empty, would make
            // them equal and fail.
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
    // Six kinds are both firearm and gun model. MP5 and ScopedRifle bring the firearms to 8
    // although they use item models, while None brings the gun models to 7 although it fires
    // nothing.
    EXPECT_EQ(Firearms, 8);
    EXPECT_EQ(GunModels, 7);
    EXPECT_TRUE(RBLIsFirearm(ERBLWeapon::MP5));
    EXPECT_FALSE(RBLShowsGunModel(ERBLWeapon::MP5));
    EXPECT_TRUE(RBLIsFirearm(ERBLWeapon::ScopedRifle));
    EXPECT_FALSE(RBLShowsGunModel(ERBLWeapon::ScopedRifle));
    // Bare hands still name a gun model, the rifle's, so a non-empty gun path does not mean that
    // the hand holds a gun.
    EXPECT_STREQ(RBLGunModelPath(ERBLWeapon::None), RBLGunModelPath(ERBLWeapon::Rifle));
    EXPECT_STREQ(RBLItemModelPath(ERBLWeapon::TNT), "/Game/RBL/Meshes/Props/SM_RBL_Dynamite.SM_RBL_Dynamite");
    EXPECT_STREQ(RBLItemModelFallbackPath(ERBLWeapon::TNT), "/Game/RBL/Meshes/SM_RBL_TNT.SM_RBL_TNT");
    // An empty fallback means there is no second path to try for this kind.
    EXPECT_STREQ(RBLItemModelFallbackPath(ERBLWeapon::Katana), "");

    EXPECT_TRUE(RBLIsExplosive(ERBLWeapon::Satchel));
    EXPECT_EQ(RBLExplosiveFuseSeconds(ERBLWeapon::Grenade), 3.0f);
    EXPECT_EQ(RBLExplosiveFuseSeconds(ERBLWeapon::TNT), 5.0f);
    // An explosive can have a fuse of zero, the same number that non-explosive kinds return, so
    // the fuse cannot be used to tell whether a kind explodes.
    EXPECT_EQ(RBLExplosiveFuseSeconds(ERBLWeapon::Satchel), 0.0f);

    struct FCase
    {
        ERBLWeapon Kind;
        float Gravity;
        ERBLThrowAttitude Attitude;
        bool bSticks;
    };
    // The gravity scale does not follow from the attitude: the arrow flies nose first like the
    // knife and the spear, yet has 0.3 where they have 0.5.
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
        // Expected from the same column as sticking: in these rows the kinds that stick are the
        // ones traced over their full reach.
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
        // Choose a point that the expected rotation moves: the origin lands on the translation
        // whatever the rotation is.
        FVector ModelPoint; // a point of the model ...
        FVector HandPoint;  // ... and where the grip puts it
    };
    // The general rule takes the longest side of the box and turns its farther end to the hand's
    // +X; the reach is that end's distance from the origin. For "long Y backward" the Y side runs
    // from -30 to 10, so the end at -30 lands at +30. The spear turns the nearer end forward
    // instead, 30 and not 150. The long knife is pushed by 12 - 0.22 x 30 = 5.4 and then 3 more,
    // which gives 8.4 and a reach of 18 + 8.4 = 26.4.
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
        // Both outputs start with values that no row expects, so a kind that returned early
        // without writing them would fail, including those that expect identity or a reach of 0.
        FTransform Grip(FVector(99, 99, 99));
        float Reach = -1.f;
        FTransform& Result = RBLComputeItemGrip(Grip, Case.Kind, Case.Bounds, Reach);
        // The return value is the caller's own transform and not a copy, so the call can be used
        // inside an expression.
        EXPECT_EQ(&Result, &Grip) << Case.Name;
        // The reach is a float, whose rounding near 80 is already coarser than the 1e-6 used for
        // the vectors, hence the wider tolerance.
        EXPECT_NEAR(Reach, Case.Reach, 1e-4) << Case.Name;
        ExpectNear(Grip.GetTranslation(), Case.Translation, Case.Name);
        ExpectNear(Grip.GetScale3D(), FVector(1, 1, 1), Case.Name);
        // This is the check that sees the direction. "long X backward" has a zero translation, and
        // only the point going from -80 to +80 shows the half turn.
        ExpectNear(Grip.TransformPosition(Case.ModelPoint), Case.HandPoint, Case.Name);
    }
}

// The star's row in ItemGrip maps the origin, which no rotation can move, so its quarter turn is
// pinned here.
TEST(WeaponTables, StarLiesFlatInTheHand)
{
    FTransform Grip;
    float Reach = 0.f;
    RBLComputeItemGrip(Grip, ERBLWeapon::Star, FBox(FVector(-6, -6, -1), FVector(6, 6, 1)), Reach);
    const FRotator Rotation(Grip.GetRotation());
    // The box is thin along Z, and a roll about X by 90 degrees turns that thin side to the hand's
    // Y, leaving X where it was.
    EXPECT_NEAR(Rotation.Roll, 90.0, 1e-6);
    EXPECT_NEAR(Rotation.Pitch, 0.0, 1e-6);
    EXPECT_NEAR(Rotation.Yaw, 0.0, 1e-6);
}

// Every kind's groups and throw numbers, one row a kind; the two kinds past the table belong to none.
TEST(WeaponTables, EveryKindsGroupsFuseAndThrow)
{
    using A = ERBLThrowAttitude;
    struct FRow
    {
        ERBLWeapon Kind;
        // Separate from bFirearm because neither implies the other: None has a gun model and does
        // not fire, and MP5 fires without one.
        bool bGunModel;
        bool bFirearm;
        // Not the same as being a firearm: the pistol and the Uzi fire but are held in one hand.
        bool bTwoHanded;
        bool bExplosive;
        float Fuse;
        bool bSticks;
        A Attitude;
        float Gravity;
    };
    // A new kind needs a row here, and the counts and the loop limits in GroupsAndGravity need to
    // change with it. The last two rows show that a kind past the table still gets usable throw
    // numbers, Tumble and 0.8, and not zeros.
    const FRow Rows[] = {
        {ERBLWeapon::None, true, false, false, false, 0.f, false, A::Tumble, 0.8f},
        {ERBLWeapon::Pistol, true, true, false, false, 0.f, false, A::Tumble, 0.8f},
        {ERBLWeapon::Rifle, true, true, true, false, 0.f, false, A::Tumble, 0.8f},
        {ERBLWeapon::Katana, false, false, false, false, 0.f, false, A::Tumble, 0.8f},
        {ERBLWeapon::Bat, false, false, false, false, 0.f, false, A::Tumble, 0.8f},
        {ERBLWeapon::Knife, false, false, false, false, 0.f, true, A::NoseFirst, 0.5f},
        {ERBLWeapon::Spear, false, false, false, false, 0.f, true, A::NoseFirst, 0.5f},
        {ERBLWeapon::Star, false, false, false, false, 0.f, true, A::FlatSpin, 0.35f},
        {ERBLWeapon::Bottle, false, false, false, false, 0.f, false, A::Tumble, 0.8f},
        {ERBLWeapon::Bow, false, false, false, false, 0.f, false, A::Tumble, 0.8f},
        {ERBLWeapon::Arrow, false, false, false, false, 0.f, true, A::NoseFirst, 0.3f},
        {ERBLWeapon::Uzi, true, true, false, false, 0.f, false, A::Tumble, 0.8f},
        {ERBLWeapon::Shotgun, true, true, true, false, 0.f, false, A::Tumble, 0.8f},
        {ERBLWeapon::Sniper, true, true, true, false, 0.f, false, A::Tumble, 0.8f},
        {ERBLWeapon::ContactTaser, false, false, false, false, 0.f, false, A::Tumble, 0.8f},
        {ERBLWeapon::RangedTaser, false, false, false, false, 0.f, false, A::Tumble, 0.8f},
        {ERBLWeapon::Grenade, false, false, false, true, 3.f, false, A::Tumble, 0.8f},
        {ERBLWeapon::Satchel, false, false, false, true, 0.f, false, A::Tumble, 0.8f},
        {ERBLWeapon::TNT, false, false, false, true, 5.f, false, A::Tumble, 0.8f},
        {ERBLWeapon::MP5, false, true, true, false, 0.f, false, A::Tumble, 0.8f},
        {ERBLWeapon::MissileLauncher, true, true, true, false, 0.f, false, A::Tumble, 0.8f},
        {ERBLWeapon::Detonator, false, false, false, false, 0.f, false, A::Tumble, 0.8f},
        {ERBLWeapon::RiotShield, false, false, false, false, 0.f, false, A::Tumble, 0.8f},
        {ERBLWeapon::ScopedRifle, false, true, true, false, 0.f, false, A::Tumble, 0.8f},
        {ERBLWeapon::Count, false, false, false, false, 0.f, false, A::Tumble, 0.8f},
        {static_cast<ERBLWeapon>(200), false, false, false, false, 0.f, false, A::Tumble, 0.8f},
    };
    for (const FRow& Row : Rows)
    {
        // Printed as a number because None, Count and 200 share one display name and could not be
        // told apart in a failure message.
        const int Kind = static_cast<int>(Row.Kind);
        EXPECT_EQ(RBLShowsGunModel(Row.Kind), Row.bGunModel) << Kind;
        EXPECT_EQ(RBLIsFirearm(Row.Kind), Row.bFirearm) << Kind;
        EXPECT_EQ(RBLIsTwoHandedGun(Row.Kind), Row.bTwoHanded) << Kind;
        EXPECT_EQ(RBLIsExplosive(Row.Kind), Row.bExplosive) << Kind;
        EXPECT_EQ(RBLExplosiveFuseSeconds(Row.Kind), Row.Fuse) << Kind;
        EXPECT_EQ(RBLIsStickingKind(Row.Kind), Row.bSticks) << Kind;
        EXPECT_EQ(RBLThrownTraceFullReach(Row.Kind), Row.bSticks) << Kind;
        EXPECT_EQ(RBLThrowAttitude(Row.Kind), Row.Attitude) << Kind;
        EXPECT_EQ(RBLThrowGravityScale(Row.Kind), Row.Gravity) << Kind;
    }
}

// Where the free hand steadies a two-handed gun, and the sniper's bolt handle as it is drawn back on
// either side of the gun.
TEST(WeaponTables, ForeGripAndBoltHandlePoints)
{
    // These six are the kinds marked two-handed in the table above. Rifle and ScopedRifle share a
    // point, as do Sniper and MissileLauncher, so moving one of a pair means deciding about the
    // other.
    const struct
    {
        ERBLWeapon Kind;
        FVector Point;
    } Grips[] = {
        {ERBLWeapon::Rifle, FVector(29, 0, 1)},   {ERBLWeapon::ScopedRifle, FVector(29, 0, 1)},
        {ERBLWeapon::Shotgun, FVector(34, 0, 1)}, {ERBLWeapon::MP5, FVector(16, 0, -4)},
        {ERBLWeapon::Sniper, FVector(36, 0, 2)},  {ERBLWeapon::MissileLauncher, FVector(36, 0, 2)},
    };
    for (const auto& Grip : Grips)
    {
        ExpectNear(RBLForeGripPoint(Grip.Kind), Grip.Point, RBLWeaponDisplayName(Grip.Kind));
    }
    // The rows fit X = 6 - 8 x Pull and Y = 4.5 x Side, with Z staying at 5. A half pull on the -1
    // side gives 6 - 4 = 2 and -4.5.
    const struct
    {
        float Pull;
        float Side;
        FVector Point;
    } Bolts[] = {
        {0.f, 1.f, FVector(6, 4.5, 5)},
        {1.f, 1.f, FVector(-2, 4.5, 5)},
        {0.5f, -1.f, FVector(2, -4.5, 5)},
    };
    for (const auto& Bolt : Bolts)
    {
        ExpectNear(RBLBoltHandlePoint(Bolt.Pull, Bolt.Side), Bolt.Point, "bolt");
    }
}

// The knife's handle push starts only when the part behind the grip is longer than half the part in
// front (a handle of exactly half stays put), and an axis tied with the longest keeps the earlier one.
TEST(WeaponTables, ItemGripAtItsLines)
{
    struct FCase
    {
        const char* Name;
        ERBLWeapon Kind;
        FBox Bounds;
        float Reach;
        // One number is enough, because the offsets here run along the hand's X; the check below
        // expects Y and Z to be 0.
        double OffsetX;
        FVector ModelPoint;
        FVector HandPoint;
    };
    // Each limit is tested close to or exactly on its value. With 10 behind and 20 in front, the
    // handle is exactly half and the offset stays 3; an inclusive comparison would push it by 10 -
    // 0.22 x 30 = 3.4 more. In "Z just longer takes Z" the sides are 20 and 20.1, so an extra 0.1
    // is enough to change the axis. "past the table" keeps a reach of 30 although its box extends
    // to 40, so the box is ignored there.
    const FCase Cases[] = {
        // Back 10.1 against 0.5 x 20: pushed by 10.1 - 0.22 x 30.1 = 3.478, then 3 more.
        {"knife handle just over half", ERBLWeapon::Knife, FBox(FVector(-10.1, -1, -1), FVector(20, 1, 1)), 26.478f,
         6.478, FVector(20, 0, 0), FVector(26.478, 0, 0)},
        {"knife handle exactly half", ERBLWeapon::Knife, FBox(FVector(-10, -1, -1), FVector(20, 1, 1)), 23.f, 3.0,
         FVector(20, 0, 0), FVector(23, 0, 0)},
        {"knife handle just under half", ERBLWeapon::Knife, FBox(FVector(-9.9, -1, -1), FVector(20, 1, 1)), 23.f, 3.0,
         FVector(20, 0, 0), FVector(23, 0, 0)},
        {"knife pointing back", ERBLWeapon::Knife, FBox(FVector(-20, -1, -1), FVector(9.9, 1, 1)), 23.f, 3.0,
         FVector(-20, 0, 0), FVector(23, 0, 0)},
        {"Z tied with X keeps X", ERBLWeapon::Katana, FBox(FVector(-5, -1, -10), FVector(15, 1, 10)), 15.f, 0.0,
         FVector(15, 0, 0), FVector(15, 0, 0)},
        {"Z just longer takes Z", ERBLWeapon::Katana, FBox(FVector(-5, -1, -5), FVector(15, 1, 15.1)), 15.1f, 0.0,
         FVector(0, 0, 15.1), FVector(15.1, 0, 0)},
        {"Y tied with Z keeps Y", ERBLWeapon::Pistol, FBox(FVector(-1, -5, -10), FVector(1, 15, 10)), 15.f, 0.0,
         FVector(0, 15, 0), FVector(15, 0, 0)},
        {"spear along Y", ERBLWeapon::Spear, FBox(FVector(-1, -20, -1), FVector(1, 100, 1)), 20.f, 0.0,
         FVector(0, -20, 0), FVector(20, 0, 0)},
        {"spear along Z", ERBLWeapon::Spear, FBox(FVector(-1, -1, -100), FVector(1, 1, 20)), 20.f, 0.0,
         FVector(0, 0, 20), FVector(20, 0, 0)},
        {"as modelled reaches Max.X", ERBLWeapon::Grenade, FBox(FVector(-3, -3, -3), FVector(4, 3, 3)), 4.f, 0.0,
         FVector(1, 2, 3), FVector(1, 2, 3)},
        {"past the table", ERBLWeapon::Count, FBox(FVector(-3, -3, -3), FVector(40, 3, 3)), 30.f, 0.0, FVector(1, 2, 3),
         FVector(1, 2, 3)},
    };
    for (const FCase& Case : Cases)
    {
        FTransform Grip;
        float Reach = -1.f;
        RBLComputeItemGrip(Grip, Case.Kind, Case.Bounds, Reach);
        EXPECT_NEAR(Reach, Case.Reach, 1e-4) << Case.Name;
        ExpectNear(Grip.GetTranslation(), FVector(Case.OffsetX, 0, 0), Case.Name);
        // For the last two rows the point (1, 2, 3) has to come back unchanged; having three
        // different components, it would reveal a turn about any axis.
        ExpectNear(Grip.TransformPosition(Case.ModelPoint), Case.HandPoint, Case.Name);
    }
}
