// The cutting room: entering and leaving it, its controller shortcuts, the replay reset, undo and
// reset of the edit, and its HUD text.
#include "SceneFlow/RBLGameMode.h"

#include "SceneFlow/RBLStatics.h"

#include "SceneFlow/RBLSceneActor.h"
#include "SceneFlow/RBLTimeSubsystem.h"
#include "Takes/RBLCuttingRoomTables.h"
#include "Takes/RBLLeadDouble.h"
#include "Takes/RBLMovieCamera.h"
#include "Takes/RBLTakeCache.h"

#include "Player/RBLCarryInput.h"
#include "Player/RBLPawnInput.h"
#include "Player/RBLPlayerPawn.h"
#include "Player/RBLProjectile.h"
#include "Player/RBLShellPool.h"

#include "Render/PoseableMeshComponent.h"
#include "Render/TextureRenderTarget2D.h"

#include "Core/CommandLine.h"
#include "Core/Parse.h"
#include "Core/StringUtil.h"

#include <algorithm>

namespace
{
constexpr float FilmTail = 1.6f;                        // the film plays on this long past the take
const FLinearColor DefaultBeam(1.0f, 0.7f, 0.1f, 1.0f); // mutants: skip (a colour, looked at)
constexpr float DefaultBeamLength = 3000.f;

bool HasSwitch(const char* Name)
{
    return FParse::Param(FCommandLine::Get(), Name);
}

// The copy of the input the cutting room works on, with the presses a desk hit used up.
void ClearPresses(FRBLPawnInput& Input)
{
    // Only the press flags and the pointer trigger are cleared. The held grip and the turn value
    // stay, so CarryInputOf can still report a grip that is being held.
    for (FRBLHandInput& Hand : Input.Hand)
    {
        Hand.bTriggerPressed = false;
        Hand.bGripPressed = false;
    }
    Input.bAnyTriggerPressed = false;
    Input.bPointerTrigger = false;
    Input.bAnyGripPressed = false;
    Input.bStartPressed = false;
}

// Reads the grip of the hand that points; a PointingHand other than 0 counts as hand 1, which
// keeps the index inside the two hands.
FRBLCarryInput CarryInputOf(const ARBLPlayerPawn& Pawn, const FRBLPawnInput& Input)
{
    const FRBLHandInput& Hand = Input.Hand[Pawn.PointingHand == 0 ? 0 : 1];
    FRBLCarryInput Carry;
    Carry.bHeld = Hand.bGrip;
    Carry.bPressed = Hand.bGripPressed;
    Carry.Twist = Input.Turn;
    return Carry;
}
} // namespace

// Needs a complete cached take with at least two lead samples; otherwise it returns before
// changing anything, and the phase stays as it was.
void ARBLGameMode::EnterPostProduction()
{
    ARBLTakeCache* Cache = TakeCache.Get();
    if (TakeLog.LeadTrack.size() < 2 || !Cache || !Cache->IsTakeComplete())
    {
        return;
    }
    EnsureCrew();

    // The phase has to change before the desk and the replay are set up: BuildDeskButtons does
    // nothing outside Cutting, and ResetReplay uses the phase to choose between the cached take
    // and the live scene.
    Phase = ERBLPhase::Cutting;
    GrabbedCamera = nullptr;
    HoveredCamera = nullptr;
    PostMode = ERBLPostMode::Idle;
    ExportResult.clear();
    SpeedIndex = bAutoPlay && HasSwitch("RBLTestCast") ? 0 : RBLNormalSpeedIndex;
    bPlacingEffect = false;
    bPaused = false;
    SeekTarget = -1.f;

    for (const TWeakObjectPtr<ARBLMovieCamera>& Camera : Cameras)
    {
        if (Camera.IsValid())
        {
            Camera->SetInPostProduction(true);
        }
    }
    if (!Cameras.empty())
    {
        SwitchToCamera(0, false);
    }
    BuildDesk();
    Cache->BakeLeadDouble();
    ResetReplay();
    PrepareTakeAnalysis();
    // The automatic cut runs only for an empty edit, so coming back to the room does not replace
    // cuts made earlier. The three test switches each leave the edit empty.
    if (IsFilmEditEmpty() && !HasSwitch("RBLNoAutoCut") && !HasSwitch("RBLTestScrubber") && !HasSwitch("RBLTestCast"))
    {
        RunAuto(false);
    }
    if (ARBLPlayerPawn* Pawn = RBLGetPlayerPawn(this))
    {
        Pawn->ResetHands();
        Pawn->ShowMonitor(MonitorTarget);
        Pawn->bTriggerLatch = true;
    }
    ApplyLook();
    PlayUISound(EditSound, 1.f);
}

// Hands the room back to the wrap menu. Playback stops first, then the cameras, the double and the
// pawn's monitor, beam and label are put away before the scene itself is restored.
void ARBLGameMode::LeavePostProduction()
{
    StopPlayback();
    for (const TWeakObjectPtr<ARBLMovieCamera>& Camera : Cameras)
    {
        if (Camera.IsValid())
        {
            Camera->SetInPostProduction(false);
        }
    }
    if (ARBLLeadDouble* Double = LeadDouble.Get())
    {
        Double->SetShown(false);
    }
    if (ARBLPlayerPawn* Pawn = RBLGetPlayerPawn(this))
    {
        Pawn->ShowMonitor(nullptr);
        Pawn->SetPointerBeam(0, DefaultBeamLength, DefaultBeam);
        Pawn->SetHoverLabel(std::string(), Pawn->GetHeadLocation());
        Pawn->bTriggerLatch = true;
    }
    // Set ahead of ResetReplay, which would otherwise still see Cutting and rewind the cache
    // instead of restoring the live scene.
    Phase = ERBLPhase::Wrapped;
    if (ARBLTakeCache* Cache = TakeCache.Get())
    {
        Cache->SetPlayback(false);
    }
    ResetReplay();
    PhaseTimer = 0.f;
    if (URBLTimeSubsystem* Time = URBLTimeSubsystem::Get(this))
    {
        Time->SetFrozen(true, true);
    }
    bWrapMenuShown = true;
    ShowWrapMenu();
}

// Rewinds to time zero in one of two ways. In the cutting room with a complete take, the cache is
// switched to playback and sought to the start; in any other case the live actors go back to their
// homes and the double takes the first recorded pose. Any seek under way is dropped in both.
void ARBLGameMode::ResetReplay()
{
    ClearEffectSpawns();
    SeekTarget = -1.f;
    Playhead = 0.f;
    URBLTimeSubsystem* Time = URBLTimeSubsystem::Get(this);
    ARBLTakeCache* Cache = TakeCache.Get();
    if (Phase == ERBLPhase::Cutting && Cache && Cache->IsTakeComplete())
    {
        Cache->SetPlayback(true);
        Cache->SeekTo(0.f);
        if (Time)
        {
            Time->ForcedTimeScale = 0.f;
        }
        // The live actors are left alone here, since the cached take is what plays in the room.
        return;
    }

    // The live scene back as the take found it.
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
            Piece->SetEditView(false);
            Piece->ResetToHome();
        }
    }
    if (ARBLShellPool* Shells = ShellPool.Get())
    {
        Shells->ResetShells();
    }
    bActionStarted = false;
    ARBLLeadDouble* Double = LeadDouble.Get();
    // The first sample is read with front(), so the track must not be empty; the test asks for two
    // samples, as EnterPostProduction does.
    if (Double && TakeLog.LeadTrack.size() > 1)
    {
        Double->SetShown(true);
        Double->ApplyLeadSample(TakeLog.LeadTrack.front(), static_cast<float>(StartMark.GetLocation().Z));
        // The bones are refreshed at once after the pose is applied, because the scene is about to
        // be frozen.
        if (Double->Body)
        {
            Double->Body->RefreshBoneTransforms();
        }
    }
    if (Time)
    {
        Time->ForcedTimeScale = -1.f;
        Time->SetFrozen(true, true);
    }
}

// Runs one frame of the room. Input is offered in a fixed order: timeline, desk buttons, effect
// placement, playback controls, then the controls of the stopped room. Whoever takes a press
// clears it or returns, so one press does not act twice.
void ARBLGameMode::TickPostProduction(ARBLPlayerPawn* Pawn, const FRBLPawnInput& Input, float DeltaSeconds)
{
    // The encode runs on a worker: the room takes nothing until it is back.
    if (IsEncoding())
    {
        return;
    }
    // A run-movie clip renders by itself.
    if (bRenderingRunClip)
    {
        if (bPlaybackOn)
        {
            TickPlayback(DeltaSeconds);
        }
        return;
    }

    // A copy, because the caller's input is const and the presses are struck out as they are used.
    FRBLPawnInput In = Input;
    const bool bExportPass = bExportPicture || bRecordingSound;
    // The timeline is asked first, and the desk only if the bar did not take the pointer. During
    // an export pass the desk is not asked at all.
    bool bDeskTook = TickTimeline(Pawn, In);
    if (!bDeskTook && !bExportPass)
    {
        bDeskTook = UpdateMenuPointer(Pawn, In, true);
    }
    if (bDeskTook)
    {
        ClearPresses(In);
    }
    // This comes after ClearPresses, so a press that the desk took cannot also place an effect in
    // the same frame. The placing press is then cleared to keep it from cutting to the next camera
    // further down.
    if (bPlacingEffect && In.bAnyTriggerPressed)
    {
        PlaceEffect(Pawn);
        In.bAnyTriggerPressed = false;
        In.Hand[0].bTriggerPressed = false;
        In.Hand[1].bTriggerPressed = false;
    }

    if (bPlaybackOn)
    {
        TickPlayback(DeltaSeconds);
        // TickPlayback can end the film, so the flag is read again. Exports and running seeks also
        // stop here, which keeps the shortcuts below from adding cuts or speed changes to them.
        if (!bPlaybackOn || bExportPicture || bRecordingSound || SeekTarget >= 0.f)
        {
            return;
        }
        // Cameras can be carried during playback only while it is paused and neither the desk nor
        // effect placement has the pointer. Otherwise a leftover hover or grab is let go, so it
        // does not survive into the moving film.
        if (bPaused && !bDeskTook && !bPlacingEffect && Pawn)
        {
            if (TickCameraCarry(Pawn, CarryInputOf(*Pawn, In)))
            {
                return;
            }
        }
        else if (HoveredCamera.IsValid() || GrabbedCamera.IsValid())
        {
            HoveredCamera = nullptr;
            GrabbedCamera = nullptr;
            if (Pawn)
            {
                Pawn->SetHoverLabel(std::string(), Pawn->GetHeadLocation());
            }
        }
        if (In.bAnyTriggerPressed)
        {
            SwitchToCamera(LiveCamera + 1, true);
            // Each edit pushes a tag that UndoEdit reads back: 0 is a cut and 2 a speed change.
            UndoLog.push_back(0);
        }
        if (In.bAnyGripPressed)
        {
            // Steps through the speeds and wraps after the last: with five speeds, index 4 goes to
            // 0.
            SpeedIndex = (SpeedIndex + 1) % RBLSpeedCount;
            if (bPlaybackOn && !bExportPicture && !bRecordingSound)
            {
                // The change is stored at the current playhead, so the speed holds from this
                // moment of the film on.
                SpeedChanges.push_back({Playhead, RBLSpeedFactor(SpeedIndex)});
                UndoLog.push_back(2);
            }
            BuildDeskButtons();
        }
        if (In.bStartPressed)
        {
            StopPlayback();
            ResetReplay();
            PostMode = ERBLPostMode::Idle;
        }
        return;
    }

    UpdateCameraAims();
    // Camera aims are refreshed even when the desk took the input; only the shortcuts below are
    // withheld.
    if (bDeskTook)
    {
        return;
    }
    // With a finished cut the trigger exports, the grip plays it again and start goes back to the
    // idle room. Trigger wins over grip, and grip over start, if they arrive together.
    if (PostMode == ERBLPostMode::CutReady)
    {
        if (In.bAnyTriggerPressed)
        {
            BaseSpeed = RBLSpeedFactor(SpeedIndex);
            StartExport();
        }
        else if (In.bAnyGripPressed)
        {
            StartPlayback(false);
        }
        else if (In.bStartPressed)
        {
            ResetReplay();
            PostMode = ERBLPostMode::Idle;
        }
        return;
    }
    // Any mode other than Idle has no shortcuts once playback is off, so nothing below can start a
    // second action.
    if (PostMode != ERBLPostMode::Idle)
    {
        return;
    }
    // Carrying is tried before the grip shortcut, so a grip that picks up a camera does not also
    // leave the room.
    if (Pawn && TickCameraCarry(Pawn, CarryInputOf(*Pawn, In)))
    {
        return;
    }
    // A trigger pulled while a camera is hovered does not switch the live camera.
    if (!HoveredCamera.IsValid() && In.bAnyTriggerPressed)
    {
        SwitchToCamera(LiveCamera + 1, false);
        BuildDeskButtons();
    }
    // Start is tested before grip, so pressing both in one frame plays the film and stays in the
    // room.
    if (In.bStartPressed)
    {
        if (Pawn)
        {
            Pawn->SetPointerBeam(0, DefaultBeamLength, DefaultBeam);
            Pawn->SetHoverLabel(std::string(), Pawn->GetHeadLocation());
        }
        StartPlayback(false);
    }
    else if (In.bAnyGripPressed)
    {
        LeavePostProduction();
    }
}

// Takes back the newest edit by its tag: 0 cut, 1 effect, 2 speed change, 3 added camera, 4
// whole-edit snapshot. The matching list is popped from its end, so edits must push their tag in
// the same order as their data. The tag is used up even when a size check leaves the list alone.
void ARBLGameMode::UndoEdit()
{
    if (UndoLog.empty())
    {
        return;
    }
    const uint8_t Entry = UndoLog.back();
    UndoLog.pop_back();
    switch (Entry)
    {
    case 0:
        // The first entry is the opening shot and is never popped, so the film keeps a camera from
        // its start.
        if (Cuts.size() >= 2)
        {
            Cuts.pop_back();
            // After the pop the picture has to match the edit again. With cuts at 0 s and 4 s and
            // the playhead at 5 s, undoing the second brings back the camera of the first; a
            // negative result leaves the live camera as it is.
            const int32_t InForce = RBLFindCutAt(Cuts, Playhead);
            if (InForce >= 0)
            {
                SwitchToCamera(Cuts[static_cast<size_t>(InForce)].Camera, false);
            }
        }
        break;
    case 1:
        if (!Effects.empty())
        {
            if (ARBLTakeCache* Cache = TakeCache.Get())
            {
                // The track index is read from the last effect, so its track has to go before the
                // entry is popped.
                Cache->RemoveEffectTrack(Effects.back().TrackIndex);
            }
            Effects.pop_back();
        }
        break;
    case 2:
        if (SpeedChanges.size() >= 2)
        {
            SpeedChanges.pop_back();
        }
        break;
    case 3:
        // The last remaining camera is kept. Hover and grab are released before the actor is
        // destroyed, so neither still refers to it.
        if (Cameras.size() >= 2)
        {
            ARBLMovieCamera* Last = Cameras.back().Get();
            if (Last && GrabbedCamera.Get() == Last)
            {
                GrabbedCamera = nullptr;
            }
            if (Last && HoveredCamera.Get() == Last)
            {
                HoveredCamera = nullptr;
            }
            Cameras.pop_back();
            if (Last)
            {
                Last->Destroy();
            }
            // Clamps the live index to the shortened list: live camera 3 with three cameras left
            // becomes 2.
            SwitchToCamera(std::min(LiveCamera, static_cast<int32_t>(Cameras.size()) - 1), false);
        }
        break;
    case 4:
        RestoreFilmEditSnapshot();
        break;
    default:
        break;
    }
    BuildDeskButtons();
    PlayUISound(CutSound, 0.9f);
}

// Empties the edit but keeps every camera on the set, only turning its follow mode off. Playback
// is stopped first and the film is rewound before the lists are cleared.
void ARBLGameMode::ResetEdit()
{
    if (bPlaybackOn)
    {
        StopPlayback();
    }
    ResetReplay();
    PostMode = ERBLPostMode::Idle;
    Cuts.clear();
    Effects.clear();
    SpeedChanges.clear();
    // The tags describe the ends of the lists just emptied, so they are cleared with them; a tag
    // left behind would act on edits made later.
    UndoLog.clear();
    if (ARBLTakeCache* Cache = TakeCache.Get())
    {
        Cache->RemoveEffectTracks();
    }
    FilmEditSnapshots.clear();
    bCamerasTouched = false;
    Look = 0;
    bPlacingEffect = false;
    SpeedIndex = RBLNormalSpeedIndex;
    for (const TWeakObjectPtr<ARBLMovieCamera>& Camera : Cameras)
    {
        if (Camera.IsValid())
        {
            Camera->FollowMode = 0;
        }
    }
    ApplyLook();
    BuildDeskButtons();
    PlayUISound(CutSound, 0.8f);
}

// Writes a short line to OutStatusLine and returns the longer help text. A seek is reported first,
// then effect placement, and only then the mode, so a seek during playback reads as seeking.
std::string ARBLGameMode::GetPostProductionStatus(ARBLPlayerPawn* Pawn, std::string& OutStatusLine)
{
    (void)Pawn;
    const float Length = TakeLog.FilmLength;
    // The opening entry is not a cut of its own, so five entries are reported as 4 cuts. The clamp
    // keeps an empty list at 0 and not -1; speed changes are counted the same way.
    const int32_t CutCount = std::max(static_cast<int32_t>(Cuts.size()) - 1, 0);
    const int32_t ChangeCount = std::max(static_cast<int32_t>(SpeedChanges.size()) - 1, 0);
    const std::string Summary = FStringUtil::Printf("%d cuts   %d effects   %d speed changes", CutCount,
                                                    static_cast<int32_t>(Effects.size()), ChangeCount);
    const char* Speed = RBLSpeedLabel(SpeedIndex);

    if (SeekTarget >= 0.f)
    {
        OutStatusLine = FStringUtil::Printf("SEEKING  %.1fs / %.1fs", Playhead, SeekTarget);
        return "Drag the timeline to choose a moment. Release to pause.";
    }
    if (bPlacingEffect)
    {
        OutStatusLine = "PLACE THE EFFECT";
        return "Point where you want it and pull the trigger (or pinch).\nIt is added at this moment of the film.";
    }
    switch (PostMode)
    {
    case ERBLPostMode::Playing:
        // The status line gives the length of the take, while the returned text adds the tail: a
        // 10 s take reads 10.0s here and 11.6s there.
        OutStatusLine = FStringUtil::Printf("%s  %.1fs / %.1fs   CAM %d   %s", bPaused ? "PAUSED" : "ROLLING", Playhead,
                                            Length, LiveCamera + 1, Speed);
        return FStringUtil::Printf("%.1fs / %.1fs     CAM %d     %s\n%s\nThe desk is behind your left shoulder.",
                                   Playhead, Length + FilmTail, LiveCamera + 1, Speed, Summary.c_str());
    case ERBLPostMode::CutReady:
        OutStatusLine = "CUT READY";
        return FStringUtil::Printf("%s\nEXPORT VIDEO on the desk renders it. PLAY watches it again.%s%s",
                                   Summary.c_str(), ExportResult.empty() ? "" : "\n\n", ExportResult.c_str());
    case ERBLPostMode::Exporting:
        // Exporting covers two passes. The sound pass plays the film and shows time only; the
        // picture pass also shows a frame number.
        if (bRecordingSound)
        {
            OutStatusLine = "EXPORTING  sound";
            return FStringUtil::Printf("Recording the sound - the film plays once...\n%.1fs / %.1fs", Playhead,
                                       Length + FilmTail);
        }
        // The first two counted frames are left out of the number: a count of 1 shows 0 and a
        // count of 5 shows 3.
        OutStatusLine = FStringUtil::Printf("EXPORTING  frame %d", std::max(ExportFrameCount - 2, 0));
        return FStringUtil::Printf("Rendering the picture...\n%.1fs / %.1fs", Playhead, Length + FilmTail);
    case ERBLPostMode::Idle:
    default:
        break;
    }
    OutStatusLine = FStringUtil::Printf("POST PRODUCTION   CAM %d live", LiveCamera + 1);
    const std::string Shot =
        Cuts.empty() ? std::string("filmed from the cameras on the set. AUTO on the desk shoots and cuts it for you.")
                     : FStringUtil::Printf("shot and cut from %d cameras. PLAY watches it.",
                                           static_cast<int32_t>(Cameras.size()));
    return FStringUtil::Printf("You are the star: your take, %s\nPoint at a camera and hold to carry it anywhere. The "
                               "desk is behind your left shoulder.\n%s",
                               Shot.c_str(), Summary.c_str());
}
