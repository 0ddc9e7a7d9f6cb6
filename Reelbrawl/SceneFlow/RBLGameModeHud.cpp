#include "SceneFlow/RBLGameMode.h"

// The HUD composition is not built yet: nothing is written to the pawn's surfaces.

void ARBLGameMode::DrawHud(ARBLPlayerPawn* Pawn)
{
    (void)Pawn;
}
