#pragma once

#include "Core/Quat.h"
#include "Core/Rotator.h"
#include "Core/Vector.h"

struct FMatrix;

// Scale, then rotation, then translation: P' = Rotation(Scale3D * P) + Translation.
// A * B applies A first, then B (A is a child's relative transform, B its parent's world transform).
// Non-uniform scale under a rotation cannot always be expressed exactly by this form; the inverse
// queries (InverseTransformPosition, ...) are exact in every case.
struct FTransform
{
    FQuat Rotation = FQuat::Identity;
    FVector Translation = FVector::ZeroVector;
    FVector Scale3D = FVector::OneVector;

    static const FTransform Identity;

    constexpr FTransform() = default;
    constexpr explicit FTransform(const FVector& InTranslation) : Translation(InTranslation) {}
    constexpr explicit FTransform(const FQuat& InRotation) : Rotation(InRotation) {}
    explicit FTransform(const FRotator& InRotation);
    constexpr FTransform(const FQuat& InRotation, const FVector& InTranslation,
                         const FVector& InScale3D = FVector::OneVector)
        : Rotation(InRotation), Translation(InTranslation), Scale3D(InScale3D)
    {
    }
    FTransform(const FRotator& InRotation, const FVector& InTranslation, const FVector& InScale3D = FVector::OneVector);
    // From a matrix of rotation, scale and translation; a mirrored matrix gets a negative X scale.
    explicit FTransform(const FMatrix& M);

    // A * B: A applied first, then B. Negative scales compose through matrices so mirrors stay exact.
    FTransform operator*(const FTransform& Other) const
    {
        if (Scale3D.X < 0.0 || Scale3D.Y < 0.0 || Scale3D.Z < 0.0 || Other.Scale3D.X < 0.0 || Other.Scale3D.Y < 0.0 ||
            Other.Scale3D.Z < 0.0)
        {
            return MultiplyMirrored(Other);
        }
        FTransform Result;
        Result.Rotation = Other.Rotation * Rotation;
        Result.Scale3D = Scale3D * Other.Scale3D;
        Result.Translation = Other.Rotation.RotateVector(Other.Scale3D * Translation) + Other.Translation;
        return Result;
    }

    // Rotation, translation and scale each within its tolerance.
    bool Equals(const FTransform& Other, double Tolerance = FMath::KINDA_SMALL_NUMBER) const;

    // The transform that undoes this one. Exact for uniform (also negative) scale and for scale along
    // axes the rotation keeps; the translation is always exact. Zero scale axes invert to 0.
    FTransform Inverse() const;
    // This transform expressed in Other's space (*this * Other.Inverse()). The translation is exact;
    // negative scales go through matrices so mirrors stay exact.
    FTransform GetRelativeTransform(const FTransform& Other) const;

    FVector TransformPosition(const FVector& V) const { return Rotation.RotateVector(Scale3D * V) + Translation; }
    FVector TransformPositionNoScale(const FVector& V) const { return Rotation.RotateVector(V) + Translation; }
    FVector TransformVector(const FVector& V) const { return Rotation.RotateVector(Scale3D * V); }
    // Scale axes at or below SMALL_NUMBER in magnitude give 0.
    FVector InverseTransformPosition(const FVector& V) const;
    FVector InverseTransformPositionNoScale(const FVector& V) const;
    FVector InverseTransformVector(const FVector& V) const;
    FQuat TransformRotation(const FQuat& Q) const { return Rotation * Q; }
    FQuat InverseTransformRotation(const FQuat& Q) const { return Rotation.Inverse() * Q; }

    // Linear blend of translation and scale, normalised shortest-arc blend of rotation; A below an
    // alpha of 1e-5, B above 1 - 1e-5.
    void Blend(const FTransform& A, const FTransform& B, double Alpha);
    static FTransform BlendTransforms(const FTransform& A, const FTransform& B, double Alpha)
    {
        FTransform Out;
        Out.Blend(A, B, Alpha);
        return Out;
    }

    FMatrix ToMatrixWithScale() const;
    // Reciprocal per axis; axes with magnitude at or below Tolerance become 0.
    static FVector GetSafeScaleReciprocal(const FVector& Scale, double Tolerance = FMath::SMALL_NUMBER);

    FVector GetLocation() const { return Translation; }
    FVector GetTranslation() const { return Translation; }
    FQuat GetRotation() const { return Rotation; }
    FRotator Rotator() const { return Rotation.Rotator(); }
    FVector GetScale3D() const { return Scale3D; }
    // World unit axis of this transform's X, Y or Z.
    FVector GetUnitAxisX() const { return Rotation.GetAxisX(); }
    FVector GetUnitAxisY() const { return Rotation.GetAxisY(); }
    FVector GetUnitAxisZ() const { return Rotation.GetAxisZ(); }
    double GetMaximumAxisScale() const { return Scale3D.GetAbsMax(); }

    void SetLocation(const FVector& V) { Translation = V; }
    void SetTranslation(const FVector& V) { Translation = V; }
    void SetRotation(const FQuat& Q) { Rotation = Q; }
    void SetScale3D(const FVector& S) { Scale3D = S; }
    void AddToTranslation(const FVector& V) { Translation += V; }

private:
    // A * B through matrices, for negative scales.
    FTransform MultiplyMirrored(const FTransform& Other) const;
};

inline constexpr FTransform FTransform::Identity{};
