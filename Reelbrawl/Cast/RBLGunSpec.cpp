/*
 * Holds one constant set of firing values per gun and hands out a copy for a weapon kind. The sets
 * are built at compile time through a single helper, and the lookup is a plain switch with a
 * fallback, so it cannot fail.
 */
#include "Cast/RBLEnemy.h"

namespace
{
// Arguments are positional and numbers convert silently, so two swapped values would still
// compile. A field added to FRBLGunSpec keeps its default in these sets until it is assigned here.
constexpr FRBLGunSpec MakeSpec(bool bAutomatic, float ShotInterval, int32_t Pellets, float SpreadDegrees,
                               int32_t Damage, float ProjectileSpeed, float Kick, bool bRifleShells)
{
    FRBLGunSpec Spec;
    Spec.bAutomatic = bAutomatic;
    Spec.ShotInterval = ShotInterval;
    Spec.Pellets = Pellets;
    Spec.SpreadDegrees = SpreadDegrees;
    Spec.Damage = Damage;
    Spec.ProjectileSpeed = ProjectileSpeed;
    Spec.Kick = Kick;
    Spec.bRifleShells = bRifleShells;
    return Spec;
}

constexpr FRBLGunSpec RifleSpec = MakeSpec(true, 0.085f, 1, 0.f, 1, 9000.f, 0.55f, true);
constexpr FRBLGunSpec UziSpec = MakeSpec(true, 0.055f, 1, 2.2f, 1, 8000.f, 0.35f, false);
constexpr FRBLGunSpec MP5Spec = MakeSpec(true, 0.075f, 1, 0.45f, 1, 9000.f, 0.4f, true);
// Damage counts per pellet, so eight hits deal 8 in all.
constexpr FRBLGunSpec ShotgunSpec = MakeSpec(false, 0.7f, 8, 5.5f, 1, 7000.f, 1.2f, true);
constexpr FRBLGunSpec SniperSpec = MakeSpec(false, 1.f, 1, 0.f, 4, 40000.f, 1.2f, true);
constexpr FRBLGunSpec LauncherSpec = MakeSpec(false, 1.8f, 1, 0.f, 6, 2200.f, 1.2f, true);
constexpr FRBLGunSpec DefaultSpec = MakeSpec(false, 0.2f, 1, 0.f, 1, 9000.f, 1.f, false);
} // namespace

FRBLGunSpec ARBLEnemy::GetGunSpec(ERBLWeapon Kind)
{
    switch (Kind)
    {
    case ERBLWeapon::Rifle:
    case ERBLWeapon::ScopedRifle:
        return RifleSpec;
    case ERBLWeapon::Uzi:
        return UziSpec;
    case ERBLWeapon::MP5:
        return MP5Spec;
    case ERBLWeapon::Shotgun:
        return ShotgunSpec;
    case ERBLWeapon::Sniper:
        return SniperSpec;
    case ERBLWeapon::MissileLauncher:
        return LauncherSpec;
    // Kinds without a case, such as Katana and Bat, get single shots at least 0.2 s apart.
    default:
        return DefaultSpec;
    }
}
