#include "Player/RBLPlayerPawn.h"

#include "World/StaticMeshComponent.h"

// Steps of the pawn's frame whose features are not built yet: hand tracking and gestures, weapons
// in hand, gun firing, held items, grabbing, hand strikes and the clash step, free-hand placement,
// hints, the rifle scope and aim assist. Each does what the frame needs while its feature is
// missing: nothing, and nothing held or hit. Each moves to a file of its own with its feature.

void ARBLPlayerPawn::CreateWeaponComponents() {}

void ARBLPlayerPawn::SetHandWeapon(int32_t Hand, ERBLWeapon Kind)
{
    (void)Hand;
    (void)Kind;
}

void ARBLPlayerPawn::BuildHandBoneMap(int32_t Hand)
{
    (void)Hand;
}

void ARBLPlayerPawn::UpdateHandTracking(float DeltaSeconds)
{
    (void)DeltaSeconds;
}

void ARBLPlayerPawn::SetTrackedHandMode(int32_t Hand, bool bTracked)
{
    (void)Hand;
    (void)bTracked;
}

void ARBLPlayerPawn::SetUpHandsAndScope() {}

void ARBLPlayerPawn::UpdateClashStep(float DeltaSeconds)
{
    (void)DeltaSeconds;
}

void ARBLPlayerPawn::UpdateTackleGlide(float DeltaSeconds)
{
    (void)DeltaSeconds;
}

void ARBLPlayerPawn::UpdateForeGripAndBolt(float DeltaSeconds)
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

void ARBLPlayerPawn::PlaceAssistingHand() {}

void ARBLPlayerPawn::UpdateScope(float DeltaSeconds)
{
    (void)DeltaSeconds;
}

void ARBLPlayerPawn::UpdateHints(float DeltaSeconds)
{
    (void)DeltaSeconds;
}

void ARBLPlayerPawn::RefreshHints() {}

void ARBLPlayerPawn::UpdateSupportedAim(int32_t Hand, float DeltaSeconds)
{
    (void)Hand;
    (void)DeltaSeconds;
}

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

bool ARBLPlayerPawn::IsAutomaticGun(ERBLWeapon Kind) const
{
    (void)Kind;
    return false;
}

void ARBLPlayerPawn::FireHandGun(int32_t Hand)
{
    (void)Hand;
}

void ARBLPlayerPawn::UseHeldItem(int32_t Hand, float DeltaSeconds, bool bLive)
{
    (void)Hand;
    (void)DeltaSeconds;
    (void)bLive;
}
