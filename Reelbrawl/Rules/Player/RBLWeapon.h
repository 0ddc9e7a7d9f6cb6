#pragma once

#include <cstdint>

// Every weapon and item kind of the game. Stored as one byte in items, cast records and plans.
enum class ERBLWeapon : std::uint8_t
{
    None = 0,
    Pistol = 1,
    Rifle = 2,
    Katana = 3,
    Bat = 4,
    Knife = 5,
    Spear = 6,
    Star = 7,
    Bottle = 8,
    Bow = 9,
    Arrow = 10,
    Uzi = 11,
    Shotgun = 12,
    Sniper = 13,
    ContactTaser = 14,
    RangedTaser = 15,
    Grenade = 16,
    Satchel = 17,
    TNT = 18,
    MP5 = 19,
    MissileLauncher = 20,
    Detonator = 21,
    RiotShield = 22,
    ScopedRifle = 23,
    Count = 24
};
