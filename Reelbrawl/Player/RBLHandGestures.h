#pragma once

#include "Core/Vector.h"

#include <cstdint>

// The two drop gestures of bare tracked hands as plain detectors fed one sample a frame. Times
// are seconds of any one clock, distances cm.

// A hand shaken while it holds a body: four fast swings (55 cm/s or more), each reversal within
// 0.4 s of the last fast move, samples no more than 0.2 s apart.
struct FRBLShakeGesture
{
    FVector LastLocation = FVector::ZeroVector;
    FVector LastDirection = FVector::ZeroVector;
    double LastSampleTime = -1.0;
    double LastReversalTime = -1.0;
    int32_t Reversals = 0;

    // True on the sample that completes the shake (the detector then starts over).
    bool Update(double Now, const FVector& Location);
    void Reset() { *this = FRBLShakeGesture(); }
};

// Both palms brought together fast, or held together, while a body is held: a clap.
struct FRBLClapGesture
{
    double SampleTime = -1.0;
    double FastCloseTime = -1.0;
    double ClosedSince = -1.0;
    float LastDistance = 0.f;
    float ClosingSpeed = 0.f; // cm/s
    bool bArmed = false;

    // Distance is the palms' distance; without bUpdate (no fresh sample) the closing is projected
    // from the last one. True on the frame the clap completes.
    bool Update(double Now, float Distance, bool bUpdate);
    void Reset() { *this = FRBLClapGesture(); }
};
