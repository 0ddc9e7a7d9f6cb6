/*
 * Builds, inverts, compares and blends transforms held as a rotation, a translation and a per-axis
 * scale. A point is scaled first, then rotated, then moved, and the inverse methods undo those
 * steps in reverse. Relative transforms normally combine the three parts directly, but a negative
 * scale on either side sends the work through matrices, and FromMatrixWithDesiredScale then splits
 * the product again using the scale its caller worked out.
 */
#include "Core/Transform.h"

#include "Core/Matrix.h"

namespace
{
bool AnyNegative(const FVector& A, const FVector& B)
{
    return A.X < 0.0 || A.Y < 0.0 || A.Z < 0.0 || B.X < 0.0 || B.Y < 0.0 || B.Z < 0.0;
}

// Rotation and translation from M, with DesiredScale as the scale: the axis rows are normalised and
// flipped by the signs of DesiredScale, which leaves a proper rotation whenever M = scale * rotation.
FTransform FromMatrixWithDesiredScale(FMatrix M, const FVector& DesiredScale)
{
    M.RemoveScaling();
    // Normalising a row keeps its direction, so a mirrored axis still points backwards here. With
    // a scale of (-2, 1, 1), row 0 is minus the rotated X axis, and multiplying by the sign -1
    // turns it back before the quaternion is built.
    const FVector Sign = DesiredScale.GetSignVector();
    M.SetAxis(0, M.GetScaledAxis(EAxis::X) * Sign.X);
    M.SetAxis(1, M.GetScaledAxis(EAxis::Y) * Sign.Y);
    M.SetAxis(2, M.GetScaledAxis(EAxis::Z) * Sign.Z);
    FQuat Rotation(M);
    Rotation.Normalize();
    return FTransform(Rotation, M.GetOrigin(), DesiredScale);
}
} // namespace

FTransform::FTransform(const FRotator& InRotation) : Rotation(InRotation.Quaternion()) {}

FTransform::FTransform(const FRotator& InRotation, const FVector& InTranslation, const FVector& InScale3D)
    : Rotation(InRotation.Quaternion()), Translation(InTranslation), Scale3D(InScale3D)
{
}

// A quaternion cannot hold a reflection, so a mirror has to move into the scale before the
// rotation is read. The matrix does not tell which axis was mirrored: one made with scale (1, -1,
// 1) comes back with X negative and a different rotation, yet describes the same mapping.
FTransform::FTransform(const FMatrix& InMatrix)
{
    FMatrix M = InMatrix;
    Scale3D = M.GetScaleVector();
    M.RemoveScaling();
    if (InMatrix.RotDeterminant() < 0.0)
    {
        // A mirror: carry it as a negative X scale.
        Scale3D.X = -Scale3D.X;
        M.SetAxis(0, -M.GetScaledAxis(EAxis::X));
    }
    Rotation = FQuat(M);
    Rotation.Normalize();
    Translation = InMatrix.GetOrigin();
}

// The scales are multiplied per axis to fix the signs of the result, which the matrix product
// alone could not tell.
FTransform FTransform::MultiplyMirrored(const FTransform& B) const
{
    return FromMatrixWithDesiredScale(ToMatrixWithScale() * B.ToMatrixWithScale(), Scale3D * B.Scale3D);
}

bool FTransform::Equals(const FTransform& Other, double Tolerance) const
{
    return Rotation.Equals(Other.Rotation, Tolerance) && Translation.Equals(Other.Translation, Tolerance) &&
           Scale3D.Equals(Other.Scale3D, Tolerance);
}

FVector FTransform::GetSafeScaleReciprocal(const FVector& Scale, double Tolerance)
{
    // A scale near zero gives 0 instead of a huge or infinite factor, so a flattened axis stays
    // flat: (2, 0, 4) gives (0.5, 0, 0.25).
    auto Recip = [Tolerance](double S) { return FMath::Abs(S) <= Tolerance ? 0.0 : 1.0 / S; };
    return {Recip(Scale.X), Recip(Scale.Y), Recip(Scale.Z)};
}

FTransform FTransform::GetRelativeTransform(const FTransform& Other) const
{
    const FVector RecipScale = GetSafeScaleReciprocal(Other.Scale3D);
    if (AnyNegative(Scale3D, Other.Scale3D))
    {
        return FromMatrixWithDesiredScale(ToMatrixWithScale() * Other.ToMatrixWithScale().Inverse(),
                                          Scale3D * RecipScale);
    }
    const FQuat InvRotation = Other.Rotation.Inverse();
    FTransform Result;
    Result.Scale3D = Scale3D * RecipScale;
    Result.Rotation = InvRotation * Rotation;
    // Undoes the translation of Other, then its rotation, then its scale. Without rotation, X = 10
    // relative to an Other at X = 4 with scale 2 gives (10 - 4) * 0.5 = 3.
    Result.Translation = InvRotation.RotateVector(Translation - Other.Translation) * RecipScale;
    return Result;
}

FTransform FTransform::Inverse() const
{
    return FTransform::Identity.GetRelativeTransform(*this);
}

FVector FTransform::InverseTransformPosition(const FVector& V) const
{
    return Rotation.UnrotateVector(V - Translation) * GetSafeScaleReciprocal(Scale3D);
}

FVector FTransform::InverseTransformPositionNoScale(const FVector& V) const
{
    return Rotation.UnrotateVector(V - Translation);
}

FVector FTransform::InverseTransformVector(const FVector& V) const
{
    // A direction has no position, so Translation plays no part here.
    return Rotation.UnrotateVector(V) * GetSafeScaleReciprocal(Scale3D);
}

void FTransform::Blend(const FTransform& A, const FTransform& B, double Alpha)
{
    // Close to either end the input is copied whole, so the ends are exact and an Alpha outside
    // 0..1 does not extrapolate.
    const double Threshold = 0.00001;
    if (Alpha <= Threshold)
    {
        *this = A;
    }
    else if (Alpha >= 1.0 - Threshold)
    {
        *this = B;
    }
    else
    {
        Rotation = FQuat::FastLerp(A.Rotation, B.Rotation, Alpha);
        Translation = FMath::Lerp(A.Translation, B.Translation, Alpha);
        Scale3D = FMath::Lerp(A.Scale3D, B.Scale3D, Alpha);
    }
}

FMatrix FTransform::ToMatrixWithScale() const
{
    FMatrix M = FQuatRotationTranslationMatrix(Rotation, Translation);
    // Each of the first three rows is an axis; scaling rows applies the scale before the rotation
    // and leaves the translation unscaled.
    for (int I = 0; I < 3; ++I)
    {
        M.M[0][I] *= Scale3D.X;
        M.M[1][I] *= Scale3D.Y;
        M.M[2][I] *= Scale3D.Z;
    }
    return M;
}
