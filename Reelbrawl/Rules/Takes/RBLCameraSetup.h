#pragma once

#include "Core/Transform.h"

#include <cstdint>

// Everything that describes one film camera: shot kind, place, rig, follow mode, lens and the eight
// motion values (stored as eight consecutive floats, ZoomMinFov to OrbitPhase). The camera stores
// the values; the cutting room's camera rig turns them into an aim.
struct FRBLCameraSetup
{
    std::uint8_t ShotKind = 0;                   // 0 none, 1 MASTER ... 8 DRONE
    FTransform Transform = FTransform::Identity; // world rotation and location; scale always 1
    std::int32_t RigMode = 0;                    // 0 on a stand, 1 drone
    std::int32_t FollowMode = 0;                 // 0 the action, 1 the lead, 2 the cast, 3 holds its aim
    float FollowBlend = 0.5f;                    // share of the way from the lead to the action point
    float FieldOfView = 62.f;                    // degrees
    float ZoomMinFov = 0.f;                      // degrees; auto zoom only when 0 < ZoomMinFov < ZoomMaxFov
    float ZoomMaxFov = 0.f;                      // degrees
    float ShakeAmount = 0.f;                     // degrees of handheld shake
    float PushIn = 0.f;                          // share of the field of view taken off per second since the cut
    float OrbitRadius = 420.f;                   // cm
    float OrbitHeight = 230.f;                   // cm
    float OrbitSpeed = 12.f;                     // degrees per second, signed
    float OrbitPhase = 0.f;                      // degrees at film time 0
};
