/*
 * Keeps the state of the one production run in memory, moves it from location to location, and
 * writes it to and reads it from run.json. A run begins through NewRun, StartAdhocRun or
 * ContinueLatestRun, each of which passes through ResetRunState before filling the members.
 * NextLocation and EndRun then change the state and save it, and EndSession makes the run
 * inactive. The studio supplies upgrades at the start and receives the result at the end, while
 * GetLocationParams turns the run's seed, heat and level into what the plan generator needs.
 */
#include "Runs/RBLRunSubsystem.h"

#include "Cinema/RBLSaveStringAtomic.h"
#include "Locations/RBLPlanVocabulary.h"
#include "Locations/RBLRunRules.h"
#include "Runs/RBLRunItem.h"
#include "Runs/RBLRunMath.h"
#include "Runs/RBLStudioSubsystem.h"

#include "Core/CommandLine.h"
#include "Core/DateTime.h"
#include "Core/FileUtil.h"
#include "Core/Json.h"
#include "Core/JsonWriter.h"
#include "Core/Parse.h"
#include "Core/Paths.h"
#include "Core/StringUtil.h"
#include "World/AssetRegistry.h"
#include "World/GameInstance.h"
#include "World/World.h"

#include <algorithm>

namespace
{
// Locations count from 0, so 4 is the fifth; NextLocation refuses to go past it and loading clamps
// to it.
constexpr int32_t LastLocation = 4;
// Edits a run can hold at most: 10 at the start, and a handful won per location.
constexpr int32_t MaxEditsLeft = 99;
// Bit 0 of the heat mask; when it is set, SetStartingEditsAndHearts takes two edits off the start.
constexpr int32_t ShortEndsBit = 1;

// Plain number members of the run file, by key, in file order up to "pointsEarned".
struct FRunNumber
{
    const char* Key;
    int32_t URBLRunSubsystem::*Member;
};
struct FRunFlag
{
    const char* Key;
    bool URBLRunSubsystem::*Member;
};

// ResetRunState, LoadRun and MakeRunJson all walk this table, so a counter entered here is reset,
// read and written together. The array size must grow with it.
const FRunNumber ScoreCounters[14] = {
    {"locations", &URBLRunSubsystem::locations},
    {"setups", &URBLRunSubsystem::setups},
    {"kills", &URBLRunSubsystem::kills},
    {"perfect", &URBLRunSubsystem::perfect},
    {"firstTakes", &URBLRunSubsystem::firstTakes},
    {"efficient", &URBLRunSubsystem::efficient},
    {"fast", &URBLRunSubsystem::fast},
    {"infights", &URBLRunSubsystem::infights},
    {"doorsBlocked", &URBLRunSubsystem::doorsBlocked},
    {"barrelChains", &URBLRunSubsystem::barrelChains},
    {"challenges", &URBLRunSubsystem::challenges},
    {"weaponCalls", &URBLRunSubsystem::weaponCalls},
    {"editsSpent", &URBLRunSubsystem::editsSpent},
    {"takes", &URBLRunSubsystem::takes},
};

void ReadInt(const FJson& Root, const char* Key, int32_t& InOut)
{
    FJsonUtil::TryGetIntField(Root, Key, InOut);
}

// JSON booleans only.
void ReadBool(const FJson& Root, const char* Key, bool& InOut)
{
    // Any other type leaves InOut alone, so "ended": 1 does not end a run.
    const FJson* Value = FJsonUtil::FindField(Root, Key);
    if (Value && Value->is_boolean())
    {
        InOut = Value->get<bool>();
    }
}

// The run file does not hold the themes; NewRun and LoadRun both rebuild them from the seed, so
// the seed must be set first.
void FillThemes(int32_t Seed, std::vector<uint8_t>& OutThemes)
{
    std::vector<ERBLTheme> Themes;
    RBLRunThemes(Seed, Themes);
    OutThemes.clear();
    for (const ERBLTheme Theme : Themes)
    {
        OutThemes.push_back(static_cast<uint8_t>(Theme));
    }
}

// Reads and parses run.json of Folder. OutDamaged (when given) tells a file that is there but is no
// readable JSON object from one that is missing.
bool ReadRunFile(const std::string& Folder, FJson& OutRoot, bool* OutDamaged = nullptr)
{
    if (OutDamaged)
    {
        *OutDamaged = false;
    }
    std::string Text;
    EFileReadError Error = EFileReadError::None;
    // An empty folder means the id was refused or there is no runs folder. It is not reported as
    // damage, so nothing gets moved aside.
    if (Folder.empty())
    {
        return false;
    }
    const bool bRead = FFileUtil::LoadFileToString(FPaths::Combine(Folder, "run.json"), Text,
                                                   URBLRunSubsystem::MaxRunFileBytes, &Error);
    if (bRead && FJsonUtil::ParseObject(Text, OutRoot))
    {
        return true;
    }
    // Text that was read but did not parse counts as damaged, and so does a read that failed for
    // any reason other than a missing file.
    if (OutDamaged)
    {
        *OutDamaged = bRead || Error != EFileReadError::Missing;
    }
    return false;
}
} // namespace

URBLRunSubsystem* URBLRunSubsystem::Get(const UObject* WorldContext)
{
    const UWorld* World = WorldContext ? WorldContext->GetWorld() : nullptr;
    return World ? UGameInstance::GetSubsystem<URBLRunSubsystem>(World->GetGameInstance()) : nullptr;
}

void URBLRunSubsystem::Initialize(FSubsystemCollectionBase& Collection)
{
    Super::Initialize(Collection);
    Collection.InitializeDependency<URBLStudioSubsystem>();

    std::string Folder = "Runs";
    FParse::Value(FCommandLine::Get(), "RBLRunDir=", Folder, true);
    // Cleared first so that a refused folder leaves it empty; GetRunFolder and GetLatestPath then
    // return empty paths, and loading and saving fail without touching the disk.
    runsFolder.clear();
    FPaths::CombineSafe(FPaths::ProjectSavedDir(), Folder, runsFolder);

    // A damaged latest run is kept aside before a new run or anything else could replace it.
    std::string LatestId;
    FJson Root;
    bool bDamaged = false;
    if (ReadLatestId(LatestId) && !ReadRunFile(GetRunFolder(LatestId), Root, &bDamaged) && bDamaged)
    {
        KeepDamagedRunFile(GetRunFolder(LatestId));
    }
}

void URBLRunSubsystem::KeepDamagedRunFile(const std::string& Folder)
{
    const std::string Aside = FFileUtil::KeepAside(FPaths::Combine(Folder, "run.json"));
    // The notice is worded only when the file really was kept under a new name, since it quotes
    // that name.
    if (!Aside.empty())
    {
        LoadNotice = "The latest run could not be read. Its run file was kept as " + FPaths::GetCleanFilename(Aside) +
                     " in its run folder.";
    }
}

std::string URBLRunSubsystem::PopLoadNotice()
{
    std::string Notice;
    // Swapping with an empty string hands the text over and clears the member in one step, so a
    // second call returns nothing.
    Notice.swap(LoadNotice);
    return Notice;
}

URBLStudioSubsystem* URBLRunSubsystem::GetStudio() const
{
    return UGameInstance::GetSubsystem<URBLStudioSubsystem>(GetGameInstance());
}

// Leaves active and adhocParams as they are; the methods that start or continue a run set active
// themselves. Values that differ from these defaults must be assigned after this call, or they are
// lost.
void URBLRunSubsystem::ResetRunState()
{
    adhoc = false;
    ended = false;
    completed = false;
    newBestForSeed = false;
    newHighestRun = false;
    runLevel = 0;
    id.clear();
    seed = 0;
    heat = 0;
    unlocks = 0;
    explicitWeapons = false;
    tableWeapons.clear();
    location = 0;
    setup = 0;
    editsLeft = 8;
    bonusHearts = 0;
    themes.clear();
    items.clear();
    verbsSpent.clear();
    squibSpent = false;
    freeMoves = false;
    freeMovesNext = false;
    challengeNext = false;
    locationChallenges = 0;
    draftPicks = 0;
    for (const FRunNumber& Counter : ScoreCounters)
    {
        this->*Counter.Member = 0;
    }
    finalScore = 0;
    pointsEarned = 0;
}

void URBLRunSubsystem::SetStartingEditsAndHearts()
{
    const URBLStudioSubsystem* Studio = GetStudio();
    // Reads heat, so callers must set it beforehand. With "reels" at level 2 and the heat bit set,
    // the run starts with 8 + 2 - 2 = 8 edits.
    editsLeft = 8 + (Studio ? Studio->GetLevel("reels") : 0) - ((heat & ShortEndsBit) != 0 ? 2 : 0);
    bonusHearts = Studio ? Studio->GetLevel("stunts") : 0;
}

bool URBLRunSubsystem::NewRun(int32_t Seed, int32_t Heat)
{
    URBLStudioSubsystem* Studio = GetStudio();
    ResetRunState();
    active = true;
    seed = Seed >= 1 ? Seed : RBLSeedFromClock(RBLMillisecondsSinceYearOne(FDateTime::Now()));
    // The next run number 1 gives level 0. This comes before the heat, because the forced heat
    // bits depend on the level.
    runLevel = Studio ? std::max(Studio->GetNextRunNumber() - 1, 0) : 0;
    // Forced bits are added to those asked for, and the mask keeps bits 0..5.
    heat = (Heat | RBLForcedHeatBits(runLevel)) & 63;
    unlocks = Studio ? Studio->GetUnlockFlags() : 0;
    FillThemes(seed, themes);
    SetStartingEditsAndHearts();
    // The id doubles as the folder name. The start time, to the second, keeps runs of the same
    // seed apart.
    id = FStringUtil::Printf("%s_%d", FDateTime::Now().ToString("%Y%m%d_%H%M%S").c_str(), seed);
    if (Studio)
    {
        // Called after the run level and unlocks were copied, so noting this start cannot alter
        // them. It happens even if the save below fails.
        Studio->NoteRunStarted();
    }
    return SaveRun();
}

void URBLRunSubsystem::StartAdhocRun(const FRBLGenParams& Params)
{
    ResetRunState();
    active = true;
    adhoc = true;
    adhocParams = Params;
    runLevel = std::max(Params.runLevel, 0);
    seed = Params.seed;
    // The masks apply to the run's own members; adhocParams keeps the values as given, and
    // GetLocationParams returns those.
    heat = Params.heat & 63;
    unlocks = Params.unlocks & 7;
    location = Params.location;
    SetStartingEditsAndHearts();

    std::string List;
    if (FParse::Value(FCommandLine::Get(), "RBLRunItems=", List, false))
    {
        for (const std::string& Piece : FStringUtil::Split(List, ",", true))
        {
            uint8_t ItemId = 0;
            if (!RBLParseRunItem(FStringUtil::Trim(Piece), ItemId))
            {
                continue;
            }
            // An ad-hoc run has no next location to save the effect for, so FREE MOVES sets the
            // flag for this one instead of being held. "bow,freemoves" gives items {15} and
            // freeMoves true.
            if (ItemId == RBLRunItemIds::FreeMoves)
            {
                freeMoves = true;
            }
            else
            {
                items.push_back(ItemId);
            }
        }
    }
}

void URBLRunSubsystem::StartAdhocRunWithWeapons(const FRBLGenParams& Params, const std::vector<int32_t>& Weapons)
{
    StartAdhocRun(Params);
    // StartAdhocRun may have added items from the command line; they are dropped so that the given
    // weapons alone fill the table. explicitWeapons must be set after that call, which resets it.
    items.clear();
    freeMoves = false;
    explicitWeapons = true;
    tableWeapons.clear();
    for (const int32_t Kind : Weapons)
    {
        // Values outside the range are skipped and duplicates stay: {0, 5, 24, 5} becomes {5, 5}.
        if (Kind >= 1 && Kind <= 23)
        {
            tableWeapons.push_back(static_cast<uint8_t>(Kind));
        }
    }
}

std::string URBLRunSubsystem::GetRunFolder(const std::string& RunId) const
{
    std::string Folder;
    if (runsFolder.empty() || !FPaths::CombineSafe(runsFolder, RunId, Folder))
    {
        return std::string();
    }
    return Folder;
}

std::string URBLRunSubsystem::GetLatestPath() const
{
    return runsFolder.empty() ? std::string() : FPaths::Combine(runsFolder, "latest.txt");
}

bool URBLRunSubsystem::ReadLatestId(std::string& OutId) const
{
    const std::string Path = GetLatestPath();
    std::string Text;
    if (Path.empty() || !FFileUtil::LoadFileToString(Path, Text, MaxLatestBytes))
    {
        return false;
    }
    OutId = FStringUtil::Trim(Text);
    // OutId is filled before this check, so it can hold a refused name when the result is false.
    // Use it only on true.
    return FPaths::IsSafeComponent(OutId);
}

bool URBLRunSubsystem::LoadRun(const std::string& RunId)
{
    if (RunId.empty())
    {
        return false;
    }
    FJson Root;
    bool bDamaged = false;
    // The file is read into Root before any member changes, which is what leaves the current run
    // intact on failure.
    if (!ReadRunFile(GetRunFolder(RunId), Root, &bDamaged))
    {
        if (bDamaged)
        {
            KeepDamagedRunFile(GetRunFolder(RunId));
        }
        return false;
    }

    // A key the file lacks takes its start value, never a value of an earlier run.
    ResetRunState();
    // The id comes from the folder asked for, not from the file's "id" value, so later saves go
    // back to the same folder.
    id = RunId;

    ReadBool(Root, "ended", ended);
    ReadBool(Root, "completed", completed);
    ReadInt(Root, "runLevel", runLevel);
    ReadInt(Root, "seed", seed);
    ReadInt(Root, "heat", heat);
    ReadInt(Root, "unlocks", unlocks);
    ReadInt(Root, "location", location);
    ReadInt(Root, "setup", setup);
    ReadInt(Root, "editsLeft", editsLeft);
    ReadInt(Root, "bonusHearts", bonusHearts);
    ReadBool(Root, "squibSpent", squibSpent);
    ReadBool(Root, "freeMoves", freeMoves);
    ReadBool(Root, "freeMovesNext", freeMovesNext);
    ReadInt(Root, "locationChallenges", locationChallenges);
    ReadInt(Root, "draftPicks", draftPicks);
    ReadInt(Root, "finalScore", finalScore);
    ReadInt(Root, "pointsEarned", pointsEarned);

    // Brings out-of-range file values back into the limits the rest of the run counts on: heat 67
    // becomes 3, location 7 becomes 4, 250 edits become 99.
    heat &= 63;
    unlocks &= 7;
    runLevel = std::max(runLevel, 0);
    location = std::clamp(location, 0, LastLocation);
    editsLeft = std::clamp(editsLeft, 0, MaxEditsLeft);

    FillThemes(seed, themes);

    if (const FJson* Items = FJsonUtil::GetArrayField(Root, "items"))
    {
        for (const FJson& Entry : *Items)
        {
            uint8_t ItemId = 0;
            // Entries that are no string or match no key are skipped. Repeated items are kept, in
            // file order.
            if (Entry.is_string() && RBLParseRunItem(Entry.get_ref<const std::string&>(), ItemId))
            {
                items.push_back(ItemId);
            }
        }
    }
    if (const FJson* Verbs = FJsonUtil::GetObjectField(Root, "verbsSpent"))
    {
        for (auto It = Verbs->begin(); It != Verbs->end(); ++It)
        {
            uint8_t ItemId = 0;
            double Uses = 0.0;
            if (RBLParseRunItem(It.key(), ItemId) && FJsonUtil::AsNumber(It.value(), Uses))
            {
                const int32_t Rounded = RBLRoundHalfUpToInt(Uses);
                auto Entry = std::find_if(verbsSpent.begin(), verbsSpent.end(),
                                          [ItemId](const auto& Pair) { return Pair.first == ItemId; });
                // Keys match without regard to case, so "recast" and "Recast" are two JSON keys
                // for one item. The later one overwrites, which keeps one entry per item.
                if (Entry != verbsSpent.end())
                {
                    Entry->second = Rounded;
                }
                else
                {
                    verbsSpent.emplace_back(ItemId, Rounded);
                }
            }
        }
    }
    if (const FJson* Score = FJsonUtil::GetObjectField(Root, "score"))
    {
        for (const FRunNumber& Counter : ScoreCounters)
        {
            ReadInt(*Score, Counter.Key, this->*Counter.Member);
        }
    }
    // The run is loaded but not made active, and it may have ended; ContinueLatestRun decides on
    // both.
    return true;
}

std::string URBLRunSubsystem::MakeRunJson() const
{
    FJson Root = FJson::object();
    Root["version"] = 1;
    Root["id"] = id;
    Root["seed"] = seed;
    Root["heat"] = heat;
    Root["unlocks"] = unlocks;
    Root["runLevel"] = runLevel;
    Root["location"] = location;
    Root["setup"] = setup;
    Root["editsLeft"] = editsLeft;
    Root["bonusHearts"] = bonusHearts;
    Root["squibSpent"] = squibSpent;
    Root["freeMoves"] = freeMoves;
    Root["freeMovesNext"] = freeMovesNext;
    Root["locationChallenges"] = locationChallenges;
    Root["draftPicks"] = draftPicks;
    Root["ended"] = ended;
    Root["completed"] = completed;
    Root["finalScore"] = finalScore;
    Root["pointsEarned"] = pointsEarned;
    FJson Items = FJson::array();
    for (const uint8_t ItemId : items)
    {
        // Items are stored by key rather than id, the form LoadRun parses back.
        Items.push_back(RBLGetRunItem(ItemId)->Key);
    }
    Root["items"] = std::move(Items);
    FJson Verbs = FJson::object();
    for (const auto& [ItemId, Uses] : verbsSpent)
    {
        Verbs[RBLGetRunItem(ItemId)->Key] = Uses;
    }
    Root["verbsSpent"] = std::move(Verbs);
    FJson Score = FJson::object();
    for (const FRunNumber& Counter : ScoreCounters)
    {
        Score[Counter.Key] = this->*Counter.Member;
    }
    Root["score"] = std::move(Score);
    return FJsonWriter::WritePretty(Root);
}

bool URBLRunSubsystem::SaveRun()
{
    // Nothing needs writing here, so this counts as success and callers see no save error.
    if (adhoc || id.empty())
    {
        return true;
    }
    const std::string Folder = GetRunFolder(id);
    // The run file goes first, so when it cannot be written latest.txt still names the run saved
    // before.
    if (Folder.empty() || !RBLSaveStringAtomic(FPaths::Combine(Folder, "run.json"), MakeRunJson()))
    {
        return false;
    }
    return RBLSaveStringAtomic(GetLatestPath(), id);
}

bool URBLRunSubsystem::ContinueLatestRun()
{
    std::string LatestId;
    // The ended test comes after LoadRun, so a finished run has already replaced the members when
    // this returns false; active is left unchanged.
    if (!ReadLatestId(LatestId) || !LoadRun(LatestId) || ended)
    {
        return false;
    }
    active = true;
    challengeNext = false;
    return true;
}

bool URBLRunSubsystem::HasUnfinishedRun() const
{
    // The file is parsed as LoadRun parses it (one parse, a key given twice counts as its last
    // value), so CONTINUE is offered exactly when ContinueLatestRun works.
    std::string LatestId;
    FJson Root;
    if (!ReadLatestId(LatestId) || !ReadRunFile(GetRunFolder(LatestId), Root))
    {
        return false;
    }
    // A file without "ended" counts as unfinished, matching the start value LoadRun would give it.
    bool bEnded = false;
    ReadBool(Root, "ended", bEnded);
    return !bEnded;
}

std::string URBLRunSubsystem::GetLatestRunSummary() const
{
    std::string LatestId;
    FJson Root;
    if (!ReadLatestId(LatestId) || !ReadRunFile(GetRunFolder(LatestId), Root))
    {
        return std::string();
    }
    // Clamped as LoadRun clamps them, so the line shows what continuing gives.
    const int32_t Level = std::max(FJsonUtil::GetIntField(Root, "runLevel", 0), 0);
    const int32_t Location = std::clamp(FJsonUtil::GetIntField(Root, "location", 0), 0, LastLocation);
    const int32_t Edits = std::clamp(FJsonUtil::GetIntField(Root, "editsLeft", 0), 0, MaxEditsLeft);
    // Level and location are shown counting from 1: runLevel 2 and location 1 read "Run 3" and
    // "location 2 of 5". The clamped sum keeps the largest level from overflowing.
    return FStringUtil::Printf("Run %d   seed %d   location %d of %d   %d edits left", RBLAddClamped(Level, 1),
                               FJsonUtil::GetIntField(Root, "seed", 0), Location + 1, LastLocation + 1, Edits);
}

bool URBLRunSubsystem::NextLocation()
{
    // The last location (or an ad-hoc one) has no next: the run stays as it ended, so its end is
    // scored and saved at a location the run file can name.
    if (adhoc || location >= LastLocation)
    {
        return false;
    }
    location = RBLAddClamped(location, 1);
    // The pending flag moves into the current one before it is cleared, so free moves last for one
    // location.
    freeMoves = freeMovesNext;
    freeMovesNext = false;
    setup = 0;
    // Forgetting the uses makes once-per-location items available again. This and the resets
    // around it must precede SaveRun, or the file would carry the old location's state.
    verbsSpent.clear();
    squibSpent = false;
    challengeNext = false;
    locationChallenges = 0;
    draftPicks = 0;
    SaveRun();
    return true;
}

void URBLRunSubsystem::EndRun(bool bCompleted)
{
    // Guards the booking below: a second call would pay points and record the result again.
    if (!active || ended)
    {
        return;
    }
    ended = true;
    completed = bCompleted;
    finalScore = ComputeFinalScore(completed);
    // Integer division drops the remainder: a score of 7400 gives 14 points, or 64 for a completed
    // run, before the heat scaling.
    AddProductionPoints(finalScore / 500 + (completed ? 50 : 0));
    if (adhoc)
    {
        return;
    }
    if (URBLStudioSubsystem* Studio = GetStudio())
    {
        // Read before RecordResult, which may raise highestRun; afterwards a new record could not
        // be told from an old one.
        const int32_t HighestBefore = Studio->highestRun;
        newBestForSeed = Studio->RecordResult(seed, heat, unlocks, finalScore, completed, locations, runLevel);
        newHighestRun = Studio->highestRun > HighestBefore;
    }
    // Saved last, so the file holds the ended flag, the final score and the points, and the run is
    // no longer offered to continue.
    SaveRun();
}

void URBLRunSubsystem::EndSession()
{
    if (active && !adhoc && !ended)
    {
        SaveRun();
    }
    active = false;
    // An ad-hoc run has an empty id, so SaveRun still writes nothing for it once this flag is
    // gone.
    adhoc = false;
    explicitWeapons = false;
}

FRBLGenParams URBLRunSubsystem::GetLocationParams(int32_t Location) const
{
    // An ad-hoc run has a single location, so the argument is ignored.
    if (adhoc)
    {
        return adhocParams;
    }
    FRBLGenParams Params;
    Params.seed = seed;
    Params.location = Location;
    Params.theme =
        static_cast<ERBLTheme>(Location >= 0 && Location < static_cast<int32_t>(themes.size()) ? themes[Location] : 0);
    // Depth is the location counted from 1 and held to 1..5: location 0 gives 1, locations 4 and
    // above give 5.
    Params.depth = std::clamp(RBLAddClamped(Location, 1), 1, 5);
    Params.heat = heat;
    Params.unlocks = unlocks;
    Params.runLevel = runLevel;
    Params.shape = -1;
    return Params;
}

std::string URBLRunSubsystem::GetLocationMapPath() const
{
    const FRBLGenParams Params = GetLocationParams(location);
    const std::string Candidate = FStringUtil::Printf("/Game/RBL/Maps/Generated/L_Gen_%s_%d_D%d",
                                                      RBLThemeName(Params.theme), Params.seed, Params.depth);
    // The map name carries theme, seed and depth but neither heat nor run level, so a ready-made
    // map is used only when both are 0. Otherwise the shared generated level is opened.
    if (heat == 0 && runLevel == 0 && FPackageName::DoesPackageExist(Candidate))
    {
        return Candidate;
    }
    return "/Game/RBL/Maps/L_Generated";
}

uint32_t URBLRunSubsystem::GetNextLocationGagMask() const
{
    if (adhoc || location >= LastLocation)
    {
        return 0;
    }
    // At location 1 this asks for location 2. The cache is mutable so that a const call can fill
    // it, and it generates the plan again only once the parameters change.
    return GagMasks.Get(GetLocationParams(location + 1), RBLLocationGagMask);
}
