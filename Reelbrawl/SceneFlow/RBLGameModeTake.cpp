#include "SceneFlow/RBLGameMode.h"

#include "Player/RBLPawnInput.h"

// The take flow (rolling, running, ending and winding down a take) is not built yet: these calls
// do nothing, so a scene waits on its slate.

void ARBLGameMode::StartTake() {}

void ARBLGameMode::TickAction(ARBLPlayerPawn* Pawn, const FRBLPawnInput& Input, float DeltaSeconds)
{
    (void)Pawn;
    (void)Input;
    (void)DeltaSeconds;
}

void ARBLGameMode::EnterDirectorsEdit() {}
