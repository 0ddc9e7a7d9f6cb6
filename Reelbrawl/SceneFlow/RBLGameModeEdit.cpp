#include "SceneFlow/RBLGameMode.h"

#include "Player/RBLPawnInput.h"

// The director's edit is not built yet: its frame does nothing.

void ARBLGameMode::TickEdit(ARBLPlayerPawn* Pawn, const FRBLPawnInput& Input, float DeltaSeconds)
{
    (void)Pawn;
    (void)Input;
    (void)DeltaSeconds;
}
