/*
 * Holds the constant table of run items and looks up its rows by id, by key and by category. Runs
 * keep ids in memory and keys in text, so RBLParseRunItem leads from text to id and RBLGetRunItem
 * from id back to the row. Nothing here changes at run time, so the calls need no order.
 */
#include "Runs/RBLRunItem.h"

#include "Player/RBLWeapon.h"

#include "Core/StringUtil.h"

namespace
{
constexpr uint8_t W(ERBLWeapon Kind)
{
    // The weapon columns are plain bytes, so a weapon value must fit 0..255 to come through this
    // cast unchanged.
    return static_cast<uint8_t>(Kind);
}

// The three category values double as indexes into CategoryNames, so both must change together.
constexpr int32_t EditTool = 0;
constexpr int32_t Weapon = 1;
constexpr int32_t Utility = 2;

// RBLGetRunItem indexes this array by id, so row n must carry Id n. Keys are written to run.json,
// and LoadRun drops an item whose key matches no row, so renaming a key loses that item from saved
// runs. In the mask column 0x241 has bits 0, 6 and 9 set: RECAST suits gags 0, 6 and 9.
const FRBLRunItem Items[RBLRunItemCount] = {
    {0, EditTool, "recast", "RECAST", "Swap one enemy's weapon for a pistol (once per location)", 0, 0, nullptr, 0x241,
     true},
    {1, EditTool, "reschedule", "RESCHEDULE", "Delay everyone due through one door by 3 s (once per location)", 0, 0,
     "effects", 0x240C, true},
    {2, EditTool, "lockdoor", "LOCK DOOR", "Close one entrance for free (once per location)", 0, 0, nullptr, 0x2424,
     true},
    {3, EditTool, "turncoat", "TURNCOAT", "One goon fights for you (once per location)", 0, 0, "effects", 0x282, true},
    {4, EditTool, "squib", "SQUIB", "The first barrel you add in each location is free", 0, 0, nullptr, 0x1109, false},
    {5, EditTool, "freemoves", "FREE MOVES", "Moving cover costs nothing in the next location", 0, 0, nullptr, 0x524,
     false},
    {6, EditTool, "stuntdouble", "STUNT DOUBLE", "+1 heart for the rest of the run", 0, 0, nullptr, 0, false},
    {7, EditTool, "extrareel", "EXTRA REEL", "+2 edits, right now", 0, 0, nullptr, 0, false},
    {8, Weapon, "shotgun", "SHOTGUN", "Eight pellets a shot", W(ERBLWeapon::Shotgun), 0, nullptr, 0x410, false},
    {9, Weapon, "uzi", "UZI", "Automatic, loose, fast", W(ERBLWeapon::Uzi), 0, nullptr, 0x2004, false},
    {10, Weapon, "smg", "COMPACT SMG", "Automatic and accurate", W(ERBLWeapon::MP5), 0, nullptr, 0x2002, false},
    {11, Weapon, "sniper", "SNIPER RIFLE", "One heavy round: three beat armor", W(ERBLWeapon::Sniper), 0, "props",
     0x1041, false},
    {12, Weapon, "scoped", "SCOPED RIFLE", "An assault rifle with a scope", W(ERBLWeapon::ScopedRifle), 0, nullptr,
     0x140, false},
    {13, Weapon, "katana", "KATANA", "Cuts men in half; blocks bullets", W(ERBLWeapon::Katana), 0, nullptr, 0x400,
     false},
    {14, Weapon, "bat", "BASEBALL BAT", "One swing each", W(ERBLWeapon::Bat), 0, nullptr, 0x400, false},
    {15, Weapon, "bow", "BOW", "Silent, flat, sticks in what it hits", W(ERBLWeapon::Bow), 0, nullptr, 0x40, false},
    {16, Weapon, "launcher", "MISSILE LAUNCHER", "Clears a group. Mind the blast.", W(ERBLWeapon::MissileLauncher), 0,
     "props", 0x2104, false},
    {17, Utility, "grenades", "GRENADES", "Two on the table at every mark", W(ERBLWeapon::Grenade),
     W(ERBLWeapon::Grenade), nullptr, 0xC, false},
    {18, Utility, "satchel", "SATCHEL + DETONATOR", "Throw it, then set it off when you choose", W(ERBLWeapon::Satchel),
     0, nullptr, 0x108, false},
    {19, Utility, "tnt", "TNT", "The big one", W(ERBLWeapon::TNT), 0, "armoury", 0x1001, false},
    {20, Utility, "tasers", "TASERS", "One for contact, one that fires", W(ERBLWeapon::ContactTaser),
     W(ERBLWeapon::RangedTaser), nullptr, 0x400, false},
    {21, Utility, "shield", "RIOT SHIELD", "Cover you carry", W(ERBLWeapon::RiotShield), 0, "armoury", 0x2022, false},
};

const char* const CategoryNames[3] = {"EDIT TOOL", "WEAPON", "UTILITY"};
} // namespace

const FRBLRunItem* RBLGetRunItem(uint8_t ItemId)
{
    // Last must stay one below RBLRunItemCount: higher, and the index could run past the table;
    // lower, and the final rows could not be reached.
    return &Items[ItemId > RBLRunItemIds::Last ? RBLRunItemIds::Last : ItemId];
}

bool RBLParseRunItem(std::string_view Key, uint8_t& OutId)
{
    for (const FRBLRunItem& Item : Items)
    {
        // The first match wins, so two keys must differ by more than case. Without a match OutId
        // keeps the caller's value.
        if (FStringUtil::EqualsIgnoreCase(Key, Item.Key))
        {
            OutId = Item.Id;
            return true;
        }
    }
    return false;
}

const char* RBLRunItemCategoryName(int32_t Category)
{
    return CategoryNames[Category < 0 ? 0 : (Category > 2 ? 2 : Category)];
}
