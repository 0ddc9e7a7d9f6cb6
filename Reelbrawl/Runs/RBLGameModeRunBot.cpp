#include "SceneFlow/RBLGameMode.h"

void ARBLGameMode::RunBot(ARBLPlayerPawn* Pawn, float DeltaSeconds)
{
    (void)Pawn;
    (void)DeltaSeconds;
}
