/*
 * Pins down the scene table: which row a map name picks, which rows carry rules and what an index
 * outside the table returns. The tests call the table's functions directly and need no game or
 * world.
 */
#include "SceneFlow/RBLSceneTable.h"

#include <gtest/gtest.h>

#include <string>

// A short name counts anywhere in the path and in either case. L_Scene02_Scene05 names rows 1 and
// 4 and gets 4, and a name that fits no row falls back to row 0.
TEST(SceneTable, MapNamesPickTheLastRowTheyName)
{
    const struct
    {
        const char* Map;
        int32_t Index;
    } Cases[] = {
        {"L_AlleyAmbush", 0},
        {"/Game/RBL/Maps/L_Scene02_Warehouse", 1},
        {"L_Scene10_Window", 9},
        {"l_scene09_RALLY", 8},
        {"L_Scene15_SwordCircle", 14},
        {"L_Scene02_Scene05", 4}, // two short names: the later row wins
        {"L_Scene05_Scene02", 4}, // whatever order they appear in
        {"L_TestStage", 0},
        {"L_Generated", 0},
        {"L_MainMenu", 0},
        {"", 0},
    };
    for (const auto& Case : Cases)
    {
        EXPECT_EQ(RBLPickSceneIndex(Case.Map), Case.Index) << Case.Map;
    }
    // Every row's own map picks that row.
    for (int32_t Index = 0; Index < RBLSceneCount; ++Index)
    {
        EXPECT_EQ(RBLPickSceneIndex(RBLGetSceneInfo(Index).MapPath), Index) << Index;
    }
}

TEST(SceneTable, RowsCarryTheirRules)
{
    // Index, rounds, VIP seconds, start weapon: only these rows carry rules.
    const struct
    {
        int32_t Index;
        int32_t Rounds;
        float VipSeconds;
        ERBLWeapon StartWeapon;
    } Rules[] = {
        {7, 3, 0.f, ERBLWeapon::Sniper}, {8, 1, 1.5f, ERBLWeapon::Sniper},          {9, 2, 2.f, ERBLWeapon::Sniper},
        {11, 0, 0.f, ERBLWeapon::MP5},   {12, 0, 0.f, ERBLWeapon::MissileLauncher}, {14, 0, 0.f, ERBLWeapon::Katana},
    };
    for (int32_t Index = 0; Index < RBLSceneCount; ++Index)
    {
        const FRBLSceneInfo& Row = RBLGetSceneInfo(Index);
        // A row without an entry above must carry no rule at all, so giving a scene a new rule
        // means adding it there too.
        int32_t Rounds = 0;
        float Vip = 0.f;
        ERBLWeapon Start = ERBLWeapon::None;
        for (const auto& Rule : Rules)
        {
            if (Rule.Index == Index)
            {
                Rounds = Rule.Rounds;
                Vip = Rule.VipSeconds;
                Start = Rule.StartWeapon;
            }
        }
        EXPECT_EQ(Row.Rounds, Rounds) << Index;
        EXPECT_FLOAT_EQ(Row.VipSeconds, Vip) << Index;
        EXPECT_EQ(Row.StartWeapon, Start) << Index;
    }
    EXPECT_STREQ(RBLGetSceneInfo(9).Title, "THE WINDOW");
    EXPECT_STREQ(RBLGetSceneInfo(8).Brief, "One round for the man on the podium. Do not hit the crowd.");
    EXPECT_STREQ(RBLGetSceneInfo(0).MapPath, "/Game/RBL/Maps/L_AlleyAmbush");
}

TEST(SceneTable, IndicesOutsideTheTableClamp)
{
    // Comparing addresses shows that the very same row comes back. Index 15 is the first past the
    // end, so a sixteenth row would break these checks.
    EXPECT_EQ(&RBLGetSceneInfo(-3), &RBLGetSceneInfo(0));
    EXPECT_EQ(&RBLGetSceneInfo(15), &RBLGetSceneInfo(14));
    EXPECT_EQ(&RBLGetSceneInfo(1000), &RBLGetSceneInfo(14));
}
