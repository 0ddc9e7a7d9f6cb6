#include "SceneFlow/RBLGameMode.h"

#include "Player/RBLPawnInput.h"

// The cutting room, the movie export and the run movie are not built yet.

float ARBLGameMode::GetSpeedAt(float FilmSecondsAt) const
{
    // The latest change at or before the time; among equal times the one added last.
    const FRBLSpeedChange* InForce = nullptr;
    for (const FRBLSpeedChange& Change : SpeedChanges)
    {
        if (Change.Time <= FilmSecondsAt && (!InForce || Change.Time >= InForce->Time))
        {
            InForce = &Change;
        }
    }
    return InForce ? InForce->Speed : BaseSpeed;
}

void ARBLGameMode::TickPostProduction(ARBLPlayerPawn* Pawn, const FRBLPawnInput& Input, float DeltaSeconds)
{
    (void)Pawn;
    (void)Input;
    (void)DeltaSeconds;
}

void ARBLGameMode::FinishExport() {}

void ARBLGameMode::ApplyLook() {}

void ARBLGameMode::StopPlayback() {}

void ARBLGameMode::ResetReplay() {}

void ARBLGameMode::BuildDeskButtons() {}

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
