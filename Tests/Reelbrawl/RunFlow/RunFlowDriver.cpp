#include "RunFlowDriver.h"

#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLGameModule.h"
#include "SceneFlow/RBLSceneActor.h"

#include "Cast/RBLDrone.h"
#include "Cast/RBLEnemy.h"
#include "Player/RBLPlayerPawn.h"
#include "Runs/RBLRunSubsystem.h"
#include "Runs/RBLRunWrap.h"
#include "Runs/RBLStudioSubsystem.h"
#include "Takes/RBLFilmSubsystem.h"

#include "Physics/PhysicsModule.h"
#include "World/GameInstance.h"
#include "World/PlayerController.h"

#include "Core/FileUtil.h"
#include "Core/Paths.h"

namespace
{
constexpr float KillAfterActionSeconds = 0.6f; // real seconds of action before the lead wins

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

void FRunFlowGame::Press(int32_t ButtonId)
{
    ARBLGameMode* GameMode = Mode();
    if (!GameMode)
    {
        return;
    }
    ++Presses;
    // Until the run menus dispatch these ids, a press of one reaches the flow they call.
    const int32_t State = GameMode->RunWrapState;
    if (ButtonId == 710 || ButtonId == 711)
    {
        GameMode->NextSetup(ButtonId == 711);
    }
    else if (ButtonId >= 720 && ButtonId <= 727 && State == static_cast<int32_t>(ERBLRunWrap::LocationCleared))
    {
        URBLRunSubsystem* R = Run();
        std::vector<uint8_t> Offer;
        R->GetDraftOffer(Offer);
        const size_t Index = static_cast<size_t>(ButtonId - 720);
        if (Index < Offer.size())
        {
            GameMode->FileTakeToRunFilm();
            if (R->TakeDraftPick(Offer[Index]))
            {
                ++PicksTaken;
                if (R->draftPicks < 1)
                {
                    GameMode->LeaveDraft();
                }
            }
        }
    }
    else
    {
        GameMode->OnButtonPressed(ButtonId);
    }
}

bool FRunFlowGame::Drive(const std::function<void(ARBLGameMode&)>& OnStep)
{
    ARBLGameMode* GameMode = Mode();
    ARBLPlayerPawn* Pawn = PawnOf(Game->GetWorld());
    if (!GameMode || !Pawn || !GameMode->bSceneStarted || !GameMode->PendingLevel.empty())
    {
        return false;
    }
    // The start button goes down and up on alternate frames: one press edge every other frame.
    const bool bRoll = GameMode->Phase == ERBLPhase::Slate || GameMode->Phase == ERBLPhase::Edit;
    bStartHeld = bRoll && !bStartHeld;
    Pawn->SetScriptedInput(false, false, bStartHeld, false, FVector::ZeroVector);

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

    if (GameMode->Phase != ERBLPhase::Wrapped || !GameMode->bWrapMenuShown)
    {
        return false;
    }
    const int32_t State = GameMode->RunWrapState;
    if (AnsweredMode == GameMode && AnsweredTake == GameMode->TakeNumber && AnsweredSetup == GameMode->CurrentSetup &&
        AnsweredState == State)
    {
        // This menu was answered; a draft with picks left shows again.
        if (State != static_cast<int32_t>(ERBLRunWrap::LocationCleared))
        {
            return State == static_cast<int32_t>(ERBLRunWrap::RunOver);
        }
    }
    AnsweredMode = GameMode;
    AnsweredTake = GameMode->TakeNumber;
    AnsweredSetup = GameMode->CurrentSetup;
    AnsweredState = State;
    if (OnStep)
    {
        OnStep(*GameMode);
    }
    switch (static_cast<ERBLRunWrap>(State))
    {
    case ERBLRunWrap::SetupComplete:
        ++Wraps;
        Press(710);
        return false;
    case ERBLRunWrap::LocationCleared:
        Press(720);
        return false;
    case ERBLRunWrap::RunOver:
        return true;
    default:
        return false;
    }
}

bool FRunFlowGame::PlayToEnd(int64_t MaxFrames, const std::function<void(ARBLGameMode&)>& OnStep)
{
    bool bEnded = false;
    Game->SetBeforeFrame([this, &bEnded, &OnStep](int64_t) { bEnded = bEnded || Drive(OnStep); });
    for (int64_t Frame = 0; Frame < MaxFrames && !bEnded; ++Frame)
    {
        Game->Step(1);
    }
    Game->SetBeforeFrame({});
    return bEnded;
}

std::string RunFlowRead(const std::string& Path)
{
    std::string Text;
    FFileUtil::LoadFileToString(Path, Text);
    return Text;
}
