/*
 * Runs a take from "ACTION!" to its end. StartTake puts everything back and starts the clocks;
 * TickAction advances them and looks for a reason to stop. CallTakeEnd and CallCut only record the
 * ending in TakeEndKind: Phase stays Action while TickWrapUp lets the motion settle, and then
 * WrapTake or FailTake changes it. The player's own cut skips the wind-down and goes straight to
 * EnterDirectorsEdit.
 */
#include "SceneFlow/RBLGameMode.h"

#include "SceneFlow/RBLSceneActor.h"
#include "SceneFlow/RBLStatics.h"
#include "SceneFlow/RBLTakeRules.h"
#include "SceneFlow/RBLTimeSubsystem.h"

#include "Cast/RBLDrone.h"
#include "Cast/RBLEnemy.h"
#include "Cast/RBLVehicle.h"
#include "Player/RBLPawnInput.h"
#include "Player/RBLPlayerPawn.h"
#include "Player/RBLProjectile.h"
#include "Player/RBLShellPool.h"
#include "Player/RBLWeaponPickup.h"
#include "Score/RBLMusicSubsystem.h"
#include "SetPieces/RBLSliceDebris.h"
#include "Takes/RBLTakeCache.h"

#include "Audio/AudioStatics.h"

#include "Render/ProceduralMeshComponent.h"

#include "World/ActorIterator.h"
#include "World/World.h"

#include "Core/CommandLine.h"
#include "Core/Parse.h"

namespace
{
const FColor Amber(255, 176, 32, 255);
const FColor Red(255, 48, 40, 255);
const FColor Green(64, 255, 110, 255);

constexpr float ActionMessageSeconds = 1.2f;
constexpr float TakeEndMessageSeconds = 1.6f;
constexpr float DirectorCutAfter = 0.5f;  // s of action before start calls CUT
constexpr float WindDownSkipAfter = 0.4f; // s of wind-down before start skips it
constexpr float WindDownFullMotion = 0.2f;
constexpr float FailedSeconds = 1.4f;
constexpr float WrapMenuDelay = 0.9f; // the wrap menu follows this long after a wrap, whatever WrapDelay says
constexpr double FloorBelowMark = 700.0;
constexpr float EditSoundVolume = 0.8f;

// The test piece the scrubber self-test records: one triangle far below the mark.
void SpawnScrubberTestPiece(UWorld& World, const FTransform& Mark)
{
    ARBLSliceDebris* Debris = World.SpawnActor<ARBLSliceDebris>();
    if (!Debris)
    {
        return;
    }
    Debris->SetActorLocation(Mark.GetLocation() - FVector(0.0, 0.0, 1000.0));
    if (Debris->Mesh)
    {
        Debris->Mesh->CreateMeshSection(0, {FVector(0.0, 0.0, 0.0), FVector(20.0, 0.0, 0.0), FVector(0.0, 20.0, 0.0)},
                                        {0, 1, 2}, {}, {}, {}, {}, false);
    }
    // A second mesh component without any section. It is created after the actor was spawned, so
    // it has to be registered by hand to become live.
    UProceduralMeshComponent* Extra = NewObject<UProceduralMeshComponent>(Debris);
    if (Extra)
    {
        Debris->AddInstanceComponent(Extra);
        Extra->RegisterComponent();
    }
    // The piece removes itself after 0.35 s, normally while the take is still running.
    Debris->SetLifeSpan(0.35f);
}
} // namespace

// Does nothing without a pawn; even the take number stays. Pieces, pawn and counters are all reset
// while the clock is still stopped, and time is released near the end, so nothing moves in a
// half-reset scene.
void ARBLGameMode::StartTake()
{
    ARBLPlayerPawn* Pawn = RBLGetPlayerPawn(this);
    if (!Pawn)
    {
        return;
    }
    UWorld* World = GetWorld();

    ++TakeNumber;
    // The sounds are loaded once, when the count reaches 1, and not again on later takes.
    if (TakeNumber == 1)
    {
        LoadBlockSounds();
    }
    if (ARBLTakeCache* Cache = TakeCache.Get())
    {
        Cache->SetPlayback(false);
    }
    LiveLog.Reset();
    Kills = 0;
    FilmTime = 0.f;
    if (URBLMusicSubsystem* Music = URBLMusicSubsystem::Get(this))
    {
        Music->RestartScore(true);
    }
    ActionTime = 0.f;
    Hovered = nullptr;
    Grabbed = nullptr;
    LastKiller = nullptr;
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
        if (ARBLSceneActor* Piece = Weak.Get())
        {
            // Undoes the edit view that EnterDirectorsEdit switched on, since a take can begin
            // right after editing.
            Piece->SetEditView(false);
            Piece->ResetToHome();
        }
    }
    SettleItemsAtHome();
    if (ARBLShellPool* Pool = ShellPool.Get())
    {
        Pool->ResetShells();
    }
    // Holds back the VIP clock until the player fires.
    bActionStarted = false;
    TakeEndKind = 0;
    WrapUpTime = 0.f;
    QuietTime = 0.f;
    TakeEndFilmTime = 0.f;
    CutLine.clear();
    Culprit = nullptr;
    ClearButtons();

    if (World)
    {
        // Debris from the last take is destroyed, not sent home. The loop runs over a gathered
        // list, so destroying actors doesn't disturb it.
        for (ARBLSliceDebris* Debris : GetAllActorsOfClass<ARBLSliceDebris>(World))
        {
            Debris->Destroy();
        }
    }

    // Has to precede InitSceneRounds, which puts the scene's start weapon into the hand.
    Pawn->ResetForTake(StartMark);
    InitSceneRounds(Pawn);
    if (bGeneratedLevel)
    {
        ResetEntranceSchedule();
    }
    Pawn->ShowEditButtons(false);
    Pawn->bTriggerLatch = true;
    Pawn->SetPointerBeam(0, 3000.f, FLinearColor(1.f, 0.7f, 0.1f, 1.f));
    Pawn->SetHoverLabel(std::string(), FVector::ZeroVector);

    Phase = ERBLPhase::Action;
    if (ARBLTakeCache* Cache = TakeCache.Get())
    {
        // Recording begins once everything is home, so the take's log opens on the starting
        // positions.
        Cache->StartRecording();
    }
    // Needs both auto-play and its own switch, and comes after StartRecording so that the piece
    // appears within the recording.
    if (bAutoPlay && World && FParse::Param(FCommandLine::Get(), "RBLTestScrubber"))
    {
        SpawnScrubberTestPiece(*World, StartMark);
    }
    if (URBLTimeSubsystem* Time = URBLTimeSubsystem::Get(this))
    {
        Time->SetFrozen(false, true);
    }
    ShowMessage("ACTION!", ActionMessageSeconds, Green);
    // A slate already on show is clapped; otherwise a new one is put up. The flag is cleared
    // either way, so it serves one take only.
    if (bSlateShown)
    {
        Pawn->ClapSlate();
    }
    else
    {
        Pawn->ShowSlate("ACTION!", TakeNumber, Green, false, std::string());
    }
    bSlateShown = false;
}

// Keeps two clocks. FilmTime runs at the time scale and ActionTime in real seconds: a 0.02 s frame
// at quarter speed adds 0.005 to the first and 0.02 to the second.
void ARBLGameMode::TickAction(ARBLPlayerPawn* Pawn, const FRBLPawnInput& Input, float DeltaSeconds)
{
    const URBLTimeSubsystem* Time = URBLTimeSubsystem::Get(this);
    const float Scale = Time ? Time->TimeScale : 1.f;
    FilmTime += Scale * DeltaSeconds;
    if (URBLMusicSubsystem* Music = URBLMusicSubsystem::Get(this))
    {
        Music->SetClock(FilmTime, Scale);
    }
    ActionTime += DeltaSeconds;

    // Once an ending is set, the checks below no longer run, so a wrap can't turn into a cut or
    // the reverse. FilmTime has already advanced above and keeps counting through the wind-down.
    if (TakeEndKind != 0)
    {
        TickWrapUp(DeltaSeconds, Input.bStartPressed && WrapUpTime > WindDownSkipAfter);
        return;
    }

    // ActionTime is real time, so slow motion does not lengthen the half second in which a start
    // press is ignored.
    if (Input.bStartPressed && ActionTime > DirectorCutAfter)
    {
        CutReason = "Director called CUT";
        if (Pawn)
        {
            Pawn->ShowSlate("CUT!", TakeNumber, Red, false, std::string());
        }
        // No FailTake here, which is why CutReason is set directly above.
        EnterDirectorsEdit();
        return;
    }

    // Tested before the VIP rules and the film length, so a take whose last threat falls on the
    // frame the film runs out still counts as a success. A scene with no threats at all wraps on
    // its first tick.
    if (!HasThreatsLeft())
    {
        if (Phase == ERBLPhase::Action && TakeEndKind == 0)
        {
            CallTakeEnd(1, Pawn);
        }
        return;
    }
    if (CheckVipRules(Scale * DeltaSeconds))
    {
        return;
    }
    if (FilmTime >= FilmSeconds && TakeEndKind == 0)
    {
        CallCut("Ran out of film", nullptr);
    }
}

// While an uncut VIP is in the scene, only VIPs count: with one VIP and four guards, putting the
// VIP down ends the take though the guards still stand. A VIP with bCut set is ignored, and then
// every active hostile and flying drone counts again.
bool ARBLGameMode::HasThreatsLeft() const
{
    bool bAnyVip = false;
    for (const TWeakObjectPtr<ARBLEnemy>& Weak : Enemies)
    {
        const ARBLEnemy* Enemy = Weak.Get();
        if (Enemy && !Enemy->bCut && Enemy->bVIP)
        {
            bAnyVip = true;
            break;
        }
    }
    for (const TWeakObjectPtr<ARBLEnemy>& Weak : Enemies)
    {
        const ARBLEnemy* Enemy = Weak.Get();
        if (Enemy && (!bAnyVip || Enemy->bVIP) && Enemy->IsActiveHostile())
        {
            return true;
        }
    }
    if (bAnyVip)
    {
        return false;
    }
    for (const TWeakObjectPtr<ARBLSceneActor>& Weak : SceneActors)
    {
        const ARBLDrone* Drone = Cast<ARBLDrone>(Weak.Get());
        if (Drone && Drone->bFlying && !Drone->bCut)
        {
            return true;
        }
    }
    return false;
}

// Kind 1 is a success and any other kind shows "CUT!"; only kind 2 resets the hands as well. It
// leaves CutLine and Culprit alone, unlike CallCut, and tests neither the phase nor an earlier
// ending, so the caller must.
void ARBLGameMode::CallTakeEnd(int32_t Kind, ARBLPlayerPawn* Pawn)
{
    // Keeps the moment the ending was called, because FilmTime moves on during the wind-down.
    TakeEndFilmTime = FilmTime;
    TakeEndKind = Kind;
    WrapUpTime = 0.f;
    QuietTime = 0.f;
    if (Kind == 1)
    {
        ShowMessage("THAT'S THE SHOT!", TakeEndMessageSeconds, Green);
    }
    else
    {
        ShowMessage("CUT!", TakeEndMessageSeconds, Red);
    }
    if (!Pawn)
    {
        return;
    }
    if (Kind == 1)
    {
        Pawn->Rumble(0.5f, 0.2f, true, 1);
        return;
    }
    Pawn->Rumble(1.f, 0.4f, true, 1);
    if (Kind == 2)
    {
        Pawn->ResetHands();
    }
}

// The first ending stands: a second cut, or a cut after a success, is dropped. Reason and culprit
// are stored here because FailTake needs them only when the wind-down is over.
void ARBLGameMode::CallCut(const std::string& Reason, AActor* InCulprit)
{
    if (Phase != ERBLPhase::Action || TakeEndKind != 0)
    {
        return;
    }
    CutLine = Reason;
    Culprit = InCulprit;
    TakeEndFilmTime = FilmTime;
    TakeEndKind = 2;
    WrapUpTime = 0.f;
    QuietTime = 0.f;
    ShowMessage("CUT!", TakeEndMessageSeconds, Red);
    if (ARBLPlayerPawn* Pawn = RBLGetPlayerPawn(this))
    {
        Pawn->Rumble(1.f, 0.4f, true, 1);
        Pawn->ResetHands();
    }
}

bool ARBLGameMode::IsActionMoving() const
{
    // Bodies and items that have fallen more than 700 cm below the mark no longer count, or an
    // endless fall would keep the scene moving. A mark at Z 100 puts the limit at Z -600.
    const double FloorZ = StartMark.GetLocation().Z - FloorBelowMark;
    for (const TWeakObjectPtr<ARBLEnemy>& Weak : Enemies)
    {
        const ARBLEnemy* Enemy = Weak.Get();
        if (Enemy && !Enemy->bCut && Enemy->IsBodyMoving() && Enemy->GetPelvisLocation().Z > FloorZ)
        {
            return true;
        }
    }
    for (const TWeakObjectPtr<ARBLWeaponPickup>& Weak : Pickups)
    {
        const ARBLWeaponPickup* Item = Weak.Get();
        // A pooled drop counts only once it is in play, and an item in a hand never does.
        if (Item && Item->bTumbling && (!Item->bIsDrop || Item->bDropInPlay) && !Item->bHeld && !Item->bCut &&
            Item->GetActorLocation().Z > FloorZ)
        {
            return true;
        }
    }
    for (const TWeakObjectPtr<ARBLSceneActor>& Weak : SceneActors)
    {
        const ARBLVehicle* Car = Cast<ARBLVehicle>(Weak.Get());
        if (Car && Car->bInPlay && !Car->bCut && Car->IsDisturbed())
        {
            return true;
        }
    }
    return false;
}

// Runs on real seconds, so slow motion does not prolong the wait before a press may skip it.
void ARBLGameMode::TickWrapUp(float DeltaSeconds, bool bSkip)
{
    WrapUpTime += DeltaSeconds;
    if (URBLTimeSubsystem* Time = URBLTimeSubsystem::Get(this))
    {
        Time->PulseMotion(WindDownFullMotion, 1.f);
    }
    // QuietTime measures unbroken stillness: after 0.3 s of quiet, one tumbling item sends it back
    // to 0.
    QuietTime = IsActionMoving() ? 0.f : QuietTime + DeltaSeconds;
    if (RBLWindDownGoesOn(WrapUpTime, QuietTime, bSkip))
    {
        return;
    }
    // The kind is copied before the field is cleared, because it still has to choose the ending.
    const int32_t Kind = TakeEndKind;
    TakeEndKind = 0;
    if (Kind == 1)
    {
        WrapTake();
    }
    else
    {
        // If Culprit no longer holds an actor by now, the reason goes out without a name.
        FailTake(CutLine, Culprit.Get());
    }
}

void ARBLGameMode::FailTake(const std::string& Reason, AActor* Killer)
{
    if (Phase != ERBLPhase::Action)
    {
        return;
    }
    Phase = ERBLPhase::Failed;
    PhaseTimer = FailedSeconds;
    CutReason = Reason;
    LastKiller = Killer;
    // Only scene actors carry a DisplayName. Any other killer, or none, leaves the reason as it
    // was given.
    if (const ARBLSceneActor* Piece = Cast<ARBLSceneActor>(Killer))
    {
        CutReason += " by " + Piece->DisplayName;
    }
    if (URBLTimeSubsystem* Time = URBLTimeSubsystem::Get(this))
    {
        Time->SetFrozen(true, false);
    }
    if (ARBLPlayerPawn* Pawn = RBLGetPlayerPawn(this))
    {
        Pawn->Rumble(1.f, 0.4f, true, 1);
        Pawn->ResetHands();
        Pawn->ShowSlate("CUT!", TakeNumber, Red, false, std::string());
    }
}

// Only a take still in the Action phase can wrap, so a repeated call does nothing.
void ARBLGameMode::WrapTake()
{
    if (Phase != ERBLPhase::Action)
    {
        return;
    }
    Phase = ERBLPhase::Wrapped;
    PhaseTimer = WrapMenuDelay;
    bWrapMenuShown = false;
    ClearButtons();

    // The results are copied aside because the next StartTake sets Kills and FilmTime back to
    // zero.
    LastTakeNumber = TakeNumber;
    LastTakeSeconds = FilmTime;
    LastTakeKills = Kills;
    ClearAutoPlayState();
    bLastTakeValid = true;
    LastTakeEdits = CountEditsUsed();

    // The cutting room works on the wrapped take's own copy of the log.
    LiveLog.FilmLength = FilmTime;
    // Copied after FilmLength is set, so the length travels with the log. The copy outlives the
    // LiveLog reset at the next take.
    TakeLog = LiveLog;
    // Earlier cuts, speed changes and effects belonged to the log just replaced, so they go with
    // it.
    Cuts.clear();
    SpeedChanges.clear();
    Effects.clear();
    AutoAnalysis = FRBLAutoEditAnalysis();

    if (URBLTimeSubsystem* Time = URBLTimeSubsystem::Get(this))
    {
        Time->SetFrozen(true, false);
    }
    if (ARBLPlayerPawn* Pawn = RBLGetPlayerPawn(this))
    {
        Pawn->Rumble(0.6f, 0.3f, true, 1);
        Pawn->ResetHands();
        Pawn->SlateTime = -1.f;
        Pawn->bTriggerLatch = true;
    }
    if (bGeneratedLevel)
    {
        ReportSetupResult();
    }
    // Comes last, when the result fields and the log are filled in. A failed write only shows a
    // message; the take stays wrapped.
    if (!WriteLockedScene())
    {
        ShowMessage("TAKE SUMMARY NOT SAVED", TakeEndMessageSeconds, Red);
    }
}

// Freezes time first and then clears the set much as StartTake does, but leaves it in edit view
// with the edit buttons shown. Take number and clocks are untouched.
void ARBLGameMode::EnterDirectorsEdit()
{
    Phase = ERBLPhase::Edit;
    Hovered = nullptr;
    Grabbed = nullptr;
    HintText.clear();
    ClearAutoPlayState();
    if (URBLTimeSubsystem* Time = URBLTimeSubsystem::Get(this))
    {
        Time->SetFrozen(true, false);
    }
    for (const TWeakObjectPtr<ARBLProjectile>& Projectile : Projectiles)
    {
        if (Projectile.IsValid())
        {
            Projectile->Deactivate(true);
        }
    }
    for (const TWeakObjectPtr<ARBLSceneActor>& Weak : SceneActors)
    {
        if (ARBLSceneActor* Piece = Weak.Get())
        {
            // Home first, then edit view, so the view is applied to a piece already in its home
            // state. StartTake goes the other way and leaves the view before resetting.
            Piece->ResetToHome();
            Piece->SetEditView(true);
        }
    }
    SettleItemsAtHome();
    if (ARBLShellPool* Pool = ShellPool.Get())
    {
        Pool->ResetShells();
    }
    if (ARBLPlayerPawn* Pawn = RBLGetPlayerPawn(this))
    {
        Pawn->ResetHands();
        Pawn->SlateTime = -1.f;
        Pawn->ShowEditButtons(true);
    }
    BuildRunToolMenu();
    FAudioStatics::PlaySound2D(this, EditSound, EditSoundVolume, 1.f);
}

// Called when a take starts, when it wraps and on entering the edit, so auto-play begins each of
// these at stage 0 with its timers at zero.
void ARBLGameMode::ClearAutoPlayState()
{
    AutoTimer = 0.f;
    AutoStage = 0;
    AutoPulseClock = 0.f;
}
