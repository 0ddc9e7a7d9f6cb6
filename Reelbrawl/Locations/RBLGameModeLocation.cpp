/*
 * Turns a level into a playable generated location in three stages. StartGeneratedLevel settles
 * where the plan comes from, sees that there is a run to play it in and leaves the result in Plan.
 * BeginGeneratedLocation then ties the level's entrances to plan rows and picks the setup to open,
 * and SelectSetup puts that setup's actors in play and resets the take. BeginGeneratedLocation
 * needs Plan and SceneActors filled; it copies SceneActors to AllSceneActors, from which
 * SelectSetup rebuilds the narrower lists at each change of setup.
 */
#include "SceneFlow/RBLGameMode.h"

#include "SceneFlow/RBLSceneActor.h"
#include "SceneFlow/RBLStatics.h"
#include "SceneFlow/RBLTimeSubsystem.h"

#include "Cast/RBLEnemy.h"
#include "Locations/RBLBackdropScenes.h"
#include "Locations/RBLGeneratedLevel.h"
#include "Locations/RBLPlanGeneration.h"
#include "Locations/RBLPlanJson.h"
#include "Locations/RBLSetInfo.h"
#include "Locations/RBLSetSpawner.h"
#include "Player/RBLPlayerPawn.h"
#include "Player/RBLProjectile.h"
#include "Player/RBLWeaponPickup.h"
#include "Runs/RBLRunSubsystem.h"
#include "Runs/RBLRunWrap.h"
#include "SetPieces/RBLEntrance.h"
#include "SetPieces/RBLShutDoor.h"
#include "Takes/RBLFilmClip.h"
#include "Takes/RBLFilmSubsystem.h"

#include "World/ActorIterator.h"
#include "World/World.h"

#include "Core/CommandLine.h"
#include "Core/Parse.h"
#include "Core/StringUtil.h"

#include <algorithm>

// The game mode's side of a generated location: the level's plan is read from its set record, or
// generated from the run's location, the run movie's clip or (outside a run) the switches and URL
// options; the set is built, its run items laid out, and its setups made current one at a time.

namespace
{
bool IsRunInProgress(const URBLRunSubsystem* Run)
{
    return Run && Run->active && !Run->ended;
}

// Carries a baked plan's values back into generator parameters, so an ad hoc run started beside a
// baked set has the seed, location, depth and heat that set was made with. The plan is not
// generated again from them, so the shape can stay at -1.
FRBLGenParams ParamsOfPlan(const FRBLLocationPlan& Plan)
{
    FRBLGenParams Params;
    Params.seed = Plan.runSeed;
    Params.location = Plan.location;
    Params.theme = Plan.theme;
    Params.depth = Plan.depth;
    Params.heat = Plan.heat;
    Params.unlocks = Plan.unlocks;
    Params.runLevel = Plan.runLevel;
    Params.shape = -1;
    return Params;
}
// Brings clip numbers into range before they reach the generator: a depth of 9 becomes 5, heat 70
// keeps its low six bits and becomes 6, unlocks 9 becomes 1, and a negative run level becomes 0.
FRBLGenParams ParamsOfClip(const FRBLFilmClip& Clip)
{
    FRBLGenParams Params;
    Params.seed = Clip.Seed;
    Params.location = Clip.Location;
    Params.theme = static_cast<ERBLTheme>(Clip.Theme);
    Params.depth = std::clamp(Clip.Depth, 1, 5);
    Params.heat = Clip.Heat & 63;
    Params.unlocks = Clip.Unlocks & 7;
    Params.runLevel = std::max(Clip.RunLevel, 0);
    Params.shape = -1;
    return Params;
}
} // namespace

// Returns true once Plan describes the set standing in the level. It returns false, with
// bGeneratedLevel untouched, for a level that is not generated or a baked record that cannot be
// read. A baked set is looked for first, so its level needs no particular map name.
bool ARBLGameMode::StartGeneratedLevel()
{
    UWorld* World = GetWorld();
    URBLRunSubsystem* Run = URBLRunSubsystem::Get(this);
    if (!World || !Run)
    {
        return false;
    }
    // A level opened by the run movie builds the set of the clip it renders.
    BindRunMovieLevel();
    FRBLFilmClip Clip;
    const URBLFilmSubsystem* Film = URBLFilmSubsystem::Get(this);
    // The tests run left to right, so GetClip is reached only for a level the run movie opened.
    // The clip's fields are used below only when bClip is true.
    const bool bClip = bRunMovieLevel && Film && Film->GetClip(RunMovieClip, Clip);
    TActorIterator<ARBLSetInfo> Baked(World);
    if (Baked)
    {
        // A baked location: the set is in the level already.
        if (!RBLPlanFromJson(Plan, Baked->PlanJson))
        {
            return false;
        }
        bGeneratedLevel = true;
        // The clip outranks a run in progress: it starts an ad hoc run with the clip's own weapon
        // table. Without a clip, a run in progress keeps its state and a new one starts only when
        // there is none.
        if (bClip)
        {
            Run->StartAdhocRunWithWeapons(ParamsOfPlan(Plan), Clip.Table);
        }
        else if (!IsRunInProgress(Run))
        {
            Run->StartAdhocRun(ParamsOfPlan(Plan));
        }
        return true;
    }
    if (!FStringUtil::Contains(World->GetMapName(), "L_Generated", true))
    {
        return false;
    }
    FRBLGenParams Params;
    if (bClip)
    {
        Params = ParamsOfClip(Clip);
        std::string Shape;
        // ParamsOfClip leaves the shape at -1, so a shape named on the command line is applied
        // here, before the run starts with these parameters.
        Params.shape = FParse::Value(FCommandLine::Get(), "RBLGenShape=", Shape) ? RBLSetShapeFromName(Shape) : -1;
        Run->StartAdhocRunWithWeapons(Params, Clip.Table);
    }
    else if (IsRunInProgress(Run))
    {
        // A run in progress supplies its own parameters, so the switches and URL options read in
        // the last branch have no effect on it.
        Params = Run->GetLocationParams(Run->location);
    }
    else
    {
        Params = RBLGenParamsFromCommandLine(FCommandLine::Get(), OptionsString);
        Run->StartAdhocRun(Params);
        const std::string CommandLine = FCommandLine::Get();
        URBLFilmSubsystem* AdhocFilm = URBLFilmSubsystem::Get(this);
        if (AdhocFilm && (FParse::Param(CommandLine, "RBLRunFilm") || FParse::Param(CommandLine, "RBLRunBotMovie")))
        {
            // Seed 12 at location 3 gives the film name adhoc_12_3.
            AdhocFilm->NewRunFilm(FStringUtil::Printf("adhoc_%d_%d", Params.seed, Params.location));
        }
    }
    // The plan is generated into a fresh local and then moved, so nothing of an earlier Plan mixes
    // with it. Plan must be in place before RBLBuildSet, which builds from it.
    FRBLLocationPlan Generated;
    RBLGeneratePlan(Generated, Params);
    Plan = std::move(Generated);
    RBLBuildSet(World, Plan);
    bGeneratedLevel = true;
    return true;
}

void ARBLGameMode::BeginGeneratedLocation()
{
    // SelectSetup narrows SceneActors to one setup, so the full list is saved first. Without the
    // copy, the actors of the other setups could not be brought back.
    AllSceneActors = SceneActors;
    // One empty slot for each planned entrance, filled by index below. A slot stays null when no
    // actor carries its index; if two actors share an index, the one visited last takes the slot.
    Entrances.assign(Plan.entrances.size(), TWeakObjectPtr<ARBLEntrance>());
    for (TActorIterator<ARBLEntrance> It(GetWorld()); It; ++It)
    {
        ARBLEntrance* Entrance = *It;
        if (Entrance->EntranceIndex < 0 || Entrance->EntranceIndex >= static_cast<int32_t>(Plan.entrances.size()))
        {
            continue;
        }
        const FRBLPlanEntrance& Row = Plan.entrances[static_cast<size_t>(Entrance->EntranceIndex)];
        Entrances[static_cast<size_t>(Entrance->EntranceIndex)] = Entrance;
        Entrance->HeadYaw = Row.headYaw;
        Entrance->SetRecess(Row.recess, Row.headRecess);
    }
    SpawnRunItems();
    PlaceEntranceReadouts();
    const int32_t Count = static_cast<int32_t>(Plan.setups.size());
    if (Count == 0)
    {
        return;
    }
    if (bRunMovieLevel)
    {
        // The run movie's clip plays its own setup (and challenge) again.
        SelectSetup(std::clamp(CurrentSetup, 0, Count - 1), bChallengeTake);
        bRunClipStarted = false;
        bRunClipLevelReady = false;
        return;
    }
    URBLRunSubsystem* Run = URBLRunSubsystem::Get(this);
    // The run's setup number can reach Count once the last setup is booked. With three setups, 3
    // is clamped to 2 so the set is still dressed, and the unclamped 3 then fails the test below
    // and goes on to the wrap.
    const int32_t Setup = Run ? Run->setup : 0;
    // Saved because SelectSetup sets Phase to Slate, while the logos test below needs the earlier
    // value.
    const ERBLPhase Before = Phase;
    SelectSetup(std::clamp(Setup, 0, Count - 1), false);
    if (Setup < Count)
    {
        if (Before == ERBLPhase::Logos)
        {
            // The studio logos of the first level still play; they lead to the slate.
            Phase = ERBLPhase::Logos;
        }
        return;
    }
    // Every setup is booked: the location was cleared (a continued run stopped in its draft).
    if (Run && IsRunInProgress(Run) && !Run->adhoc && Run->locations <= Run->location)
    {
        // Stopped between the last setup's booking and the location's: book it now.
        RunWrapText = Run->ClearLocation();
    }
    else
    {
        RunWrapText = "LOCATION CLEARED";
    }
    if (Run && IsRunInProgress(Run) && Run->draftPicks < 1)
    {
        // Stopped after the last pick: nothing is left to draft, so the run moves on.
        LeaveDraft();
    }
    Phase = ERBLPhase::Wrapped;
    PhaseTimer = 0.f;
    bWrapMenuShown = false;
    // A run already marked as over keeps that state instead of being shown as a cleared location.
    if (RunWrapState != static_cast<int32_t>(ERBLRunWrap::RunOver))
    {
        RunWrapState = static_cast<int32_t>(ERBLRunWrap::LocationCleared);
    }
}

// Makes one setup current. An index outside the plan returns before anything changes, so the
// previous setup stays. Otherwise the actor lists are rebuilt, the mark and bounds are taken from
// the plan, the take, actors, clock and player are reset, and Phase becomes Slate.
void ARBLGameMode::SelectSetup(int32_t SetupIndex, bool bChallenge)
{
    if (SetupIndex < 0 || SetupIndex >= static_cast<int32_t>(Plan.setups.size()))
    {
        return;
    }
    const FRBLPlanSetup& Setup = Plan.setups[static_cast<size_t>(SetupIndex)];
    CurrentSetup = SetupIndex;
    // A setup without a challenge note gives an ordinary take even when a challenge is asked for.
    bChallengeTake = bChallenge && !Setup.challengeNote.empty();
    BotAttempts = 0;
    BotTimer = 0.f;

    SceneActors.clear();
    Enemies.clear();
    Pickups.clear();
    for (const TWeakObjectPtr<ARBLSceneActor>& Weak : AllSceneActors)
    {
        ARBLSceneActor* Actor = Weak.Get();
        if (!Actor || Actor->IsActorBeingDestroyed())
        {
            continue;
        }
        // A negative SetupIndex marks an actor shared by the setups. A challenge-only actor of the
        // chosen setup still stays out unless bChallengeTake is set, so that flag has to be
        // settled before this loop.
        const bool bInPlay =
            (Actor->SetupIndex < 0 || Actor->SetupIndex == SetupIndex) && (!Actor->bChallengeOnly || bChallengeTake);
        // Called for actors leaving play as well, since this is what switches off the previous
        // setup. The door calls come after it so that they run with the new state set.
        Actor->SetInPlay(bInPlay);
        if (ARBLEntrance* Entrance = Cast<ARBLEntrance>(Actor))
        {
            Entrance->SyncDoorVisibility();
        }
        else if (ARBLShutDoor* Door = Cast<ARBLShutDoor>(Actor))
        {
            Door->SyncDoorVisibility();
        }
        if (!bInPlay)
        {
            continue;
        }
        SceneActors.emplace_back(Actor);
        if (ARBLEnemy* Enemy = Cast<ARBLEnemy>(Actor))
        {
            Enemies.emplace_back(Enemy);
        }
        else if (ARBLWeaponPickup* Pickup = Cast<ARBLWeaponPickup>(Actor))
        {
            Pickups.emplace_back(Pickup);
        }
    }

    StartMark = FTransform(FRotator(0.0, static_cast<double>(Setup.markYaw), 0.0), Setup.mark);
    EditBoundsMin = Setup.boundsMin;
    EditBoundsMax = Setup.boundsMax;
    FilmSeconds = static_cast<float>(Setup.film);

    // The undo steps and the hovered, grabbed and killer references belong to the setup being
    // left, so they go together with its take count and result.
    EditUndo.clear();
    Hovered.Reset();
    Grabbed.Reset();
    LastKiller.Reset();
    TakeNumber = 0;
    bLastTakeValid = false;
    bActionStarted = false;
    TakeEndKind = 0;
    ArmedTool = -1;
    ClearAutoPlayState();

    for (const TWeakObjectPtr<ARBLProjectile>& Projectile : Projectiles)
    {
        if (Projectile.IsValid())
        {
            Projectile->Deactivate(true);
        }
    }
    for (const TWeakObjectPtr<ARBLSceneActor>& Weak : SceneActors)
    {
        if (ARBLSceneActor* Actor = Weak.Get())
        {
            Actor->SetEditView(false);
            Actor->ResetToHome();
        }
    }
    ClearButtons();
    if (URBLTimeSubsystem* Time = URBLTimeSubsystem::Get(this))
    {
        Time->SetFrozen(true, true);
    }
    if (ARBLPlayerPawn* Pawn = RBLGetPlayerPawn(this))
    {
        const URBLRunSubsystem* Run = URBLRunSubsystem::Get(this);
        // Three hearts without a run; a run's figure is held within 1 to 6, so the pawn starts
        // with at least one.
        const int32_t Hearts = std::clamp(Run ? Run->GetHearts() : 3, 1, 6);
        Pawn->MaxHealth = Hearts;
        Pawn->HeartsLeft = Hearts;
        Pawn->ResetHands();
        Pawn->ShowEditButtons(false);
        Pawn->SetPointerBeam(0, 3000.f, FLinearColor(1.f, 0.7f, 0.1f, 1.f));
        Pawn->SetHoverLabel(std::string(), FVector::ZeroVector);
        // StartMark has to be taken from the plan before this call, or the player would be reset
        // to the previous setup's mark.
        Pawn->ResetForTake(StartMark);
        Pawn->bTriggerLatch = true;
        Pawn->SceneNumber = SetupIndex + 1;
    }
    Phase = ERBLPhase::Slate;
    bSlateShown = false;
    UpdateEntranceReadouts();
}
