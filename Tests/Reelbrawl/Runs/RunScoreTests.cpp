// Booking finished setups and cleared locations, the final score and production points under heat,
// and the texts of the run's HUD line, end page and summary.
#include "RunsTestGame.h"

#include "Locations/RBLRunRules.h"
#include "Runs/RBLRunMath.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Reads the run back from disk, so a check on this text shows that the booking itself saved the
// run. A missing file reads as empty text and fails the search.
std::string SavedRun(const FRunsTestGame& Game, const URBLRunSubsystem& Run)
{
    return RunsTestRead(Game.RunsDir() + "/" + Run.id + "/run.json");
}

// Defaults the tables rely on: index 2 makes the next setup 3, and 30 seconds is too slow to count
// as fast, so a case has to shorten FilmSeconds to earn that.
FRBLSetupResult MakeResult(int32_t EditsUsed, int32_t MinEdits, int32_t Take)
{
    FRBLSetupResult Result;
    Result.SetupIndex = 2;
    Result.EditsUsed = EditsUsed;
    Result.MinEdits = MinEdits;
    Result.Take = Take;
    Result.FilmSeconds = 30.0f;
    return Result;
}

TEST(RunScore, SetupBookings)
{
    struct FCase
    {
        const char* Name;
        FRBLSetupResult Result;
        const char* Text;
        int32_t EditsLeft, Perfect, FirstTakes, Efficient, Fast, Infights, Challenges, WeaponCalls, Points;
    };
    // No edits used counts as perfect, whatever the take, and is not also counted as efficient
    // although 0 is below the minimum of 1. The first take adds the bonus edit: 8 + 1 = 9.
    FRBLSetupResult Clean = MakeResult(0, 1, 1);
    FRBLSetupResult CleanRetake = MakeResult(0, 1, 3);
    FRBLSetupResult OnMinimum = MakeResult(2, 2, 1);
    FRBLSetupResult OverMinimum = MakeResult(3, 2, 2);
    // One edit against a minimum of 0 is over the minimum, so it is not efficient. 19.99 seconds
    // is just under the limit for fast; the brawl case below sits on 20.0 and misses it.
    FRBLSetupResult OneEdit = MakeResult(1, 0, 1);
    OneEdit.FilmSeconds = 19.99f;
    FRBLSetupResult Brawl = MakeResult(1, 1, 4);
    // One setup adds at most 2 infights to the run, so 5 are booked as 2.
    Brawl.Infights = 5;
    Brawl.FilmSeconds = 20.0f;
    // Using fewer edits than the minimum (2 of 3) still counts as efficient. The points are 5 for
    // the setup, 10 for the challenge and 5 for the single weapon.
    FRBLSetupResult Challenge = MakeResult(2, 3, 1);
    Challenge.bChallenge = true;
    Challenge.bOneWeapon = true;
    // More edits than the 8 a run starts with here: editsLeft stops at 0 instead of going to -1,
    // while editsSpent still records the full 9.
    FRBLSetupResult Overspent = MakeResult(9, 0, 2);
    const FCase Cases[] = {
        {"clean first take", Clean, "No edits spent  +1 edit: clean first take  (9 left in the run)", 9, 1, 1, 0, 0, 0,
         0, 0, 5},
        {"clean retake", CleanRetake, "No edits spent  (8 left in the run)", 8, 1, 0, 0, 0, 0, 0, 0, 5},
        {"on the minimum", OnMinimum, "2 edits spent  (6 left in the run)", 6, 0, 1, 1, 0, 0, 0, 0, 5},
        {"over the minimum", OverMinimum, "3 edits spent  (5 left in the run)", 5, 0, 0, 0, 0, 0, 0, 0, 5},
        {"one edit, fast", OneEdit, "1 edit spent  (7 left in the run)", 7, 0, 1, 0, 1, 0, 0, 0, 5},
        {"infights capped", Brawl, "1 edit spent  (7 left in the run)", 7, 0, 0, 1, 0, 2, 0, 0, 5},
        {"challenge with one weapon", Challenge,
         "2 edits spent  Director's Challenge cleared  One-weapon setup cleared  (6 left in the run)", 6, 0, 1, 1, 0, 0,
         1, 1, 20},
        {"overspent", Overspent, "9 edits spent  (0 left in the run)", 0, 0, 0, 0, 0, 0, 0, 0, 5},
    };
    for (const FCase& Case : Cases)
    {
        // Each case gets its own game, because the studio's points add up across runs and would
        // carry over into the next case.
        FRunsTestGame Game;
        URBLRunSubsystem* Run = Game.Run();
        ASSERT_TRUE(Run->NewRun(600, 0));
        // Set beforehand so that the later check proves the booking clears it; on a run where it
        // was already false that check would say nothing.
        Run->challengeNext = true;
        EXPECT_EQ(Run->RecordSetupResult(Case.Result), Case.Text) << Case.Name;
        EXPECT_EQ(Run->editsLeft, Case.EditsLeft) << Case.Name;
        EXPECT_EQ(Run->setups, 1) << Case.Name;
        // The take number is what gets added, so a setup done on its fourth take adds 4.
        EXPECT_EQ(Run->takes, Case.Result.Take) << Case.Name;
        EXPECT_EQ(Run->editsSpent, Case.Result.EditsUsed) << Case.Name;
        EXPECT_EQ(Run->perfect, Case.Perfect) << Case.Name;
        EXPECT_EQ(Run->firstTakes, Case.FirstTakes) << Case.Name;
        EXPECT_EQ(Run->efficient, Case.Efficient) << Case.Name;
        EXPECT_EQ(Run->fast, Case.Fast) << Case.Name;
        EXPECT_EQ(Run->infights, Case.Infights) << Case.Name;
        EXPECT_EQ(Run->challenges, Case.Challenges) << Case.Name;
        EXPECT_EQ(Run->locationChallenges, Case.Challenges) << Case.Name;
        EXPECT_EQ(Run->weaponCalls, Case.WeaponCalls) << Case.Name;
        EXPECT_EQ(Run->pointsEarned, Case.Points) << Case.Name;
        EXPECT_EQ(Game.Studio()->points, Case.Points) << Case.Name;
        // The run moves on to the index after the finished setup: 2 + 1 = 3.
        EXPECT_EQ(Run->setup, 3) << Case.Name;
        EXPECT_FALSE(Run->challengeNext) << Case.Name;
        EXPECT_NE(SavedRun(Game, *Run).find("\"setups\": 1"), std::string::npos) << Case.Name;
    }
}

TEST(RunScore, SetupBookingCountsItemsSquibAndTheRest)
{
    FRunsTestGame Game;
    URBLRunSubsystem* Run = Game.Run();
    ASSERT_TRUE(Run->NewRun(601, 0));
    FRBLSetupResult Result = MakeResult(1, 1, 2);
    Result.Kills = 7;
    Result.DoorsBlocked = 2;
    Result.BarrelChains = 3;
    Result.bSquibUsed = true;
    // The numbers are verb ids, and a repeated id counts once for each use. Added to the one use
    // of verb 0 set below, the list gives 0 twice and 2 twice, with the new id placed behind the
    // old one.
    Result.ItemsUsed = {2, 0, 2};
    Run->verbsSpent = {{0, 1}};
    Run->RecordSetupResult(Result);
    EXPECT_EQ(Run->kills, 7);
    EXPECT_EQ(Run->doorsBlocked, 2);
    EXPECT_EQ(Run->barrelChains, 3);
    EXPECT_TRUE(Run->squibSpent);
    EXPECT_EQ(Run->verbsSpent, (std::vector<std::pair<uint8_t, int32_t>>{{0, 2}, {2, 2}}));
    const std::string Saved = SavedRun(Game, *Run);
    // The file stores verbs by name, not by id: 0 is recast and 2 is lockdoor. The match includes
    // the CRLF line ends and tabs, so a change of the JSON layout breaks this check as well.
    EXPECT_NE(Saved.find("\"verbsSpent\": {\r\n\t\t\"recast\": 2,\r\n\t\t\"lockdoor\": 2\r\n\t}"), std::string::npos);
    EXPECT_NE(Saved.find("\"squibSpent\": true"), std::string::npos);
}

TEST(RunScore, SetupPointsScaleWithHeat)
{
    struct FCase
    {
        // Heat is a set of rule bits, and L is the sum of their weights, not the number itself: 1
        // and 4 weigh 1, 2 and 32 weigh 2, and all six together (63) weigh 8.
        int32_t Heat;
        bool bChallenge, bOneWeapon;
        int32_t Points;
    };
    // x (1 + 0.15 L), halves upward: 5 x 1.15 = 5.75 -> 6; 20 x 2.2 = 44; 10 x 1.3 = 13; 5 x 1.3 = 6.5 -> 7.
    const FCase Cases[] = {
        {0, false, false, 5}, {0, true, false, 15}, {0, false, true, 10}, {0, true, true, 20},
        {1, false, false, 6}, {63, true, true, 44}, {2, false, true, 13}, {5, false, false, 7},
    };
    for (const FCase& Case : Cases)
    {
        FRunsTestGame Game;
        URBLRunSubsystem* Run = Game.Run();
        ASSERT_TRUE(Run->NewRun(602, Case.Heat));
        FRBLSetupResult Result = MakeResult(1, 1, 1);
        Result.bChallenge = Case.bChallenge;
        Result.bOneWeapon = Case.bOneWeapon;
        // The points are summed first and rounded once. With heat 2 and one weapon, (5 + 5) x 1.3
        // = 13, while rounding each 6.5 on its own would give 14.
        Run->RecordSetupResult(Result);
        EXPECT_EQ(Run->pointsEarned, Case.Points) << Case.Heat;
        EXPECT_EQ(Game.Studio()->points, Case.Points) << Case.Heat;
    }
}

TEST(RunScore, FinalScoreWorkedExamples)
{
    struct FCase
    {
        const char* Name;
        int32_t Heat;
        // The order of these fields is the order of the columns below, so a new counter has to be
        // inserted at the same place in each row.
        int32_t EditsLeft, Setups, Locations, Kills, DoorsBlocked, BarrelChains, WeaponCalls, Perfect, FirstTakes;
        int32_t Fast, Infights, Challenges, Efficient;
        bool bCompleted;
        int32_t Score;
    };
    // Weights inside the brackets: with 25, an edit left 4, a setup 10, a location 40, a kill 1;
    // with 75, a door 1, a barrel chain 2, a weapon call 4, a perfect setup 4, a first take 2;
    // with 50, fast 1, an infight 2, a challenge 8, efficient 2. Completing adds 2000 before the
    // heat factor of 1 + 0.2 L. Negative edits are not raised to 0: 25 x (-4 + 10) = 150.
    const FCase Cases[] = {
        {"nothing done", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, false, 0},
        {"completed, nothing else", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, true, 2000},
        // 25 x (16 + 150 + 200 + 48) + 2000
        {"a plain completed run", 0, 4, 15, 5, 48, 0, 0, 0, 0, 0, 0, 0, 0, 0, true, 12350},
        // one door: no bonus; 75 x 1
        {"one door blocked", 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, false, 75},
        // two doors: 75 x 2 + 200
        {"two doors blocked", 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, false, 350},
        // 75 x (2 + 8 + 12 + 8) = 2250
        {"style", 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 0, 0, 0, 0, false, 2250},
        // 50 x (1 + 4 + 24 + 8) = 1850
        {"flair", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, false, 1850},
        // L = 8: 1000 x 2.6
        {"all six heat rules", 63, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, false, 2600},
        // L = 1: 25 x (20 + 50 + 80 + 5) x 1.2 = 4650; heat 5 is L = 2: 25 x 1.4 = 35
        {"short ends", 1, 5, 5, 2, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, false, 4650},
        {"two light rules", 5, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, false, 35},
        // L = 2: 2075 x 1.4 = 2905
        {"tough crowd completed", 2, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, true, 2905},
        // L = 1: 175 x 1.2 = 210
        {"rounding", 4, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, false, 210},
        {"negative edits left", 0, -1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, false, 150},
    };
    // One game serves the whole table, since the loop overwrites each counter the table lists
    // before it asks for the score. A counter that joins the score must be set here too, or it
    // keeps its value from the case before.
    FRunsTestGame Game;
    URBLRunSubsystem* Run = Game.Run();
    for (const FCase& Case : Cases)
    {
        Run->heat = Case.Heat;
        Run->editsLeft = Case.EditsLeft;
        Run->setups = Case.Setups;
        Run->locations = Case.Locations;
        Run->kills = Case.Kills;
        Run->doorsBlocked = Case.DoorsBlocked;
        Run->barrelChains = Case.BarrelChains;
        Run->weaponCalls = Case.WeaponCalls;
        Run->perfect = Case.Perfect;
        Run->firstTakes = Case.FirstTakes;
        Run->fast = Case.Fast;
        Run->infights = Case.Infights;
        Run->challenges = Case.Challenges;
        Run->efficient = Case.Efficient;
        EXPECT_EQ(Run->ComputeFinalScore(Case.bCompleted), Case.Score) << Case.Name;
    }
}

TEST(RunScore, ProductionPointsUnderHeat)
{
    struct FCase
    {
        int32_t Heat, Points, Paid;
    };
    // 74 is what a completed run scoring 12345 pays (24 + 50) before the heat factor.
    const FCase Cases[] = {{0, 74, 74}, {63, 74, 163}, {63, 10, 22}, {1, 15, 17},
                           {2, 10, 13}, {0, 0, 0},     {0, -5, -5},  {16, 2, 2}};
    for (const FCase& Case : Cases)
    {
        FRunsTestGame Game;
        URBLRunSubsystem* Run = Game.Run();
        ASSERT_TRUE(Run->NewRun(603, Case.Heat));
        Run->AddProductionPoints(Case.Points);
        EXPECT_EQ(Run->pointsEarned, Case.Paid) << Case.Heat << " " << Case.Points;
        // A negative amount lowers the run's own tally to -5 but leaves the studio's balance at 0.
        EXPECT_EQ(Game.Studio()->points, Case.Paid > 0 ? Case.Paid : 0) << Case.Heat << " " << Case.Points;
    }
    // Integer division drops the remainder: 12345 / 500 is 24, and completing the run adds 50.
    EXPECT_EQ(12345 / 500 + 50, 74);
}

TEST(RunScore, ClearingALocation)
{
    FRunsTestGame Game;
    URBLRunSubsystem* Run = Game.Run();
    ASSERT_TRUE(Run->NewRun(604, 0));
    Run->editsLeft = 3;
    // The text gives the count after the bonus edit, so 3 becomes 4.
    EXPECT_EQ(Run->ClearLocation(), "LOCATION CLEARED  +1 edit (4 left)");
    EXPECT_EQ(Run->locations, 1);
    EXPECT_EQ(Run->draftPicks, 1);
    EXPECT_EQ(Run->pointsEarned, 15);
    EXPECT_EQ(Game.Studio()->points, 15);
    EXPECT_NE(SavedRun(Game, *Run).find("\"draftPicks\": 1"), std::string::npos);

    Run->locationChallenges = 1;
    // The heat is read when the location is booked, so changing it in the middle of a run affects
    // the next payment: 15 x 2.2 = 33 on top of the 15 already earned.
    Run->heat = 63;
    EXPECT_EQ(Run->ClearLocation(), "LOCATION CLEARED  +1 edit (5 left)");
    EXPECT_EQ(Run->draftPicks, 2);
    EXPECT_EQ(Run->pointsEarned, 15 + 33);
}

TEST(RunScore, TitleLine)
{
    FRunsTestGame Game;
    URBLRunSubsystem* Run = Game.Run();
    FRBLGenParams Params;
    Params.seed = 9090;
    // An ad hoc run has no location part, and at run level 0 and heat 0 those parts are left out
    // too. A run begun with NewRun shows "Run 1" even at level 0.
    Run->StartAdhocRun(Params);
    EXPECT_EQ(Run->GetTitleLine(), "Seed 9090   Edits left 8");
    // Levels count from 0 and the line counts from 1, so level 2 reads "Run 3". The location index
    // below works the same way: 2 reads "3/5".
    Params.runLevel = 2;
    Params.heat = 3;
    Run->StartAdhocRun(Params);
    EXPECT_EQ(Run->GetTitleLine(), "Run 3   Seed 9090   Heat 3   Edits left 6");
    ASSERT_TRUE(Run->NewRun(9091, 0));
    Run->location = 2;
    EXPECT_EQ(Run->GetTitleLine(), "Run 1   Seed 9091   Location 3/5   Edits left 8");
    // The line prints the summed weight of the rules, so 63 reads "Heat 8".
    Run->heat = 63;
    EXPECT_EQ(Run->GetTitleLine(), "Run 1   Seed 9091   Heat 8   Location 3/5   Edits left 8");
}

TEST(RunScore, SummaryText)
{
    FRunsTestGame Game;
    URBLRunSubsystem* Run = Game.Run();
    ASSERT_TRUE(Run->NewRun(777, 2));
    Run->locations = 2;
    Run->setups = 7;
    Run->kills = 31;
    Run->editsLeft = 3;
    Run->perfect = 1;
    Run->firstTakes = 2;
    Run->efficient = 3;
    Run->fast = 4;
    Run->infights = 5;
    Run->doorsBlocked = 1;
    Run->barrelChains = 2;
    Run->challenges = 1;
    Run->pointsEarned = 40;
    // Before the end the score is the shut-down score so far:
    // 25 x (12 + 70 + 80 + 31) + 75 x (1 + 4 + 4 + 4) + 50 x (4 + 10 + 8 + 6) = 7200, x 1.4 = 10080.
    EXPECT_EQ(Run->GetSummaryText(), "SCORE  10080\n"
                                     "Run 1   Seed 777   Heat 2 (x1.4)\n"
                                     "Locations 2   Setups 7   Kills 31   Edits left 3\n"
                                     "STYLE  no edits 1   first takes 2   on the minimum 3   fast 4\n"
                                     "infights 5   doors shut 1   barrel chains 2   challenges 1\n"
                                     "PRODUCTION POINTS  +40");
    Run->weaponCalls = 2;
    // Once the run has ended, the summary shows the stored finalScore instead of working it out
    // from the counters. 123 fits none of the values set above, so a recomputed score would show
    // up here.
    Run->ended = true;
    Run->completed = true;
    Run->finalScore = 123;
    Run->newBestForSeed = true;
    // The new heat changes the factor in the second line (1 + 0.2 x 8 = 2.6) but not the stored
    // score.
    Run->heat = 63;
    EXPECT_EQ(Run->GetSummaryText(), "SCORE  123   NEW BEST FOR THIS SEED\n"
                                     "Run 1   Seed 777   Heat 8 (x2.6)\n"
                                     "Locations 2   Setups 7   Kills 31   Edits left 3   RUN COMPLETE\n"
                                     "STYLE  no edits 1   first takes 2   on the minimum 3   fast 4\n"
                                     "infights 5   doors shut 1   barrel chains 2   challenges 1\n"
                                     "PRODUCTION POINTS  +40   one-weapon setups 2");
}

TEST(RunScore, ResultText)
{
    FRunsTestGame Game;
    URBLRunSubsystem* Run = Game.Run();
    ASSERT_TRUE(Run->NewRun(888, 0));
    // A run still going reads the same as one that was shut down; just a completed run changes
    // this text.
    EXPECT_EQ(Run->GetResultText(), "RUN 1 NOT CLEARED - it stays as hard as it was\nHighest run cleared: 0");
    Run->EndRun(false);
    EXPECT_EQ(Run->GetResultText(), "RUN 1 NOT CLEARED - it stays as hard as it was\nHighest run cleared: 0");

    // The shut-down run did not raise the level, so the same seed starts as run 1 again.
    ASSERT_TRUE(Run->NewRun(888, 0));
    Run->EndRun(true);
    EXPECT_TRUE(Run->newHighestRun);
    // The banner takes a level counted from 0, so the level of run 2 is 1.
    EXPECT_EQ(Run->GetResultText(),
              "RUN 1 CLEARED   -   NEW HIGHEST RUN\nRUN 2 IS HARDER: " + RBLRunLevelBanner(1, "\n"));

    // Run 2 cleared after a run 4 had been cleared before: no new highest.
    Game.Studio()->highestRun = 4;
    // The level of a new run is the studio's count of completed runs, which the EndRun above
    // raised to 1.
    ASSERT_TRUE(Run->NewRun(889, 0));
    EXPECT_EQ(Run->runLevel, 1);
    Run->EndRun(true);
    EXPECT_FALSE(Run->newHighestRun);
    EXPECT_EQ(Run->GetResultText(),
              "RUN 2 CLEARED   (highest run cleared: 4)\nRUN 3 IS HARDER: " + RBLRunLevelBanner(2, "\n"));

    // From run 7 on every run is as hard as it gets.
    Game.Studio()->runsCompleted = 6;
    // With 6 completed runs this is run 7, which beats the highest of 4 set earlier and so counts
    // as a new highest.
    ASSERT_TRUE(Run->NewRun(890, 0));
    EXPECT_EQ(Run->runLevel, 6);
    Run->EndRun(true);
    EXPECT_EQ(Run->GetResultText(),
              "RUN 7 CLEARED   -   NEW HIGHEST RUN\nRUN 8 IS AS HARD AS IT GETS: " + RBLRunLevelBanner(7, "\n"));
}
} // namespace

namespace
{
TEST(RunScore, EndRunScoresAndPaysUnderHeat)
{
    struct FCase
    {
        int32_t Heat;
        bool bCompleted;
        int32_t EditsLeft, Setups, Locations, Kills;
        int32_t Score, Points;
    };
    // Heat works twice on the points: the score is scaled by 1 + 0.2 L, then score / 500 (plus 50
    // when completed) is scaled by 1 + 0.15 L. For heat 63, 7800 / 500 = 15 comes from the scaled
    // score, and 65 x 2.2 = 143.
    const FCase Cases[] = {
        // 25 x (16 + 150 + 200 + 48) + 2000 = 12350; 24 + 50 = 74.
        {0, true, 4, 15, 5, 48, 12350, 74},
        // L = 8: 3000 x 2.6 = 7800; (15 + 50) x 2.2 = 143.
        {63, true, 10, 0, 0, 0, 7800, 143},
        // Shut down: 800; 1 point.
        {0, false, 8, 0, 0, 0, 800, 1},
        // L = 1: 600 x 1.2 = 720; 1 x 1.15 rounds to 1.
        {1, false, 6, 0, 0, 0, 720, 1},
        // L = 3: 14450 x 1.6 = 23120; (46 + 50) x 1.45 = 139.2 -> 139.
        {3, true, 2, 20, 5, 90, 23120, 139},
        // L = 2: 6800 x 1.4 = 9520; 19 x 1.3 = 24.7 -> 25.
        {32, false, 8, 12, 2, 40, 9520, 25},
    };
    for (const FCase& Case : Cases)
    {
        FRunsTestGame Game;
        URBLRunSubsystem* Run = Game.Run();
        ASSERT_TRUE(Run->NewRun(5150, Case.Heat));
        // Written after NewRun, so that the counts come from the table and not from what the run
        // starts with.
        Run->editsLeft = Case.EditsLeft;
        Run->setups = Case.Setups;
        Run->locations = Case.Locations;
        Run->kills = Case.Kills;
        Run->EndRun(Case.bCompleted);
        EXPECT_EQ(Run->finalScore, Case.Score) << Case.Heat << " " << Case.bCompleted;
        EXPECT_EQ(Run->pointsEarned, Case.Points) << Case.Heat << " " << Case.bCompleted;
        const URBLStudioSubsystem* Studio = Game.Studio();
        EXPECT_EQ(Studio->points, Case.Points);
        EXPECT_EQ(Studio->lifetimePoints, Case.Points);
        // A run that is shut down does not raise this count, so the next run keeps its level. Its
        // score, its locations and its entry in bests are recorded all the same.
        EXPECT_EQ(Studio->runsCompleted, Case.bCompleted ? 1 : 0);
        EXPECT_EQ(Studio->bestScore, Case.Score);
        EXPECT_EQ(Studio->deepest, Case.Locations);
        ASSERT_EQ(Studio->bests.size(), 1u);
        EXPECT_EQ(Studio->bests[0].first, URBLStudioSubsystem::MakeBestKey(5150, Case.Heat, 0, 0));
        EXPECT_EQ(Studio->bests[0].second, Case.Score);
        // The profile is new in each case, so there is no earlier score for this key to beat.
        EXPECT_TRUE(Run->newBestForSeed);
        EXPECT_EQ(Run->newHighestRun, Case.bCompleted);
    }
}
} // namespace
