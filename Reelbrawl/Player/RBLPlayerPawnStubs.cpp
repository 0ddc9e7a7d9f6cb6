#include "Player/RBLPlayerPawn.h"

#include "World/StaticMeshComponent.h"

// Steps of the pawn's frame whose features are not built yet: the grapple reach. It does what the
// frame needs while its feature is missing: nothing, and nothing held or hit. It moves to a file of
// its own with its feature.

void ARBLPlayerPawn::UpdateGrappleReach(float DeltaSeconds)
{
    (void)DeltaSeconds;
}
