/*
 * Builds rotations from axes, matrices and vector pairs, converts them to angles, and blends
 * between them. A quaternion and its negation describe the same rotation, so Equals,
 * AngularDistance and the blends all allow for either sign. The conversions and UnrotateVector
 * rely on unit length and do not check it. Slerp, FastLerp and the two FindBetween functions
 * normalise what they return, while Slerp_NotNormalized leaves that to its caller.
 */
#include "Core/Quat.h"

#include "Core/Matrix.h"

// Axis must have unit length for the result to have it. A quarter turn about Z has a Half of 45
// degrees and gives (0, 0, 0.7071, 0.7071).
FQuat::FQuat(const FVector& Axis, double AngleRad)
{
    const double Half = 0.5 * AngleRad;
    const double S = std::sin(Half);
    X = Axis.X * S;
    Y = Axis.Y * S;
    Z = Axis.Z * S;
    W = std::cos(Half);
}

FQuat::FQuat(const FRotator& R)
{
    *this = R.Quaternion();
}

FQuat::FQuat(const FMatrix& Mat)
{
    // A matrix with a vanishing axis has no rotation to speak of.
    if (Mat.GetScaledAxis(EAxis::X).IsNearlyZero() || Mat.GetScaledAxis(EAxis::Y).IsNearlyZero() ||
        Mat.GetScaledAxis(EAxis::Z).IsNearlyZero())
    {
        *this = Identity;
        return;
    }
    const auto& M = Mat.M;
    const double Trace = M[0][0] + M[1][1] + M[2][2];
    // For a rotation matrix Trace + 1 equals 4W², so the root is 2W and cannot be near zero here.
    // The identity has a trace of 3, a root of 2 and a W of 1.
    if (Trace > 0.0)
    {
        const double InvS = 1.0 / std::sqrt(Trace + 1.0);
        W = 0.5 / InvS;
        const double S = 0.5 * InvS;
        X = (M[1][2] - M[2][1]) * S;
        Y = (M[2][0] - M[0][2]) * S;
        Z = (M[0][1] - M[1][0]) * S;
        return;
    }
    // Largest diagonal element picks the component computed from the square root.
    int I = 0;
    if (M[1][1] > M[0][0])
    {
        I = 1;
    }
    if (M[2][2] > M[I][I])
    {
        I = 2;
    }
    static constexpr int Next[3] = {1, 2, 0};
    const int J = Next[I];
    const int K = Next[J];
    // The same idea with the largest of X, Y and Z, which keeps the divisor well away from zero. A
    // half turn about X has the diagonal 1, -1, -1, so the root is 2 and Q[0] becomes 1.
    const double InvS = 1.0 / std::sqrt(M[I][I] - M[J][J] - M[K][K] + 1.0);
    double Q[4];
    Q[I] = 0.5 / InvS;
    const double S = 0.5 * InvS;
    Q[3] = (M[J][K] - M[K][J]) * S;
    Q[J] = (M[I][J] + M[J][I]) * S;
    Q[K] = (M[I][K] + M[K][I]) * S;
    X = Q[0];
    Y = Q[1];
    Z = Q[2];
    W = Q[3];
}

bool FQuat::Equals(const FQuat& Q, double Tolerance) const
{
    const bool bSame = FMath::Abs(X - Q.X) <= Tolerance && FMath::Abs(Y - Q.Y) <= Tolerance &&
                       FMath::Abs(Z - Q.Z) <= Tolerance && FMath::Abs(W - Q.W) <= Tolerance;
    // Comparing the sums tests Q against the negated quaternion, which is the same rotation.
    const bool bNegated = FMath::Abs(X + Q.X) <= Tolerance && FMath::Abs(Y + Q.Y) <= Tolerance &&
                          FMath::Abs(Z + Q.Z) <= Tolerance && FMath::Abs(W + Q.W) <= Tolerance;
    return bSame || bNegated;
}

void FQuat::Normalize(double Tolerance)
{
    const double SquareSum = SizeSquared();
    // Tolerance is held against the squared length; anything shorter becomes the identity instead
    // of being divided by nearly zero.
    if (SquareSum >= Tolerance)
    {
        const double Scale = 1.0 / std::sqrt(SquareSum);
        X *= Scale;
        Y *= Scale;
        Z *= Scale;
        W *= Scale;
    }
    else
    {
        *this = Identity;
    }
}

FVector FQuat::UnrotateVector(const FVector& V) const
{
    // Negating the vector part inverts a unit quaternion, so the rotation formula runs backwards
    // without building the inverse.
    const FVector Q(-X, -Y, -Z);
    const FVector T = (Q ^ V) * 2.0;
    return V + T * W + (Q ^ T);
}

FRotator FQuat::Rotator() const
{
    // This is half the sine of the pitch: 0.25 at 30 degrees and 0.5 at straight up, hence the
    // doubling before Asin.
    const double SingularityTest = Z * X - W * Y;
    const double YawY = 2.0 * (W * Z + X * Y);
    const double YawX = 1.0 - 2.0 * (Y * Y + Z * Z);
    // Within about 0.1 degree of straight up or down the yaw and roll share one degree of freedom:
    // the yaw is kept and the roll takes the rest.
    const double SingularityThreshold = 0.4999995;
    const double RadToDeg = 180.0 / FMath::PI;
    FRotator R;
    if (SingularityTest < -SingularityThreshold)
    {
        R.Pitch = -90.0;
        R.Yaw = std::atan2(YawY, YawX) * RadToDeg;
        // The sum of two angles can leave the half-turn range, so it is wrapped back.
        R.Roll = FRotator::NormalizeAxis(-R.Yaw - 2.0 * std::atan2(X, W) * RadToDeg);
    }
    else if (SingularityTest > SingularityThreshold)
    {
        R.Pitch = 90.0;
        R.Yaw = std::atan2(YawY, YawX) * RadToDeg;
        R.Roll = FRotator::NormalizeAxis(R.Yaw - 2.0 * std::atan2(X, W) * RadToDeg);
    }
    else
    {
        R.Pitch = FMath::Asin(2.0 * SingularityTest) * RadToDeg;
        R.Yaw = std::atan2(YawY, YawX) * RadToDeg;
        R.Roll = std::atan2(-2.0 * (W * X + Y * Z), 1.0 - 2.0 * (X * X + Y * Y)) * RadToDeg;
    }
    return R;
}

FVector FQuat::GetRotationAxis() const
{
    // For a unit quaternion this is the sine of the half angle. Max guards the root when rounding
    // puts W just above 1, and with almost no rotation the X axis is returned instead.
    const double S = std::sqrt(FMath::Max(1.0 - W * W, 0.0));
    if (S >= 0.0001)
    {
        return {X / S, Y / S, Z / S};
    }
    return {1.0, 0.0, 0.0};
}

double FQuat::AngularDistance(const FQuat& Q) const
{
    const double Inner = *this | Q;
    // Inner is the cosine of half the angle between the rotations, and 2c² - 1 turns it into the
    // cosine of the whole angle. Squaring also removes the sign.
    return FMath::Acos(2.0 * Inner * Inner - 1.0);
}

namespace
{
// The cross product with NormAB plus the dot product is a multiple of the half-angle quaternion,
// so normalising replaces any trigonometry. From (1, 0, 0) to (0, 1, 0) it is (0, 0, 1, 1) before
// scaling, a quarter turn about Z.
FQuat FindBetweenHelper(const FVector& A, const FVector& B, double NormAB)
{
    double W = NormAB + (A | B);
    FQuat Result;
    if (W >= 1e-6 * NormAB)
    {
        Result = FQuat(A.Y * B.Z - A.Z * B.Y, A.Z * B.X - A.X * B.Z, A.X * B.Y - A.Y * B.X, W);
    }
    else
    {
        // Opposite vectors: half a turn about any axis perpendicular to A.
        W = 0.0;
        // Choosing by the larger of X and Y keeps the perpendicular axis from being close to zero
        // length.
        Result = FMath::Abs(A.X) > FMath::Abs(A.Y) ? FQuat(-A.Z, 0.0, A.X, W) : FQuat(0.0, -A.Z, A.Y, W);
    }
    Result.Normalize();
    return Result;
}
} // namespace

// Both vectors must have unit length, which saves the square root that FindBetweenVectors needs.
FQuat FQuat::FindBetweenNormals(const FVector& A, const FVector& B)
{
    return FindBetweenHelper(A, B, 1.0);
}

FQuat FQuat::FindBetweenVectors(const FVector& A, const FVector& B)
{
    return FindBetweenHelper(A, B, std::sqrt(A.SizeSquared() * B.SizeSquared()));
}

FQuat FQuat::Slerp_NotNormalized(const FQuat& A, const FQuat& B, double Alpha)
{
    const double RawCosom = A | B;
    // The absolute value measures the angle to whichever of B and its negation is nearer; the sign
    // is put back on Scale1 below.
    const double Cosom = FMath::Abs(RawCosom);
    double Scale0, Scale1;
    if (Cosom < 0.9999)
    {
        const double Omega = std::acos(Cosom);
        const double InvSin = 1.0 / std::sin(Omega);
        Scale0 = std::sin((1.0 - Alpha) * Omega) * InvSin;
        Scale1 = std::sin(Alpha * Omega) * InvSin;
    }
    else
    {
        // Nearly the same rotation: a linear blend is accurate and avoids dividing by ~0.
        Scale0 = 1.0 - Alpha;
        Scale1 = Alpha;
    }
    // Take the shorter arc.
    Scale1 = RawCosom >= 0.0 ? Scale1 : -Scale1;
    return A * Scale0 + B * Scale1;
}

FQuat FQuat::Slerp(const FQuat& A, const FQuat& B, double Alpha)
{
    return Slerp_NotNormalized(A, B, Alpha).GetNormalized();
}

// Blends in a straight line and normalises, which is cheaper than Slerp but does not turn at an
// even rate between the ends.
FQuat FQuat::FastLerp(const FQuat& A, const FQuat& B, double Alpha)
{
    const double Bias = (A | B) >= 0.0 ? 1.0 : -1.0;
    return (B * (Alpha * Bias) + A * (1.0 - Alpha)).GetNormalized();
}
