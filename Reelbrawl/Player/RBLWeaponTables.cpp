/*
 * Answers questions about a weapon kind from one constant table plus a few hand-written switches.
 * Table-backed queries go through FindRow, which turns the kind into a row index and gives null
 * past the end, so each caller supplies its own default. The group tests, fuses and grip points
 * sit outside the table and must be kept in step with it. RBLComputeItemGrip lets the row pick a
 * grip rule and the mesh bounds supply the numbers.
 */
#include "Player/RBLWeaponTables.h"

#include "Core/Rotator.h"

namespace
{
enum class EGripRule : std::uint8_t
{
    None, // no rule: identity with the default reach
    LongAxis,
    AsModeled,
    Star,
    Bottle,
    Bow
};

// Each row fills either GunModel or ItemModel and leaves the other as "". Unused paths must be ""
// and not null, because RBLShowsGunModel reads the first character without a null test.
struct FWeaponRow
{
    const char* GunModel;
    const char* ItemModel;
    const char* ItemFallback;
    // Independent of the model type: row 0 has a gun model without being a firearm, while the MP5
    // is a firearm with an item model.
    bool bFirearm;
    float ThrowGravity;
    ERBLThrowAttitude Attitude;
    EGripRule Grip;
};

constexpr const char* RifleModel = "/Game/MilitaryWeapDark/Weapons/Assault_Rifle_B.Assault_Rifle_B";

constexpr ERBLThrowAttitude Tumble = ERBLThrowAttitude::Tumble;

// Indexed by the kind, 0..23.
constexpr FWeaponRow Rows[] = {
    {RifleModel, "", "", false, 0.8f, Tumble, EGripRule::LongAxis},
    {"/Game/MilitaryWeapDark/Weapons/Pistols_B.Pistols_B", "", "", true, 0.8f, Tumble, EGripRule::LongAxis},
    {RifleModel, "", "", true, 0.8f, Tumble, EGripRule::LongAxis},
    {"", "/Game/VR_Swords/Meshes/SM_Katana01.SM_Katana01", "", false, 0.8f, Tumble, EGripRule::LongAxis},
    {"", "/Game/RBL/Meshes/SM_RBL_Bat.SM_RBL_Bat", "", false, 0.8f, Tumble, EGripRule::AsModeled},
    {"", "/Game/Knives/Meshes/SM_Knife_03.SM_Knife_03", "", false, 0.5f, ERBLThrowAttitude::NoseFirst,
     EGripRule::LongAxis},
    {"", "/Game/VR_Swords/Meshes/SM_Spear.SM_Spear", "", false, 0.5f, ERBLThrowAttitude::NoseFirst,
     EGripRule::LongAxis},
    {"", "/Game/RBL/Meshes/SM_RBL_Star.SM_RBL_Star", "", false, 0.35f, ERBLThrowAttitude::FlatSpin, EGripRule::Star},
    {"", "/Game/RBL/Meshes/SM_RBL_Bottle.SM_RBL_Bottle", "", false, 0.8f, Tumble, EGripRule::Bottle},
    {"", "/Game/RBL/Meshes/Props/SM_RBL_Bow.SM_RBL_Bow", "/Game/RBL/Meshes/SM_RBL_Bow.SM_RBL_Bow", false, 0.8f, Tumble,
     EGripRule::Bow},
    {"", "/Game/RBL/Meshes/Props/SM_RBL_Arrow.SM_RBL_Arrow", "/Game/RBL/Meshes/SM_RBL_Arrow.SM_RBL_Arrow", false, 0.3f,
     ERBLThrowAttitude::NoseFirst, EGripRule::AsModeled},
    {"/Game/Mac10V1/SkeletalMesh/SK_Mac10.SK_Mac10", "", "", true, 0.8f, Tumble, EGripRule::LongAxis},
    {"/Game/MilitaryWeapDark/Weapons/Shotgun_B.Shotgun_B", "", "", true, 0.8f, Tumble, EGripRule::LongAxis},
    {"/Game/MilitaryWeapDark/Weapons/Sniper_Rifle_B.Sniper_Rifle_B", "", "", true, 0.8f, Tumble, EGripRule::LongAxis},
    {"", "/Game/RBL/Meshes/SM_RBL_ContactTaser.SM_RBL_ContactTaser", "", false, 0.8f, Tumble, EGripRule::AsModeled},
    {"", "/Game/RBL/Meshes/SM_RBL_RangedTaser.SM_RBL_RangedTaser", "", false, 0.8f, Tumble, EGripRule::AsModeled},
    {"", "/Game/RBL/Meshes/SM_RBL_Grenade.SM_RBL_Grenade", "", false, 0.8f, Tumble, EGripRule::AsModeled},
    {"", "/Game/RBL/Meshes/SM_RBL_Satchel.SM_RBL_Satchel", "", false, 0.8f, Tumble, EGripRule::AsModeled},
    {"", "/Game/RBL/Meshes/Props/SM_RBL_Dynamite.SM_RBL_Dynamite", "/Game/RBL/Meshes/SM_RBL_TNT.SM_RBL_TNT", false,
     0.8f, Tumble, EGripRule::AsModeled},
    {"", "/Game/RBL/Meshes/SM_RBL_MP5.SM_RBL_MP5", "", true, 0.8f, Tumble, EGripRule::AsModeled},
    {"/Game/MilitaryWeapDark/Weapons/Rocket_launcher_B.Rocket_launcher_B", "", "", true, 0.8f, Tumble,
     EGripRule::LongAxis},
    {"", "/Game/RBL/Meshes/SM_RBL_Detonator.SM_RBL_Detonator", "", false, 0.8f, Tumble, EGripRule::AsModeled},
    {"", "/Game/RBL/Meshes/Props/SM_RBL_RiotShield.SM_RBL_RiotShield",
     "/Game/RBL/Meshes/SM_RBL_RiotShield.SM_RBL_RiotShield", false, 0.8f, Tumble, EGripRule::AsModeled},
    {"", "/Game/RBL/Meshes/SM_RBL_ScopedRifle.SM_RBL_ScopedRifle", "", true, 0.8f, Tumble, EGripRule::AsModeled},
};
// Catches a row added or dropped without the enum following, but not two rows swapped: the order
// has to match ERBLWeapon by hand.
static_assert(sizeof(Rows) / sizeof(Rows[0]) == static_cast<int>(ERBLWeapon::Count));

// Null for values outside the table (Count and above).
const FWeaponRow* FindRow(ERBLWeapon Kind)
{
    const int Index = static_cast<int>(Kind);
    return Index < static_cast<int>(ERBLWeapon::Count) ? &Rows[Index] : nullptr;
}
} // namespace

bool RBLShowsGunModel(ERBLWeapon Kind)
{
    const FWeaponRow* Row = FindRow(Kind);
    return Row && Row->GunModel[0] != '\0';
}

const char* RBLGunModelPath(ERBLWeapon Kind)
{
    const FWeaponRow* Row = FindRow(Kind);
    return Row ? Row->GunModel : "";
}

const char* RBLItemModelPath(ERBLWeapon Kind)
{
    const FWeaponRow* Row = FindRow(Kind);
    return Row ? Row->ItemModel : "";
}

const char* RBLItemModelFallbackPath(ERBLWeapon Kind)
{
    const FWeaponRow* Row = FindRow(Kind);
    return Row ? Row->ItemFallback : "";
}

bool RBLIsFirearm(ERBLWeapon Kind)
{
    const FWeaponRow* Row = FindRow(Kind);
    return Row && Row->bFirearm;
}

bool RBLIsTwoHandedGun(ERBLWeapon Kind)
{
    // These are the table's firearms except Pistol and Uzi; a new long gun has to be added here as
    // well as in its row.
    switch (Kind)
    {
    case ERBLWeapon::Rifle:
    case ERBLWeapon::Shotgun:
    case ERBLWeapon::Sniper:
    case ERBLWeapon::MP5:
    case ERBLWeapon::MissileLauncher:
    case ERBLWeapon::ScopedRifle:
        return true;
    default:
        return false;
    }
}

bool RBLIsExplosive(ERBLWeapon Kind)
{
    return Kind == ERBLWeapon::Grenade || Kind == ERBLWeapon::Satchel || Kind == ERBLWeapon::TNT;
}

float RBLExplosiveFuseSeconds(ERBLWeapon Kind)
{
    switch (Kind)
    {
    case ERBLWeapon::Grenade:
        return 3.0f;
    case ERBLWeapon::TNT:
        return 5.0f;
    // The satchel gets zero too, so a zero fuse does not mean the kind is not explosive;
    // RBLIsExplosive answers that.
    default:
        return 0.0f;
    }
}

bool RBLIsStickingKind(ERBLWeapon Kind)
{
    // Has to agree with the table: these four are the rows with NoseFirst or FlatSpin, and nothing
    // checks that the two lists match.
    return Kind == ERBLWeapon::Knife || Kind == ERBLWeapon::Spear || Kind == ERBLWeapon::Star ||
           Kind == ERBLWeapon::Arrow;
}

ERBLThrowAttitude RBLThrowAttitude(ERBLWeapon Kind)
{
    const FWeaponRow* Row = FindRow(Kind);
    return Row ? Row->Attitude : ERBLThrowAttitude::Tumble;
}

bool RBLThrownTraceFullReach(ERBLWeapon Kind)
{
    return RBLIsStickingKind(Kind);
}

float RBLThrowGravityScale(ERBLWeapon Kind)
{
    const FWeaponRow* Row = FindRow(Kind);
    return Row ? Row->ThrowGravity : 0.8f;
}

FTransform& RBLComputeItemGrip(FTransform& OutGrip, ERBLWeapon Kind, const FBox& MeshBounds, float& OutReach)
{
    OutReach = 30.0f;
    OutGrip = FTransform::Identity;
    const FWeaponRow* Row = FindRow(Kind);
    if (!MeshBounds.IsValid() || !Row)
    {
        return OutGrip;
    }

    const FVector Min = MeshBounds.Min;
    const FVector Max = MeshBounds.Max;
    const FVector Size = Max - Min;
    const FVector Center = (Min + Max) * 0.5;

    switch (Row->Grip)
    {
    case EGripRule::None:
        break;
    case EGripRule::AsModeled:
        OutReach = static_cast<float>(Max.X);
        break;
    case EGripRule::Star:
        // The model moves forward by Max.X, so a star centred on its origin has its rear edge at
        // the hand and its front at twice Max.X: 5 cm gives a reach of 10.
        OutGrip = FTransform(FRotator(0.0, 0.0, 90.0), FVector(Max.X, 0.0, 0.0));
        OutReach = static_cast<float>(2.0 * Max.X);
        break;
    case EGripRule::Bottle:
        // The half turn swaps front and back, so a point at X lands at 13 - X and the former rear
        // end leads: a Min.X of -20 gives a reach of 33.
        OutGrip = FTransform(FRotator(0.0, 180.0, 0.0), FVector(13.0, 0.0, 0.0));
        OutReach = static_cast<float>(13.0 - Min.X);
        break;
    case EGripRule::Bow:
        OutReach = 0.0f;
        break;
    case EGripRule::LongAxis:
    {
        // The longest axis (earlier axis on ties) is turned onto +X; the side of the origin that
        // holds more of the model points forward (less of it for the spear).
        int Axis = Size.Y > Size.X ? 1 : 0;
        if (Size.Z > Size[Axis])
        {
            Axis = 2;
        }
        double Side = Center[Axis] < 0.0 ? -1.0 : 1.0;
        if (Kind == ERBLWeapon::Spear)
        {
            Side = -Side;
        }

        FRotator Rotation(0.0, 0.0, 0.0);
        if (Axis == 0)
        {
            Rotation.Yaw = Side > 0.0 ? 0.0 : 180.0;
        }
        else if (Axis == 1)
        {
            // A yaw of -90 brings +Y onto +X and +90 brings -Y there; the pitch below does the
            // same for Z.
            Rotation.Yaw = -90.0 * Side;
        }
        else
        {
            Rotation.Pitch = -90.0 * Side;
        }

        // Forward and Back are the lengths ahead of and behind the origin once turned: bounds of
        // -10..90 on the axis give 90 and 10, or 10 and 90 for the spear.
        double Forward = Side > 0.0 ? Max[Axis] : -Min[Axis];
        const double Back = Side > 0.0 ? -Min[Axis] : Max[Axis];
        double OffsetX = 0.0;
        if (Kind == ERBLWeapon::Knife)
        {
            // A long handle pushes the blade forward so the hand closes on the handle.
            if (Back > 0.5 * Forward)
            {
                // Leaves 22% of the length behind the grip point. Forward 12 and Back 10 give a
                // size of 22 and a push of 10 - 4.84 = 5.16; with the 3 cm added below, the reach
                // is 20.16 and the offset 8.16.
                const double Push = Back - 0.22 * Size[Axis];
                Forward += Push;
                OffsetX = Push;
            }
            Forward += 3.0;
            OffsetX += 3.0;
        }
        OutGrip = FTransform(Rotation, FVector(OffsetX, 0.0, 0.0));
        OutReach = static_cast<float>(Forward);
        break;
    }
    }
    return OutGrip;
}

FVector RBLForeGripPoint(ERBLWeapon Kind)
{
    switch (Kind)
    {
    case ERBLWeapon::Rifle:
    case ERBLWeapon::ScopedRifle:
        return FVector(29.0, 0.0, 1.0);
    case ERBLWeapon::Shotgun:
        return FVector(34.0, 0.0, 1.0);
    case ERBLWeapon::MP5:
        return FVector(16.0, 0.0, -4.0);
    default:
        // Serves the Sniper and MissileLauncher, but also kinds without a fore-grip, so ask
        // RBLIsTwoHandedGun first.
        return FVector(36.0, 0.0, 2.0);
    }
}

FVector RBLBoltHandlePoint(float Pull, float Side)
{
    // Pull moves the handle along X only, from 6 at home through 2 at half to -2 fully back;
    // neither argument is clamped.
    return FVector(6.0 - 8.0 * Pull, 4.5 * Side, 5.0);
}
