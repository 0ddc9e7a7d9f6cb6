#pragma once

#include "Core/Quat.h"
#include "Core/Vector.h"

#include <array>
#include <cstdint>

// Plain types of the headset layer. Poses are in the tracking space: centimetres, X forward,
// Y right, Z up, like the world; the tracking-to-world transform places that space in a level.

// The hand of a motion controller, a tracked hand or a vibration.
enum class EControllerHand : uint8_t
{
    Left,
    Right
};

// Where the tracking space's origin lies.
enum class EHMDTrackingOrigin : uint8_t
{
    // Where the head was when tracking began, at eye height.
    Eye,
    // On the floor under the start position.
    Floor,
    // The centre of the play area, on the floor.
    Stage
};

// The two frames a motion controller reports.
enum class EXRControllerPose : uint8_t
{
    // The pointing ray: X along the ray.
    Aim,
    // The holding frame in the closed hand.
    Grip
};

enum class ETrackingStatus : uint8_t
{
    NotTracked,
    InertialOnly,
    Tracked
};

// The joints of a tracked hand, in OpenXR order: 0 palm, 1 wrist, 2-5 thumb (metacarpal,
// proximal, distal, tip), 6-10 index, 11-15 middle, 16-20 ring, 21-25 little finger
// (metacarpal, proximal, intermediate, distal, tip).
inline constexpr int32_t XRHandJointCount = 26;

struct FXRHandTrackingState
{
    // The query gave data for this hand.
    bool bValid = false;
    ETrackingStatus TrackingStatus = ETrackingStatus::NotTracked;
    std::array<FVector, XRHandJointCount> Positions{}; // cm
    std::array<FQuat, XRHandJointCount> Rotations{};
    std::array<float, XRHandJointCount> Radii{}; // cm
};
