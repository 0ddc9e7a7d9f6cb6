/*
 * Stateless rules that turn distances, speeds and slot numbers into the strengths, fuses, volumes
 * and weapon kinds the game mode uses. A kind without a charge has radius 0, so the functions that
 * divide by a radius test it first.
 */
#include "Player/RBLExplosiveRules.h"

#include "Core/MathUtil.h"

#include <array>

namespace
{
constexpr std::array<ERBLWeapon, RBLArmorySlots> ArmoryKinds = {
    ERBLWeapon::ContactTaser,    ERBLWeapon::RangedTaser, ERBLWeapon::Grenade,
    ERBLWeapon::Satchel,         ERBLWeapon::TNT,         ERBLWeapon::MP5,
    ERBLWeapon::MissileLauncher, ERBLWeapon::RiotShield,  ERBLWeapon::ScopedRifle};
} // namespace

float RBLChargeBlastRadius(ERBLWeapon Kind)
{
    switch (Kind)
    {
    case ERBLWeapon::Grenade:
        return 350.f;
    case ERBLWeapon::Satchel:
        return 450.f;
    case ERBLWeapon::TNT:
        return 550.f;
    default:
        return 0.f;
    }
}

float RBLBlastEnemyStrength(float Distance, float Radius)
{
    return Radius > 0.f ? 1.f - 0.55f * Distance / Radius : 0.f;
}

float RBLBlastBarrelFuse(float Distance, float Radius)
{
    return 0.12f + (Radius > 0.f ? 0.1f * Distance / Radius : 0.f);
}

float RBLBlastShakeStrength(float Distance, float Radius)
{
    if (!(Radius > 0.f))
    {
        return 0.f;
    }
    // With Radius 350 the shake is 1 at 350 cm, 0.5 at 700 and 0 from 1050 on.
    return FMath::Clamp(0.5f * (3.f * Radius - Distance) / Radius, 0.f, 1.f);
}

float RBLTaserReach(float Distance, bool bRanged)
{
    return FMath::Min(Distance, bRanged ? 1200.f : 24.f);
}

float RBLGunDropVolume(float ImpactSpeed)
{
    // A landing at 330 cm/s is halfway up the ramp and gives 0.5.
    return FMath::Clamp((ImpactSpeed - 60.f) / 540.f, 0.f, 1.f) * 0.6f + 0.2f;
}

ERBLWeapon RBLArmoryKind(int32_t Slot)
{
    return Slot >= 0 && Slot < RBLArmorySlots ? ArmoryKinds[static_cast<size_t>(Slot)] : ERBLWeapon::None;
}

ERBLWeapon RBLSceneArmoryKind(int32_t SceneIndex)
{
    if (SceneIndex == 3)
    {
        return ERBLWeapon::ScopedRifle;
    }
    // The second modulo lifts negative indices: -1 becomes 6, the missile launcher. The shield in
    // slot 7 cannot come up here.
    const int32_t Slot = ((SceneIndex % 7) + 7) % 7;
    return ArmoryKinds[static_cast<size_t>(Slot)];
}
