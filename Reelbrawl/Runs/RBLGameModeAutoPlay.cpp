// Unattended play on story scenes, the main menu and the practice levels: the lead is driven only
// through the pawn's scripted input and the operations a player's presses reach, and the scripts
// leave a fixed series of screenshots behind.
#include "SceneFlow/RBLGameMode.h"

#include "Runs/RBLAutoPlayAim.h"
#include "Runs/RBLAutoPlayShots.h"
#include "Runs/RBLMenuTimeline.h"

#include "SceneFlow/RBLButton.h"
#include "SceneFlow/RBLSceneActor.h"
#include "SceneFlow/RBLTimeSubsystem.h"

#include "Cast/RBLEnemy.h"
#include "Player/RBLPlayerPawn.h"
#include "Player/RBLWeaponPickup.h"
#include "SetPieces/RBLBarrel.h"
#include "SetPieces/RBLProp.h"

#include "Render/ScreenshotRequest.h"
#include "Render/TextRenderComponent.h"

#include "World/GameplayStatics.h"
#include "World/World.h"

#include "Core/CommandLine.h"
#include "Core/MathUtil.h"
#include "Core/Parse.h"
#include "Core/Paths.h"
#include "Core/StringUtil.h"

#include <cmath>

namespace
{
// One tick's input. It is built afresh on each tick with everything off, so a button the script
// does not set again counts as released.
struct FAutoInput
{
    bool bTrigger = false;
    bool bGrip = false;
    bool bStart = false;
    bool bAim = false;
    FVector AimPoint = FVector::ZeroVector;

    void AimAt(const FVector& Point)
    {
        bAim = true;
        AimPoint = Point;
    }
};

void Send(ARBLPlayerPawn& Pawn, const FAutoInput& In)
{
    Pawn.SetScriptedInput(In.bTrigger, In.bGrip, In.bStart, In.bAim, In.bAim ? In.AimPoint : FVector::ZeroVector);
}

bool HasSwitch(const char* Name)
{
    return FParse::Param(FCommandLine::Get(), Name);
}

bool HoldsKind(const ARBLPlayerPawn& Pawn, ERBLWeapon Kind)
{
    return Pawn.Hands[0].WeaponKind == Kind || Pawn.Hands[1].WeaponKind == Kind;
}

// Leaves out height, so the gap between head level and an actor's own origin does not count. The
// result is squared: limits compared with it must be squared too.
double HorizontalSquared(const FVector& A, const FVector& B)
{
    const double X = A.X - B.X;
    const double Y = A.Y - B.Y;
    return X * X + Y * Y;
}

const FVector Up35(0.0, 0.0, 35.0);
} // namespace

FVector RBLEditScriptAim(const FVector& Head, const FVector& Forward, const FVector& RayOrigin, const FVector* Buttons,
                         int32_t NumButtons)
{
    const FVector Down = Head + Forward * 900.0 + FVector(0.0, 0.0, -160.0);
    // The line tested starts at the pointing hand, not at the head, because that is the ray which
    // could land on a button.
    const FVector Dir = (Down - RayOrigin).GetSafeNormal();
    for (int32_t Index = 0; Index < NumButtons; ++Index)
    {
        const FVector ToButton = Buttons[Index] - RayOrigin;
        const double Along = ToButton | Dir;
        // Along is the button's distance down the ray, and what remains after subtracting that
        // part is its sideways offset. A button 100 cm ahead and 15 cm aside gives 225, below 400,
        // and turns the aim upward. Buttons behind the hand have a negative Along and are ignored.
        if (Along > 0.0 && (ToButton - Dir * Along).SizeSquared() < 20.0 * 20.0)
        {
            return Head + Forward * 900.0 + FVector(0.0, 0.0, 160.0);
        }
    }
    return Down;
}

FVector RBLEditScriptAim(const ARBLPlayerPawn& Pawn, const FVector& Head, const FVector& Forward)
{
    // Head and Forward are the starting values handed to GetHandRay. Buttons has room for two
    // positions, so EditButtons must not grow past two without enlarging it; hidden or null
    // buttons take no slot.
    FVector Origin = Head;
    FVector Dir = Forward;
    Pawn.GetHandRay(Pawn.PointingHand, Origin, Dir);
    FVector Buttons[2];
    int32_t Count = 0;
    for (const UTextRenderComponent* Button : Pawn.EditButtons)
    {
        if (Pawn.bEditButtonsShown && Button)
        {
            Buttons[Count++] = Button->GetComponentLocation();
        }
    }
    return RBLEditScriptAim(Head, Forward, Origin, Buttons, Count);
}

std::string RBLAutoPlayShotPath(const std::string& Name)
{
    return FPaths::Combine(FPaths::Combine(FPaths::ProjectSavedDir(), "Screenshots"), "RBL_" + Name + ".png");
}

void RBLTakeTestScreenshot(const std::string& Name)
{
    if (HasSwitch("RBLPerfTest"))
    {
        return;
    }
    FScreenshotRequest::RequestScreenshot(RBLAutoPlayShotPath(Name), true, false);
}

void RBLTakeMenuScreenshot(const std::string& Name)
{
    RBLTakeTestScreenshot(Name);
}

void ARBLGameMode::EndAutoPlay()
{
    // Callers are in the middle of a tick when they end the script, so the rest of that tick,
    // including the final Send, still runs.
    bAutoPlay = false;
    if (bAutoPlayQuits)
    {
        FSystemLibrary::QuitGame(this);
    }
}

// Picks the active hostile nearest to Head, by squared distance, or null when there is none. On
// equal scores the one earlier in Enemies stays.
ARBLEnemy* ARBLGameMode::FindAutoPlayTarget(const FVector& Head, bool bArmorLast) const
{
    ARBLEnemy* Best = nullptr;
    float BestScore = 0.f;
    for (const TWeakObjectPtr<ARBLEnemy>& Weak : Enemies)
    {
        ARBLEnemy* Enemy = Weak.Get();
        if (!Enemy || !Enemy->IsActiveHostile())
        {
            continue;
        }
        double Score = (Enemy->GetActorLocation() - Head).SizeSquared();
        if (bArmorLast && Enemy->bArmored)
        {
            // The penalty equals a distance of 1,000,000 cm squared, so an armored enemy loses to
            // an unarmored one at any ordinary range but is still chosen when only armored ones
            // remain.
            Score += 1e12;
        }
        const float Single = static_cast<float>(Score);
        if (!Best || Single < BestScore)
        {
            Best = Enemy;
            BestScore = Single;
        }
    }
    return Best;
}

// Runs one tick of the story script. AutoTimer measures time within a step and AutoStage remembers
// which one-off actions are done; phases share both, so a phase that leaves them unreset passes
// its values to the next. Stages 9 and 10 lie outside the numbers the action and edit scripts
// count through, and mark the failure and wrap shots as taken.
void ARBLGameMode::RunSceneAutoPlay(ARBLPlayerPawn* Pawn, float DeltaSeconds)
{
    if (!Pawn)
    {
        return;
    }
    AutoTimer += DeltaSeconds;
    // A delayed shot is taken on the tick its delay runs out. The delay is then no longer above
    // zero, so the outer test keeps it from being requested again.
    if (ScreenshotDelay > 0.f)
    {
        ScreenshotDelay -= DeltaSeconds;
        if (!(ScreenshotDelay > 0.f))
        {
            RBLTakeTestScreenshot(PendingScreenshot);
        }
    }
    const FVector Head = Pawn->GetHeadLocation();
    FAutoInput In;
    switch (Phase)
    {
    case ERBLPhase::Logos:
        if (AutoStage == 0 && AutoTimer > 1.3f)
        {
            RBLTakeTestScreenshot("00_StudioLogo");
            AutoStage = 1;
        }
        if (AutoStage == 1 && AutoTimer > 4.1f)
        {
            RBLTakeTestScreenshot("00b_GameLogo");
            AutoStage = 2;
        }
        if (AutoTimer > 5.55f)
        {
            AutoStage = 0;
            AutoTimer = 0.f;
        }
        break;
    case ERBLPhase::Slate:
        if (AutoStage == 0 && AutoTimer > 1.5f)
        {
            RBLTakeTestScreenshot("01_Slate");
            AutoStage = 1;
        }
        // The trigger is down for 0.2 s. If the slate is still up after that, the reset below
        // starts its script over, so a press that a long frame stepped across comes again 2.5 s
        // later.
        In.bTrigger = AutoTimer > 2.5f && AutoTimer < 2.7f;
        if (AutoTimer > 2.7f)
        {
            AutoTimer = 0.f;
            AutoStage = 0;
        }
        break;
    case ERBLPhase::Action:
        // Must come before the start press is decided, since that reads the bAim written here.
        // With 30 film seconds the long-take limit is 4 x 30 + 60 = 180 s.
        SceneAutoPlayAction(*Pawn, Head, In.bTrigger, In.bGrip, In.bAim, In.AimPoint, DeltaSeconds);
        // Nothing to shoot or take, or a take that runs on far past its film (the lead stuck on
        // something it cannot reach): standing still, its film would hardly run, so the director
        // calls CUT.
        In.bStart = (!In.bAim && ActionTime > 5.f) || ActionTime > 4.f * FilmSeconds + 60.f;
        break;
    case ERBLPhase::Failed:
        if (AutoStage != 9)
        {
            RBLTakeTestScreenshot("03_TakeFailed");
            AutoStage = 9;
        }
        break;
    case ERBLPhase::Edit:
        if (TakeNumber >= 4)
        {
            // The scene has not wrapped by the fourth take: the script ends here.
            EndAutoPlay();
            break;
        }
        // Ahead along the scene's action line, clear of the edit's buttons beside the lead.
        In.AimAt(RBLEditScriptAim(*Pawn, Head, StartMark.GetRotation().GetForwardVector()));
        In.bStart = SceneAutoPlayEdit();
        break;
    case ERBLPhase::Wrapped:
        if (AutoStage != 10 && AutoTimer > 1.f)
        {
            RBLTakeTestScreenshot("06_Wrap");
            AutoStage = 10;
        }
        // The wrap shot's earlier time limit and its place above mean it has been requested before
        // the scene leaves for post-production.
        if (bWrapMenuShown && IsMenuInputArmed() && AutoTimer > 3.f)
        {
            EnterPostProduction();
        }
        break;
    case ERBLPhase::Cutting:
        SceneAutoPlayCutting(Head, In.bTrigger, In.bStart, In.bAim, In.AimPoint);
        break;
    default:
        break;
    }
    // Sent in every phase, so input held by the previous tick is let go when the current phase
    // asks for nothing.
    Send(*Pawn, In);
}

// Chooses one thing to aim at per tick. Empty-handed, a close enemy comes first, then a pickup;
// with a weapon in either hand the order is barrel, glass prop, enemy. When nothing qualifies
// bOutAim stays false, which the caller takes as a reason to call the cut once 5 s of action have
// passed.
void ARBLGameMode::SceneAutoPlayAction(ARBLPlayerPawn& Pawn, const FVector& Head, bool& bOutTrigger, bool& bOutGrip,
                                       bool& bOutAim, FVector& OutAim, float DeltaSeconds)
{
    AutoPulseClock += DeltaSeconds;
    // Down for 0.1 s of every 0.34 s, which gives about three separate presses a second instead of
    // one long hold.
    const bool bPulse = std::fmod(AutoPulseClock, 0.34f) < 0.1f;

    ARBLEnemy* Target = FindAutoPlayTarget(Head, true);
    ARBLWeaponPickup* Pickup = nullptr;
    for (const TWeakObjectPtr<ARBLWeaponPickup>& Weak : Pickups)
    {
        ARBLWeaponPickup* Item = Weak.Get();
        if (!Item || !Item->CanBeGrabbed())
        {
            continue;
        }
        // The first grabbable pickup is kept unless a rifle turns up later; the first rifle found
        // then stays. Distance plays no part.
        if (!Pickup || (Item->WeaponType == ERBLWeapon::Rifle && Pickup->WeaponType != ERBLWeapon::Rifle))
        {
            Pickup = Item;
        }
    }
    // 28900 is 170 cm squared. The null test is part of the value, so the branches below may use
    // Target without testing it again whenever this is true.
    const bool bTargetClose = Target && HorizontalSquared(Target->GetActorLocation(), Head) < 28900.0;

    if (TakeNumber == 2 && !bGrabTried && ActionTime > 0.4f && bTargetClose)
    {
        // Set before the attempt, so a grab that fails is not repeated on the following ticks.
        bGrabTried = true;
        ARBLEnemy* Grabbed = nullptr;
        (void)TryGrabMove(Target->GetBodyBoneLocation(FName("upperarm_r")), FVector(1.0, 0.0, 0.0), Grabbed);
    }

    const bool bRifle = HoldsKind(Pawn, ERBLWeapon::Rifle);
    ARBLBarrel* Barrel = nullptr;
    ARBLProp* Prop = nullptr;
    if (Pawn.Hands[0].WeaponKind == ERBLWeapon::None && Pawn.Hands[1].WeaponKind == ERBLWeapon::None)
    {
        // During the first 0.8 s even a close enemy is passed over in favour of a pickup, if there
        // is one.
        if (bTargetClose && ActionTime > 0.8f)
        {
            bOutAim = true;
            OutAim = Target->GetActorLocation() + Up35;
            bOutTrigger = bPulse;
        }
        else if (Pickup)
        {
            bOutAim = true;
            OutAim = Pickup->GetItemLocation();
            bOutGrip = bPulse;
        }
    }
    else if ((Barrel = FindIntactBarrel()) != nullptr)
    {
        bOutAim = true;
        OutAim = Barrel->GetActorLocation() + FVector(0.0, 0.0, 20.0);
        // A rifle keeps the trigger down; other weapons get the pulse, so that each shot has its
        // own press.
        bOutTrigger = bPulse || bRifle;
    }
    else if (!bPropBreakShotQueued && (Prop = FindIntactGlassProp()) != nullptr && ActionTime < 9.f)
    {
        bOutAim = true;
        OutAim = Prop->GetEditBounds().GetCenter();
        bOutTrigger = bPulse;
    }
    else if (Target)
    {
        bOutAim = true;
        OutAim = Target->GetActorLocation() + FVector(0.0, 0.0, 25.0);
        bOutTrigger = bPulse || bRifle;
    }

    if (AutoStage == 0 && ActionTime > 1.6f)
    {
        // Later takes share the second take's names, so a third take asks for the same files
        // again. The else keeps the two shots on separate ticks.
        RBLTakeTestScreenshot(TakeNumber == 1 ? "02_Take1_Action" : "05_Take2_Action");
        AutoStage = 1;
    }
    else if (AutoStage == 1 && ActionTime > 3.2f)
    {
        RBLTakeTestScreenshot(TakeNumber == 1 ? "02b_Take1_Later" : "05b_Take2_Later");
        AutoStage = 2;
    }
}

bool ARBLGameMode::SceneAutoPlayEdit()
{
    // The timer has gone on running through the take and its failure, so the edit's times count
    // from this restart. Without it the steps below would fall due at once.
    if (AutoStage == 9)
    {
        AutoStage = 0;
        AutoTimer = 0.f;
    }
    if (AutoStage == 0 && AutoTimer > 1.f)
    {
        // Walks a copy, so an edit that changes Enemies cannot break the iteration. The weak
        // pointers are tested one by one, as an entry may have died.
        for (const TWeakObjectPtr<ARBLEnemy>& Enemy : std::vector<TWeakObjectPtr<ARBLEnemy>>(Enemies))
        {
            if (Enemy.IsValid() && Enemy->bArmored && !Enemy->bCut)
            {
                (void)ApplyCutEdit(Enemy.Get());
            }
        }
        AutoStage = 1;
    }
    if (AutoStage == 1 && AutoTimer > 1.8f)
    {
        for (const TWeakObjectPtr<ARBLWeaponPickup>& Item : std::vector<TWeakObjectPtr<ARBLWeaponPickup>>(Pickups))
        {
            // The opposite choice to the enemy loop: these are pickups whose bCut is already set,
            // with drops left out.
            if (Item.IsValid() && !Item->bIsDrop && Item->bCut)
            {
                (void)ApplyCutEdit(Item.Get());
            }
        }
        AutoStage = 2;
    }
    if (AutoStage == 2 && AutoTimer > 2.6f)
    {
        SceneAutoPlayMoves();
        AutoStage = 3;
    }
    if (AutoStage == 3 && AutoTimer > 3.6f)
    {
        RBLTakeTestScreenshot("04_DirectorEdit");
        AutoStage = 4;
    }
    if (AutoStage == 4 && AutoTimer > 4.8f)
    {
        // Start is reported from 4.8 s on, and once more on the tick that resets the script. The
        // 0.2 s hold covers several frames at usual rates; should the edit stay open, the steps
        // begin again from stage 0.
        if (AutoTimer > 5.f)
        {
            AutoPulseClock = 0.f;
            AutoStage = 0;
            AutoTimer = 0.f;
        }
        return true;
    }
    return false;
}

void ARBLGameMode::SceneAutoPlayMoves()
{
    // Fixed places of the edit are taken along the scene's action line (ahead of the mark and across
    // it), so a scene laid out along another axis is edited the same way.
    const FTransform Line(StartMark.GetRotation(), StartMark.GetLocation());
    // Places a point relative to the mark but keeps the height given. With an unrotated mark at
    // (100, 0, 0), 150 ahead and -215 across at Z 40 becomes (250, -215, 40).
    auto OnLine = [&Line](double Ahead, double Across, double Z)
    {
        FVector Point = Line.TransformPosition(FVector(Ahead, Across, 0.0));
        Point.Z = Z;
        return Point;
    };
    for (const TWeakObjectPtr<ARBLSceneActor>& Weak : std::vector<TWeakObjectPtr<ARBLSceneActor>>(SceneActors))
    {
        ARBLSceneActor* Piece = Weak.Get();
        if (Piece && Piece->bMovable && !Piece->bCuttable && !Piece->bMoved)
        {
            FTransform To = Piece->HomeTransform;
            To.SetLocation(OnLine(150.0, -215.0, To.GetLocation().Z));
            (void)ApplyMoveEdit(Piece, To);
            // One piece is enough: the single undo after the loop can then take this move back.
            break;
        }
    }
    (void)UndoLastEdit();
    for (const TWeakObjectPtr<ARBLSceneActor>& Weak : std::vector<TWeakObjectPtr<ARBLSceneActor>>(SceneActors))
    {
        ARBLBarrel* Barrel = Cast<ARBLBarrel>(Weak.Get());
        if (!Barrel)
        {
            continue;
        }
        // The barrel is moved only when its cut was accepted. The break below ends the search at
        // the first barrel either way.
        if (ApplyCutEdit(Barrel))
        {
            FTransform To = Barrel->HomeTransform;
            To.SetLocation(OnLine(660.0, 20.0, To.GetLocation().Z));
            (void)ApplyMoveEdit(Barrel, To);
        }
        break;
    }
}

void ARBLGameMode::SceneAutoPlayCutting(const FVector& Head, bool& bOutTrigger, bool& bOutStart, bool& bOutAim,
                                        FVector& OutAim)
{
    bOutAim = true;
    OutAim = Head + FVector(600.0, 0.0, -60.0);
    if (HasSwitch("RBLTestScrubber"))
    {
        // Keeping the step from before the call lets the shot be tied to the change from 10 to 11,
        // which happens on one tick, and not to the state that follows.
        const int32_t Before = ScrubTestStep;
        RunScrubberSelfTest();
        if (Before == 10 && ScrubTestStep == 11)
        {
            RBLTakeTestScreenshot("12_TimelineScrubber");
        }
        if (ScrubTestStep >= 8 && TimelineBar.IsValid())
        {
            // Gives 15.2 along the bar's own Y axis up to step 9 and -11.4 from step 10. The
            // trigger is down in steps 9 and 10, so the pointer drags from one place to the other
            // and lets go afterwards.
            const double D = 38.0 - (ScrubTestStep < 10 ? 22.8 : 49.4);
            const FTransform Bar(TimelineBar->GetActorQuat(), TimelineBar->GetActorLocation());
            OutAim = Bar.TransformPosition(FVector(0.0, D, 0.0));
        }
        bOutTrigger = ScrubTestStep == 9 || ScrubTestStep == 10;
        return;
    }
    const uint8_t Mode = static_cast<uint8_t>(PostMode);
    if (Mode != CuttingModeSeen)
    {
        // Each change of mode restarts the timer and clears the shot flag, so the times below
        // count from entering the mode and its one-off work can happen again on a later visit.
        CuttingModeSeen = Mode;
        AutoTimer = 0.f;
        bCuttingShotTaken = false;
    }
    switch (PostMode)
    {
    case ERBLPostMode::Idle:
        // The flag guards more than the shot: without it the desk presses and the added effect
        // would be repeated on every tick.
        if (!bCuttingShotTaken && AutoTimer > 1.2f)
        {
            HandleDeskButton(29);
            HandleDeskButton(33);
            FRBLFilmEffect Effect;
            Effect.Time = 0.6f;
            Effect.Kind = 0;
            Effect.Location =
                StartMark.GetLocation() + StartMark.GetRotation().GetForwardVector() * 520.0 + FVector(0.0, 0.0, 60.0);
            Effects.push_back(Effect);
            // Pushed together with the effect, so the undo log has an entry for it.
            UndoLog.push_back(1);
            RBLTakeTestScreenshot("09_CuttingRoom");
            bCuttingShotTaken = true;
        }
        // Presses in the first 0.12 s of each half second, from 2.0 and 2.5 s onward, until the
        // mode changes.
        bOutStart = AutoTimer > 2.f && std::fmod(AutoTimer, 0.5f) < 0.12f;
        break;
    case ERBLPostMode::Playing:
        if (!bCuttingShotTaken && Playhead > 0.9f)
        {
            RBLTakeTestScreenshot("10_Replay");
            bCuttingShotTaken = true;
        }
        // Goes by the number of cuts, so a press that added none is tried again. From one cut,
        // pressing starts after 0.5 s of film, stops at two cuts, and resumes after 1.3 s until
        // there are three.
        if (Playhead > 0.5f && (Cuts.size() < 2 || (Playhead > 1.3f && Cuts.size() < 3)))
        {
            bOutTrigger = std::fmod(AutoTimer, 0.3f) < 0.1f;
        }
        break;
    case ERBLPostMode::CutReady:
        if (HasSwitch("RBLPerfPreviewOnly"))
        {
            if (AutoTimer > 0.5f && !bCuttingShotTaken)
            {
                bCuttingShotTaken = true;
                int32_t Loops = 1;
                FParse::Value(FCommandLine::Get(), "RBLPerfReplayLoops=", Loops);
                ++PreviewPlays;
                // The loop count is held to 1..30. With 3, the first two visits start playback
                // again and the third ends the script.
                if (PreviewPlays < FMath::Max(1, FMath::Min(Loops, 30)))
                {
                    StartPlayback(false);
                }
                else
                {
                    EndAutoPlay();
                }
            }
            break;
        }
        if (ExportResult.empty())
        {
            // The first press falls at 1.0 s, the first half-second mark after the 0.8 s wait, and
            // repeats while no export result is set.
            bOutTrigger = AutoTimer > 0.8f && std::fmod(AutoTimer, 0.5f) < 0.12f;
        }
        else if (AutoTimer > 1.f)
        {
            if (!bCuttingShotTaken)
            {
                RBLTakeTestScreenshot("11_Exported");
                bCuttingShotTaken = true;
            }
            // The renderer writes a requested shot after a later frame, so ending at 1.6 s instead
            // of 1 s leaves frames for it.
            if (AutoTimer > 1.6f)
            {
                EndAutoPlay();
            }
        }
        break;
    case ERBLPostMode::Exporting:
        break;
    }
}

bool ARBLGameMode::IsMenuInputArmed() const
{
    // PressCooldownTime is a moment in world time, not a remaining duration. Without a world,
    // input counts as not armed.
    const UWorld* World = GetWorld();
    return World && PressCooldownTime <= World->GetTimeSeconds();
}

// Plays a practice level or the menu from one clock: held input comes from time windows, one-off
// actions from the level's event table. Windows overlap freely because their results are combined,
// and the input is sent after the events.
void ARBLGameMode::RunMenuAutoPlay(ARBLPlayerPawn* Pawn, float DeltaSeconds)
{
    if (!Pawn)
    {
        return;
    }
    FAutoInput In;
    if (HasSwitch("RBLPerfTest") && MenuWarmup < 10.f)
    {
        // The first 10 s of a performance run send idle input and leave AutoTimer alone, so the
        // timeline starts after the warm-up.
        MenuWarmup += DeltaSeconds;
        Send(*Pawn, In);
        return;
    }
    const float Prev = AutoTimer;
    AutoTimer += DeltaSeconds;
    const float Now = AutoTimer;
    // An event fires on the one tick that crosses its time: going from 1.98 to 2.05 passes 2.0,
    // and the next tick starts beyond it. A long frame cannot lose an event, whereas Window looks
    // at the present moment only and can be stepped over.
    auto At = [Prev, Now](float T) { return RBLAutoPlayAt(Prev, Now, T); };
    auto Window = [Now](float A, float B) { return A <= Now && Now < B; };

    const FVector Head = Pawn->GetHeadLocation();
    ARBLEnemy* Nearest = FindAutoPlayTarget(Head, false);
    const FVector E =
        Nearest ? Nearest->GetActorLocation() + FVector(0.0, 0.0, 20.0) : Head + Pawn->GetActorForwardVector() * 300.0;
    // P becomes the center of the nearest unbroken breakable prop and stays the enemy point when
    // there is none. A negative BestProp means none has been found yet.
    FVector P = E;
    double BestProp = -1.0;
    for (const TWeakObjectPtr<ARBLSceneActor>& Weak : SceneActors)
    {
        const ARBLProp* Prop = Cast<ARBLProp>(Weak.Get());
        if (!Prop || !Prop->bBreakable || Prop->bBroken)
        {
            continue;
        }
        const double Distance = (Prop->GetActorLocation() - Head).SizeSquared();
        if (BestProp < 0.0 || Distance < BestProp)
        {
            BestProp = Distance;
            P = Prop->GetEditBounds().GetCenter();
        }
    }
    In.AimAt(E);

    // Aim and trigger windows by level; the events come from the level's table.
    const FRBLMenuTimeline Timeline = RBLGetMenuTimeline(LevelKind);
    switch (LevelKind)
    {
    case ERBLLevelKind::Dojo:
        In.bTrigger = Window(2.6f, 2.72f) || Window(6.0f, 6.12f);
        break;
    case ERBLLevelKind::ShootingRange:
        // Replaces the enemy aim set above. The single shots up to 4.12 s and those at 7.1 and 7.9
        // s go to the prop, as does the burst from 8.6 s; the burst from 5 s and the shot at 10.6
        // s go to the enemy.
        if (Now < 4.6f || (Now >= 6.6f && Now < 9.6f))
        {
            In.AimAt(P);
        }
        for (const float Start : {2.0f, 2.4f, 2.8f, 3.2f, 3.6f, 4.0f, 7.1f, 7.9f, 10.6f})
        {
            In.bTrigger = In.bTrigger || Window(Start, Start + 0.12f);
        }
        In.bTrigger = In.bTrigger || (5.0f < Now && Now < 6.2f) || (8.6f < Now && Now < 9.6f);
        break;
    case ERBLLevelKind::BattingCage:
        // Of the five presses, only the one at 3.5 s falls into this span and is aimed at the
        // prop.
        if (3.0f < Now && Now < 4.2f)
        {
            In.AimAt(P);
        }
        for (const float Start : {2.0f, 3.5f, 4.8f, 6.3f, 7.0f})
        {
            In.bTrigger = In.bTrigger || Window(Start, Start + 0.12f);
        }
        break;
    default:
        break;
    }
    for (size_t Index = 0; Index < Timeline.Count; ++Index)
    {
        const FRBLMenuEvent& Event = Timeline.Events[Index];
        if (!At(Event.At))
        {
            continue;
        }
        if (Event.Shot)
        {
            RBLTakeMenuScreenshot(Event.Shot);
        }
        for (const int32_t Press : Event.Presses)
        {
            // Zero marks an unused slot in the event's list of presses.
            if (Press != 0)
            {
                OnButtonPressed(Press);
            }
        }
        if (Event.bSetWeapon)
        {
            Pawn->SetHandWeapon(1, Event.Weapon);
        }
        if (Event.bTakedown && Nearest)
        {
            FVector Way = Nearest->GetActorLocation() - Head;
            // Flattened so that the grab direction is level even when the enemy's origin is far
            // below the head.
            Way.Z = 0.0;
            ARBLEnemy* Taken = nullptr;
            if (TryGrabMove(Nearest->GetBodyBoneLocation(FName("hand_r")), Way.GetSafeNormal(), Taken) !=
                    ERBLGrabMove::None &&
                Taken)
            {
                Pawn->HoldBody(1, Taken);
            }
            // The pulse follows any takedown event that had an enemy to try, whether or not the
            // grab succeeded.
            if (URBLTimeSubsystem* Time = URBLTimeSubsystem::Get(this))
            {
                Time->PulseMotion(1.2f, 1.f);
            }
        }
    }
    Send(*Pawn, In);
    // The last table entry sets the end, so the table must be in time order. An empty table gives
    // -1, which turns the quit off.
    const float End = Timeline.Count > 0 ? Timeline.Events[Timeline.Count - 1].At : -1.f;
    if (End > 0.f && At(End) && bAutoPlayQuits)
    {
        FSystemLibrary::QuitGame(this, FGameplayStatics::GetPlayerController(this, 0));
    }
}
