#pragma once

#include <cstdint>

// The firing parameters of one weapon kind: the one table of gun behaviour that gunmen, the lead
// and the run bot share, so a gun fires the same whoever holds it. The table is read through
// ARBLEnemy::GetGunSpec.
struct FRBLGunSpec
{
    bool bAutomatic = false;        // fires again and again while the trigger is held
    float ShotInterval = 0.2f;      // least time between two shots, s
    int32_t Pellets = 1;            // projectiles one shot throws
    float SpreadDegrees = 0.f;      // half-angle of the random cone round the aim; 0 exactly along it
    int32_t Damage = 1;             // per projectile
    float ProjectileSpeed = 9000.f; // cm/s
    float Kick = 1.f;               // recoil strength of one shot; sizes the shooter's haptic pulse
    bool bRifleShells = false;      // ejects rifle casings (a hand's ejection point 14 cm along the gun, not 4)
};
