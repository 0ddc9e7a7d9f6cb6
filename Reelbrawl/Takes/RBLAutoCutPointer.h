#pragma once

#include "Core/Vector.h"

// What the camera and AUTO self-test asks of the pointer while it carries a camera; automated play
// reads it every frame and turns it into the pawn's scripted input (the carry's button held or not,
// and the point to aim at while pointing).
struct FRBLAutoCutPointer
{
    bool bPointing = false;
    bool bTriggerHeld = false;
    FVector Target = FVector::ZeroVector; // the point to aim at
    FVector Mark = FVector::ZeroVector;   // where the carried camera stood, then where it was let go
};

// The process's record.
FRBLAutoCutPointer& RBLGetAutoCutPointer();
