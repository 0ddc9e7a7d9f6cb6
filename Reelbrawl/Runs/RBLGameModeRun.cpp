/*
 * Carries a run from its first map to its end by passing data between the level's plan, the scene
 * and the run subsystem. StartRun creates the run and its film before opening the location's map,
 * where SpawnRunItems lays out tables from the plan. When a setup wraps, ReportSetupResult gathers
 * the take's counters, has the run record them and sets RunWrapState. NextSetup goes on only from
 * the SetupComplete state, while LeaveDraft opens the next location or ends the run. CurrentSetup
 * indexes the plan throughout and is checked against its size before a setup is read.
 */
#include "SceneFlow/RBLGameMode.h"

#include "SceneFlow/RBLSceneActor.h"
#include "SceneFlow/RBLSceneTable.h"
#include "SceneFlow/RBLStatics.h"

#include "Locations/RBLPlanActors.h"
#include "Locations/RBLRunRules.h"
#include "Player/RBLPlayerPawn.h"
#include "Player/RBLWeaponPickup.h"
#include "Runs/RBLRunItem.h"
#include "Runs/RBLRunSubsystem.h"
#include "Runs/RBLRunWrap.h"
#include "SetPieces/RBLBarrel.h"
#include "SetPieces/RBLProp.h"
#include "Takes/RBLFilmSubsystem.h"

#include "Audio/AudioStatics.h"
#include "World/World.h"

#include "Core/StringUtil.h"

#include <algorithm>

// The game mode's side of a production run: the wrapped setup booked with the run, the next setup
// or location, the props tables, the run's HUD and slate lines and the one-weapon rule.

namespace
{
const FColor White(255, 255, 255, 255);
constexpr float TableDepth = 70.f;
constexpr float TableLength = 190.f;
// Also the height at which items are placed, so the table top and the items move together.
constexpr float TableHeight = 88.f;
constexpr double TableAhead = 55.0; // cm in front of the mark
constexpr double TableSide = 130.0; // cm to the right of the mark: the table's centre
// The table spans 35 to 225 cm to the side (130 plus or minus half of 190), so a shield at 260
// stands clear of its far end.
constexpr double ShieldSide = 260.0;
constexpr double FirstItemSide = 45.0;
// The row runs from 45 to 215, which leaves 10 cm of table beyond the first and the last item.
constexpr double ItemRowLength = 170.0;
constexpr float RestockAfterRest = 1.f; // s at rest before a spent one-weapon item goes back

// Accepts null, which counts as no run.
bool IsRunInProgress(const URBLRunSubsystem* Run)
{
    return Run && Run->active && !Run->ended;
}
} // namespace

void ARBLGameMode::PickSceneFromMap()
{
    const UWorld* World = GetWorld();
    SceneIndex = RBLPickSceneIndex(World ? World->GetMapName() : std::string());
    if (ARBLPlayerPawn* Pawn = RBLGetPlayerPawn(this))
    {
        // SceneIndex counts from 0, the pawn's SceneNumber from 1.
        Pawn->SceneNumber = SceneIndex + 1;
    }
}

// A generated level takes its slate from the plan, a story scene from the scene table.
std::string ARBLGameMode::GetSlateText() const
{
    if (bGeneratedLevel)
    {
        return GetChallengeText();
    }
    const FRBLSceneInfo& Row = RBLGetSceneInfo(SceneIndex);
    return FStringUtil::Printf("%s\nTime only moves when you move.\n%s", Row.Title, Row.Brief);
}

// Joins the setup's title, its hint and the run's title line. Empty when CurrentSetup lies outside
// the plan.
std::string ARBLGameMode::GetChallengeText() const
{
    if (CurrentSetup < 0 || CurrentSetup >= static_cast<int32_t>(Plan.setups.size()))
    {
        return std::string();
    }
    const FRBLPlanSetup& Setup = Plan.setups[static_cast<size_t>(CurrentSetup)];
    std::string Body = Setup.hint;
    if (bChallengeTake)
    {
        // The hint stays behind the challenge note, so a challenge take still shows it.
        Body = "DIRECTOR'S CHALLENGE: " + Setup.challengeNote + ". " + Setup.hint;
    }
    const URBLRunSubsystem* Run = URBLRunSubsystem::Get(this);
    // A temporary string behind c_str() lives until this whole call is done, so the pointers must
    // not be kept beyond it.
    return FStringUtil::Printf("%s\n%s\n%s", Setup.title.c_str(), Body.c_str(), Run ? Run->GetTitleLine().c_str() : "");
}

// Returns 0 when there is no setup to ask. GetRunHudLine reads 0 as no rule, so ERBLWeapon::None
// has to stay 0 for a setup without a rule to read the same.
uint8_t ARBLGameMode::GetSetupOnlyWeapon() const
{
    if (!bGeneratedLevel || CurrentSetup < 0 || CurrentSetup >= static_cast<int32_t>(Plan.setups.size()))
    {
        return 0;
    }
    return static_cast<uint8_t>(Plan.setups[static_cast<size_t>(CurrentSetup)].only);
}

// Acts only in setups limited to stars or bottles; with another weapon, or no rule, it returns at
// once.
void ARBLGameMode::RestockOnlyWeapon()
{
    const uint8_t Only = GetSetupOnlyWeapon();
    if (Only != static_cast<uint8_t>(ERBLWeapon::Star) && Only != static_cast<uint8_t>(ERBLWeapon::Bottle))
    {
        return;
    }
    for (const TWeakObjectPtr<ARBLWeaponPickup>& Weak : Pickups)
    {
        ARBLWeaponPickup* Item = Weak.Get();
        // Drops are left out, and rest alone is not enough: bHeld must be set too.
        if (Item && static_cast<uint8_t>(Item->WeaponType) == Only && !Item->bIsDrop && Item->bHeld &&
            Item->GetSecondsAtRest() >= RestockAfterRest)
        {
            Item->ResetToHome();
        }
    }
}

// Story scenes only; practice kinds get an empty string.
std::string ARBLGameMode::GetRoundsText() const
{
    if (LevelKind != ERBLLevelKind::Scene)
    {
        return std::string();
    }
    std::string Text;
    if (RBLGetSceneInfo(SceneIndex).Rounds > 0)
    {
        Text = FStringUtil::Printf("   ROUNDS %d", RoundsLeft);
    }
    if (BossPhase > 0)
    {
        // BossPhase counts from 0 and the first phase is not announced, so a value of 1 shows as
        // BOSS PHASE 2.
        Text += FStringUtil::Printf("   BOSS PHASE %d", BossPhase + 1);
    }
    return Text;
}

// CurrentSetup is shown from 1: index 2 of 5 reads SETUP 3/5. Without a run subsystem the edits
// read 0.
std::string ARBLGameMode::GetRunHudLine() const
{
    const URBLRunSubsystem* Run = URBLRunSubsystem::Get(this);
    std::string Line =
        FStringUtil::Printf("   SETUP %d/%d   EDITS LEFT %d   SEED %d", CurrentSetup + 1,
                            static_cast<int32_t>(Plan.setups.size()), Run ? Run->editsLeft : 0, Plan.runSeed);
    if (const uint8_t Only = GetSetupOnlyWeapon(); Only != 0)
    {
        Line += std::string("   ") + RBLOnlyWeaponTitle(static_cast<ERBLWeapon>(Only));
    }
    return Line;
}

// Compares each tracked piece with how it started instead of logging edits, so a cut that is
// undone costs nothing. A piece both cut and moved costs two.
int32_t ARBLGameMode::CountRunEditsUsed(bool* bOutSquibUsed) const
{
    const URBLRunSubsystem* Run = URBLRunSubsystem::Get(this);
    // A local flag: counting does not spend the squib on the run, it only reports through
    // bOutSquibUsed that one was needed.
    bool bSquib = Run && !Run->squibSpent &&
                  std::find(Run->items.begin(), Run->items.end(), RBLRunItemIds::Squib) != Run->items.end();
    const bool bFreeMoves = Run && Run->freeMoves;
    bool bSquibUsed = false;
    int32_t Used = 0;
    for (const TWeakObjectPtr<ARBLSceneActor>& Weak : SceneActors)
    {
        const ARBLSceneActor* Piece = Weak.Get();
        if (!Piece || !Piece->bTracked)
        {
            continue;
        }
        // Catches both directions, taking a piece out and bringing back one that started cut. With
        // a squib held, two barrels and a crate changed this way cost 0 + 1 + 1 = 2.
        if (Piece->bCut != Piece->bStartsCut)
        {
            if (bSquib && Cast<ARBLBarrel>(Piece))
            {
                // The first barrel changed while a squib is held is free.
                bSquib = false;
                bSquibUsed = true;
            }
            else
            {
                ++Used;
            }
        }
        // A move is free if the piece itself allows it, or if the run grants free moves and the
        // piece is a prop.
        if (Piece->bMoved && !Piece->bFreeMove && !(bFreeMoves && Cast<ARBLProp>(Piece)))
        {
            ++Used;
        }
    }
    if (bOutSquibUsed)
    {
        *bOutSquibUsed = bSquibUsed;
    }
    return Used;
}

// Lays out the tables of the whole plan in one go, not just the current setup's; each item is
// tagged with the setup it belongs to.
void ARBLGameMode::SpawnRunItems()
{
    UWorld* World = GetWorld();
    if (!World)
    {
        return;
    }
    const URBLRunSubsystem* Run = URBLRunSubsystem::Get(this);
    std::vector<uint8_t> TableKinds;
    if (Run)
    {
        Run->GetTableWeapons(TableKinds);
    }
    for (const FRBLPlanSetup& Setup : Plan.setups)
    {
        if (Setup.noTable)
        {
            continue;
        }
        const FRotator Q(0.0, static_cast<double>(Setup.markYaw), 0.0);
        // Turns an offset of ahead, right and up from the mark into a world position. At yaw 90
        // the table's (55, 130) becomes (-130, 55) from the mark.
        const auto At = [&Setup, &Q](double X, double Y, double Z)
        { return Setup.mark + Q.RotateVector(FVector(X, Y, Z)); };
        RBLSpawnPropsTable(World, FTransform(Q, At(TableAhead, TableSide, 0.0)), TableDepth, TableLength, TableHeight);

        std::vector<uint8_t> Kinds;
        // A one-weapon setup gets its own bench in place of the run's table weapons, not on top of
        // them.
        if (Setup.only != ERBLWeapon::None)
        {
            std::vector<ERBLWeapon> Bench;
            RBLOnlyWeaponBenchItems(Setup.only, Bench);
            for (const ERBLWeapon Kind : Bench)
            {
                Kinds.push_back(static_cast<uint8_t>(Kind));
            }
        }
        else
        {
            Kinds = TableKinds;
        }
        const uint8_t Shield = static_cast<uint8_t>(ERBLWeapon::RiotShield);
        // Shields stand on the floor beside the table, so they must not widen the spacing of the
        // row.
        const int32_t OnTable = static_cast<int32_t>(
            std::count_if(Kinds.begin(), Kinds.end(), [Shield](uint8_t Kind) { return Kind != Shield; }));
        int32_t TableSlot = 0;
        for (size_t J = 0; J < Kinds.size(); ++J)
        {
            FVector Where;
            if (Kinds[J] == Shield)
            {
                Where = At(TableAhead, ShieldSide, 0.0);
            }
            else
            {
                // Three items land at 45, 130 and 215. A single one goes to the table's centre,
                // which also avoids dividing by zero.
                const double Y = OnTable > 1 ? FirstItemSide + ItemRowLength * TableSlot / (OnTable - 1) : TableSide;
                Where = At(TableAhead, Y, TableHeight);
                ++TableSlot;
            }
            // Numbered by place in Kinds, shields included, so names stay unique within a setup.
            // The third kind of setup index 1 at location 0 is Gen_L1_S2_Item_03.
            const std::string Name = FStringUtil::Printf("Gen_L%d_S%d_Item_%02d", Plan.location + 1, Setup.index + 1,
                                                         static_cast<int32_t>(J) + 1);
            const int32_t SetupIndex = Setup.index;
            ARBLWeaponPickup* Item = RBLSpawnPickup(World, Kinds[J], Where, Setup.markYaw, Name,
                                                    [SetupIndex](ARBLWeaponPickup& Spawned)
                                                    {
                                                        Spawned.SetupIndex = SetupIndex;
                                                        // Table stock starts in the scene and is barred from
                                                        // cuts and moves, so it is not meant to cost edits.
                                                        Spawned.bStartsCut = false;
                                                        Spawned.bCuttable = false;
                                                        Spawned.bMovable = false;
                                                    });
            if (Item)
            {
                AllSceneActors.emplace_back(Item);
            }
        }
    }
}

// Does nothing without a run or a valid setup, and then leaves RunWrapState as it was.
void ARBLGameMode::ReportSetupResult()
{
    URBLRunSubsystem* Run = URBLRunSubsystem::Get(this);
    const int32_t Count = static_cast<int32_t>(Plan.setups.size());
    if (!Run || CurrentSetup < 0 || CurrentSetup >= Count)
    {
        return;
    }
    const FRBLPlanSetup& Setup = Plan.setups[static_cast<size_t>(CurrentSetup)];
    FRBLSetupResult Result;
    Result.SetupIndex = CurrentSetup;
    // The location's last setup ends it, whatever its plan flag says, so a run always reaches
    // its draft.
    Result.bFinalStand = Setup.finalStand || CurrentSetup == Count - 1;
    Result.bChallenge = bChallengeTake;
    Result.EditsUsed = CountRunEditsUsed(&Result.bSquibUsed);
    // A challenge take is held to its own minimum, not the setup's ordinary one.
    Result.MinEdits = bChallengeTake ? Setup.challengeMinEdits : Setup.minEdits;
    Result.Take = TakeNumber;
    Result.Kills = Kills;
    // A take end time of zero or less counts as not set, and the running film time is used.
    Result.FilmSeconds = TakeEndFilmTime > 0.f ? TakeEndFilmTime : FilmTime;
    Result.Infights = Infighting;
    Result.DoorsBlocked = DoorsBlockedCount;
    Result.BarrelChains = BarrelChain;
    Result.bOneWeapon = Setup.only != ERBLWeapon::None;
    // Id is a uint8_t, so RBLRunItemCount must stay at 255 or below for the loop to end, and each
    // id below it needs an entry because the result is dereferenced.
    for (uint8_t Id = 0; Id < RBLRunItemCount; ++Id)
    {
        if (RBLGetRunItem(Id)->bOncePerLocation)
        {
            // One entry per use: item 3 used twice adds 3, 3. The count must not be negative,
            // since the cast would make it huge.
            Result.ItemsUsed.insert(Result.ItemsUsed.end(), static_cast<size_t>(CountToolUses(Id)), Id);
        }
    }
    RunWrapText = Run->RecordSetupResult(Result);
    bTakeFiled = false;
    if (Result.bFinalStand)
    {
        // Has to follow the recording above, which assigns RunWrapText and would wipe this line if
        // it came later.
        RunWrapText += "\n" + Run->ClearLocation();
        RunWrapState = static_cast<int32_t>(ERBLRunWrap::LocationCleared);
    }
    else
    {
        RunWrapState = static_cast<int32_t>(ERBLRunWrap::SetupComplete);
    }
}

// A setup flagged as final stand leaves the state at LocationCleared, so this refuses to go on
// even if the plan has setups after it.
void ARBLGameMode::NextSetup(bool bChallenge)
{
    URBLRunSubsystem* Run = URBLRunSubsystem::Get(this);
    if (!Run || RunWrapState != static_cast<int32_t>(ERBLRunWrap::SetupComplete) ||
        CurrentSetup + 1 >= static_cast<int32_t>(Plan.setups.size()))
    {
        return;
    }
    // Filed before SelectSetup, while CurrentSetup still names the setup that was just wrapped.
    FileTakeToRunFilm();
    Run->challengeNext = bChallenge;
    bMovingOnSlate = true;
    SelectSetup(CurrentSetup + 1, bChallenge);
    FAudioStatics::PlaySound2D(this, SlateSound, 0.8f, 1.f);
}

bool ARBLGameMode::StartRun(int32_t Seed, int32_t HeatBits)
{
    URBLRunSubsystem* Run = URBLRunSubsystem::Get(this);
    // A missing subsystem and a failed NewRun end alike: a message, false, and neither film nor
    // map is touched.
    if (!Run || !Run->NewRun(Seed, HeatBits))
    {
        ShowMessage("Could not start the run. Check free storage.", 10.f, White);
        return false;
    }
    if (URBLFilmSubsystem* Film = URBLFilmSubsystem::Get(this))
    {
        // The film is keyed by the run's id, so it can only be opened once NewRun has succeeded.
        Film->NewRunFilm(Run->id);
    }
    OpenRunLocation();
    return true;
}

// Opens whichever location the run now points at, so LeaveDraft has to advance the run before
// calling it.
void ARBLGameMode::OpenRunLocation()
{
    if (const URBLRunSubsystem* Run = URBLRunSubsystem::Get(this))
    {
        OpenLevelDeferred(Run->GetLocationMapPath().c_str());
    }
}

void ARBLGameMode::LeaveDraft()
{
    URBLRunSubsystem* Run = URBLRunSubsystem::Get(this);
    if (!IsRunInProgress(Run))
    {
        return;
    }
    // The last location (and an ad-hoc one) has no next: the run ends where it stands.
    if (Run->NextLocation())
    {
        OpenRunLocation();
        return;
    }
    // The run is ended even when there is no film to close. No map is opened on this path; only
    // the wrap state changes.
    Run->EndRun(true);
    if (URBLFilmSubsystem* Film = URBLFilmSubsystem::Get(this))
    {
        Film->CloseRun();
    }
    RunWrapState = static_cast<int32_t>(ERBLRunWrap::RunOver);
}
