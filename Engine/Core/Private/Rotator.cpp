/*
 * Works on pitch, yaw and roll in degrees and converts them to quaternions, matrices and direction
 * vectors. Comparisons wrap their angles first, so whole turns make no difference to them.
 */
#include "Core/Rotator.h"

#include "Core/Matrix.h"
#include "Core/Quat.h"

FRotator::FRotator(const FQuat& Q)
{
    *this = Q.Rotator();
}

// Maps an angle to the range from 0 up to but not including 360, so -90 becomes 270.
double FRotator::ClampAxis(double Angle)
{
    Angle = std::fmod(Angle, 360.0);
    if (Angle < 0.0)
    {
        Angle += 360.0;
    }
    // fmod of a tiny negative angle can come back as exactly 360 after the addition.
    return Angle >= 360.0 ? 0.0 : Angle;
}

// The result lies above -180 and up to 180 inclusive: 270 becomes -90, and -180 becomes 180.
double FRotator::NormalizeAxis(double Angle)
{
    Angle = ClampAxis(Angle);
    if (Angle > 180.0)
    {
        Angle -= 360.0;
    }
    return Angle;
}

bool FRotator::IsNearlyZero(double Tolerance) const
{
    return FMath::Abs(NormalizeAxis(Pitch)) <= Tolerance && FMath::Abs(NormalizeAxis(Yaw)) <= Tolerance &&
           FMath::Abs(NormalizeAxis(Roll)) <= Tolerance;
}

// Wrapping the difference makes 359 and -1 equal. Axes are compared one by one, so different
// angles that describe the same rotation still count as unequal.
bool FRotator::Equals(const FRotator& R, double Tolerance) const
{
    return FMath::Abs(NormalizeAxis(Pitch - R.Pitch)) <= Tolerance &&
           FMath::Abs(NormalizeAxis(Yaw - R.Yaw)) <= Tolerance && FMath::Abs(NormalizeAxis(Roll - R.Roll)) <= Tolerance;
}

FQuat FRotator::Quaternion() const
{
    // Half angles of each axis after removing whole turns (keeps the sines accurate for wound angles).
    const double HalfDegToRad = FMath::PI / 360.0;
    const double P = std::fmod(Pitch, 360.0) * HalfDegToRad;
    const double Y = std::fmod(Yaw, 360.0) * HalfDegToRad;
    const double R = std::fmod(Roll, 360.0) * HalfDegToRad;
    const double SP = std::sin(P), CP = std::cos(P);
    const double SY = std::sin(Y), CY = std::cos(Y);
    const double SR = std::sin(R), CR = std::cos(R);
    return FQuat(CR * SP * SY - SR * CP * CY, -CR * SP * CY - SR * CP * SY, CR * CP * SY - SR * SP * CY,
                 CR * CP * CY + SR * SP * SY);
}

// Roll is left out because it turns about this very direction.
FVector FRotator::Vector() const
{
    const double P = FMath::DegreesToRadians(std::fmod(Pitch, 360.0));
    const double Y = FMath::DegreesToRadians(std::fmod(Yaw, 360.0));
    const double CP = std::cos(P);
    return {CP * std::cos(Y), CP * std::sin(Y), std::sin(P)};
}

FVector FRotator::RotateVector(const FVector& V) const
{
    return FRotationMatrix(*this).TransformVector(V);
}

FVector FRotator::UnrotateVector(const FVector& V) const
{
    // The transpose of a pure rotation matrix is its inverse.
    return FRotationMatrix(*this).GetTransposed().TransformVector(V);
}

FRotator FRotator::GetInverse() const
{
    // Negating the three angles would not undo the rotation, since the order of the turns matters,
    // so the inverse is taken as a quaternion.
    return Quaternion().Inverse().Rotator();
}
