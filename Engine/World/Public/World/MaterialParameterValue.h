#pragma once

#include "World/Name.h"

#include "Core/Color.h"

// One named scalar parameter of a material instance, as a value (for copies of an instance's
// parameters kept outside the instance).
struct FScalarParameterValue
{
    FName ParameterName;
    float ParameterValue = 0.f;
};

// One named vector parameter of a material instance, as a value.
struct FVectorParameterValue
{
    FName ParameterName;
    FLinearColor ParameterValue;
};
