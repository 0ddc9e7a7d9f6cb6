#include "SceneFlow/RBLGameMode.h"

#include "SceneFlow/RBLButton.h"
#include "SceneFlow/RBLSceneActor.h"
#include "SceneFlow/RBLTimeSubsystem.h"

#include "Cast/RBLDojoTrainer.h"
#include "Player/RBLPawnInput.h"
#include "Player/RBLPlayerPawn.h"

#include "World/ActorSpawnParameters.h"
#include "World/GameplayStatics.h"
#include "World/World.h"

#include "Core/MathUtil.h"

#include <cmath>

// Of the menus and practice levels only what the dojo's trainer needs is built: a practice level
// is entered in phase Practice with time running, the 1 ON 1 dojo gets its trainer, and menu
// buttons are spawned and cleared. No menu page or practice sign is made yet.

void ARBLGameMode::EnterMenuLevel(ARBLPlayerPawn* Pawn)
{
    if (LevelKind != ERBLLevelKind::Scene && LevelKind != ERBLLevelKind::MainMenu)
    {
        EnterPractice(Pawn);
    }
}

void ARBLGameMode::EnterPractice(ARBLPlayerPawn* Pawn)
{
    Phase = ERBLPhase::Practice;
    bActionStarted = false;
    for (const TWeakObjectPtr<ARBLSceneActor>& Weak : SceneActors)
    {
        if (ARBLSceneActor* Piece = Weak.Get())
        {
            Piece->SetEditView(false);
            Piece->ResetToHome();
        }
    }
    if (Pawn)
    {
        Pawn->ResetForTake(StartMark);
        Pawn->bTriggerLatch = true;
    }
    if (URBLTimeSubsystem* Time = URBLTimeSubsystem::Get(this))
    {
        Time->SetFrozen(false, true);
    }
    UWorld* World = GetWorld();
    if (LevelKind == ERBLLevelKind::Dojo && FGameplayStatics::HasOption(OptionsString, "MartialTraining") && World &&
        Pawn && !DojoTrainer.IsValid())
    {
        ARBLDojoTrainer* Trainer = World->SpawnActor<ARBLDojoTrainer>(StartMark.GetLocation(), FRotator::ZeroRotator);
        DojoTrainer = Trainer;
        if (Trainer)
        {
            Trainer->Start(this, Pawn);
        }
    }
}

void ARBLGameMode::TickMenu(ARBLPlayerPawn* Pawn, const FRBLPawnInput& Input, float DeltaSeconds)
{
    (void)Pawn;
    (void)Input;
    (void)DeltaSeconds;
}

void ARBLGameMode::TickPractice(ARBLPlayerPawn* Pawn, const FRBLPawnInput& Input, float DeltaSeconds)
{
    (void)Pawn;
    (void)Input;
    if (ARBLDojoTrainer* Trainer = DojoTrainer.Get())
    {
        Trainer->UpdateLesson(DeltaSeconds);
    }
}

void ARBLGameMode::OnButtonPressed(int32_t ButtonId)
{
    if (ARBLDojoTrainer* Trainer = DojoTrainer.Get(); Trainer && Trainer->HandleButton(ButtonId))
    {
        return;
    }
    // Of the other buttons only the dojo board's BACK TO DOJO (id 3) and DETONATE (id 44) exist
    // before the menus.
    if (ButtonId == 3)
    {
        PendingLevel = "/Game/RBL/Maps/L_Dojo";
    }
    else if (ButtonId == 44)
    {
        DetonateSatchels();
    }
}

ARBLButton* ARBLGameMode::SpawnMenuButton(int32_t Id, const std::string& Label, const FVector& Location, float Width,
                                          float Height, float TextSize, bool bEnabled)
{
    UWorld* World = GetWorld();
    if (!World)
    {
        return nullptr;
    }
    // Turned about Z only, its front toward the action area.
    const FVector ToArea = StartMark.GetLocation() - Location;
    const FRotator Facing(0.0, FMath::RadiansToDegrees(std::atan2(ToArea.Y, ToArea.X)), 0.0);
    FActorSpawnParameters Params;
    Params.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
    ARBLButton* Button = World->SpawnActor<ARBLButton>(Location, Facing, Params);
    if (!Button)
    {
        return nullptr;
    }
    Button->Setup(Id, Label, Width, Height, TextSize, bEnabled);
    if (Phase == ERBLPhase::Cutting)
    {
        Button->SetHiddenFromCameras(true);
    }
    Buttons.emplace_back(Button);
    return Button;
}

bool ARBLGameMode::UpdateMenuPointer(ARBLPlayerPawn* Pawn, const FRBLPawnInput& Input, bool bForcePointer)
{
    (void)Pawn;
    (void)Input;
    (void)bForcePointer;
    return false;
}

void ARBLGameMode::KeepMenuInView(ARBLPlayerPawn* Pawn, float DeltaSeconds)
{
    (void)Pawn;
    (void)DeltaSeconds;
}

void ARBLGameMode::ShowWrapMenu() {}

void ARBLGameMode::BuildMainMenu() {}

void ARBLGameMode::ClearButtons()
{
    PendingPress = 0;
    const UWorld* World = GetWorld();
    PressCooldownTime = static_cast<float>((World ? World->GetTimeSeconds() : 0.0) + 0.75);
    for (const TWeakObjectPtr<ARBLButton>& Weak : Buttons)
    {
        if (ARBLButton* Button = Weak.Get())
        {
            Button->Destroy();
        }
    }
    Buttons.clear();
    HoveredButton = nullptr;
    TouchedButton = nullptr;
}

void ARBLGameMode::BuildRunToolMenu() {}
