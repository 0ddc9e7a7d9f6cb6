#pragma once

#include "Runs/RBLStudioUpgrade.h"

#include "World/GameInstanceSubsystem.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The studio that outlives runs: production points and the nine upgrades they buy, the runs
// started and cleared (each cleared run makes the next one harder), the heat rules the player
// chose (never one the studio's run level forces) and the best score of each seed and heat. One
// per process; loaded once at start-up from "Studio/<profile>.json" in the saved-data folder and
// saved whole after every change. The run pays into it and books finished runs; the menus read the
// members directly.
class URBLStudioSubsystem : public UGameInstanceSubsystem
{
public:
    using Super = UGameInstanceSubsystem;

    URBLStudioSubsystem();

    // The studio of the game instance of the context's world; null when a link is missing.
    static URBLStudioSubsystem* Get(const UObject* WorldContext);

    // Nine levels of 0, then Load.
    void Initialize(FSubsystemCollectionBase& Collection) override;

    // Profiles above this are not read.
    static constexpr int64_t MaxProfileBytes = int64_t(16) << 20;

    // Reads the profile; false (members unchanged) when it is missing, unreadable or not a JSON object.
    // A profile that is there but cannot be read is first kept aside (FFileUtil::KeepAside), so
    // the next save never replaces what the player earned; when it cannot be moved, saving stays
    // off for the process. Either way the player is told once (PopLoadNotice).
    bool Load();
    // Writes the profile whole; false when it could not be written (the change stays in memory)
    // or saving is off because a damaged profile could not be kept aside.
    bool Save();
    // The sentence for the player about a damaged profile found by Load, once; empty after that
    // and when there was none.
    std::string PopLoadNotice();
    // Saved data / "Studio" / the "RBLProfile=" name (else "profile") + ".json"; empty when the
    // name is refused (empty, ".", "..", absolute or holding a separator).
    std::string GetProfilePath() const;
    // The profile text as Save writes it.
    std::string MakeProfileJson() const;

    // The row at Index clamped to 0..8.
    const FRBLStudioUpgrade* GetUpgrade(int32_t Index) const;
    // Level of the upgrade with that id (without regard to case); 0 for an unknown id.
    int32_t GetLevel(const char* Id) const;
    // Price of the next level; -1 when Index is outside 0..8 or the upgrade is at its maximum.
    int32_t GetNextCost(int32_t Index) const;
    // Buys the next level; false when out of range, at the maximum or not affordable.
    bool Buy(int32_t Index);
    // Amounts of 0 or less change nothing.
    void AddPoints(int32_t Points);

    // runsCompleted + 1.
    int32_t GetNextRunNumber() const;
    // Generator unlock bits: 1 SECOND UNIT, 2 WRITERS' ROOM level 1, 4 WRITERS' ROOM level 2.
    int32_t GetUnlockFlags() const;
    // Heat bits the studio's run level forces on.
    int32_t GetForcedHeatBits() const;
    // The highest heat level the player may choose.
    int32_t GetMaxHeat() const;
    // Switches one heat rule (1, 2, 4, 8, 16 or 32); false, with nothing changed, for a forced bit,
    // a value that is no heat bit, or a rule that would pass the studio's highest heat.
    bool ToggleHeatBit(int32_t Bit);
    void NoteRunStarted();
    // Books a finished run; true when Score is a new best for its best key.
    bool RecordResult(int32_t Seed, int32_t Heat, int32_t Unlocks, int32_t Score, bool bCompleted, int32_t Locations,
                      int32_t RunLevel);
    // "seed/heat", "seed/heat/uUnlocks" with unlocks, then "/rLevel" (capped at 6) above level 0.
    static std::string MakeBestKey(int32_t Seed, int32_t Heat, int32_t Unlocks, int32_t RunLevel);

    int32_t points = 0;          // production points to spend
    int32_t lifetimePoints = 0;  // every point ever earned
    std::vector<int32_t> levels; // level of each upgrade, indexed like the table
    int32_t heat = 0;            // chosen heat bits
    int32_t runsStarted = 0;
    int32_t runsCompleted = 0;
    int32_t bestScore = 0;
    int32_t deepest = 0;                                // most locations cleared in one run
    int32_t highestRun = 0;                             // highest run number cleared
    std::vector<std::pair<std::string, int32_t>> bests; // best final score per best key, in insertion order

private:
    // Moves a damaged profile aside (or stops saving) and words the notice.
    void KeepDamagedProfile(const std::string& Path);

    std::string LoadNotice;
    bool bSaveBlocked = false;
};
