/*
 * Hangs fittings below the ceiling boxes of one setup. RBLSpawnOverheadDecor sorts the kit's
 * ceiling pieces into runs, grid pieces and singles, turns each ceiling into a panel with a long
 * and a short axis, and picks positions in panel coordinates. Each candidate goes through
 * RBLPlaceOverhead, which tests edges, headroom, free space and sight lines before it spawns the
 * piece and adds its box to the context's solids. Runs go first because the width they take
 * narrows the strip the grid divides. One stream seeded by plan and setup makes the random
 * choices, so adding or reordering a draw changes the layout after it.
 */
#include "Locations/RBLLocationPlan.h"
#include "Locations/RBLSeedHash.h"
#include "Locations/RBLSetDecor.h"

#include "Core/MathUtil.h"
#include "Core/Rotator.h"

#include <algorithm>
#include <cmath>

// The ceiling pass of the set dresser: lines of fittings along a ceiling's long sides, a grid of
// one fitting kind across the rest, and a few single pieces.

namespace
{
// A ceiling box in its own axes: Along runs the long way and Across the short way, both from the
// centre, so the passes need no separate code for ceilings lying along X or Y.
struct FPanel
{
    // Points into Context.Ceilings, so that vector must not be resized while the panels are in
    // use.
    const FBox* Box = nullptr;
    bool bAlongX = true;
    double Long = 0.0;
    double Short = 0.0;
    FVector2D Center;
    double Margin[2] = {0.0, 0.0}; // taken by a run along the negative and the positive long edge
};

FVector2D PanelPoint(const FPanel& Panel, double Along, double Across)
{
    return Panel.bAlongX ? FVector2D(Panel.Center.X + Along, Panel.Center.Y + Across)
                         : FVector2D(Panel.Center.X + Across, Panel.Center.Y + Along);
}

double Lerp(double A, double B, double T)
{
    return A + (B - A) * T;
}
} // namespace

// The inside test blocks a point within the box by itself, whatever the segment test makes of a
// segment ending there.
bool RBLSegmentBlocked(const FBox& Box, const FVector& Eye, const FVector& Point)
{
    return Box.IsInside(Point) || Box.IntersectsSegment(Eye, Point, 1e-8);
}

bool RBLDecorSightClear(const FRBLDecorContext& Context, const FBox& Box)
{
    // Growing the box by 12 cm makes a near miss count as blocked too.
    const FBox Grown = Box.ExpandBy(12.0);
    const FVector Eye = Context.Setup.mark + FVector(0.0, 0.0, 165.0);
    auto Blocks = [&](const FVector& Target) { return RBLSegmentBlocked(Grown, Eye, Target); };
    for (const FRBLPlanActor& Actor : Context.Setup.actors)
    {
        if (Actor.type != ERBLPlanActorType::Cast)
        {
            continue;
        }
        if (Blocks(Actor.at + FVector(0.0, 0.0, 130.0)) || Blocks(Actor.at + FVector(0.0, 0.0, 172.0)))
        {
            return false;
        }
        // A boss also has to be visible at his two other spots, which are offsets from his own
        // place.
        if (Actor.boss && (Blocks(Actor.at + Actor.auxA + FVector(0.0, 0.0, 130.0)) ||
                           Blocks(Actor.at + Actor.auxB + FVector(0.0, 0.0, 130.0))))
        {
            return false;
        }
    }
    for (const FRBLPlanEntrance& Entrance : Context.Plan.entrances)
    {
        if (Entrance.setup != Context.Setup.index)
        {
            continue;
        }
        if (Blocks(Entrance.at + FVector(0.0, 0.0, 130.0)) ||
            Blocks(Entrance.at + FVector(0.0, 0.0, Entrance.height + 45.0)))
        {
            return false;
        }
        for (const FVector& Point : Entrance.path)
        {
            if (Blocks(Point + FVector(0.0, 0.0, 130.0)))
            {
                return false;
            }
        }
    }
    return true;
}

// Tries one piece with its top centre at X, Y under the ceiling. A refusal leaves the context's
// solids unchanged, so callers can simply try another spot.
bool RBLPlaceOverhead(FRBLDecorContext& Context, FRBLDecorSpawner& Spawner, const FRBLDecorPiece& Piece,
                      const FBox& Ceiling, double X, double Y, int32_t Turns, double Margin)
{
    const FVector Local = Piece.LocalBounds.GetSize();
    const bool bOdd = (Turns % 2) != 0;
    const double Hx = (bOdd ? Local.Y : Local.X) * 0.5;
    const double Hy = (bOdd ? Local.X : Local.Y) * 0.5;
    if (X - Hx < Ceiling.Min.X + 6.0 || X + Hx > Ceiling.Max.X - 6.0 || Y - Hy < Ceiling.Min.Y + 6.0 ||
        Y + Hy > Ceiling.Max.Y - 6.0)
    {
        return false;
    }
    const double Underside = Ceiling.Min.Z;
    const double Top = Underside - Piece.Drop + Piece.Inset;
    const double Bottom = Top - Local.Z;
    // The tested box stops 0.6 cm short of the ceiling, so a piece set into it does not overlap
    // it. With the underside at 300, no drop, an inset of 5 and a height of 20, the piece spans
    // 285 to 305 and its box 285 to 299.4.
    const double ClippedTop = std::min(Underside - 0.6, Top);
    if (ClippedTop - Bottom < 0.5)
    {
        return false;
    }
    double LocalFloor = Context.Floor;
    // Headroom counts from the highest raised floor below the piece and within 40 cm of its sides:
    // over a platform at 100 the piece must stay at 315 or higher.
    for (const FBox& Raised : Context.RaisedFloors)
    {
        if (Raised.Max.Z < Bottom && Raised.Min.X <= X + Hx + 40.0 && Raised.Max.X >= X - Hx - 40.0 &&
            Raised.Min.Y <= Y + Hy + 40.0 && Raised.Max.Y >= Y - Hy - 40.0)
        {
            LocalFloor = std::max(LocalFloor, Raised.Max.Z);
        }
    }
    if (Bottom < LocalFloor + 215.0)
    {
        return false;
    }
    const FVector& Mark = Context.Setup.mark;
    // Around the mark the headroom rule is stricter: 240 cm above the setup's floor instead of
    // 215.
    if (std::fabs(X - Mark.X) < Hx + 170.0 && std::fabs(Y - Mark.Y) < Hy + 170.0 && Bottom < Context.Floor + 240.0)
    {
        return false;
    }
    const FBox Box(FVector(X - Hx, Y - Hy, Bottom), FVector(X + Hx, Y + Hy, ClippedTop));
    if (!RBLDecorBoxFree(Context, Box.ExpandBy(FVector(Margin, Margin, 0.0))) || !RBLDecorSightClear(Context, Box))
    {
        return false;
    }
    const FQuat Turn = FRotator(0.0, Turns * 90.0, 0.0).Quaternion();
    const FBox& L = Piece.LocalBounds;
    // The bounds are turned only by Turn, so they must already include the piece's own rotation
    // and scale. An anchor of (50, 10, 10) turned by 90 degrees becomes (-10, 50, 10), which puts
    // the origin at (X + 10, Y - 50, Top - 10).
    const FVector LocalAnchor(L.GetCenter().X, L.GetCenter().Y, L.Max.Z);
    const FTransform T(Turn * Piece.Rotation, FVector(X, Y, Top) - Turn.RotateVector(LocalAnchor),
                       FVector(Piece.Scale));
    if (!Spawner.SpawnPiece(Piece, T, "Overhead"))
    {
        return false;
    }
    Context.Solids.push_back(Box);
    return true;
}

int32_t RBLSpawnOverheadDecor(FRBLDecorContext& Context, FRBLDecorSpawner& Spawner, const FRBLDecorKit& Kit)
{
    const FRandomStream Stream =
        RBLMakeStream(static_cast<uint32_t>(Context.Plan.seed), static_cast<uint32_t>(Context.Setup.index + 7400), 43u);
    std::vector<const FRBLDecorPiece*> Runs;
    std::vector<const FRBLDecorPiece*> Grid;
    std::vector<const FRBLDecorPiece*> Singles;
    for (const FRBLDecorPiece& Piece : Kit.Ceiling)
    {
        (Piece.bRun ? Runs : (Piece.bGrid ? Grid : Singles)).push_back(&Piece);
    }
    std::vector<FPanel> Panels;
    for (const FBox& Box : Context.Ceilings)
    {
        FPanel Panel;
        Panel.Box = &Box;
        const FVector Size = Box.GetSize();
        Panel.bAlongX = Size.X >= Size.Y;
        Panel.Long = std::max(Size.X, Size.Y);
        Panel.Short = std::min(Size.X, Size.Y);
        Panel.Center = FVector2D(Box.GetCenter().X, Box.GetCenter().Y);
        Panels.push_back(Panel);
    }
    int32_t Placed = 0;
    auto Place =
        [&](const FRBLDecorPiece& Piece, const FPanel& Panel, double Along, double Across, int32_t Turns, double Margin)
    {
        const FVector2D P = PanelPoint(Panel, Along, Across);
        const bool bDone = RBLPlaceOverhead(Context, Spawner, Piece, *Panel.Box, P.X, P.Y, Turns, Margin);
        Placed += bDone ? 1 : 0;
        return bDone;
    };

    if (!Runs.empty())
    {
        for (FPanel& Panel : Panels)
        {
            if (Panel.Short < 520.0)
            {
                continue;
            }
            for (const int32_t Side : {-1, 1})
            {
                if (static_cast<int32_t>(Stream.GetFraction() * 3.f) == 0)
                {
                    continue;
                }
                const FRBLDecorPiece& Piece =
                    *Runs[static_cast<size_t>(Stream.RandHelper(static_cast<int32_t>(Runs.size())))];
                const double L = Piece.LocalBounds.GetSize().X;
                const double W = Piece.LocalBounds.GetSize().Y;
                // Whole pieces only, with at least 80 cm left at either end: a length of 1000 and
                // pieces of 200 give 4, centred at -300, -100, 100 and 300.
                const int32_t N = static_cast<int32_t>(std::floor((Panel.Long - 160.0) / std::max(L, 20.0)));
                bool bAny = false;
                for (int32_t I = 0; I < N; ++I)
                {
                    // Place stands before the "or" so that it runs for each piece even after one
                    // has succeeded. The margin of -0.5 shrinks the tested box, so neighbours laid
                    // end to end do not collide.
                    bAny = Place(Piece, Panel, (I + 0.5) * L - N * L * 0.5, Side * (Panel.Short * 0.5 - 70.0 - W * 0.5),
                                 Panel.bAlongX ? 0 : 1, -0.5) ||
                           bAny;
                }
                if (bAny)
                {
                    // The run covers 70 to 70 + W from the edge, so this leaves 40 cm between it
                    // and the grid's strip.
                    Panel.Margin[Side < 0 ? 0 : 1] = W + 110.0;
                }
            }
        }
    }

    if (!Grid.empty())
    {
        // Kinds are tried in turn from a random start, and the first that fits anywhere is used
        // for all panels.
        const int32_t Start = Stream.RandHelper(static_cast<int32_t>(Grid.size()));
        for (size_t Tried = 0; Tried < Grid.size(); ++Tried)
        {
            const FRBLDecorPiece& Piece = *Grid[(static_cast<size_t>(Start) + Tried) % Grid.size()];
            int32_t KindPlaced = 0;
            for (const FPanel& Panel : Panels)
            {
                const double A = Panel.Short - Panel.Margin[0] - Panel.Margin[1];
                if (A < 60.0)
                {
                    continue;
                }
                const int32_t Rows = std::max(1, FMath::RoundToInt(Panel.Long / Kit.CeilingSpacing));
                const int32_t Columns = std::max(1, FMath::RoundToInt(A / Kit.CeilingSpacing));
                for (int32_t R = 0; R < Rows; ++R)
                {
                    for (int32_t C = 0; C < Columns; ++C)
                    {
                        const double Along = (R + 0.5) * Panel.Long / Rows - Panel.Long * 0.5;
                        // Columns are centred in the strip the runs left. With Short 600, margins
                        // 140 and 0 and a spacing of 200, the strip is 460 wide, takes 2 columns
                        // and puts them at -45 and 185.
                        const double Across =
                            (Panel.Margin[0] - Panel.Margin[1]) * 0.5 - A * 0.5 + (C + 0.5) * A / Columns;
                        KindPlaced += Place(Piece, Panel, Along, Across, Panel.bAlongX ? 0 : 1, 4.0) ? 1 : 0;
                    }
                }
            }
            if (KindPlaced > 0)
            {
                break;
            }
        }
    }

    if (!Singles.empty())
    {
        for (const FPanel& Panel : Panels)
        {
            if (Panel.Long < 200.0 || Panel.Short < 120.0)
            {
                continue;
            }
            // CeilingExtra is a count per 100 square metres: 3 on a ceiling of 1000 by 800 cm
            // gives 2.4, so 2 pieces. Six attempts per wanted piece bound the loop when little
            // fits.
            const int32_t Target =
                std::clamp(FMath::RoundToInt(Kit.CeilingExtra * Panel.Long * Panel.Short / 1000000.0), 1, 8);
            int32_t Hung = 0;
            for (int32_t Attempt = 0; Attempt < 6 * Target && Hung < Target; ++Attempt)
            {
                const FRBLDecorPiece* Piece = Spawner.Choose(Singles, Stream);
                const double Across = Lerp(50.0 - Panel.Short * 0.5, Panel.Short * 0.5 - 50.0, Stream.GetFraction());
                const double Along = Lerp(50.0 - Panel.Long * 0.5, Panel.Long * 0.5 - 50.0, Stream.GetFraction());
                const int32_t Turns = static_cast<int32_t>(Stream.GetFraction() * 4.f);
                if (Piece && Place(*Piece, Panel, Along, Across, Turns, 45.0))
                {
                    ++Hung;
                }
            }
        }
    }
    return Placed;
}
