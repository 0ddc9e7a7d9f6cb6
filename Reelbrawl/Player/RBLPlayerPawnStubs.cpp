#include "Player/RBLPlayerPawn.h"

#include "World/StaticMeshComponent.h"

// Steps of the pawn's frame whose features are not built yet: hand strikes and the clash step, and
// the grapple reach. Each does what the frame needs while its feature is missing: nothing, and
// nothing held or hit. Each moves to a file of its own with its feature.

void ARBLPlayerPawn::UpdateClashStep(float DeltaSeconds)
{
    (void)DeltaSeconds;
}

void ARBLPlayerPawn::UpdateGrappleReach(float DeltaSeconds)
{
    (void)DeltaSeconds;
}

void ARBLPlayerPawn::TryPunch(int32_t Hand, bool bLive)
{
    (void)Hand;
    (void)bLive;
}

bool ARBLPlayerPawn::WantsDesktopGuard() const
{
    return false;
}
