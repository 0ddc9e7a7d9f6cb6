#include "SceneFlow/RBLGameMode.h"

#include "Player/RBLPawnInput.h"

// The game mode's weapon and explosive routines are not built yet: the level's item table is not
// laid out and there is no remote detonation.

void ARBLGameMode::SpawnArmoury() {}

void ARBLGameMode::UpdateDetonateButton(ARBLPlayerPawn* Pawn, const FRBLPawnInput& Input)
{
    (void)Pawn;
    (void)Input;
}
