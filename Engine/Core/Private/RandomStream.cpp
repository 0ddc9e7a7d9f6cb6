#include "Core/RandomStream.h"

#include "Core/Matrix.h"
#include "Core/Rotator.h"

namespace
{
// Turns Dir by Phi away from itself (about its own Y axis), then by Theta about itself.
FVector ConeDirection(const FVector& Dir, float Theta, float Phi)
{
    const FMatrix DirMat = FRotationMatrix(Dir.Rotation());
    const FVector DirX = DirMat.GetScaledAxis(EAxis::X);
    const FVector DirY = DirMat.GetScaledAxis(EAxis::Y);
    const float RadToDeg = 180.f / FMath::FLOAT_PI;
    FVector Result = Dir.RotateAngleAxis(Phi * RadToDeg, DirY);
    Result = Result.RotateAngleAxis(Theta * RadToDeg, DirX);
    return Result.GetSafeNormal();
}
} // namespace

void FRandomStream::GenerateNewSeed()
{
    Initialize(static_cast<std::int32_t>(FMath::FRand() * 2147483647.f));
}

FVector FRandomStream::GetUnitVector() const
{
    FVector Result;
    double LengthSquared;
    do
    {
        Result.X = GetFraction() * 2.f - 1.f;
        Result.Y = GetFraction() * 2.f - 1.f;
        Result.Z = GetFraction() * 2.f - 1.f;
        LengthSquared = Result.SizeSquared();
    } while (LengthSquared > 1.0 || LengthSquared < FMath::KINDA_SMALL_NUMBER);
    return Result.GetUnsafeNormal();
}

FVector FRandomStream::VRandCone(const FVector& Dir, float ConeHalfAngleRad) const
{
    if (!(ConeHalfAngleRad > 0.f))
    {
        return Dir.GetSafeNormal();
    }
    // Uniform over the sphere (theta round the axis, phi from it), folded into the cone with fmod.
    const float RandU = GetFraction();
    const float RandV = GetFraction();
    const float Theta = 2.f * FMath::FLOAT_PI * RandU;
    float Phi = FMath::Acos(2.f * RandV - 1.f);
    Phi = FMath::Fmod(Phi, ConeHalfAngleRad);
    return ConeDirection(Dir, Theta, Phi);
}

FVector FRandomStream::VRandCone(const FVector& Dir, float HorizontalConeHalfAngleRad,
                                 float VerticalConeHalfAngleRad) const
{
    if (!(HorizontalConeHalfAngleRad > 0.f && VerticalConeHalfAngleRad > 0.f))
    {
        return Dir.GetSafeNormal();
    }
    const float RandU = GetFraction();
    const float RandV = GetFraction();
    const float Theta = 2.f * FMath::FLOAT_PI * RandU;
    float Phi = FMath::Acos(2.f * RandV - 1.f);
    // Half-angle of the elliptical cone in the direction Theta.
    const float Ellipse = FMath::Square(std::cos(Theta) / VerticalConeHalfAngleRad) +
                          FMath::Square(std::sin(Theta) / HorizontalConeHalfAngleRad);
    const float ConeHalfAngleRad = std::sqrt(1.f / Ellipse);
    Phi = FMath::Fmod(Phi, ConeHalfAngleRad);
    return ConeDirection(Dir, Theta, Phi);
}
