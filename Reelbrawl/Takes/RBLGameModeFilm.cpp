#include "SceneFlow/RBLGameMode.h"

#include "Player/RBLPawnInput.h"

// The cutting room, the movie export and the run movie are not built yet.

float ARBLGameMode::GetSpeedAt(float FilmSecondsAt) const
{
    (void)FilmSecondsAt;
    return 0.f;
}

void ARBLGameMode::TickPostProduction(ARBLPlayerPawn* Pawn, const FRBLPawnInput& Input, float DeltaSeconds)
{
    (void)Pawn;
    (void)Input;
    (void)DeltaSeconds;
}

void ARBLGameMode::FinishExport() {}

bool ARBLGameMode::TickRunMovie()
{
    return false;
}

std::string ARBLGameMode::GetPostProductionStatus(ARBLPlayerPawn* Pawn, std::string& OutStatusLine)
{
    (void)Pawn;
    OutStatusLine.clear();
    return std::string();
}
