#include "Player/RBLPlayerPawn.h"

#include "World/StaticMeshComponent.h"

// Steps of the pawn's frame whose features are not built yet: hand tracking and gestures, held
// items, grabbing, hand strikes and the clash step, the grapple reach and hints. Each does what the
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

void ARBLPlayerPawn::UpdateTackleGlide(float DeltaSeconds)
{
    (void)DeltaSeconds;
}

void ARBLPlayerPawn::ApplyHandPose(int32_t Hand, float DeltaSeconds, bool bSnap)
{
    (void)Hand;
    (void)DeltaSeconds;
    (void)bSnap;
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

void ARBLPlayerPawn::UpdateGrab(int32_t Hand, float DeltaSeconds, bool bLive)
{
    (void)DeltaSeconds;
    (void)bLive;
    // Nothing to reach for: the grab beam stays hidden.
    Hands[Hand].GrabBeam->SetVisibility(false, true);
}

bool ARBLPlayerPawn::DropHeld(int32_t Hand)
{
    (void)Hand;
    return false;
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

void ARBLPlayerPawn::UseHeldItem(int32_t Hand, float DeltaSeconds, bool bLive)
{
    (void)Hand;
    (void)DeltaSeconds;
    (void)bLive;
}

bool ARBLPlayerPawn::InterceptProjectile(const FVector& Start, const FVector& End, FVector& OutPoint, float Limit,
                                         bool bSkipBlades)
{
    (void)Start;
    (void)End;
    (void)OutPoint;
    (void)Limit;
    (void)bSkipBlades;
    return false;
}
