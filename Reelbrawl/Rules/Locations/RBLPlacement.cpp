/*
 * Measures floor boxes, segments and points against each other for plan placement, and looks up
 * doorway sizes by kind. Yaws are first folded into half a turn, because a box turned by 180
 * degrees covers the same floor. The box and segment tests count contact as a hit, and everything
 * works on plain arguments without shared state.
 */
#include "Locations/RBLPlacement.h"

#include "Core/Box.h"
#include "Core/StringUtil.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
std::int32_t YawMod180(std::int32_t Yaw)
{
    // Also folds negative yaws: -90 leaves a remainder of -90, which becomes 90.
    return ((Yaw % 180) + 180) % 180;
}

struct FDoorSize
{
    const char* Kind;
    std::int32_t Width;
    std::int32_t Height;
};

constexpr FDoorSize DoorSizes[] = {
    {"Door_Roller", 240, 290}, {"Gate", 240, 260}, {"Ramp", 240, 260},   {"Lift", 150, 230},    {"Stairwell", 140, 230},
    {"Window", 130, 190},      {"Vent", 110, 120}, {"Stairs", 150, 230}, {"Gangway", 140, 230}, {"Ladder", 140, 230},
};

const FDoorSize* FindDoorSize(std::string_view Kind)
{
    for (const FDoorSize& Row : DoorSizes)
    {
        if (FStringUtil::EqualsIgnoreCase(Kind, Row.Kind))
        {
            return &Row;
        }
    }
    return nullptr;
}
} // namespace

FRBLFloorBox RBLFootprintBox(const FVector& At, const FVector& Size, std::int32_t Yaw)
{
    const std::int32_t W = YawMod180(Yaw);
    double HalfX = Size.X / 2.0;
    double HalfY = Size.Y / 2.0;
    if (W == 90)
    {
        std::swap(HalfX, HalfY);
    }
    else if (W != 0)
    {
        // The half diagonal reaches every corner at any angle, so the box may be too large but
        // never too small: a 60 x 80 piece gets 50 on both axes.
        const double HalfDiagonal = std::sqrt(HalfX * HalfX + HalfY * HalfY);
        HalfX = HalfDiagonal;
        HalfY = HalfDiagonal;
    }
    return {static_cast<float>(At.X - HalfX), static_cast<float>(At.Y - HalfY), static_cast<float>(At.X + HalfX),
            static_cast<float>(At.Y + HalfY)};
}

bool RBLSegmentHitsBox(const FVector& A, const FVector& B, const FRBLFloorBox& Box)
{
    // Parametric clip of A + t (B - A), t in 0..1, against low x, high x, low y, high y.
    double Enter = 0.0;
    double Leave = 1.0;
    // P is the movement towards one side and Q the room left before it. A negative P is entering
    // and raises Enter, a positive P is leaving and lowers Leave; the segment misses once the two
    // cross.
    auto Clip = [&Enter, &Leave](double P, double Q)
    {
        // Handled apart because a segment that does not move along this axis would divide by zero
        // below.
        if (std::abs(P) < 1e-8)
        {
            return Q >= 0.0; // parallel to this side: inside or not
        }
        const double R = Q / P;
        if (P < 0.0)
        {
            // The comparison is strict, so a segment touching just a corner, where Enter equals
            // Leave, still hits.
            if (R > Leave)
            {
                return false;
            }
            Enter = std::max(Enter, R);
        }
        else
        {
            if (R < Enter)
            {
                return false;
            }
            Leave = std::min(Leave, R);
        }
        return true;
    };
    const double Dx = B.X - A.X;
    const double Dy = B.Y - A.Y;
    // From (0,0) to (10,0) against x 4..6, y -1..1: Enter becomes 0.4, Leave 0.6, and both y sides
    // pass as parallel and inside, so it hits.
    return Clip(-Dx, A.X - Box.MinX) && Clip(Dx, Box.MaxX - A.X) && Clip(-Dy, A.Y - Box.MinY) &&
           Clip(Dy, Box.MaxY - A.Y);
}

bool RBLSegmentHitsPieceBox(const FVector& A, const FVector& B, const FVector& Center, const FVector& Size,
                            std::int32_t Yaw, float Inset)
{
    // Without the floor at 0, an inset larger than a half size would turn the box inside out;
    // instead it shrinks to a plane through the centre.
    double Half[3] = {std::max(0.0, Size.X / 2.0 - Inset), std::max(0.0, Size.Y / 2.0 - Inset),
                      std::max(0.0, Size.Z / 2.0 - Inset)};
    if (YawMod180(Yaw) == 90)
    {
        std::swap(Half[0], Half[1]);
    }
    const FVector Extent(Half[0], Half[1], Half[2]);
    return FBox(Center - Extent, Center + Extent).IntersectsSegment(A, B, 1e-6);
}

float RBLDistanceToSegment(const FVector& P, const FVector& A, const FVector& B)
{
    const float Dx = static_cast<float>(B.X - A.X);
    const float Dy = static_cast<float>(B.Y - A.Y);
    const float Px = static_cast<float>(P.X - A.X);
    const float Py = static_cast<float>(P.Y - A.Y);
    const float LengthSquared = Dx * Dx + Dy * Dy;
    float T = 0.0f;
    // Guards the division; for a shorter segment T stays 0 and the distance is taken to A.
    if (LengthSquared > 1.0f)
    {
        // Clamping the projection to 0..1 makes points beyond either end measure to that end, not
        // to the endless line.
        T = std::min((Px * Dx + Py * Dy) / LengthSquared, 1.0f);
        T = std::max(T, 0.0f);
    }
    const float Ex = Px - T * Dx;
    const float Ey = Py - T * Dy;
    return std::sqrt(Ex * Ex + Ey * Ey);
}

float RBLFloorBoxDistance(const FVector& P, const FRBLFloorBox& Box)
{
    // On each axis at most one difference is positive, the one to the side P lies beyond; between
    // the sides both are negative or zero and 0 wins.
    const double Dx = std::max({0.0, Box.MinX - P.X, P.X - Box.MaxX});
    const double Dy = std::max({0.0, Box.MinY - P.Y, P.Y - Box.MaxY});
    return static_cast<float>(std::sqrt(Dx * Dx + Dy * Dy));
}

std::int32_t RBLDoorWidth(std::string_view Kind)
{
    const FDoorSize* Row = FindDoorSize(Kind);
    return Row ? Row->Width : 170;
}

std::int32_t RBLDoorHeight(std::string_view Kind)
{
    const FDoorSize* Row = FindDoorSize(Kind);
    return Row ? Row->Height : 230;
}
