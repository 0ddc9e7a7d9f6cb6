#include "SceneFlow/RBLGameMode.h"

#include "Player/RBLPawnInput.h"

// The menus and practice levels are not built yet: no menu is shown and no button is pressed.

void ARBLGameMode::EnterMenuLevel(ARBLPlayerPawn* Pawn)
{
    (void)Pawn;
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
    (void)DeltaSeconds;
}

void ARBLGameMode::OnButtonPressed(int32_t ButtonId)
{
    (void)ButtonId;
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

void ARBLGameMode::ClearButtons() {}

void ARBLGameMode::BuildRunToolMenu() {}
