/*
 * Decides where things may stand in the current setup. Obstacles live in shared lists such as
 * blockers, solidBoxes and lanes, and the tests read whatever is in them at that moment, so an
 * obstacle has to be recorded before the search that must avoid it. FindSpot picks points,
 * IsFreeSpot and IsBoxFree reject points and boxes, and the rest check walks, shots and sight or
 * adjust a point. FindSpot draws from setupStream, so adding or moving a call shifts the random
 * choices that follow.
 */
#include "Locations/RBLPlanBuilder.h"

#include "Locations/RBLPlacement.h"

#include "Core/MathUtil.h"

#include <algorithm>
#include <cmath>

namespace
{
// Distance outside [Lo, Hi], 0 inside.
float Overshoot(float V, float Lo, float Hi)
{
    return V < Lo ? Lo - V : (V > Hi ? V - Hi : 0.0f);
}
} // namespace

// Tests a standing point. Circles count only within 150 of its height, so things on the floor do
// not block a high platform. Boxes and lanes matter only below 100. bSmall relaxes just the lane
// test: a radius of 68 normally keeps 116 plus the lane's width, a small item 58 plus it.
bool FRBLPlanBuilder::IsFreeSpot(const FVector& P, float Radius, bool bSmall) const
{
    if (P.X < minX + 60 || P.X > maxX - 60 || std::abs(P.Y) > halfWidth - 60)
    {
        return false;
    }
    for (const FRBLBlockerCircle& Circle : blockers)
    {
        if (std::abs(Circle.center.Z - P.Z) < 150.0 && FVector::Dist2D(P, Circle.center) < Radius + Circle.radius)
        {
            return false;
        }
    }
    if (P.Z < 100.0)
    {
        for (const FRBLFloorBox& Box : solidBoxes)
        {
            if (RBLFloorBoxDistance(P, Box) < Radius)
            {
                return false;
            }
        }
        const float LaneClearance = bSmall ? 58.0f : Radius + 48.0f;
        for (const FRBLLane& Lane : lanes)
        {
            if (RBLDistanceToSegment(P, Lane.a, Lane.b) < LaneClearance + Lane.width)
            {
                return false;
            }
        }
    }
    return true;
}

// Tests a whole footprint, with a separate clearance for each kind of obstacle; the first clash
// rejects it. It also reads the actors and entrances already in the plan, so it protects only
// those placed before the call.
bool FRBLPlanBuilder::IsBoxFree(const FRBLFloorBox& Box, bool bKeepClearOfGlass) const
{
    if (Box.MinX < minX + 6 || Box.MaxX > maxX - 6 || Box.MinY < 6 - halfWidth || Box.MaxY > halfWidth - 6)
    {
        return false;
    }
    if (RBLFloorBoxDistance(mark, Box) < 280.0f)
    {
        return false;
    }
    for (const FRBLBlockerCircle& Circle : blockers)
    {
        // The radius is capped at 80 before the 14 is added, so a circle of radius 200 keeps the
        // box 94 from its centre, not 214.
        if (Circle.center.Z < 100.0 && RBLFloorBoxDistance(Circle.center, Box) < std::min(Circle.radius, 80.0f) + 14.0f)
        {
            return false;
        }
    }
    for (const FRBLFloorBox& Solid : solidBoxes)
    {
        if (Box.Overlaps(Solid.Grown(6.0f)))
        {
            return false;
        }
    }
    for (const FRBLFloorBox& Cover : coverBoxes)
    {
        if (Box.Overlaps(Cover.Grown(14.0f)))
        {
            return false;
        }
    }
    if (bKeepClearOfGlass)
    {
        for (const FRBLFloorBox& Glass : glassFootprints)
        {
            if (Box.Overlaps(Glass.Grown(30.0f)))
            {
                return false;
            }
        }
    }
    for (std::size_t I = static_cast<std::size_t>(std::max(firstPiece, 0)); I < plan->shell.size(); ++I)
    {
        const FRBLPlanPiece& Piece = plan->shell[I];
        const double Top = Piece.at.Z + Piece.size.Z / 2.0;
        const double Bottom = Piece.at.Z - Piece.size.Z / 2.0;
        // Only pieces that reach into the band from 4 to 236 high count: a floor slab topped at 4
        // or a beam starting at 236 is passed over.
        if (Top > 4.0 && Bottom < 236.0 && Box.Overlaps(RBLFootprintBox(Piece.at, Piece.size, Piece.yaw).Grown(4.0f)))
        {
            return false;
        }
    }
    for (const FRBLPlanEntrance& Entrance : plan->entrances)
    {
        if (Entrance.setup == setupIndex && Entrance.at.Z < 100.0 &&
            Box.Overlaps(RBLEntranceDoorwayBox(Entrance, 80.0f)))
        {
            return false;
        }
    }
    const FRBLPlanSetup& Setup = CurrentSetup();
    for (const FRBLPlanActor& Actor : Setup.actors)
    {
        if (Actor.type == ERBLPlanActorType::Car)
        {
            const FVector Dir = RBLYawDirection(Actor.yaw);
            // The car's run is extended by 300 at both ends and widened by 170 each side, so the
            // box also stays out of its approach and exit.
            const FVector From = Actor.at - Dir * 300.0;
            const FVector To = Actor.at + Dir * (Actor.distance + 300.0);
            if (RBLSegmentHitsBox(From, To, Box.Grown(170.0f)))
            {
                return false;
            }
        }
        else if (Actor.type == ERBLPlanActorType::Cast && Actor.at.Z < 100.0)
        {
            if (RBLFloorBoxDistance(Actor.at, Box) < 62.0f)
            {
                return false;
            }
            const FRBLFloorBox Grown = Box.Grown(52.0f);
            if (Actor.entrance >= 0 && Actor.entrance < static_cast<std::int32_t>(plan->entrances.size()) &&
                RBLSegmentHitsBox(RBLEntrancePoint(plan->entrances[Actor.entrance], 45.0), Actor.at, Grown))
            {
                return false;
            }
            // The straight line from these actors to the mark is kept open as well. For a boss,
            // auxA and auxB are offsets from where he stands, not points.
            if ((Actor.closeCombat || Actor.boss || Actor.near) && RBLSegmentHitsBox(Actor.at, mark, Grown))
            {
                return false;
            }
            if (Actor.boss && (RBLSegmentHitsBox(Actor.at, Actor.at + Actor.auxA, Grown) ||
                               RBLSegmentHitsBox(Actor.at, Actor.at + Actor.auxB, Grown)))
            {
                return false;
            }
        }
    }
    for (const FRBLPlanSolution& Answer : Setup.solutions)
    {
        for (const FRBLPlanStep& Step : Answer.steps)
        {
            // BuildSetup fills the solutions near its end, so this protects answer targets from
            // boxes placed after that.
            if ((Step.verb == ERBLEditVerb::Move || Step.verb == ERBLEditVerb::Block) &&
                RBLFloorBoxDistance(Step.to, Box) < 190.0f)
            {
                return false;
            }
        }
    }
    return true;
}

// Tells whether the straight walk between two points is open. Once either end is above 100, only
// equal height, within 5, counts and obstacles are not looked at. Circles may be clipped at the
// rim: one of radius 100 blocks when its centre is under 85 from the line.
bool FRBLPlanBuilder::HasClearPath(const FVector& P, const FVector& From) const
{
    if (P.Z > 100.0 || From.Z > 100.0)
    {
        return std::abs(P.Z - From.Z) < 5.0;
    }
    for (const FRBLFloorBox& Box : solidBoxes)
    {
        if (RBLSegmentHitsBox(P, From, Box.Grown(42.0f)))
        {
            return false;
        }
    }
    for (const FRBLFloorBox& Box : coverBoxes)
    {
        if (RBLSegmentHitsBox(P, From, Box.Grown(36.0f)))
        {
            return false;
        }
    }
    // A circle that holds either end (the one in front of a doorway holds its door point) cannot
    // be walked around, so only circles outside both ends are tested.
    for (const FRBLBlockerCircle& Circle : blockers)
    {
        if (Circle.center.Z < 100.0 && FVector::Dist2D(P, Circle.center) > Circle.radius &&
            FVector::Dist2D(From, Circle.center) > Circle.radius &&
            RBLDistanceToSegment(Circle.center, P, From) < 0.6f * Circle.radius + 25.0f)
        {
            return false;
        }
    }
    return true;
}

// Holds the box, grown by 30, against the line from the mark to each far point that BuildSetup
// recorded.
bool FRBLPlanBuilder::KeepsFireLinesClear(const FRBLFloorBox& Box) const
{
    const FRBLFloorBox Grown = Box.Grown(30.0f);
    for (const FVector& End : fireLines)
    {
        if (RBLSegmentHitsBox(mark, End, Grown))
        {
            return false;
        }
    }
    return true;
}

bool FRBLPlanBuilder::IsSeenFromMark(const FVector& P) const
{
    for (const FRBLFloorBox& Box : tallBoxes)
    {
        if (RBLSegmentHitsBox(mark, P, Box.Grown(30.0f)))
        {
            return false;
        }
    }
    return true;
}

// Clamps to the margins first and then pushes the point out to 170 from the mark, so that distance
// wins over the margin. With the mark at the origin, (100, 0) becomes (170, 0); a point less than
// 1 away has no useful direction and goes towards +X. Z is kept.
FVector FRBLPlanBuilder::ClampInSet(const FVector& P, float Margin) const
{
    FVector Out = P;
    Out.X = std::max(std::min(Out.X, static_cast<double>(maxX - Margin)), static_cast<double>(minX + Margin));
    Out.Y = std::max(std::min(Out.Y, static_cast<double>(halfWidth - Margin)), static_cast<double>(Margin - halfWidth));
    const FVector Offset(Out.X - mark.X, Out.Y - mark.Y, 0.0);
    const double Distance = Offset.Size2D();
    if (Distance < 170.0)
    {
        FVector Dir(1.0, 0.0, 0.0);
        if (Distance >= 1.0 && Offset.SizeSquared2D() >= 1e-8)
        {
            Dir = Offset / Distance;
        }
        Out.X = mark.X + 170.0 * Dir.X;
        Out.Y = mark.Y + 170.0 * Dir.Y;
    }
    return Out;
}

FVector FRBLPlanBuilder::PointTowards(const FVector& P) const
{
    const FVector Dir = FVector(P.X - mark.X, P.Y - mark.Y, 0.0).GetSafeNormal2D();
    return RBLSnapVector(FVector(mark.X + 100.0 * Dir.X, mark.Y + 100.0 * Dir.Y, mark.Z));
}

void FRBLPlanBuilder::AddCircle(const FVector& Center, float Radius)
{
    blockers.push_back({Center, Radius});
}

// Tries 30 random points, then a grid, and returns false with OutSpot untouched when neither
// passes. The grid covers the whole set, so a result can lie outside the asked ranges; callers
// that need it near something must check.
bool FRBLPlanBuilder::FindSpot(float InMinX, float InMaxX, float InMinY, float InMaxY, float Radius, FVector& OutSpot,
                               const FRBLPlanEntrance* From, float Z)
{
    float LoX = std::max(InMinX, static_cast<float>(minX + 100));
    float HiX = std::min(InMaxX, static_cast<float>(maxX - 100));
    float LoY = std::max(InMinY, static_cast<float>(100 - halfWidth));
    float HiY = std::min(InMaxY, static_cast<float>(halfWidth - 100));
    // An inverted range collapses to its middle: 100 to 60 becomes 80.
    if (HiX < LoX)
    {
        LoX = HiX = (LoX + HiX) / 2.0f;
    }
    if (HiY < LoY)
    {
        LoY = HiY = (LoY + HiY) / 2.0f;
    }

    for (int Try = 0; Try < 30; ++Try)
    {
        // Y is drawn before X; swapping the two would change what a seed produces.
        const float Fy = setupStream.GetFraction();
        const float Fx = setupStream.GetFraction();
        const FVector Candidate(RBLSnapToGrid(LoX + Fx * (HiX - LoX), 10.0f),
                                RBLSnapToGrid(LoY + Fy * (HiY - LoY), 10.0f), Z);
        if (IsGoodSpot(Candidate, Radius, From))
        {
            OutSpot = Candidate;
            return true;
        }
    }

    // Grid fallback: the passing point nearest the ranges, overshoot in x weighing double.
    const FVector Center((LoX + HiX) / 2.0f, (LoY + HiY) / 2.0f, 0.0);
    bool bFound = false;
    float BestScore = 0.0f;
    FVector Best;
    for (std::int32_t X = minX + 100; X <= maxX - 100; X += 40)
    {
        for (std::int32_t Y = 100 - halfWidth; Y <= halfWidth - 100; Y += 40)
        {
            const FVector Point(RBLSnapToGrid(static_cast<float>(X), 10.0f),
                                RBLSnapToGrid(static_cast<float>(Y), 10.0f), Z);
            // Distance weighs so little that it mostly separates points with equal overshoot: 200
            // from the centre costs 2, as much as 1 unit of overshoot in x.
            const float Score = 0.01f * static_cast<float>(FVector::Dist2D(Point, Center)) +
                                2.0f * Overshoot(static_cast<float>(Point.X), LoX, HiX) +
                                Overshoot(static_cast<float>(Point.Y), LoY, HiY);
            if (bFound && Score >= BestScore)
            {
                continue;
            }
            if (IsGoodSpot(Point, Radius, From))
            {
                bFound = true;
                BestScore = Score;
                Best = Point;
            }
        }
    }
    if (bFound)
    {
        OutSpot = Best;
    }
    return bFound;
}
