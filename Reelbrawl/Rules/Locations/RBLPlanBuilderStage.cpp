/*
 * Fixes the size of a setup's stage and adds its floor, walls and, where it has one, ceiling.
 * BuildStage starts from the template row's size, lets the shape adjust or replace it, then stores
 * the bounds and mark that BuildShapeShell later works from. The shape, carLane, minX and
 * templateRow must be set first. Sizes are drawn from setupStream, so the order of draws is part
 * of the result.
 */
#include "Locations/RBLPlanBuilder.h"

#include "Locations/RBLPlacement.h"

#include "Core/MathUtil.h"

#include <algorithm>

namespace
{
// 20 x the whole number nearest V / 20, halves up.
std::int32_t RoundTo20(float V)
{
    return 20 * FMath::RoundToInt(V / 20.0f);
}
} // namespace

void FRBLPlanBuilder::BuildStage(bool bFinal)
{
    const FRBLThemeTemplate& Row = *templateRow;
    std::int32_t W = Row.depthMax;
    std::int32_t L = Row.lengthMax;
    // The final setup takes the row's largest size without these two draws, though a street, tower
    // or rooftop shape still draws its own below.
    if (!bFinal)
    {
        W = RoundTo20(static_cast<float>(Row.depthMin) +
                      setupStream.GetFraction() * static_cast<float>(Row.depthMax - Row.depthMin));
        L = RoundTo20(static_cast<float>(Row.lengthMin) +
                      setupStream.GetFraction() * static_cast<float>(Row.lengthMax - Row.lengthMin));
    }
    std::int32_t H = Row.height;
    openAir = Row.openAir != 0;
    std::string FloorKit = tmpl.floorKit;
    std::string WallKit = tmpl.wallKit;

    switch (shape)
    {
    case ERBLSetShape::Atrium:
    {
        // A depth of 900 becomes 1305, within the clamp, and then 1300 after rounding.
        W = RoundTo20(std::clamp(1.45f * static_cast<float>(W), 1100.0f, 1500.0f));
        L = RoundTo20(std::clamp(1.3f * static_cast<float>(L), 2000.0f, 2600.0f));
        const std::int32_t Balcony = Row.platformKit[0] != '\0' ? Row.platformHeight : 320;
        // Keeps at least 400 of headroom above the balcony.
        H = std::max(H, Balcony + 400);
        break;
    }
    case ERBLSetShape::Street:
        openAir = true;
        W = 20 * FMath::RoundToInt(70.0f + 15.0f * setupStream.GetFraction());
        // The added 31 steps of 20 are the 620 between minX and the mark, so the draw sets the
        // 1300 to 1700 in front of it.
        L = 20 * (FMath::RoundToInt(65.0f + 20.0f * setupStream.GetFraction()) + 31);
        if (carLane)
        {
            L = std::max(L, 2280);
        }
        FloorKit = "Floor_Asphalt";
        WallKit = "Barrier_Jersey";
        break;
    case ERBLSetShape::Towers:
    case ERBLSetShape::Rooftops:
        openAir = true;
        W = 20 * FMath::RoundToInt(60.0f + 15.0f * setupStream.GetFraction());
        L = 20 * (FMath::RoundToInt(50.0f + 12.5f * setupStream.GetFraction()) + 31);
        FloorKit = "Floor_Concrete";
        WallKit = "Facade_Wall";
        break;
    case ERBLSetShape::Room:
        break;
    }

    halfWidth = W / 2;
    // This waits until after the switch because a shape can turn openAir on; it replaces any
    // height chosen there with a low 100 wall.
    if (openAir)
    {
        H = 100;
    }
    wallHeight = H;
    maxX = minX + L;
    mark = FVector(minX + 620, 0.0, 0.0);
    hasPlatform = false;
    contentMaxX = static_cast<float>(minX + L);

    const double CenterX = minX + L / 2.0;
    AddShellPiece("Floor", FloorKit, FVector(CenterX, 0.0, -10.0), FVector(L, W, 20.0), true, false, 0);

    const double T = openAir ? 30.0 : 20.0;
    // A car lane needs its sides open, so both side walls are left out.
    if (!carLane)
    {
        for (const double Side : {-1.0, 1.0})
        {
            AddShellPiece("Wall", WallKit, FVector(CenterX, Side * (halfWidth + T / 2.0), H / 2.0), FVector(L, T, H),
                          true, true, 0);
        }
    }
    const bool bOutside =
        shape == ERBLSetShape::Street || shape == ERBLSetShape::Towers || shape == ERBLSetShape::Rooftops;
    // Outdoors the wall behind the mark stays 700 high, although the others drop to 100.
    const double NearHeight = bOutside ? 700.0 : static_cast<double>(H);
    AddShellPiece("Wall", shape == ERBLSetShape::Street ? std::string("Facade_Wall") : WallKit,
                  FVector(minX - T / 2.0, 0.0, NearHeight / 2.0), FVector(T, W + 2.0 * T, NearHeight), true, true, 0);
    if (shape != ERBLSetShape::Street)
    {
        AddShellPiece("Wall", WallKit, FVector(maxX + T / 2.0, 0.0, H / 2.0), FVector(T, W + 2.0 * T, H), true, true,
                      0);
    }

    // Clearing here keeps an earlier atrium's grid from surviving into a setup without a skylight.
    skylightXs.clear();
    skylightYs.clear();
    if (shape == ERBLSetShape::Atrium && !openAir)
    {
        BuildAtriumRoof(H);
    }
    else if (!openAir && Row.roofed != 0 && tmpl.ceilingKit[0] != '\0')
    {
        AddShellPiece("Ceiling", tmpl.ceilingKit, FVector(CenterX, 0.0, H + 10.0), FVector(L, W + 40.0, 20.0), true,
                      false, 0);
    }
    if (openAir && shape == ERBLSetShape::Room)
    {
        AddShellPiece("Ground", FloorKit, FVector(CenterX, 0.0, -8.0), FVector(L + 60.0, W + 6000.0, 8.0), false, false,
                      0);
    }

    AddCircle(mark, 150.0f);
    AddCircle(mark + FVector(55.0, 100.0, 0.0), 95.0f);
    AddCircle(mark + FVector(-40.0, -100.0, 0.0), 95.0f);

    const ERBLGag Gag = CurrentSetup().gag;
    // Except in the two fight gags, space for a cover piece is reserved just ahead of the mark.
    if (Gag != ERBLGag::FistFight && Gag != ERBLGag::SwordFight)
    {
        solidBoxes.push_back(
            RBLFootprintBox(FVector(mark.X + 110.0, mark.Y + 20.0, mark.Z), RBLKitPieceSize(tmpl.coverKitA), 90));
    }
}
