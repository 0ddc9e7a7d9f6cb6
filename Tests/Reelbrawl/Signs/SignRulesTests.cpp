/*
 * Pins down the plain functions behind the signs: how a style is chosen, how a label is split into
 * parts, which atlas cell an id shows, and what the drawn atlas contains. No world is needed,
 * since each call depends on its arguments alone. Most tests run a table of cases through one
 * function and add the failing case to the message. The atlas test builds on the icon mapping,
 * using it to find the cells that must hold a picture.
 */
#include "SceneFlow/RBLSignIcons.h"
#include "SceneFlow/RBLSignStyle.h"

#include <gtest/gtest.h>

#include <string>

TEST(SignStyle, AutomaticChoice)
{
    struct FCase
    {
        int32_t Id;
        bool bEnabled;
        float Width;
        float Height;
        float TextSize;
        ERBLSignStyle Expected;
    };
    // Order matters in these rows. Id 34 is a track whether enabled or not. Then, for enabled
    // signs, the primary list comes before the tile shape, and Button is what remains. Disabled
    // signs with an id become Disabled, even id 1 from the primary list. Disabled signs with id 0
    // are split by width and text size: 2 cm wide is still a marker and 3 cm is not, while text of
    // 7.9 makes a title and 7.8 a card.
    const FCase Cases[] = {
        {34, true, 76.f, 26.f, 2.8f, ERBLSignStyle::Track},     {34, false, 76.f, 26.f, 2.8f, ERBLSignStyle::Track},
        {1, true, 104.f, 15.f, 6.5f, ERBLSignStyle::Primary},   {39, true, 46.f, 11.5f, 3.3f, ERBLSignStyle::Primary},
        {41, true, 104.f, 15.f, 5.2f, ERBLSignStyle::Primary},  {43, true, 86.f, 14.f, 5.f, ERBLSignStyle::Primary},
        {700, true, 104.f, 15.f, 6.5f, ERBLSignStyle::Primary}, {710, true, 104.f, 15.f, 5.6f, ERBLSignStyle::Primary},
        {739, true, 80.f, 15.f, 5.5f, ERBLSignStyle::Primary},  {771, true, 46.f, 15.f, 5.5f, ERBLSignStyle::Primary},
        {39, true, 20.f, 15.f, 3.f, ERBLSignStyle::Primary}, // the primary list wins over the Tile shape
        {5, true, 30.f, 14.f, 5.f, ERBLSignStyle::Tile},     // 30 <= 30.8
        {5, true, 31.f, 14.f, 5.f, ERBLSignStyle::Button},      {0, true, 20.f, 14.f, 5.f, ERBLSignStyle::Tile},
        {5, false, 104.f, 15.f, 6.5f, ERBLSignStyle::Disabled}, {1, false, 104.f, 15.f, 6.5f, ERBLSignStyle::Disabled},
        {0, false, 2.f, 15.f, 5.f, ERBLSignStyle::Marker},      {0, false, 0.9f, 15.f, 5.f, ERBLSignStyle::Marker},
        {0, false, 3.f, 15.f, 8.f, ERBLSignStyle::Title},       {0, false, 3.f, 15.f, 7.9f, ERBLSignStyle::Title},
        {0, false, 3.f, 15.f, 7.8f, ERBLSignStyle::Card},       {0, false, 176.f, 6.4f, 4.6f, ERBLSignStyle::Card},
    };
    for (const FCase& C : Cases)
    {
        EXPECT_EQ(RBLResolveSignStyle(ERBLSignStyle::Auto, C.Id, C.bEnabled, C.Width, C.Height, C.TextSize), C.Expected)
            << "id " << C.Id << " enabled " << C.bEnabled << " " << C.Width << " x " << C.Height << " text "
            << C.TextSize;
    }
    // A chosen style is kept whatever the sign.
    EXPECT_EQ(RBLResolveSignStyle(ERBLSignStyle::Reel, 34, false, -26.f, 26.f, 1.f), ERBLSignStyle::Reel);
    EXPECT_EQ(RBLResolveSignStyle(ERBLSignStyle::Field, 1, true, 104.f, 15.f, 5.f), ERBLSignStyle::Field);
}

TEST(SignStyle, LabelGrammar)
{
    // Toggle is 1 for on, 0 for off and -1 for a label without a switch. bHeading is set when the
    // first line ends in a colon and more text follows below it.
    struct FCase
    {
        const char* Label;
        const char* Main;
        const char* Sub;
        const char* Value;
        float Toggle;
        bool bHeading;
    };
    // A value follows a colon or stands in closing brackets. An unclosed bracket stays in the
    // label, and the colon is tried first, so "LOOK:  NOIR  (B)" keeps "(B)" inside its value. A
    // switch word is matched in any case. With both a leading [ON] and a trailing OFF, the
    // trailing one wins. "[ONE]" is removed and reads as 0, while "[MAYBE]" is left in place. Line
    // breaks after the first stay inside the second text.
    const FCase Cases[] = {
        {"OPTIONS", "OPTIONS", "", "", -1.f, false},
        {"VOLUME:  80%", "VOLUME", "", "80%", -1.f, false},
        {"BLOOD:  ON", "BLOOD", "", "", 1.f, false},
        {"BLOOD:  OFF", "BLOOD", "", "", 0.f, false},
        {"HIT FLASH:  on", "HIT FLASH", "", "", 1.f, false},
        {"HEAT RUN  (3)", "HEAT RUN", "", "3", -1.f, false},
        {"FASTER   (2x)", "FASTER", "", "2x", -1.f, false},
        {"NEW RUN  (No. 4)", "NEW RUN", "", "No. 4", -1.f, false},
        {"HEAT RUN  (3", "HEAT RUN  (3", "", "", -1.f, false},
        {"LOOK:  NOIR  (B)", "LOOK", "", "NOIR  (B)", -1.f, false},
        {"[ON]  SHIFT", "SHIFT", "", "", 1.f, false},
        {"[OFF]  SHIFT", "SHIFT", "", "", 0.f, false},
        {"[OFF] SOUND", "SOUND", "", "", 0.f, false},
        {"[on] X", "X", "", "", 1.f, false},
        {"[ONE] X", "X", "", "", 0.f, false},
        {"[MAYBE] X", "[MAYBE] X", "", "", -1.f, false},
        {"CAM 2 LENS:\nWIDE 18mm", "CAM 2 LENS", "WIDE 18mm", "", -1.f, true},
        {"EFFECT:  \nDUST", "EFFECT", "DUST", "", -1.f, true},
        {"AUTO\ncameras, cuts, slow motion", "AUTO", "cameras, cuts, slow motion", "", -1.f, false},
        {"SERVICE:  RUNWAY\ngen-4", "SERVICE", "gen-4", "RUNWAY", -1.f, false},
        {"DIRECTOR'S CHALLENGE\nline one\nline two", "DIRECTOR'S CHALLENGE", "line one\nline two", "", -1.f, false},
        {"[ON]  BLOOD:  OFF", "BLOOD", "", "", 0.f, false},
        {"", "", "", "", -1.f, false},
    };
    for (const FCase& C : Cases)
    {
        const FRBLSignLabel L = RBLParseSignLabel(C.Label);
        EXPECT_EQ(L.Label, C.Main) << C.Label;
        EXPECT_EQ(L.SubText, C.Sub) << C.Label;
        EXPECT_EQ(L.Value, C.Value) << C.Label;
        EXPECT_EQ(L.Toggle, C.Toggle) << C.Label;
        EXPECT_EQ(L.bHeadingForm, C.bHeading) << C.Label;
    }
}

TEST(SignStyle, CardForm)
{
    std::string Title;
    std::string Body;
    std::string Footer;
    // Starts at -1 so that a count the parser never wrote cannot pass for a real one.
    int32_t BodyLines = -1;
    // The blank line is dropped: it appears neither in the body nor in the count, which is 2.
    ASSERT_TRUE(RBLParseCardLabel("RUN 3\nThe crew is tired.\n\nThe film is short.\nTAP TO START", &Title, &Body,
                                  &Footer, &BodyLines));
    EXPECT_EQ(Title, "RUN 3");
    EXPECT_EQ(Body, "The crew is tired.\nThe film is short.");
    EXPECT_EQ(Footer, "TAP TO START");
    EXPECT_EQ(BodyLines, 2);

    // Without an all-caps last line every line after the title is body; any line break counts.
    ASSERT_TRUE(RBLParseCardLabel("HEAT\r\none\rtwo\nthree", &Title, &Body, &Footer, &BodyLines));
    EXPECT_EQ(Title, "HEAT");
    EXPECT_EQ(Body, "one\ntwo\nthree");
    EXPECT_EQ(Footer, "");
    EXPECT_EQ(BodyLines, 3);

    // Null outputs are allowed.
    EXPECT_TRUE(RBLParseCardLabel("A\nb\nc\nD", nullptr, nullptr, nullptr, nullptr));

    // Plain labels: three lines, a lowercase first line, a first line without letters.
    Title = "untouched";
    // A rejected label must leave the outputs as they were, which the marker text in Title shows.
    EXPECT_FALSE(RBLParseCardLabel("TITLE\nbody\nFOOTER", &Title, &Body, &Footer, &BodyLines));
    EXPECT_EQ(Title, "untouched");
    EXPECT_FALSE(RBLParseCardLabel("Title\nbody\nmore\nFOOTER", nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(RBLParseCardLabel("123\nbody\nmore\nFOOTER", nullptr, nullptr, nullptr, nullptr));
    // Blank lines do not count towards the four a card needs: only two lines here have text.
    EXPECT_FALSE(RBLParseCardLabel("TITLE\n\n\nbody\n\n", nullptr, nullptr, nullptr, nullptr));
}

TEST(SignStyle, CapsAndInset)
{
    EXPECT_TRUE(RBLIsAllCaps("RUN 3 - HEAT!"));
    EXPECT_FALSE(RBLIsAllCaps("Run 3"));
    // At least one letter is required. Digits and punctuation are ignored beside letters but do
    // not make a text all caps by themselves, and neither does an empty string.
    EXPECT_FALSE(RBLIsAllCaps("123 ..."));
    EXPECT_FALSE(RBLIsAllCaps(""));

    // A title gets a thin inset of its own. The other results fit 0.4 of the height held between
    // 2.5 and 6: height 10 gives 4 and 15 gives exactly 6, while 5 would give 2 and is raised to
    // 2.5, and 181 would give 72.4 and is cut to 6.
    EXPECT_FLOAT_EQ(RBLSignInset(ERBLSignStyle::Title, 26.f), 0.5f);
    EXPECT_FLOAT_EQ(RBLSignInset(ERBLSignStyle::Button, 15.f), 6.f);
    EXPECT_FLOAT_EQ(RBLSignInset(ERBLSignStyle::Button, 10.f), 4.f);
    EXPECT_FLOAT_EQ(RBLSignInset(ERBLSignStyle::Card, 5.f), 2.5f);
    EXPECT_FLOAT_EQ(RBLSignInset(ERBLSignStyle::Backdrop, 181.f), 6.f);
}

TEST(SignIcons, CellsById)
{
    struct FCase
    {
        int32_t Id;
        int32_t Cell;
    };
    // Ranges are tested at their ends and just outside them: 740 and 759 share cell 46, while 760
    // has no icon. Several ids may share a cell, as 41, 908 and 913 do, and single ids can sit
    // between gaps, such as 600 with nothing at 599 or 601. Id 20 is absent because its cell
    // depends on the label.
    const FCase Cases[] = {
        {1, 0},
        {45, 0},
        {499, 0},
        {700, 0},
        {771, 0},
        {40, 1},
        {701, 1},
        {702, 2},
        {703, 3},
        {730, 3},
        {739, 3},
        {704, 4},
        {5, 5},
        {6, 6},
        {7, 7},
        {11, 8},
        {16, 13},
        {600, 14},
        {17, 15},
        {2, 16},
        {30, 16},
        {3, 17},
        {4, 18},
        {511, 19},
        {510, 20},
        {41, 21},
        {908, 21},
        {913, 21},
        {18, 22},
        {28, 22},
        {19, 23},
        {503, 23},
        {910, 23},
        {8, 24},
        {43, 25},
        {710, 25},
        {712, 28},
        {909, 28},
        {29, 30},
        {36, 31},
        {25, 32},
        {39, 33},
        {22, 34},
        {21, 35},
        {23, 36},
        {24, 37},
        {31, 39},
        {900, 39},
        {907, 39},
        {33, 40},
        {902, 40},
        {32, 41},
        {27, 42},
        {906, 42},
        {960, 42},
        {969, 42},
        {37, 45},
        {740, 46},
        {759, 46},
        {720, 47},
        {729, 47},
        {9, 48},
        {10, 49},
        {500, 50},
        {42, 51},
        {504, 51},
        {901, 51},
        {501, 52},
        {502, 53},
        {505, 54},
        {903, 54},
        {44, 55},
        {38, 56},
        {35, 57},
        {711, 58},
        {26, 60},
        {770, 60},
        {905, 60},
        {970, 60},
        {979, 60},
        {904, 61},
        {950, 61},
        {959, 61},
        {780, 62},
        {819, 62},
        {930, 63},
        {940, 63},
        {949, 63},
        // No icon.
        {0, -1},
        {34, -1},
        {520, -1},
        {599, -1},
        {760, -1},
        {769, -1},
        {911, -1},
        {912, -1},
        {-1, -1},
        {820, -1},
        {1000, -1},
        {980, -1},
        {601, -1},
        {20000, -1},
    };
    for (const FCase& C : Cases)
    {
        // The fixed label shows that these cells come from the id alone.
        EXPECT_EQ(RBLButtonIconForId(C.Id, "LABEL"), C.Cell) << "id " << C.Id;
    }
}

TEST(SignIcons, PlayOrPause)
{
    EXPECT_EQ(RBLButtonIconForId(20, "PAUSE"), 38);
    // Case is ignored and further text is allowed, but the whole word is needed: "PAUS" falls back
    // to the play icon, as does an empty label.
    EXPECT_EQ(RBLButtonIconForId(20, "pAuSe now"), 38);
    EXPECT_EQ(RBLButtonIconForId(20, "PLAY"), 1);
    EXPECT_EQ(RBLButtonIconForId(20, "PAUS"), 1);
    EXPECT_EQ(RBLButtonIconForId(20, ""), 1);
    // The label only matters for id 20.
    EXPECT_EQ(RBLButtonIconForId(21, "PAUSE"), 35);
}

TEST(SignIcons, AtlasHasAPictureInEveryUsedCell)
{
    const std::vector<FColor> Atlas = RBLDrawSignIconAtlas();
    // Must hold before anything is indexed below, since a shorter atlas would be read past its
    // end.
    ASSERT_EQ(Atlas.size(), static_cast<size_t>(RBLSignIconAtlasPixels * RBLSignIconAtlasPixels));
    // Counts the texels of one cell that are more than half opaque. The atlas is stored row by
    // row, so the remainder of the cell number gives the column, the quotient gives the row, and
    // both are scaled to texels.
    auto Coverage = [&](int32_t Cell)
    {
        int32_t Covered = 0;
        const int32_t X0 = (Cell % RBLSignIconCellsPerRow) * RBLSignIconCellPixels;
        const int32_t Y0 = (Cell / RBLSignIconCellsPerRow) * RBLSignIconCellPixels;
        for (int32_t Y = 0; Y < RBLSignIconCellPixels; ++Y)
        {
            for (int32_t X = 0; X < RBLSignIconCellPixels; ++X)
            {
                Covered += Atlas[static_cast<size_t>(Y0 + Y) * RBLSignIconAtlasPixels + X0 + X].A > 127 ? 1 : 0;
            }
        }
        return Covered;
    };
    // Every cell that some id shows draws a picture that neither vanishes nor fills its cell.
    for (int32_t Id = 0; Id < 1000; ++Id)
    {
        // Passing "PLAY" makes id 20 give cell 1, so the pause picture in cell 38 is checked
        // separately after the loop. Ids without an icon return -1 and are skipped, which also
        // keeps negative cells out of Coverage.
        const int32_t Cell = RBLButtonIconForId(Id, "PLAY");
        if (Cell >= 0)
        {
            const int32_t Covered = Coverage(Cell);
            // The lower limit catches a cell left empty or nearly so, the upper one a cell painted
            // almost solid.
            EXPECT_GT(Covered, 200) << "cell " << Cell;
            EXPECT_LT(Covered, 3600) << "cell " << Cell;
        }
    }
    EXPECT_GT(Coverage(38), 300);
    // The border texels stay clear, so filtering never bleeds between cells.
    for (int32_t I = 0; I < RBLSignIconAtlasPixels; ++I)
    {
        for (int32_t Line = 0; Line < RBLSignIconAtlasPixels; Line += RBLSignIconCellPixels)
        {
            EXPECT_EQ(Atlas[static_cast<size_t>(Line) * RBLSignIconAtlasPixels + I].A, 0);
            EXPECT_EQ(Atlas[static_cast<size_t>(I) * RBLSignIconAtlasPixels + Line].A, 0);
        }
    }
}
