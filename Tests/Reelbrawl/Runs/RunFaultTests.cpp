// Faults the run and the studio guard against: stale values on load, folder names that leave the
// game's folders, heat values that are no heat bit, and plans generated again on every draft query.
#include "RunsTestGame.h"

#include "Locations/RBLLocationPlan.h"
#include "Locations/RBLPlanGeneration.h"
#include "Runs/RBLRunLocationGags.h"

#include "Core/FileUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The run's id is the name of its own folder, so a test can plant a run under any name and then
// load it by that name.
std::string RunFile(const FRunsTestGame& Game, const std::string& Id)
{
    return Game.RunsDir() + "/" + Id + "/run.json";
}

TEST(RunFaults, LoadingARunNeverKeepsValuesOfAnEarlierRun)
{
    FRunsTestGame Game;
    URBLRunSubsystem* Run = Game.Run();
    // An earlier run, ended, with items, counters and flags.
    ASSERT_TRUE(Run->NewRun(111, 1));
    // These members are set away from their defaults, so one that the load forgot to reset would
    // show up in the checks below.
    Run->items = {8, 9};
    Run->verbsSpent = {{0, 1}};
    Run->kills = 40;
    Run->squibSpent = true;
    Run->draftPicks = 2;
    Run->finalScore = 5000;
    Run->pointsEarned = 90;
    Run->location = 4;
    // Ending the run raises ended and newBestForSeed, which puts both flags at true just before
    // the load that has to clear them.
    Run->EndRun(false);
    ASSERT_TRUE(Run->ended);
    ASSERT_TRUE(Run->newBestForSeed);

    // A run file that holds only a few keys.
    RunsTestWrite(RunFile(Game, "sparse"), "{\"seed\": 222, \"location\": 1}");
    ASSERT_TRUE(Run->LoadRun("sparse"));
    EXPECT_FALSE(Run->ended);
    EXPECT_FALSE(Run->completed);
    EXPECT_FALSE(Run->newBestForSeed);
    EXPECT_EQ(Run->seed, 222);
    EXPECT_EQ(Run->location, 1);
    EXPECT_EQ(Run->heat, 0);
    // A missing key takes the default and not zero. The earlier run had heat 1, which starts with
    // 6 edits, so 8 here cannot be left over from it.
    EXPECT_EQ(Run->editsLeft, 8);
    EXPECT_TRUE(Run->items.empty());
    EXPECT_TRUE(Run->verbsSpent.empty());
    EXPECT_EQ(Run->kills, 0);
    EXPECT_FALSE(Run->squibSpent);
    EXPECT_EQ(Run->draftPicks, 0);
    EXPECT_EQ(Run->finalScore, 0);
    EXPECT_EQ(Run->pointsEarned, 0);
}

// The test does not say which of these files count as unfinished. It asks that HasUnfinishedRun
// and ContinueLatestRun give the same answer for each text, including wrong value types, cut-off
// JSON, an array and an empty file.
TEST(RunFaults, AnOfferedContinueAlwaysWorks)
{
    // Whatever the latest run file holds, CONTINUE is offered exactly when continuing works, even
    // right after a run that ended.
    const char* Files[] = {
        "{\"seed\": 3}",
        "{\"seed\": 3, \"ended\": false}",
        "{\"seed\": 3, \"ended\": true}",
        "{\"seed\": 3, \"ended\":\ttrue}",
        "{\"seed\": 3, \"ended\": 1}",
        "{\"seed\": 3, \"ended\": \"true\"}",
        "{\"seed\": 3, \"ENDED\": TRUE}",
        "{\"seed\": 3, ",
        "[\"ended\", false]",
        "",
    };
    for (const char* Text : Files)
    {
        FRunsTestGame Game;
        URBLRunSubsystem* Run = Game.Run();
        // The ended run stays in memory while the next file is judged, so an answer taken from the
        // members and not from the file would be wrong here.
        ASSERT_TRUE(Run->NewRun(9, 0));
        Run->EndRun(true);
        ASSERT_TRUE(Run->ended);

        RunsTestWrite(RunFile(Game, "next"), Text);
        RunsTestWrite(Game.RunsDir() + "/latest.txt", "next");
        // The answer is taken before the continue and asked for again after it, because neither a
        // successful nor a refused continue may change what the file says.
        const bool bOffered = Run->HasUnfinishedRun();
        EXPECT_EQ(Run->ContinueLatestRun(), bOffered) << Text;
        EXPECT_EQ(Run->HasUnfinishedRun(), bOffered) << Text;
    }
}

// An id becomes part of a path, so it must be one plain folder name. Read as a path, ".." leads to
// run.json in the saved folder, and "." or a blank id leads to run.json in the runs folder itself.
TEST(RunFaults, LatestRunIdMustStayInsideTheRunsFolder)
{
    const char* Ids[] = {"..", ".", "../Escaped", "/tmp", "a/b", "a\\b", "", "  \r\n"};
    for (const char* Id : Ids)
    {
        FRunsTestGame Game;
        // A readable, unfinished run where each refused name would lead.
        RunsTestWrite(Game.SavedDir() + "/run.json", "{\"seed\": 66}");
        RunsTestWrite(Game.SavedDir() + "/Escaped/run.json", "{\"seed\": 66}");
        RunsTestWrite(Game.RunsDir() + "/run.json", "{\"seed\": 66}");
        RunsTestWrite(Game.RunsDir() + "/a/b/run.json", "{\"seed\": 66}");
        RunsTestWrite(Game.RunsDir() + "/latest.txt", Id);
        URBLRunSubsystem* Run = Game.Run();
        EXPECT_FALSE(Run->HasUnfinishedRun()) << Id;
        EXPECT_EQ(Run->GetLatestRunSummary(), "") << Id;
        EXPECT_FALSE(Run->ContinueLatestRun()) << Id;
        // LoadRun gets the id straight from its caller and not through latest.txt, so it has to
        // refuse the same names by itself.
        EXPECT_FALSE(Run->LoadRun(Id)) << Id;
        // Seed 66 occurs only in the planted files, so any other seed shows that none of them was
        // read.
        EXPECT_NE(Run->seed, 66) << Id;
    }
}

TEST(RunFaults, RunDirOptionIsConfinedToTheSavedFolder)
{
    {
        FRunsTestGame Game("-RBLRunDir=BotRuns");
        URBLRunSubsystem* Run = Game.Run();
        EXPECT_EQ(Run->runsFolder, Game.SavedDir() + "/BotRuns");
        ASSERT_TRUE(Run->NewRun(12, 0));
        EXPECT_TRUE(FFileUtil::FileExists(Game.SavedDir() + "/BotRuns/" + Run->id + "/run.json"));
        EXPECT_EQ(RunsTestRead(Game.SavedDir() + "/BotRuns/latest.txt"), Run->id);
    }
    // None of these options gives a plain folder name. The run then has no runs folder at all and
    // does not fall back to the default one.
    for (const char* Option : {"-RBLRunDir=..", "-RBLRunDir=../Outside", "-RBLRunDir=/tmp/rbl-runs-outside",
                               "-RBLRunDir=", "-RBLRunDir=.", "-RBLRunDir=a/b"})
    {
        FRunsTestGame Game(Option);
        URBLRunSubsystem* Run = Game.Run();
        EXPECT_TRUE(Run->runsFolder.empty()) << Option;
        EXPECT_FALSE(Run->NewRun(12, 0)) << Option; // reported, not written elsewhere
        // Only the files are given up: NewRun returns false for the failed save, yet the run is
        // active and can be played from memory.
        EXPECT_TRUE(Run->active) << Option;
        EXPECT_FALSE(Run->HasUnfinishedRun()) << Option;
        EXPECT_FALSE(FFileUtil::Exists(Game.World().GetTempDir() + "/Outside")) << Option;
        EXPECT_FALSE(FFileUtil::Exists("/tmp/rbl-runs-outside")) << Option;
        // An empty name or "." would resolve to the saved folder itself and put latest.txt right
        // there.
        EXPECT_FALSE(FFileUtil::Exists(Game.SavedDir() + "/latest.txt")) << Option;
        // Without a runs folder the answer is an empty path. Joining the parts anyway would give
        // "/x", a path from the root of the disk.
        EXPECT_EQ(Run->GetRunFolder("x"), "") << Option;
    }
}

TEST(RunFaults, ProfileOptionIsConfinedToTheStudioFolder)
{
    {
        FRunsTestGame Game("-RBLProfile=bot");
        EXPECT_EQ(Game.Studio()->GetProfilePath(), Game.SavedDir() + "/Studio/bot.json");
        EXPECT_TRUE(Game.Studio()->Save());
        EXPECT_TRUE(FFileUtil::FileExists(Game.SavedDir() + "/Studio/bot.json"));
    }
    // "../profile" is the case the planted file is for: followed from the Studio folder, it would
    // lead to profile.json in the saved folder.
    for (const char* Option : {"-RBLProfile=../profile", "-RBLProfile=..", "-RBLProfile=/tmp/rbl-profile-outside",
                               "-RBLProfile=", "-RBLProfile=.", "-RBLProfile=a/b"})
    {
        // The file has to exist before the studio reads its profile, so the callback writes it
        // during construction. Written afterwards, it would leave points at 0 whatever the name
        // check did.
        FRunsTestGame Game(Option,
                           [](const std::string& Saved)
                           {
                               // Would be read if the name were followed out of the studio folder.
                               RunsTestWrite(Saved + "/profile.json", "{\"points\": 500}");
                           });
        URBLStudioSubsystem* Studio = Game.Studio();
        EXPECT_EQ(Studio->GetProfilePath(), "") << Option;
        EXPECT_EQ(Studio->points, 0) << Option;
        EXPECT_FALSE(Studio->Save()) << Option;
        Studio->AddPoints(5);
        EXPECT_EQ(Studio->points, 5) << Option; // kept in memory
        // This is read after both Save and AddPoints, so a write by either of them would show as
        // changed text.
        EXPECT_EQ(RunsTestRead(Game.SavedDir() + "/profile.json"), "{\"points\": 500}") << Option;
        EXPECT_FALSE(FFileUtil::Exists("/tmp/rbl-profile-outside.json")) << Option;
        EXPECT_FALSE(FFileUtil::Exists(Game.SavedDir() + "/Studio")) << Option;
    }
}

TEST(RunFaults, ToggleHeatBitWithAValueThatIsNoHeatBitChangesNothing)
{
    FRunsTestGame Game;
    URBLStudioSubsystem* Studio = Game.Studio();
    Studio->heat = 2;
    // 3 would switch SHORT ENDS on past the ceiling and TOUGH CROWD off; 64 would leave heat
    // unchanged but report a change; -2 would flip every bit.
    for (const int32_t Value : {3, 64, -2, 0, 2 | 16})
    {
        // A heat bit is a single bit in the valid range. 0 names none, and 2 | 16 names two at
        // once: applied as a mask to heat 2 it would leave 16.
        EXPECT_FALSE(Studio->ToggleHeatBit(Value)) << Value;
        EXPECT_EQ(Studio->heat, 2) << Value;
    }
    // A refused toggle must not save either, so no profile file appears.
    EXPECT_FALSE(FFileUtil::Exists(Game.ProfilePath()));
}

TEST(RunFaults, PlanGagMaskHoldsEveryGagAndSecondGag)
{
    FRBLLocationPlan Plan;
    Plan.setups.resize(3);
    Plan.setups[0].gag = ERBLGag::Crossfire;
    Plan.setups[0].second = ERBLGag::HighGround;
    Plan.setups[1].gag = ERBLGag::Glass;
    Plan.setups[1].second = ERBLGag::None;
    Plan.setups[2].gag = ERBLGag::FinalStand;
    Plan.setups[2].second = ERBLGag::BehindYou;
    // Each gag sets the bit of its enum value, whether it is a setup's first or second gag. The
    // five gags give 2 + 64 + 512 + 8192 + 32 = 8802, and the None adds nothing.
    EXPECT_EQ(RBLPlanGagMask(Plan), (1u << 1) | (1u << 6) | (1u << 9) | (1u << 13) | (1u << 5));
    EXPECT_EQ(RBLPlanGagMask(FRBLLocationPlan{}), 0u);
}

TEST(RunFaults, GagMaskIsComputedOncePerSetOfParameters)
{
    FRBLGagMaskCache Cache;
    int32_t Computed = 0;
    // The function counts its own calls, and its result follows the location: 1 gives 3 and 2
    // gives 6. A mask kept for the wrong parameters would therefore be noticed.
    const auto Count = [&Computed](const FRBLGenParams& Params)
    {
        ++Computed;
        return static_cast<uint32_t>(Params.location) * 3u;
    };
    FRBLGenParams A;
    A.seed = 77;
    A.location = 1;
    for (int32_t I = 0; I < 10; ++I)
    {
        EXPECT_EQ(Cache.Get(A, Count), 3u);
    }
    EXPECT_EQ(Computed, 1);
    FRBLGenParams B = A;
    B.location = 2;
    EXPECT_EQ(Cache.Get(B, Count), 6u);
    EXPECT_EQ(Computed, 2);
    B.heat = 1; // the plan depends on every parameter
    // The mask is 6 with or without the heat, so only the call count can tell that the changed
    // heat led to a new computation.
    Cache.Get(B, Count);
    EXPECT_EQ(Computed, 3);
    Cache.Get(B, Count);
    EXPECT_EQ(Computed, 3);
}

TEST(RunFaults, RunAsksForTheNextLocationsMaskOfItsOwnParameters)
{
    FRunsTestGame Game;
    URBLRunSubsystem* Run = Game.Run();
    ASSERT_TRUE(Run->NewRun(2024, 0));
    for (int32_t Location = 0; Location < 4; ++Location)
    {
        // Setting the location directly avoids NextLocation, which would also save and reset the
        // members of the location.
        Run->location = Location;
        FRBLLocationPlan Plan;
        RBLGeneratePlan(Plan, Run->GetLocationParams(Location + 1));
        const uint32_t Expected = RBLPlanGagMask(Plan);
        // Without this check the comparisons below could pass on masks that are all empty.
        EXPECT_NE(Expected, 0u);
        EXPECT_EQ(RBLLocationGagMask(Run->GetLocationParams(Location + 1)), Expected);
        EXPECT_EQ(Run->GetNextLocationGagMask(), Expected);
        EXPECT_EQ(Run->GetNextLocationGagMask(), Expected);
    }
    // Location 4 is the last of the five, so there is no next plan and the mask is 0.
    Run->location = 4;
    EXPECT_EQ(Run->GetNextLocationGagMask(), 0u);
}
} // namespace
