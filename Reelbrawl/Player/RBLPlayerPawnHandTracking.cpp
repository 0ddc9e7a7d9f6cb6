#include "Player/RBLPlayerPawn.h"

#include "Player/RBLHandTrackingRules.h"
#include "Player/RBLWeaponTables.h"

#include "Input/Key.h"
#include "Input/PlayerControllerInput.h"

#include "Render/PoseableMeshComponent.h"

#include "XR/MotionControllerComponent.h"
#include "XR/XRModule.h"

#include "World/PlayerController.h"
#include "World/SceneComponent.h"
#include "World/World.h"

#include "Core/MathUtil.h"
#include "Core/Matrix.h"

#include <string>

// Bare tracked hands: each hand turns into a tracked hand once its controller has lain idle for 4 s
// while the headset sees a plausible hand, and back the moment the controller is used. A tracked
// hand's mesh, grip and aim follow the joints, and its poses are input: pinch the trigger, fist the
// grip, palms held together the start input, a curled index a gun's trigger; a held body is let go
// by shaking the hand or clapping the hands.

namespace
{
constexpr float IdleSecondsToTrack = 4.f;
constexpr float DropoutSeconds = 0.75f; // a tracked hand survives losing the hand this long
constexpr float HideAfterSeconds = 0.25f;
constexpr float GestureAfterSeconds = 1.5f; // gestures count only after this long tracked
constexpr float GestureHoldSeconds = 0.1f;
constexpr double PalmsTogetherCm = 11.0;

bool KeyDown(const APlayerController* Controller, const std::string& Key)
{
    return FPlayerControllerInput::IsInputKeyDown(Controller, FKey(Key.c_str()));
}

float KeyValue(const APlayerController* Controller, const std::string& Key)
{
    return FPlayerControllerInput::GetInputAnalogKeyState(Controller, FKey(Key.c_str()));
}

// The hand's controller lies untouched: axes at rest, no touch and no click of its own keys.
bool IsControllerIdle(const APlayerController* Controller, int32_t Hand)
{
    if (!Controller)
    {
        return true;
    }
    const std::string P = Hand == 0 ? "OculusTouch_Left_" : "OculusTouch_Right_";
    const std::string Low = Hand == 0 ? "X" : "A";
    const std::string High = Hand == 0 ? "Y" : "B";
    if (KeyValue(Controller, P + "Grip_Axis") > 0.02f || KeyValue(Controller, P + "Trigger_Axis") > 0.02f ||
        FMath::Abs(KeyValue(Controller, P + "Thumbstick_X")) > 0.1f ||
        FMath::Abs(KeyValue(Controller, P + "Thumbstick_Y")) > 0.1f)
    {
        return false;
    }
    for (const std::string& Key : {P + "Trigger_Touch", P + "Thumbstick_Touch", P + Low + "_Touch", P + High + "_Touch",
                                   P + Low + "_Click", P + High + "_Click"})
    {
        if (KeyDown(Controller, Key))
        {
            return false;
        }
    }
    return true;
}

bool IsDegenerate(const FVector& V)
{
    return FMath::Abs(V.X) <= 1e-4 && FMath::Abs(V.Y) <= 1e-4 && FMath::Abs(V.Z) <= 1e-4;
}
} // namespace

void ARBLPlayerPawn::UpdateHandTracking(float DeltaSeconds)
{
    bDropGesture = {false, false};
    bDropBothGesture = false;
    IXRTrackingSystem* XR = FXRModule::Get();
    if (bScriptedInput || !bVRPlay || !XR)
    {
        return;
    }
    const APlayerController* Controller = GetPlayerController();
    const double Now = GetWorld()->GetRealTimeSeconds();
    const float Dt = DeltaSeconds;
    std::array<bool, 2> bSampled{};

    for (int32_t Hand = 0; Hand < 2; ++Hand)
    {
        FRBLHandRig& H = Hands[Hand];
        if (!H.HeldBody.IsValid())
        {
            ShakeGestures[Hand].Reset();
        }

        FXRHandTrackingState State;
        const bool bValid =
            XR->GetWorldHandTrackingState(Hand == 0 ? EControllerHand::Left : EControllerHand::Right, State) &&
            RBLIsPlausibleHandSample(State);
        bSampled[Hand] = bValid;

        ControllerIdleTime[Hand] = IsControllerIdle(Controller, Hand) ? ControllerIdleTime[Hand] + Dt : 0.f;
        UntrackedTime[Hand] = bValid ? 0.f : UntrackedTime[Hand] + Dt;

        bUseTrackedHand[Hand] = ControllerIdleTime[Hand] >= IdleSecondsToTrack &&
                                (bValid || (bUseTrackedHand[Hand] && UntrackedTime[Hand] < DropoutSeconds));
        TrackedTime[Hand] = bUseTrackedHand[Hand] ? TrackedTime[Hand] + Dt : 0.f;
        SetTrackedHandMode(Hand, bUseTrackedHand[Hand]);

        if (!bUseTrackedHand[Hand])
        {
            bPinch[Hand] = false;
            bFist[Hand] = false;
            continue;
        }
        if (!bValid)
        {
            // Lost for a moment: no pinch, and after a quarter second no hand.
            PinchTime[Hand] = 0.f;
            bTriggerCurl[Hand] = false;
            bPinch[Hand] = false;
            if (UntrackedTime[Hand] > HideAfterSeconds && H.HandMesh)
            {
                H.HandMesh->SetVisibility(false);
            }
            continue;
        }

        const FRBLHandJoints& J = State.Positions;
        bTrackingSeen = true;
        PalmLocation[Hand] = J[0];
        if (H.HeldBody.IsValid() && VROrigin &&
            ShakeGestures[Hand].Update(Now, VROrigin->GetComponentTransform().InverseTransformPosition(J[0])))
        {
            bDropGesture[Hand] = true;
        }

        // The mesh as a whole: the joints' basis, sized to the hand.
        const FQuat Basis = RBLMakeHandBasis(J[1], J[7], J[12], J[22]);
        const double Scale = FMath::Clamp(FVector::Dist(J[12], J[1]) / FMath::Max(H.RefHandLength, 0.01f), 0.01, 200.0);
        const FQuat R = Basis * H.RefRotation;
        const FVector Forward = Basis.GetAxisX();
        const FVector PalmNormal = Basis.GetAxisZ();
        const bool bHolding = H.WeaponKind != ERBLWeapon::None;
        if (H.HandMesh)
        {
            H.HandMesh->SetWorldScale3D(FVector(Scale));
            H.HandMesh->SetWorldLocationAndRotation(J[1] - R.RotateVector(H.RefWrist * Scale), R);
        }

        IndexCurl[Hand] = RBLIndexCurl(J);
        bTriggerCurl[Hand] = bHolding && RBLTriggerCurl(IndexCurl[Hand], bTriggerCurl[Hand]);

        // The fingers follow their joints; a holding hand closes them round what it holds.
        if (H.HandMesh)
        {
            const FVector TowardPalm = PalmNormal * -H.TrackedSign;
            const bool bIndexOnTrigger = RBLIsFirearm(H.WeaponKind) || H.WeaponKind == ERBLWeapon::RangedTaser;
            for (const FRBLPoseBone& Bone : H.PoseBones)
            {
                FVector D = (J[static_cast<size_t>(Bone.KeypointTo)] - J[static_cast<size_t>(Bone.KeypointFrom)])
                                .GetSafeNormal();
                if (bHolding && Bone.Finger > 0 && Bone.Segment >= 0)
                {
                    D = RBLHeldFingerDirection(Forward, TowardPalm, Bone.Segment, Bone.Finger == 1 && bIndexOnTrigger,
                                               IndexCurl[Hand]);
                }
                if (IsDegenerate(D))
                {
                    continue;
                }
                const FQuat Turn = FQuat::FindBetweenNormals(R.RotateVector(Bone.RefDirection), D);
                H.HandMesh->SetBoneRotationByName(Bone.BoneName, (Turn * R * Bone.RefRotation).Rotator(),
                                                  EBoneSpaces::WorldSpace);
            }
            H.HandMesh->SetVisibility(true);
        }

        // Which side of the hand is the palm, from the way the fingers bend.
        double Side = 0.0;
        for (const auto& [Knuckle, Tip] : {std::pair{7, 10}, std::pair{12, 15}, std::pair{17, 20}, std::pair{22, 25}})
        {
            Side += FVector::DotProduct(J[static_cast<size_t>(Tip)] - J[static_cast<size_t>(Knuckle)], PalmNormal);
        }
        if (FMath::Abs(Side) > 3.0)
        {
            H.TrackedSign = Side <= 0.0 ? 1.f : -1.f;
        }

        // Grip on the palm; aim ahead of it, or along the knuckles when holding something.
        const FVector GripX = (J[12] - J[1]).GetSafeNormal();
        const FVector GripZ = PalmNormal * H.TrackedSign;
        const FQuat GripRotation = IsDegenerate(GripX) ? Basis : FRotationMatrix::MakeFromXZ(GripX, GripZ).ToQuat();
        H.Grip->SetWorldLocationAndRotation(J[0], GripRotation);
        const FVector AimX = ((J[7] + J[12]) * 0.5 - J[1]).GetSafeNormal();
        const FVector AimZ = (J[7] - J[22]).GetSafeNormal();
        if (!bHolding || IsDegenerate(AimX) || IsDegenerate(AimZ) || IsDegenerate(GripX))
        {
            H.Aim->SetWorldLocationAndRotation(J[0] + GripX * 4.0, GripRotation);
        }
        else
        {
            H.Aim->SetWorldLocationAndRotation(J[7] + AimZ * 3.0 - AimX * 1.5,
                                               FRotationMatrix::MakeFromXZ(AimX, AimZ).ToQuat());
        }

        PinchTime[Hand] = RBLIsPinchClosed(RBLPinchDistance(J), bPinch[Hand]) ? PinchTime[Hand] + Dt : 0.f;
        bPinch[Hand] =
            TrackedTime[Hand] > GestureAfterSeconds && (PinchTime[Hand] > GestureHoldSeconds || bTriggerCurl[Hand]);
        FistTime[Hand] = RBLIsFistClosed(RBLFistDistance(J), bFist[Hand]) ? FistTime[Hand] + Dt : 0.f;
        bFist[Hand] = TrackedTime[Hand] > GestureAfterSeconds && FistTime[Hand] > GestureHoldSeconds;
    }

    // Both hands: the clap that lets a body go, and the palms held together that start the take.
    const bool bBothReady = bUseTrackedHand[0] && bUseTrackedHand[1] && TrackedTime[0] > GestureAfterSeconds &&
                            TrackedTime[1] > GestureAfterSeconds;
    const double PalmGap = FVector::Dist(PalmLocation[0], PalmLocation[1]);
    const bool bPalmsTogether = bBothReady && PalmGap < PalmsTogetherCm;
    const bool bBodyHeld = Hands[0].HeldBody.IsValid() || Hands[1].HeldBody.IsValid();
    if (bBothReady && bBodyHeld)
    {
        bDropBothGesture = ClapGesture.Update(Now, static_cast<float>(PalmGap), bSampled[0] && bSampled[1]);
    }
    else
    {
        ClapGesture.Reset();
    }
    if (bDropBothGesture || (bPalmsTogether && bBodyHeld))
    {
        bStartGestureLatch = true;
    }
    else if (!bPalmsTogether)
    {
        bStartGestureLatch = false;
    }
    StartGestureTime = bPalmsTogether && !bBodyHeld && !bStartGestureLatch ? StartGestureTime + Dt : 0.f;
}

void ARBLPlayerPawn::SetTrackedHandMode(int32_t Hand, bool bTracked)
{
    FRBLHandRig& H = Hands[Hand];
    if (H.bTrackedHand == bTracked)
    {
        return;
    }
    H.bTrackedHand = bTracked;
    if (H.HandMesh)
    {
        H.HandMesh->SetAbsolute(bTracked, bTracked, bTracked);
    }
    if (bTracked)
    {
        H.Aim->DetachFromComponent(FDetachmentTransformRules::KeepWorldTransform);
        H.Grip->DetachFromComponent(FDetachmentTransformRules::KeepWorldTransform);
    }
    else
    {
        H.Aim->AttachToComponent(H.AimMC, FAttachmentTransformRules::SnapToTargetNotIncludingScale);
        H.Grip->AttachToComponent(H.GripMC, FAttachmentTransformRules::SnapToTargetNotIncludingScale);
        if (H.HandMesh)
        {
            H.HandMesh->SetRelativeTransform(H.RestTransform);
        }
        H.bPoseDirty = true;
        ApplyHandPose(Hand, 0.f, true);
    }
    H.bPrevGripValid = false;
    FitHandWeapon(Hand);
}
