#include "SceneFlow/RBLGameMode.h"

// The scene rules (round limits, VIP clocks, boss calls, start weapons) are not built yet: a take
// has no round limit and no VIP rule ever cuts it.

void ARBLGameMode::InitSceneRounds(ARBLPlayerPawn* Pawn)
{
    (void)Pawn;
}

bool ARBLGameMode::CheckVipRules(float ScaledDelta)
{
    (void)ScaledDelta;
    return false;
}
