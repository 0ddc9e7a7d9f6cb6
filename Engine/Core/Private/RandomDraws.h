#pragma once

#include "Core/Matrix.h"
#include "Core/Rotator.h"
#include "Core/Vector.h"

// The vector draws shared by FRandomStream and the unseeded FMath helpers. Frac() returns the
// next fraction in [0, 1); the order of the calls is part of the behaviour.
// Three fractions mapped to 2f - 1 (X, Y, Z) until the squared length lies in [1e-4, 1], normalised.
template <typename FFrac> FVector RBLDrawUnitVector(FFrac&& Frac)
{
    FVector Result;
    double LengthSquared;
    do
    {
        Result.X = Frac() * 2.f - 1.f;
        Result.Y = Frac() * 2.f - 1.f;
        Result.Z = Frac() * 2.f - 1.f;
        LengthSquared = Result.SizeSquared();
    } while (LengthSquared > 1.0 || LengthSquared < FMath::KINDA_SMALL_NUMBER);
    return Result.GetUnsafeNormal();
}

// Turns Dir by Phi away from itself (about its own Y axis), then by Theta about itself.
inline FVector RBLConeDirection(const FVector& Dir, float Theta, float Phi)
{
    const FMatrix DirMat = FRotationMatrix(Dir.Rotation());
    const FVector DirX = DirMat.GetScaledAxis(EAxis::X);
    const FVector DirY = DirMat.GetScaledAxis(EAxis::Y);
    const float RadToDeg = 180.f / FMath::FLOAT_PI;
    FVector Result = Dir.RotateAngleAxis(Phi * RadToDeg, DirY);
    Result = Result.RotateAngleAxis(Theta * RadToDeg, DirX);
    return Result.GetSafeNormal();
}

// Uniform over the sphere (theta round the axis, phi from it), folded into the cone with fmod.
template <typename FFrac> FVector RBLDrawCone(FFrac&& Frac, const FVector& Dir, float ConeHalfAngleRad)
{
    if (!(ConeHalfAngleRad > 0.f))
    {
        return Dir.GetSafeNormal();
    }
    const float RandU = Frac();
    const float RandV = Frac();
    const float Theta = 2.f * FMath::FLOAT_PI * RandU;
    float Phi = FMath::Acos(2.f * RandV - 1.f);
    Phi = FMath::Fmod(Phi, ConeHalfAngleRad);
    return RBLConeDirection(Dir, Theta, Phi);
}

// As RBLDrawCone with the half-angle of an ellipse: vertical at theta 0, horizontal at theta 90 degrees.
template <typename FFrac>
FVector RBLDrawEllipticalCone(FFrac&& Frac, const FVector& Dir, float HorizontalHalfAngleRad,
                              float VerticalHalfAngleRad)
{
    if (!(HorizontalHalfAngleRad > 0.f && VerticalHalfAngleRad > 0.f))
    {
        return Dir.GetSafeNormal();
    }
    const float RandU = Frac();
    const float RandV = Frac();
    const float Theta = 2.f * FMath::FLOAT_PI * RandU;
    float Phi = FMath::Acos(2.f * RandV - 1.f);
    const float Ellipse =
        FMath::Square(std::cos(Theta) / VerticalHalfAngleRad) + FMath::Square(std::sin(Theta) / HorizontalHalfAngleRad);
    const float HalfAngle = std::sqrt(1.f / Ellipse);
    Phi = FMath::Fmod(Phi, HalfAngle);
    return RBLConeDirection(Dir, Theta, Phi);
}
