/*
 * Runs the player pawn's frame: it reads the controls, then drives both hands from them.
 * PollControllers merges keys, tracked-hand gestures and scripted values into one array of raw
 * buttons, compares it with the previous frame's array to find fresh presses, and stores the
 * result in Input. UpdateHand reads Input for one hand at a time and runs timers, recoil,
 * dropping, grabbing, punching and weapon use, ending with the finger pose that ApplyHandPose
 * blends in. The order in Tick matters, because a press lasts one frame and later steps use what
 * earlier ones stored.
 */
#include "Player/RBLPlayerPawn.h"

#include "Player/RBLHeadsetCamera.h"
#include "Player/RBLWeaponTables.h"
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLTimeSubsystem.h"

#include "Input/Key.h"
#include "Input/PlayerControllerInput.h"

#include "Render/CameraComponent.h"
#include "Render/PoseableMeshComponent.h"

#include "XR/MotionControllerComponent.h"

#include "World/MaterialInstanceDynamic.h"
#include "World/PlayerController.h"
#include "World/SceneComponent.h"
#include "World/StaticMeshComponent.h"
#include "World/World.h"

#include "Core/MathUtil.h"

namespace
{
// Indices shared by Raw and bPrevRaw in PollControllers. RawCount must stay last, since it sizes
// Raw and bounds the copy into bPrevRaw, so a new button goes before it.
enum ERawButton
{
    RawLeftTrigger,
    RawRightTrigger,
    RawLeftGrip,
    RawRightGrip,
    RawStart,
    RawLower,
    RawReset,
    RawCount
};

bool IsDown(const APlayerController* Controller, const char* KeyName)
{
    return FPlayerControllerInput::IsInputKeyDown(Controller, FKey(KeyName));
}

// A motion-controller button: its click key, else its axis above the threshold.
bool IsDown(const APlayerController* Controller, const char* ClickKey, const char* AxisKey, float Threshold)
{
    // The axis is read only when the click key is up. The comparison is strict, so an axis resting
    // exactly on the threshold counts as released.
    return IsDown(Controller, ClickKey) ||
           FPlayerControllerInput::GetInputAnalogKeyState(Controller, FKey(AxisKey)) > Threshold;
}

bool IsLivePhase(const ARBLGameMode* GameMode)
{
    // A null game mode gives false, so callers can pass the lookup result straight in.
    return GameMode && (GameMode->Phase == ERBLPhase::Action || GameMode->Phase == ERBLPhase::Practice);
}

// Roll of a component's world rotation relative to a frame, degrees.
float RollRelativeTo(const USceneComponent* Component, const USceneComponent* Frame)
{
    // Taking the frame's rotation out first means that turning the frame and the component
    // together leaves the roll unchanged.
    const FQuat Relative = Frame->GetComponentQuat().Inverse() * Component->GetComponentQuat();
    return static_cast<float>(FRotator(Relative).Roll);
}
} // namespace

void ARBLPlayerPawn::Tick(float DeltaSeconds)
{
    Super::Tick(DeltaSeconds);
    if (bVRPlay)
    {
        RBLFollowHeadset(Camera);
    }

    UpdateClashStep(DeltaSeconds);
    UpdateTackleGlide(DeltaSeconds);
    UpdateHandTracking(DeltaSeconds);
    // Must come before UpdateHand and UpdateRemoteDetonation, which act on press flags that are
    // true for a single frame. Polling later would make them react a frame late.
    PollControllers(DeltaSeconds);
    UpdateView(DeltaSeconds);
    UpdateMotion(DeltaSeconds);
    UpdateForeGripAndBolt(DeltaSeconds);
    for (int32_t Hand = 0; Hand < 2; ++Hand)
    {
        UpdateHand(Hand, DeltaSeconds);
        // Follows UpdateHand so the pose index chosen there starts blending in the same frame.
        ApplyHandPose(Hand, DeltaSeconds, false);
    }
    UpdateGrappleReach(DeltaSeconds);
    PoseHandsOnHeldBodies();
    PlaceAssistingHand();
    UpdateRemoteDetonation();
    UpdateScope(DeltaSeconds);
    UpdatePointerBeam();
    UpdateSlate(DeltaSeconds);
    UpdateHudPlacement(DeltaSeconds);
    UpdateHints(DeltaSeconds);
    UpdateViewEffects(DeltaSeconds);
    UpdateHeadCollisionAndFade(DeltaSeconds);
    UpdateHitCapsule();
    DecayRumble(DeltaSeconds);
}

void ARBLPlayerPawn::UpdateRemoteDetonation()
{
    ARBLGameMode* GameMode = GetWorld() ? GetWorld()->GetAuthGameMode<ARBLGameMode>() : nullptr;
    // Tests the press edge, so holding the button down does not ask for a detonation again each
    // frame.
    if (IsLivePhase(GameMode) && Input.bLowerButtonPressed && GameMode->HasArmedSatchel())
    {
        GameMode->DetonateSatchels();
    }
}

void ARBLPlayerPawn::PollControllers(float DeltaSeconds)
{
    const APlayerController* Controller = GetPlayerController();
    // Starts all false. Without a controller the keys therefore read as released, while gestures
    // and scripted input below can still set buttons.
    bool Raw[RawCount] = {};
    if (Controller)
    {
        Raw[RawRightTrigger] =
            IsDown(Controller, "OculusTouch_Right_Trigger_Click", "OculusTouch_Right_Trigger_Axis", 0.55f) ||
            IsDown(Controller, "LeftMouseButton");
        Raw[RawLeftTrigger] =
            IsDown(Controller, "OculusTouch_Left_Trigger_Click", "OculusTouch_Left_Trigger_Axis", 0.55f);
        Raw[RawRightGrip] = IsDown(Controller, "OculusTouch_Right_Grip_Click", "OculusTouch_Right_Grip_Axis", 0.6f) ||
                            IsDown(Controller, "RightMouseButton") || IsDown(Controller, "X");
        Raw[RawLeftGrip] = IsDown(Controller, "OculusTouch_Left_Grip_Click", "OculusTouch_Left_Grip_Axis", 0.6f);
        Raw[RawStart] = IsDown(Controller, "OculusTouch_Right_B_Click") ||
                        IsDown(Controller, "OculusTouch_Left_Y_Click") || IsDown(Controller, "Tab") ||
                        IsDown(Controller, "Enter") || IsDown(Controller, "SpaceBar");
        Raw[RawLower] = IsDown(Controller, "OculusTouch_Right_A_Click") ||
                        IsDown(Controller, "OculusTouch_Left_X_Click") || IsDown(Controller, "Z") ||
                        IsDown(Controller, "BackSpace");
        Raw[RawReset] = IsDown(Controller, "R");
    }

    // Crouching moves the flat-screen eye toward its height by a share of the gap each frame.
    if (!bVRPlay)
    {
        const bool bCrouch = Controller && (IsDown(Controller, "LeftControl") || IsDown(Controller, "C"));
        const float Target = bCrouch ? 92.f : 165.f;
        // At 60 frames per second the share is 12 / 60 = 0.2, so a crouch from 165 to 92 drops
        // 14.6 in the first frame and less in each one after. The clamp makes a frame longer than
        // 1/12 second land on the target instead of overshooting it.
        EyeHeight += (Target - EyeHeight) * FMath::Clamp(12.f * DeltaSeconds, 0.f, 1.f);
        // The easing alone would only creep toward the target, so a gap under 0.0001 is closed
        // outright.
        if (FMath::Square(Target - EyeHeight) < 1e-8f)
        {
            EyeHeight = Target;
        }
    }

    // Gestures of bare tracked hands.
    for (int32_t Hand = 0; Hand < 2; ++Hand)
    {
        if (Hands[Hand].bTrackedHand)
        {
            // OR-ing keeps a button that a key has already set, so a gesture can add a press but
            // not cancel one.
            Raw[Hand == 0 ? RawLeftTrigger : RawRightTrigger] |= bPinch[Hand];
            Raw[Hand == 0 ? RawLeftGrip : RawRightGrip] |= bFist[Hand];
        }
    }
    if (StartGestureTime > 0.45f)
    {
        Raw[RawStart] = true;
    }

    // A hand touching the raised clapperboard counts as the start input.
    if (bVRPlay && SlateTime >= 0.22f && ClapTime < 0.f && ClapRoot)
    {
        const FVector Board = ClapRoot->GetComponentLocation();
        for (int32_t Hand = 0; Hand < 2; ++Hand)
        {
            // 576 is 24 squared, so a hand grip point closer than 24 cm to the board counts as
            // touching it.
            if (FVector::DistSquared(GetHandGripPoint(Hand), Board) < 576.0)
            {
                Raw[RawStart] = true;
            }
        }
    }

    // Comes after the device and gesture sources so that scripted values replace them. The left
    // hand is forced idle, while the lower and reset buttons keep their device state.
    if (bScriptedInput)
    {
        Raw[RawLeftTrigger] = false;
        Raw[RawLeftGrip] = false;
        Raw[RawRightTrigger] = bScriptedTrigger;
        Raw[RawRightGrip] = bScriptedGrip;
        Raw[RawStart] = bScriptedStart;
    }

    FRBLPawnInput Next;
    const int TriggerOf[2] = {RawLeftTrigger, RawRightTrigger};
    const int GripOf[2] = {RawLeftGrip, RawRightGrip};
    for (int Hand = 0; Hand < 2; ++Hand)
    {
        FRBLHandInput& H = Next.Hand[Hand];
        H.bTrigger = Raw[TriggerOf[Hand]];
        // A press is down now and up in the previous frame. Holding a trigger for three frames
        // gives bTrigger three times but bTriggerPressed once.
        H.bTriggerPressed = H.bTrigger && !bPrevRaw[TriggerOf[Hand]];
        H.bGrip = Raw[GripOf[Hand]];
        H.bGripPressed = H.bGrip && !bPrevRaw[GripOf[Hand]];
    }
    if (Next.Hand[0].bTriggerPressed || Next.Hand[0].bGripPressed)
    {
        PointingHand = 0;
    }
    // Checked after the left hand, so the right hand becomes the pointer when both press in the
    // same frame. With no press the pointing hand stays as it was.
    if (Next.Hand[1].bTriggerPressed || Next.Hand[1].bGripPressed)
    {
        PointingHand = 1;
    }
    Next.bPointerTrigger = Next.Hand[PointingHand].bTrigger;
    Next.bAnyTriggerPressed = Next.Hand[0].bTriggerPressed || Next.Hand[1].bTriggerPressed;
    Next.bAnyGripPressed = Next.Hand[0].bGripPressed || Next.Hand[1].bGripPressed;
    Next.bStartPressed = Raw[RawStart] && !bPrevRaw[RawStart];
    Next.bLowerButtonPressed = Raw[RawLower] && !bPrevRaw[RawLower];
    Next.bResetPressed = Raw[RawReset] && !bPrevRaw[RawReset];
    // Must follow the edge tests above. Copying earlier would compare the new state with itself,
    // and no press would ever be seen.
    for (int Index = 0; Index < RawCount; ++Index)
    {
        bPrevRaw[Index] = Raw[Index];
    }

    if (!bVRPlay)
    {
        if (Controller)
        {
            // E and Q held together cancel to zero.
            Next.Turn = (IsDown(Controller, "E") ? 1.f : 0.f) - (IsDown(Controller, "Q") ? 1.f : 0.f);
        }
    }
    else
    {
        // The pointing hand's wrist twist rate, degrees per second over 110.
        FRBLHandRig& Pointer = Hands[PointingHand];
        // Needs an earlier sample and a nonzero time step, otherwise the rate would be meaningless
        // or a division by zero. Turn then keeps the default from FRBLPawnInput.
        if (Pointer.Aim && Pointer.bPrevGripValid && DeltaSeconds > 1e-8f)
        {
            // Unwinding handles the wrap at 180 degrees: going from 179 to -179 gives -358, which
            // becomes a twist of 2 degrees.
            const float Twist = FMath::UnwindDegrees(RollRelativeTo(Pointer.Aim, VROrigin) - Pointer.PrevAimRoll);
            // The factor is 1/110. A twist of 2 degrees in 0.01 seconds is 200 degrees per second,
            // or about 1.82, and the clamp is reached at 440 degrees per second.
            Next.Turn = FMath::Clamp(Twist / DeltaSeconds * 0.009090909f, -4.f, 4.f);
        }
        // Stored for both hands, so that when PointingHand changes the new pointer is compared
        // with its own last frame and not with an old roll.
        for (FRBLHandRig& H : Hands)
        {
            if (H.Aim)
            {
                H.PrevAimRoll = RollRelativeTo(H.Aim, VROrigin);
            }
        }
    }

    // The latch is set when a grab uses the trigger, and it blocks firing in UpdateHand. It clears
    // once both triggers are up, so one pull cannot both fetch a gun and shoot it.
    if (bTriggerLatch && !Next.Hand[0].bTrigger && !Next.Hand[1].bTrigger)
    {
        bTriggerLatch = false;
    }
    Input = Next;
}

// Stores the values that PollControllers applies at its next run. Once called, bScriptedInput
// stays set here, so device triggers and grips remain overridden.
void ARBLPlayerPawn::SetScriptedInput(bool bTrigger, bool bGrip, bool bStart, bool bAim, const FVector& AimPoint)
{
    // bScriptedInput is still false on the first call only, so tracking is switched off and the
    // components are detached once, not on each scripted update.
    if (bVRPlay && !bScriptedInput)
    {
        // From now on the pawn places the hands itself.
        for (int32_t Hand = 0; Hand < 2; ++Hand)
        {
            if (Hands[Hand].bTrackedHand)
            {
                SetTrackedHandMode(Hand, false);
            }
        }
        for (FRBLHandRig& H : Hands)
        {
            // Keeping the world transform leaves the hands where they were instead of making them
            // jump when their parent goes away.
            H.Aim->DetachFromComponent(FDetachmentTransformRules::KeepWorldTransform);
            H.Grip->DetachFromComponent(FDetachmentTransformRules::KeepWorldTransform);
        }
    }
    bScriptedAim = bAim;
    bScriptedInput = true;
    bScriptedTrigger = bTrigger;
    bScriptedGrip = bGrip;
    bScriptedStart = bStart;
    ScriptedAimPoint = AimPoint;
}

// Advances one hand by a frame. The early returns matter: a supporting or bolt-working hand, or
// one that has just dropped something, skips grabbing, punching and firing for this frame.
void ARBLPlayerPawn::UpdateHand(int32_t Hand, float DeltaSeconds)
{
    FRBLHandRig& H = Hands[Hand];
    if (H.bPosedOnBody && !H.bTrackedHand)
    {
        // Undoes the placement on a held body from the previous frame, so this frame's work starts
        // from the rest transform. A tracked hand instead records where its mesh is before any
        // posing.
        H.HandMesh->SetRelativeTransform(H.RestTransform);
        H.bPosedOnBody = false;
    }
    else if (H.bTrackedHand)
    {
        H.PrePoseMeshTransform = H.HandMesh->GetComponentTransform();
    }
    // The flat-screen mode plays with the right hand alone, so the left hides its beam and skips
    // the rest.
    if (!bVRPlay && Hand == 0)
    {
        H.GrabBeam->SetVisibility(false, true);
        return;
    }

    const ARBLGameMode* GameMode = GetWorld()->GetAuthGameMode<ARBLGameMode>();
    const bool bLive = IsLivePhase(GameMode);
    const URBLTimeSubsystem* Time = URBLTimeSubsystem::Get(this);
    const float TimeScale = Time ? Time->TimeScale : 1.f;

    // The cooldown slows with the game's time scale but never below 0.4 of normal. At a scale of
    // 0.1, a cooldown of 0.2 takes 0.5 seconds of DeltaSeconds.
    H.FireCooldown = FMath::Max(H.FireCooldown - FMath::Max(TimeScale, 0.4f) * DeltaSeconds, 0.f);
    H.FlashTimer = FMath::Max(H.FlashTimer - DeltaSeconds, 0.f);
    // Sheds a share of the recoil each frame. The cap at 1 stops a long frame from pushing it
    // below zero.
    H.Recoil -= H.Recoil * FMath::Min(11.f * DeltaSeconds, 1.f);
    if (H.Recoil * H.Recoil < 1e-8f)
    {
        H.Recoil = 0.f;
    }

    const FVector PivotBase =
        !bVRPlay ? FVector::ZeroVector : (H.bTrackedHand ? FVector(1.0, 0.0, 1.5) : FVector(-8.0, 0.0, -3.0));
    // A recoil of 1 moves the gun 5 back and 1.5 up and pitches it 16 degrees. The pose is rebuilt
    // from the base offset each frame, so kicks do not accumulate.
    H.GunPivot->SetRelativeLocationAndRotation(PivotBase + FVector(-5.0 * H.Recoil, 0.0, 1.5 * H.Recoil),
                                               FRotator(16.0 * H.Recoil, 0.0, 0.0));

    UpdateSupportedAim(Hand, DeltaSeconds);
    if (H.bSupporting || H.bWorkingBolt)
    {
        H.GrabBeam->SetVisibility(false, true);
        return;
    }

    if (!bVRPlay)
    {
        // The desktop hand swings out and back, and rises into a guard.
        H.SwingAnim = FMath::Max(H.SwingAnim - 5.5f * DeltaSeconds, 0.f);
        const double S = H.SwingAnim;
        // S falls from its start to 0. At 0.5 the sine peaks and the hand is at (108, 13, -13); at
        // 0 it rests at (46, 17, -16).
        FVector Place(46.0 + 62.0 * FMath::Sin(FMath::PI * S), 17.0 - 8.0 * S, -16.0 + 6.0 * S);
        const float GuardTarget = WantsDesktopGuard() ? 1.f : 0.f;
        DesktopGuardBlend += (GuardTarget - DesktopGuardBlend) * FMath::Clamp(14.f * DeltaSeconds, 0.f, 1.f);
        if (FMath::Square(GuardTarget - DesktopGuardBlend) < 1e-8f)
        {
            DesktopGuardBlend = GuardTarget;
        }
        if (DesktopGuardBlend > 0.01f)
        {
            Place = Place + (FVector(40.0, 0.0, -9.0) - Place) * DesktopGuardBlend;
        }
        DesktopHand->SetRelativeLocation(Place);
    }
    // Read after DesktopHand has moved, so velocity, grabbing and punching work from this frame's
    // position.
    const FVector Point = GetHandGripPoint(Hand);

    if (H.bPrevGripValid && DeltaSeconds > 1e-8f)
    {
        H.HandVelocity = (Point - H.PrevGripPoint) / DeltaSeconds;
    }

    // Letting go by a double grip press (live only).
    const FRBLHandInput& Buttons = Input.Hand[Hand];
    // Presses at 10.0 and 10.3 seconds drop the item, being 0.45 or less apart. With a second
    // press at 10.6, that press becomes the new first one. The grip must also be seen up between
    // presses, and NextDropTime holds off further drops for a quarter second.
    if (bLive && (H.WeaponKind != ERBLWeapon::None || H.HeldBody.IsValid()))
    {
        const double Now = GetWorld()->GetRealTimeSeconds();
        if (!Buttons.bGrip)
        {
            H.bGripReleased = true;
        }
        if (Buttons.bGripPressed && H.bGripReleased && Now >= H.NextDropTime)
        {
            H.bGripReleased = false;
            if (H.FirstGripPressTime < 0.0 || Now - H.FirstGripPressTime > 0.45)
            {
                H.FirstGripPressTime = Now;
            }
            else
            {
                H.FirstGripPressTime = -1.0;
                H.NextDropTime = Now + 0.25;
                if (DropHeld(Hand))
                {
                    // Leaves before UpdateGrab, which would otherwise see the same grip press and
                    // could grab again at once.
                    return;
                }
            }
        }
        // A bare tracked hand lets a body go when shaken, or both when the hands clap.
        if (H.HeldBody.IsValid() && (bDropGesture[Hand] || bDropBothGesture) && DropHeld(Hand))
        {
            return;
        }
    }

    UpdateGrab(Hand, DeltaSeconds, bLive);
    if (H.WeaponKind == ERBLWeapon::None || RBLIsFirearm(H.WeaponKind))
    {
        TryPunch(Hand, bLive);
    }
    // Saved after the velocity was computed, because that needs the previous frame's point.
    H.PrevGripPoint = Point;
    H.bPrevGripValid = true;

    // The empty hand's pointer glow.
    if (bVRPlay && bLive && H.WeaponKind == ERBLWeapon::None && !H.Pulling && !H.HeldBody.IsValid() &&
        H.GrappleBlend <= 0.f)
    {
        // With a target, UpdateGrab has already drawn the beam toward it, so only the colour
        // changes. Without one, a faint beam is drawn from 6 to 260 along the hand's ray.
        if (!H.GrabTarget && !H.TargetEnemy.IsValid())
        {
            FVector Origin;
            FVector Direction;
            GetHandRay(Hand, Origin, Direction);
            DrawBeam(H.GrabBeam, Origin + Direction * 6.0, Origin + Direction * 260.0, 0.18f);
            if (H.BeamMID)
            {
                H.BeamMID->SetVectorParameterValue("Color", FLinearColor(1.f, 0.55f, 0.05f, 1.f));
                H.BeamMID->SetScalarParameterValue("Intensity", 1.2f);
            }
        }
        else if (H.BeamMID)
        {
            H.BeamMID->SetVectorParameterValue("Color", FLinearColor(0.25f, 0.85f, 1.f, 1.f));
            H.BeamMID->SetScalarParameterValue("Intensity", 3.f);
        }
    }

    if (H.WeaponKind == ERBLWeapon::None)
    {
        // Index 2 is used while the hand is busy, 1 when an item is targeted and 0 when idle.
        // FlashTimer keeps index 2 for a moment after a grab or drop.
        if (Buttons.bGrip || H.HeldBody.IsValid() || H.FlashTimer > 0.f || H.SwingAnim > 0.f || H.Pulling ||
            H.GrappleBlend > 0.f)
        {
            H.Pose = 2;
        }
        else
        {
            H.Pose = H.GrabTarget ? 1 : 0;
        }
    }
    else if (RBLIsFirearm(H.WeaponKind))
    {
        if (bLive && !bTriggerLatch && H.FireCooldown <= 0.f)
        {
            // Automatic guns fire for as long as the trigger is held, limited by the cooldown;
            // others need a new pull per shot.
            const bool bFire = IsAutomaticGun(H.WeaponKind) ? Buttons.bTrigger : Buttons.bTriggerPressed;
            if (bFire)
            {
                FireHandGun(Hand);
            }
        }
    }
    else
    {
        H.Pose = 2;
        UseHeldItem(Hand, DeltaSeconds, bLive);
    }
}

FVector ARBLPlayerPawn::GetHandGripPoint(int32_t Hand) const
{
    if (!bVRPlay)
    {
        return DesktopHand->GetComponentLocation();
    }
    const FRBLHandRig& H = Hands[Hand];
    // Uses the third grip bone when the mesh really has it. Tracked hands and meshes lacking that
    // bone fall back to the Grip component.
    if (!H.bTrackedHand && H.HandMesh && !H.GripBones[2].IsNone() && H.HandMesh->GetBoneIndex(H.GripBones[2]) >= 0)
    {
        return H.HandMesh->GetBoneLocation(H.GripBones[2]);
    }
    return H.Grip->GetComponentLocation();
}
