#pragma once

#include "Core/Matrix.h"
#include "Core/Rotator.h"
#include "Core/Transform.h"
#include "Core/Vector.h"

#include <algorithm>
#include <cmath>

// Matrices for GL (column-major floats, column vectors) from the engine's row-vector matrices.
namespace RBLViewMath
{
// An engine matrix (P' = P * M) as a GL matrix (P' = M_gl * P): the same 16 numbers in order.
inline void ToGL(const FMatrix& M, float Out[16])
{
    for (int Row = 0; Row < 4; ++Row)
    {
        for (int Column = 0; Column < 4; ++Column)
        {
            Out[Row * 4 + Column] = static_cast<float>(M.M[Row][Column]);
        }
    }
}

inline void ToGL(const FTransform& T, float Out[16])
{
    ToGL(T.ToMatrixWithScale(), Out);
}

// The normal matrix (inverse transpose of the upper 3x3) of a GL model matrix, column-major.
inline void NormalMatrix(const float Model[16], float Out[9])
{
    // Upper 3x3 of the GL matrix: a[r][c] = Model[c*4 + r].
    double A[3][3];
    for (int R = 0; R < 3; ++R)
    {
        for (int C = 0; C < 3; ++C)
        {
            A[R][C] = Model[C * 4 + R];
        }
    }
    const double Det = A[0][0] * (A[1][1] * A[2][2] - A[1][2] * A[2][1]) -
                       A[0][1] * (A[1][0] * A[2][2] - A[1][2] * A[2][0]) +
                       A[0][2] * (A[1][0] * A[2][1] - A[1][1] * A[2][0]);
    const double InvDet = std::abs(Det) > 1e-20 ? 1.0 / Det : 0.0;
    // Inverse transpose = cofactor matrix / det.
    double Cof[3][3];
    Cof[0][0] = A[1][1] * A[2][2] - A[1][2] * A[2][1];
    Cof[0][1] = -(A[1][0] * A[2][2] - A[1][2] * A[2][0]);
    Cof[0][2] = A[1][0] * A[2][1] - A[1][1] * A[2][0];
    Cof[1][0] = -(A[0][1] * A[2][2] - A[0][2] * A[2][1]);
    Cof[1][1] = A[0][0] * A[2][2] - A[0][2] * A[2][0];
    Cof[1][2] = -(A[0][0] * A[2][1] - A[0][1] * A[2][0]);
    Cof[2][0] = A[0][1] * A[1][2] - A[0][2] * A[1][1];
    Cof[2][1] = -(A[0][0] * A[1][2] - A[0][2] * A[1][0]);
    Cof[2][2] = A[0][0] * A[1][1] - A[0][1] * A[1][0];
    for (int R = 0; R < 3; ++R)
    {
        for (int C = 0; C < 3; ++C)
        {
            Out[C * 3 + R] = static_cast<float>(Cof[R][C] * InvDet);
        }
    }
}

// out = a * b for GL column-major matrices.
inline void Multiply(const float A[16], const float B[16], float Out[16])
{
    float R[16];
    for (int Column = 0; Column < 4; ++Column)
    {
        for (int Row = 0; Row < 4; ++Row)
        {
            float Sum = 0.f;
            for (int K = 0; K < 4; ++K)
            {
                Sum += A[K * 4 + Row] * B[Column * 4 + K];
            }
            R[Column * 4 + Row] = Sum;
        }
    }
    for (int I = 0; I < 16; ++I)
    {
        Out[I] = R[I];
    }
}

// View (world to eye: x right, y up, looking down -z) from a location and the camera's axes.
inline void LookMatrix(const FVector& Eye, const FVector& Forward, const FVector& Right, const FVector& Up,
                       float Out[16])
{
    const FVector Axes[3] = {Right, Up, -Forward};
    for (int Row = 0; Row < 3; ++Row)
    {
        Out[0 * 4 + Row] = static_cast<float>(Axes[Row].X);
        Out[1 * 4 + Row] = static_cast<float>(Axes[Row].Y);
        Out[2 * 4 + Row] = static_cast<float>(Axes[Row].Z);
        Out[3 * 4 + Row] = static_cast<float>(-(Axes[Row] | Eye));
    }
    Out[3] = 0.f;
    Out[7] = 0.f;
    Out[11] = 0.f;
    Out[15] = 1.f;
}

// Perspective from the horizontal field of view (degrees); bFlipY for targets stored top row first.
inline void Perspective(float HorizontalFovDegrees, float Aspect, float Near, float Far, bool bFlipY, float Out[16])
{
    const double Half =
        std::clamp(static_cast<double>(HorizontalFovDegrees), 1.0, 170.0) * 0.5 * 3.14159265358979 / 180.0;
    const double TanX = std::tan(Half);
    const double TanY = TanX / std::max(static_cast<double>(Aspect), 1e-4);
    for (int I = 0; I < 16; ++I)
    {
        Out[I] = 0.f;
    }
    Out[0] = static_cast<float>(1.0 / TanX);
    Out[5] = static_cast<float>((bFlipY ? -1.0 : 1.0) / TanY);
    Out[10] = (Far + Near) / (Near - Far);
    Out[11] = -1.f;
    Out[14] = 2.f * Far * Near / (Near - Far);
}

// Off-centre perspective from the tangents of the four half-angles (left and down negative), as
// a headset eye's field of view gives them; bFlipY for targets stored top row first.
inline void PerspectiveOffCenter(float TanLeft, float TanRight, float TanUp, float TanDown, float Near, float Far,
                                 bool bFlipY, float Out[16])
{
    for (int I = 0; I < 16; ++I)
    {
        Out[I] = 0.f;
    }
    const double Width = std::max(static_cast<double>(TanRight) - TanLeft, 1e-6);
    const double Height = std::max(static_cast<double>(TanUp) - TanDown, 1e-6);
    const double FlipY = bFlipY ? -1.0 : 1.0;
    Out[0] = static_cast<float>(2.0 / Width);
    Out[8] = static_cast<float>((static_cast<double>(TanRight) + TanLeft) / Width);
    Out[5] = static_cast<float>(FlipY * 2.0 / Height);
    Out[9] = static_cast<float>(FlipY * (static_cast<double>(TanUp) + TanDown) / Height);
    Out[10] = (Far + Near) / (Near - Far);
    Out[11] = -1.f;
    Out[14] = 2.f * Far * Near / (Near - Far);
}

// Orthographic box (eye space) for the shadow map.
inline void Ortho(float Left, float Right, float Bottom, float Top, float Near, float Far, float Out[16])
{
    for (int I = 0; I < 16; ++I)
    {
        Out[I] = 0.f;
    }
    Out[0] = 2.f / (Right - Left);
    Out[5] = 2.f / (Top - Bottom);
    Out[10] = -2.f / (Far - Near);
    Out[12] = -(Right + Left) / (Right - Left);
    Out[13] = -(Top + Bottom) / (Top - Bottom);
    Out[14] = -(Far + Near) / (Far - Near);
    Out[15] = 1.f;
}
} // namespace RBLViewMath
