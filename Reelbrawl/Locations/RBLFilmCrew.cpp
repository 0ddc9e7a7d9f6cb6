/*
 * Loads a JSON kit of meshes and sets them out around the setups of a plan, then switches the crew
 * part on and off. For each setup a placer is made; candidate spots are tested against the plan
 * and the spots already taken, then a piece is spawned and its spot recorded, so what is placed
 * first has priority. Crew pieces become components of one hidden, tagged actor per setup, while
 * roadside pieces become breakable props that are not part of the switching. The visibility code
 * finds the crew actors by that tag and caches them per world, which is why spawning ends by
 * resetting the cache.
 */
#include "Locations/RBLFilmCrew.h"

#include "Locations/RBLKitFiles.h"
#include "Locations/RBLLocationPlan.h"
#include "Locations/RBLPlanVocabulary.h"
#include "Locations/RBLSceneGeometry.h"
#include "Locations/RBLSpawnHelpers.h"
#include "Locations/RBLStairFlights.h"
#include "Locations/RBLThemeKits.h"

#include "SetPieces/RBLProp.h"

#include "World/ActorIterator.h"
#include "World/StaticMesh.h"
#include "World/StaticMeshComponent.h"
#include "World/World.h"

#include "Core/CommandLine.h"
#include "Core/Json.h"
#include "Core/MathUtil.h"
#include "Core/Parse.h"
#include "Core/Quat.h"
#include "Core/RandomStream.h"
#include "Core/Rotator.h"
#include "Core/StringUtil.h"

#include <algorithm>
#include <cmath>

namespace
{
// The crew actors found in one world and the visibility last applied to them. The pointers are
// weak, so the cache may outlast a destroyed actor or world.
struct FCrewVisibility
{
    TWeakObjectPtr<UWorld> World;
    bool bHasWorld = false;
    std::vector<TWeakObjectPtr<AActor>> Crew;
    // Starts false to match the hidden state the actors are given when they are collected.
    bool bShown = false;
};

FCrewVisibility& CrewState()
{
    static FCrewVisibility State;
    return State;
}

FVector2D Flat(const FVector& V)
{
    return FVector2D(V.X, V.Y);
}

FVector2D YawDirection(double Yaw)
{
    const double R = FMath::DegreesToRadians(Yaw);
    return FVector2D(std::cos(R), std::sin(R));
}

// A missing field or one that is not a number gives Default, so a badly typed kit value does not
// reject the piece.
float ReadNumber(const FJson& Object, std::string_view Key, float Default)
{
    const FJson* Field = FJsonUtil::FindField(Object, Key);
    double V = 0.0;
    return Field && Field->is_number() && FJsonUtil::AsNumber(*Field, V) ? static_cast<float>(V) : Default;
}

// Length along the run and depth across it of a piece (its y and x sizes unless turned sideways).
void RunAndDepth(const FRBLCrewPiece& Piece, double& OutLength, double& OutDepth)
{
    const FVector Size = Piece.Mesh->GetBoundingBox().GetSize() * static_cast<double>(Piece.Scale);
    // SpawnPiece turns a piece's own x toward its target across the run, which leaves its y along
    // the run. A 100 by 300 mesh thus has length 300 and depth 100, and the reverse when its yaw
    // is sideways.
    const bool bSideways = RBLIsSidewaysYaw(Piece.Yaw);
    OutLength = bSideways ? Size.X : Size.Y;
    OutDepth = bSideways ? Size.Y : Size.X;
}

bool IsOpenAir(const FRBLLocationPlan& Plan)
{
    return RBLGetThemeTemplate(Plan.theme)->openAir != 0;
}

// Places lights with clutter, then the village, then roadside, street and roof pieces. All random
// draws come from one stream in this order, so adding or removing a draw shifts the later choices
// of the same setup.
void DressSetup(UWorld& World, const FRBLLocationPlan& Plan, const FRBLPlanSetup& Setup, const FRBLCrewKit& Kit,
                int32_t& OutPieces)
{
    FRBLCrewPlacer P(World, Plan, Setup);
    // The generator's stream, seeded per setup so one setup's changes never move another's crew.
    const FRandomStream H(static_cast<int32_t>(
        RBLHashCombine(static_cast<uint32_t>(Plan.seed), static_cast<uint32_t>(Setup.index * 7919 + 17))));
    // The list must not be empty; each caller checks that first.
    auto Pick = [&H](const std::vector<FRBLCrewPiece>& List) -> const FRBLCrewPiece&
    { return List[static_cast<size_t>(H.RandHelper(static_cast<int32_t>(List.size())))]; };
    const FVector2D Mark = Flat(Setup.mark);

    if (!Kit.Lights.empty())
    {
        // One light goes to each corner at the low-x edge, W = -1 by Y0 and W = 1 by Y1.
        for (const int32_t W : {-1, 1})
        {
            const FRBLCrewPiece& Light = Pick(Kit.Lights);
            const float R = Light.Radius;
            const double X = P.X0 + R + 14.f;
            const double Y0 = W < 0 ? P.Y0 + R + 14.f : P.Y1 - R - 14.f;
            bool bFound = false;
            FVector2D Spot;
            for (int32_t J = 0; J < 4 && !bFound; ++J)
            {
                // Slides from the corner toward the middle: for W = -1 the tries are 0, 70, 140
                // and 210 above the starting y.
                Spot = FVector2D(X, Y0 + J * (-W * 70.0));
                bFound = P.IsSpotFree(Spot, R, true);
            }
            for (int32_t K = 0; K < 3 && !bFound; ++K)
            {
                // With that side blocked, the search goes back to the corner's y and moves 70, 140
                // and 210 along x instead.
                Spot = FVector2D(X + 70.0 + K * 70.0, Y0);
                bFound = P.IsSpotFree(Spot, R, true);
            }
            if (!bFound)
            {
                continue;
            }
            P.SpawnPiece(Light, Spot, Mark, "Crew");
            P.Record(Spot, R);
            // Truncating a fraction times 3 gives 0 about a third of the time, and those lights
            // get no clutter. An empty list ends the test before the draw is made.
            if (Kit.Clutter.empty() || static_cast<int32_t>(H.GetFraction() * 3.f) == 0)
            {
                continue;
            }
            const FRBLCrewPiece& Clutter = Pick(Kit.Clutter);
            const float C = Clutter.Radius;
            // Clutter stands ahead of its light and inward. With R 50 and C 20 the offset is 58 by
            // 50, a distance of 76.6, just beyond the 76 that IsSpotFree requires from the light
            // recorded above.
            const FVector2D ClutterSpot(Spot.X + 0.6 * R + C + 8.0, Spot.Y - W * (0.6 * R + C));
            if (P.IsSpotFree(ClutterSpot, C, true))
            {
                const double A = H.GetFraction() * 6.28;
                P.SpawnPiece(Clutter, ClutterSpot, ClutterSpot + FVector2D(std::cos(A), std::sin(A)) * 100.0, "Crew");
                P.Record(ClutterSpot, C);
            }
        }
    }

    if (!Kit.Village.empty())
    {
        // The draw only decides which side is tried first; the other side is the fallback.
        const int32_t First = static_cast<int32_t>(H.GetFraction() * 2.f) == 1 ? 1 : -1;
        bool bFound = false;
        FVector2D Spot;
        for (const int32_t W : {First, -First})
        {
            // Rows start 125 from the edge, which leaves 20 beyond the village's radius of 105,
            // and the second row lies 80 further inward.
            double Y = W < 0 ? P.Y0 + 125.0 : P.Y1 - 125.0;
            for (int32_t Row = 0; Row < 2 && !bFound; ++Row, Y -= W * 80.0)
            {
                for (int32_t I = 0; I < 4 && !bFound; ++I)
                {
                    Spot = FVector2D(Mark.X - 260.0 - I * 70.0, Y);
                    bFound = P.IsSpotFree(Spot, 105.f, true);
                }
            }
            if (bFound)
            {
                break;
            }
        }
        if (bFound)
        {
            // The village faces a point 420 past the mark along x. U is that forward direction and
            // V is U turned by 90 degrees, so a piece's Dx moves it forward and its Dy sideways.
            FVector2D U = FVector2D(Mark.X + 420.0, Mark.Y) - Spot;
            U = U.SizeSquared() <= 1e-8 ? FVector2D(0.0, 0.0) : U / U.Size();
            const FVector2D V(-U.Y, U.X);
            for (const FRBLCrewPiece& Piece : Kit.Village)
            {
                // The pieces are not tested one by one: the single circle of 105 stands for the
                // whole group, so kit offsets that reach outside it are not checked for clearance.
                // Looking along U from its own place keeps each piece parallel to the others.
                const FVector2D At = Spot + U * Piece.Dx + V * Piece.Dy;
                P.SpawnPiece(Piece, At, At + U * 400.0, "Crew");
            }
            P.Record(Spot, 105.f);
        }
    }

    // The larger of the two distances from y = 0 serves both sides, so the rows are symmetric
    // about that line: bounds of -360 and 500 give 500.
    const double YEdge = std::max(std::fabs(P.Y0), std::fabs(P.Y1));
    if (!Kit.Roadside.empty() && Setup.shape == ERBLSetShape::Room && IsOpenAir(Plan))
    {
        for (const int32_t S : {-1, 1})
        {
            // X is the near end of the next piece, not its centre, hence the half length added
            // below.
            double X = P.X0 + 60.0 + H.GetFraction() * 200.0;
            for (int32_t Try = 0; Try < 12 && X < P.X1 - 60.0; ++Try)
            {
                const FRBLCrewPiece& Piece = Pick(Kit.Roadside);
                double Length = 0.0;
                double Depth = 0.0;
                RunAndDepth(Piece, Length, Depth);
                // The near face lies 180 to 360 beyond the edge. With an edge of 500, a depth of
                // 100 and a draw of 0.5, the centre is at 500 + 180 + 90 + 50 = 820 from y = 0.
                const FVector2D Spot(X + Length * 0.5, S * (YEdge + 180.0 + H.GetFraction() * 180.0 + Depth * 0.5));
                if (P.IsSpotFree(Spot, Piece.Radius, false))
                {
                    P.SpawnPiece(Piece, Spot, FVector2D(X + Length * 0.5, 0.0), "Roadside");
                    P.Record(Spot, Piece.Radius);
                }
                // X advances whether or not the piece was placed, so a blocked stretch is passed
                // instead of retried; the gap is 180 to 520.
                X += H.GetFraction() * 340.0 + Length + 180.0;
            }
        }
    }

    // Themes without roadside pieces of their own use the common street list.
    const std::vector<FRBLCrewPiece>& StreetList = Kit.Roadside.empty() ? Kit.Street : Kit.Roadside;
    if (Setup.shape == ERBLSetShape::Street && !StreetList.empty())
    {
        for (const int32_t S : {-1, 1})
        {
            // Together with the side loop this makes four rows, one at each x end of the street on
            // both sides of the set, running away from it along y.
            for (const bool bFarEnd : {false, true})
            {
                double Y = YEdge + 110.0 + H.GetFraction() * 190.0;
                for (int32_t Try = 0; Try < 8 && Y < YEdge + 1700.0; ++Try)
                {
                    const FRBLCrewPiece& Piece = Pick(StreetList);
                    double Length = 0.0;
                    double Depth = 0.0;
                    RunAndDepth(Piece, Length, Depth);
                    // Here the run is along y, so depth is measured along x, and the piece's outer
                    // face stays 70 inside the bound.
                    const double X = bFarEnd ? P.X1 - 70.0 - Depth * 0.5 : P.X0 + 70.0 + Depth * 0.5;
                    const FVector2D Spot(X, S * (Y + Length * 0.5));
                    if (P.IsSpotFree(Spot, Piece.Radius, false))
                    {
                        P.SpawnPiece(Piece, Spot, FVector2D((P.X0 + P.X1) * 0.5, Spot.Y), "Roadside");
                        P.Record(Spot, Piece.Radius);
                    }
                    Y += H.GetFraction() * 310.0 + Length + 170.0;
                }
            }
        }
    }

    if (!Kit.Roof.empty() && (Setup.shape == ERBLSetShape::Towers || Setup.shape == ERBLSetShape::Rooftops))
    {
        for (const int32_t S : {-1, 1})
        {
            // The piece is chosen once per side, and the tries only move it back from the mark in
            // steps of 85; when all five fail, that side stays empty.
            const FRBLCrewPiece& Piece = Pick(Kit.Roof);
            const float R = Piece.Radius;
            const double Y = S < 0 ? P.Y0 + R + 18.0 : P.Y1 - R - 18.0;
            for (int32_t J = 0; J < 5; ++J)
            {
                const FVector2D Spot(Mark.X - 30.0 - J * 85.0, Y);
                if (P.IsSpotFree(Spot, R, true))
                {
                    // Any kind other than "Crew" makes SpawnPiece create a breakable prop, which
                    // is why roof pieces use this one.
                    P.SpawnPiece(Piece, Spot, Spot + FVector2D(100.0, 0.0), "Roadside");
                    P.Record(Spot, R);
                    break;
                }
            }
        }
    }
    OutPieces += P.Pieces;
}
} // namespace

float RBLDistanceToSegment2D(const FVector2D& P, const FVector2D& A, const FVector2D& B)
{
    const FVector2D AB = B - A;
    const double LengthSq = AB.SizeSquared();
    // Also keeps the division below away from a zero length.
    if (LengthSq <= 1.0)
    {
        return static_cast<float>((P - A).Size());
    }
    // The clamp keeps the nearest point on the segment: with A at 0, B at 100 and P at 150 on one
    // line, T goes from 1.5 to 1 and the distance is 50.
    const double T = std::clamp(FVector2D::DotProduct(P - A, AB) / LengthSq, 0.0, 1.0);
    return static_cast<float>((P - (A + AB * T)).Size());
}

bool RBLParseCrewPiece(const FJson& Object, FRBLCrewPiece& Out, FRBLCrewKit& Kit)
{
    std::string Path;
    if (!Object.is_object() || !FJsonUtil::TryGetStringField(Object, "mesh", Path) || Path.empty())
    {
        return false;
    }
    // The completed path serves both the load and the breakable-twin lookup, so it must be
    // completed before either.
    Path = RBLCompleteObjectPath(Path);
    FRBLCrewPiece Piece;
    Piece.Mesh = RBLLoadKitAsset<UStaticMesh>(Path);
    if (!Piece.Mesh)
    {
        ++Kit.FailedMeshes;
        return false;
    }
    Piece.Yaw = ReadNumber(Object, "yaw", 0.f);
    Piece.Scale = ReadNumber(Object, "scale", 1.f);
    Piece.Dx = ReadNumber(Object, "dx", 0.f);
    Piece.Dy = ReadNumber(Object, "dy", 0.f);
    const FVector Size = Piece.Mesh->GetBoundingBox().GetSize();
    // The default is half the larger floor side, scaled: 80 by 120 at scale 1.5 gives 90. A radius
    // given in the kit is taken as it stands, without the scale.
    Piece.Radius = ReadNumber(Object, "radius", static_cast<float>(std::max(Size.X, Size.Y) * 0.5 * Piece.Scale));
    Piece.bBreakable = RBLHasBreakableTwin(Path);
    Piece.Surface = RBLSurfaceFromName(FJsonUtil::GetStringField(Object, "surface"), 0);
    if (const FJson* Health = FJsonUtil::FindField(Object, "health"); Health && Health->is_number())
    {
        double Value = 0.0;
        FJsonUtil::AsNumber(*Health, Value);
        // Zero or negative health becomes 1; a field that is not a number leaves the default.
        Piece.Health = std::max(1, RBLRoundHalfUpClamped(Value));
    }
    Piece.Name = FJsonUtil::GetStringField(Object, "name");
    // Out is written only on success, so a failed parse leaves the caller's piece untouched.
    Out = std::move(Piece);
    return true;
}

void RBLReadCrewList(const FJson* Array, bool bBreakableOnly, std::vector<FRBLCrewPiece>& List, FRBLCrewKit& Kit)
{
    if (!Array || !Array->is_array())
    {
        // A missing list is not an error: List keeps what it had.
        return;
    }
    for (const FJson& Object : *Array)
    {
        FRBLCrewPiece Piece;
        if (!RBLParseCrewPiece(Object, Piece, Kit))
        {
            continue;
        }
        // The mesh has already been loaded at this point, so a rejected piece counts as not
        // breakable, not as a failed mesh.
        if (bBreakableOnly && !Piece.bBreakable)
        {
            ++Kit.NotBreakable;
            continue;
        }
        List.push_back(std::move(Piece));
    }
}

bool RBLLoadCrewKit(FRBLCrewKit& Kit, const char* ThemeName)
{
    Kit = FRBLCrewKit();
    FJson Root;
    if (!RBLReadKitFile("RBL/Data/CrewKit.json", Root))
    {
        return false;
    }
    if (const FJson* Crew = FJsonUtil::GetObjectField(Root, "crew"))
    {
        RBLReadCrewList(FJsonUtil::GetArrayField(*Crew, "lights"), false, Kit.Lights, Kit);
        RBLReadCrewList(FJsonUtil::GetArrayField(*Crew, "village"), false, Kit.Village, Kit);
        RBLReadCrewList(FJsonUtil::GetArrayField(*Crew, "clutter"), false, Kit.Clutter, Kit);
    }
    if (const FJson* Roadside = FJsonUtil::GetObjectField(Root, "roadside"))
    {
        RBLReadCrewList(FJsonUtil::GetArrayField(*Roadside, ThemeName ? ThemeName : ""), true, Kit.Roadside, Kit);
    }
    RBLReadCrewList(FJsonUtil::GetArrayField(Root, "street"), true, Kit.Street, Kit);
    RBLReadCrewList(FJsonUtil::GetArrayField(Root, "roof"), true, Kit.Roof, Kit);
    // Clutter alone does not make a kit usable, because it is only placed beside a light.
    return !Kit.Lights.empty() || !Kit.Village.empty() || !Kit.Roadside.empty() || !Kit.Street.empty() ||
           !Kit.Roof.empty();
}

// The bounds are widened by 60 on each side, and the mark's height is taken as the floor. Plan and
// setup are held by reference and must outlive the placer; the setup must be the element inside
// the plan's own list, since IsSpotFree recognises it by address.
FRBLCrewPlacer::FRBLCrewPlacer(UWorld& InWorld, const FRBLLocationPlan& InPlan, const FRBLPlanSetup& InSetup)
    : X0(static_cast<float>(InSetup.boundsMin.X - 60.0)), X1(static_cast<float>(InSetup.boundsMax.X + 60.0)),
      Y0(static_cast<float>(InSetup.boundsMin.Y - 60.0)), Y1(static_cast<float>(InSetup.boundsMax.Y + 60.0)),
      Floor(InSetup.mark.Z), World(InWorld), Plan(InPlan), Setup(InSetup)
{
}

// Spots and Radii are parallel lists and must grow together. Testing a spot does not reserve it,
// so a caller records it after placing.
void FRBLCrewPlacer::Record(const FVector2D& Spot, float Radius)
{
    Spots.push_back(Spot);
    Radii.push_back(Radius);
}

// Treats the piece as a circle on the floor and rejects it at the first conflict. bInside adds the
// margins and the mark, and narrows the actor and answer checks to this setup.
bool FRBLCrewPlacer::IsSpotFree(const FVector2D& Spot, float Radius, bool bInside) const
{
    const double R = Radius;
    // A piece of radius 105 must stand at least 320 from the mark.
    if (bInside && (Spot.X - R < X0 + 4.0 || Spot.X + R > X1 - 4.0 || Spot.Y - R < Y0 + 4.0 || Spot.Y + R > Y1 - 4.0 ||
                    FVector2D::Distance(Spot, Flat(Setup.mark)) < R + 215.0))
    {
        return false;
    }
    for (size_t I = 0; I < Spots.size(); ++I)
    {
        if (FVector2D::Distance(Spot, Spots[I]) < R + Radii[I] + 6.0)
        {
            return false;
        }
    }
    for (const FRBLPlanPiece& Piece : Plan.shell)
    {
        // Shell pieces without collision are ignored inside the set; outside, those at least 60
        // tall still block.
        if (!Piece.collide && (bInside || Piece.size.Z < 60.0))
        {
            continue;
        }
        const double Top = Piece.at.Z + Piece.size.Z * 0.5;
        const double Bottom = Piece.at.Z - Piece.size.Z * 0.5;
        // Only what reaches into the band from 6 to 200 above the floor matters, so floor slabs
        // and high ceilings do not block. Over a floor at 0, a piece spanning 220 to 280 is
        // skipped.
        if (Top <= Floor + 6.0 || Bottom >= Floor + 200.0)
        {
            continue;
        }
        double Hx = Piece.size.X * 0.5;
        double Hy = Piece.size.Y * 0.5;
        // A quarter turn swaps the half sizes; the absolute value covers -90 as well as 90 and
        // 270. Any other yaw is tested as if unturned.
        if (std::abs(Piece.yaw % 180) == 90)
        {
            std::swap(Hx, Hy);
        }
        if (std::fabs(Spot.X - Piece.at.X) < Hx + R && std::fabs(Spot.Y - Piece.at.Y) < Hy + R)
        {
            return false;
        }
    }
    for (const FRBLPlanEntrance& Entrance : Plan.entrances)
    {
        const FVector2D At = Flat(Entrance.at);
        const FVector2D D = YawDirection(Entrance.yaw);
        // Keeps a lane clear for 420 on both sides of the entrance. A width of 120 and a radius of
        // 50 require 60 + 60 + 50 = 170 from its centre line.
        if (RBLDistanceToSegment2D(Spot, At - D * 420.0, At + D * 420.0) < Entrance.width * 0.5 + 60.0 + R)
        {
            return false;
        }
        for (size_t I = 0; I < Entrance.path.size(); ++I)
        {
            // The last path point is joined to the entrance itself, so the final leg is covered
            // too.
            const FVector2D Next = I + 1 < Entrance.path.size() ? Flat(Entrance.path[I + 1]) : At;
            if (RBLDistanceToSegment2D(Spot, Flat(Entrance.path[I]), Next) < R + 90.0)
            {
                return false;
            }
        }
    }
    for (const FRBLPlanSetup& Other : Plan.setups)
    {
        // Outside pieces may land near another setup, so for them the actors and answers of all
        // setups count.
        if (bInside && &Other != &Setup)
        {
            continue;
        }
        for (const FRBLPlanActor& Actor : Other.actors)
        {
            if (Actor.type == ERBLPlanActorType::Prop && FStringUtil::EqualsIgnoreCase(Actor.slot, "Glass_Roof"))
            {
                continue;
            }
            const FVector2D At = Flat(Actor.at);
            // The distance is measured from the actor's centre: a 60 by 100 prop keeps 90 clear, a
            // car 220 and other actors 95.
            const double KeepOut = Actor.type == ERBLPlanActorType::Prop
                                       ? std::max(Actor.size.X, Actor.size.Y) * 0.5 + 40.0
                                       : (Actor.type == ERBLPlanActorType::Car ? 220.0 : 95.0);
            if (FVector2D::Distance(Spot, At) < R + KeepOut)
            {
                return false;
            }
            // Also keeps the straight line from a cast member's entrance to their place clear. The
            // index test skips actors without a valid entrance before the list is read.
            if (Actor.type == ERBLPlanActorType::Cast && Actor.entrance >= 0 &&
                Actor.entrance < static_cast<int32_t>(Plan.entrances.size()) &&
                RBLDistanceToSegment2D(
                    Spot, Flat(RBLEntrancePoint(Plan.entrances[static_cast<size_t>(Actor.entrance)], 45.f)), At) <
                    R + 80.0)
            {
                return false;
            }
            if (Actor.type == ERBLPlanActorType::Car)
            {
                const FVector2D D = YawDirection(Actor.yaw);
                // The lane covers the car's travel plus 400 at both ends, so a distance of 600
                // clears a length of 1400.
                if (RBLDistanceToSegment2D(Spot, At - D * 400.0, At + D * (Actor.distance + 400.0)) < R + 200.0)
                {
                    return false;
                }
            }
        }
        for (const FRBLPlanSolution& Answer : Other.solutions)
        {
            for (const FRBLPlanStep& Step : Answer.steps)
            {
                // These two verbs have a destination that must stay free, or a crew piece could
                // stand where an answer puts something.
                if ((Step.verb == ERBLEditVerb::Move || Step.verb == ERBLEditVerb::Block) &&
                    FVector2D::Distance(Spot, Flat(Step.to)) < R + 150.0)
                {
                    return false;
                }
            }
        }
    }
    return true;
}

void FRBLCrewPlacer::SpawnPiece(const FRBLCrewPiece& Piece, const FVector2D& Spot, const FVector2D& LookAt,
                                const char* Kind)
{
    const FVector2D Delta = LookAt - Spot;
    // When both points coincide there is no direction to face, so the piece gets only its own yaw.
    const double Facing = std::fabs(Delta.X) <= 0.0001 && std::fabs(Delta.Y) <= 0.0001
                              ? 0.0
                              : FMath::RadiansToDegrees(std::atan2(Delta.Y, Delta.X));
    const FQuat Turn = FRotator(0.0, Facing + Piece.Yaw, 0.0).Quaternion();
    const FBox Bounds = Piece.Mesh->GetBoundingBox();
    // Q is the turned and scaled offset from the mesh's origin to its bottom centre. Subtracting
    // it puts that bottom centre on the spot: an unturned mesh centred at x 50 with scale 2,
    // placed at 300, has its origin at 200.
    const FVector Q = Turn.RotateVector(FVector(Bounds.GetCenter().X, Bounds.GetCenter().Y, Bounds.Min.Z) *
                                        static_cast<double>(Piece.Scale));
    const FTransform T(Turn, FVector(Spot.X - Q.X, Spot.Y - Q.Y, Floor - Q.Z), FVector(Piece.Scale));
    // Counts attempts, not successes, so a failed spawn does not cause a later name to be reused.
    ++Named;
    if (FStringUtil::Equals(Kind, "Crew"))
    {
        // The holder is made with the first crew piece, so a setup without any gets no empty
        // actor. If the spawn fails, this piece is dropped and the next one tries again.
        if (!Holder)
        {
            Holder = World.SpawnActor<AActor>(
                StaticClass<AActor>(), FTransform::Identity,
                RBLMakeSpawnParams(FStringUtil::Printf("Gen_L%d_S%d_Crew", Plan.location + 1, Setup.index + 1), false));
            if (!Holder)
            {
                return;
            }
            USceneComponent* Root = NewObject<USceneComponent>(Holder, FName("Root"));
            Root->SetMobility(EComponentMobility::Movable);
            Holder->SetRootComponent(Root);
            Holder->AddInstanceComponent(Root);
            Root->RegisterComponent();
            // RBLSetCrewVisible finds the holder by this tag, so both places must use the same
            // text. The setup is read from the actor's name, which therefore matters too.
            Holder->Tags.push_back(FName("RBL_Crew"));
            Holder->SetActorHiddenInGame(true);
        }
        UStaticMeshComponent* Component =
            NewObject<UStaticMeshComponent>(Holder, FName(FStringUtil::Printf("Piece_%02d", Named)));
        Component->SetMobility(EComponentMobility::Movable);
        Component->SetStaticMesh(Piece.Mesh);
        Component->SetCastShadow(false);
        RBLDisableCollision(Component);
        // Keeps the piece out of scene captures even while its holder is shown.
        Component->SetHiddenInSceneCapture(true);
        Component->AttachToComponent(Holder->GetRootComponent(), FAttachmentTransformRules::KeepRelativeTransform);
        // Set after attaching, so the component ends up at T in the world whatever the holder's
        // own transform is.
        Component->SetWorldTransform(T);
        Holder->AddInstanceComponent(Component);
        Component->RegisterComponent();
        ++Pieces;
        return;
    }
    const std::string Name =
        FStringUtil::Printf("Gen_L%d_S%d_%s_%02d", Plan.location + 1, Setup.index + 1, Kind, Named);
    ARBLProp* Prop = World.SpawnActor<ARBLProp>(StaticClass<ARBLProp>(), T, RBLMakeSpawnParams(Name, true));
    if (!Prop)
    {
        return;
    }
    Prop->Mesh->SetStaticMesh(Piece.Mesh);
    // The kit's number is limited to 0..4 before the cast.
    Prop->Surface = static_cast<ERBLSurface>(std::clamp(Piece.Surface, 0, 4));
    Prop->BreakHealth = Piece.Health;
    // No test is needed here: the lists that feed this branch were filtered to breakable pieces
    // when the kit was loaded.
    Prop->bBreakable = true;
    Prop->bCuttable = false;
    Prop->SetupIndex = Setup.index;
    Prop->DisplayName = Piece.Name.empty() ? Piece.Mesh->GetName() : Piece.Name;
    // Finishing comes last so that the mesh and break settings are already in place when it runs.
    Prop->FinishSpawning(T);
    ++Pieces;
    ++Props;
}

int32_t RBLSpawnCrew(UObject* WorldContext, const FRBLLocationPlan& Plan)
{
    UWorld* World = WorldContext ? WorldContext->GetWorld() : nullptr;
    if (!World || Plan.setups.empty() || FParse::Param(FCommandLine::Get(), "RBLNoCrew"))
    {
        return 0;
    }
    FRBLCrewKit Kit;
    if (!RBLLoadCrewKit(Kit, RBLThemeName(Plan.theme)))
    {
        return 0;
    }
    int32_t Pieces = 0;
    for (const FRBLPlanSetup& Setup : Plan.setups)
    {
        DressSetup(*World, Plan, Setup, Kit, Pieces);
    }
    // The cache may hold the crew of an earlier build; clearing it makes the next
    // RBLSetCrewVisible call collect the new holders.
    RBLResetCrewVisibility();
    return Pieces;
}

void RBLResetCrewVisibility()
{
    CrewState() = FCrewVisibility();
}

void RBLSetCrewVisible(UObject* WorldContext, bool bShow)
{
    UWorld* World = WorldContext ? WorldContext->GetWorld() : nullptr;
    if (!World)
    {
        return;
    }
    FCrewVisibility& State = CrewState();
    // The world is scanned for tagged actors once and again only after a reset or a change of
    // world; other calls use the cached list.
    if (!State.bHasWorld || State.World.Get() != World)
    {
        State = FCrewVisibility();
        State.World = World;
        State.bHasWorld = true;
        for (TActorIterator<AActor> It(World); It; ++It)
        {
            if (std::find(It->Tags.begin(), It->Tags.end(), FName("RBL_Crew")) != It->Tags.end())
            {
                It->SetActorHiddenInGame(true);
                State.Crew.emplace_back(*It);
            }
        }
    }
    // With the flag unchanged the call ends here, which keeps a call on every tick cheap.
    if (bShow == State.bShown)
    {
        return;
    }
    State.bShown = bShow;
    const int32_t Shown = RBLShownSetupIndex();
    for (const TWeakObjectPtr<AActor>& Weak : State.Crew)
    {
        AActor* Actor = Weak.Get();
        if (!Actor)
        {
            continue;
        }
        const int32_t Setup = RBLSetupIndexFromName(Actor->GetName());
        // An index of -1 on either side counts as a match. With setup 2 shown, the holder of setup
        // 1 stays hidden, while one whose name gives no setup appears.
        Actor->SetActorHiddenInGame(!(bShow && (Shown == -1 || Setup == -1 || Setup == Shown)));
    }
}
