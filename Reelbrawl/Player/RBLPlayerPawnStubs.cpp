#include "Player/RBLPlayerPawn.h"

#include "World/StaticMeshComponent.h"

// Steps of the pawn's frame whose features are not built yet: hand tracking and gestures, hand
// strikes and the clash step, the grapple reach and hints. Each does what the
// frame needs while its feature is missing: nothing, and nothing held or hit. Each moves to a file
// of its own with its feature.

void ARBLPlayerPawn::UpdateHandTracking(float DeltaSeconds)
{
    (void)DeltaSeconds;
}

void ARBLPlayerPawn::SetTrackedHandMode(int32_t Hand, bool bTracked)
{
    (void)Hand;
    (void)bTracked;
}

void ARBLPlayerPawn::UpdateClashStep(float DeltaSeconds)
{
    (void)DeltaSeconds;
}

void ARBLPlayerPawn::UpdateGrappleReach(float DeltaSeconds)
{
    (void)DeltaSeconds;
}

void ARBLPlayerPawn::UpdateHints(float DeltaSeconds)
{
    (void)DeltaSeconds;
}

void ARBLPlayerPawn::RefreshHints() {}

void ARBLPlayerPawn::TryPunch(int32_t Hand, bool bLive)
{
    (void)Hand;
    (void)bLive;
}

bool ARBLPlayerPawn::WantsDesktopGuard() const
{
    return false;
}

void ARBLPlayerPawn::SetHints(const std::vector<FRBLHintLine>& Lines, bool bKeep)
{
    (void)Lines;
    (void)bKeep;
}

int32_t ARBLPlayerPawn::GetHintMode() const
{
    return bVRPlay ? 1 : 0;
}

void ARBLPlayerPawn::RebuildHints() {}
