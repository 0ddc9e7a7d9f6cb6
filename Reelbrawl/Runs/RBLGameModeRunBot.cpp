// The run bot: unattended play of generated run locations. It rolls each take from the slate,
// fights through the pawn's scripted input, spends the director's edit on the setup's planted
// answers and on cutting whoever killed the lead, answers the run's wrap menu and draft, and ends
// the run, optionally by starting the run movie.
#include "SceneFlow/RBLGameMode.h"

#include "Runs/RBLAutoPlayAim.h"
#include "Runs/RBLAutoPlayShots.h"
#include "Runs/RBLMenuPage.h"
#include "Runs/RBLRunBotMemory.h"
#include "Runs/RBLRunBotRules.h"
#include "Runs/RBLRunSubsystem.h"
#include "Runs/RBLRunWrap.h"

#include "SceneFlow/RBLButton.h"
#include "SceneFlow/RBLSceneActor.h"

#include "Player/RBLPlayerPawn.h"
#include "SetPieces/RBLEntrance.h"
#include "SetPieces/RBLProp.h"
#include "Takes/RBLAutoCutPointer.h"
#include "Takes/RBLFilmSubsystem.h"
#include "Takes/RBLMovieCamera.h"

#include "Render/ScreenshotRequest.h"

#include "World/GameplayStatics.h"
#include "World/World.h"

#include "Core/CommandLine.h"
#include "Core/MathUtil.h"
#include "Core/Parse.h"
#include "Core/Paths.h"
#include "Core/StringUtil.h"

#include <algorithm>
#include <cmath>

namespace
{
// Lives outside the game mode object, so its values outlast a change of game mode and stay until
// RBLResetRunBotMemory. The action code reaches the same instance through RBLGetRunBotMemory.
FRBLRunBotMemory GBot;

bool HasSwitch(const char* Name)
{
    return FParse::Param(FCommandLine::Get(), Name);
}

// Value starts as Default, so a missing option leaves the default standing. Name has to carry its
// equals sign, as in "RBLRunBotPick=".
int32_t IntOption(const char* Name, int32_t Default)
{
    int32_t Value = Default;
    FParse::Value(FCommandLine::Get(), Name, Value);
    return Value;
}
} // namespace

// A negative Cached means the switch has not been read yet. The first call stores 0 or 1 and later
// calls answer from that, which spares per-tick callers the command line search.
bool RBLRunBotReadOnce(int8_t& Cached, const char* Name)
{
    if (Cached < 0)
    {
        Cached = HasSwitch(Name) ? 1 : 0;
    }
    return Cached == 1;
}

// Assigning a fresh object puts each field back to its own initialiser, so a field added later is
// reset without a line here.
void FRBLRunBotMemory::Reset()
{
    *this = FRBLRunBotMemory();
}

FRBLRunBotMemory& RBLGetRunBotMemory()
{
    return GBot;
}

void RBLResetRunBotMemory()
{
    GBot.Reset();
}

// Turns a pick option into a draft button id, clamped to the offer: option 5 of 3 gives 720 + 2 =
// 722. The outer Max runs last, so an empty offer gives 720 and not 719.
int32_t RBLRunBotPickIndex(int32_t Option, int32_t OfferSize)
{
    return 720 + FMath::Max(0, FMath::Min(Option, OfferSize - 1));
}

// Rotates through the planted answers so that a failed attempt tries the next one. Location 1,
// setup 2 and 3 answers give (1 + 2 + 1) % 3 = 1 on attempt 1 and 5 % 3 = 2 on attempt 2. An edit
// before the first take leaves the attempts out. No answers gives -1, which also keeps the modulo
// away from zero.
int32_t RBLRunBotAnswer(int32_t Location, int32_t Setup, int32_t Attempts, bool bEditFirst, int32_t Answers)
{
    return Answers > 0 ? (Location + Setup + (bEditFirst ? 0 : Attempts)) % Answers : -1;
}

void RBLTakeRunBotScreenshot(const std::string& Name)
{
    if (HasSwitch("RBLPerfTest") || HasSwitch("RBLNoShots"))
    {
        return;
    }
    // The renderer writes one screenshot a frame: a second moment of the same frame waits its turn.
    if (FScreenshotRequest::IsScreenshotRequested())
    {
        // The bare name is queued; its path is built when RBLFlushRunBotScreenshots sends the
        // request on a later tick.
        GBot.ShotQueue.push_back(Name);
        return;
    }
    FScreenshotRequest::RequestScreenshot(RBLAutoPlayShotPath(Name), true, false);
}

// Sends at most one queued screenshot a call, oldest first. RunBot calls it before the phase code,
// so a new moment in the same tick finds a request pending and lines up behind the older ones.
void RBLFlushRunBotScreenshots()
{
    if (!GBot.ShotQueue.empty() && !FScreenshotRequest::IsScreenshotRequested())
    {
        // Has to be a copy: the erase below destroys the queue's own string.
        const std::string Name = GBot.ShotQueue.front();
        GBot.ShotQueue.erase(GBot.ShotQueue.begin());
        FScreenshotRequest::RequestScreenshot(RBLAutoPlayShotPath(Name), true, false);
    }
}

// Callers pass true when the run came to its end and false when the bot gives up. The movie also
// needs its switch, and if BeginRunMovie declines, control falls through to the quit test.
void ARBLGameMode::EndRunBot(bool bMakeMovie)
{
    bAutoPlay = false;
    if (bMakeMovie && HasSwitch("RBLRunBotMovie"))
    {
        // The last take is filed before CloseRun, and both come before the movie begins, so the
        // film is complete when it is played.
        FileTakeToRunFilm();
        if (URBLFilmSubsystem* Film = URBLFilmSubsystem::Get(this))
        {
            Film->CloseRun();
        }
        if (BeginRunMovie())
        {
            return; // the game keeps running for the movie
        }
    }
    if (bAutoPlayQuits)
    {
        FSystemLibrary::QuitGame(this);
    }
}

// One tick of the bot: it clocks the phase, lets that phase's handler fill a fresh In, then hands
// In to the pawn. As In starts anew on each call, a button stays held only while a handler sets it
// again. A handler that returns false has ended the bot, and no input is sent after that.
void ARBLGameMode::RunBot(ARBLPlayerPawn* Pawn, float DeltaSeconds)
{
    if (!Pawn)
    {
        return;
    }
    FRBLBotInput In;
    if (HasSwitch("RBLTestRunRules"))
    {
        // The rules test runs with the bot's hands off: neutral input goes out and the timer, the
        // stages and the screenshot queue are left alone.
        Pawn->SetScriptedInput(false, false, false, false, FVector::ZeroVector);
        return;
    }
    RBLFlushRunBotScreenshots();
    BotTimer += DeltaSeconds;
    float HoldEdit = 0.f;
    if (FParse::Value(FCommandLine::Get(), "RBLRunBotHoldEdit=", HoldEdit))
    {
        GBot.HoldEditSeconds = HoldEdit;
    }
    const FVector Head = Pawn->GetHeadLocation();
    // Names count from one: location 0, setup 1 gives "Run_L1_S2".
    const std::string Prefix = FStringUtil::Printf("Run_L%d_S%d", Plan.location + 1, CurrentSetup + 1);
    const int32_t PhaseNow = static_cast<int32_t>(Phase);
    // BotStage and BotTimer are shared by the phase handlers, and a stage number means something
    // different in each. Restarting both on a phase change lets a handler rely on stage 0 and on
    // seconds since its phase began.
    if (PhaseNow != GBot.LastPhase)
    {
        GBot.LastPhase = PhaseNow;
        BotStage = 0;
        BotTimer = 0.f;
    }
    switch (Phase)
    {
    case ERBLPhase::Slate:
        RunBotSlate(*Pawn, Prefix);
        break;
    case ERBLPhase::Action:
        if (!RunBotAction(*Pawn, Head, Prefix, In))
        {
            return; // the bot ended
        }
        break;
    case ERBLPhase::Edit:
        if (!RunBotEdit(*Pawn, Head, Prefix, In))
        {
            return;
        }
        break;
    case ERBLPhase::Wrapped:
        RunBotWrapped(Prefix);
        break;
    case ERBLPhase::Cutting:
        RunBotCutting(Head, Prefix, In);
        break;
    default:
        break;
    }
    Pawn->SetScriptedInput(In.bTrigger, In.bGrip, In.bStart, In.bAim, In.bAim ? In.AimPoint : FVector::ZeroVector);
}

// Takes the slate's picture after 0.9 seconds and moves on after 1.6. The second test stays true,
// so StartTake is called again on later ticks if the phase has not changed.
void ARBLGameMode::RunBotSlate(ARBLPlayerPawn& Pawn, const std::string& Prefix)
{
    if (BotStage == 0 && BotTimer > 0.9f)
    {
        RBLTakeRunBotScreenshot(Prefix + "_1_Slate");
        BotStage = 1;
    }
    if (BotTimer > 1.6f)
    {
        // Marks the setup of a location: setup 2 at location 1 gives 201. With the edit-first
        // switch, the first slate of a setup goes to the edit; when the slate returns with the
        // same key, the take starts.
        const int32_t Key = CurrentSetup * 100 + Plan.location;
        if (HasSwitch("RBLRunBotEditFirst") && Key != GBot.EditFirstKey)
        {
            GBot.EditFirstKey = Key;
            // Read and cleared by RunBotEdit, which then does not count this visit as a failed
            // attempt.
            GBot.bEditFirst = true;
            Pawn.SlateTime = -1.f;
            EnterDirectorsEdit();
        }
        else
        {
            StartTake();
        }
    }
}

// Works in stages: reset the scene and apply the edits, photograph the result, then tour the
// setup's entrances and start the take. Returns false once it has ended the bot.
bool ARBLGameMode::RunBotEdit(ARBLPlayerPawn& Pawn, const FVector& Head, const std::string& Prefix, FRBLBotInput& In)
{
    const FVector Forward = StartMark.GetRotation().GetForwardVector();
    In.AimAt(RBLEditScriptAim(Pawn, Head, Forward));
    if (BotStage == 0 && BotTimer > 0.6f)
    {
        const bool bFirst = GBot.bEditFirst;
        GBot.bEditFirst = false;
        if (BotAttempts == 0)
        {
            GBot.KillerNames.clear();
        }
        if (!bFirst)
        {
            ++BotAttempts;
        }
        // Names are remembered instead of pointers, and the killer is noted before ResetScene. The
        // list grows over the attempts, so earlier killers are cut again after each reset.
        if (const ARBLSceneActor* Killer = Cast<ARBLSceneActor>(LastKiller.Get()))
        {
            GBot.KillerNames.push_back(Killer->GetName());
        }
        // Attempts 1 to 6 are played; the seventh visit ends the bot.
        if (BotAttempts > 6)
        {
            EndRunBot(false); // the setup keeps failing
            return false;
        }
        // The reset comes first, so the chosen answer is laid on a restored scene and not on top
        // of the previous attempt's edits.
        ResetScene();
        RunBotApplyAnswer(bFirst);
        if (BotAttempts >= 2)
        {
            // Loops over a copy of SceneActors, so the walk stays valid even if ApplyCutEdit
            // changes the list. The bCut test matters because the same call also restores a cut
            // piece, as RunBotApplyAnswer does.
            for (const TWeakObjectPtr<ARBLSceneActor>& Weak : std::vector<TWeakObjectPtr<ARBLSceneActor>>(SceneActors))
            {
                ARBLSceneActor* Piece = Weak.Get();
                if (Piece && Piece->bCuttable && !Piece->bCut &&
                    std::find(GBot.KillerNames.begin(), GBot.KillerNames.end(), Piece->GetName()) !=
                        GBot.KillerNames.end())
                {
                    (void)ApplyCutEdit(Piece);
                }
            }
        }
        BotStage = 1;
    }
    if (BotStage == 1 && BotTimer > 1.4f)
    {
        RBLTakeRunBotScreenshot(Prefix + FStringUtil::Printf("_3_Edit%d", BotAttempts));
        BotStage = 2;
    }
    if (BotStage == 2 && BotTimer > 2.2f)
    {
        std::vector<ARBLEntrance*> Tour;
        for (const TWeakObjectPtr<ARBLEntrance>& Entrance : Entrances)
        {
            if (Entrance.IsValid() && Entrance->SetupIndex == CurrentSetup)
            {
                Tour.push_back(Entrance.Get());
            }
        }
        // A negative index means the tour is over or there is no door to show, and the take
        // starts.
        const int32_t Index = RBLRunBotTourIndex(BotTimer, GBot.HoldEditSeconds, static_cast<int32_t>(Tour.size()));
        if (Index >= 0)
        {
            In.AimAt(Head + Forward * 25.0 + FVector(0.0, 0.0, -150.0));
            // Turns the pawn once for a door, on the tick its index comes up; later ticks with the
            // same index leave the pose alone.
            if (Index != GBot.DoorTourIndex)
            {
                GBot.DoorTourIndex = Index;
                const FVector Way = Tour[static_cast<size_t>(Index)]->GetReadoutTop() - Head;
                // Takes the short way round: a door at 170 degrees seen from a view yaw of -170
                // gives 340, unwound to -20.
                const float Turn = FMath::UnwindDegrees(
                    static_cast<float>(FMath::RadiansToDegrees(std::atan2(Way.Y, Way.X))) - Pawn.GetViewYaw());
                FRotator Rotation = Pawn.GetActorRotation();
                Rotation.Yaw += Turn;
                Pawn.SetActorRotation(Rotation);
                const FVector HeadAfter = Pawn.GetHeadLocation();
                // Turning the actor swings the head about the actor's root. Shifting the actor by
                // the difference puts the head back over the same spot, so the door is viewed from
                // where the bearing was measured.
                Pawn.SetActorLocation(Pawn.GetActorLocation() +
                                      FVector(Head.X - HeadAfter.X, Head.Y - HeadAfter.Y, 0.0));
                RBLTakeRunBotScreenshot(Prefix + FStringUtil::Printf("_3_Door%d", Index + 1));
            }
        }
        else
        {
            // Forgets the last door, so door 0 counts as new on the next tour.
            GBot.DoorTourIndex = -1;
            StartTake();
        }
    }
    return true;
}

// Plays one planted answer onto the scene, step by step, finding each piece by name. A step whose
// piece is not in SceneActors is skipped and the rest still apply.
void ARBLGameMode::RunBotApplyAnswer(bool bEditFirst)
{
    if (CurrentSetup < 0 || CurrentSetup >= static_cast<int32_t>(Plan.setups.size()))
    {
        return;
    }
    const FRBLPlanSetup& Setup = Plan.setups[static_cast<size_t>(CurrentSetup)];
    const int32_t Answer = RBLRunBotAnswer(Plan.location, CurrentSetup, BotAttempts, bEditFirst,
                                           static_cast<int32_t>(Setup.solutions.size()));
    if (Answer < 0)
    {
        return;
    }
    for (const FRBLPlanStep& Step : Setup.solutions[static_cast<size_t>(Answer)].steps)
    {
        ARBLSceneActor* Piece = nullptr;
        for (const TWeakObjectPtr<ARBLSceneActor>& Weak : SceneActors)
        {
            if (Weak.IsValid() && FStringUtil::Equals(Weak->GetName(), Step.actor, true))
            {
                Piece = Weak.Get();
                break;
            }
        }
        if (!Piece)
        {
            continue;
        }
        switch (Step.verb)
        {
        case ERBLEditVerb::Cut:
            // ApplyCutEdit is used both to cut and to restore, so the current state is checked
            // first; without that a repeated Cut would bring the piece back.
            if (!Piece->bCut)
            {
                (void)ApplyCutEdit(Piece);
            }
            break;
        case ERBLEditVerb::Restore:
            if (Piece->bCut)
            {
                (void)ApplyCutEdit(Piece);
            }
            break;
        case ERBLEditVerb::Move:
        case ERBLEditVerb::Block:
        {
            // The plan gives only X and Y: height comes from the piece's home transform. Props
            // also take the planned yaw, while other pieces keep their home rotation. A cut piece
            // is not moved.
            FTransform To = Piece->HomeTransform;
            To.SetLocation(FVector(Step.to.X, Step.to.Y, To.GetLocation().Z));
            if (Cast<ARBLProp>(Piece))
            {
                To.SetRotation(FQuat(FRotator(0.0, static_cast<double>(Step.toYaw), 0.0)));
            }
            if (!Piece->bCut)
            {
                (void)ApplyMoveEdit(Piece, To);
            }
            break;
        }
        default:
            break;
        }
    }
}

void ARBLGameMode::RunBotWrapped(const std::string& Prefix)
{
    // Waits until the menu takes input and no earlier press or level change is pending, so one
    // choice is not pressed twice.
    if (!bWrapMenuShown || !IsMenuInputArmed() || BotTimer < 2.2f || PendingPress != 0 || !PendingLevel.empty())
    {
        return;
    }
    if (BotStage == 0)
    {
        RBLTakeRunBotScreenshot(Prefix + FStringUtil::Printf("_4_Wrap_Stage%d", RunWrapState));
        BotStage = 1;
        // Set back to 1.6 against the 2.2 limit above, which leaves about 0.6 seconds between the
        // picture and the press.
        BotTimer = 1.6f;
        return;
    }
    switch (static_cast<ERBLRunWrap>(RunWrapState))
    {
    case ERBLRunWrap::SetupComplete:
    {
        // The detour to post-production is made once; bPostVisited sends the next visit to this
        // menu on to the next setup.
        if (!GBot.bPostVisited &&
            (HasSwitch("RBLRunBotPost") || HasSwitch("RBLTestScrubber") || HasSwitch("RBLTestAutoCut")))
        {
            GBot.bPostVisited = true;
            PendingPress = 18;
            break;
        }
        const int32_t Next = CurrentSetup + 1;
        // The bounds test comes before the lookup: after the last of 3 setups Next is 3, which is
        // no valid index, and 710 is pressed.
        const bool bChallenge = HasSwitch("RBLRunBotChallenge") && Next < static_cast<int32_t>(Plan.setups.size()) &&
                                !Plan.setups[static_cast<size_t>(Next)].challengeNote.empty();
        PendingPress = bChallenge ? 711 : 710;
        break;
    }
    case ERBLRunWrap::LocationCleared:
    {
        URBLRunSubsystem* Run = URBLRunSubsystem::Get(this);
        if (!Run)
        {
            return; // no pick without the run: the bot waits
        }
        std::vector<uint8_t> Offer;
        Run->GetDraftOffer(Offer);
        // Read before the press, because a pick that is taken changes draftPicks.
        const bool bLastPick = Run->draftPicks <= 1;
        if (Run->draftPicks <= 0 || Offer.empty())
        {
            OnButtonPressed(RBLButtonId::LeaveDraft); // nothing to take: the menu's way on
        }
        else
        {
            const int32_t PicksBefore = Run->draftPicks;
            OnButtonPressed(RBLRunBotPickIndex(IntOption("RBLRunBotPick=", 0), static_cast<int32_t>(Offer.size())));
            // An unchanged count with no level pending means the press did nothing. Stage and
            // timer are kept, so the retry needs no new wait.
            if (Run->draftPicks == PicksBefore && PendingLevel.empty())
            {
                return; // the pick was not taken: the bot tries again on a later tick
            }
        }
        if (bLastPick)
        {
            ++GBot.LocationsCleared; // the location counts once its last pick is in
        }
        // With RBLRunBotLocations=2 the first cleared location travels on and the second ends the
        // run. Clearing PendingLevel cancels the travel, so the movie or the quit happens here.
        if (bLastPick && GBot.LocationsCleared >= IntOption("RBLRunBotLocations=", 1) && !PendingLevel.empty())
        {
            PendingLevel.clear();
            EndRunBot(true);
            return;
        }
        // More picks may follow, so the next menu gets its own picture and its own wait.
        BotStage = 0;
        BotTimer = 0.f;
        break;
    }
    case ERBLRunWrap::RunOver:
        EndRunBot(true);
        break;
    default:
        break;
    }
}

// The three test switches are checked in order and each returns early, so only one steers the bot.
// Otherwise playback starts after 1 second, the bot points at the timeline from 2.2, photographs
// it after 3.5 and leaves after 4.
void ARBLGameMode::RunBotCutting(const FVector& Head, const std::string& Prefix, FRBLBotInput& In)
{
    const FVector Ahead = Head + FVector(600.0, 0.0, -60.0);
    if (HasSwitch("RBLTestCinema"))
    {
        In.AimAt(Ahead);
        return;
    }
    if (HasSwitch("RBLTestScrubber"))
    {
        const int32_t Before = ScrubTestStep;
        RunScrubberSelfTest();
        // Comparing the step before and after the self-test catches the one tick on which it
        // passes from 10 to 11.
        if (Before == 10 && ScrubTestStep == 11)
        {
            RBLTakeRunBotScreenshot(Prefix + "_5_Timeline");
        }
        In.AimAt(Ahead);
        if (ScrubTestStep >= 8 && TimelineBar.IsValid())
        {
            // Steps 8 and 9 point at 38 - 22.8 = 15.2 along the bar, later steps at 38 - 49.4 =
            // -11.4. The trigger is held through steps 9 and 10, so the pointer drags between the
            // two.
            const double D = 38.0 - (ScrubTestStep < 10 ? 22.8 : 49.4);
            // Built from rotation and location alone: the bar's scale is left out, so D stays in
            // world units.
            const FTransform Bar(TimelineBar->GetActorQuat(), TimelineBar->GetActorLocation());
            In.AimAt(Bar.TransformPosition(FVector(0.0, D, 0.0)));
        }
        In.bTrigger = ScrubTestStep == 9 || ScrubTestStep == 10;
        return;
    }
    if (HasSwitch("RBLTestAutoCut"))
    {
        In.AimAt(Ahead);
        if (BotTimer > 1.f)
        {
            // The self-test steers the lead while it points; its trigger counts either way.
            RunAutoCutSelfTest();
            const FRBLAutoCutPointer& Pointer = RBLGetAutoCutPointer();
            if (Pointer.bPointing)
            {
                In.AimAt(Pointer.Target);
            }
            In.bTrigger = Pointer.bTriggerHeld;
        }
        return;
    }
    if (BotStage == 0 && BotTimer > 1.f)
    {
        StartPlayback(false);
        // From here the stage belongs to RunBotDeskShots, which takes it from 1 to 4 when its
        // switch is given.
        BotStage = 1;
    }
    if (HasSwitch("RBLPostDeskShot"))
    {
        RunBotDeskShots(Prefix);
    }
    if (TimelineBar.IsValid() && BotTimer > 2.2f)
    {
        In.AimAt(TimelineBar->GetActorLocation());
        if (!GBot.bTimelineShotTaken && BotTimer > 3.5f)
        {
            GBot.bTimelineShotTaken = true;
            RBLTakeRunBotScreenshot(Prefix + "_5_Timeline");
        }
    }
    if (BotTimer > 4.f)
    {
        LeavePostProduction();
    }
}

// Saves the monitor picture twice from one view, with the buttons shown to the cameras and then
// hidden. Its steps at 1.5, 2.3 and 3.1 seconds fit before RunBotCutting leaves at 4, and the gaps
// give the monitor time to show the change.
void ARBLGameMode::RunBotDeskShots(const std::string& Prefix)
{
    const std::string Folder = FPaths::GetPath(RBLAutoPlayShotPath("x"));
    if (BotStage == 1 && BotTimer > 1.5f)
    {
        const double Yaw = StartMark.Rotator().Yaw - 140.0;
        const double Radians = FMath::DegreesToRadians(Yaw);
        // The camera stands 5 units out from the start mark along the direction it faces, 125 up.
        // A mark at yaw 0 gives yaw -140 and an offset of about (-3.8, -3.2).
        const FVector At = StartMark.GetLocation() + FVector(std::cos(Radians), std::sin(Radians), 0.0) * 5.0 +
                           FVector(0.0, 0.0, 125.0);
        // All valid cameras get the same still view, so the picture does not depend on which of
        // them is showing.
        for (const TWeakObjectPtr<ARBLMovieCamera>& Camera : Cameras)
        {
            if (!Camera.IsValid())
            {
                continue;
            }
            Camera->RigMode = 0;
            Camera->FollowMode = 3;
            Camera->FollowBlend = 0.f;
            Camera->ZoomMinFov = 0.f;
            Camera->ZoomMaxFov = 0.f;
            Camera->ShakeAmount = 0.f;
            Camera->PushIn = 0.f;
            Camera->FieldOfView = 100.f;
            Camera->SetActorLocationAndRotation(At, FRotator(0.0, Yaw, 0.0));
        }
        for (const TWeakObjectPtr<ARBLButton>& Button : Buttons)
        {
            if (Button.IsValid())
            {
                Button->SetHiddenFromCameras(false);
            }
        }
        BotStage = 2;
    }
    if (BotStage == 2 && BotTimer > 2.3f)
    {
        (void)SaveMonitorImage(FPaths::Combine(Folder, "RBL_" + Prefix + "_5_PostFilm_DeskShown.png"));
        for (const TWeakObjectPtr<ARBLButton>& Button : Buttons)
        {
            if (Button.IsValid())
            {
                Button->SetHiddenFromCameras(true);
            }
        }
        BotStage = 3;
    }
    if (BotStage == 3 && BotTimer > 3.1f)
    {
        (void)SaveMonitorImage(FPaths::Combine(Folder, "RBL_" + Prefix + "_5_PostFilm_DeskHidden.png"));
        BotStage = 4;
    }
}
