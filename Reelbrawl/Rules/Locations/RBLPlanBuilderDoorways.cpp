/*
 * Cuts openings for entrances into wall pieces already in the plan's shell, builds the passage or
 * closed box behind each one, and adds glass panes for roofs, windows and a tower.
 * CutSetupEntrances drives the cutting: it hands each entrance of the current setup to
 * CutEntrance, which finds the wall behind the entrance point, replaces it with the parts left
 * standing and reports whether that worked. Success is recorded on the entrance as a depth. The
 * walls must therefore be in the shell before cutting starts. The remaining methods help choose an
 * entrance's side and position, or turn stored dimensions into panes.
 */
#include "Locations/RBLPlanBuilder.h"

#include "Locations/RBLPlacement.h"
#include "Locations/RBLRunRules.h"
#include "Locations/RBLSeedHash.h"

#include "Core/MathUtil.h"
#include "Core/StringUtil.h"

#include <algorithm>
#include <cmath>

namespace
{
// Framed kinds get side walls and a roof behind the opening and may even stand where no wall is
// found. CutEntrance refuses a kind that is neither framed nor open.
bool IsFramedKind(std::string_view Kind)
{
    for (const char* Framed : {"Door_Double", "Door_Roller", "Lift", "Stairwell", "Window"})
    {
        if (FStringUtil::EqualsIgnoreCase(Kind, Framed))
        {
            return true;
        }
    }
    return false;
}

bool IsOpenKind(std::string_view Kind)
{
    return FStringUtil::EqualsIgnoreCase(Kind, "Gate") || FStringUtil::EqualsIgnoreCase(Kind, "Ramp");
}

// Rounds before testing, so 160.8 counts as 161 and is odd. CutEntrance uses it to keep part sizes
// even, because a part with whole edges and an even size also has a whole-numbered centre.
bool IsOdd(float V)
{
    return (FMath::RoundToInt(V) & 1) != 0;
}

// Part of a wall left standing beside, above or below an opening (lateral and height ranges).
struct FWallPart
{
    float L0, L1, Z0, Z1;
};
} // namespace

// Keeps a door centred at the result at least 60 short of the half width. With a half width of 500
// and a door 140 wide, the limits are 370 and 275, so 275 wins; an Atrium tightens that to 240.
// Narrow sets can give a negative result.
float FRBLPlanBuilder::FrontDoorSpan(std::int32_t Width) const
{
    const float H = static_cast<float>(halfWidth);
    const float HalfDoor = static_cast<float>(Width) / 2.0f;
    float Span = std::min(H - HalfDoor - 60.0f, 0.55f * H);
    if (shape == ERBLSetShape::Atrium)
    {
        Span = std::min(Span, H - 190.0f - HalfDoor);
    }
    return Span;
}

// The car lane and the empty-list fallback both return Front even when bAllowFront is false, and
// neither draws from setupStream.
ERBLSide FRBLPlanBuilder::PickWaveSide(bool bAllowFront)
{
    if (carLane)
    {
        return ERBLSide::Front;
    }
    std::vector<ERBLSide> Candidates;
    if (bAllowFront)
    {
        Candidates.push_back(ERBLSide::Front);
    }
    // The test on Left stands for both sides, so Left and Right are offered together or not at
    // all.
    if (RBLSideAllowedAtDepth(ERBLSide::Left, depth))
    {
        Candidates.push_back(ERBLSide::Left);
        Candidates.push_back(ERBLSide::Right);
    }
    if (Candidates.empty())
    {
        return ERBLSide::Front;
    }
    return RBLPick(setupStream, Candidates);
}

// Takes the slot of the first floor piece at or after firstPiece, so new passage floors match the
// floor already laid. The template's kit is used only when there is none.
std::string FRBLPlanBuilder::GetFloorKit() const
{
    for (std::size_t I = static_cast<std::size_t>(std::max(firstPiece, 0)); I < plan->shell.size(); ++I)
    {
        if (FStringUtil::Contains(plan->shell[I].name, "_Floor_", true))
        {
            return plan->shell[I].slot;
        }
    }
    return tmpl.floorKit;
}

// Every refusal comes before the first change to the shell, so a false result leaves the plan as
// it was. Keep new checks above the wall splitting to preserve that.
bool FRBLPlanBuilder::CutEntrance(const FRBLPlanEntrance& Entrance, const std::string& FloorSlot, std::int32_t Recess)
{
    const bool bFramed = IsFramedKind(Entrance.kind);
    const bool bOpen = IsOpenKind(Entrance.kind);
    // The wall arithmetic below swaps whole axes instead of rotating, so it only works for quarter
    // turns.
    if ((!bFramed && !bOpen) || Entrance.yaw % 90 != 0 || (Recess > 0 && !bFramed))
    {
        return false;
    }

    // Wall coordinates: along the wall, across it (depth from the room face) and height.
    const FVector Facing = RBLYawDirection(Entrance.yaw);
    const bool bFacesX = std::abs(Facing.X) > std::abs(Facing.Y);
    const int Across = bFacesX ? 0 : 1;
    const int Along = bFacesX ? 1 : 0;
    const float U = Facing[Across] > 0.0 ? 1.0f : -1.0f;

    // Steps 20 back against the facing direction and 50 up, so the probe lands inside the wall's
    // thickness and above its foot, not on a surface.
    const FVector Probe = Entrance.at - Facing * 20.0 + FVector(0.0, 0.0, 50.0);
    std::int32_t WallIndex = -1;
    for (std::size_t I = static_cast<std::size_t>(std::max(firstPiece, 0)); I < plan->shell.size(); ++I)
    {
        const FRBLPlanPiece& Piece = plan->shell[I];
        // Sizes are compared directly with world axes, which holds only for pieces with no yaw.
        // The first match wins.
        if (!Piece.collide || Piece.yaw != 0 ||
            !(FStringUtil::Contains(Piece.name, "_Wall_", true) || FStringUtil::Contains(Piece.name, "_Facade_", true)))
        {
            continue;
        }
        if (std::abs(Probe.X - Piece.at.X) <= Piece.size.X / 2.0 &&
            std::abs(Probe.Y - Piece.at.Y) <= Piece.size.Y / 2.0 &&
            std::abs(Probe.Z - Piece.at.Z) <= Piece.size.Z / 2.0)
        {
            WallIndex = static_cast<std::int32_t>(I);
            break;
        }
    }

    const float Center = static_cast<float>(Entrance.at[Along]);
    const float M = Center - static_cast<float>(Entrance.width) / 2.0f;
    const float O = Center + static_cast<float>(Entrance.width) / 2.0f;
    const float Floor = static_cast<float>(Entrance.at.Z);
    const float Top = Floor + static_cast<float>(Entrance.height);

    float A0 = 0.0f, A1 = 0.0f, B = 0.0f, K = 0.0f, T = 0.0f;
    bool bFits = false;
    if (WallIndex >= 0)
    {
        const FRBLPlanPiece& Wall = plan->shell[WallIndex];
        A0 = static_cast<float>(Wall.at[Along] - Wall.size[Along] / 2.0);
        A1 = static_cast<float>(Wall.at[Along] + Wall.size[Along] / 2.0);
        B = static_cast<float>(Wall.at.Z - Wall.size.Z / 2.0);
        K = static_cast<float>(Wall.at.Z + Wall.size.Z / 2.0);
        T = static_cast<float>(Wall.size[Across]);
        // Allows half a unit of rounding sideways and a floor up to 6 below the wall's foot. An
        // opening taller than the wall still fits; it gets a closed box further down.
        bFits = M >= A0 - 0.5f && O <= A1 + 0.5f && Floor >= B - 6.0f;
    }
    // The passage floor is 20 thick, so 22 leaves at least 2 of wall beneath it, the smallest part
    // worth keeping.
    const bool bSill = bFits && Floor >= B + 22.0f;

    FRBLWallFrame Frame;
    Frame.dir = U;
    Frame.alongY = bFacesX;
    std::string WallSlot;
    bool bWallLane = false;
    if (bFits)
    {
        const FRBLPlanPiece& Wall = plan->shell[WallIndex];
        // Depth 0 is the wall face on the side the entrance faces. A wall centred at 1000, 20
        // thick, with U at -1 has its base at 990.
        Frame.base = static_cast<float>(Wall.at[Across]) + U * T / 2.0f;
        WallSlot = Wall.slot;
        bWallLane = Wall.lane;
    }
    else
    {
        if (bOpen || Floor < 50.0f)
        {
            return false;
        }
        // A wall may have been found that did not fit. Clearing the index leaves it uncut, and the
        // opening gets a free-standing box instead.
        WallIndex = -1;
        T = 0.0f;
        Frame.base = static_cast<float>(Entrance.at[Across]) - 10.0f * U;
        WallSlot = tmpl.wallKit;
    }

    if (Recess > 0)
    {
        const float R = static_cast<float>(Recess);
        // The box's sides and roof are 14 thick, so these margins keep them hidden behind standing
        // wall.
        if (!bFits || bSill || K - Top < 20.0f || M - A0 < 30.0f || A1 - O < 30.0f || T < 10.0f || T > 40.0f)
        {
            return false;
        }
        FVector AreaCenter, AreaSize;
        // Only the footprint matters here, so the height range is a placeholder; the loop compares
        // heights itself.
        RBLWallLocalBox(Frame, T, T + R + 14.0f, M - 14.0f, O + 14.0f, 0.0f, 1.0f, AreaCenter, AreaSize);
        const FRBLFloorBox Area = RBLFootprintBox(AreaCenter, AreaSize, 0);
        // Starts at 0, not firstPiece, so a recess cannot run into pieces placed before this setup
        // either.
        for (std::size_t I = 0; I < plan->shell.size(); ++I)
        {
            const FRBLPlanPiece& Piece = plan->shell[I];
            if (static_cast<std::int32_t>(I) == WallIndex)
            {
                continue;
            }
            const double Bottom = Piece.at.Z - Piece.size.Z / 2.0;
            const double PieceTop = Piece.at.Z + Piece.size.Z / 2.0;
            if (Bottom < Top + 14.0f && PieceTop > Floor - 20.0f &&
                RBLFootprintBox(Piece.at, Piece.size, Piece.yaw).Overlaps(Area))
            {
                return false;
            }
        }
    }

    if (WallIndex >= 0)
    {
        // Side parts get even whole widths by moving the wall's outer ends out by a centimetre.
        float Low = A0;
        float High = A1;
        // The outer end moves, never the opening's edge. With A1 at 401 and O at 240 the part
        // would be 161 wide, so High becomes 402 and the width 162.
        if (IsOdd(M - A0))
        {
            Low -= 1.0f;
        }
        if (IsOdd(A1 - O))
        {
            High += 1.0f;
        }
        std::vector<FWallPart> Parts;
        if (M - Low >= 2.0f)
        {
            Parts.push_back({Low, M, B, K});
        }
        if (High - O >= 2.0f)
        {
            Parts.push_back({O, High, B, K});
        }
        if (K - Top >= 2.0f)
        {
            Parts.push_back({M, O, Top, IsOdd(K - Top) ? K + 1.0f : K});
        }
        if (bSill)
        {
            const float SillTop = Floor - 20.0f;
            Parts.push_back({M, O, IsOdd(SillTop - B) ? B - 1.0f : B, SillTop});
        }

        // Nothing is left of the wall. Erasing shifts later pieces down, so WallIndex must not be
        // used after this.
        if (Parts.empty())
        {
            plan->shell.erase(plan->shell.begin() + WallIndex);
        }
        else
        {
            // The first part reuses the existing piece, which keeps its other properties; the rest
            // become new boxes. Finish all writes through this reference before the loop, since
            // growing the vector could move its elements.
            FRBLPlanPiece& Wall = plan->shell[WallIndex];
            const FWallPart& First = Parts[0];
            Wall.at[Along] = (First.L0 + First.L1) / 2.0f;
            Wall.size[Along] = First.L1 - First.L0;
            Wall.at.Z = (First.Z0 + First.Z1) / 2.0f;
            Wall.size.Z = First.Z1 - First.Z0;
            for (std::size_t I = 1; I < Parts.size(); ++I)
            {
                AddWallBox("Wall", WallSlot, Frame, 0.0f, T, Parts[I].L0, Parts[I].L1, Parts[I].Z0, Parts[I].Z1,
                           bWallLane);
            }
        }
    }

    const float Depth = Recess > 0 ? static_cast<float>(Recess) : 150.0f;
    const float Below = Floor - 20.0f;
    // Without a wall, or when the opening rises above the wall's top, an open-ended passage would
    // show gaps, so the box is closed at the back.
    if (bFramed && (Recess > 0 || !bFits || Top > K))
    {
        // A closed box behind the opening: a recess, or a stairwell where no wall holds the opening.
        const char* Kind = Recess > 0 ? "Cupboard" : "Stairwell";
        AddWallBox(Kind, FloorSlot, Frame, 0.0f, Depth + 14.0f, M - 14.0f, O + 14.0f, Below, Floor, false);
        // The sides start at T because the wall itself lines the opening from 0 to T.
        AddWallBox(Kind, WallSlot, Frame, T, Depth, M - 14.0f, M, Floor, Top, false);
        AddWallBox(Kind, WallSlot, Frame, T, Depth, O, O + 14.0f, Floor, Top, false);
        AddWallBox(Kind, WallSlot, Frame, Depth, Depth + 14.0f, M - 14.0f, O + 14.0f, Floor, Top, false);
        AddWallBox(Kind, WallSlot, Frame, T, Depth + 14.0f, M - 14.0f, O + 14.0f, Top, Top + 14.0f, false);
    }
    else if (bFramed)
    {
        // Wall still stands beside a raised opening, so within its thickness the floor is only as
        // wide as the opening. Past T it widens by 14 to carry the side walls.
        if (bSill)
        {
            AddWallBox("Passage", FloorSlot, Frame, 0.0f, T, M, O, Below, Floor, false);
        }
        AddWallBox("Passage", FloorSlot, Frame, bSill ? T : 0.0f, Depth, M - 14.0f, O + 14.0f, Below, Floor, false);
        AddWallBox("Passage", WallSlot, Frame, T, Depth, M - 14.0f, M, Floor, Top + 14.0f, false);
        AddWallBox("Passage", WallSlot, Frame, T, Depth, O, O + 14.0f, Floor, Top + 14.0f, false);
        AddWallBox("Passage", WallSlot, Frame, T, Depth, M, O, Top, Top + 14.0f, false);
    }
    else if (shape == ERBLSetShape::Room)
    {
        AddWallBox("Passage", FloorSlot, Frame, 0.0f, Depth + 60.0f, M - 40.0f, O + 40.0f, Below, Floor, false);
    }
    return true;
}

void FRBLPlanBuilder::CutSetupEntrances()
{
    const std::string FloorSlot = GetFloorKit();
    for (std::size_t I = 0; I < plan->entrances.size(); ++I)
    {
        if (plan->entrances[I].setup != setupIndex)
        {
            continue;
        }
        // An entrance without a path is cut where it stands. One with a path is cut at the path's
        // first point, as a stairwell of fixed size.
        if (plan->entrances[I].path.empty())
        {
            const FRBLPlanEntrance Entrance = plan->entrances[I];
            if (CutEntrance(Entrance, FloorSlot, 0))
            {
                plan->entrances[I].recess = 150;
            }
        }
        else if (plan->entrances[I].headRecess < 0)
        {
            // A negative value means not yet handled. Setting 0 first means a failed cut is not
            // tried again on a later call.
            plan->entrances[I].headRecess = 0;
            FRBLPlanEntrance Head = plan->entrances[I];
            Head.at = Head.path[0];
            Head.yaw = Head.headYaw;
            Head.kind = "Stairwell";
            Head.width = 140;
            Head.height = 230;
            if (CutEntrance(Head, FloorSlot, 0))
            {
                // Matches the depth CutEntrance builds to when it is passed a Recess of 0.
                plan->entrances[I].headRecess = 150;
            }
        }
    }
    // The first loop leaves headRecess alone for entrances without a path, so this settles them
    // too; afterwards none in this setup is negative.
    for (FRBLPlanEntrance& Entrance : plan->entrances)
    {
        if (Entrance.setup == setupIndex && Entrance.headRecess < 0)
        {
            Entrance.headRecess = 0;
        }
    }
}

// Tests only against the cover boxes present at the time of the call. Both points, 190 and 30 from
// the entrance, must be visible, so a clear view of just one is not enough.
bool FRBLPlanBuilder::EntranceFits(const FRBLPlanEntrance& Entrance) const
{
    const FRBLFloorBox Doorway = RBLEntranceDoorwayBox(Entrance, 40.0f);
    for (const FRBLFloorBox& Cover : coverBoxes)
    {
        if (Doorway.Overlaps(Cover))
        {
            return false;
        }
    }
    return IsSeenFromMark(RBLEntrancePoint(Entrance, 190.0)) && IsSeenFromMark(RBLEntrancePoint(Entrance, 30.0));
}

void FRBLPlanBuilder::AddSkylightPanes()
{
    // Each pair of neighbouring lines bounds a pane, so the lines must ascend. Adding 1 to the
    // index, not subtracting from the size, keeps empty lists from wrapping round.
    for (std::size_t I = 0; I + 1 < skylightXs.size(); ++I)
    {
        for (std::size_t J = 0; J + 1 < skylightYs.size(); ++J)
        {
            const float X0 = skylightXs[I], X1 = skylightXs[I + 1];
            const float Y0 = skylightYs[J], Y1 = skylightYs[J + 1];
            AddGlassPane("Glass_Roof", "Skylight", FVector((X0 + X1) / 2.0f, (Y0 + Y1) / 2.0f, skylightZ),
                         FVector(X1 - X0 - 2.0f, Y1 - Y0 - 2.0f, 4.0), 0);
        }
    }
}

void FRBLPlanBuilder::AddWindowPanes()
{
    const float H = static_cast<float>(halfWidth);
    const float X = RBLSnapToGrid(static_cast<float>(maxX + 15), 10.0f);
    // A half width of 700 gives 1160 / 330, so 3 panes, centred near -467, 0 and 467 before
    // snapping.
    const std::int32_t Panes = std::max(2, FMath::FloorToInt((2.0f * H - 240.0f) / 330.0f));
    for (std::int32_t Storey = 1; Storey <= 2; ++Storey)
    {
        const float Z = 330.0f * Storey + 76.0f;
        for (std::int32_t J = 0; J < Panes; ++J)
        {
            const float Y = RBLSnapToGrid((J + 0.5f) * 2.0f * H / static_cast<float>(Panes) - H, 10.0f);
            AddGlassPane("Glass_Window", "Window", FVector(X, Y, Z), FVector(4.0, 140.0, 166.0), 0);
        }
    }
}

void FRBLPlanBuilder::AddTowerGlass()
{
    const float H = static_cast<float>(halfWidth);
    // Same bounds as the loop below: at a half width of 130 or less no pane would be placed.
    if (H - 100.0f <= 160.0f - H)
    {
        return;
    }
    const float X = oppositeTowerX + 2.0f;
    for (std::int32_t Storey = 0; Storey <= 2; ++Storey)
    {
        const float Z = 330.0f * Storey + 2.0f;
        for (float C = 160.0f - H; C < H - 100.0f; C += 300.0f)
        {
            // Snaps a copy, so rounding does not build up in C. Panes are 280 wide at a spacing of
            // 300.
            const float Slot = RBLSnapToGrid(C, 10.0f);
            float Low = Slot - 140.0f;
            float High = Slot + 140.0f;
            if (Storey == 0)
            {
                // Leave the approach of a door that comes across from the tower clear.
                for (const FRBLPlanEntrance& Entrance : plan->entrances)
                {
                    if (Entrance.setup != setupIndex || Entrance.path.empty())
                    {
                        continue;
                    }
                    const float Y = static_cast<float>(Entrance.at.Y);
                    if (Low < Y + 85.0f && High > Y - 85.0f)
                    {
                        // Keeps the part on the same side of the door as the slot's centre. For a
                        // slot at 0 and a door at 40, High drops to -45, leaving a pane 95 wide.
                        if (Slot >= Y)
                        {
                            Low = Y + 85.0f;
                        }
                        else
                        {
                            High = Y - 85.0f;
                        }
                    }
                }
            }
            // Also catches a negative width, left when doors trim the pane from both sides.
            if (High - Low < 60.0f)
            {
                continue;
            }
            AddGlassPane("Glass_Window", "Tower Glass", FVector(X, (Low + High) / 2.0f, Z),
                         FVector(4.0, High - Low, 300.0), 0);
        }
    }
}
