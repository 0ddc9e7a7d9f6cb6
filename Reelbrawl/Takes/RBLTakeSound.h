#pragma once

#include "Core/Vector.h"

class USoundBase;

// A positional sound noted into the take while Action ran.
struct FRBLTakeSound
{
    float Time = 0.f; // the game mode's film time when it played
    USoundBase* Sound = nullptr;
    FVector Location = FVector::ZeroVector;
    float Volume = 1.f;
    float Pitch = 1.f;
};
