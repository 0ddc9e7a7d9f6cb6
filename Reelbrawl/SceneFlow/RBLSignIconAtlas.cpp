/*
 * Draws the icon atlas in code by sampling a distance function at the centre of each texel. Small
 * factories return closures for circles, strokes and polygons, and combinators such as Union, Sub
 * and Rotate nest them into larger closures. MakeIcon chooses the composition for a cell number,
 * and RBLDrawSignIconAtlas evaluates it and stores the result as alpha. The closures own copies of
 * what they use, so they stay valid after the factory that built them returns.
 */
#include "SceneFlow/RBLSignIcons.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <vector>

// The pictograms are signed distance shapes in a cell's unit square (x right, y down), negative
// inside; the atlas turns them into antialiased coverage.
namespace
{
struct FP
{
    float X = 0.f;
    float Y = 0.f;
};

using FShape = std::function<float(FP)>;

constexpr float Pi = 3.14159265358979f;

float Length(float X, float Y)
{
    return std::sqrt(X * X + Y * Y);
}

FShape Circle(float Cx, float Cy, float R)
{
    return [=](FP P) { return Length(P.X - Cx, P.Y - Cy) - R; };
}

FShape Ring(float Cx, float Cy, float R, float Width)
{
    return [=](FP P) { return std::fabs(Length(P.X - Cx, P.Y - Cy) - R) - Width * 0.5f; };
}

// A box of half extents (Hx, Hy) with rounded corners of radius Round.
FShape Box(float Cx, float Cy, float Hx, float Hy, float Round = 0.f)
{
    return [=](FP P)
    {
        // The corner radius comes off the half extents here and off the distance at the end, so
        // the outer size stays Hx by Hy. Outside, the Length term measures to the nearest side or
        // corner; inside, that term is 0 and the min term gives the depth. With Hx 0.36 and Round
        // 0.09, a point 0.36 right of the centre has Qx 0.09 and a result of 0, exactly on the
        // edge. Round should not exceed the smaller half extent.
        const float Qx = std::fabs(P.X - Cx) - (Hx - Round);
        const float Qy = std::fabs(P.Y - Cy) - (Hy - Round);
        return Length(std::max(Qx, 0.f), std::max(Qy, 0.f)) + std::min(std::max(Qx, Qy), 0.f) - Round;
    };
}

// A stroke from A to B with round ends.
FShape Seg(float Ax, float Ay, float Bx, float By, float R)
{
    return [=](FP P)
    {
        const float Px = P.X - Ax;
        const float Py = P.Y - Ay;
        const float Dx = Bx - Ax;
        const float Dy = By - Ay;
        const float LenSq = Dx * Dx + Dy * Dy;
        // T is the point's projection on the stroke, 0 at A and 1 at B, and the clamp is what
        // makes the ends round. When A and B coincide T stays 0, which avoids dividing by zero and
        // leaves a circle about A.
        const float T = LenSq > 0.f ? std::clamp((Px * Dx + Py * Dy) / LenSq, 0.f, 1.f) : 0.f;
        return Length(Px - Dx * T, Py - Dy * T) - R;
    };
}

// A convex polygon (either winding); Round grows it with rounded corners.
FShape PolyOf(const std::vector<FP>& V, float Round = 0.f)
{
    // Sums twice the signed area. Only its sign is used, to turn the edge normals outward
    // whichever way the points run.
    float Area = 0.f;
    for (size_t I = 0; I < V.size(); ++I)
    {
        const FP& A = V[I];
        const FP& B = V[(I + 1) % V.size()];
        Area += A.X * B.Y - B.X * A.Y;
    }
    const float Orient = Area > 0.f ? 1.f : -1.f;
    // Capturing by value copies the whole vector although V is a reference parameter, so the
    // caller's points may go away.
    return [=](FP P)
    {
        // The largest distance to the edge lines decides, which describes the overlap of half
        // planes. That is why the points must be convex: a notch would be treated wrongly, and
        // such shapes go through Outline instead. Subtracting Round at the end moves each edge
        // outward by that amount.
        float D = -1e9f;
        for (size_t I = 0; I < V.size(); ++I)
        {
            const FP& A = V[I];
            const FP& B = V[(I + 1) % V.size()];
            const float Ex = B.X - A.X;
            const float Ey = B.Y - A.Y;
            // The floor keeps the division below finite when two neighbouring points coincide.
            const float Len = std::max(Length(Ex, Ey), 1e-6f);
            // Positive on the outer side of the edge.
            D = std::max(D, -Orient * (Ex * (P.Y - A.Y) - Ey * (P.X - A.X)) / Len);
        }
        return D - Round;
    };
}

FShape Poly(std::initializer_list<FP> Points, float Round = 0.f)
{
    return PolyOf(std::vector<FP>(Points), Round);
}

// A stroke along the circle from angle A0 to A1 (radians, y down: increasing angles turn clockwise).
FShape Arc(float Cx, float Cy, float R, float Width, float A0, float A1)
{
    return [=](FP P)
    {
        // atan2 gives an angle between -Pi and Pi. The loops shift it into the one turn that
        // starts at A0, so a single comparison with A1 is enough even when the stroke crosses the
        // seam on the left. In the power icon A0 is about -0.95 and A1 about 4.09: a point
        // straight above the centre has -1.57, becomes 4.71, and so falls in the gap.
        float A = std::atan2(P.Y - Cy, P.X - Cx);
        while (A < A0)
        {
            A += 2.f * Pi;
        }
        while (A >= A0 + 2.f * Pi)
        {
            A -= 2.f * Pi;
        }
        if (A <= A1)
        {
            return std::fabs(Length(P.X - Cx, P.Y - Cy) - R) - Width * 0.5f;
        }
        // Beyond the sweep the nearest part of the stroke is one of its two ends, and measuring to
        // those points gives round caps.
        const float E0 = Length(P.X - (Cx + R * std::cos(A0)), P.Y - (Cy + R * std::sin(A0)));
        const float E1 = Length(P.X - (Cx + R * std::cos(A1)), P.Y - (Cy + R * std::sin(A1)));
        return std::min(E0, E1) - Width * 0.5f;
    };
}

FShape Union(std::initializer_list<FShape> Shapes)
{
    // The elements of an initializer_list do not outlive the call, so they are copied before the
    // closure takes them. An empty list yields 1e9, far outside everywhere.
    const std::vector<FShape> List(Shapes);
    return [=](FP P)
    {
        float D = 1e9f;
        for (const FShape& S : List)
        {
            D = std::min(D, S(P));
        }
        return D;
    };
}

FShape Sub(FShape A, FShape B)
{
    // Negating B swaps its inside and outside, so the maximum is negative only where a point is in
    // A and not in B. The result can differ from the true distance away from the edges, but the
    // atlas only needs the sign and the values close to zero.
    return [=](FP P) { return std::max(A(P), -B(P)); };
}

FShape Intersect(FShape A, FShape B)
{
    return [=](FP P) { return std::max(A(P), B(P)); };
}

// The shape turned by Angle (radians) about (Cx, Cy).
FShape Rotate(FShape S, float Cx, float Cy, float Angle)
{
    // The sample point is turned back by Angle, which makes the shape appear turned forward. With
    // y pointing down, a positive Angle turns clockwise. Sine and cosine are worked out once here
    // instead of at each sample.
    const float C = std::cos(-Angle);
    const float Sn = std::sin(-Angle);
    return [=](FP P)
    {
        const float X = P.X - Cx;
        const float Y = P.Y - Cy;
        return S(FP{Cx + X * C - Y * Sn, Cy + X * Sn + Y * C});
    };
}

// A round body with a point at Apex (drops and map pins).
FShape TearDrop(float Cx, float Cy, float R, float Ax, float Ay)
{
    const float Dx = Ax - Cx;
    const float Dy = Ay - Cy;
    const float D = Length(Dx, Dy);
    const float Base = std::atan2(Dy, Dx);
    // The two lines from the apex touch the circle where the angle at its centre, measured from
    // the apex direction, is acos(R / D). For the drop of blood R is 0.25 and D is 0.54, giving
    // about 1.09 radians or 62 degrees to each side. The apex has to lie outside the circle to
    // show as a point; otherwise the clamp makes Half 0 and both touching points fall together.
    const float Half = std::acos(std::clamp(R / D, -1.f, 1.f));
    const FP T1{Cx + R * std::cos(Base + Half), Cy + R * std::sin(Base + Half)};
    const FP T2{Cx + R * std::cos(Base - Half), Cy + R * std::sin(Base - Half)};
    // Apex, touching point, centre and other touching point form a convex kite, as Poly requires,
    // and its sides run into the circle without a corner.
    return Union({Circle(Cx, Cy, R), Poly({FP{Ax, Ay}, T1, FP{Cx, Cy}, T2})});
}

// Any simple polygon: exact distance to its outline, inside by the even-odd rule.
FShape Outline(std::vector<FP> V)
{
    return [=](FP P)
    {
        float Best = 1e9f;
        bool bInside = false;
        for (size_t I = 0, J = V.size() - 1; I < V.size(); J = I++)
        {
            const FP& A = V[J];
            const FP& B = V[I];
            const float Ex = B.X - A.X;
            const float Ey = B.Y - A.Y;
            const float LenSq = std::max(Ex * Ex + Ey * Ey, 1e-12f);
            const float T = std::clamp(((P.X - A.X) * Ex + (P.Y - A.Y) * Ey) / LenSq, 0.f, 1.f);
            Best = std::min(Best, Length(P.X - A.X - Ex * T, P.Y - A.Y - Ey * T));
            // Counts the edges crossed on the way right from P; an odd number means inside.
            // Testing both ends with the same strict comparison counts a corner shared by two
            // edges once, and it also rules out level edges, so B.Y - A.Y is not zero when the
            // division is reached.
            if ((A.Y > P.Y) != (B.Y > P.Y) && P.X < A.X + (P.Y - A.Y) / (B.Y - A.Y) * Ex)
            {
                bInside = !bInside;
            }
        }
        return bInside ? -Best : Best;
    };
}

// A star of N points between the outer and inner radius, first point straight up.
FShape Star(float Cx, float Cy, int N, float Outer, float Inner)
{
    std::vector<FP> Points;
    for (int I = 0; I < 2 * N; ++I)
    {
        // Corners lie Pi / N apart and alternate between the radii, so a star with N of 5 has ten
        // corners at 36 degree steps. With y down, -Pi / 2 points up. The inner corners make the
        // shape concave, hence Outline.
        const float A = -Pi * 0.5f + static_cast<float>(I) * Pi / static_cast<float>(N);
        const float R = (I % 2 == 0) ? Outer : Inner;
        Points.push_back(FP{Cx + R * std::cos(A), Cy + R * std::sin(A)});
    }
    return Outline(Points);
}

FShape Sparkle(float Cx, float Cy, float R)
{
    // Half the waist of each of the two crossed rhombi: they reach R along their own axis and 0.24
    // of R across it.
    const float W = R * 0.24f;
    return Union({Poly({FP{Cx, Cy - R}, FP{Cx + W, Cy}, FP{Cx, Cy + R}, FP{Cx - W, Cy}}),
                  Poly({FP{Cx - R, Cy}, FP{Cx, Cy - W}, FP{Cx + R, Cy}, FP{Cx, Cy + W}})});
}

// Without an explicit Round the sides lie 0.02 outside the lines through the given corners. Pass 0
// where an edge must meet its coordinates, as the picture icon does for its hills.
FShape Triangle(float Ax, float Ay, float Bx, float By, float Cx, float Cy, float Round = 0.02f)
{
    return Poly({FP{Ax, Ay}, FP{Bx, By}, FP{Cx, Cy}}, Round);
}

// Leaves the upper right of the cell free, where the icons that add and remove a camera put their
// plus or minus.
FShape MovieCamera()
{
    return Union({Box(0.40f, 0.62f, 0.25f, 0.16f, 0.04f),
                  Poly({FP{0.64f, 0.56f}, FP{0.88f, 0.44f}, FP{0.88f, 0.80f}, FP{0.64f, 0.68f}}),
                  Circle(0.26f, 0.32f, 0.105f), Circle(0.50f, 0.32f, 0.105f)});
}

FShape Person(float Cx, float Top, float Scale)
{
    // The second box cuts the rounded one off near its bottom, so the shoulders stay round and the
    // base is flat: at Scale 1 the body would reach Top + 0.71 and is cut at Top + 0.64. The
    // cutter's half width of 0.3 does not scale; it only has to stay wider than 0.19 * Scale.
    const FShape Body = Intersect(Box(Cx, Top + 0.46f * Scale, 0.19f * Scale, 0.25f * Scale, 0.1f * Scale),
                                  Box(Cx, Top + 0.40f * Scale, 0.3f, 0.24f * Scale));
    return Union({Circle(Cx, Top + 0.09f * Scale, 0.115f * Scale), Body});
}

// A constant distance of 1 counts as outside at each sample, so the cell stays transparent. It
// also serves as a harmless start for a Union that is built up in a loop.
FShape EmptyIcon()
{
    return [](FP) { return 1.f; };
}

// The number is the cell's position in the atlas, counted row by row, so renumbering a case moves
// its picture to another cell. Numbers without a case, such as 26, 27, 29, 43, 44 and 59, give a
// blank cell.
FShape MakeIcon(int32_t Cell)
{
    const float S = 0.045f; // stroke radius
    switch (Cell)
    {
    case 0: // play
        return Triangle(0.30f, 0.20f, 0.30f, 0.80f, 0.80f, 0.50f, 0.04f);
    case 1: // play in a ring
        return Union({Ring(0.5f, 0.5f, 0.38f, 0.08f), Triangle(0.42f, 0.33f, 0.42f, 0.67f, 0.68f, 0.50f)});
    case 2: // die
        return Sub(Box(0.5f, 0.5f, 0.36f, 0.36f, 0.09f),
                   Union({Circle(0.32f, 0.32f, 0.065f), Circle(0.68f, 0.32f, 0.065f), Circle(0.5f, 0.5f, 0.065f),
                          Circle(0.32f, 0.68f, 0.065f), Circle(0.68f, 0.68f, 0.065f)}));
    case 3: // flame
        return Sub(Union({TearDrop(0.5f, 0.66f, 0.25f, 0.55f, 0.04f), TearDrop(0.33f, 0.72f, 0.14f, 0.20f, 0.34f),
                          TearDrop(0.67f, 0.72f, 0.14f, 0.80f, 0.38f)}),
                   TearDrop(0.5f, 0.77f, 0.11f, 0.45f, 0.42f));
    case 4: // star
        return Star(0.5f, 0.54f, 5, 0.44f, 0.19f);
    case 5: // gear
    {
        FShape Gear = Circle(0.5f, 0.5f, 0.29f);
        // One tooth is drawn at the top and turned by Pi / 4 per pass, eight passes making the
        // full circle. The tooth reaches down to y 0.26 while the hub's rim is at 0.21, so the two
        // overlap and leave no seam. Each pass wraps the previous closure in a new one.
        for (int I = 0; I < 8; ++I)
        {
            Gear = Union(
                {Gear, Rotate(Box(0.5f, 0.16f, 0.075f, 0.1f, 0.02f), 0.5f, 0.5f, static_cast<float>(I) * Pi / 4.f)});
        }
        return Sub(Gear, Circle(0.5f, 0.5f, 0.12f));
    }
    case 6: // power
        // The stroke starts 0.62 radians after straight up and stops 0.62 before it, leaving a gap
        // of 1.24 radians, about 71 degrees, for the upright bar.
        return Union(
            {Arc(0.5f, 0.55f, 0.32f, 0.09f, -Pi * 0.5f + 0.62f, 1.5f * Pi - 0.62f), Seg(0.5f, 0.12f, 0.5f, 0.48f, S)});
    case 7: // back arrow
        return Union({Seg(0.20f, 0.5f, 0.80f, 0.5f, 0.05f), Seg(0.20f, 0.5f, 0.45f, 0.25f, 0.05f),
                      Seg(0.20f, 0.5f, 0.45f, 0.75f, 0.05f)});
    case 8: // drop of blood
        return TearDrop(0.5f, 0.62f, 0.25f, 0.5f, 0.08f);
    case 9: // flash
        return Union({Triangle(0.62f, 0.05f, 0.24f, 0.56f, 0.56f, 0.56f, 0.01f),
                      Triangle(0.44f, 0.44f, 0.76f, 0.44f, 0.36f, 0.95f, 0.01f)});
    case 10: // vibration
    {
        const float R = 0.03f;
        return Union({Sub(Box(0.5f, 0.5f, 0.15f, 0.29f, 0.05f), Box(0.5f, 0.48f, 0.085f, 0.21f, 0.01f)),
                      Seg(0.24f, 0.30f, 0.17f, 0.40f, R), Seg(0.17f, 0.40f, 0.24f, 0.50f, R),
                      Seg(0.24f, 0.50f, 0.17f, 0.60f, R), Seg(0.17f, 0.60f, 0.24f, 0.70f, R),
                      Seg(0.76f, 0.30f, 0.83f, 0.40f, R), Seg(0.83f, 0.40f, 0.76f, 0.50f, R),
                      Seg(0.76f, 0.50f, 0.83f, 0.60f, R), Seg(0.83f, 0.60f, 0.76f, 0.70f, R)});
    }
    case 11: // information
        return Union(
            {Ring(0.5f, 0.5f, 0.39f, 0.07f), Circle(0.5f, 0.30f, 0.055f), Seg(0.5f, 0.45f, 0.5f, 0.72f, 0.05f)});
    case 12: // pointer
        return Union(
            {Triangle(0.30f, 0.10f, 0.30f, 0.76f, 0.74f, 0.58f, 0.02f), Seg(0.47f, 0.62f, 0.60f, 0.88f, 0.06f)});
    case 13: // loudspeaker
        return Union({Box(0.22f, 0.5f, 0.09f, 0.12f, 0.02f),
                      Poly({FP{0.28f, 0.38f}, FP{0.50f, 0.18f}, FP{0.50f, 0.82f}, FP{0.28f, 0.62f}}),
                      Arc(0.50f, 0.5f, 0.17f, 0.065f, -0.8f, 0.8f), Arc(0.50f, 0.5f, 0.32f, 0.065f, -0.8f, 0.8f)});
    case 14: // camera shake
        return Union({Sub(Box(0.5f, 0.57f, 0.27f, 0.19f, 0.05f), Ring(0.5f, 0.57f, 0.11f, 0.05f)),
                      Box(0.38f, 0.35f, 0.09f, 0.06f, 0.02f), Seg(0.10f, 0.40f, 0.10f, 0.74f, 0.03f),
                      Seg(0.90f, 0.40f, 0.90f, 0.74f, 0.03f)});
    case 15: // clock
        return Union(
            {Ring(0.5f, 0.5f, 0.38f, 0.08f), Seg(0.5f, 0.5f, 0.5f, 0.27f, S), Seg(0.5f, 0.5f, 0.66f, 0.60f, S)});
    case 16: // target
    {
        const float R = 0.035f;
        return Union({Ring(0.5f, 0.5f, 0.36f, 0.07f), Ring(0.5f, 0.5f, 0.19f, 0.07f), Circle(0.5f, 0.5f, 0.06f),
                      Seg(0.5f, 0.03f, 0.5f, 0.16f, R), Seg(0.5f, 0.84f, 0.5f, 0.97f, R),
                      Seg(0.03f, 0.5f, 0.16f, 0.5f, R), Seg(0.84f, 0.5f, 0.97f, 0.5f, R)});
    }
    case 17: // gate of a dojo
        return Union({Poly({FP{0.06f, 0.14f}, FP{0.94f, 0.14f}, FP{0.88f, 0.25f}, FP{0.12f, 0.25f}}),
                      Box(0.5f, 0.37f, 0.35f, 0.035f), Box(0.31f, 0.58f, 0.05f, 0.36f), Box(0.69f, 0.58f, 0.05f, 0.36f),
                      Box(0.5f, 0.30f, 0.035f, 0.07f)});
    case 18: // bat and ball
        return Union({Seg(0.19f, 0.85f, 0.40f, 0.60f, 0.035f), Seg(0.40f, 0.60f, 0.70f, 0.22f, 0.075f),
                      Circle(0.17f, 0.87f, 0.05f), Circle(0.78f, 0.74f, 0.11f)});
    case 19: // sword
        return Union({Poly({FP{0.86f, 0.08f}, FP{0.84f, 0.22f}, FP{0.40f, 0.66f}, FP{0.30f, 0.56f}, FP{0.74f, 0.12f}}),
                      Seg(0.22f, 0.54f, 0.42f, 0.74f, 0.045f), Seg(0.32f, 0.66f, 0.17f, 0.81f, 0.04f),
                      Circle(0.14f, 0.84f, 0.055f)});
    case 20: // fist
    {
        const FShape Knuckles =
            Union({Circle(0.30f, 0.38f, 0.095f), Circle(0.44f, 0.36f, 0.095f), Circle(0.58f, 0.36f, 0.095f),
                   Circle(0.71f, 0.39f, 0.09f), Box(0.5f, 0.62f, 0.27f, 0.22f, 0.09f)});
        // The grooves between the fingers and above the thumb are thin strokes taken out of the
        // solid fist.
        return Sub(Knuckles,
                   Union({Seg(0.37f, 0.30f, 0.37f, 0.48f, 0.017f), Seg(0.51f, 0.28f, 0.51f, 0.48f, 0.017f),
                          Seg(0.645f, 0.30f, 0.645f, 0.48f, 0.017f), Seg(0.22f, 0.58f, 0.58f, 0.58f, 0.02f)}));
    }
    case 21: // film strip
    {
        // Gathers the two frames and both rows of sprocket holes first, so the strip is cut once.
        // The rows at 0.265 and 0.735 mirror each other about the middle.
        FShape Cut = Union({Box(0.34f, 0.5f, 0.13f, 0.12f, 0.02f), Box(0.66f, 0.5f, 0.13f, 0.12f, 0.02f)});
        for (float X : {0.20f, 0.40f, 0.60f, 0.80f})
        {
            Cut = Union({Cut, Box(X, 0.265f, 0.05f, 0.035f, 0.01f), Box(X, 0.735f, 0.05f, 0.035f, 0.01f)});
        }
        return Sub(Box(0.5f, 0.5f, 0.42f, 0.31f, 0.04f), Cut);
    }
    case 22: // scissors
        // The pivot hole is subtracted after the union so that it goes through both blades, close
        // to where they cross.
        return Sub(Union({Ring(0.30f, 0.78f, 0.12f, 0.065f), Ring(0.70f, 0.78f, 0.12f, 0.065f),
                          Seg(0.37f, 0.68f, 0.66f, 0.10f, 0.045f), Seg(0.63f, 0.68f, 0.34f, 0.10f, 0.045f)}),
                   Circle(0.5f, 0.40f, 0.022f));
    case 23: // retake arrow
    {
        const float Cx = 0.5f;
        const float Cy = 0.53f;
        const float R = 0.30f;
        const float End = -0.55f;
        const float Px = Cx + R * std::cos(End);
        const float Py = Cy + R * std::sin(End);
        // The unit tangent at the end of the arc, in the direction of increasing angle, that is
        // clockwise on screen. The pair below is the unit vector pointing outward from the centre.
        const float Tx = -std::sin(End);
        const float Ty = std::cos(End);
        const float Nx = std::cos(End);
        const float Ny = std::sin(End);
        // The arc sweeps 1.45 * Pi, about 261 degrees, and stops at End. The arrowhead has its
        // base across the stroke, 0.15 to either side along the outward vector, and its tip 0.19
        // further along the tangent, so changing End moves stroke and head together.
        return Union({Arc(Cx, Cy, R, 0.085f, End - 1.45f * Pi, End),
                      Poly({FP{Px + Nx * 0.15f, Py + Ny * 0.15f}, FP{Px - Nx * 0.15f, Py - Ny * 0.15f},
                            FP{Px + Tx * 0.19f, Py + Ty * 0.19f}})});
    }
    case 24: // home
        return Sub(
            Union({Triangle(0.5f, 0.10f, 0.92f, 0.48f, 0.08f, 0.48f, 0.02f), Box(0.5f, 0.66f, 0.28f, 0.22f, 0.02f)}),
            Box(0.5f, 0.76f, 0.08f, 0.14f, 0.01f));
    case 25: // next
        return Union({Triangle(0.18f, 0.22f, 0.18f, 0.78f, 0.62f, 0.50f), Box(0.73f, 0.5f, 0.06f, 0.28f, 0.02f)});
    case 28: // stop
        return Box(0.5f, 0.5f, 0.30f, 0.30f, 0.05f);
    case 30: // add a camera
        return Union({MovieCamera(), Seg(0.83f, 0.06f, 0.83f, 0.30f, 0.04f), Seg(0.71f, 0.18f, 0.95f, 0.18f, 0.04f)});
    case 31: // drone
    {
        const float R = 0.035f;
        return Union({Box(0.5f, 0.52f, 0.13f, 0.09f, 0.03f), Seg(0.22f, 0.28f, 0.78f, 0.76f, R),
                      Seg(0.78f, 0.28f, 0.22f, 0.76f, R), Ring(0.20f, 0.25f, 0.12f, 0.05f),
                      Ring(0.80f, 0.25f, 0.12f, 0.05f), Ring(0.20f, 0.79f, 0.12f, 0.05f),
                      Ring(0.80f, 0.79f, 0.12f, 0.05f)});
    }
    case 32: // undo
        // The half circle bulges to the right with its ends at y 0.56 - 0.26 = 0.30 and 0.56 +
        // 0.26 = 0.82, where the straight strokes take over. Their radius 0.0425 is half the arc's
        // width of 0.085, so the thickness matches at the joints.
        return Union({Arc(0.55f, 0.56f, 0.26f, 0.085f, -Pi * 0.5f, Pi * 0.5f), Seg(0.55f, 0.82f, 0.30f, 0.82f, 0.0425f),
                      Seg(0.55f, 0.30f, 0.36f, 0.30f, 0.0425f), Triangle(0.14f, 0.30f, 0.38f, 0.12f, 0.38f, 0.48f)});
    case 33: // export
        return Union({Seg(0.16f, 0.56f, 0.16f, 0.86f, S), Seg(0.16f, 0.86f, 0.84f, 0.86f, S),
                      Seg(0.84f, 0.86f, 0.84f, 0.56f, S), Seg(0.5f, 0.68f, 0.5f, 0.14f, 0.05f),
                      Seg(0.5f, 0.12f, 0.30f, 0.32f, 0.05f), Seg(0.5f, 0.12f, 0.70f, 0.32f, 0.05f)});
    case 34: // faster
        return Union(
            {Triangle(0.10f, 0.24f, 0.10f, 0.76f, 0.50f, 0.50f), Triangle(0.48f, 0.24f, 0.48f, 0.76f, 0.88f, 0.50f)});
    case 35: // slower
        return Union(
            {Triangle(0.90f, 0.24f, 0.90f, 0.76f, 0.50f, 0.50f), Triangle(0.52f, 0.24f, 0.52f, 0.76f, 0.12f, 0.50f)});
    case 36: // skull
        return Sub(Union({Circle(0.5f, 0.42f, 0.31f), Box(0.5f, 0.72f, 0.17f, 0.13f, 0.04f)}),
                   Union({Circle(0.38f, 0.45f, 0.085f), Circle(0.62f, 0.45f, 0.085f),
                          Triangle(0.5f, 0.55f, 0.45f, 0.63f, 0.55f, 0.63f, 0.0f),
                          Seg(0.44f, 0.76f, 0.44f, 0.90f, 0.017f), Seg(0.56f, 0.76f, 0.56f, 0.90f, 0.017f)}));
    case 37: // from the top
        return Union({Box(0.22f, 0.5f, 0.06f, 0.28f, 0.02f), Triangle(0.82f, 0.22f, 0.82f, 0.78f, 0.36f, 0.50f)});
    case 38: // pause
        return Union({Box(0.34f, 0.5f, 0.095f, 0.30f, 0.03f), Box(0.66f, 0.5f, 0.095f, 0.30f, 0.03f)});
    case 39: // effect
        return Union({Sparkle(0.44f, 0.56f, 0.38f), Sparkle(0.80f, 0.20f, 0.15f)});
    case 40: // look
        // The lambda is a half plane, negative to the right of x 0.5, so only the right half of
        // the disc is filled.
        return Union(
            {Ring(0.5f, 0.5f, 0.36f, 0.07f), Intersect(Circle(0.5f, 0.5f, 0.36f), [](FP P) { return 0.5f - P.X; })});
    case 41: // pin
        return Sub(TearDrop(0.5f, 0.38f, 0.26f, 0.5f, 0.94f), Circle(0.5f, 0.38f, 0.10f));
    case 42: // done
        return Union({Seg(0.18f, 0.52f, 0.40f, 0.74f, 0.07f), Seg(0.40f, 0.74f, 0.84f, 0.26f, 0.07f)});
    case 45: // remove a camera
        return Union({MovieCamera(), Seg(0.71f, 0.18f, 0.95f, 0.18f, 0.04f)});
    case 46: // upgrade
        return Union({Seg(0.2f, 0.50f, 0.5f, 0.22f, 0.065f), Seg(0.5f, 0.22f, 0.8f, 0.50f, 0.065f),
                      Seg(0.2f, 0.80f, 0.5f, 0.52f, 0.065f), Seg(0.5f, 0.52f, 0.8f, 0.80f, 0.065f)});
    case 47: // draft card
    {
        const FShape Front = Box(0.58f, 0.56f, 0.22f, 0.32f, 0.05f);
        const FShape Back = Rotate(Box(0.40f, 0.46f, 0.21f, 0.31f, 0.05f), 0.40f, 0.46f, -0.32f);
        // The back card is cut down to a rim by a smaller box turned by the same angle about the
        // same point. A box 0.05 larger on each side than the front card is then taken out of it,
        // which leaves a clear gap between the two cards.
        return Union({Sub(Front, Star(0.58f, 0.57f, 4, 0.13f, 0.045f)),
                      Sub(Sub(Back, Rotate(Box(0.40f, 0.46f, 0.15f, 0.25f, 0.02f), 0.40f, 0.46f, -0.32f)),
                          Box(0.58f, 0.56f, 0.27f, 0.37f, 0.08f))});
    }
    case 48: // open hand
        return Union({Box(0.52f, 0.66f, 0.22f, 0.22f, 0.09f), Seg(0.36f, 0.48f, 0.36f, 0.18f, 0.055f),
                      Seg(0.48f, 0.46f, 0.48f, 0.09f, 0.055f), Seg(0.60f, 0.46f, 0.60f, 0.11f, 0.055f),
                      Seg(0.71f, 0.50f, 0.71f, 0.22f, 0.05f), Seg(0.32f, 0.70f, 0.14f, 0.48f, 0.055f)});
    case 49: // send one in
        return Union({Person(0.36f, 0.12f, 1.f), Seg(0.64f, 0.56f, 0.92f, 0.56f, S), Seg(0.94f, 0.56f, 0.81f, 0.43f, S),
                      Seg(0.94f, 0.56f, 0.81f, 0.69f, S)});
    case 50: // one on one
        return Union({Person(0.28f, 0.18f, 0.86f), Person(0.72f, 0.18f, 0.86f)});
    case 51: // list
    {
        // Starts blank and gains a dot and a line per row, so a further row needs only another Y
        // in the list.
        FShape List = EmptyIcon();
        for (float Y : {0.27f, 0.5f, 0.73f})
        {
            List = Union({List, Circle(0.20f, Y, 0.06f), Seg(0.36f, Y, 0.84f, Y, S)});
        }
        return List;
    }
    case 52: // previous
        return Union({Seg(0.64f, 0.16f, 0.32f, 0.5f, 0.08f), Seg(0.32f, 0.5f, 0.64f, 0.84f, 0.08f)});
    case 53: // next page
        return Union({Seg(0.36f, 0.16f, 0.68f, 0.5f, 0.08f), Seg(0.68f, 0.5f, 0.36f, 0.84f, 0.08f)});
    case 54: // picture
        return Union({Sub(Box(0.5f, 0.5f, 0.41f, 0.33f, 0.05f), Box(0.5f, 0.5f, 0.33f, 0.25f, 0.01f)),
                      Triangle(0.20f, 0.74f, 0.42f, 0.42f, 0.64f, 0.74f, 0.0f),
                      Triangle(0.48f, 0.74f, 0.65f, 0.52f, 0.80f, 0.74f, 0.0f), Circle(0.68f, 0.36f, 0.07f)});
    case 55: // bomb
        return Union({Circle(0.44f, 0.60f, 0.30f), Rotate(Box(0.64f, 0.34f, 0.08f, 0.07f, 0.02f), 0.64f, 0.34f, 0.75f),
                      Seg(0.67f, 0.30f, 0.78f, 0.16f, 0.03f), Sparkle(0.84f, 0.11f, 0.11f)});
    case 56: // lens
        return Union({Ring(0.5f, 0.5f, 0.38f, 0.075f), Ring(0.5f, 0.5f, 0.21f, 0.055f), Circle(0.42f, 0.42f, 0.055f)});
    case 57: // automatic
        return Union({Seg(0.16f, 0.86f, 0.60f, 0.42f, 0.05f), Star(0.70f, 0.31f, 4, 0.22f, 0.07f),
                      Circle(0.36f, 0.20f, 0.04f), Circle(0.90f, 0.64f, 0.04f)});
    case 58: // megaphone
        return Union({Poly({FP{0.22f, 0.40f}, FP{0.70f, 0.16f}, FP{0.70f, 0.84f}, FP{0.22f, 0.60f}}, 0.01f),
                      Box(0.17f, 0.5f, 0.06f, 0.10f, 0.02f), Seg(0.36f, 0.62f, 0.41f, 0.84f, S),
                      Seg(0.81f, 0.36f, 0.92f, 0.29f, 0.03f), Seg(0.83f, 0.5f, 0.96f, 0.5f, 0.03f),
                      Seg(0.81f, 0.64f, 0.92f, 0.71f, 0.03f)});
    case 60: // remove
        return Union({Box(0.5f, 0.25f, 0.33f, 0.045f, 0.02f),
                      Sub(Box(0.5f, 0.16f, 0.11f, 0.07f, 0.03f), Box(0.5f, 0.19f, 0.05f, 0.05f)),
                      Sub(Poly({FP{0.25f, 0.33f}, FP{0.75f, 0.33f}, FP{0.69f, 0.89f}, FP{0.31f, 0.89f}}, 0.01f),
                          Union({Seg(0.41f, 0.43f, 0.43f, 0.79f, 0.022f), Seg(0.59f, 0.43f, 0.57f, 0.79f, 0.022f)}))});
    case 61: // paste
        return Union({Sub(Box(0.5f, 0.56f, 0.31f, 0.38f, 0.05f), Box(0.5f, 0.58f, 0.23f, 0.29f, 0.01f)),
                      Box(0.5f, 0.18f, 0.14f, 0.075f, 0.03f), Seg(0.37f, 0.48f, 0.63f, 0.48f, 0.03f),
                      Seg(0.37f, 0.62f, 0.63f, 0.62f, 0.03f), Seg(0.37f, 0.76f, 0.55f, 0.76f, 0.03f)});
    case 62: // tool
        return Union(
            {Sub(Circle(0.68f, 0.32f, 0.21f), Rotate(Box(0.80f, 0.20f, 0.09f, 0.16f), 0.80f, 0.20f, -Pi / 4.f)),
             Seg(0.60f, 0.40f, 0.18f, 0.82f, 0.08f)});
    case 63: // key
        return Union({Ring(0.28f, 0.5f, 0.16f, 0.09f), Seg(0.44f, 0.5f, 0.90f, 0.5f, 0.05f),
                      Seg(0.72f, 0.5f, 0.72f, 0.68f, 0.045f), Seg(0.85f, 0.5f, 0.85f, 0.72f, 0.045f)});
    default:
        return EmptyIcon();
    }
}
} // namespace

std::vector<FColor> RBLDrawSignIconAtlas()
{
    constexpr int32_t Size = RBLSignIconAtlasPixels;
    constexpr int32_t Cell = RBLSignIconCellPixels;
    // Pixels begin white and fully transparent, and only alpha is written later. Keeping the
    // colour white everywhere means that filtering between texels cannot darken an icon's edge.
    std::vector<FColor> Pixels(static_cast<size_t>(Size) * Size, FColor(255, 255, 255, 0));
    // One texel is 1/Cell of a cell; the picture keeps a margin so that filtering never bleeds
    // into the next cell.
    constexpr float Margin = 0.06f;
    const float Scale = 1.f - 2.f * Margin;
    for (int32_t Index = 0; Index < RBLSignIconCellsPerRow * RBLSignIconCellsPerRow; ++Index)
    {
        // Built once per cell and then sampled for each texel in it, since putting the closures
        // together is the costly part to repeat.
        const FShape Shape = MakeIcon(Index);
        const int32_t Cx = (Index % RBLSignIconCellsPerRow) * Cell;
        const int32_t Cy = (Index / RBLSignIconCellsPerRow) * Cell;
        for (int32_t Y = 0; Y < Cell; ++Y)
        {
            for (int32_t X = 0; X < Cell; ++X)
            {
                // Adding 0.5 samples the middle of the texel. The margin is then taken off and the
                // rest stretched, so the stretch from 0.06 to 0.94 of the cell covers the shape's
                // 0 to 1. A sample at 0.03 of the cell maps to about -0.034, outside the unit
                // square.
                const FP P{((static_cast<float>(X) + 0.5f) / Cell - Margin) / Scale,
                           ((static_cast<float>(Y) + 0.5f) / Cell - Margin) / Scale};
                // The shape measures in its own unit square, which spans Scale * Cell texels;
                // without this factor the edge ramp below would not be one texel wide.
                const float Distance = Shape(P) * Scale * Cell; // texels
                // A sample on the edge gets 0.5, one half a texel inside gets 1 and one half a
                // texel outside gets 0. At a quarter texel outside the coverage is 0.25, stored as
                // 64 because the added 0.5 rounds 63.75 to the nearest whole number.
                const float Coverage = std::clamp(0.5f - Distance, 0.f, 1.f);
                Pixels[static_cast<size_t>(Cy + Y) * Size + static_cast<size_t>(Cx + X)].A =
                    static_cast<uint8_t>(Coverage * 255.f + 0.5f);
            }
        }
    }
    return Pixels;
}
