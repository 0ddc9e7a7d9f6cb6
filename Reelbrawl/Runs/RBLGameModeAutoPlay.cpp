#include "SceneFlow/RBLGameMode.h"

// Unattended play is not built yet: the scripts do nothing.

void ARBLGameMode::RunBot(ARBLPlayerPawn* Pawn, float DeltaSeconds)
{
    (void)Pawn;
    (void)DeltaSeconds;
}

void ARBLGameMode::RunSceneAutoPlay(ARBLPlayerPawn* Pawn, float DeltaSeconds)
{
    (void)Pawn;
    (void)DeltaSeconds;
}

void ARBLGameMode::RunMenuAutoPlay(ARBLPlayerPawn* Pawn, float DeltaSeconds)
{
    (void)Pawn;
    (void)DeltaSeconds;
}
