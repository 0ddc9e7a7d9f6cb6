// The run item table: ids, keys, categories, table weapons, the gags each item suits.
#include "Runs/RBLRunItem.h"

#include "Locations/RBLPlanEnums.h"
#include "Player/RBLWeapon.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace
{
// Builds a mask with one bit per gag, at the position of its enum value, the layout SuitsMask is
// compared in. An empty list gives 0.
uint32_t Suits(std::initializer_list<ERBLGag> Gags)
{
    uint32_t Mask = 0;
    for (const ERBLGag Gag : Gags)
    {
        Mask |= 1u << static_cast<uint32_t>(Gag);
    }
    return Mask;
}

TEST(RunItems, SuitsMasksNameTheGagsOfEachItem)
{
    using G = ERBLGag;
    // The position in this array is the item id, so the rows must stay in the order of the table.
    // Ids 6 and 7, the stunt double and the extra reel, suit no gag and have a mask of 0.
    const uint32_t Expected[22] = {
        Suits({G::Heavy, G::HighGround, G::Glass}),
        Suits({G::Barricade, G::PowderTrail, G::Chargers, G::FinalStand}),
        Suits({G::Barricade, G::BehindYou, G::Chargers, G::FinalStand}),
        Suits({G::Crossfire, G::Bystanders, G::Glass}),
        Suits({G::Heavy, G::PowderTrail, G::DriveBy, G::TheBoss}),
        Suits({G::Barricade, G::BehindYou, G::DriveBy, G::Chargers}),
        0,
        0,
        Suits({G::EmptyHands, G::Chargers}),
        Suits({G::Barricade, G::FinalStand}),
        Suits({G::Crossfire, G::FinalStand}),
        Suits({G::Heavy, G::HighGround, G::TheBoss}),
        Suits({G::HighGround, G::DriveBy}),
        Suits({G::Chargers}),
        Suits({G::Chargers}),
        Suits({G::HighGround}),
        Suits({G::Barricade, G::DriveBy, G::FinalStand}),
        Suits({G::Barricade, G::PowderTrail}),
        Suits({G::PowderTrail, G::DriveBy}),
        Suits({G::Heavy, G::TheBoss}),
        Suits({G::Chargers}),
        Suits({G::Crossfire, G::BehindYou, G::FinalStand}),
    };
    for (uint8_t Id = 0; Id < 22; ++Id)
    {
        EXPECT_EQ(RBLGetRunItem(Id)->SuitsMask, Expected[Id]) << RBLGetRunItem(Id)->Key;
    }
}

TEST(RunItems, RowsKeysAndCategories)
{
    // The keys stand in id order. Saved runs hold items by key, so a renamed key would make
    // LoadRun skip that item in older files.
    const char* Keys[22] = {"recast",      "reschedule", "lockdoor", "turncoat", "squib",    "freemoves",
                            "stuntdouble", "extrareel",  "shotgun",  "uzi",      "smg",      "sniper",
                            "scoped",      "katana",     "bat",      "bow",      "launcher", "grenades",
                            "satchel",     "tnt",        "tasers",   "shield"};
    for (uint8_t Id = 0; Id < 22; ++Id)
    {
        const FRBLRunItem* Item = RBLGetRunItem(Id);
        EXPECT_EQ(Item->Id, Id);
        EXPECT_STREQ(Item->Key, Keys[Id]);
        // The table is grouped by id: 0 to 7 are edit tools, 8 to 16 weapons and 17 to 21
        // utilities. A new row placed in the middle would shift these borders.
        EXPECT_EQ(Item->Category, Id < 8 ? 0 : (Id < 17 ? 1 : 2));
        EXPECT_EQ(Item->bOncePerLocation, Id < 4);
        EXPECT_EQ(Item->Weapon != 0, Id >= 8) << Item->Key;
        // 99 is no item id, so the comparison below passes only if the parser really wrote its
        // result.
        uint8_t Parsed = 99;
        EXPECT_TRUE(RBLParseRunItem(std::string(Keys[Id]), Parsed));
        EXPECT_EQ(Parsed, Id);
    }
    // An id past the end gives the last row and not null, so the result can be used without a null
    // check.
    EXPECT_EQ(RBLGetRunItem(22), RBLGetRunItem(21));
    EXPECT_EQ(RBLGetRunItem(255), RBLGetRunItem(21));
    // Category numbers are limited in the same way: -1 gives the first name and 9 the last.
    EXPECT_STREQ(RBLRunItemCategoryName(-1), "EDIT TOOL");
    EXPECT_STREQ(RBLRunItemCategoryName(1), "WEAPON");
    EXPECT_STREQ(RBLRunItemCategoryName(9), "UTILITY");
}

TEST(RunItems, ParsingIgnoresCaseAndRefusesUnknownKeys)
{
    uint8_t Id = 42;
    EXPECT_TRUE(RBLParseRunItem("LockDoor", Id));
    EXPECT_EQ(Id, 2);
    Id = 42;
    // These are near misses: a space inside, a letter too many, a space in front. The parser does
    // not trim, so code that reads a list of names has to do so before the call. On refusal the
    // output keeps its old value.
    for (const char* Bad : {"", "lock door", "lockdoors", " tnt", "pistol"})
    {
        EXPECT_FALSE(RBLParseRunItem(Bad, Id)) << Bad;
        EXPECT_EQ(Id, 42);
    }
}

TEST(RunItems, UpgradesThatGateItemsAndTheWeaponsTheyLay)
{
    struct FCase
    {
        uint8_t Id;
        const char* Upgrade;
        ERBLWeapon Weapon, Weapon2;
    };
    // Grenades lay the same weapon twice and tasers lay two different ones. The other rows have
    // None as their second weapon.
    const FCase Cases[] = {
        {1, "effects", ERBLWeapon::None, ERBLWeapon::None},
        {3, "effects", ERBLWeapon::None, ERBLWeapon::None},
        {10, nullptr, ERBLWeapon::MP5, ERBLWeapon::None},
        {11, "props", ERBLWeapon::Sniper, ERBLWeapon::None},
        {12, nullptr, ERBLWeapon::ScopedRifle, ERBLWeapon::None},
        {16, "props", ERBLWeapon::MissileLauncher, ERBLWeapon::None},
        {17, nullptr, ERBLWeapon::Grenade, ERBLWeapon::Grenade},
        {18, nullptr, ERBLWeapon::Satchel, ERBLWeapon::None},
        {19, "armoury", ERBLWeapon::TNT, ERBLWeapon::None},
        {20, nullptr, ERBLWeapon::ContactTaser, ERBLWeapon::RangedTaser},
        {21, "armoury", ERBLWeapon::RiotShield, ERBLWeapon::None},
    };
    int32_t Gated = 0;
    for (uint8_t Id = 0; Id < 22; ++Id)
    {
        Gated += RBLGetRunItem(Id)->RequiredUpgrade ? 1 : 0;
    }
    // Exactly six rows of Cases name an upgrade, and the loop below requires each of those items
    // to have one. The total of 6 therefore also proves that no other item is gated, which the
    // loop does not check for rows with nullptr.
    EXPECT_EQ(Gated, 6);
    for (const FCase& Case : Cases)
    {
        const FRBLRunItem* Item = RBLGetRunItem(Case.Id);
        if (Case.Upgrade)
        {
            ASSERT_NE(Item->RequiredUpgrade, nullptr);
            EXPECT_STREQ(Item->RequiredUpgrade, Case.Upgrade);
        }
        EXPECT_EQ(Item->Weapon, static_cast<uint8_t>(Case.Weapon)) << Item->Key;
        EXPECT_EQ(Item->Weapon2, static_cast<uint8_t>(Case.Weapon2)) << Item->Key;
    }
}
} // namespace
