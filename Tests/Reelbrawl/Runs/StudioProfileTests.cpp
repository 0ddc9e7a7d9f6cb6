// The studio profile: its file, the rules of loading it, upgrades, heat choices and booked runs.
#include "RunsTestGame.h"
#include "World/MapData.h"

#include "Runs/RBLStudioUpgrade.h"

#include "Core/FileUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
// Boots with a profile file already in place.
std::function<void(const std::string&)> WithProfile(const std::string& Text)
{
    // The text is captured by value because the returned function runs later, when the game boots,
    // and the string passed in may be a temporary that is gone by then.
    return [Text](const std::string& Saved) { RunsTestWrite(Saved + "/Studio/profile.json", Text); };
}

// These values are chosen so that loading leaves them alone: heat 3 holds neither bit 4 nor bit 8,
// which two completed runs force, and highestRun is not below runsCompleted. A value that loading
// clamps or masks would break the read-back comparison.
void SetKnownState(URBLStudioSubsystem& Studio)
{
    Studio.points = 125;
    Studio.lifetimePoints = 480;
    Studio.heat = 3;
    Studio.runsStarted = 4;
    Studio.runsCompleted = 2;
    Studio.bestScore = 9100;
    Studio.deepest = 5;
    Studio.highestRun = 2;
    Studio.levels = {2, 1, 0, 1, 0, 0, 1, 0, 2};
    // The keys are deliberately out of sorted order, so a save or load that sorts them would fail
    // the comparisons below.
    Studio.bests = {{"999/0", 100}, {"123456/5/u3/r2", 9100}};
}

TEST(StudioProfile, KnownStateIsWrittenByteForByteAndReadsBackEqual)
{
    const std::string Expected = RunsTestFixture("StudioKnown.json");
    ASSERT_FALSE(Expected.empty());
    {
        // The inner block ends this game before the second one boots, so the second gets its state
        // from the profile text alone.
        FRunsTestGame Game;
        URBLStudioSubsystem* Studio = Game.Studio();
        ASSERT_NE(Studio, nullptr);
        SetKnownState(*Studio);
        ASSERT_TRUE(Studio->Save());
        EXPECT_EQ(RunsTestRead(Game.ProfilePath()), Expected);
        // A successful save may leave no .tmp file beside the profile.
        EXPECT_FALSE(FFileUtil::Exists(Game.ProfilePath() + ".tmp"));
    }
    FRunsTestGame Game(std::string(), WithProfile(Expected));
    const URBLStudioSubsystem* Studio = Game.Studio();
    EXPECT_EQ(Studio->points, 125);
    EXPECT_EQ(Studio->lifetimePoints, 480);
    EXPECT_EQ(Studio->heat, 3);
    EXPECT_EQ(Studio->runsStarted, 4);
    EXPECT_EQ(Studio->runsCompleted, 2);
    EXPECT_EQ(Studio->bestScore, 9100);
    EXPECT_EQ(Studio->deepest, 5);
    EXPECT_EQ(Studio->highestRun, 2);
    EXPECT_EQ(Studio->levels, (std::vector<int32_t>{2, 1, 0, 1, 0, 0, 1, 0, 2}));
    EXPECT_EQ(Studio->bests, (std::vector<std::pair<std::string, int32_t>>{{"999/0", 100}, {"123456/5/u3/r2", 9100}}));
    // Writing the loaded state again must give the same text, which also covers the order of the
    // best scores.
    EXPECT_EQ(Studio->MakeProfileJson(), Expected);
}

TEST(StudioProfile, FreshStudioStartsAtZeroAndItsFirstSaveHasEmptyBests)
{
    FRunsTestGame Game;
    URBLStudioSubsystem* Studio = Game.Studio();
    // Booting alone writes nothing. The first file comes from NoteRunStarted below, which saves at
    // once.
    EXPECT_FALSE(FFileUtil::Exists(Game.ProfilePath()));
    EXPECT_EQ(Studio->levels, std::vector<int32_t>(9, 0));
    Studio->NoteRunStarted();
    EXPECT_EQ(RunsTestRead(Game.ProfilePath()), RunsTestFixture("StudioFirstRun.json"));
}

TEST(StudioProfile, UnreadableProfileLeavesAZeroStudio)
{
    // The cases are an empty file, text that is not JSON, a root that is an array and an object
    // cut off before its closing brace. The last one already contains points 5, and none of it may
    // reach the studio.
    for (const char* Text : {"", "not json", "[1, 2]", "{\"points\": 5"})
    {
        FRunsTestGame Game(std::string(), WithProfile(Text));
        EXPECT_EQ(Game.Studio()->points, 0) << Text;
        EXPECT_FALSE(Game.Studio()->Load()) << Text;
    }
}

TEST(StudioProfile, LoadClampsAndKeepsWhatAPartialProfileHas)
{
    // Fractions round to the nearest whole number: 7.5 gives 8, 99.5 gives 100 and 10.49 gives 10.
    // Levels are held between 0 and the row's maximum, so reels 5 becomes 2 and stunts -2 becomes
    // 0. The best score that is a string is dropped without failing the load, and highestRun 1 is
    // raised to the 3 completed runs.
    FRunsTestGame Game(std::string(), WithProfile("{\"runsCompleted\": 3, \"highestRun\": 1, \"points\": 7.5,"
                                                  " \"upgrades\": {\"reels\": 5, \"stunts\": -2},"
                                                  " \"bests\": {\"1/0\": 99.5, \"2/0\": 10.49, \"3/0\": \"x\"}}"));
    const URBLStudioSubsystem* Studio = Game.Studio();
    EXPECT_EQ(Studio->runsCompleted, 3);
    EXPECT_EQ(Studio->highestRun, 3);
    EXPECT_EQ(Studio->points, 8);
    EXPECT_EQ(Studio->GetLevel("reels"), 2);
    EXPECT_EQ(Studio->GetLevel("stunts"), 0);
    EXPECT_EQ(Studio->bests, (std::vector<std::pair<std::string, int32_t>>{{"1/0", 100}, {"2/0", 10}}));
}

TEST(StudioProfile, MissingKeysLeaveMembersAsTheyWere)
{
    // Load works on top of the state in memory and does not reset it first. Code that wants a
    // clean studio can't get one by loading a partial file.
    FRunsTestGame Game;
    URBLStudioSubsystem* Studio = Game.Studio();
    Studio->points = 40;
    Studio->deepest = 3;
    Studio->levels[0] = 1;
    RunsTestWrite(Game.ProfilePath(), "{\"deepest\": 4}");
    ASSERT_TRUE(Studio->Load());
    EXPECT_EQ(Studio->points, 40);
    EXPECT_EQ(Studio->deepest, 4);
    EXPECT_EQ(Studio->GetLevel("reels"), 1); // no "upgrades" object: levels unchanged
}

TEST(StudioProfile, ChosenHeatLosesBitsTheRunLevelForcesAndAnythingAboveTheCeiling)
{
    // Run level 2 forces 4 and 8; 16 and 1 stay (heat level 2, the ceiling is 6). A fresh studio
    // may choose up to level 2: TOUGH CROWD and LAST STAND (4) is too much.
    struct FCase
    {
        const char* Profile;
        int32_t Heat;
    };
    // A choice above the ceiling is dropped whole, not trimmed: 34 is 32 + 2 and becomes 0,
    // although 2 alone would fit. In 65 the 64 is no heat bit, so only the 1 is left, and that is
    // within the ceiling.
    const FCase Cases[] = {
        {"{\"runsCompleted\": 2, \"heat\": 29}", 17},
        {"{\"heat\": 34}", 0},
        {"{\"heat\": 65}", 1},
    };
    for (const FCase& Case : Cases)
    {
        FRunsTestGame Game(std::string(), WithProfile(Case.Profile));
        EXPECT_EQ(Game.Studio()->heat, Case.Heat) << Case.Profile;
    }
}

// The cases fit a base of 2, plus 2 for each completed run, plus 2 once the best score reaches
// 8000, held at 8. One run with 8000 points gives 2 + 2 + 2 = 6, and 40 runs still give 8.
TEST(StudioProfile, MaxHeatFollowsRunsAndBestScore)
{
    FRunsTestGame Game;
    URBLStudioSubsystem* Studio = Game.Studio();
    struct FCase
    {
        int32_t RunsCompleted;
        int32_t BestScore;
        int32_t MaxHeat;
    };
    const FCase Cases[] = {{0, 0, 2}, {0, 7999, 2}, {0, 8000, 4}, {1, 8000, 6}, {1, 100, 4}, {3, 0, 8}, {40, 0, 8}};
    for (const FCase& Case : Cases)
    {
        // The members are set directly, and GetMaxHeat has to follow them without a load or a
        // recorded result in between.
        Studio->runsCompleted = Case.RunsCompleted;
        Studio->bestScore = Case.BestScore;
        EXPECT_EQ(Studio->GetMaxHeat(), Case.MaxHeat) << Case.RunsCompleted << " " << Case.BestScore;
    }
}

TEST(StudioProfile, ToggleHeatBitRespectsForcedBitsAndTheCeiling)
{
    FRunsTestGame Game;
    URBLStudioSubsystem* Studio = Game.Studio();
    EXPECT_TRUE(Studio->ToggleHeatBit(2)); // level 2, the fresh ceiling
    EXPECT_EQ(Studio->heat, 2);
    // Bit 2 weighs two levels and bit 1 weighs one, so both together make 3, above the fresh
    // ceiling of 2. A refused toggle leaves the heat as it was.
    EXPECT_FALSE(Studio->ToggleHeatBit(1)); // would be level 3
    EXPECT_EQ(Studio->heat, 2);
    EXPECT_TRUE(Studio->ToggleHeatBit(2)); // switching off is always allowed
    EXPECT_EQ(Studio->heat, 0);
    // A toggle that succeeds is saved at once, so the file already shows the heat switched off.
    EXPECT_NE(RunsTestRead(Game.ProfilePath()).find("\"heat\": 0"), std::string::npos);

    Studio->runsCompleted = 1; // forces HEAVY HITTERS (4)
    EXPECT_FALSE(Studio->ToggleHeatBit(4));
    EXPECT_EQ(Studio->heat, 0);
}

TEST(StudioProfile, ToggleHeatBitRefusesValuesThatAreNoHeatBit)
{
    FRunsTestGame Game;
    URBLStudioSubsystem* Studio = Game.Studio();
    Studio->runsCompleted = 2; // ceiling 6, forced 4 | 8
    Studio->heat = 1;
    // Only a single bit from 1 to 32 counts as a heat bit. 3, 17 and 48 combine two bits, 64 and
    // above lie past the last one, and zero and negative values are refused too.
    for (const int32_t Bit : {0, 3, 17, 48, 64, 128, -1, -32, 0x40000000})
    {
        EXPECT_FALSE(Studio->ToggleHeatBit(Bit)) << Bit;
        EXPECT_EQ(Studio->heat, 1) << Bit;
    }
    // The heat of 1 was set in memory only, so a file here would mean that a refused toggle had
    // saved.
    EXPECT_FALSE(FFileUtil::Exists(Game.ProfilePath()));
    // Bit 16 is not forced and brings the heat to level 2 of 6, so it is accepted: 1 + 16 = 17.
    EXPECT_TRUE(Studio->ToggleHeatBit(16));
    EXPECT_EQ(Studio->heat, 17);
}

TEST(StudioProfile, BestKeys)
{
    struct FCase
    {
        int32_t Seed, Heat, Unlocks, RunLevel;
        const char* Key;
    };
    // Seed and heat are always in the key. The unlock part appears only when it is not 0 and the
    // run level part only when it is above 0, with the level held at 6, so 8 gives r6 and -1 gives
    // nothing.
    const FCase Cases[] = {
        {123456, 5, 0, 0, "123456/5"}, {123456, 5, 3, 8, "123456/5/u3/r6"},
        {7, 0, 0, 1, "7/0/r1"},        {7, 63, 4, 6, "7/63/u4/r6"},
        {7, 2, 1, -1, "7/2/u1"},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(URBLStudioSubsystem::MakeBestKey(Case.Seed, Case.Heat, Case.Unlocks, Case.RunLevel), Case.Key);
    }
}

TEST(StudioProfile, BuyingLongerReels)
{
    FRunsTestGame Game;
    URBLStudioSubsystem* Studio = Game.Studio();
    Studio->points = 129;
    // Each purchase takes the cost of the next level: 129 - 40 leaves 89, one short of the 90 for
    // level two.
    EXPECT_EQ(Studio->GetNextCost(0), 40);
    EXPECT_TRUE(Studio->Buy(0));
    EXPECT_EQ(Studio->points, 89);
    EXPECT_EQ(Studio->GetNextCost(0), 90);
    EXPECT_FALSE(Studio->Buy(0)); // 89 < 90
    Studio->points = 90;
    EXPECT_TRUE(Studio->Buy(0));
    EXPECT_EQ(Studio->points, 0);
    // Upgrade ids are looked up without regard to case.
    EXPECT_EQ(Studio->GetLevel("REELS"), 2);
    Studio->points = 500;
    EXPECT_FALSE(Studio->Buy(0));
    // At the highest level the next cost is -1, and Buy refuses and takes nothing however many
    // points there are.
    EXPECT_EQ(Studio->GetNextCost(0), -1);
    EXPECT_EQ(Studio->points, 500);
    // Spending does not touch the lifetime total, and the points set directly above never entered
    // it.
    EXPECT_EQ(Studio->lifetimePoints, 0);
    EXPECT_NE(RunsTestRead(Game.ProfilePath()).find("\"reels\": 2"), std::string::npos);
}

TEST(StudioProfile, OutOfRangeUpgradesAreRefusedOrClamped)
{
    FRunsTestGame Game;
    URBLStudioSubsystem* Studio = Game.Studio();
    Studio->points = 1000;
    // -1 and 9 lie just outside the nine rows, 0 to 8. Costs and purchases refuse such an index,
    // while GetUpgrade below clamps it to the first or last row and so still returns a row.
    for (const int32_t Index : {-1, 9, 100})
    {
        EXPECT_EQ(Studio->GetNextCost(Index), -1);
        EXPECT_FALSE(Studio->Buy(Index));
    }
    EXPECT_EQ(Studio->points, 1000);
    EXPECT_STREQ(Studio->GetUpgrade(-5)->Id, "reels");
    EXPECT_STREQ(Studio->GetUpgrade(42)->Id, "writers");
    EXPECT_EQ(Studio->GetLevel("no such upgrade"), 0);
}

TEST(StudioProfile, UpgradeTable)
{
    // The order of the rows matters beyond display: Studio.levels is indexed by it, and
    // UnlockFlags below relies on 7 being secondunit and 8 being writers.
    const char* Ids[9] = {"reels",   "stunts", "casting",    "props",  "effects",
                          "armoury", "scout",  "secondunit", "writers"};
    int32_t Total = 0;
    for (int32_t Index = 0; Index < 9; ++Index)
    {
        const FRBLStudioUpgrade* Row = RBLGetStudioUpgrade(Index);
        EXPECT_STREQ(Row->Id, Ids[Index]);
        for (int32_t Level = 0; Level < Row->MaxLevel; ++Level)
        {
            EXPECT_GT(Row->Costs[Level], 0) << Row->Id;
            Total += Row->Costs[Level];
        }
    }
    // Buying every level of every upgrade costs 680 points.
    EXPECT_EQ(Total, 40 + 90 + 60 + 80 + 50 + 50 + 40 + 30 + 70 + 60 + 110);
    EXPECT_STREQ(RBLGetStudioUpgrade(8)->Title, "WRITERS' ROOM");
}

TEST(StudioProfile, AddPointsIgnoresNothingAmounts)
{
    FRunsTestGame Game;
    URBLStudioSubsystem* Studio = Game.Studio();
    Studio->AddPoints(0);
    Studio->AddPoints(-20);
    EXPECT_EQ(Studio->points, 0);
    // Amounts of zero or less return without saving, so there is still no file.
    EXPECT_FALSE(FFileUtil::Exists(Game.ProfilePath()));
    Studio->AddPoints(33);
    EXPECT_EQ(Studio->points, 33);
    EXPECT_EQ(Studio->lifetimePoints, 33);
    EXPECT_TRUE(FFileUtil::Exists(Game.ProfilePath()));
}

TEST(StudioProfile, UnlockFlags)
{
    FRunsTestGame Game;
    URBLStudioSubsystem* Studio = Game.Studio();
    struct FCase
    {
        int32_t SecondUnit, Writers, Flags;
    };
    // Second unit sets flag 1. The first writers level sets 2 and the second adds 4, so level 2
    // gives 6, and with second unit 7.
    for (const FCase& Case : {FCase{0, 0, 0}, FCase{1, 0, 1}, FCase{0, 1, 2}, FCase{0, 2, 6}, FCase{1, 2, 7}})
    {
        Studio->levels[7] = Case.SecondUnit;
        Studio->levels[8] = Case.Writers;
        EXPECT_EQ(Studio->GetUnlockFlags(), Case.Flags);
    }
}

TEST(StudioProfile, RecordResultKeepsTheBestAndCountsCompletedRuns)
{
    FRunsTestGame Game;
    URBLStudioSubsystem* Studio = Game.Studio();
    Studio->heat = 4 | 1;
    // The arguments are seed, heat, unlocks, score, completed, depth and run level. The heat is
    // passed in for the key, apart from the studio's own heat, which this call changes.
    EXPECT_TRUE(Studio->RecordResult(42, 5, 0, 9000, true, 5, 0));
    EXPECT_EQ(Studio->runsCompleted, 1);
    EXPECT_EQ(Studio->highestRun, 1);
    EXPECT_EQ(Studio->heat, 1); // run level 1 forces HEAVY HITTERS from now on
    EXPECT_EQ(Studio->bestScore, 9000);
    EXPECT_EQ(Studio->deepest, 5);

    // A lower score in an unfinished run returns false and lowers nothing: best score, depth and
    // the stored entry all stay.
    EXPECT_FALSE(Studio->RecordResult(42, 5, 0, 8000, false, 2, 0));
    EXPECT_EQ(Studio->runsCompleted, 1);
    EXPECT_EQ(Studio->bestScore, 9000);
    EXPECT_EQ(Studio->deepest, 5);
    EXPECT_EQ(Studio->bests, (std::vector<std::pair<std::string, int32_t>>{{"42/5", 9000}}));

    EXPECT_TRUE(Studio->RecordResult(42, 5, 2, 1, false, 0, 3));  // a new key
    EXPECT_FALSE(Studio->RecordResult(43, 0, 0, 0, false, 0, 0)); // 0 is no new best
    // The zero score returned false but still got an entry of its own, hence three.
    EXPECT_EQ(Studio->bests.size(), 3u);
    EXPECT_EQ(Studio->bests[1].first, "42/5/u2/r3");
    EXPECT_NE(RunsTestRead(Game.ProfilePath()).find("\"42/5/u2/r3\": 1"), std::string::npos);
}

TEST(StudioProfile, GetFindsTheStudioThroughAnyObjectOfTheWorld)
{
    FRunsTestGame Game;
    // Null is a valid argument and gives null.
    EXPECT_EQ(URBLStudioSubsystem::Get(nullptr), nullptr);
    ASSERT_TRUE(Game.World().OpenMap(FMapData{}));
    EXPECT_EQ(URBLStudioSubsystem::Get(Game.World().GetWorld()), Game.Studio());
    EXPECT_EQ(URBLRunSubsystem::Get(Game.World().GetWorld()), Game.Run());
}
} // namespace
