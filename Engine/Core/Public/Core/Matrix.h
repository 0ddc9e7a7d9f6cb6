#pragma once

#include "Core/Quat.h"
#include "Core/Rotator.h"
#include "Core/Vector.h"
#include "Core/Vector4.h"

#include <cstdint>

enum class EAxis : std::uint8_t
{
    None,
    X,
    Y,
    Z
};

// A 4x4 matrix for row vectors: P' = P * M. Rows 0..2 are the images of the X, Y and Z axes,
// row 3 the translation, so A * B applies A first.
struct FMatrix
{
    double M[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

    static const FMatrix Identity;

    constexpr FMatrix() = default;
    // Rows from three axes and an origin (last column 0, 0, 0, 1).
    constexpr FMatrix(const FVector& InX, const FVector& InY, const FVector& InZ, const FVector& InW)
        : M{{InX.X, InX.Y, InX.Z, 0.0},
            {InY.X, InY.Y, InY.Z, 0.0},
            {InZ.X, InZ.Y, InZ.Z, 0.0},
            {InW.X, InW.Y, InW.Z, 1.0}}
    {
    }
    constexpr FMatrix(const FVector4& InX, const FVector4& InY, const FVector4& InZ, const FVector4& InW)
        : M{{InX.X, InX.Y, InX.Z, InX.W},
            {InY.X, InY.Y, InY.Z, InY.W},
            {InZ.X, InZ.Y, InZ.Z, InZ.W},
            {InW.X, InW.Y, InW.Z, InW.W}}
    {
    }

    FMatrix operator*(const FMatrix& Other) const;
    bool operator==(const FMatrix& Other) const;
    bool operator!=(const FMatrix& Other) const { return !(*this == Other); }
    bool Equals(const FMatrix& Other, double Tolerance = FMath::KINDA_SMALL_NUMBER) const;

    // Point: rotation, scale and translation (no perspective divide).
    FVector TransformPosition(const FVector& V) const;
    // Direction: rotation and scale only.
    FVector TransformVector(const FVector& V) const;
    // Inverse of TransformPosition for a matrix with no shear; exact through the full inverse.
    FVector InverseTransformPosition(const FVector& V) const;
    FVector InverseTransformVector(const FVector& V) const;

    FMatrix GetTransposed() const;
    double Determinant() const;
    // Determinant of the upper 3x3.
    double RotDeterminant() const;
    // Full inverse; Identity when the matrix is singular.
    FMatrix Inverse() const;

    // Row I (0..2) as a vector; GetUnitAxis normalises it.
    FVector GetScaledAxis(EAxis Axis) const;
    FVector GetUnitAxis(EAxis Axis) const { return GetScaledAxis(Axis).GetSafeNormal(); }
    void SetAxis(int Index, const FVector& Axis);
    FVector GetOrigin() const { return {M[3][0], M[3][1], M[3][2]}; }
    void SetOrigin(const FVector& V)
    {
        M[3][0] = V.X;
        M[3][1] = V.Y;
        M[3][2] = V.Z;
    }

    // Length of each axis row (unsigned).
    FVector GetScaleVector(double Tolerance = FMath::SMALL_NUMBER) const;
    // Normalises the axis rows (rows shorter than Tolerance are left as they are).
    void RemoveScaling(double Tolerance = FMath::SMALL_NUMBER);
    FMatrix GetMatrixWithoutScale(double Tolerance = FMath::SMALL_NUMBER) const;

    FRotator Rotator() const;
    FQuat ToQuat() const { return FQuat(*this); }
};

inline constexpr FMatrix FMatrix::Identity{};

// Rotation matrices from a rotator, a quaternion or from axes. The MakeFrom functions build an
// orthonormal basis: the first axis is kept exactly, the second only fixes the plane.
struct FRotationMatrix : FMatrix
{
    explicit FRotationMatrix(const FRotator& Rot);

    static FMatrix Make(const FQuat& Q);
    // X along XAxis; Z taken from world up (world X when XAxis is nearly vertical).
    static FMatrix MakeFromX(const FVector& XAxis);
    static FMatrix MakeFromZ(const FVector& ZAxis);
    static FMatrix MakeFromXY(const FVector& XAxis, const FVector& YAxis);
    static FMatrix MakeFromXZ(const FVector& XAxis, const FVector& ZAxis);
    static FMatrix MakeFromZX(const FVector& ZAxis, const FVector& XAxis);
};

// Rotation from a rotator followed by a translation.
struct FRotationTranslationMatrix : FMatrix
{
    FRotationTranslationMatrix(const FRotator& Rot, const FVector& Origin);
};

// Rotation from a quaternion followed by a translation.
struct FQuatRotationTranslationMatrix : FMatrix
{
    FQuatRotationTranslationMatrix(const FQuat& Q, const FVector& Origin);
};

// A scale matrix (uniform or per axis).
struct FScaleMatrix : FMatrix
{
    explicit FScaleMatrix(double Scale);
    explicit FScaleMatrix(const FVector& Scale);
};

// A translation matrix.
struct FTranslationMatrix : FMatrix
{
    explicit FTranslationMatrix(const FVector& Delta);
};
