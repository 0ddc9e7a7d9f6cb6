/*
 * Holds the player's lasting progress in memory and mirrors it to a JSON profile. Load fills the
 * members at start-up and brings them back within the rules; after that, each method that changes
 * progress edits the members and calls Save, which writes the whole profile. Forced heat, the heat
 * limit and the next run number are not stored but derived from runsCompleted and bestScore, so
 * those two must be right before heat is checked. Chosen heat is kept free of forced bits, and
 * callers combine the two where the full level matters.
 */
#include "Runs/RBLStudioSubsystem.h"

#include "Cinema/RBLSaveStringAtomic.h"
#include "Locations/RBLRunRules.h"
#include "Runs/RBLRunMath.h"

#include "Core/CommandLine.h"
#include "Core/FileUtil.h"
#include "Core/Json.h"
#include "Core/JsonWriter.h"
#include "Core/Parse.h"
#include "Core/Paths.h"
#include "Core/StringUtil.h"
#include "World/GameInstance.h"
#include "World/World.h"

#include <algorithm>

namespace
{
// The eight plain number members, by their profile keys, in file order.
struct FStudioNumber
{
    const char* Key;
    int32_t URBLStudioSubsystem::*Member;
};
// Load and MakeProfileJson both walk this table, so a new row is read and written without further
// code. Renaming a key cuts the link to values already saved under the old one.
const FStudioNumber StudioNumbers[] = {
    {"points", &URBLStudioSubsystem::points},
    {"lifetimePoints", &URBLStudioSubsystem::lifetimePoints},
    {"heat", &URBLStudioSubsystem::heat},
    {"runsStarted", &URBLStudioSubsystem::runsStarted},
    {"runsCompleted", &URBLStudioSubsystem::runsCompleted},
    {"bestScore", &URBLStudioSubsystem::bestScore},
    {"deepest", &URBLStudioSubsystem::deepest},
    {"highestRun", &URBLStudioSubsystem::highestRun},
};

// Accepts single bits only, so a combination such as 3 is refused. Together the six bits make 63,
// the mask used on heat in Load and ToggleHeatBit.
bool IsHeatBit(int32_t Bit)
{
    return Bit == 1 || Bit == 2 || Bit == 4 || Bit == 8 || Bit == 16 || Bit == 32;
}
} // namespace

URBLStudioSubsystem::URBLStudioSubsystem() : levels(RBLStudioUpgradeCount, 0) {}

URBLStudioSubsystem* URBLStudioSubsystem::Get(const UObject* WorldContext)
{
    const UWorld* World = WorldContext ? WorldContext->GetWorld() : nullptr;
    return World ? UGameInstance::GetSubsystem<URBLStudioSubsystem>(World->GetGameInstance()) : nullptr;
}

void URBLStudioSubsystem::Initialize(FSubsystemCollectionBase& Collection)
{
    Super::Initialize(Collection);
    levels.assign(RBLStudioUpgradeCount, 0);
    Load();
}

std::string URBLStudioSubsystem::GetProfilePath() const
{
    std::string Name = "profile";
    FParse::Value(FCommandLine::Get(), "RBLProfile=", Name, true);
    std::string StudioFolder = FPaths::Combine(FPaths::ProjectSavedDir(), "Studio");
    std::string Path;
    // The bare name is checked as well, because with ".json" added an empty name or ".." would
    // look like an ordinary file name. The empty result makes both Load and Save return false.
    if (!FPaths::CombineSafe(StudioFolder, Name + ".json", Path) || !FPaths::IsSafeComponent(Name))
    {
        return std::string();
    }
    return Path;
}

bool URBLStudioSubsystem::Load()
{
    const std::string Path = GetProfilePath();
    if (Path.empty())
    {
        return false;
    }
    std::string Text;
    FJson Root;
    EFileReadError Error = EFileReadError::None;
    if (!FFileUtil::LoadFileToString(Path, Text, MaxProfileBytes, &Error))
    {
        // A missing file is the normal first start and raises no notice; other read failures keep
        // the file aside.
        if (Error != EFileReadError::Missing)
        {
            KeepDamagedProfile(Path);
        }
        return false;
    }
    if (!FJsonUtil::ParseObject(Text, Root))
    {
        KeepDamagedProfile(Path);
        return false;
    }

    for (const FStudioNumber& Number : StudioNumbers)
    {
        FJsonUtil::TryGetIntField(Root, Number.Key, this->*Number.Member);
    }

    // Lifts highestRun to at least the number of cleared runs: 4 runs completed with a stored 0
    // become 4.
    highestRun = std::max(highestRun, runsCompleted);
    // Needs runsCompleted from the loop above. Drops bits the run level now forces and everything
    // outside the six heat bits.
    heat = heat & ~RBLForcedHeatBits(runsCompleted) & 63;

    if (const FJson* Upgrades = FJsonUtil::GetObjectField(Root, "upgrades"))
    {
        levels.resize(RBLStudioUpgradeCount, 0);
        for (int32_t Index = 0; Index < RBLStudioUpgradeCount; ++Index)
        {
            const FRBLStudioUpgrade* Row = RBLGetStudioUpgrade(Index);
            // Declared inside the loop so one row's level cannot carry over to the next.
            int32_t Level = 0;
            FJsonUtil::TryGetIntField(*Upgrades, Row->Id, Level);
            // Levels are stored by upgrade id but held by row. The clamp keeps GetNextCost from
            // indexing Costs with a level beyond the row's maximum.
            levels[Index] = std::clamp(Level, 0, Row->MaxLevel);
        }
    }

    bests.clear();
    if (const FJson* Bests = FJsonUtil::GetObjectField(Root, "bests"))
    {
        for (auto It = Bests->begin(); It != Bests->end(); ++It)
        {
            double Value = 0.0;
            // Entries that are not numbers are skipped and the rest are kept.
            if (FJsonUtil::AsNumber(It.value(), Value))
            {
                bests.emplace_back(It.key(), RBLRoundHalfUpToInt(Value));
            }
        }
    }

    // Runs last because the limit depends on the loaded runs and best score. A choice over the
    // limit is dropped whole, not reduced rule by rule. Corrections made while loading reach the
    // file with the next Save.
    if (RBLHeatLevel(heat | GetForcedHeatBits()) > GetMaxHeat())
    {
        heat = 0;
    }
    return true;
}

std::string URBLStudioSubsystem::MakeProfileJson() const
{
    FJson Root = FJson::object();
    Root["version"] = 1;
    for (const FStudioNumber& Number : StudioNumbers)
    {
        Root[Number.Key] = this->*Number.Member;
    }
    FJson Upgrades = FJson::object();
    for (int32_t Index = 0; Index < RBLStudioUpgradeCount; ++Index)
    {
        // Rows without a level in memory are written as 0, so the profile lists every upgrade.
        Upgrades[RBLGetStudioUpgrade(Index)->Id] = Index < static_cast<int32_t>(levels.size()) ? levels[Index] : 0;
    }
    Root["upgrades"] = std::move(Upgrades);
    FJson Bests = FJson::object();
    for (const auto& [Key, Best] : bests)
    {
        Bests[Key] = Best;
    }
    Root["bests"] = std::move(Bests);
    return FJsonWriter::WritePretty(Root);
}

bool URBLStudioSubsystem::Save()
{
    const std::string Path = GetProfilePath();
    // The blocked flag and the path are tested first, so the JSON is built only when it can be
    // written.
    return !bSaveBlocked && !Path.empty() && RBLSaveStringAtomic(Path, MakeProfileJson());
}

void URBLStudioSubsystem::KeepDamagedProfile(const std::string& Path)
{
    const std::string Aside = FFileUtil::KeepAside(Path);
    if (Aside.empty())
    {
        // Nothing in these methods clears the flag again, so the unreadable file is left in place
        // and not overwritten.
        bSaveBlocked = true;
        LoadNotice = "The studio profile cannot be read or moved aside: nothing will be saved until it is fixed.";
        return;
    }
    LoadNotice = "The studio profile could not be read. It was kept as " + FPaths::GetCleanFilename(Aside) +
                 " and a new studio was started.";
}

std::string URBLStudioSubsystem::PopLoadNotice()
{
    std::string Notice;
    // Swapping with an empty string hands the notice over and clears it in one step, so a second
    // call returns nothing.
    Notice.swap(LoadNotice);
    return Notice;
}

const FRBLStudioUpgrade* URBLStudioSubsystem::GetUpgrade(int32_t Index) const
{
    return RBLGetStudioUpgrade(Index);
}

int32_t URBLStudioSubsystem::GetLevel(const char* Id) const
{
    const int32_t Index = RBLFindStudioUpgrade(Id);
    return Index >= 0 && Index < static_cast<int32_t>(levels.size()) ? levels[Index] : 0;
}

int32_t URBLStudioSubsystem::GetNextCost(int32_t Index) const
{
    if (Index < 0 || Index >= RBLStudioUpgradeCount || Index >= static_cast<int32_t>(levels.size()))
    {
        return -1;
    }
    const FRBLStudioUpgrade* Row = RBLGetStudioUpgrade(Index);
    const int32_t Level = levels[Index];
    if (Level >= Row->MaxLevel || Level < 0)
    {
        return -1;
    }
    // Costs[Level] is the price of going from Level to Level + 1, so level 0 reads the first
    // entry.
    return Row->Costs[Level];
}

bool URBLStudioSubsystem::Buy(int32_t Index)
{
    // GetNextCost also does the range check, which lets levels be indexed directly below. The
    // purchase stands in memory even when Save fails.
    const int32_t Price = GetNextCost(Index);
    if (Price < 0 || points < Price)
    {
        return false;
    }
    points -= Price;
    levels[Index] += 1;
    Save();
    return true;
}

void URBLStudioSubsystem::AddPoints(int32_t Points)
{
    // Refusing negative amounts keeps lifetimePoints from ever falling here; spending goes through
    // Buy, which lowers points alone.
    if (Points <= 0)
    {
        return;
    }
    points = RBLAddClamped(points, Points);
    lifetimePoints = RBLAddClamped(lifetimePoints, Points);
    Save();
}

int32_t URBLStudioSubsystem::GetNextRunNumber() const
{
    return RBLAddClamped(runsCompleted, 1);
}

int32_t URBLStudioSubsystem::GetUnlockFlags() const
{
    int32_t Flags = 0;
    if (GetLevel("secondunit") >= 1)
    {
        Flags |= 1;
    }
    // The writers levels add up: level 2 sets both 2 and 4, and with the second unit the result is
    // 7.
    const int32_t Writers = GetLevel("writers");
    if (Writers >= 1)
    {
        Flags |= 2;
    }
    if (Writers >= 2)
    {
        Flags |= 4;
    }
    return Flags;
}

int32_t URBLStudioSubsystem::GetForcedHeatBits() const
{
    return RBLForcedHeatBits(runsCompleted);
}

int32_t URBLStudioSubsystem::GetMaxHeat() const
{
    // Three completed runs and a best score of 9000 earn 2 * 3 + 4 = 10. The result is never below
    // the level of the forced rules, nor above the level of all six bits together.
    const int64_t Earned = 2 * static_cast<int64_t>(runsCompleted) + (bestScore >= 8000 ? 4 : 2);
    const int64_t Allowed = std::max<int64_t>(RBLHeatLevel(GetForcedHeatBits()), Earned);
    return static_cast<int32_t>(std::min<int64_t>(RBLHeatLevel(63), Allowed));
}

bool URBLStudioSubsystem::ToggleHeatBit(int32_t Bit)
{
    const int32_t Forced = GetForcedHeatBits();
    if (!IsHeatBit(Bit) || (Forced & Bit) != 0)
    {
        return false;
    }
    const int32_t NewHeat = heat ^ Bit;
    // The limit is tested only when a rule is being switched on, so a chosen rule can be switched
    // off even while the total is too high.
    if ((NewHeat & Bit) != 0 && RBLHeatLevel(Forced | NewHeat) > GetMaxHeat())
    {
        return false;
    }
    heat = NewHeat & 63;
    Save();
    return true;
}

void URBLStudioSubsystem::NoteRunStarted()
{
    runsStarted = RBLAddClamped(runsStarted, 1);
    Save();
}

bool URBLStudioSubsystem::RecordResult(int32_t Seed, int32_t Heat, int32_t Unlocks, int32_t Score, bool bCompleted,
                                       int32_t Locations, int32_t RunLevel)
{
    if (bCompleted)
    {
        // Must come before the forced bits are read, since this run may force a new rule, which
        // then has to leave the chosen heat.
        runsCompleted = RBLAddClamped(runsCompleted, 1);
        // RunLevel counts from 0, so clearing level 3 books run 4.
        highestRun = std::max(highestRun, RBLAddClamped(RunLevel, 1));
        heat &= ~RBLForcedHeatBits(runsCompleted);
    }
    // Depth and best score are also updated by runs that were not completed.
    deepest = std::max(deepest, Locations);
    bestScore = std::max(bestScore, Score);

    const std::string Key = MakeBestKey(Seed, Heat, Unlocks, RunLevel);
    auto Entry = std::find_if(bests.begin(), bests.end(), [&Key](const auto& Pair) { return Pair.first == Key; });
    if (Entry == bests.end())
    {
        // A new key starts at 0, so a first score of 0 or less is stored as 0 and is not reported
        // as a best. The iterator is taken again because growing the vector can invalidate it.
        bests.emplace_back(Key, 0);
        Entry = bests.end() - 1;
    }
    const int32_t Old = Entry->second;
    Entry->second = std::max(Old, Score);
    Save();
    // An equal score is not a new best.
    return Old < Score;
}

// Seed 42, heat 5, unlocks 3 and level 8 give "42/5/u3/r6"; with no unlocks at level 0 the key is
// "42/5". Levels from 6 up share one key. Bests are found by this exact text, so a changed format
// would no longer match saved entries.
std::string URBLStudioSubsystem::MakeBestKey(int32_t Seed, int32_t Heat, int32_t Unlocks, int32_t RunLevel)
{
    std::string Key =
        Unlocks != 0 ? FStringUtil::Printf("%d/%d/u%d", Seed, Heat, Unlocks) : FStringUtil::Printf("%d/%d", Seed, Heat);
    if (RunLevel > 0)
    {
        Key += FStringUtil::Printf("/r%d", std::min(RunLevel, 6));
    }
    return Key;
}
