/*
 * Turns the view and measures how much the player moves. UpdateView aims the camera from the mouse
 * or a scripted aim point, or in VR sets the play space height and poses the hands under scripted
 * input. UpdateMotion turns the movement into a value from 0 to 1 and hands it to the time
 * subsystem as Motion. On the flat screen it reads the LookSpeed that UpdateView leaves behind, so
 * UpdateView has to run first for the value to belong to the same frame.
 */
#include "Player/RBLPlayerPawn.h"

#include "SceneFlow/RBLTimeSubsystem.h"

#include "Input/PlayerControllerInput.h"

#include "Render/CameraComponent.h"

#include "World/PlayerController.h"
#include "World/SceneComponent.h"

#include "Core/MathUtil.h"

namespace
{
// The engine's angle between two rotations, radians: acos(2 (q1 . q2)^2 - 1).
double AngleBetween(const FQuat& A, const FQuat& B)
{
    // Squaring the dot product drops its sign, so q and -q, which are the same rotation, give
    // angle 0. A quarter turn has a dot of about 0.707, so the argument is 0 and the result 90
    // degrees; the clamp keeps rounding from leaving the range of acos.
    const double Dot = A | B;
    return FMath::Acos(FMath::Clamp(2.0 * Dot * Dot - 1.0, -1.0, 1.0));
}

// A world point in a component's frame: translation off, inverse rotation, divided by the scale
// per axis (an axis of scale at or below 1e-8 in magnitude gives 0).
FVector ToFrame(const USceneComponent* Frame, const FVector& World)
{
    const FTransform& T = Frame->GetComponentTransform();
    const FVector Local = T.GetRotation().UnrotateVector(World - T.GetTranslation());
    const FVector Scale = T.GetScale3D();
    auto Divide = [](double V, double S) { return FMath::Abs(S) <= 1e-8 ? 0.0 : V / S; };
    return FVector(Divide(Local.X, Scale.X), Divide(Local.Y, Scale.Y), Divide(Local.Z, Scale.Z));
}
} // namespace

void ARBLPlayerPawn::UpdateView(float DeltaSeconds)
{
    LookSpeed = 0.f;
    if (bVRPlay)
    {
        // Under scripted input the head is kept 165 cm above the floor, whatever the headset says.
        const double Raise = bScriptedInput ? 165.0 - Camera->GetRelativeLocation().Z : 0.0;
        // The play space floor lies 90 cm below the actor's origin. Under scripted input with the
        // head tracked at 120 cm, Raise is 45, the origin goes to -45 and the head ends 75 above
        // the actor, 165 above that floor.
        VROrigin->SetRelativeLocation(FVector(0.0, 0.0, Raise - 90.0));
        if (!bScriptedInput)
        {
            return;
        }
        const FVector Head = Camera->GetComponentLocation();
        FVector Forward = GetActorForwardVector();
        if (bScriptedAim)
        {
            const FVector Flat(ScriptedAimPoint.X - Head.X, ScriptedAimPoint.Y - Head.Y, 0.0);
            // An aim point straight above or below the head has no flat direction; the zero vector
            // then leaves both hands 25 cm under the head.
            Forward = Flat.SizeSquared() < 1e-8 ? FVector::ZeroVector : Flat.GetSafeNormal();
        }
        // Up cross forward points right, so hand 0 gets the left point and hand 1 the right one,
        // 18 cm to each side.
        const FVector Right = FVector::CrossProduct(FVector(0.0, 0.0, 1.0), Forward) * 18.0;
        const FVector Points[2] = {Head + Forward * 30.0 - Right - FVector(0.0, 0.0, 25.0),
                                   Head + Forward * 30.0 + Right - FVector(0.0, 0.0, 25.0)};
        for (int32_t Hand = 0; Hand < 2; ++Hand)
        {
            const FRotator Facing = bScriptedAim ? (ScriptedAimPoint - Points[Hand]).Rotation() : Forward.Rotation();
            Hands[Hand].Aim->SetWorldLocationAndRotation(Points[Hand], Facing);
            Hands[Hand].Grip->SetWorldLocationAndRotation(Points[Hand], Facing);
        }
        return;
    }

    const APlayerController* Controller = GetPlayerController();
    if (!Controller)
    {
        return;
    }
    float PitchChange = 0.f;
    float YawChange = 0.f;
    if (bScriptedInput && bScriptedAim)
    {
        // Automated play steers toward its aim point, the shorter way round.
        const FRotator Aim = (ScriptedAimPoint - Camera->GetComponentLocation()).Rotation();
        // At 60 frames per second K is 0.2, so a gap of 30 degrees closes by 6 in this frame. The
        // cap of 1 keeps long frames from turning past the aim.
        const float K = FMath::Min(12.f * DeltaSeconds, 1.f);
        const USceneComponent* Root = GetRootComponent();
        const float RootYaw = Root ? static_cast<float>(Root->GetComponentRotation().Yaw) : 0.f;
        // Unwinding takes the short way: from yaw -170 to 170 the difference of 340 becomes -20.
        YawChange = K * FMath::UnwindDegrees(static_cast<float>(Aim.Yaw) - RootYaw);
        PitchChange = K * (static_cast<float>(Aim.Pitch) - ViewPitch);
    }
    else
    {
        float DeltaX = 0.f;
        float DeltaY = 0.f;
        FPlayerControllerInput::GetInputMouseDelta(Controller, DeltaX, DeltaY);
        // The mouse delta is already the movement of one frame, so it is not multiplied by
        // DeltaSeconds.
        PitchChange = MouseSensitivity * DeltaY * 10.f;
        YawChange = MouseSensitivity * DeltaX * 10.f;
    }
    // Yaw turns the whole actor while pitch stays on the camera, limited to 80 degrees up and
    // down.
    AddActorWorldRotation(FRotator(0.0, YawChange, 0.0));
    ViewPitch = FMath::Clamp(ViewPitch + PitchChange, -80.f, 80.f);
    Camera->SetRelativeLocationAndRotation(FVector(0.0, 0.0, EyeHeight), FRotator(ViewPitch, 0.0, 0.0));
    if (DeltaSeconds > 1e-8f)
    {
        LookSpeed = (FMath::Abs(PitchChange) + FMath::Abs(YawChange)) / DeltaSeconds;
    }
}

void ARBLPlayerPawn::UpdateMotion(float DeltaSeconds)
{
    URBLTimeSubsystem* Time = URBLTimeSubsystem::Get(this);
    // The speeds below divide by the frame time; a frame of practically no length leaves Motion at
    // its previous value.
    if (!Time || DeltaSeconds <= 1e-8f)
    {
        return;
    }
    float Value = 0.f;
    if (!bVRPlay)
    {
        // Turning slower than 6 degrees per second counts as still, and 166 reaches full motion.
        Value = (LookSpeed - 6.f) * 0.00625f;
    }
    else
    {
        // Only the player's own head and hands count: everything is measured in the play space.
        const FVector Head = Camera->GetRelativeLocation();
        const FRotator HeadRotation = Camera->GetRelativeRotation();
        FVector AimLocal[2];
        for (int32_t Hand = 0; Hand < 2; ++Hand)
        {
            AimLocal[Hand] = ToFrame(VROrigin, Hands[Hand].Aim->GetComponentLocation());
        }
        // Speeds need a previous sample. On the first update after ResetForTake Value stays 0 and
        // the current poses are merely stored.
        if (bHasMotionSample)
        {
            const float S = 1.f / DeltaSeconds;
            const float Turn = static_cast<float>(FMath::RadiansToDegrees(
                                   AngleBetween(HeadRotation.Quaternion(), PrevHeadRotation.Quaternion()))) *
                               S;
            const float TurnTerm = (Turn - 10.f) * 0.007142857f;
            const float HeadSpeed = static_cast<float>((Head - PrevHeadLocation).Size()) * S;
            const float HeadTerm = FMath::Max(0.f, (HeadSpeed - 5.f) * 0.014285714f);
            // The fastest part decides, the terms are not added. Head turning counts from 10 to
            // 150 degrees per second, head movement from 5 to 75 cm/s and each hand from 8 to 118
            // cm/s; a hand at 63 cm/s alone gives about 0.5.
            Value = FMath::Max(TurnTerm, HeadTerm);
            for (int32_t Hand = 0; Hand < 2; ++Hand)
            {
                const float HandSpeed = static_cast<float>((AimLocal[Hand] - Hands[Hand].PrevAimLocal).Size()) * S;
                Value = FMath::Max(Value, (HandSpeed - 8.f) * 0.009090909f);
            }
        }
        PrevHeadLocation = Head;
        PrevHeadRotation = HeadRotation;
        for (int32_t Hand = 0; Hand < 2; ++Hand)
        {
            Hands[Hand].PrevAimLocal = AimLocal[Hand];
        }
        bHasMotionSample = true;
    }
    // A player at rest produces a negative Value, which the clamp turns into 0.
    Time->Motion = FMath::Clamp(Value, 0.f, 1.f);
}
