#pragma once

#include "Player/RBLHandTrackingRules.h"

#include "Core/Transform.h"

#include "XR/XRTypes.h"

#include <cstdint>

// Hand-joint poses for tests, built the way a headset reports a real hand: 26 joints in the
// platform's order, in cm. A pose is made in the hand's own frame (X from the wrist toward the
// middle knuckle, Y across the knuckles toward the little finger for the right hand, mirrored for
// the left, Z out of the back of the hand, so the palm faces -Z) and placed by Frame.
enum class EScriptedHandPose : uint8_t
{
    Open,       // fingers straight
    Pinch,      // thumb tip on the index tip (under 1 cm)
    LoosePinch, // thumb tip 3 cm from the index tip
    WidePinch,  // 4.5 cm
    Fist,       // middle, ring and little fingertips against the palm
    IndexCurl   // open hand with the index finger curled (about 0.8)
};

FRBLHandJoints RBLScriptedHandJoints(EScriptedHandPose Pose, bool bLeft, const FTransform& Frame);

// A hand frame: the wrist at Wrist, the fingers along Forward, the back of the hand toward Back.
FTransform RBLHandFrame(const FVector& Wrist, const FVector& Forward, const FVector& Back);

// A tracked, valid state of these joints (identity rotations, 1 cm radii).
FXRHandTrackingState RBLTrackedHandState(const FRBLHandJoints& Joints);
