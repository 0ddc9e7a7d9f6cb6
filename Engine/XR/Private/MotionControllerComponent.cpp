/*
 * Moves components to the tracked pose of the hand-held controller their MotionSource names.
 * Registration adds a component to one shared list, and unregistration or destruction takes it
 * out. UpdateAllPoses walks that list and calls UpdatePose, which parses the source name, hands
 * the attach parent's transform to the tracking system, asks for the controller pose and stores it
 * as the relative transform. The XR module must supply a tracking system for a component to count
 * as tracked.
 */
#include "XR/MotionControllerComponent.h"

#include "World/Class.h"
#include "World/PropertyJson.h"
#include "XR/XRModule.h"

#include <algorithm>
#include <vector>

namespace
{
std::vector<UMotionControllerComponent*>& RegisteredControllers()
{
    // A function-local static is built on first use, so the list exists whenever the first
    // component registers.
    static std::vector<UMotionControllerComponent*> Controllers;
    return Controllers;
}

// The hand and frame of a motion source; false for a name that is none.
bool ParseMotionSource(const FName& Source, EControllerHand& OutHand, EXRControllerPose& OutPose)
{
    struct FSource
    {
        const char* Name;
        EControllerHand Hand;
        EXRControllerPose Pose;
    };
    static const FSource Sources[] = {
        {"LeftAim", EControllerHand::Left, EXRControllerPose::Aim},
        {"RightAim", EControllerHand::Right, EXRControllerPose::Aim},
        {"LeftGrip", EControllerHand::Left, EXRControllerPose::Grip},
        {"RightGrip", EControllerHand::Right, EXRControllerPose::Grip},
        {"Left", EControllerHand::Left, EXRControllerPose::Grip},
        {"Right", EControllerHand::Right, EXRControllerPose::Grip},
    };
    // The outputs are written only on a match. A plain hand name means the grip pose, so "Left"
    // and "LeftGrip" give the same result.
    for (const FSource& S : Sources)
    {
        if (Source == S.Name)
        {
            OutHand = S.Hand;
            OutPose = S.Pose;
            return true;
        }
    }
    return false;
}
} // namespace

UMotionControllerComponent::UMotionControllerComponent() = default;

UMotionControllerComponent::~UMotionControllerComponent()
{
    // Erasing an absent pointer does nothing, so this is harmless after OnUnregister and still
    // catches a component freed while registered.
    std::erase(RegisteredControllers(), this);
}

void UMotionControllerComponent::DeclareProperties(UClass& Class)
{
    Class.AddProperty("MotionSource", &UMotionControllerComponent::MotionSource);
}

void UMotionControllerComponent::OnRegister()
{
    Super::OnRegister();
    auto& Controllers = RegisteredControllers();
    if (std::find(Controllers.begin(), Controllers.end(), this) == Controllers.end())
    {
        Controllers.push_back(this);
    }
}

void UMotionControllerComponent::OnUnregister()
{
    std::erase(RegisteredControllers(), this);
    Super::OnUnregister();
}

bool UMotionControllerComponent::UpdatePose()
{
    // Cleared first, so each early return leaves the component untracked but at its last relative
    // pose.
    bTracked = false;
    IXRTrackingSystem* XR = FXRModule::Get();
    EControllerHand Hand;
    EXRControllerPose Pose;
    // ParseMotionSource comes last, so Hand and Pose are set whenever execution passes this test.
    if (XR == nullptr || !XR->IsHeadTrackingAllowed() || !ParseMotionSource(MotionSource, Hand, Pose))
    {
        return false;
    }
    const USceneComponent* Origin = GetAttachParent();
    XR->SetTrackingToWorldTransform(Origin != nullptr ? Origin->GetComponentTransform() : FTransform::Identity);
    FQuat Orientation;
    FVector Position;
    if (!XR->GetControllerPose(Hand, Pose, Orientation, Position))
    {
        return false;
    }
    SetRelativeLocationAndRotation(Position, Orientation);
    bTracked = true;
    return true;
}

void UMotionControllerComponent::UpdateAllPoses()
{
    // A copy: an update may register or unregister components.
    const std::vector<UMotionControllerComponent*> Controllers = RegisteredControllers();
    for (UMotionControllerComponent* Controller : Controllers)
    {
        // The pointer is looked up before it is dereferenced, because an earlier update may have
        // removed this component.
        if (std::find(RegisteredControllers().begin(), RegisteredControllers().end(), Controller) !=
                RegisteredControllers().end() &&
            !Controller->IsPendingKill())
        {
            Controller->UpdatePose();
        }
    }
}
