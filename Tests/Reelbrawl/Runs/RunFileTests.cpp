// The run state and its files: starting, saving, loading, continuing, stepping and ending runs.
#include "RunsTestGame.h"

#include "Locations/RBLPlanVocabulary.h"
#include "Locations/RBLRunRules.h"
#include "Runs/RBLRunItem.h"

#include "Core/FileUtil.h"
#include "World/MapData.h"
#include "World/MapFile.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace
{
// Run->themes holds bytes while RBLRunThemes fills a vector of the enum, so the values are copied
// out bytewise. One byte is read per theme, which is right only while ERBLTheme is one byte wide.
std::vector<uint8_t> ThemesOf(int32_t Seed)
{
    std::vector<ERBLTheme> Themes;
    RBLRunThemes(Seed, Themes);
    return std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(Themes.data()),
                                reinterpret_cast<const uint8_t*>(Themes.data()) + Themes.size());
}

// The state of the RunMidway fixture.
void SetMidwayState(URBLRunSubsystem& Run)
{
    // These members and RunMidway.json have to change together, because
    // MembersSetByHandMatchTheFixture compares the saved text with the fixture byte for byte.
    Run.active = true;
    Run.id = "20260518_142233_424242";
    Run.seed = 424242;
    Run.heat = 5;
    Run.unlocks = 3;
    Run.runLevel = 2;
    Run.location = 3;
    Run.setup = 1;
    Run.editsLeft = 4;
    Run.bonusHearts = 1;
    Run.squibSpent = true;
    Run.freeMovesNext = true;
    Run.locationChallenges = 1;
    Run.draftPicks = 2;
    Run.pointsEarned = 87;
    // LockDoor appears twice and the ids are not sorted, so the round trip also shows that order
    // and duplicates are kept.
    Run.items = {RBLRunItemIds::LockDoor, 17, RBLRunItemIds::StuntDouble, RBLRunItemIds::LockDoor};
    // Recast has a count of 0 and stands after an item with a higher id. Both must survive: an
    // entry with count 0 is not dropped, and the list is not sorted.
    Run.verbsSpent = {{RBLRunItemIds::LockDoor, 1}, {RBLRunItemIds::Recast, 0}};
    Run.locations = 3;
    Run.setups = 11;
    Run.kills = 58;
    Run.perfect = 2;
    Run.firstTakes = 4;
    Run.efficient = 3;
    Run.fast = 5;
    Run.infights = 6;
    Run.doorsBlocked = 2;
    Run.barrelChains = 1;
    Run.challenges = 1;
    Run.weaponCalls = 2;
    Run.editsSpent = 9;
    Run.takes = 17;
}

// Tests write to this path to plant a run for LoadRun, and read from it to see what SaveRun wrote.
std::string RunFile(const FRunsTestGame& Game, const std::string& Id)
{
    return Game.RunsDir() + "/" + Id + "/run.json";
}

// Each fixture goes from file to members, from members to text and back to a file. Comparing whole
// texts also fixes the order of the keys and the layout, so a change to the format needs new
// fixtures.
TEST(RunFile, KnownStatesAreWrittenByteForByteAndReadBackEqual)
{
    for (const char* Fixture : {"RunMidway.json", "RunEnded.json"})
    {
        const std::string Expected = RunsTestFixture(Fixture);
        ASSERT_FALSE(Expected.empty()) << Fixture;
        FRunsTestGame Game;
        URBLRunSubsystem* Run = Game.Run();
        ASSERT_NE(Run, nullptr);
        // The failed load comes first on purpose: it must not get in the way of the good load that
        // follows.
        EXPECT_FALSE(Run->LoadRun("missing"));

        // SaveRun writes into the folder of the run's id, so each fixture is planted under the id
        // it will be saved to again.
        const std::string Id =
            std::string(Fixture) == "RunMidway.json" ? "20260518_142233_424242" : "20251231_235959_100000";
        RunsTestWrite(RunFile(Game, Id), Expected);
        ASSERT_TRUE(Run->LoadRun(Id)) << Fixture;
        EXPECT_EQ(Run->MakeRunJson(), Expected) << Fixture;
        // The themes depend on the seed alone, so after a load they must equal those worked out
        // from the loaded seed.
        EXPECT_EQ(Run->themes, ThemesOf(Run->seed));

        // Written again from the loaded members: the same bytes, and latest.txt names the run.
        FFileUtil::Delete(RunFile(Game, Id));
        // The planted file is gone by now, so the bytes read below can only come from this save.
        ASSERT_TRUE(Run->SaveRun());
        EXPECT_EQ(RunsTestRead(RunFile(Game, Id)), Expected) << Fixture;
        EXPECT_EQ(RunsTestRead(Game.RunsDir() + "/latest.txt"), Id);
    }
}

TEST(RunFile, MembersSetByHandMatchTheFixture)
{
    FRunsTestGame Game;
    URBLRunSubsystem* Run = Game.Run();
    // No NewRun is needed here: SaveRun works from the members as they stand and uses id for the
    // folder.
    SetMidwayState(*Run);
    ASSERT_TRUE(Run->SaveRun());
    EXPECT_EQ(RunsTestRead(RunFile(Game, Run->id)), RunsTestFixture("RunMidway.json"));

    URBLRunSubsystem* Loaded = Game.Run();
    // The seed is spoiled first, so the last check shows that the load put it back.
    Loaded->seed = 1;
    ASSERT_TRUE(Loaded->LoadRun("20260518_142233_424242"));
    // The item keys in the file turn back into table ids: LockDoor is 2 and StuntDouble is 6.
    EXPECT_EQ(Loaded->items, (std::vector<uint8_t>{2, 17, 6, 2}));
    EXPECT_EQ(Loaded->verbsSpent, (std::vector<std::pair<uint8_t, int32_t>>{{2, 1}, {0, 0}}));
    EXPECT_TRUE(Loaded->squibSpent);
    EXPECT_TRUE(Loaded->freeMovesNext);
    EXPECT_EQ(Loaded->takes, 17);
    EXPECT_EQ(Loaded->seed, 424242);
}

TEST(RunFile, NewRunFromAnExplicitSeed)
{
    FRunsTestGame Game;
    URBLRunSubsystem* Run = Game.Run();
    // Heat 16 leaves the edits at 8. Among the values tried in these tests, it is those with bit 1
    // set that cost two edits.
    ASSERT_TRUE(Run->NewRun(424242, 16));
    EXPECT_TRUE(Run->active);
    EXPECT_FALSE(Run->adhoc);
    EXPECT_EQ(Run->seed, 424242);
    EXPECT_EQ(Run->heat, 16);
    EXPECT_EQ(Run->runLevel, 0);
    EXPECT_EQ(Run->location, 0);
    EXPECT_EQ(Run->setup, 0);
    EXPECT_EQ(Run->editsLeft, 8);
    EXPECT_EQ(Run->bonusHearts, 0);
    EXPECT_EQ(Run->themes, ThemesOf(424242));
    // The id is made of date, time and seed, joined by underscores. It doubles as the folder name,
    // so it holds nothing but digits and underscores.
    EXPECT_TRUE(
        std::regex_match(Run->id, std::regex("20[0-9]{2}[01][0-9][0-3][0-9]_[0-2][0-9][0-5][0-9][0-6][0-9]_424242")))
        << Run->id;
    EXPECT_EQ(RunsTestRead(Game.RunsDir() + "/latest.txt"), Run->id);
    EXPECT_TRUE(FFileUtil::FileExists(RunFile(Game, Run->id)));
    // Starting a run is also booked in the studio, apart from the run's own file.
    EXPECT_EQ(Game.Studio()->runsStarted, 1);

    const FRBLGenParams First = Run->GetLocationParams(0);
    EXPECT_EQ(First.seed, 424242);
    EXPECT_EQ(First.location, 0);
    EXPECT_EQ(static_cast<uint8_t>(First.theme), Run->themes[0]);
    // Depth counts from one while location counts from zero, so location 0 has depth 1 and
    // location 4 has depth 5.
    EXPECT_EQ(First.depth, 1);
    EXPECT_EQ(First.heat, 16);
    EXPECT_EQ(First.shape, -1);
    EXPECT_EQ(Run->GetLocationParams(4).depth, 5);
    EXPECT_EQ(static_cast<uint8_t>(Run->GetLocationParams(4).theme), Run->themes[4]);
    // There are five locations, so index 7 has no theme of its own. The answer is Warehouse, not a
    // read past the end of the themes.
    EXPECT_EQ(Run->GetLocationParams(7).theme, ERBLTheme::Warehouse);
}

TEST(RunFile, NewRunEditsHeartsAndHeatFromTheStudio)
{
    struct FCase
    {
        int32_t Reels, Stunts, RunsCompleted, Heat;
        // The first row of fields is what the studio and the caller put in, and this row is what
        // NewRun must make of it.
        int32_t Edits, Hearts, RunHeat, RunLevel;
    };
    // Edits are 8 plus the reels level, less 2 when the final heat has bit 1. Two reels at heat 1
    // give 8 + 2 - 2 = 8. Three completed runs turn heat 0 into 13, which is 8 + 4 + 1, so 6 edits
    // are left. Heat 255 keeps its six low bits and becomes 63.
    const FCase Cases[] = {
        {0, 0, 0, 0, 8, 0, 0, 0},  {0, 0, 0, 1, 6, 0, 1, 0},  {2, 0, 0, 1, 8, 0, 1, 0},    {1, 1, 0, 2, 9, 1, 2, 0},
        {0, 0, 3, 0, 6, 0, 13, 3}, {2, 1, 6, 0, 8, 1, 63, 6}, {0, 0, 1, 255, 6, 0, 63, 1},
    };
    for (const FCase& Case : Cases)
    {
        FRunsTestGame Game;
        URBLStudioSubsystem* Studio = Game.Studio();
        // The studio's members have to be set before NewRun, which reads them once to fill the
        // run's own members.
        Studio->levels[0] = Case.Reels;
        Studio->levels[1] = Case.Stunts;
        Studio->runsCompleted = Case.RunsCompleted;
        URBLRunSubsystem* Run = Game.Run();
        ASSERT_TRUE(Run->NewRun(77, Case.Heat));
        EXPECT_EQ(Run->editsLeft, Case.Edits) << Case.Reels << " " << Case.RunsCompleted << " " << Case.Heat;
        EXPECT_EQ(Run->bonusHearts, Case.Hearts);
        EXPECT_EQ(Run->heat, Case.RunHeat);
        EXPECT_EQ(Run->runLevel, Case.RunLevel);
    }
}

TEST(RunFile, NewRunWithoutASeedTakesOneFromTheClock)
{
    FRunsTestGame Game;
    URBLRunSubsystem* Run = Game.Run();
    // A seed of 0 means that none was given. The range checked below keeps a seed from the clock
    // at six digits.
    ASSERT_TRUE(Run->NewRun(0, 0));
    EXPECT_GE(Run->seed, 100000);
    EXPECT_LE(Run->seed, 999998);
    EXPECT_TRUE(std::regex_match(Run->id, std::regex("[0-9]{8}_[0-9]{6}_" + std::to_string(Run->seed))));
    // Seed 1 is used as given: the six-digit range holds for clock seeds and not for seeds the
    // caller chooses.
    ASSERT_TRUE(Run->NewRun(1, 0));
    EXPECT_EQ(Run->seed, 1);
}

TEST(RunFile, NewRunWithoutAStudioFallsBack)
{
    // A run made on its own has no game instance and so no studio.
    char Pattern[] = "/tmp/rbl-runs-test-XXXXXX";
    // mkdtemp writes the folder's final name over the X letters, so Pattern has to be an array
    // that can be changed and not a pointer to a literal.
    const std::string Dir = mkdtemp(Pattern);
    // The variable must be set before Initialize, which works out runsFolder from it.
    setenv("RBL_SAVED_DIR", Dir.c_str(), 1);
    URBLRunSubsystem* Run = NewObject<URBLRunSubsystem>();
    FSubsystemCollectionBase NoCollection;
    Run->Initialize(NoCollection);
    EXPECT_EQ(Run->runsFolder, Dir + "/Runs");
    ASSERT_TRUE(Run->NewRun(5, 1));
    // Without a studio there are no upgrades and no completed runs, so this is the plain sum: 8
    // edits less 2 for heat 1.
    EXPECT_EQ(Run->editsLeft, 6);
    EXPECT_EQ(Run->bonusHearts, 0);
    EXPECT_EQ(Run->runLevel, 0);
    EXPECT_EQ(Run->unlocks, 0);
    Run->EndRun(false);
    EXPECT_TRUE(Run->ended);
    // The best score for a seed is kept by the studio, so without one the flag stays false.
    EXPECT_FALSE(Run->newBestForSeed);
    Run->MarkAsGarbage();
    // The environment belongs to the whole process. Left set, the variable would send later tests
    // to the folder that is deleted next.
    unsetenv("RBL_SAVED_DIR");
    FFileUtil::DeleteDirectory(Dir, true);
}

TEST(RunFile, NextLocationStepsToTheEnd)
{
    FRunsTestGame Game;
    URBLRunSubsystem* Run = Game.Run();
    ASSERT_TRUE(Run->NewRun(31337, 0));
    for (int32_t Expected = 1; Expected <= 4; ++Expected)
    {
        // The members that belong to one location are made dirty before each step, so every step
        // has to clear them again and not just the first.
        Run->setup = 3;
        Run->squibSpent = true;
        Run->locationChallenges = 2;
        Run->draftPicks = 1;
        Run->challengeNext = true;
        Run->verbsSpent = {{RBLRunItemIds::Recast, 1}};
        // The flag is raised only for the step into location 2. That step must move it into
        // freeMoves and clear it, and the step into location 3 must switch freeMoves off again.
        Run->freeMovesNext = Expected == 2;
        ASSERT_TRUE(Run->NextLocation());
        EXPECT_EQ(Run->location, Expected);
        EXPECT_EQ(Run->freeMoves, Expected == 2);
        EXPECT_FALSE(Run->freeMovesNext);
        EXPECT_EQ(Run->setup, 0);
        EXPECT_FALSE(Run->squibSpent);
        EXPECT_EQ(Run->locationChallenges, 0);
        EXPECT_EQ(Run->draftPicks, 0);
        EXPECT_FALSE(Run->challengeNext);
        EXPECT_TRUE(Run->verbsSpent.empty());
        // NextLocation saves by itself, after it has stepped: the file already names the new
        // location without a SaveRun here.
        EXPECT_NE(RunsTestRead(RunFile(Game, Run->id)).find("\"location\": " + std::to_string(Expected)),
                  std::string::npos);
    }
    // The fifth location has no next: it is checked before anything steps, so the run ends where
    // it stands (its setup and picks kept for the end's score and save).
    Run->setup = 3;
    Run->draftPicks = 1;
    Run->freeMovesNext = true;
    EXPECT_FALSE(Run->NextLocation());
    EXPECT_EQ(Run->location, 4);
    EXPECT_EQ(Run->setup, 3);
    EXPECT_EQ(Run->draftPicks, 1);
    EXPECT_TRUE(Run->freeMovesNext);
    EXPECT_NE(RunsTestRead(RunFile(Game, Run->id)).find("\"location\": 4"), std::string::npos);
}

TEST(RunFile, LoadClampsOutOfRangeValues)
{
    FRunsTestGame Game;
    // The fields are limited in different ways. heat and unlocks keep their low bits, so unlocks
    // 9, which is 8 + 1, becomes 1 where a cap would give 7. runLevel and location move to the
    // nearest end of their range, from -3 to 0 and from 7 to 4.
    RunsTestWrite(RunFile(Game, "r1"),
                  "{\"heat\": 255, \"unlocks\": 9, \"runLevel\": -3, \"location\": 7, \"seed\": 5}");
    URBLRunSubsystem* Run = Game.Run();
    ASSERT_TRUE(Run->LoadRun("r1"));
    EXPECT_EQ(Run->heat, 63);
    EXPECT_EQ(Run->unlocks, 1);
    EXPECT_EQ(Run->runLevel, 0);
    EXPECT_EQ(Run->location, 4);
    // The file has no id, so the run takes the name it was loaded by.
    EXPECT_EQ(Run->id, "r1");
    EXPECT_FALSE(Run->active); // loading does not start a run
}

TEST(RunFile, LoadRefusesMissingOrBrokenFilesWithoutAChange)
{
    FRunsTestGame Game;
    URBLRunSubsystem* Run = Game.Run();
    ASSERT_TRUE(Run->NewRun(99, 0));
    // The whole state is kept as text, so the loop can tell if a refused load changed anything
    // that gets saved.
    const std::string Before = Run->MakeRunJson();
    RunsTestWrite(RunFile(Game, "broken"), "{\"seed\": ");
    RunsTestWrite(RunFile(Game, "array"), "[]");
    // These are four ways to fail: no id, no file, JSON that is cut off, and valid JSON whose root
    // is not an object. The file has to be found and parsed before the members are reset, or the
    // current run would be lost.
    for (const char* Id : {"", "missing", "broken", "array"})
    {
        EXPECT_FALSE(Run->LoadRun(Id)) << Id;
        EXPECT_EQ(Run->MakeRunJson(), Before) << Id;
    }
}

TEST(RunFile, UnknownItemKeysAreSkipped)
{
    FRunsTestGame Game;
    // "laser" is no item and 7 is no string, so both are skipped and the rest of the list still
    // loads. Keys match in any case, as "TNT" and "LockDoor" show.
    RunsTestWrite(RunFile(Game, "r2"), "{\"items\": [\"uzi\", \"laser\", 7, \"TNT\"],"
                                       " \"verbsSpent\": {\"recast\": 1.5, \"bogus\": 3, \"LockDoor\": 2}}");
    URBLRunSubsystem* Run = Game.Run();
    ASSERT_TRUE(Run->LoadRun("r2"));
    EXPECT_EQ(Run->items, (std::vector<uint8_t>{9, 19}));
    // The count 1.5 is rounded to 2 and not cut to 1, and "bogus" leaves no entry.
    EXPECT_EQ(Run->verbsSpent, (std::vector<std::pair<uint8_t, int32_t>>{{0, 2}, {2, 2}}));
}

TEST(RunFile, ContinueFindsTheLatestRunDespiteALineEnd)
{
    FRunsTestGame Game;
    RunsTestWrite(RunFile(Game, "20260101_101010_55"),
                  "{\"seed\": 55, \"location\": 2, \"editsLeft\": 3, \"runLevel\": 1}");
    // The line end must be stripped before the id is used, since no folder has a name that ends in
    // "\r\n".
    RunsTestWrite(Game.RunsDir() + "/latest.txt", "20260101_101010_55\r\n");
    URBLRunSubsystem* Run = Game.Run();
    EXPECT_TRUE(Run->HasUnfinishedRun());
    // The run level and the location are stored from zero and shown from one: level 1 reads as run
    // 2, and location 2 as 3 of 5.
    EXPECT_EQ(Run->GetLatestRunSummary(), "Run 2   seed 55   location 3 of 5   3 edits left");
    // This flag is left over in memory, and continuing has to clear it.
    Run->challengeNext = true;
    ASSERT_TRUE(Run->ContinueLatestRun());
    EXPECT_TRUE(Run->active);
    EXPECT_FALSE(Run->challengeNext);
    EXPECT_EQ(Run->id, "20260101_101010_55");
    EXPECT_EQ(Run->location, 2);
}

TEST(RunFile, TheSummaryCountsRunsFromOne)
{
    struct FCase
    {
        const char* RunLevel;
        const char* Run;
    };
    // A negative level counts as 0, so -7 reads as "Run 1" and not "Run -6". The nullptr row
    // leaves the key out of the file.
    const FCase Cases[] = {{"4", "Run 5"}, {"0", "Run 1"}, {"-1", "Run 1"}, {"-7", "Run 1"}, {nullptr, "Run 1"}};
    for (const FCase& Case : Cases)
    {
        FRunsTestGame Game;
        const std::string Level = Case.RunLevel ? std::string(", \"runLevel\": ") + Case.RunLevel : std::string();
        RunsTestWrite(RunFile(Game, "r"), "{\"seed\": 9, \"location\": 0, \"editsLeft\": 8" + Level + "}");
        RunsTestWrite(Game.RunsDir() + "/latest.txt", "r");
        EXPECT_EQ(Game.Run()->GetLatestRunSummary(),
                  std::string(Case.Run) + "   seed 9   location 1 of 5   8 edits left")
            << (Case.RunLevel ? Case.RunLevel : "no run level");
    }
}

TEST(RunFile, EndedRunsAreNotUnfinished)
{
    struct FCase
    {
        const char* Text;
        bool bUnfinished;
    };
    // A file without the key counts as unfinished, and the spacing around the colon makes no
    // difference.
    const FCase Cases[] = {
        {"{\"seed\": 3}", true},
        {"{\"seed\": 3, \"ended\": false}", true},
        {"{\"seed\": 3, \"ended\": true}", false},
        {"{\"seed\":3,\"ended\":true}", false},
        {"{\"seed\": 3, \"ENDED\": TRUE}", false}, // capital letters count, as the text test reads them
    };
    for (const FCase& Case : Cases)
    {
        FRunsTestGame Game;
        RunsTestWrite(RunFile(Game, "r"), Case.Text);
        RunsTestWrite(Game.RunsDir() + "/latest.txt", "r");
        EXPECT_EQ(Game.Run()->HasUnfinishedRun(), Case.bUnfinished) << Case.Text;
    }
    // With no runs at all there is no latest.txt to read, and the three queries answer with false
    // or an empty text.
    FRunsTestGame Game;
    EXPECT_FALSE(Game.Run()->HasUnfinishedRun());
    EXPECT_EQ(Game.Run()->GetLatestRunSummary(), "");
    EXPECT_FALSE(Game.Run()->ContinueLatestRun());
}

TEST(RunFile, ContinueRefusesAnEndedRunButKeepsWhatItRead)
{
    FRunsTestGame Game;
    RunsTestWrite(RunFile(Game, "done"), RunsTestFixture("RunEnded.json"));
    RunsTestWrite(Game.RunsDir() + "/latest.txt", "done");
    URBLRunSubsystem* Run = Game.Run();
    // The file is loaded first and its ended flag looked at afterwards. So the call returns false
    // while the members already hold the ended run, and a caller must not take false to mean that
    // nothing changed.
    EXPECT_FALSE(Run->ContinueLatestRun());
    EXPECT_FALSE(Run->active);
    EXPECT_TRUE(Run->ended);
    EXPECT_EQ(Run->finalScore, 12350);
}

TEST(RunFile, AdhocRunsAreNeverSaved)
{
    FRunsTestGame Game;
    URBLRunSubsystem* Run = Game.Run();
    FRBLGenParams Params;
    Params.seed = 4040;
    Params.location = 2;
    Params.theme = ERBLTheme::Mall;
    Params.heat = 64 | 3;
    Params.unlocks = 15;
    Params.runLevel = -2;
    // The same limits apply as on loading: 64 is outside the six heat bits and leaves 3, unlocks
    // 15 becomes 7, and run level -2 becomes 0.
    Run->StartAdhocRun(Params);
    EXPECT_TRUE(Run->active);
    EXPECT_TRUE(Run->adhoc);
    EXPECT_EQ(Run->heat, 3);
    EXPECT_EQ(Run->unlocks, 7);
    EXPECT_EQ(Run->runLevel, 0);
    EXPECT_EQ(Run->location, 2);
    EXPECT_EQ(Run->editsLeft, 6);
    EXPECT_TRUE(Run->themes.empty());
    EXPECT_TRUE(Run->id.empty());
    // SaveRun reports success though it writes nothing, so a caller does not take an ad-hoc run
    // for a failed save. The check for the runs folder at the end confirms that no file was made.
    EXPECT_TRUE(Run->SaveRun());
    EXPECT_FALSE(Run->NextLocation());
    EXPECT_EQ(Run->location, 2) << "an ad-hoc run has no next location to step to";
    // An ad-hoc run has no themes to look up, so index 4 gives back the seed and theme it was
    // started with.
    EXPECT_EQ(Run->GetLocationParams(4).seed, 4040);
    EXPECT_EQ(Run->GetLocationParams(4).theme, ERBLTheme::Mall);
    EXPECT_EQ(Run->GetNextLocationGagMask(), 0u);

    Game.Studio()->points = 10;
    Run->locations = 1;
    // Unspent edits add to the score, so they are set to 0 to leave one location as the only
    // counted item.
    Run->editsLeft = 0;
    Run->EndRun(true);
    EXPECT_TRUE(Run->ended);
    // (25 x 40 + 2000) x 1.6 = 4800 -> (9 + 50) x 1.45 = 85.55 -> 86 points, into the run only.
    EXPECT_EQ(Run->finalScore, 4800);
    EXPECT_EQ(Run->pointsEarned, 86);
    EXPECT_EQ(Game.Studio()->points, 10);
    EXPECT_EQ(Game.Studio()->runsCompleted, 0);
    EXPECT_FALSE(FFileUtil::Exists(Game.RunsDir()));
    EXPECT_FALSE(FFileUtil::Exists(Game.ProfilePath()));
}

TEST(RunFile, AdhocRunItemsFromTheCommandLine)
{
    // Blank and unknown names are skipped, and a repeated name is kept, which gives 8, 2, 8.
    // "freemoves" does not join the items but switches freeMoves on.
    FRunsTestGame Game("-RBLAutoPlay RBLRunItems=Shotgun,freemoves,,bogus,LOCKDOOR,shotgun -windowed");
    URBLRunSubsystem* Run = Game.Run();
    Run->StartAdhocRun(FRBLGenParams{});
    EXPECT_EQ(Run->items, (std::vector<uint8_t>{8, 2, 8}));
    EXPECT_TRUE(Run->freeMoves);

    // A list of weapons takes the place of the command line's items, though the option is still
    // set in this game. 0, 24 and -1 are no usable weapons and drop out, while order and the
    // double 12 are kept.
    Run->StartAdhocRunWithWeapons(FRBLGenParams{}, {0, 1, 23, 24, -1, 12, 12});
    EXPECT_TRUE(Run->items.empty());
    EXPECT_FALSE(Run->freeMoves);
    EXPECT_TRUE(Run->explicitWeapons);
    std::vector<uint8_t> Table;
    Run->GetTableWeapons(Table);
    EXPECT_EQ(Table, (std::vector<uint8_t>{1, 23, 12, 12}));
}

TEST(RunFile, AdhocRunItemsInQuotesAreTrimmed)
{
    // The quotes let the value hold spaces, which are trimmed from each name. The comma at the end
    // adds no item.
    FRunsTestGame Game("RBLRunItems=\" uzi , tnt ,\"");
    URBLRunSubsystem* Run = Game.Run();
    Run->StartAdhocRun(FRBLGenParams{});
    EXPECT_EQ(Run->items, (std::vector<uint8_t>{9, 19}));
}

TEST(RunFile, EndRunScoresBooksAndSavesOnce)
{
    FRunsTestGame Game;
    URBLRunSubsystem* Run = Game.Run();
    ASSERT_TRUE(Run->NewRun(123456, 0));
    // Each member feeds one part of the score: 4 edits give 16, 15 setups 150, 5 locations 200 and
    // 48 kills 48. That makes 414, and 414 x 25 = 10350 before the 2000 for a completed run.
    Run->location = 4;
    Run->editsLeft = 4;
    Run->setups = 15;
    Run->locations = 5;
    Run->kills = 48;
    Run->EndRun(true);
    // 25 x (16 + 150 + 200 + 48) + 2000 = 12350; 12350 / 500 + 50 = 74 points.
    EXPECT_TRUE(Run->ended);
    EXPECT_TRUE(Run->completed);
    EXPECT_EQ(Run->finalScore, 12350);
    EXPECT_EQ(Run->pointsEarned, 74);
    URBLStudioSubsystem* Studio = Game.Studio();
    EXPECT_EQ(Studio->points, 74);
    EXPECT_EQ(Studio->runsCompleted, 1);
    EXPECT_EQ(Studio->highestRun, 1);
    EXPECT_EQ(Studio->bestScore, 12350);
    EXPECT_EQ(Studio->deepest, 5);
    EXPECT_TRUE(Run->newBestForSeed);
    EXPECT_TRUE(Run->newHighestRun);
    const std::string Saved = RunsTestRead(RunFile(Game, Run->id));
    EXPECT_NE(Saved.find("\"ended\": true"), std::string::npos);
    EXPECT_NE(Saved.find("\"finalScore\": 12350"), std::string::npos);
    EXPECT_FALSE(Run->HasUnfinishedRun());

    // The kills are raised so that a second scoring would change finalScore, and a second booking
    // would change the studio's points.
    Run->kills = 1000;
    Run->EndRun(false); // a second end does nothing
    EXPECT_TRUE(Run->completed);
    EXPECT_EQ(Run->finalScore, 12350);
    EXPECT_EQ(Studio->points, 74);
    EXPECT_EQ(Studio->runsCompleted, 1);

    // Run 2 of the same seed is harder and shut down: 25 x 32 x 1.2 = 960, a best of its own key
    // ("123456/4/r1"), no new highest run; 1 point x 1.15 rounds to 1.
    ASSERT_TRUE(Run->NewRun(123456, 0));
    // The one completed run in the studio becomes this run's level and turns the heat asked for,
    // 0, into 4. That heat costs no edits, so all 8 are left and give the 32 in the score.
    EXPECT_EQ(Run->runLevel, 1);
    EXPECT_EQ(Run->heat, 4);
    Run->EndRun(false);
    EXPECT_EQ(Run->finalScore, 960);
    EXPECT_TRUE(Run->newBestForSeed);
    EXPECT_FALSE(Run->newHighestRun);
    // A run that was shut down earns points but does not count as completed, so the next run would
    // not get harder.
    EXPECT_EQ(Studio->runsCompleted, 1);
    EXPECT_EQ(Studio->points, 75);
    EXPECT_EQ(Studio->bestScore, 12350);
}

TEST(RunFile, EndSessionSavesAnUnfinishedRunAndStopsIt)
{
    FRunsTestGame Game;
    URBLRunSubsystem* Run = Game.Run();
    ASSERT_TRUE(Run->NewRun(8, 0));
    Run->kills = 12;
    // Unlike EndRun, this neither scores nor marks the run as ended. It saves the run and sets
    // active to false, so the same run can be continued.
    Run->EndSession();
    EXPECT_FALSE(Run->active);
    EXPECT_NE(RunsTestRead(RunFile(Game, Run->id)).find("\"kills\": 12"), std::string::npos);
    EXPECT_EQ(Run->kills, 12);
    EXPECT_TRUE(Run->ContinueLatestRun());
    EXPECT_EQ(Run->kills, 12);
}

TEST(RunFile, LocationMapPath)
{
    FRunsTestGame Game;
    URBLRunSubsystem* Run = Game.Run();
    ASSERT_TRUE(Run->NewRun(4242, 0));
    // The name of a baked map holds the theme, the seed and the depth, here D1 for location 0. It
    // says nothing of heat or run level.
    const std::string Candidate = std::string("/Game/RBL/Maps/Generated/L_Gen_") +
                                  RBLThemeName(static_cast<int32_t>(Run->themes[0])) + "_4242_D1";
    // The map is not registered yet, so the path falls back to the general map.
    EXPECT_EQ(Run->GetLocationMapPath(), "/Game/RBL/Maps/L_Generated");
    FMapData Baked;
    Baked.PackagePath = Candidate;
    FMapFile::RegisterMap(Baked);
    EXPECT_EQ(Run->GetLocationMapPath(), Candidate);
    Run->heat = 16;
    EXPECT_EQ(Run->GetLocationMapPath(), "/Game/RBL/Maps/L_Generated");
    // The heat goes back to 0 first, so that the run level alone must bring the general map back.
    Run->heat = 0;
    Run->runLevel = 1;
    EXPECT_EQ(Run->GetLocationMapPath(), "/Game/RBL/Maps/L_Generated");
}
} // namespace
