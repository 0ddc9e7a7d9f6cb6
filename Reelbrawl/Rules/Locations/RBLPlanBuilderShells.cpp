/*
 * Adds the surroundings of a stage to the plan: balconies, a building across the road, towers or
 * far roofs, a skylit roof and rows of city blocks. BuildShapeShell picks a builder by shape, and
 * that builder turns the stage's bounds and mark into shell pieces and perches; the outdoor ones
 * also push contentMaxX outward. BuildAtriumRoof stands apart, taking the wall height and
 * recording the skylight grid. The stage's bounds and mark must be set beforehand. Layout draws
 * come from setupStream and skyline draws from cityStream, so adding, dropping or reordering a
 * draw can change later results from that stream.
 */
#include "Locations/RBLPlanBuilder.h"

#include "Locations/RBLSeedHash.h"

#include "Core/MathUtil.h"

#include <algorithm>
#include <utility>

namespace
{
// Balconies along both side walls and across the far end, with stairs, legs, rails and perches.
void BuildAtrium(FRBLPlanBuilder& B)
{
    // Kit and height go together: without a platform kit the template's height is ignored and 320
    // is used. P is the walking surface, so slabs 20 thick are centred at P - 10.
    const FRBLThemeTemplate& T = B.tmpl;
    const bool bHasKit = T.platformKit[0] != '\0';
    const char* Kit = bHasKit ? T.platformKit : "Platform_Concrete";
    const float P = bHasKit ? static_cast<float>(T.platformHeight) : 320.0f;
    const float W = static_cast<float>(B.halfWidth);
    const float MaxX = static_cast<float>(B.maxX);
    B.balconyStartX = RBLRound10(static_cast<float>(B.mark.X + 700.0));
    const float Start = B.balconyStartX;
    // End is the inner edge of the far balcony; the side rails stop here so that they don't cut
    // across the walkway at the corners.
    const float End = MaxX - 240.0f;

    for (const float S : {-1.0f, 1.0f})
    {
        // Each side balcony covers Y from W - 220 to the wall and runs on past End to MaxX, which
        // fills the corners the far balcony leaves out.
        B.AddShellPiece("Balcony", Kit, FVector((Start + MaxX) / 2.0f, (W - 110.0f) * S, P - 10.0f),
                        FVector(MaxX - Start, 220.0, 20.0), true, false, 0);
        B.AddRail(FVector(Start, (W - 220.0f) * S, 0.0), FVector(End, (W - 220.0f) * S, 0.0), P);
        // The end rail stops at W - 165 because the stairs, 150 wide around W - 85, begin at W -
        // 160. A longer rail would close off their top.
        B.AddRail(FVector(Start, (W - 220.0f) * S, 0.0), FVector(Start, (W - 165.0f) * S, 0.0), P);
        for (const float X : {Start + 30.0f, (Start + End) / 2.0f})
        {
            B.AddShellPiece("Leg", Kit, FVector(X, (W - 210.0f) * S, (P - 20.0f) / 2.0f),
                            FVector(10.0, 10.0, P - 20.0f), false, false, 0);
            B.AddCircle(FVector(X, (W - 210.0f) * S, 0.0), 12.0f);
        }
        // Steps descend from Start towards the mark, each a solid block standing on the floor.
        // With P = 320 their heights run 280, 240 and so on down to 40; dividing by 8 for seven
        // steps leaves the balcony itself as the last rise.
        for (int K = 0; K < 7; ++K)
        {
            const float StepHeight = P - (K + 1) * P / 8.0f;
            B.AddShellPiece("Step", "Step_Concrete",
                            FVector(Start - (40.0f * K + 20.0f), (W - 85.0f) * S, StepHeight / 2.0f),
                            FVector(40.0, 150.0, StepHeight), true, true, 0);
        }
        const float StairY = (W - 85.0f) * S;
        // The solid footprint covers all seven steps (7 x 40 = 280), but the tall one covers just
        // the four nearest the balcony. With P = 320 those are at least 160 high and the rest at
        // most 120.
        B.solidBoxes.push_back({Start - 280.0f, StairY - 75.0f, Start, StairY + 75.0f});
        B.tallBoxes.push_back({Start - 160.0f, StairY - 75.0f, Start, StairY + 75.0f});
        for (float X = Start + 160.0f; X < End - 100.0f; X += 290.0f)
        {
            B.perches.push_back({FVector(X, (W - 170.0f) * S, P), FVector(0.0, -100.0f * S, 0.0), 0, false});
        }
    }

    B.AddShellPiece("Balcony", Kit, FVector(MaxX - 120.0f, 0.0, P - 10.0f), FVector(240.0, 2.0f * (W - 220.0f), 20.0),
                    true, false, 0);
    B.AddRail(FVector(End, -(W - 220.0f), 0.0), FVector(End, W - 220.0f, 0.0), P);
    // With W = 600 this gives Y = -260, 10 and 280; the next, 550, is past the limit of 320.
    for (float Y = 340.0f - W; Y < W - 280.0f; Y += 270.0f)
    {
        B.perches.push_back({FVector(End + 50.0f, Y, P), FVector(-100.0, 0.0, 0.0), 0, false});
    }

    B.hasPlatform = true;
    // Both sides get a balcony, but the plan records a single platform side, chosen by one draw
    // from setupStream.
    B.platformSide = B.setupStream.RandHelper(2) == 0 ? -1 : 1;
    B.platformZ = static_cast<std::int32_t>(P);
    B.platformMinX = FMath::RoundToInt(Start);
    // The platform range is at most 900 long and ends at least 140 before maxX. With minX = 0 and
    // maxX = 2000, Start is 1320 and the range ends at 1860, not 2220.
    B.platformMaxX = std::min(B.platformMinX + 900, B.maxX - 140);
}

// The building across the road, its storeys of windows, and the city around the street.
void BuildStreet(FRBLPlanBuilder& B)
{
    const float W = static_cast<float>(B.halfWidth);
    const float Depth = 2.0f * W;
    // Wide adds a 30 thick wall on both sides. The facade is centred 15 past MaxX so that its
    // front face lies at MaxX, where BuildStage puts no far wall for a street.
    const float Wide = Depth + 60.0f;
    const float MaxX = static_cast<float>(B.maxX);
    const float FacadeX = MaxX + 15.0f;

    B.AddShellPiece("Facade", "Facade_Wall", FVector(FacadeX, 0.0, 165.0), FVector(30.0, Wide, 330.0), true, true, 0);
    // A Depth of 1400 gives floor(1160 / 330) = 3 windows with a Bay of about 467. The minimum of
    // 2 also keeps the division below away from zero.
    const std::int32_t Windows = std::max(2, FMath::FloorToInt((Depth - 240.0f) / 330.0f));
    const float Bay = Depth / static_cast<float>(Windows);
    for (int Storey = 1; Storey <= 2; ++Storey)
    {
        const float Z = 330.0f * Storey;
        // This band fills 240 to 330 above the storey's floor and the sill fills 0 to 70, which
        // leaves window openings 170 high between them.
        B.AddShellPiece("Facade", "Facade_Wall", FVector(FacadeX, 0.0, Z + 285.0f), FVector(30.0, Wide, 90.0), true,
                        false, 0);
        for (int I = 0; I < Windows; ++I)
        {
            B.AddShellPiece("Sill", "Facade_Wall", FVector(FacadeX, (I + 0.5f) * Bay - W, Z + 35.0f),
                            FVector(30.0, 150.0, 70.0), false, false, 0);
        }
        // There is one more pier than windows. Each runs from the edge of one opening to the edge
        // of the next, 75 either side of a window's centre, and the two outermost run to the
        // building's ends instead.
        for (int I = 0; I <= Windows; ++I)
        {
            const float Y1 = I == 0 ? -Wide / 2.0f : (I - 0.5f) * Bay - W + 75.0f;
            const float Y2 = I == Windows ? Wide / 2.0f : (I + 0.5f) * Bay - W - 75.0f;
            B.AddShellPiece("Facade", "Facade_Wall", FVector(FacadeX, (Y1 + Y2) / 2.0f, Z + 120.0f),
                            FVector(30.0, Y2 - Y1, 240.0), true, false, 0);
        }
        B.AddShellPiece("Storey", "Slab_Concrete", FVector(MaxX + 180.0f, 0.0, Z - 10.0f), FVector(300.0, Wide, 20.0),
                        true, false, 0);
        for (int I = 0; I < Windows; ++I)
        {
            B.perches.push_back({FVector(MaxX + 70.0f, (I + 0.5f) * Bay - W, Z), FVector(-180.0, 0.0, 0.0), 1, false});
        }
    }

    B.AddShellPiece("Storey", "Slab_Concrete", FVector(MaxX + 180.0f, 0.0, 1000.0), FVector(360.0, Wide, 20.0), true,
                    false, 0);
    B.AddShellPiece("Facade", "Facade_Dark", FVector(MaxX + 345.0f, 0.0, 495.0), FVector(30.0, Wide, 990.0), true,
                    false, 0);
    for (const float S : {-1.0f, 1.0f})
    {
        B.AddShellPiece("Facade", "Facade_Wall", FVector(MaxX + 180.0f, (Wide / 2.0f - 15.0f) * S, 660.0),
                        FVector(300.0, 30.0, 660.0), true, false, 0);
    }

    // The content ends 20 past the back wall. The ground's top lies at -4, just under the stage
    // floor's top at 0, so the two surfaces don't coincide.
    B.contentMaxX = MaxX + 380.0f;
    B.AddShellPiece("Ground", "Ground_Far", FVector((B.startX + B.contentMaxX) / 2.0f, 0.0, -8.0),
                    FVector(B.contentMaxX - B.startX, Wide + 6200.0f, 8.0), false, false, 0);

    const float BehindFrom = B.startX + 20.0f;
    const float BehindTo = static_cast<float>(B.minX) - 30.0f;
    const float BehindX = (BehindFrom + BehindTo) / 2.0f;
    const float BehindLength = BehindTo - BehindFrom;
    B.AddShellPiece("City", "City_Block", FVector(BehindX, 0.0, 570.0), FVector(BehindLength, Wide, 1160.0), false,
                    false, 0);
    B.AddShellPiece("CityRoof", "Slab_Concrete", FVector(BehindX, 0.0, 1154.0),
                    FVector(BehindLength + 16.0f, Wide + 16.0f, 8.0), false, false, 0);

    // On each side, one row continues the building opposite and another the block behind the
    // stage, both 2800 long. The third row runs along x beyond their outer ends and closes the
    // view down the road. AddCityRow walks upward only, so From must be the lower Y on the
    // negative side too.
    for (const float S : {-1.0f, 1.0f})
    {
        const float From = S > 0.0f ? Wide / 2.0f : -Wide / 2.0f - 2800.0f;
        B.AddCityRow(true, MaxX + 190.0f, From, From + 2800.0f, -10.0f, 700.0f, 1500.0f, 340.0f);
        B.AddCityRow(true, BehindX, From, From + 2800.0f, -10.0f, 700.0f, 1500.0f, BehindLength);
        B.AddCityRow(false, S * (Wide / 2.0f + 2950.0f), B.startX + 20.0f, MaxX + 360.0f, -10.0f, 900.0f, 1700.0f,
                     300.0f);
    }
}

// The stage on a roof top: the opposite tower across a gap, or far roofs for a sniper duel.
void BuildTowersOrRooftops(FRBLPlanBuilder& B)
{
    const float W = static_cast<float>(B.halfWidth);
    const float Depth = 2.0f * W;
    const float Wide = Depth + 60.0f;
    const float MinX = static_cast<float>(B.minX);
    const float MaxX = static_cast<float>(B.maxX);
    const bool bRooftops = B.shape == ERBLSetShape::Rooftops;

    // The tower's top is at -20, directly under the 20 thick stage floor, and its foot at -2620
    // meets the street slab added at the end.
    B.AddShellPiece("Tower", "Tower_Body", FVector((MinX + MaxX) / 2.0f, 0.0, -1320.0),
                    FVector(MaxX - MinX + 60.0f, Wide, 2600.0), false, false, 0);

    if (!bRooftops)
    {
        const float Gap = static_cast<float>(FMath::RoundToInt(65.0f + 25.0f * B.setupStream.GetFraction()));
        // Gap counts steps of 20, so the clear distance is 1300 to 1800, measured from the outer
        // face of the stage's 30 thick far wall.
        B.oppositeTowerX = MaxX + 30.0f + 20.0f * Gap;
        const float Tx = B.oppositeTowerX;
        // Four slabs make three storeys: the last one is just a ceiling, hence no rail or perches
        // at K = 3.
        for (int K = 0; K <= 3; ++K)
        {
            const float Z = 330.0f * K;
            B.AddShellPiece("Storey", "Slab_Concrete", FVector(Tx + 240.0f, 0.0, Z - 10.0f), FVector(480.0, Wide, 20.0),
                            true, false, 0);
            if (K < 3)
            {
                B.AddRail(FVector(Tx + 8.0f, -W, 0.0), FVector(Tx + 8.0f, W, 0.0), Z);
                for (float Y = 160.0f - W; Y < W - 100.0f; Y += 300.0f)
                {
                    B.perches.push_back({FVector(Tx + 70.0f, Y, Z), FVector(-120.0, 0.0, 0.0), 2, false});
                }
            }
        }
        // The extra 1 absorbs rounding in the repeated float additions; without it the fourth
        // column, at Y = W, could be lost.
        for (float Y = -W; Y <= W + 1.0f; Y += Depth / 3.0f)
        {
            B.AddShellPiece("Column", "Slab_Concrete", FVector(Tx + 30.0f, Y, 495.0), FVector(24.0, 24.0, 990.0), false,
                            false, 0);
        }
        B.AddShellPiece("Facade", B.templateRow->wallKit, FVector(Tx + 495.0f, 0.0, 495.0), FVector(30.0, Wide, 1010.0),
                        true, false, 0);
        B.AddShellPiece("Tower", "Tower_Body", FVector(Tx + 255.0f, 0.0, -1320.0), FVector(510.0, Wide, 2600.0), false,
                        false, 0);

        const float Top = 10.0f * static_cast<float>(FMath::RoundToInt(90.0f + 70.0f * B.cityStream.GetFraction()));
        B.AddShellPiece("City", "City_Glass", FVector(Tx + 255.0f, 0.0, 1000.0f + Top / 2.0f),
                        FVector(510.0, Wide, Top), false, false, 0);
        B.AddShellPiece("CityRoof", "Slab_Concrete", FVector(Tx + 255.0f, 0.0, Top + 1004.0f),
                        FVector(526.0, Depth + 76.0f, 8.0), false, false, 0);
        for (const float S : {-1.0f, 1.0f})
        {
            // H runs from 700 to at most Top + 1000, the height of the glass block's top, so the
            // flanking blocks don't rise above it. With Top = 1200 the range is 700 to 2200.
            const float H = 10.0f * static_cast<float>(
                                        FMath::RoundToInt(70.0f + (Top + 300.0f) / 10.0f * B.cityStream.GetFraction()));
            B.AddShellPiece("City", "City_Block", FVector(Tx + 255.0f, (W + 480.0f) * S, (H - 2620.0f) / 2.0f),
                            FVector(510.0, 900.0, H + 2620.0f), false, false, 0);
            B.AddShellPiece("CityRoof", "Slab_Concrete", FVector(Tx + 255.0f, (W + 480.0f) * S, H + 4.0f),
                            FVector(530.0, 920.0, 10.0), false, false, 0);
        }
        B.contentMaxX = Tx + 540.0f;
    }
    else
    {
        // The two swaps shuffle the heights, so each far roof gets a different one and any order
        // can come up.
        float Heights[3] = {150.0f, 520.0f, 900.0f};
        std::swap(Heights[B.setupStream.RandRange(0, 2)], Heights[2]);
        std::swap(Heights[B.setupStream.RandRange(0, 1)], Heights[1]);
        float FarthestX = 0.0f;
        for (int I = 0; I < 3; ++I)
        {
            const float Side = static_cast<float>(I - 1);
            const float H = Heights[I];
            const float X =
                MaxX + 30.0f +
                20.0f * static_cast<float>(FMath::RoundToInt(260.0f + 150.0f * B.setupStream.GetFraction()));
            // Side is 0 for the middle roof, which puts it at Y = 0, yet its draw is still made;
            // skipping it would shift the draws that follow. The outer roofs lie 1300 to 1900 to
            // the side, clear of the middle one whatever their X.
            const float Y =
                20.0f * static_cast<float>(FMath::RoundToInt(65.0f + 30.0f * B.setupStream.GetFraction())) * Side;
            B.AddShellPiece("FarRoof", "Tower_Body", FVector(X + 450.0f, Y, (H - 2610.0f) / 2.0f),
                            FVector(900.0, 1100.0, H + 2590.0f), true, false, 0);
            B.AddShellPiece("FarRoof", "Slab_Concrete", FVector(X + 450.0f, Y, H - 5.0f), FVector(910.0, 1110.0, 10.0),
                            true, false, 0);
            B.AddShellPiece("FarRoof", "Roof_Unit", FVector(X + 420.0f, Y + 120.0f * Side, H + 80.0f),
                            FVector(220.0, 420.0, 160.0), false, false, 0);
            B.perches.push_back({FVector(X + 60.0f, Y - 260.0f, H), FVector(-120.0, 0.0, 0.0), 3, false});
            B.perches.push_back({FVector(X + 60.0f, Y + 260.0f, H), FVector(-120.0, 0.0, 0.0), 3, false});
            FarthestX = I == 0 ? X + 900.0f : std::max(FarthestX, X + 900.0f);
        }
        B.contentMaxX = FarthestX + 60.0f;
    }

    // D is the distance from the centre line to the inner face of the side rows. Rooftops need
    // more, since a far roof can reach beyond Y = 2400.
    const float D = bRooftops ? 3300.0f : W + 1500.0f;
    B.AddCityRow(true, (MinX + B.startX) / 2.0f - 10.0f, -D - 700.0f, D + 700.0f, -2620.0f, 800.0f, 1700.0f,
                 MinX - 60.0f - B.startX);
    for (const float S : {-1.0f, 1.0f})
    {
        B.AddCityRow(false, S * (D + 350.0f), B.startX + 20.0f, B.contentMaxX + 240.0f, -2620.0f, -900.0f, 1500.0f,
                     700.0f);
    }
    B.AddCityRow(true, B.contentMaxX + 610.0f, -D - 700.0f, D + 700.0f, -2620.0f, 1300.0f, 2600.0f, 700.0f);

    // This must follow the city rows, which are placed from the old value. The far row ends 960
    // past it, so the extra 1000 brings the row within the content and over the street slab.
    B.contentMaxX += 1000.0f;
    B.AddShellPiece("Street", "Ground_Far", FVector((B.contentMaxX + B.startX) / 2.0f, 0.0, -2630.0),
                    FVector(B.contentMaxX - B.startX, 2.0f * D + 1500.0f, 20.0), true, false, 0);
}
} // namespace

// Run this after BuildStage, which sets halfWidth, maxX and mark and resets hasPlatform and
// contentMaxX; the builders read or overwrite these. A Room gets no shell, but its old perches are
// still cleared.
void FRBLPlanBuilder::BuildShapeShell()
{
    perches.clear();
    switch (shape)
    {
    case ERBLSetShape::Atrium:
        BuildAtrium(*this);
        break;
    case ERBLSetShape::Street:
        BuildStreet(*this);
        break;
    case ERBLSetShape::Towers:
    case ERBLSetShape::Rooftops:
        BuildTowersOrRooftops(*this);
        break;
    case ERBLSetShape::Room:
        break;
    }
}

void FRBLPlanBuilder::BuildAtriumRoof(std::int32_t InWallHeight)
{
    const char* Kit = tmpl.ceilingKit[0] != '\0' ? tmpl.ceilingKit : "Slab_Concrete";
    const float H = static_cast<float>(InWallHeight);
    const float W = static_cast<float>(halfWidth);
    const float MinX = static_cast<float>(minX);
    const float MaxX = static_cast<float>(maxX);

    // The four strips leave a hole whose edges line up with the balconies: 220 in from the side
    // walls and 240 from the far one. They also reach 20 outward to cover the wall tops.
    for (const float S : {-1.0f, 1.0f})
    {
        AddShellPiece("Roof", Kit, FVector((MinX + MaxX) / 2.0f, (W - 100.0f) * S, H + 10.0f),
                      FVector(MaxX - MinX + 40.0f, 240.0, 20.0), true, false, 0);
    }
    AddShellPiece("Roof", Kit, FVector(MinX + 90.0f, 0.0, H + 10.0f), FVector(220.0, 2.0f * (W - 220.0f), 20.0), true,
                  false, 0);
    AddShellPiece("Roof", Kit, FVector(MaxX - 110.0f, 0.0, H + 10.0f), FVector(260.0, 2.0f * (W - 220.0f), 20.0), true,
                  false, 0);

    const float OpenLow = MinX + 200.0f;
    const float OpenHigh = MaxX - 240.0f;
    for (const float S : {-1.0f, 1.0f})
    {
        AddShellPiece("Beam", "Rail_Steel", FVector((OpenLow + OpenHigh) / 2.0f, (W - 230.0f) * S, H + 30.0f),
                      FVector(OpenHigh - OpenLow, 20.0, 80.0), false, false, 0);
    }
    for (const float X : {MinX + 210.0f, MaxX - 250.0f})
    {
        AddShellPiece("Beam", "Rail_Steel", FVector(X, 0.0, H + 30.0f), FVector(20.0, 2.0f * W - 480.0f, 80.0), false,
                      false, 0);
    }

    // The skylight grid over the open middle.
    const float X0 = MinX + 220.0f;
    // X0, X1 and D are the inner faces of the 20 wide frame beams, so the grid fits inside the
    // frame.
    const float X1 = MaxX - 260.0f;
    const float C = X1 - X0;
    const float D = W - 240.0f;
    // For a stage 2000 long and 1200 wide, C = 1520 gives 4 columns and D = 360 gives 2 rows.
    const std::int32_t Nx = std::max(3, FMath::RoundToInt(C / 350.0f));
    const std::int32_t Ny = std::max(2, FMath::RoundToInt(D / 170.0f));
    skylightXs.clear();
    skylightYs.clear();
    // The lists include both outer edges, so they hold Nx + 1 and Ny + 1 values, while bars are
    // added at inner indexes alone because the frame already covers the edges. Bars use the
    // rounded values and so match the recorded grid.
    for (std::int32_t I = 0; I <= Nx; ++I)
    {
        skylightXs.push_back(RBLRound10(X0 + I * C / Nx));
    }
    for (std::int32_t J = 0; J <= Ny; ++J)
    {
        skylightYs.push_back(RBLRound10(-D + 2.0f * D * J / Ny));
    }
    for (std::int32_t I = 1; I < Nx; ++I)
    {
        AddShellPiece("Beam", "Rail_Steel", FVector(skylightXs[I], 0.0, H + 40.0f), FVector(20.0, 2.0f * D, 40.0),
                      false, false, 0);
    }
    for (std::int32_t J = 1; J < Ny; ++J)
    {
        AddShellPiece("Beam", "Rail_Steel", FVector((X0 + X1) / 2.0f, skylightYs[J], H + 50.0f), FVector(C, 10.0, 20.0),
                      false, false, 0);
    }
    // Bars in both directions, though of different thickness, have their tops at H + 60.
    skylightZ = H + 60.0f;
}

void FRBLPlanBuilder::AddCityRow(bool bAlongY, float Across, float From, float To, float BaseZ, float LowestTop,
                                 float HighestTop, float Depth)
{
    // Each block takes three cityStream draws, for width, top and kit, in that order. An empty or
    // reversed range adds nothing and draws nothing.
    for (int Block = 0; Block < 24 && From < To - 1.0f; ++Block)
    {
        float Width = 20.0f * static_cast<float>(FMath::RoundToInt(30.0f + 35.0f * cityStream.GetFraction()));
        // A remainder under 500 is merged into this block, which also trims a block that would
        // overshoot To. With 1500 left and a width of 1100, the block becomes 1500 wide.
        if (To - From - Width < 500.0f)
        {
            Width = To - From;
        }
        const float Top = RBLRound10(LowestTop + cityStream.GetFraction() * (HighestTop - LowestTop));
        const char* Kit = static_cast<int>(3.0f * cityStream.GetFraction()) == 0 ? "City_Glass" : "City_Block";
        const float Along = From + Width / 2.0f;
        const FVector Center = bAlongY ? FVector(Across, Along, 0.0) : FVector(Along, Across, 0.0);
        const FVector BlockSize = bAlongY ? FVector(Depth, Width, 0.0) : FVector(Width, Depth, 0.0);
        const FVector RoofSize =
            bAlongY ? FVector(Depth + 16.0f, Width + 16.0f, 10.0) : FVector(Width + 16.0f, Depth + 16.0f, 10.0);
        AddShellPiece("City", Kit, FVector(Center.X, Center.Y, (Top + BaseZ) / 2.0f),
                      FVector(BlockSize.X, BlockSize.Y, Top - BaseZ), false, false, 0);
        // The roof starts 1 below Top and overhangs by 8 on each side, so its faces don't coincide
        // with the block's.
        AddShellPiece("CityRoof", "Slab_Concrete", FVector(Center.X, Center.Y, Top + 4.0f), RoofSize, false, false, 0);
        From += Width;
    }
}
