#pragma once

#include "Core/Vector.h"

// Where the mixer hears from: a point and its view axes (unit vectors, cm). Positional sounds are
// attenuated by their distance to Location and panned along Right.
struct FAudioListener
{
    FVector Location = FVector::ZeroVector;
    FVector Forward = FVector::ForwardVector;
    FVector Right = FVector::RightVector;
};
