#pragma once

#include <cstdint>
#include <string_view>

// One row of the run item table (22 rows, id = row index): edit tools that act on the next setups,
// weapons and utilities laid on the props table at every setup, and one-off boosts. Drafted
// between the locations of a run.
struct FRBLRunItem
{
    uint8_t Id = 0;
    int32_t Category = 0; // 0 EDIT TOOL, 1 WEAPON, 2 UTILITY
    const char* Key = ""; // in run.json, "RBLRunItems=" and the draft
    const char* Title = "";
    const char* Description = "";
    uint8_t Weapon = 0;                    // ERBLWeapon put on the props table, 0 none
    uint8_t Weapon2 = 0;                   // a second ERBLWeapon, 0 none
    const char* RequiredUpgrade = nullptr; // studio upgrade id that must be owned, null for none
    uint32_t SuitsMask = 0;                // bit n: suits gag n
    bool bOncePerLocation = false;
};

// Ids of the rows the run treats apart.
namespace RBLRunItemIds
{
inline constexpr uint8_t Recast = 0;
inline constexpr uint8_t Reschedule = 1;
inline constexpr uint8_t LockDoor = 2;
inline constexpr uint8_t Turncoat = 3;
inline constexpr uint8_t Squib = 4;
inline constexpr uint8_t FreeMoves = 5;
inline constexpr uint8_t StuntDouble = 6;
inline constexpr uint8_t ExtraReel = 7;
inline constexpr uint8_t Last = 21;
} // namespace RBLRunItemIds

inline constexpr int32_t RBLRunItemCount = 22;

// The row of that id; ids above 21 give row 21. Never null.
const FRBLRunItem* RBLGetRunItem(uint8_t ItemId);
// True, with OutId set, when Key equals a row's key without regard to case.
bool RBLParseRunItem(std::string_view Key, uint8_t& OutId);
// "EDIT TOOL", "WEAPON", "UTILITY" (Category clamped to 0..2).
const char* RBLRunItemCategoryName(int32_t Category);
