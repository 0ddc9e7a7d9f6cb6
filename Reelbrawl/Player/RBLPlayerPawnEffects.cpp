/*
 * Drives short-lived feedback: camera shake, the hit vignette, the camera fade and controller
 * rumble. A shake request only stores a start time and strength per channel, and UpdateViewEffects
 * later sums the running channels into a fresh camera offset. Rumble starts the controllers at
 * once and leaves the remaining seconds for DecayRumble, which has to be called regularly to stop
 * them. The game options gate shake, hit flash and haptics, and are read on each call, so a change
 * takes effect while an effect is running.
 */
#include "Player/RBLPlayerPawn.h"

#include "Runs/RBLGameOptions.h"
#include "SceneFlow/RBLGameMode.h"

#include "Render/CameraComponent.h"

#include "XR/XRModule.h"

#include "World/MaterialInstanceDynamic.h"
#include "World/PlayerCameraManager.h"
#include "World/PlayerController.h"
#include "World/SphereComponent.h"
#include "World/StaticMeshComponent.h"
#include "World/World.h"

#include "Core/MathUtil.h"

#include <limits>

namespace
{
// Per channel: duration (s) and amplitude factor (the peak over the square root of 3).
constexpr float ShakeDuration[5] = {0.12f, 0.14f, 0.14f, 0.22f, 0.24f};
constexpr float ShakeAmplitude[5] = {0.12701704f, 0.15011105f, 0.17320506f, 0.3175426f, 0.3752776f};

// A null world or a missing game mode counts as not live, so a true result also tells callers that
// both exist.
bool IsLive(const UWorld* World)
{
    const ARBLGameMode* GameMode = World ? World->GetAuthGameMode<ARBLGameMode>() : nullptr;
    return GameMode && (GameMode->Phase == ERBLPhase::Action || GameMode->Phase == ERBLPhase::Practice);
}
} // namespace

void ARBLPlayerPawn::AddViewShake(uint8_t Channel, float Strength)
{
    if (!IsLive(GetWorld()) || RBLGetGameOptions().CameraShake == 0)
    {
        return;
    }
    // Each channel holds one shake: a new one overwrites the old and restarts its envelope, even
    // if it is weaker. Real time is used so that slowed game time does not stretch the shake.
    if (Channel < 5 && Strength > 0.f)
    {
        ShakeStart[Channel] = GetWorld()->GetRealTimeSeconds();
        ShakeStrength[Channel] = FMath::Min(Strength, 1.f);
    }
}

void ARBLPlayerPawn::ClearViewShakes()
{
    // A negative start marks an idle channel, since 0 is a valid time.
    ShakeStart.fill(-1.0);
    ShakeStrength.fill(0.f);
    Camera->ClearAdditiveOffset();
}

FVector ARBLPlayerPawn::ComputeShakeOffset(double Time, float Scale) const
{
    if (Scale <= 0.f)
    {
        return FVector::ZeroVector;
    }
    float X = 0.f;
    float Y = 0.f;
    float Z = 0.f;
    for (int32_t Channel = 0; Channel < 5; ++Channel)
    {
        if (ShakeStart[Channel] < 0.0)
        {
            continue;
        }
        const float T = static_cast<float>(Time - ShakeStart[Channel]);
        const float D = ShakeDuration[Channel];
        // A finished channel is not reset; its age simply keeps it out of the sum.
        if (T < 0.f || T >= D)
        {
            continue;
        }
        // The envelope is zero at both ends, so a shake neither starts nor stops with a jump, and
        // it peaks before the midpoint. Channel 0 at full strength and T = 0.06 gives 1 * 0.5 *
        // 0.127 = 0.064.
        const float E =
            FMath::Sin(FMath::FLOAT_PI * T / D) * (1.f - T / D) * ShakeStrength[Channel] * ShakeAmplitude[Channel];
        // Unrelated frequencies and phases keep the axes from moving in step along one line.
        X += FMath::Sin(71.f * T) * E;
        Y += FMath::Sin(53.f * T + 1.3f) * E;
        Z += FMath::Sin(89.f * T + 2.1f) * E;
    }
    const float SizeSquared = X * X + Y * Y + Z * Z;
    // Caps the summed offset at a length of 0.7 (0.49 is its square) while keeping its direction.
    // The gain comes afterwards, so at 1.5 the offset can reach 1.05.
    if (SizeSquared > 0.49f)
    {
        const float Shrink = 0.7f / FMath::Sqrt(SizeSquared);
        X *= Shrink;
        Y *= Shrink;
        Z *= Shrink;
    }
    const float Gain = FMath::Clamp(Scale, 0.f, 1.5f);
    return FVector(X * Gain, Y * Gain, Z * Gain);
}

void ARBLPlayerPawn::UpdateViewEffects(float DeltaSeconds)
{
    // Additive offsets accumulate on the camera, so the last one must go before a new one is
    // added, or the view would drift.
    Camera->ClearAdditiveOffset();
    const FRBLGameOptions& Options = RBLGetGameOptions();
    if (Options.CameraShake == 0)
    {
        ShakeStart.fill(-1.0);
        ShakeStrength.fill(0.f);
    }
    // Option levels 0 to 3 become scales of 0, 0.5, 1 and 1.5.
    const FVector Offset =
        ComputeShakeOffset(GetWorld()->GetRealTimeSeconds(), FMath::Clamp(Options.CameraShake, 0, 3) * 0.5f);
    if (Offset.GetAbsMax() > 0.0001)
    {
        Camera->AddAdditiveOffset(FTransform(Offset), 0.f);
    }

    // A negative HitAge means no hit is showing. This return skips the rest of the method, so the
    // shake has to be handled above it.
    if (HitAge < 0.f)
    {
        DamageVignette->SetVisibility(false);
        HeartRoot->SetVisibility(false, true);
        return;
    }
    HitAge += DeltaSeconds;
    const float H = FMath::Clamp(1.f - HitAge / 0.75f, 0.f, 1.f);
    DamageVignette->SetVisibility(H > 0.f && Options.bHitFlash);
    if (VignetteMID)
    {
        // Squaring makes the vignette drop quickly and then linger faintly: opacity is 0.5 at age
        // 0, 0.125 at 0.375 s and 0 from 0.75 s. HitAge stays non-negative after that, so
        // UpdateHearts keeps being called.
        VignetteMID->SetScalarParameterValue("Opacity", H * H * 0.5f);
    }
    UpdateHearts();
}

void ARBLPlayerPawn::UpdateHeadCollisionAndFade(float DeltaSeconds)
{
    const ARBLGameMode* GameMode = GetWorld() ? GetWorld()->GetAuthGameMode<ARBLGameMode>() : nullptr;
    // GameMode is dereferenced last because IsLive returns true only when there is one.
    const bool bLive = bVRPlay && IsLive(GetWorld()) && !GameMode->bPlaybackOn;
    const ECollisionEnabled::Type Wanted = bLive ? ECollisionEnabled::QueryAndPhysics : ECollisionEnabled::NoCollision;
    if (HeadCollisionSphere->GetCollisionEnabledSetting() != Wanted)
    {
        HeadCollisionSphere->SetCollisionEnabled(Wanted);
    }

    const float Inside = bLive ? GetHeadInBodyAmount(GetHeadLocation()) : 0.f;
    // A rise applies at once, while a fall is limited to 8 per second, so a full fade clears in
    // 0.125 s and never drops below Inside.
    HeadFade = Inside >= HeadFade ? Inside : FMath::Max(HeadFade - 8.f * DeltaSeconds, Inside);

    APlayerController* PC = GetPlayerController();
    if (PC && PC->PlayerCameraManager)
    {
        const float Fade = FMath::Max(ClashFlash, HeadFade);
        if (Fade > 0.f)
        {
            PC->PlayerCameraManager->SetManualCameraFade(Fade, FLinearColor(0.f, 0.f, 0.f, 1.f), false);
            bCameraFadeActive = true;
        }
        else if (bCameraFadeActive)
        {
            // The flag makes the stop happen once, and only after a fade set here, so a fade
            // started elsewhere is not cancelled on every call.
            PC->PlayerCameraManager->StopCameraFade();
            bCameraFadeActive = false;
        }
    }
}

float ARBLPlayerPawn::GetHeadInBodyAmount(const FVector& Head) const
{
    (void)Head;
    // The distance to the nearest enemy body comes with the cast's bodies; until then no enemy has
    // one and the head is never inside a body.
    const float Nearest = std::numeric_limits<float>::max();
    return FMath::Clamp((14.f - Nearest) / 6.f, 0.f, 1.f);
}

void ARBLPlayerPawn::CalcCamera(float DeltaTime, FMinimalViewInfo& OutResult)
{
    RBLGetActorCameraView(this, DeltaTime, OutResult);
    // With a zero delta HeadFade can rise but not ease down, so extra camera calculations do not
    // speed up its recovery.
    UpdateHeadCollisionAndFade(0.f);
    PoseHandsOnHeldBodies();
}

void ARBLPlayerPawn::Rumble(float Amplitude, float Seconds, bool bBothHands, int32_t Hand)
{
    if (!RBLGetGameOptions().bHaptics || !GetPlayerController())
    {
        return;
    }
    const float Time = FMath::Max(FMath::Min(Seconds, 0.4f), 0.f);
    for (int32_t Index = 0; Index < 2; ++Index)
    {
        if (bBothHands || Hand == Index)
        {
            RumbleAmplitude[Index] = FMath::Clamp(FMath::Max(RumbleAmplitude[Index], Amplitude), 0.f, 1.f);
            RumbleSeconds[Index] = FMath::Max(Time, RumbleSeconds[Index]);
            SetControllerVibration(Index, 1.f, RumbleAmplitude[Index]);
        }
    }
}

void ARBLPlayerPawn::PulseHand(int32_t Hand)
{
    if (Hand < 0 || Hand > 1)
    {
        return;
    }
    // The maximum keeps a longer flash already running from being cut short.
    Hands[Hand].FlashTimer = FMath::Max(Hands[Hand].FlashTimer, 0.35f);
    Rumble(1.f, 0.12f, false, Hand);
}

void ARBLPlayerPawn::DecayRumble(float DeltaSeconds)
{
    const bool bHaptics = RBLGetGameOptions().bHaptics;
    for (int32_t Index = 0; Index < 2; ++Index)
    {
        if (RumbleSeconds[Index] <= 0.f)
        {
            continue;
        }
        RumbleSeconds[Index] -= DeltaSeconds;
        // Turning haptics off ends a running rumble on the next call. The amplitude must be
        // cleared too, or the maximum in Rumble would carry it into the next request.
        if (RumbleSeconds[Index] <= 0.f || !bHaptics)
        {
            RumbleSeconds[Index] = 0.f;
            RumbleAmplitude[Index] = 0.f;
            if (GetPlayerController())
            {
                SetControllerVibration(Index, 0.f, 0.f);
            }
        }
    }
}

void ARBLPlayerPawn::SetControllerVibration(int32_t Hand, float Frequency, float Amplitude)
{
    // The controller's per-hand vibration is the headset's; without one nothing vibrates.
    if (IXRTrackingSystem* XR = FXRModule::Get())
    {
        XR->SetHapticValue(Hand == 0 ? EControllerHand::Left : EControllerHand::Right, Frequency, Amplitude);
    }
}
