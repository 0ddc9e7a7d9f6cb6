/*
 * Boots a test world and plays the run through the pawn's scripted input, stepping the world a
 * frame at a time. PlayToEnd and PlayToWrapMenu loop over Drive, which rolls the take, brings down
 * the hostiles and names the button a wrap menu should get; PressButton then points at that button
 * and pulls the trigger. A map must be open first, since pressing and driving need the current
 * game mode and pawn. A press or wait that fails leaves its reason in LastFailure.
 */
#include "RunFlowDriver.h"

#include "SceneFlow/RBLButton.h"
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLGameModule.h"
#include "SceneFlow/RBLSceneActor.h"

#include "Cast/RBLDrone.h"
#include "Cast/RBLEnemy.h"
#include "Player/RBLPlayerPawn.h"
#include "Runs/RBLMenuPage.h"
#include "Runs/RBLRunSubsystem.h"
#include "Runs/RBLRunWrap.h"
#include "Runs/RBLStudioSubsystem.h"
#include "Takes/RBLFilmSubsystem.h"

#include "Physics/PhysicsModule.h"
#include "World/GameInstance.h"
#include "World/PlayerController.h"

#include "Core/FileUtil.h"
#include "Core/Paths.h"
#include "Core/StringUtil.h"

#include <string>

namespace
{
constexpr float KillAfterActionSeconds = 0.6f; // real seconds of action before the lead wins
// At 1/60 s a frame, 300 frames are 5 s of stepped time.
constexpr int32_t PointerFrames = 300;         // frames a press waits for the menu and the pointer

ARBLPlayerPawn* PawnOf(const UWorld* World)
{
    const APlayerController* Controller = World ? World->GetFirstPlayerController() : nullptr;
    return Controller ? Cast<ARBLPlayerPawn>(Controller->GetPawn()) : nullptr;
}
} // namespace

FRunFlowGame::FRunFlowGame(const std::string& Switches, const std::function<void()>& BeforeBoot)
{
    FGameTestOptions Options;
    Options.FixedDeltaSeconds = 1.0 / 60.0;
    Options.CommandLine = "-RBLNoLogos " + Switches;
    // BeforeBoot is listed ahead of the physics and game modules. The lambda holds its own copy,
    // so it does not depend on the caller's function object staying alive.
    Options.ModuleStartups = {[BeforeBoot]
                              {
                                  if (BeforeBoot)
                                  {
                                      BeforeBoot();
                                  }
                              },
                              &FPhysicsModule::Startup, &FReelbrawlModule::Startup};
    Game = std::make_unique<FGameTestWorld>(Options);
}

// Looked up afresh on each call, because opening a level can bring a new game mode; a pointer kept
// across a level change must be compared with this again.
ARBLGameMode* FRunFlowGame::Mode() const
{
    const UWorld* World = Game->GetWorld();
    return World ? World->GetAuthGameMode<ARBLGameMode>() : nullptr;
}

URBLRunSubsystem* FRunFlowGame::Run() const
{
    return UGameInstance::GetSubsystem<URBLRunSubsystem>(Game->GetGameInstance());
}

URBLStudioSubsystem* FRunFlowGame::Studio() const
{
    return UGameInstance::GetSubsystem<URBLStudioSubsystem>(Game->GetGameInstance());
}

URBLFilmSubsystem* FRunFlowGame::Film() const
{
    return UGameInstance::GetSubsystem<URBLFilmSubsystem>(Game->GetGameInstance());
}

// The path follows the current run id, so ask again after another run starts. Empty when there is
// no run subsystem.
std::string FRunFlowGame::RunFile() const
{
    const URBLRunSubsystem* R = Run();
    return R ? FPaths::Combine(R->GetRunFolder(R->id), "run.json") : std::string();
}

bool FRunFlowGame::OpenStage()
{
    if (!Game->OpenMap("L_TestStage"))
    {
        return false;
    }
    Game->Step(2);
    return Mode() != nullptr;
}

bool FRunFlowGame::OpenGenerated()
{
    if (!Game->OpenMap("L_Generated"))
    {
        return false;
    }
    Game->Step(2);
    return Mode() != nullptr && Mode()->bGeneratedLevel;
}

bool FRunFlowGame::OpenMainMenu()
{
    if (!Game->OpenMap("/Game/RBL/Maps/L_MainMenu"))
    {
        return false;
    }
    Game->Step(1);
    return Mode() != nullptr && Mode()->Phase == ERBLPhase::Menu;
}

// Returns the first live button with the id, or null. The menu holds weak pointers, so entries
// that are gone or being destroyed are passed over.
ARBLButton* FRunFlowGame::FindButton(int32_t ButtonId) const
{
    const ARBLGameMode* GameMode = Mode();
    if (!GameMode)
    {
        return nullptr;
    }
    for (const TWeakObjectPtr<ARBLButton>& Weak : GameMode->Buttons)
    {
        if (ARBLButton* Button = Weak.Get(); Button && !Button->IsActorBeingDestroyed() && Button->Id == ButtonId)
        {
            return Button;
        }
    }
    return nullptr;
}

bool FRunFlowGame::PressButton(int32_t ButtonId)
{
    ARBLGameMode* GameMode = Mode();
    ARBLPlayerPawn* Pawn = PawnOf(Game->GetWorld());
    ARBLButton* Button = FindButton(ButtonId);
    if (!GameMode || !Pawn || !Button)
    {
        LastFailure = FStringUtil::Printf("no button %d on the menu", ButtonId);
        return false;
    }
    // The scripted input below lets go of the start button, so the flag must agree; the next Drive
    // on a slate then begins with a fresh press.
    bStartHeld = false;
    for (int32_t Frame = 0; Frame < PointerFrames; ++Frame)
    {
        // A menu can be rebuilt during any step, so the button is found again each frame instead
        // of trusting the earlier pointer.
        Button = FindButton(ButtonId);
        if (!Button || Mode() != GameMode)
        {
            LastFailure = FStringUtil::Printf("button %d went away before it was pressed", ButtonId);
            return false;
        }
        if (GameMode->bMenuActive && GameMode->HoveredButton.Get() == Button)
        {
            break;
        }
        Pawn->SetScriptedInput(false, false, false, true, Button->GetActorLocation());
        Game->Step(1);
    }
    // The loop's last step may have brought the hover after its final check, so the hover itself
    // is tested, not the frame count.
    if (!GameMode->bMenuActive || GameMode->HoveredButton.Get() != Button)
    {
        LastFailure = FStringUtil::Printf("button %d (%s) never took the pointer", ButtonId, Button->Label.c_str());
        return false;
    }
    const FVector Aim = Button->GetActorLocation();
    Pawn->SetScriptedInput(true, false, false, true, Aim);
    bool bStored = false;
    // Stops on the first frame that stores the press, before a further Tick can dispatch it and
    // hide that it was stored.
    for (int32_t Frame = 0; Frame < 4 && !bStored; ++Frame)
    {
        Game->Step(1);
        bStored = GameMode->PendingPress == ButtonId;
    }
    // The trigger is released before the dispatching step, so it is not still held when the press
    // opens another menu or level.
    Pawn->SetScriptedInput(false, false, false, true, Aim);
    if (!bStored)
    {
        LastFailure = FStringUtil::Printf("the trigger on button %d stored %d", ButtonId, GameMode->PendingPress);
        return false;
    }
    Game->Step(1); // the next Tick dispatches the press
    return true;
}

// Seed 123 presses FirstDigit + 1, + 2 and + 3, then the start button. The seed must not be
// negative, as a minus sign has no digit button.
bool FRunFlowGame::StartSeededRunFromMenu(int32_t Seed)
{
    if (!PressButton(RBLButtonId::SeededRun))
    {
        return false;
    }
    for (const char Digit : std::to_string(Seed))
    {
        if (!PressButton(RBLButtonId::FirstDigit + (Digit - '0')))
        {
            return false;
        }
    }
    return PressButton(RBLButtonId::StartSeededRun);
}

bool FRunFlowGame::WaitForGeneratedLevel(int64_t MaxFrames)
{
    for (int64_t Frame = 0; Frame < MaxFrames; ++Frame)
    {
        const ARBLGameMode* GameMode = Mode();
        // An empty PendingLevel matters when one generated level follows another: without it the
        // old level, still open, would pass for the new one.
        if (GameMode && GameMode->bGeneratedLevel && GameMode->bSceneStarted && GameMode->PendingLevel.empty())
        {
            return true;
        }
        Game->Step(1);
    }
    LastFailure = "no generated level started";
    return false;
}

// True means the pointer reached the actor and the grip went down and up, not that the grip had an
// effect; the caller checks that.
bool FRunFlowGame::GripSceneActor(ARBLSceneActor* Actor)
{
    ARBLGameMode* GameMode = Mode();
    ARBLPlayerPawn* Pawn = PawnOf(Game->GetWorld());
    if (!GameMode || !Pawn || !Actor)
    {
        return false;
    }
    const FVector Aim = Actor->GetEditBounds().GetCenter();
    for (int32_t Frame = 0; Frame < PointerFrames && GameMode->Hovered.Get() != Actor; ++Frame)
    {
        Pawn->SetScriptedInput(false, false, false, true, Aim);
        Game->Step(1);
    }
    if (GameMode->Hovered.Get() != Actor)
    {
        LastFailure = "the pointer never found " + Actor->GetName();
        return false;
    }
    Pawn->SetScriptedInput(false, true, false, true, Aim);
    Game->Step(1);
    Pawn->SetScriptedInput(false, false, false, true, Aim);
    Game->Step(1);
    return true;
}

// Decides one frame without stepping the world. 0 asks the caller to step, -1 says to stop, and
// any other value is the button to press.
int32_t FRunFlowGame::Drive(const std::function<void(ARBLGameMode&)>& OnStep, bool bAnswer)
{
    ARBLGameMode* GameMode = Mode();
    ARBLPlayerPawn* Pawn = PawnOf(Game->GetWorld());
    if (!GameMode || !Pawn || !GameMode->bSceneStarted || !GameMode->PendingLevel.empty())
    {
        return 0;
    }
    // The start button goes down and up on alternate frames: one press edge every other frame.
    const bool bRoll = GameMode->Phase == ERBLPhase::Slate || GameMode->Phase == ERBLPhase::Edit;
    bStartHeld = bRoll && !bStartHeld;
    Pawn->SetScriptedInput(false, false, bStartHeld, false, FVector::ZeroVector);

    // Hostiles fall only while the take has no ending yet, so a take that has already ended is
    // left as it is.
    if (GameMode->Phase == ERBLPhase::Action && GameMode->TakeEndKind == 0 &&
        GameMode->ActionTime > KillAfterActionSeconds)
    {
        for (const TWeakObjectPtr<ARBLEnemy>& Weak : GameMode->Enemies)
        {
            ARBLEnemy* Enemy = Weak.Get();
            if (Enemy && Enemy->IsActiveHostile())
            {
                Enemy->Die(FVector(1.0, 0.0, 0.0), 85.f, FName("spine_03"), false, 0.f, false);
            }
        }
        for (const TWeakObjectPtr<ARBLSceneActor>& Weak : GameMode->SceneActors)
        {
            if (ARBLDrone* Drone = Cast<ARBLDrone>(Weak.Get()); Drone && Drone->bFlying && !Drone->bCut)
            {
                Drone->BringDown();
            }
        }
    }

    if (GameMode->Phase != ERBLPhase::Wrapped || !GameMode->bWrapMenuShown || GameMode->Buttons.empty())
    {
        return 0;
    }
    // Returns before the menu is marked as answered, so a later PlayToEnd still answers the menu
    // PlayToWrapMenu stopped at.
    if (!bAnswer)
    {
        return -1;
    }
    const int32_t State = GameMode->RunWrapState;
    // Mode, take, setup and state together identify a menu. One already answered gives 0, so the
    // caller steps on instead of pressing twice.
    if (AnsweredMode == GameMode && AnsweredTake == GameMode->TakeNumber && AnsweredSetup == GameMode->CurrentSetup &&
        AnsweredState == State)
    {
        // This menu was answered; a draft with picks left shows again.
        if (State != static_cast<int32_t>(ERBLRunWrap::LocationCleared))
        {
            return State == static_cast<int32_t>(ERBLRunWrap::RunOver) ? -1 : 0;
        }
    }
    AnsweredMode = GameMode;
    AnsweredTake = GameMode->TakeNumber;
    AnsweredSetup = GameMode->CurrentSetup;
    AnsweredState = State;
    if (OnStep)
    {
        // Runs once for each menu answered, before its button is pressed; a draft with two picks
        // calls it twice.
        OnStep(*GameMode);
    }
    switch (static_cast<ERBLRunWrap>(State))
    {
    case ERBLRunWrap::SetupComplete:
        ++Wraps;
        return RBLButtonId::MovingOn;
    case ERBLRunWrap::LocationCleared:
        // The first card, or the way on when nothing is left to take.
        return FindButton(RBLButtonId::FirstDraftPick) ? RBLButtonId::FirstDraftPick : RBLButtonId::LeaveDraft;
    case ERBLRunWrap::RunOver:
        return -1;
    default:
        return 0;
    }
}

// MaxFrames counts passes of the loop, not world frames: a press is one pass but may step the
// world hundreds of times.
bool FRunFlowGame::PlayToEnd(int64_t MaxFrames, const std::function<void(ARBLGameMode&)>& OnStep)
{
    for (int64_t Frame = 0; Frame < MaxFrames; ++Frame)
    {
        const int32_t Wanted = Drive(OnStep, true);
        if (Wanted < 0)
        {
            return true;
        }
        if (Wanted == 0)
        {
            Game->Step(1);
            continue;
        }
        ++Presses;
        const URBLRunSubsystem* R = Run();
        const int32_t PicksBefore = R ? R->draftPicks : 0;
        if (!PressButton(Wanted))
        {
            return false;
        }
        // A pick counts only if the press lowered draftPicks, say from 2 to 1, so a card that was
        // not taken adds nothing.
        if (Wanted != RBLButtonId::MovingOn && Wanted != RBLButtonId::LeaveDraft && R && R->draftPicks < PicksBefore)
        {
            ++PicksTaken;
        }
    }
    LastFailure = "the run did not end in time";
    return false;
}

// Leaves the wrap menu up and unpressed, so a test can look at it and choose the button itself.
bool FRunFlowGame::PlayToWrapMenu(int64_t MaxFrames)
{
    for (int64_t Frame = 0; Frame < MaxFrames; ++Frame)
    {
        if (Drive({}, false) < 0)
        {
            return true;
        }
        Game->Step(1);
    }
    LastFailure = "no wrap menu came up";
    return false;
}

std::string RunFlowRead(const std::string& Path)
{
    std::string Text;
    FFileUtil::LoadFileToString(Path, Text);
    return Text;
}
