/*
 * Keeps a run's tally and turns it into score, production points and the texts shown to the
 * player. RecordSetupResult books a finished setup and ClearLocation a finished location; both pay
 * through AddProductionPoints and save the run once their changes are made. ComputeFinalScore
 * derives the score from the counters they fill, and the text methods read the same counters
 * without changing them.
 */
#include "Runs/RBLRunSubsystem.h"

#include "Locations/RBLRunRules.h"
#include "Runs/RBLRunMath.h"
#include "Runs/RBLStudioSubsystem.h"

#include "Core/StringUtil.h"

#include <algorithm>
#include <limits>

namespace
{
constexpr float ScorePerHeatLevel = 0.2f;
constexpr float PointsPerHeatLevel = 0.15f;
constexpr int32_t LocationsInRun = 5;
// Run levels count from 0, so level 6 is shown to the player as run 7.
constexpr int32_t HardestRunLevel = 6;
} // namespace

int32_t URBLRunSubsystem::GetHeatLevel() const
{
    return RBLHeatLevel(heat);
}

std::string URBLRunSubsystem::ClearLocation()
{
    locations = RBLAddClamped(locations, 1);
    editsLeft = RBLAddClamped(editsLeft, 1);
    // Assigned, not added: picks left from an earlier draft lapse. The second pick depends on
    // locationChallenges, so the location's last setup must be booked before this runs.
    draftPicks = locationChallenges >= 1 ? 2 : 1;
    AddProductionPoints(15);
    SaveRun();
    return FStringUtil::Printf("LOCATION CLEARED  +1 edit (%d left)", editsLeft);
}

std::string URBLRunSubsystem::RecordSetupResult(const FRBLSetupResult& Result)
{
    setups = RBLAddClamped(setups, 1);
    // Spending stops at zero: 3 edits left and 5 used leave 0, while editsSpent still grows by the
    // full 5. The subtraction is done in 64 bits so it cannot overflow.
    editsLeft = static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(editsLeft) - Result.EditsUsed, 0,
                                                         std::numeric_limits<int32_t>::max()));
    kills = RBLAddClamped(kills, Result.Kills);
    takes = RBLAddClamped(takes, Result.Take);
    editsSpent = RBLAddClamped(editsSpent, Result.EditsUsed);
    // At most two infights per setup count, so a setup with five adds 2.
    infights = RBLAddClamped(infights, std::min(Result.Infights, 2));
    doorsBlocked = RBLAddClamped(doorsBlocked, Result.DoorsBlocked);
    barrelChains = RBLAddClamped(barrelChains, Result.BarrelChains);

    std::string Text = Result.EditsUsed < 1
                           ? std::string("No edits spent")
                           : FStringUtil::Printf("%d edit%s spent", Result.EditsUsed, Result.EditsUsed == 1 ? "" : "s");

    // A setup without edits counts as perfect and not as efficient; firstTakes can grow in either
    // branch. Only the first take without edits also earns an edit back.
    if (Result.EditsUsed != 0)
    {
        if (Result.MinEdits >= Result.EditsUsed)
        {
            efficient += 1;
        }
        if (Result.Take == 1)
        {
            firstTakes += 1;
        }
    }
    else
    {
        perfect += 1;
        if (Result.Take == 1)
        {
            editsLeft += 1;
            Text += "  +1 edit: clean first take";
            firstTakes += 1;
        }
    }
    // Strictly below 20 seconds; a take of exactly 20 is not fast.
    if (Result.FilmSeconds < 20.0f)
    {
        fast += 1;
    }
    if (Result.bChallenge)
    {
        challenges += 1;
        // Counted apart from the run's total because ClearLocation grants its second draft pick
        // from this number.
        locationChallenges += 1;
        Text += "  Director's Challenge cleared";
    }
    if (Result.bOneWeapon)
    {
        weaponCalls += 1;
        Text += "  One-weapon setup cleared";
    }
    // The list holds one entry per use, so an item used twice adds 2 to its count. GetItemUsesLeft
    // subtracts these counts from the copies owned.
    for (const uint8_t ItemId : Result.ItemsUsed)
    {
        auto Entry = std::find_if(verbsSpent.begin(), verbsSpent.end(),
                                  [ItemId](const auto& Pair) { return Pair.first == ItemId; });
        if (Entry == verbsSpent.end())
        {
            verbsSpent.emplace_back(ItemId, 0);
            // Adding an entry can move the vector's storage, so the iterator has to be taken
            // again.
            Entry = verbsSpent.end() - 1;
        }
        Entry->second += 1;
    }
    if (Result.bSquibUsed)
    {
        squibSpent = true;
    }
    // Follows the index reported with the result, not the setups counter, which runs across the
    // whole run.
    setup = RBLAddClamped(Result.SetupIndex, 1);
    challengeNext = false;

    // Before heat scaling, a challenge played as a one-weapon setup pays 15 + 5 = 20 and a plain
    // setup pays 5.
    AddProductionPoints((Result.bChallenge ? 15 : 5) + (Result.bOneWeapon ? 5 : 0));

    // Printed last so the number includes an edit earned back above.
    Text += FStringUtil::Printf("  (%d left in the run)", editsLeft);
    SaveRun();
    return Text;
}

int32_t URBLRunSubsystem::ComputeFinalScore(bool bCompleted) const
{
    // Multiplied out, an edit left is worth 100, a setup 250, a location 1000 and a kill 25. With
    // 3 edits left, 4 setups, 1 location and 10 kills the first group is 25 * (12 + 40 + 40 + 10)
    // = 2550, and completing the run makes it 4550. The terms are widened to 64 bits because the
    // products can pass the 32-bit range.
    const int64_t Base = 25 * (4 * static_cast<int64_t>(editsLeft) + 10 * static_cast<int64_t>(setups) +
                               40 * static_cast<int64_t>(locations) + kills) +
                         75 * (static_cast<int64_t>(doorsBlocked) + 2 * static_cast<int64_t>(barrelChains) +
                               4 * static_cast<int64_t>(weaponCalls) + 4 * static_cast<int64_t>(perfect) +
                               2 * static_cast<int64_t>(firstTakes)) +
                         50 * (static_cast<int64_t>(fast) + 2 * static_cast<int64_t>(infights) +
                               8 * static_cast<int64_t>(challenges) + 2 * static_cast<int64_t>(efficient)) +
                         (doorsBlocked >= 2 ? 200 : 0) + (bCompleted ? 2000 : 0);
    // Clamped before the heat scaling, which is given a 32-bit value.
    const int32_t Clamped = static_cast<int32_t>(
        std::clamp<int64_t>(Base, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    return RBLScaleByHeat(Clamped, ScorePerHeatLevel, GetHeatLevel());
}

void URBLRunSubsystem::AddProductionPoints(int32_t Points)
{
    // The scaled amount goes both to the run's own total and to the studio, so the summary shows
    // what was paid. An ad hoc run still counts its points but pays the studio nothing.
    const int32_t Paid = RBLScaleByHeat(Points, PointsPerHeatLevel, GetHeatLevel());
    pointsEarned = RBLAddClamped(pointsEarned, Paid);
    if (!adhoc)
    {
        if (URBLStudioSubsystem* Studio = GetStudio())
        {
            Studio->AddPoints(Paid);
        }
    }
}

std::string URBLRunSubsystem::GetResultText() const
{
    const URBLStudioSubsystem* Studio = GetStudio();
    const int32_t Highest = Studio ? Studio->highestRun : 0;
    const int32_t RunNumber = RBLAddClamped(runLevel, 1);
    if (!ended || !completed)
    {
        return FStringUtil::Printf("RUN %d NOT CLEARED - it stays as hard as it was\nHighest run cleared: %d",
                                   RunNumber, Highest);
    }
    std::string Text =
        FStringUtil::Printf("RUN %d CLEARED%s\n", RunNumber,
                            newHighestRun ? "   -   NEW HIGHEST RUN"
                                          : FStringUtil::Printf("   (highest run cleared: %d)", Highest).c_str());
    // Counts from 0 like runLevel. The studio's number includes this run only after RecordResult
    // has booked it, so that has to happen before this text is built.
    const int32_t NextLevel = Studio ? Studio->GetNextRunNumber() - 1 : RunNumber;
    const std::string Banner = RBLRunLevelBanner(NextLevel, "\n");
    // Both format strings must take the same arguments, a number and then a text. Clearing level 5
    // still announces run 7 as harder; from level 6 on the wording changes.
    Text +=
        FStringUtil::Printf(runLevel < HardestRunLevel ? "RUN %d IS HARDER: %s" : "RUN %d IS AS HARD AS IT GETS: %s",
                            RBLAddClamped(NextLevel, 1), Banner.c_str());
    return Text;
}

std::string URBLRunSubsystem::GetSummaryText() const
{
    const int32_t Level = GetHeatLevel();
    // Until the run has ended the score is computed live and without the completion bonus;
    // afterwards the stored final score is shown.
    std::string Text = FStringUtil::Printf("SCORE  %d%s\n", ended ? finalScore : ComputeFinalScore(false),
                                           newBestForSeed ? "   NEW BEST FOR THIS SEED" : "");
    // The factor shown is the one for score; production points use their own rate per heat level.
    Text += FStringUtil::Printf("Run %d   Seed %d   Heat %d (x%.1f)\n", RBLAddClamped(runLevel, 1), seed, Level,
                                static_cast<double>(RBLHeatFactor(ScorePerHeatLevel, Level)));
    Text += FStringUtil::Printf("Locations %d   Setups %d   Kills %d   Edits left %d%s\n", locations, setups, kills,
                                editsLeft, ended && completed ? "   RUN COMPLETE" : "");
    Text += FStringUtil::Printf("STYLE  no edits %d   first takes %d   on the minimum %d   fast %d\n", perfect,
                                firstTakes, efficient, fast);
    Text += FStringUtil::Printf("infights %d   doors shut %d   barrel chains %d   challenges %d\n", infights,
                                doorsBlocked, barrelChains, challenges);
    Text += FStringUtil::Printf("PRODUCTION POINTS  +%d", pointsEarned);
    if (weaponCalls > 0)
    {
        Text += FStringUtil::Printf("   one-weapon setups %d", weaponCalls);
    }
    return Text;
}

std::string URBLRunSubsystem::GetTitleLine() const
{
    // An ad hoc run at level 0 shows its seed without a run number.
    std::string Text = adhoc && runLevel == 0
                           ? FStringUtil::Printf("Seed %d", seed)
                           : FStringUtil::Printf("Run %d   Seed %d", RBLAddClamped(runLevel, 1), seed);
    // heat holds rule bits, so the line prints the level computed from them, not the raw value.
    if (heat != 0)
    {
        Text += FStringUtil::Printf("   Heat %d", GetHeatLevel());
    }
    if (!adhoc)
    {
        Text += FStringUtil::Printf("   Location %d/%d", location + 1, LocationsInRun);
    }
    Text += FStringUtil::Printf("   Edits left %d", editsLeft);
    return Text;
}
