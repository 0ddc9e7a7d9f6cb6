#pragma once

#include "Player/RBLWeapon.h"

#include <cstdint>

// The numbers of blasts, tasers and the armoury as plain rules. Distances in cm, times in s.

// Blast radius of a charge: Grenade 350, Satchel 450, TNT 550; 0 for every other kind.
float RBLChargeBlastRadius(ERBLWeapon Kind);
// The push on an enemy at Distance from a blast of Radius: 1 at the centre, 0.45 at the edge.
float RBLBlastEnemyStrength(float Distance, float Radius);
// The fuse a blast lights on a barrel at Distance: 0.12 s at the centre to 0.22 s at the edge.
float RBLBlastBarrelFuse(float Distance, float Radius);
// The lead's view shake at head distance Distance: full within one radius, nothing from three on;
// 0 for a radius that is not positive.
float RBLBlastShakeStrength(float Distance, float Radius);
// How far a taser reaches toward a target Distance away: at most 1200 (ranged) or 24 (contact).
float RBLTaserReach(float Distance, bool bRanged);
// The volume of a gun landing at ImpactSpeed: 0.2 up to 60 cm/s rising to 0.8 from 600 cm/s.
float RBLGunDropVolume(float ImpactSpeed);

// The armoury's nine kinds in slot order (slot 7 is the shield); None outside 0..8.
ERBLWeapon RBLArmoryKind(int32_t Slot);
inline constexpr int32_t RBLArmorySlots = 9;
// The first item of a story scene's table: the armoury kind at SceneIndex mod 7, a scoped rifle
// on scene index 3.
ERBLWeapon RBLSceneArmoryKind(int32_t SceneIndex);
