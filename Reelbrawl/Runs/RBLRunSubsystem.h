#pragma once

#include "Locations/RBLGenParams.h"
#include "Runs/RBLRunLocationGags.h"
#include "Runs/RBLSetupResult.h"

#include "World/GameInstanceSubsystem.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class URBLStudioSubsystem;

// The one production run of the process: five generated locations (0..4, shown as 1..5) played
// with one budget of edits, the items drafted between locations, a set of heat rules and a
// running score. A saved run lives in "<runs folder>/<id>/run.json" with the runs folder's
// "latest.txt" naming the run saved last; every change of a saved run is written at once. An
// ad-hoc run (a generated level opened outside a run) is never saved or booked. The studio is
// looked up in the game instance whenever it is needed; without it the run falls back to no
// upgrades, run level 0 and no booking. Game thread only.
class URBLRunSubsystem : public UGameInstanceSubsystem
{
public:
    using Super = UGameInstanceSubsystem;

    // The run of the game instance that owns the context's world; null when a link is missing.
    static URBLRunSubsystem* Get(const UObject* WorldContext);

    // Declares the studio a dependency (so it is ready first) and sets the runs folder; a damaged
    // run file of the latest run is kept aside (see LoadRun).
    void Initialize(FSubsystemCollectionBase& Collection) override;

    // ---- run state and run file ----

    // Run files and pointer files above these are not read.
    static constexpr int64_t MaxRunFileBytes = int64_t(16) << 20;
    static constexpr int64_t MaxLatestBytes = 4096;

    // Starts a saved run (Seed below 1: one from the clock; Heat: the heat bits asked for). False
    // when the run file or the pointer file could not be written (the run stays set up in memory).
    bool NewRun(int32_t Seed, int32_t Heat);
    // Starts an unsaved one-location run from generator parameters ("RBLRunItems=" adds items).
    void StartAdhocRun(const FRBLGenParams& Params);
    // An ad-hoc run whose props table holds exactly the given weapons (ERBLWeapon 1..23).
    void StartAdhocRunWithWeapons(const FRBLGenParams& Params, const std::vector<int32_t>& Weapons);
    // Reads run.json of a run folder; false (run unchanged) for a missing or unparsable file or a
    // refused folder name. Keys missing from the file take the run's start values. A run file that
    // is there but cannot be read is kept aside (FFileUtil::KeepAside) and the player told once.
    bool LoadRun(const std::string& RunId);
    // Writes run.json and then latest.txt; true without writing for an ad-hoc run or an empty id.
    bool SaveRun();
    // Loads the run latest.txt names; true when it loaded and has not ended.
    bool ContinueLatestRun();
    // Whether latest.txt names a run that ContinueLatestRun can continue: its run file parses as
    // LoadRun parses it and does not say it ended.
    bool HasUnfinishedRun() const;
    // "Run %d   seed %d   location %d of %d   %d edits left" of the latest run, its values clamped as
    // LoadRun clamps them; empty when unreadable.
    std::string GetLatestRunSummary() const;
    // The sentence for the player about a damaged run file that was kept aside, once; empty after
    // that and when there was none.
    std::string PopLoadNotice();
    // Steps to the next location and saves; false for an ad-hoc run or at the fifth, which are left
    // as they are.
    bool NextLocation();
    // Ends an active run once: final score, production points, the studio's booking, saved.
    void EndRun(bool bCompleted);
    // Back at the main menu: saves an unfinished saved run, then the run is no longer active.
    void EndSession();
    // Generator parameters of a location of the run (the ad-hoc parameters in an ad-hoc run).
    FRBLGenParams GetLocationParams(int32_t Location) const;
    // Package path of the current location's level.
    std::string GetLocationMapPath() const;
    // One bit per gag (ERBLGag value) of the next location's plan; 0 in an ad-hoc run or at the last
    // location. The plan is generated once per set of next-location parameters.
    uint32_t GetNextLocationGagMask() const;

    // Folder of a run and its run file; empty when the id is refused or there is no runs folder.
    std::string GetRunFolder(const std::string& RunId) const;
    // The run file text as SaveRun writes it.
    std::string MakeRunJson() const;

    // ---- items, draft and score ----

    // "%s: %s" category and title, a note of what suits the next location (LOCATION SCOUT), a line
    // end and the description.
    std::string DescribeItem(uint8_t ItemId) const;
    // The offered item ids, one per card (3, or 4 with CASTING AGENCY; fewer when a card has none).
    void GetDraftOffer(std::vector<uint8_t>& OutItems) const;
    // Takes an offered item; false, with nothing changed, when it is not offered or no pick is due.
    bool TakeDraftPick(uint8_t ItemId);
    // Uses of a once-per-location item left at this location; 0 for other items or none held.
    int32_t GetItemUsesLeft(uint8_t ItemId) const;
    // ERBLWeapon values for the props table: up to six from the items, newest first, then a Pistol.
    void GetTableWeapons(std::vector<uint8_t>& OutKinds) const;
    // Hearts of the lead in each take, 1..6.
    int32_t GetHearts() const;
    // Books a cleared location; returns the line told.
    std::string ClearLocation();
    // Books a finished setup; returns its result text.
    std::string RecordSetupResult(const FRBLSetupResult& Result);
    int32_t ComputeFinalScore(bool bCompleted) const;
    // Pays points scaled by the heat into the run and, unless ad hoc, into the studio.
    void AddProductionPoints(int32_t Points);
    std::string GetResultText() const;
    std::string GetSummaryText() const;
    std::string GetTitleLine() const;

    // ---- members ----

    bool active = false;         // a run is in progress
    bool adhoc = false;          // never saved, never booked
    bool ended = false;          // completed or shut down
    bool completed = false;      // ended after its fifth location
    bool newBestForSeed = false; // set by EndRun
    bool newHighestRun = false;  // set by EndRun
    int32_t runLevel = 0;        // run number minus 1
    std::string runsFolder;      // empty when "RBLRunDir=" is refused
    std::string id;              // the run's folder name
    int32_t seed = 0;
    int32_t heat = 0;    // heat bits 0..63
    int32_t unlocks = 0; // studio unlock bits 0..7
    bool explicitWeapons = false;
    std::vector<uint8_t> tableWeapons; // ERBLWeapon values when explicitWeapons
    int32_t location = 0;              // 0..4 (5 after the last)
    int32_t setup = 0;                 // setup to play next
    int32_t editsLeft = 8;             // 0..99 once loaded
    int32_t bonusHearts = 0;
    std::vector<uint8_t> themes;                         // ERBLTheme of each location
    std::vector<uint8_t> items;                          // run item ids in the order taken
    std::vector<std::pair<uint8_t, int32_t>> verbsSpent; // uses of once-per-location items here
    bool squibSpent = false;
    bool freeMoves = false;
    bool freeMovesNext = false;
    bool challengeNext = false;
    int32_t locationChallenges = 0;
    int32_t draftPicks = 0;
    // Score counters.
    int32_t locations = 0;
    int32_t setups = 0;
    int32_t kills = 0;
    int32_t perfect = 0;
    int32_t firstTakes = 0;
    int32_t efficient = 0;
    int32_t fast = 0;
    int32_t infights = 0;
    int32_t doorsBlocked = 0;
    int32_t barrelChains = 0;
    int32_t challenges = 0;
    int32_t weaponCalls = 0;
    int32_t editsSpent = 0;
    int32_t takes = 0;
    int32_t finalScore = 0;
    int32_t pointsEarned = 0;
    FRBLGenParams adhocParams;

private:
    URBLStudioSubsystem* GetStudio() const;
    // Every member a run file holds back to its start value, and the flags that go with a start.
    void ResetRunState();
    // editsLeft and bonusHearts of a start, from the studio's upgrades and the heat.
    void SetStartingEditsAndHearts();
    std::string GetLatestPath() const;
    // The trimmed id latest.txt names; false when it is missing or refused.
    bool ReadLatestId(std::string& OutId) const;
    // Moves the run file of a folder aside and words the notice.
    void KeepDamagedRunFile(const std::string& Folder);
    int32_t CountItem(uint8_t ItemId) const;
    int32_t GetVerbsSpent(uint8_t ItemId) const;
    int32_t GetHeatLevel() const;
    uint8_t GetNextLocationTheme() const;

    mutable FRBLGagMaskCache GagMasks;
    std::string LoadNotice;
};
