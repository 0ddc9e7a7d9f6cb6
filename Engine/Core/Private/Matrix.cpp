/*
 * Implements 4x4 matrices for row vectors: rows 0 to 2 hold the axes and row 3 the translation,
 * and a point is multiplied from the left. The transform, inverse and scale functions work
 * directly on that layout. The derived types fill it from rotators, quaternions, axis directions,
 * scales or offsets. Rotator goes the other way and builds an FRotationMatrix itself to find the
 * roll, so the sign conventions of the two must change together.
 */
#include "Core/Matrix.h"
#include "Core/Check.h"

// With row vectors, the product applies this matrix first and Other second; swapping the operands
// changes the result. Writing to a separate R keeps both inputs intact, even when a matrix is
// multiplied by itself.
FMatrix FMatrix::operator*(const FMatrix& Other) const
{
    FMatrix R;
    for (int I = 0; I < 4; ++I)
    {
        for (int J = 0; J < 4; ++J)
        {
            R.M[I][J] =
                M[I][0] * Other.M[0][J] + M[I][1] * Other.M[1][J] + M[I][2] * Other.M[2][J] + M[I][3] * Other.M[3][J];
        }
    }
    return R;
}

bool FMatrix::operator==(const FMatrix& Other) const
{
    for (int I = 0; I < 4; ++I)
    {
        for (int J = 0; J < 4; ++J)
        {
            // Exact comparison, so rounding differences count; Equals takes a tolerance instead.
            if (M[I][J] != Other.M[I][J])
            {
                return false;
            }
        }
    }
    return true;
}

bool FMatrix::Equals(const FMatrix& Other, double Tolerance) const
{
    for (int I = 0; I < 4; ++I)
    {
        for (int J = 0; J < 4; ++J)
        {
            if (FMath::Abs(M[I][J] - Other.M[I][J]) > Tolerance)
            {
                return false;
            }
        }
    }
    return true;
}

// Treats V as having a fourth component of 1, which adds row 3. Column 3 is not read, so there is
// no perspective divide.
FVector FMatrix::TransformPosition(const FVector& V) const
{
    return {V.X * M[0][0] + V.Y * M[1][0] + V.Z * M[2][0] + M[3][0],
            V.X * M[0][1] + V.Y * M[1][1] + V.Z * M[2][1] + M[3][1],
            V.X * M[0][2] + V.Y * M[1][2] + V.Z * M[2][2] + M[3][2]};
}

// Leaves row 3 out, so translation does not affect directions, while scale still does.
FVector FMatrix::TransformVector(const FVector& V) const
{
    return {V.X * M[0][0] + V.Y * M[1][0] + V.Z * M[2][0], V.X * M[0][1] + V.Y * M[1][1] + V.Z * M[2][1],
            V.X * M[0][2] + V.Y * M[1][2] + V.Z * M[2][2]};
}

FVector FMatrix::InverseTransformPosition(const FVector& V) const
{
    // Inverts the matrix on each call; for many points it is cheaper to keep the result of
    // Inverse. A singular matrix returns V unchanged, because Inverse then yields Identity.
    return Inverse().TransformPosition(V);
}

FVector FMatrix::InverseTransformVector(const FVector& V) const
{
    return Inverse().TransformVector(V);
}

FMatrix FMatrix::GetTransposed() const
{
    FMatrix R;
    for (int I = 0; I < 4; ++I)
    {
        for (int J = 0; J < 4; ++J)
        {
            R.M[I][J] = M[J][I];
        }
    }
    return R;
}

namespace
{
// Takes the entries row by row.
double Det3(double A, double B, double C, double D, double E, double F, double G, double H, double I)
{
    return A * (E * I - F * H) - B * (D * I - F * G) + C * (D * H - E * G);
}
} // namespace

// Covers the three axis rows. The sign turns negative when the axes are mirrored: a scale of (-1,
// 1, 1) gives -1.
double FMatrix::RotDeterminant() const
{
    return Det3(M[0][0], M[0][1], M[0][2], M[1][0], M[1][1], M[1][2], M[2][0], M[2][1], M[2][2]);
}

double FMatrix::Determinant() const
{
    // Expansion along the first row.
    double Result = 0.0;
    for (int C = 0; C < 4; ++C)
    {
        // Collects the nine entries outside row 0 and column C, in the row order Det3 expects.
        double Sub[9];
        int K = 0;
        for (int R = 1; R < 4; ++R)
        {
            for (int CC = 0; CC < 4; ++CC)
            {
                if (CC != C)
                {
                    Sub[K++] = M[R][CC];
                }
            }
        }
        const double Minor = Det3(Sub[0], Sub[1], Sub[2], Sub[3], Sub[4], Sub[5], Sub[6], Sub[7], Sub[8]);
        Result += ((C & 1) ? -1.0 : 1.0) * M[0][C] * Minor;
    }
    return Result;
}

FMatrix FMatrix::Inverse() const
{
    // Gauss-Jordan elimination with partial pivoting.
    double A[4][8];
    // The left half starts as this matrix and the right half as identity. Row operations that turn
    // the left into identity turn the right into the inverse.
    for (int I = 0; I < 4; ++I)
    {
        for (int J = 0; J < 4; ++J)
        {
            A[I][J] = M[I][J];
            A[I][J + 4] = I == J ? 1.0 : 0.0;
        }
    }
    for (int Col = 0; Col < 4; ++Col)
    {
        int Pivot = Col;
        for (int R = Col + 1; R < 4; ++R)
        {
            // Taking the largest entry in the column limits rounding error and copes with a zero
            // on the diagonal, as in a matrix that swaps two axes.
            if (FMath::Abs(A[R][Col]) > FMath::Abs(A[Pivot][Col]))
            {
                Pivot = R;
            }
        }
        // No usable pivot means the matrix is singular, for instance with one axis scaled to 0.
        // Identity is returned without any signal, so a caller cannot tell this from a real
        // result.
        if (FMath::Abs(A[Pivot][Col]) < 1e-300)
        {
            return Identity;
        }
        if (Pivot != Col)
        {
            for (int J = 0; J < 8; ++J)
            {
                const double T = A[Col][J];
                A[Col][J] = A[Pivot][J];
                A[Pivot][J] = T;
            }
        }
        // Copied before the loop, which overwrites the pivot itself with 1.
        const double Inv = 1.0 / A[Col][Col];
        for (int J = 0; J < 8; ++J)
        {
            A[Col][J] *= Inv;
        }
        for (int R = 0; R < 4; ++R)
        {
            if (R != Col && A[R][Col] != 0.0)
            {
                // Saved first, since the loop sets A[R][Col] to zero while later columns still
                // need the factor.
                const double F = A[R][Col];
                for (int J = 0; J < 8; ++J)
                {
                    A[R][J] -= F * A[Col][J];
                }
            }
        }
    }
    FMatrix Result;
    for (int I = 0; I < 4; ++I)
    {
        for (int J = 0; J < 4; ++J)
        {
            Result.M[I][J] = A[I][J + 4];
        }
    }
    return Result;
}

FVector FMatrix::GetScaledAxis(EAxis Axis) const
{
    switch (Axis)
    {
    case EAxis::X:
        return {M[0][0], M[0][1], M[0][2]};
    case EAxis::Y:
        return {M[1][0], M[1][1], M[1][2]};
    case EAxis::Z:
        return {M[2][0], M[2][1], M[2][2]};
    default:
        return FVector::ZeroVector;
    }
}

void FMatrix::SetAxis(int Index, const FVector& Axis)
{
    // Index 3 is allowed and sets the translation row. The fourth column stays as it was.
    RBL_CHECK(Index >= 0 && Index < 4);
    M[Index][0] = Axis.X;
    M[Index][1] = Axis.Y;
    M[Index][2] = Axis.Z;
}

FVector FMatrix::GetScaleVector(double Tolerance) const
{
    FVector Scale;
    for (int I = 0; I < 3; ++I)
    {
        // Tolerance is compared with the squared length. A row of (3, 4, 0) gives 25 and so a
        // scale of 5. Lengths carry no sign, so mirroring is not reported.
        const double SquareSum = M[I][0] * M[I][0] + M[I][1] * M[I][1] + M[I][2] * M[I][2];
        Scale[I] = SquareSum > Tolerance ? std::sqrt(SquareSum) : 0.0;
    }
    return Scale;
}

void FMatrix::RemoveScaling(double Tolerance)
{
    for (int I = 0; I < 3; ++I)
    {
        const double SquareSum = M[I][0] * M[I][0] + M[I][1] * M[I][1] + M[I][2] * M[I][2];
        // Rows at or below the tolerance are left untouched, which avoids dividing by almost zero.
        if (SquareSum > Tolerance)
        {
            const double Scale = 1.0 / std::sqrt(SquareSum);
            M[I][0] *= Scale;
            M[I][1] *= Scale;
            M[I][2] *= Scale;
        }
    }
}

FMatrix FMatrix::GetMatrixWithoutScale(double Tolerance) const
{
    FMatrix R = *this;
    R.RemoveScaling(Tolerance);
    return R;
}

FRotator FMatrix::Rotator() const
{
    const FVector XAxis = GetScaledAxis(EAxis::X);
    const FVector YAxis = GetScaledAxis(EAxis::Y);
    const FVector ZAxis = GetScaledAxis(EAxis::Z);
    const double RadToDeg = 180.0 / FMath::PI;
    // Pitch is the elevation of the X axis above the horizontal plane and yaw is its heading: an X
    // axis of (0, 1, 0) gives pitch 0 and yaw 90. Roll stays 0 for now because the next step needs
    // the unrolled frame.
    FRotator R(std::atan2(XAxis.Z, std::sqrt(XAxis.X * XAxis.X + XAxis.Y * XAxis.Y)) * RadToDeg,
               std::atan2(XAxis.Y, XAxis.X) * RadToDeg, 0.0);
    // Roll from where the Y axis of the unrolled frame would be.
    const FVector SYAxis = FRotationMatrix(R).GetScaledAxis(EAxis::Y);
    // Against the unrolled Y axis, the Z axis gives the sine of the roll and the Y axis its
    // cosine.
    R.Roll = std::atan2(ZAxis | SYAxis, YAxis | SYAxis) * RadToDeg;
    return R;
}

// ---- rotation matrices ----

FRotationMatrix::FRotationMatrix(const FRotator& Rot)
{
    // Whole turns are removed in degrees, where 360 is exact, before converting to radians.
    const double P = FMath::DegreesToRadians(std::fmod(Rot.Pitch, 360.0));
    const double Y = FMath::DegreesToRadians(std::fmod(Rot.Yaw, 360.0));
    const double R = FMath::DegreesToRadians(std::fmod(Rot.Roll, 360.0));
    const double SP = std::sin(P), CP = std::cos(P);
    const double SY = std::sin(Y), CY = std::cos(Y);
    const double SR = std::sin(R), CR = std::cos(R);
    // Rows are the rotated axes. A yaw of 90 alone turns X into (0, 1, 0) and Y into (-1, 0, 0); a
    // positive pitch tilts X towards +Z.
    M[0][0] = CP * CY;
    M[0][1] = CP * SY;
    M[0][2] = SP;
    M[0][3] = 0.0;
    M[1][0] = SR * SP * CY - CR * SY;
    M[1][1] = SR * SP * SY + CR * CY;
    M[1][2] = -SR * CP;
    M[1][3] = 0.0;
    M[2][0] = -(CR * SP * CY + SR * SY);
    M[2][1] = CY * SR - CR * SP * SY;
    M[2][2] = CR * CP;
    M[2][3] = 0.0;
    M[3][0] = 0.0;
    M[3][1] = 0.0;
    M[3][2] = 0.0;
    M[3][3] = 1.0;
}

FMatrix FRotationMatrix::Make(const FQuat& Q)
{
    return FQuatRotationTranslationMatrix(Q, FVector::ZeroVector);
}

namespace
{
// A helper axis that is not parallel to Dir: world up, or world X when Dir is nearly vertical.
FVector PickUp(const FVector& Dir)
{
    return FMath::Abs(Dir.Z) < (1.0 - FMath::KINDA_SMALL_NUMBER) ? FVector(0.0, 0.0, 1.0) : FVector(1.0, 0.0, 0.0);
}

// The second axis, replaced by a helper axis when it is parallel to the first.
FVector SecondAxis(const FVector& First, const FVector& Second)
{
    const FVector Norm = Second.GetSafeNormal();
    // Both vectors have unit length, so a dot product near 1 or -1 means they are parallel or
    // opposite. A cross product with such an axis, or with a zero one, would vanish and leave no
    // direction for the third axis.
    if (FMath::IsNearlyEqual(FMath::Abs(First | Norm), 1.0, FMath::KINDA_SMALL_NUMBER) || Norm.IsZero())
    {
        return PickUp(First);
    }
    return Norm;
}
} // namespace

FMatrix FRotationMatrix::MakeFromX(const FVector& XAxis)
{
    const FVector NewX = XAxis.GetSafeNormal();
    // Crossing in this order makes X = (1, 0, 0) produce the identity rotation. NewZ then needs no
    // normalising, being the cross product of two perpendicular unit vectors.
    const FVector NewY = (PickUp(NewX) ^ NewX).GetSafeNormal();
    const FVector NewZ = NewX ^ NewY;
    return FMatrix(NewX, NewY, NewZ, FVector::ZeroVector);
}

FMatrix FRotationMatrix::MakeFromZ(const FVector& ZAxis)
{
    const FVector NewZ = ZAxis.GetSafeNormal();
    const FVector NewY = (NewZ ^ PickUp(NewZ)).GetSafeNormal();
    const FVector NewX = NewY ^ NewZ;
    return FMatrix(NewX, NewY, NewZ, FVector::ZeroVector);
}

FMatrix FRotationMatrix::MakeFromXY(const FVector& XAxis, const FVector& YAxis)
{
    const FVector NewX = XAxis.GetSafeNormal();
    const FVector Norm = SecondAxis(NewX, YAxis);
    const FVector NewZ = (NewX ^ Norm).GetSafeNormal();
    // X keeps its direction and the second axis is recomputed at a right angle to it, so YAxis
    // merely picks the plane. X = (1, 0, 0) with Y = (1, 1, 0) gives Y = (0, 1, 0).
    const FVector NewY = NewZ ^ NewX;
    return FMatrix(NewX, NewY, NewZ, FVector::ZeroVector);
}

FMatrix FRotationMatrix::MakeFromXZ(const FVector& XAxis, const FVector& ZAxis)
{
    const FVector NewX = XAxis.GetSafeNormal();
    const FVector Norm = SecondAxis(NewX, ZAxis);
    const FVector NewY = (Norm ^ NewX).GetSafeNormal();
    const FVector NewZ = NewX ^ NewY;
    return FMatrix(NewX, NewY, NewZ, FVector::ZeroVector);
}

// Z keeps its exact direction here and X is adjusted, the reverse of MakeFromXZ. The two differ
// when the inputs are not perpendicular.
FMatrix FRotationMatrix::MakeFromZX(const FVector& ZAxis, const FVector& XAxis)
{
    const FVector NewZ = ZAxis.GetSafeNormal();
    const FVector Norm = SecondAxis(NewZ, XAxis);
    const FVector NewY = (NewZ ^ Norm).GetSafeNormal();
    const FVector NewX = NewY ^ NewZ;
    return FMatrix(NewX, NewY, NewZ, FVector::ZeroVector);
}

FRotationTranslationMatrix::FRotationTranslationMatrix(const FRotator& Rot, const FVector& Origin)
{
    // Assigning through the base replaces the whole matrix, including row 3, so the origin has to
    // be set afterwards.
    static_cast<FMatrix&>(*this) = FRotationMatrix(Rot);
    SetOrigin(Origin);
}

FQuatRotationTranslationMatrix::FQuatRotationTranslationMatrix(const FQuat& Q, const FVector& Origin)
{
    // Expects a unit quaternion; other lengths would distort the axes. For a quarter turn about Z,
    // with Z and W both the square root of 0.5, ZZ and WZ are 1, so the X row becomes (0, 1, 0),
    // matching a yaw of 90.
    const double X2 = Q.X + Q.X, Y2 = Q.Y + Q.Y, Z2 = Q.Z + Q.Z;
    const double XX = Q.X * X2, XY = Q.X * Y2, XZ = Q.X * Z2;
    const double YY = Q.Y * Y2, YZ = Q.Y * Z2, ZZ = Q.Z * Z2;
    const double WX = Q.W * X2, WY = Q.W * Y2, WZ = Q.W * Z2;
    M[0][0] = 1.0 - (YY + ZZ);
    M[0][1] = XY + WZ;
    M[0][2] = XZ - WY;
    M[0][3] = 0.0;
    M[1][0] = XY - WZ;
    M[1][1] = 1.0 - (XX + ZZ);
    M[1][2] = YZ + WX;
    M[1][3] = 0.0;
    M[2][0] = XZ + WY;
    M[2][1] = YZ - WX;
    M[2][2] = 1.0 - (XX + YY);
    M[2][3] = 0.0;
    M[3][0] = Origin.X;
    M[3][1] = Origin.Y;
    M[3][2] = Origin.Z;
    M[3][3] = 1.0;
}

FScaleMatrix::FScaleMatrix(double Scale) : FScaleMatrix(FVector(Scale)) {}

FScaleMatrix::FScaleMatrix(const FVector& Scale)
{
    // Writes three diagonal entries and leaves the others as the base constructor set them.
    M[0][0] = Scale.X;
    M[1][1] = Scale.Y;
    M[2][2] = Scale.Z;
}

FTranslationMatrix::FTranslationMatrix(const FVector& Delta)
{
    SetOrigin(Delta);
}
