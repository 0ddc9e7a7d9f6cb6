#include "SceneFlow/RBLGameMode.h"

// The game mode's side of grab moves and flung bodies is not built yet: a flung body knocks
// nobody down and sets nothing off.

void ARBLGameMode::HandleBodyImpact(AActor* Body, const FVector& Location, const FVector& Direction)
{
    (void)Body;
    (void)Location;
    (void)Direction;
}
