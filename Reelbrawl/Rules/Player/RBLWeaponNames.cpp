/*
 * Turns a weapon kind into player-facing text through a table whose order must match the enum's
 * values.
 */
#include "Player/RBLWeaponNames.h"

namespace
{
// Indexed by the kind, 0..23.
constexpr const char* Names[] = {
    "BARE HANDS",
    "PISTOL",
    "RIFLE",
    "KATANA",
    "BAT",
    "KNIFE",
    "SPEAR",
    "THROWING STAR",
    "BOTTLE",
    "BOW",
    "ARROW",
    "UZI",
    "SHOTGUN",
    "BOLT-ACTION SNIPER",
    "CONTACT TASER",
    "DART TASER",
    "GRENADE",
    "REMOTE SATCHEL",
    "TNT",
    "Compact SMG",
    "MISSILE LAUNCHER",
    "SATCHEL DETONATOR",
    "RIOT SHIELD",
    "SCOPED ASSAULT RIFLE",
};
// Stops the build when a kind is added without a name; it checks the number of entries, not their
// order.
static_assert(sizeof(Names) / sizeof(Names[0]) == static_cast<int>(ERBLWeapon::Count));
} // namespace

const char* RBLWeaponDisplayName(ERBLWeapon Kind)
{
    const int Index = static_cast<int>(Kind);
    return Index >= 1 && Index <= 23 ? Names[Index] : "BARE HANDS";
}
