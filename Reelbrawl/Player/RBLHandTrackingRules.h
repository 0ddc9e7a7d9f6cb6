#pragma once

#include "Core/Quat.h"
#include "Core/Vector.h"

#include "XR/XRTypes.h"

#include <array>

// The plain rules of bare tracked hands, on the 26 joints in the platform's order (0 palm, 1 wrist,
// 2-5 thumb, 6-10 index, 11-15 middle, 16-20 ring, 21-25 little finger; cm).

using FRBLHandJoints = std::array<FVector, XRHandJointCount>;

// The hand's basis from the wrist A, index knuckle B, middle knuckle C and little knuckle D: X from
// A to C, Z the normal of the plane A, B, D; the identity when either is degenerate (every
// component at most 1e-4).
FQuat RBLMakeHandBasis(const FVector& A, const FVector& B, const FVector& C, const FVector& D);

// A sample the pawn believes: valid, tracked, wrist to middle fingertip above 4 and below 40 cm,
// index knuckle to little knuckle above 2 cm.
bool RBLIsPlausibleHandSample(const FXRHandTrackingState& State);

// How far the index finger is curled, 0 straight .. 1 (knuckle-to-tip span against the finger's
// length: (0.93 - ratio) / 0.33, clamped).
float RBLIndexCurl(const FRBLHandJoints& Joints);

// The thumb tip to the index tip (cm).
double RBLPinchDistance(const FRBLHandJoints& Joints);
// The mean distance from the palm to the middle, ring and little fingertips (cm).
double RBLFistDistance(const FRBLHandJoints& Joints);

// A pinch under 2.2 cm starts; one under way holds to 3.6 cm. A fist under 5.8 cm starts and holds
// to 7.4 cm.
bool RBLIsPinchClosed(double Distance, bool bPinching);
bool RBLIsFistClosed(double Distance, bool bFist);

// The held index finger's trigger: on above 0.6, held while above 0.35.
bool RBLTriggerCurl(float Curl, bool bWasOn);

// The bent direction of a finger segment of a hand holding something: Forward turned toward Palm
// (both unit) by the segment's angle, degrees from Forward: 72, 160, 225 for segments 0, 1, 2, or
// for an index finger on a trigger (bIndexOnTrigger) 18 + 32c, then + 38 + 44c, then + 22 + 26c.
FVector RBLHeldFingerDirection(const FVector& Forward, const FVector& Palm, int32_t Segment, bool bIndexOnTrigger,
                               float Curl);
