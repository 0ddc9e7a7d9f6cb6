#pragma once

#include "Core/Vector.h"

// Four doubles: a homogeneous point, a plane or packed parameters.
struct FVector4
{
    double X = 0.0;
    double Y = 0.0;
    double Z = 0.0;
    double W = 0.0;

    constexpr FVector4() = default;
    constexpr FVector4(double InX, double InY, double InZ, double InW) : X(InX), Y(InY), Z(InZ), W(InW) {}
    constexpr explicit FVector4(const FVector& V, double InW = 1.0) : X(V.X), Y(V.Y), Z(V.Z), W(InW) {}
};
