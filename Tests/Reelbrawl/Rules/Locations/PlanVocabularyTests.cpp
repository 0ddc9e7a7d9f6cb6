/*
 * Pins the lookup tables and the seeded run rules of the game to exact values, so a changed table
 * row, clamp or random draw shows up as a failing test. The PlanVocabulary tests feed in range and
 * out of range indexes to the name, theme, kit and modifier lookups. The RunRules tests cover what
 * grows with the run level and what a seed decides, combining worked results for a few seeds with
 * loops that check rules over many seeds. No test shares state with another; where a function
 * writes through an output argument, the test fills it with a known value first to see whether it
 * is replaced or kept.
 */
#include "Locations/RBLPlanVocabulary.h"
#include "Locations/RBLRunRules.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

TEST(PlanVocabulary, NamesClampTheirIndex)
{
    // An index past the end gives the last row instead of reading outside the table. Index 16 is
    // the nearest such case, since bit 15 is the highest gag bit tested further down.
    EXPECT_STREQ(RBLGagName(200), "Sword Fight");
    EXPECT_STREQ(RBLGagName(16), "Sword Fight");
    EXPECT_STREQ(RBLGagName(ERBLGag::DriveBy), "Drive-By");
    EXPECT_STREQ(RBLGagDescription(99), "No guns on this set. They come with blades - yours is on the bench.");
    EXPECT_STREQ(RBLThemeName(9), "House");
    EXPECT_STREQ(RBLThemeTitle(ERBLTheme::Office), "THE OFFICE TOWER");
    EXPECT_STREQ(RBLSideName(7), "above");
    EXPECT_STREQ(RBLSetShapeName(ERBLSetShape::Towers), "Towers");
    // A shape without a hint yields an empty string, not null, and the suffix for the street
    // carries its own leading space, so it can be appended directly to a sentence.
    EXPECT_STREQ(RBLShapeHintSuffix(ERBLSetShape::Room), "");
    EXPECT_STREQ(RBLShapeHintSuffix(ERBLSetShape::Street), " And there are guns at the windows across the road.");
    EXPECT_STREQ(RBLGlassName(ERBLTheme::Mall), "Shop Window");
    EXPECT_STREQ(RBLWaveGroupName(1), "Machine Gunners");
    EXPECT_STREQ(RBLWaveGroupName(9), "Swordsmen");
}

TEST(PlanVocabulary, ParseTheme)
{
    struct FCase
    {
        const char* Text;
        bool bOk;
        int Expected; // the output theme (3, the start value, when refused)
    };
    // Numbers are clamped to 0..6 and cut toward zero, so "9" gives 6, "-2" gives 0 and "2.7"
    // gives 2. A lone sign counts as zero, while a second dot, a trailing letter or a leading
    // space refuses the whole text. "99999999999" does not fit in 32 bits and must still end at 6,
    // so the clamp has to come before any narrowing to the theme type.
    const FCase Cases[] = {
        {"mall", true, 4},   {"MILITARY", true, 5}, {"House", true, 6}, {"4", true, 4},           {"9", true, 6},
        {"-2", true, 0},     {"+", true, 0},        {"2.7", true, 2},   {"", false, 3},           {"Garage", false, 3},
        {"1.2.3", false, 3}, {"4x", false, 3},      {" 4", false, 3},   {"99999999999", true, 6},
    };
    for (const FCase& Case : Cases)
    {
        std::uint8_t Theme = 3;
        EXPECT_EQ(RBLParseTheme(Case.Text, Theme), Case.bOk) << Case.Text;
        EXPECT_EQ(Theme, Case.Expected) << Case.Text;
    }
    ERBLTheme Typed = ERBLTheme::Hospital;
    // The enum overload keeps the same contract: a refused name leaves the caller's theme
    // untouched, so a default set beforehand survives.
    EXPECT_FALSE(RBLParseTheme("nowhere", Typed));
    EXPECT_EQ(Typed, ERBLTheme::Hospital);
    EXPECT_TRUE(RBLParseTheme("office", Typed));
    EXPECT_EQ(Typed, ERBLTheme::Office);
}

TEST(PlanVocabulary, KitPieceSizes)
{
    // The names come in lower, mixed and upper case, and each must reach its own size instead of
    // the fallback cube.
    EXPECT_EQ(RBLKitPieceSize("cover_skip"), FVector(260.0, 150.0, 170.0));
    EXPECT_EQ(RBLKitPieceSize("Bench_Crate"), FVector(46.0, 46.0, 80.0));
    EXPECT_EQ(RBLKitPieceSize("PICKUP"), FVector(40.0, 40.0, 20.0));
    EXPECT_EQ(RBLKitPieceSize("Glass_Partition"), FVector(4.0, 250.0, 220.0));
    // Unknown and empty names get a 100 unit cube, so a caller has a usable, non-zero size even
    // for a misspelled piece.
    EXPECT_EQ(RBLKitPieceSize("NoSuchPiece"), FVector(100.0, 100.0, 100.0));
    EXPECT_EQ(RBLKitPieceSize(""), FVector(100.0, 100.0, 100.0));
}

TEST(PlanVocabulary, TemplatesAndModifiers)
{
    for (int Theme = 0; Theme < 7; ++Theme)
    {
        const FRBLThemeTemplate* Row = RBLGetThemeTemplate(Theme);
        EXPECT_EQ(static_cast<int>(Row->theme), Theme);
        // Every theme allows the boss and the final stand, none the sniper duel or the fights.
        EXPECT_TRUE(Row->gagMask & (1u << 12)) << Theme;
        EXPECT_TRUE(Row->gagMask & (1u << 13)) << Theme;
        // These three bits together are 0xC800, and no theme row may set one of them.
        EXPECT_FALSE(Row->gagMask & ((1u << 11) | (1u << 14) | (1u << 15))) << Theme;
        // Open air and a zero height go together in both directions, so a new theme must set the
        // two fields consistently.
        EXPECT_EQ(Row->openAir != 0, Row->height == 0) << Theme;
        // A platform kit is named exactly when the platform has a height. The label is not tied to
        // this: House has no kit but still carries "LANDING".
        EXPECT_EQ(Row->platformKit[0] != '\0', Row->platformHeight > 0) << Theme;
    }
    // Pointers are compared, not contents, so a clamped index must return the very same row as the
    // valid one: 40 ends at House, the last, and -1 at Warehouse, the first.
    EXPECT_EQ(RBLGetThemeTemplate(40), RBLGetThemeTemplate(ERBLTheme::House));
    EXPECT_EQ(RBLGetThemeTemplate(-1), RBLGetThemeTemplate(ERBLTheme::Warehouse));

    const FRBLThemeTemplate* Warehouse = RBLGetThemeTemplate(ERBLTheme::Warehouse);
    EXPECT_STREQ(Warehouse->doorKits[static_cast<int>(ERBLSide::Behind)], "Door_Roller");
    EXPECT_STREQ(Warehouse->doorLabels[static_cast<int>(ERBLSide::Behind)], "LOADING DOOR");
    EXPECT_STREQ(Warehouse->areas[4], "THE MAIN FLOOR");
    // 0x347F sets bits 0 to 6, 10, 12 and 13. The last two are the pair required of every theme
    // above.
    EXPECT_EQ(Warehouse->gagMask, 0x347Fu);

    const FRBLThemeTemplate* House = RBLGetThemeTemplate(ERBLTheme::House);
    EXPECT_STREQ(House->doorKits[static_cast<int>(ERBLSide::Left)], "Window");
    EXPECT_STREQ(House->platformKit, "");
    EXPECT_STREQ(House->platformLabel, "LANDING");
    EXPECT_EQ(House->sunColor[2], 140);

    EXPECT_STREQ(RBLGetLocationModifier(ERBLTheme::Warehouse)->title, "NIGHT SHIFT");
    EXPECT_EQ(RBLGetLocationModifier(ERBLTheme::Military)->drums, 2);
    EXPECT_EQ(RBLGetLocationModifier(ERBLTheme::Highway)->movedCover, 2);
    EXPECT_STREQ(RBLGetLocationModifier(ERBLTheme::Office)->drumHint, "");
    EXPECT_STREQ(RBLGetLocationModifier(12)->title, "POWER CUT");

    EXPECT_STREQ(RBLGetHeatRule(-4)->title, "SHORT ENDS");
    EXPECT_STREQ(RBLGetHeatRule(9)->title, "LAST STAND");
    // A rule's bit is one shifted by its index, so rule 3 has 1 << 3 = 8.
    EXPECT_EQ(RBLGetHeatRule(3)->bit, 8);
}

TEST(RunRules, HeatAndRunLevel)
{
    // The level is a weighted sum, not a count of bits: six set bits give 8, and bits 2 and 32
    // alone give 4. Bits above the low six add nothing.
    EXPECT_EQ(RBLHeatLevel(63), 8);
    EXPECT_EQ(RBLHeatLevel(0), 0);
    EXPECT_EQ(RBLHeatLevel(64 | 128 | 0x40000000), 0);
    EXPECT_EQ(RBLHeatLevel(2 | 32), 4);

    // Each level up to 6 keeps the earlier bits and adds one, in the order 4, 8, 1, 32, 2, 16; for
    // example 13 + 32 = 45 at level 4. From level 6 on all six are set, and the value stays at 63.
    const int Forced[] = {0, 4, 12, 13, 45, 47, 63, 63, 63, 63};
    for (int Level = 0; Level < 10; ++Level)
    {
        EXPECT_EQ(RBLForcedHeatBits(Level), Forced[Level]) << Level;
    }
    EXPECT_EQ(RBLForcedHeatBits(-3), 0);

    struct FCase
    {
        int Level, Final, Other, Promotions;
    };
    // The final stand gains one per level up to 5. Other setups gain half the level rounded up,
    // and promotions half rounded down, both capped at 3, so level 5 gives 5, 3 and 2. Negative
    // levels count as 0.
    const FCase Cases[] = {{-2, 0, 0, 0}, {0, 0, 0, 0}, {1, 1, 1, 0}, {2, 2, 1, 1}, {3, 3, 2, 1},
                           {4, 4, 2, 2},  {5, 5, 3, 2}, {6, 5, 3, 3}, {9, 5, 3, 3}};
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(RBLRunLevelExtraCast(Case.Level, true), Case.Final) << Case.Level;
        EXPECT_EQ(RBLRunLevelExtraCast(Case.Level, false), Case.Other) << Case.Level;
        EXPECT_EQ(RBLRunLevelPromotions(Case.Level), Case.Promotions) << Case.Level;
    }
}

TEST(RunRules, Banner)
{
    EXPECT_EQ(RBLRunLevelBanner(0, " | "), "");
    EXPECT_EQ(RBLRunLevelBanner(-1, " | "), "");
    // The counts must agree with the cast numbers tested above and with the one-weapon location
    // counts tested below. The separator stands only between the two halves of the text.
    EXPECT_EQ(RBLRunLevelBanner(1, " | "), "1 more in every setup, 1 more in the final stand, 1 one-weapon location | "
                                           "new: Machine Gunners   HEAVY HITTERS is on for good");
    EXPECT_EQ(RBLRunLevelBanner(4, "\n"), "2 more in every setup, 4 more in the final stand, 2 one-weapon locations\n"
                                          "new: Armored Guards   LAST STAND is on for good");
    // Level 6 brings no new group but still adds the last forced rule, bit 16. Level 7 adds
    // neither, so its banner ends without a separator.
    EXPECT_EQ(RBLRunLevelBanner(6, " / "),
              "3 more in every setup, 5 more in the final stand, 3 one-weapon locations / FOG MACHINE is on for good");
    EXPECT_EQ(RBLRunLevelBanner(7, " / "), "3 more in every setup, 5 more in the final stand, 3 one-weapon locations");
}

TEST(RunRules, OnlyWeaponTexts)
{
    EXPECT_STREQ(RBLOnlyWeaponTitle(ERBLWeapon::Sniper), "SNIPER RIFLE ONLY");
    EXPECT_STREQ(RBLOnlyWeaponTitle(ERBLWeapon::Bottle), "GLASS BOTTLES ONLY");
    EXPECT_STREQ(RBLOnlyWeaponTitle(ERBLWeapon::Rifle), "");

    struct FCase
    {
        ERBLWeapon Kind;
        std::vector<ERBLWeapon> Items;
    };
    const FCase Cases[] = {
        {ERBLWeapon::None, {}},
        {ERBLWeapon::Pistol, {ERBLWeapon::Pistol, ERBLWeapon::Pistol}},
        {ERBLWeapon::Star, std::vector<ERBLWeapon>(6, ERBLWeapon::Star)},
        {ERBLWeapon::Bottle, std::vector<ERBLWeapon>(6, ERBLWeapon::Bottle)},
        {ERBLWeapon::RangedTaser, {ERBLWeapon::ContactTaser, ERBLWeapon::RangedTaser}},
        {ERBLWeapon::Bow, {ERBLWeapon::Bow}},
        {ERBLWeapon::Shotgun, {ERBLWeapon::Shotgun}},
    };
    for (const FCase& Case : Cases)
    {
        // The list starts with a katana to prove that the function replaces old contents rather
        // than appending. For None the result must be empty. Order matters too: the ranged taser
        // comes after the contact taser.
        std::vector<ERBLWeapon> Items = {ERBLWeapon::Katana};
        RBLOnlyWeaponBenchItems(Case.Kind, Items);
        EXPECT_EQ(Items, Case.Items) << static_cast<int>(Case.Kind);
    }

    EXPECT_TRUE(RBLWeaponFitsOnly(ERBLWeapon::Bow, ERBLWeapon::Arrow));
    EXPECT_TRUE(RBLWeaponFitsOnly(ERBLWeapon::RangedTaser, ERBLWeapon::ContactTaser));
    EXPECT_FALSE(RBLWeaponFitsOnly(ERBLWeapon::Pistol, ERBLWeapon::Uzi));
    // The match is one-way. A ranged taser location accepts the contact taser, but a contact taser
    // location does not accept the ranged one. None accepts even the missile launcher, as there is
    // no restriction.
    EXPECT_FALSE(RBLWeaponFitsOnly(ERBLWeapon::ContactTaser, ERBLWeapon::RangedTaser));
    EXPECT_TRUE(RBLWeaponFitsOnly(ERBLWeapon::None, ERBLWeapon::MissileLauncher));
    EXPECT_TRUE(RBLWeaponFitsOnly(ERBLWeapon::Star, ERBLWeapon::Star));
}

TEST(RunRules, RunThemesOfExampleSeeds)
{
    using T = ERBLTheme;
    std::vector<ERBLTheme> Themes = {T::Mall};
    RBLRunThemes(1, Themes);
    // The exact order is pinned, so altering how the seed is turned into draws would change the
    // runs that existing seeds produce.
    EXPECT_EQ(Themes, (std::vector<ERBLTheme>{T::House, T::Hospital, T::Mall, T::Office, T::Warehouse}));
    RBLRunThemes(7, Themes);
    EXPECT_EQ(Themes, (std::vector<ERBLTheme>{T::Military, T::Hospital, T::Highway, T::Mall, T::Office}));

    for (int Seed = -50; Seed < 200; ++Seed)
    {
        RBLRunThemes(Seed, Themes);
        ASSERT_EQ(Themes.size(), 5u);
        // A set drops duplicates, so a size of 5 proves that no theme repeats within a run,
        // including for zero and negative seeds.
        EXPECT_EQ(std::set<ERBLTheme>(Themes.begin(), Themes.end()).size(), 5u) << Seed;
    }
}

TEST(RunRules, FightGagsOfSeedOne)
{
    struct FCase
    {
        int Location;
        ERBLGag Gag;
        int Setup; // -1: not checked (no fight)
    };
    const FCase Cases[] = {{0, ERBLGag::SwordFight, 2},
                           {1, ERBLGag::FistFight, 1},
                           {2, ERBLGag::None, -1},
                           {3, ERBLGag::SwordFight, 0},
                           {4, ERBLGag::None, -1}};
    for (const FCase& Case : Cases)
    {
        // -7 lies outside the setups 0 to 2, so a fight that fails to write its setup cannot pass
        // by chance.
        int Setup = -7;
        EXPECT_EQ(RBLPickFightGag(1, Case.Location, Setup), Case.Gag) << Case.Location;
        if (Case.Setup >= 0)
        {
            EXPECT_EQ(Setup, Case.Setup) << Case.Location;
        }
    }
}

TEST(RunRules, FightGagsOfAnyRun)
{
    for (int Seed = 1; Seed < 300; ++Seed)
    {
        int Setup = 0;
        const ERBLGag First = RBLPickFightGag(Seed, 0, Setup);
        // The opening location never places its fight in setup 0, while the second location may
        // use any of the three.
        EXPECT_TRUE(Setup == 1 || Setup == 2) << Seed;
        const ERBLGag Second = RBLPickFightGag(Seed, 1, Setup);
        EXPECT_TRUE(Setup >= 0 && Setup <= 2) << Seed;
        EXPECT_NE(First, Second);
        EXPECT_TRUE(First == ERBLGag::SwordFight || First == ERBLGag::FistFight);
        int Later = 0;
        for (int Location = 2; Location <= 4; ++Location)
        {
            Later += RBLPickFightGag(Seed, Location, Setup) != ERBLGag::None ? 1 : 0;
        }
        // Locations 2 to 4 share at most one further fight. Seed 1 has its one at location 3.
        EXPECT_LE(Later, 1) << Seed;
    }
}

TEST(RunRules, OnlyWeaponOfSeedOne)
{
    using W = ERBLWeapon;
    struct FCase
    {
        int Level;
        W Kinds[5]; // locations 0..4
    };
    // The level feeds the draw itself instead of adding to earlier picks: location 2 goes from
    // pistol to ranged taser to sniper rifle as the level rises.
    const FCase Cases[] = {
        {0, {W::None, W::None, W::None, W::None, W::None}},
        {1, {W::None, W::None, W::Pistol, W::None, W::None}},
        {3, {W::None, W::Star, W::RangedTaser, W::None, W::None}},
        {5, {W::None, W::Pistol, W::Sniper, W::Bottle, W::None}},
    };
    for (const FCase& Case : Cases)
    {
        for (int Location = 0; Location < 5; ++Location)
        {
            EXPECT_EQ(RBLPickOnlyWeapon(1, Case.Level, Location), Case.Kinds[Location])
                << "level " << Case.Level << " location " << Location;
        }
    }
}

TEST(RunRules, OnlyWeaponLocationCounts)
{
    // The count is half the level rounded up, capped at 3, whatever the seed. The loop goes one
    // location past the five of a run, so a weapon handed out there would break the total.
    const int Expected[] = {0, 1, 1, 2, 2, 3, 3, 3};
    for (int Seed = 1; Seed < 60; ++Seed)
    {
        for (int Level = 0; Level < 8; ++Level)
        {
            int Count = 0;
            for (int Location = 0; Location < 6; ++Location)
            {
                Count += RBLPickOnlyWeapon(Seed, Level, Location) != ERBLWeapon::None ? 1 : 0;
            }
            EXPECT_EQ(Count, Expected[Level]) << Seed << " " << Level;
            EXPECT_EQ(RBLPickOnlyWeapon(Seed, Level, 0), ERBLWeapon::None);
        }
    }
}

TEST(RunRules, SidesByDepth)
{
    struct FCase
    {
        ERBLSide Side;
        int FirstDepth;
    };
    // Front uses -10, below every tested depth, to mean that it is open from the start.
    const FCase Cases[] = {
        {ERBLSide::Front, -10}, {ERBLSide::Left, 2}, {ERBLSide::Right, 2}, {ERBLSide::Behind, 3}, {ERBLSide::Above, 4}};
    for (const FCase& Case : Cases)
    {
        for (int Depth = 0; Depth <= 6; ++Depth)
        {
            EXPECT_EQ(RBLSideAllowedAtDepth(Case.Side, Depth), Depth >= Case.FirstDepth);
        }
    }
    // An unknown side is refused even at a depth where all the real ones are open, unlike the name
    // lookup, which clamps it to "above".
    EXPECT_FALSE(RBLSideAllowedAtDepth(static_cast<ERBLSide>(9), 5));
}
