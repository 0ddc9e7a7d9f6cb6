/*
 * Answers where the player's head, hands and floor are, and handles being hit and being put back
 * for a new take. Hand poses and rays hide the difference between VR, flat screen and scripted
 * aim, so callers need not know which is in use. TakeHit spends hearts and tells the game mode,
 * and ResetForTake restores hearts, position, hands and timers together.
 */
#include "Player/RBLPlayerPawn.h"

#include "Cast/RBLEnemy.h"
#include "Player/RBLWeaponPickup.h"
#include "Runs/RBLGameOptions.h"
#include "SceneFlow/RBLGameMode.h"

#include "Audio/AudioStatics.h"

#include "Render/CameraComponent.h"
#include "Render/ParticleSystemComponent.h"

#include "World/CapsuleComponent.h"
#include "World/PlayerCameraManager.h"
#include "World/PlayerController.h"
#include "World/StaticMeshComponent.h"
#include "World/World.h"

#include "Core/MathUtil.h"

#include <limits>

namespace
{
// Where the supporting hand holds the other hand's long gun, in the gun pivot's frame.
FVector ForeGripOffset(ERBLWeapon Kind)
{
    switch (Kind)
    {
    case ERBLWeapon::Rifle:
    case ERBLWeapon::ScopedRifle:
        return FVector(29.0, 0.0, 1.0);
    case ERBLWeapon::Shotgun:
        return FVector(34.0, 0.0, 1.0);
    case ERBLWeapon::MP5:
        return FVector(16.0, 0.0, -4.0);
    default:
        return FVector(36.0, 0.0, 2.0);
    }
}
} // namespace

FVector ARBLPlayerPawn::GetTargetPoint() const
{
    return Camera->GetComponentLocation() - FVector(0.0, 0.0, 28.0);
}

float ARBLPlayerPawn::GetFloorZ() const
{
    const USceneComponent* Root = GetRootComponent();
    const float RootZ = Root ? static_cast<float>(Root->GetComponentLocation().Z) : 0.f;
    // Undoes the lift that ResetForTake applies, the scaled half height plus a 2 cm gap. With a
    // half height of 88 and the root at Z 190 the floor is at 100.
    return RootZ - static_cast<float>(Body->GetComponentScale().Z) * Body->GetUnscaledCapsuleHalfHeight() - 2.f;
}

// On the flat screen both hand numbers give the same pose. In VR a supporting hand is reported on
// the other hand's gun instead of at its controller, so it appears to stay on the weapon.
void ARBLPlayerPawn::GetHandPose(int32_t Hand, FVector& OutLocation, FQuat& OutRotation) const
{
    if (!bVRPlay)
    {
        OutLocation = DesktopHand->GetComponentLocation();
        OutRotation = Camera->GetComponentQuat();
        return;
    }
    const FRBLHandRig& H = Hands[Hand];
    if (H.bSupporting)
    {
        const FRBLHandRig& Other = Hands[1 - Hand];
        const FTransform& Pivot = Other.GunPivot->GetComponentTransform();
        OutLocation = Pivot.TransformPosition(ForeGripOffset(Other.WeaponKind));
        OutRotation = Pivot.GetRotation();
        return;
    }
    OutLocation = H.Aim->GetComponentLocation();
    OutRotation = H.Aim->GetComponentQuat();
}

void ARBLPlayerPawn::GetHandRay(int32_t Hand, FVector& OutOrigin, FVector& OutDirection) const
{
    // Scripted aim comes first, in VR as well: the ray starts at the camera and passes exactly
    // through the aim point. If the two coincide the direction is zero, which callers must allow
    // for.
    if (bScriptedInput && bScriptedAim)
    {
        OutOrigin = Camera->GetComponentLocation();
        const FVector ToAim = ScriptedAimPoint - OutOrigin;
        OutDirection = ToAim.SizeSquared() < 1e-8 ? FVector::ZeroVector : ToAim.GetSafeNormal();
        return;
    }
    const USceneComponent* Source = bVRPlay ? static_cast<const USceneComponent*>(Hands[Hand].Aim) : Camera;
    OutOrigin = Source->GetComponentLocation();
    OutDirection = Source->GetForwardVector();
}

FVector ARBLPlayerPawn::GetHeadLocation() const
{
    return Camera->GetComponentLocation();
}

float ARBLPlayerPawn::GetViewYaw() const
{
    return static_cast<float>(Camera->GetComponentRotation().Yaw);
}

void ARBLPlayerPawn::GetPointerRay(FVector& OutOrigin, FVector& OutDirection) const
{
    GetHandRay(PointingHand, OutOrigin, OutDirection);
}

// Returns the button nearest to the ray, or -1 for none. Direction must have unit length, since T
// is used as a distance along it.
int32_t ARBLPlayerPawn::HitTestEditButtons(const FVector& Origin, const FVector& Direction) const
{
    if (!bEditButtonsShown)
    {
        return -1;
    }
    // These are squared distances: 9 cm of tolerance in VR and 7 cm otherwise. The buttons stand
    // 13 cm apart, so a VR ray can be within reach of both, and lowering Best lets the closer one
    // win.
    double Best = bVRPlay ? 81.0 : 49.0;
    int32_t Result = -1;
    for (int32_t Index = 0; Index < 2; ++Index)
    {
        const FVector P = EditButtons[Index]->GetComponentLocation();
        const double T = static_cast<float>((P - Origin) | Direction);
        // A button behind the origin, or a zero direction, gives T of 0 or less and counts as out
        // of reach.
        const double E = T > 0.0 ? (P - (Origin + Direction * T)).SizeSquared() : std::numeric_limits<float>::max();
        if (E < Best)
        {
            Result = Index;
            Best = E;
        }
    }
    return Result;
}

void ARBLPlayerPawn::TakeHit(int32_t Damage, AActor* Instigator)
{
    ARBLGameMode* GameMode = GetWorld() ? GetWorld()->GetAuthGameMode<ARBLGameMode>() : nullptr;
    // Hits count only during action or practice, with hearts left and no ending already set, so a
    // further hit after the last heart cannot call a second cut.
    if (!GameMode || (GameMode->Phase != ERBLPhase::Action && GameMode->Phase != ERBLPhase::Practice) ||
        HeartsLeft < 1 || Damage < 1 || GameMode->TakeEndKind != 0)
    {
        return;
    }
    HitAge = 0.f;
    HeartsLeft = FMath::Max(HeartsLeft - Damage, 0);
    AddViewShake(4, 1.f);
    // Hearts are numbered from 0, so the count left is also the index of the one just lost: going
    // from 3 to 2 breaks heart 2. The limits keep the index in range when HeartsLeft exceeds the
    // number of heart components.
    BrokenHeart = FMath::Max(0, FMath::Min(HeartsLeft, static_cast<int32_t>(Hearts.size()) - 1));
    Rumble(1.f, 0.3f, true, 1);
    GameMode->NotifyPlayerHit(Instigator);
    if (HeartsLeft <= 0)
    {
        if (GameMode->Phase == ERBLPhase::Practice)
        {
            HeartsLeft = MaxHealth; // practice never ends on hearts
        }
        else
        {
            GameMode->CallCut("The lead was hit", Instigator);
        }
    }
}

void ARBLPlayerPawn::ResetForTake(const FTransform& Start)
{
    // Starting again from the same seed gives each take the same sequence of spread values.
    SpreadStream.Initialize(SpreadSeed);
    ClashStepStart = -100.0;
    LastClashStepTime = -100.0;
    bClashStepMoved = false;
    HeadFade = 0.f;
    ClashFlash = 0.f;
    StopCameraFade(false);
    bCameraFadeActive = false;

    const FVector Mark = Start.GetLocation();
    // The mark is a point on the floor while the actor's origin is at the capsule's centre, hence
    // the lift by half its height plus 2 cm.
    const double Lift = Body->GetComponentScale().Z * Body->GetUnscaledCapsuleHalfHeight() + 2.0;
    SetActorLocationAndRotation(FVector(Mark.X, Mark.Y, Mark.Z + Lift), FRotator(0.0, Start.Rotator().Yaw, 0.0), false,
                                nullptr, ETeleportType::TeleportPhysics);
    if (bVRPlay)
    {
        // The player's head, wherever it is in the room, goes onto the mark looking along it.
        AddActorWorldRotation(FRotator(0.0, -Camera->GetRelativeRotation().Yaw, 0.0), false, nullptr,
                              ETeleportType::TeleportPhysics);
        // The head is read after the turn, because turning the actor swings a head that stands
        // away from its origin. The offset is horizontal, so the player's real height is kept.
        const FVector Head = Camera->GetComponentLocation();
        AddActorWorldOffset(FVector(Mark.X - Head.X, Mark.Y - Head.Y, 0.0), false, nullptr,
                            ETeleportType::TeleportPhysics);
    }
    else
    {
        ViewPitch = 0.f;
    }

    HeartsLeft = MaxHealth;
    ClearViewShakes();
    GlideTime = -1.f;
    HitAge = -1.f;
    Camera->ClearAdditiveOffset();
    ResetHands();

    // Makes UpdateMotion start from a fresh sample instead of comparing with a pose from the
    // previous take.
    bHasMotionSample = false;
    for (FRBLHandRig& H : Hands)
    {
        H.FlashTimer = 0.f;
        H.SwingAnim = 0.f;
        H.bPrevGripValid = false;
    }
    DesktopGuardBlend = 0.f;
}

// Empties both hands and ends whatever they were doing. The highlight is removed and the held body
// released before their pointers are cleared, because afterwards the hand could no longer reach
// them.
void ARBLPlayerPawn::ResetHands()
{
    for (int32_t Hand = 0; Hand < 2; ++Hand)
    {
        FRBLHandRig& H = Hands[Hand];
        if (ARBLWeaponPickup* Target = H.GrabTarget.Get())
        {
            Target->SetHighlighted(false);
        }
        H.GrabTarget = nullptr;
        H.Pulling = nullptr;
        if (ARBLEnemy* Body = H.HeldBody.Get())
        {
            const FVector Forward = Camera->GetForwardVector();
            // The body is let go along the view direction flattened to the ground, so looking up
            // or down does not tilt it.
            Body->ReleaseFromGrip(FVector(Forward.X, Forward.Y, 0.0).GetSafeNormal());
        }
        H.HeldBody.Reset();
        H.GrappleEnemy.Reset();
        H.bBowDrawing = false;
        H.GrabBeam->SetVisibility(false, true);
        H.MuzzleFX->Deactivate();
        SetHandWeapon(Hand, ERBLWeapon::None);
    }
}

void ARBLPlayerPawn::ApplyOptions()
{
    const FRBLGameOptions& Options = RBLGetGameOptions();
    if (Options.CameraShake == 0)
    {
        ClearViewShakes();
    }
    // Hand 0 is the left and hand 1 the right.
    PointingHand = Options.bLeftHanded ? 0 : 1;
    // The four volume steps map to 0.25, 0.5, 0.75 and 1, so the lowest step is quiet but not
    // silent.
    FAudioStatics::SetTransientMasterVolume(this, (FMath::Clamp(Options.Volume, 0, 3) + 1) * 0.25f);
    RefreshHints();
}

// With bOnlyOurFade set, a fade is stopped only while bCameraFadeActive says the pawn began it.
// The flag is not cleared here; ResetForTake does that itself.
void ARBLPlayerPawn::StopCameraFade(bool bOnlyOurFade)
{
    APlayerController* PC = GetPlayerController();
    if ((bCameraFadeActive || !bOnlyOurFade) && PC && PC->PlayerCameraManager)
    {
        PC->PlayerCameraManager->StopCameraFade();
    }
}
