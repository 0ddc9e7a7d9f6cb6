/*
 * Builds up a location plan piece by piece: it names and appends actors and shell pieces, and
 * judges whether a candidate spot may be used. Each cover piece or low glass pane also leaves
 * boxes or circles in the builder, and the spot tests read such lists, so what is placed first
 * limits what can be placed later. Actors go into the current setup, shell pieces into the plan as
 * a whole. A builder must come from Init before use, since the adding methods write through its
 * plan pointer.
 */
#include "Locations/RBLPlanBuilder.h"

#include "Locations/RBLPlacement.h"

#include "Core/MathUtil.h"
#include "Core/StringUtil.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr std::int32_t SurfaceGlass = 4;
} // namespace

void RBLWallLocalBox(const FRBLWallFrame& Frame, float D0, float D1, float L0, float L1, float Z0, float Z1,
                     FVector& OutCenter, FVector& OutSize)
{
    // Depth counts from the wall's base line against Frame.dir: with base 1000, dir 1 and depths 0
    // to 20 the centre lies at 990. The low bound of each pair must come first, or the size turns
    // negative.
    const float DepthCenter = Frame.base - Frame.dir * (D0 + D1) / 2.0f;
    const float LateralCenter = (L0 + L1) / 2.0f;
    const float HeightCenter = (Z0 + Z1) / 2.0f;
    if (Frame.alongY)
    {
        OutCenter = FVector(DepthCenter, LateralCenter, HeightCenter);
        OutSize = FVector(D1 - D0, L1 - L0, Z1 - Z0);
    }
    else
    {
        OutCenter = FVector(LateralCenter, DepthCenter, HeightCenter);
        OutSize = FVector(L1 - L0, D1 - D0, Z1 - Z0);
    }
}

FRBLPlanBuilder FRBLPlanBuilder::Init(const FRBLGenParams& Params, FRBLLocationPlan& Plan, std::int32_t Attempt)
{
    FRBLPlanBuilder Builder;
    // Only the addresses are kept, so Params and Plan must outlive the builder.
    Builder.params = &Params;
    Builder.plan = &Plan;
    Builder.attempt = Attempt;
    Builder.templateRow = RBLGetThemeTemplate(Params.theme);
    Builder.tmpl = *Builder.templateRow;
    // The builder works with the clamped copy while Params keeps the raw number: a depth of 9
    // counts as 5 here.
    Builder.depth = std::clamp(Params.depth, 1, 5);
    Builder.runLevel = std::clamp(Params.runLevel, 0, 6);
    Builder.platformSide = 1;
    Builder.frontSlot = -1;
    return Builder;
}

FRBLPlanActor* FRBLPlanBuilder::FindActor(std::string_view Name)
{
    for (FRBLPlanActor& Actor : CurrentSetup().actors)
    {
        if (FStringUtil::EqualsIgnoreCase(Actor.name, Name))
        {
            return &Actor;
        }
    }
    return nullptr;
}

std::string FRBLPlanBuilder::MakeName(std::string_view Kind)
{
    // Counting by lower-cased kind keeps names distinct under the case-blind lookups, since "Rail"
    // and "rail" share one counter. Location and setup are stored from 0 but printed from 1: the
    // third "Pane" of location 0, setup 2 is Gen_L1_S3_Pane_03.
    const std::int32_t Counter = ++nameCounters[FStringUtil::ToLower(Kind)];
    const std::string KindText(Kind);
    return FStringUtil::Printf("Gen_L%d_S%d_%s_%02d", plan->location + 1, setupIndex + 1, KindText.c_str(), Counter);
}

std::int32_t FRBLPlanBuilder::AddActor(ERBLPlanActorType Type, std::string_view Kind, std::string_view Label,
                                       std::string_view Hint, std::string_view Role, const FVector& At)
{
    FRBLPlanSetup& Setup = CurrentSetup();
    FRBLPlanActor Actor;
    Actor.type = Type;
    Actor.name = MakeName(Kind);
    Actor.label = Label;
    Actor.hint = Hint;
    Actor.role = Role;
    Actor.at = RBLSnapVector(At);
    Setup.actors.push_back(std::move(Actor));
    // An index is returned because a pointer into the vector could dangle after the next actor is
    // added.
    return static_cast<std::int32_t>(Setup.actors.size()) - 1;
}

bool FRBLPlanBuilder::IsGoodSpot(const FVector& P, float Radius, const FRBLPlanEntrance* From) const
{
    // Radii up to 76 cm count as small, which alters the free-spot test and adds the visibility
    // tests below.
    const bool bSmall = Radius <= 76.0f;
    if (!IsFreeSpot(P, Radius, bSmall))
    {
        return false;
    }
    // Without an entrance the path test is skipped; otherwise the spot must be reachable from a
    // point 45 cm inside the doorway.
    if (From && !HasClearPath(P, RBLEntrancePoint(*From, 45.0)))
    {
        return false;
    }
    const double MarkDistance = FVector::Dist2D(P, mark);
    if (bSmall && P.Z <= 100.0)
    {
        // A small object is never hidden just behind an occluder.
        if (!IsSeenFromMark(P))
        {
            return false;
        }
        for (const FVector& Occluder : occluders)
        {
            // Only an occluder nearer to the mark than P can hide it. One 300 cm out rejects a
            // spot 500 cm out when it lies less than 62 cm from the line between mark and spot.
            if (MarkDistance > FVector::Dist2D(Occluder, mark) && RBLDistanceToSegment(Occluder, mark, P) < 62.0f)
            {
                return false;
            }
        }
    }
    // Tests the whole footprint, where the fire-line loop below looks only at the distance from
    // the spot's centre.
    if (footprintKeepsFireLines && !KeepsFireLinesClear(RBLFootprintBox(P, footprintSize, footprintYaw)))
    {
        return false;
    }
    if (keepFireLines)
    {
        for (const FVector& End : fireLines)
        {
            // The occluder test turned round: here P is the possible obstacle, and it fails when
            // it is nearer than the line's end and within 62 cm of the line.
            if (MarkDistance < FVector::Dist2D(End, mark) && RBLDistanceToSegment(P, mark, End) < 62.0f)
            {
                return false;
            }
        }
    }
    if (needSightToMark)
    {
        const double Ahead = P.X - mark.X;
        // The spot must be at least 200 cm ahead of the mark along x and within 45 degrees to
        // either side: 300 ahead and 250 aside passes, 350 aside fails.
        if (Ahead < 200.0 || std::abs(P.Y - mark.Y) > Ahead)
        {
            return false;
        }
        const FVector Towards = PointTowards(P);
        for (const FRBLFloorBox& Box : solidBoxes)
        {
            if (RBLSegmentHitsBox(P, Towards, Box.Grown(42.0f)))
            {
                return false;
            }
        }
        for (const FRBLFloorBox& Box : coverBoxes)
        {
            if (RBLSegmentHitsBox(P, Towards, Box.Grown(36.0f)))
            {
                return false;
            }
        }
    }
    return true;
}

bool FRBLPlanBuilder::IsGoodSideDoorSpot(float X, float WallY) const
{
    // Side points from the set's centre line towards the wall, so subtracting it steps inwards for
    // both walls: a wall at y 500 is tested at 380, one at -500 at -380.
    const float Side = WallY > 0.0f ? 1.0f : (WallY < 0.0f ? -1.0f : 0.0f);
    const FVector Inside(X, WallY - 120.0f * Side, 0.0);
    for (const FRBLFloorBox& Box : solidBoxes)
    {
        if (RBLFloorBoxDistance(Inside, Box) < 190.0f)
        {
            return false;
        }
    }
    for (const FRBLFloorBox& Box : coverBoxes)
    {
        if (RBLFloorBoxDistance(Inside, Box) < 190.0f)
        {
            return false;
        }
    }
    // Two points, 190 and 30 cm in from the wall, must both be seen, so the approach and the door
    // itself are visible from the mark.
    return IsSeenFromMark(FVector(X, WallY - 190.0f * Side, 0.0)) &&
           IsSeenFromMark(FVector(X, WallY - 30.0f * Side, 0.0));
}

void FRBLPlanBuilder::AddShellPiece(std::string_view Kind, std::string_view Slot, const FVector& At,
                                    const FVector& Size, bool bCollide, bool bLane, std::int32_t Yaw)
{
    FRBLPlanPiece Piece;
    Piece.name = MakeName(Kind);
    Piece.slot = Slot;
    Piece.at = RBLSnapVector(At);
    Piece.size = RBLSnapVector(Size);
    Piece.yaw = Yaw;
    Piece.collide = bCollide;
    Piece.lane = bLane;
    plan->shell.push_back(std::move(Piece));
}

void FRBLPlanBuilder::AddWallBox(std::string_view Kind, std::string_view Slot, const FRBLWallFrame& Frame, float D0,
                                 float D1, float L0, float L1, float Z0, float Z1, bool bLane)
{
    // Drops empty or reversed spans before a name is made, so a skipped box uses up no number.
    if (D1 - D0 < 1.0f || L1 - L0 < 1.0f || Z1 - Z0 < 1.0f)
    {
        return;
    }
    FRBLPlanPiece Piece;
    Piece.name = MakeName(Kind);
    Piece.slot = Slot;
    // The box is stored as computed, without the grid snapping of AddShellPiece, so thin walls
    // keep their exact thickness.
    RBLWallLocalBox(Frame, D0, D1, L0, L1, Z0, Z1, Piece.at, Piece.size);
    Piece.yaw = 0;
    Piece.collide = true;
    Piece.lane = bLane;
    plan->shell.push_back(std::move(Piece));
}

std::string FRBLPlanBuilder::AddCoverPiece(std::string_view Kind, std::string_view Kit, std::string_view Label,
                                           std::string_view Hint, std::string_view Role, const FVector& At,
                                           std::int32_t Yaw, bool bCuttable, bool bMovable, std::int32_t Surface,
                                           std::int32_t BreakHealth)
{
    const std::int32_t Index = AddActor(ERBLPlanActorType::Prop, Kind, Label, Hint, Role, At);
    // This reference holds only while no further actor is added to the setup.
    FRBLPlanActor& Actor = CurrentSetup().actors[Index];
    Actor.slot = Kit;
    Actor.size = RBLKitPieceSize(Kit);
    Actor.yaw = Yaw;
    Actor.cuttable = bCuttable;
    Actor.movable = bMovable;
    Actor.surface = Surface;
    Actor.breakHealth = BreakHealth;

    const bool bSkip = FStringUtil::EqualsIgnoreCase(Kit, "Cover_Skip");
    const FRBLFloorBox Footprint = RBLFootprintBox(Actor.at, Actor.size, Yaw);
    // For a skip the blocked floor reaches 75 cm further on every side, while the tall box below
    // keeps the true footprint.
    coverBoxes.push_back(bSkip ? Footprint.Grown(75.0f) : Footprint);
    // Glass is left out however high it is, and so is anything under 125 cm.
    if (Actor.size.Z >= 125.0 && Surface != SurfaceGlass)
    {
        tallBoxes.push_back(Footprint);
    }
    const double HalfDiagonal = std::sqrt(Actor.size.X * Actor.size.X + Actor.size.Y * Actor.size.Y) / 2.0;
    // The circle covers the piece at any yaw plus a gap: a 120 x 50 piece has a half diagonal of
    // 65 and gets radius 75, or 150 as a skip.
    AddCircle(At, static_cast<float>(HalfDiagonal + (bSkip ? 85.0 : 10.0)));
    return Actor.name;
}

void FRBLPlanBuilder::AddGlassPane(std::string_view Slot, std::string_view Label, const FVector& At,
                                   const FVector& Size, std::int32_t Yaw)
{
    const std::int32_t Index = AddActor(ERBLPlanActorType::Prop, "Pane", Label, "", "glass", At);
    FRBLPlanActor& Pane = CurrentSetup().actors[Index];
    // Replaces the 10 cm snapping done by AddActor; on that grid a pane 4 cm thick would round to
    // 0.
    Pane.at = RBLSnapVector(At, 1.0f);
    Pane.slot = Slot;
    Pane.size = RBLSnapVector(Size, 1.0f);
    Pane.yaw = Yaw;
    Pane.surface = SurfaceGlass;
    Pane.breakHealth = 1;
    // Panes whose base is 100 cm or higher leave no footprint on the floor.
    if (At.Z < 100.0)
    {
        glassFootprints.push_back(RBLFootprintBox(Pane.at, Pane.size, Yaw));
    }
}

void FRBLPlanBuilder::AddRail(const FVector& From, const FVector& To, float Z)
{
    const double Dx = To.X - From.X;
    const double Dy = To.Y - From.Y;
    const float Length = static_cast<float>(std::sqrt(Dx * Dx + Dy * Dy));
    if (Length < 40.0f)
    {
        return;
    }
    // The bar gets no yaw and lies along the longer axis, so From and To should differ along one
    // axis only.
    const FVector BarSize = std::abs(Dx) > std::abs(Dy) ? FVector(Length, 6.0, 6.0) : FVector(6.0, Length, 6.0);
    AddShellPiece("Rail", "Rail_Steel", FVector((From.X + To.X) / 2.0, (From.Y + To.Y) / 2.0, Z + 100.0f), BarSize,
                  false, false, 0);
    // Posts stand about 180 cm apart: 400 cm gives 3, at the start, middle and end. The minimum of
    // two also keeps the division by Posts - 1 from reaching zero.
    const std::int32_t Posts = std::max(2, FMath::RoundToInt(Length / 180.0f) + 1);
    for (std::int32_t I = 0; I < Posts; ++I)
    {
        const double T = static_cast<double>(I) / static_cast<double>(Posts - 1);
        const FVector At(From.X + T * Dx, From.Y + T * Dy, Z + 50.0f);
        AddShellPiece("Rail", "Rail_Steel", At, FVector(10.0, 10.0, 100.0), false, false, 0);
    }
}

void FRBLPlanBuilder::AddMullion(float X, float Y)
{
    // Rounding to whole centimetres lets panes that meet at nearly the same point share one post:
    // 99.9 and 100.2 give the same key, and the second call adds nothing.
    const std::pair<std::int32_t, std::int32_t> Key(FMath::RoundToInt(X), FMath::RoundToInt(Y));
    if (!mullionKeys.insert(Key).second)
    {
        return;
    }
    // Centred at 120 with a height of 240, the post stands on floor height 0; it neither collides
    // nor counts in the lane tests.
    AddShellPiece("Mullion", "Rail_Steel", FVector(X, Y, 120.0), FVector(10.0, 10.0, 240.0), false, false, 0);
}
