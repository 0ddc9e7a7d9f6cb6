#include "Player/RBLPlayerPawn.h"

#include "Input/Key.h"
#include "Input/PlayerControllerInput.h"

#include "World/PlayerController.h"
#include "World/SceneComponent.h"

namespace
{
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
    return IsDown(Controller, ClickKey) ||
           FPlayerControllerInput::GetInputAnalogKeyState(Controller, FKey(AxisKey)) > Threshold;
}
} // namespace

ARBLPlayerPawn::ARBLPlayerPawn()
{
    SetRootComponent(CreateDefaultSubobject<USceneComponent>("Root"));
    PrimaryActorTick.bCanEverTick = true;
    PrimaryActorTick.TickGroup = TG_PrePhysics;
}

void ARBLPlayerPawn::Tick(float DeltaSeconds)
{
    Super::Tick(DeltaSeconds);
    PollControllers(DeltaSeconds);
}

void ARBLPlayerPawn::PollControllers(float DeltaSeconds)
{
    (void)DeltaSeconds;
    const APlayerController* Controller = GetPlayerController();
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
        H.bTriggerPressed = H.bTrigger && !bPrevRaw[TriggerOf[Hand]];
        H.bGrip = Raw[GripOf[Hand]];
        H.bGripPressed = H.bGrip && !bPrevRaw[GripOf[Hand]];
    }
    if (Next.Hand[0].bTriggerPressed || Next.Hand[0].bGripPressed)
    {
        PointingHand = 0;
    }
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
    for (int Index = 0; Index < RawCount; ++Index)
    {
        bPrevRaw[Index] = Raw[Index];
    }

    if (!bVRPlay && Controller)
    {
        Next.Turn = (IsDown(Controller, "E") ? 1.f : 0.f) - (IsDown(Controller, "Q") ? 1.f : 0.f);
    }

    if (bTriggerLatch && !Next.Hand[0].bTrigger && !Next.Hand[1].bTrigger)
    {
        bTriggerLatch = false;
    }
    Input = Next;
}

void ARBLPlayerPawn::SetScriptedInput(bool bTrigger, bool bGrip, bool bStart, bool bAim, const FVector& AimPoint)
{
    bScriptedAim = bAim;
    bScriptedInput = true;
    bScriptedTrigger = bTrigger;
    bScriptedGrip = bGrip;
    bScriptedStart = bStart;
    ScriptedAimPoint = AimPoint;
}

void ARBLPlayerPawn::ResetForTake(const FTransform& Mark)
{
    // The lead's body is not built yet: nothing to put on the mark.
    (void)Mark;
}

void ARBLPlayerPawn::ShowLogo(int32_t Logo, float Opacity)
{
    // The logo plane is not built yet.
    (void)Logo;
    (void)Opacity;
}

void ARBLPlayerPawn::ShowSlate(const std::string& Line, int32_t Take, const FColor& LineColour, bool bNoClap,
                               const std::string& Hint)
{
    // The clapperboard is not built yet.
    (void)Line;
    (void)Take;
    (void)LineColour;
    (void)bNoClap;
    (void)Hint;
}

FVector ARBLPlayerPawn::GetTargetPoint() const
{
    // The view is not built yet.
    return FVector::ZeroVector;
}
