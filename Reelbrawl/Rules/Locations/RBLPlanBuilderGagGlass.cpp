/*
 * Lays out a scene with two panes of glass ahead of the mark and up to three gunmen beyond them,
 * then offers ways to beat it. The panes go down first because their boxes and circles must be on
 * record before FindSpot looks for places for the men. Where the men end up then decides which
 * pane to cut and where the barrel goes.
 */
#include "Locations/RBLPlanBuilder.h"

#include "Locations/RBLGagAnswer.h"
#include "Locations/RBLPlacement.h"

#include <algorithm>
#include <cmath>

// They shoot from behind the glass.
void FRBLPlanBuilder::BuildGlass(std::vector<FRBLPlanSolution>& Answers)
{
    const FVector Size = RBLKitPieceSize("Glass_Partition");
    const float Gx = RBLRound10(mark.X + 470.0);
    std::string Panes[2];
    for (int I = 0; I < 2; ++I)
    {
        // The panes lie either side of Y 0, each edge 5 units off it: with Size.Y 200 their
        // centres are at -105 and 105.
        const double Y = (I == 0 ? -1.0 : 1.0) * (Size.Y / 2.0 + 5.0);
        const std::int32_t Index =
            AddActor(ERBLPlanActorType::Prop, "Glass", "Glass Partition",
                     "Toughened: six rounds. Cut it for a clear shot.", "threat", FVector(Gx, Y, 0.0));
        FRBLPlanActor& Pane = CurrentSetup().actors[Index];
        Pane.slot = "Glass_Partition";
        Pane.size = Size;
        Pane.yaw = 0;
        Pane.cuttable = true;
        Pane.surface = 4;
        Pane.breakHealth = 6;
        Panes[I] = Pane.name;
        const FRBLFloorBox Footprint = RBLFootprintBox(Pane.at, Size, 0);
        coverBoxes.push_back(Footprint);
        solidBoxes.push_back(Footprint);
        const float Diagonal = std::sqrt((Footprint.MaxX - Footprint.MinX) * (Footprint.MaxX - Footprint.MinX) +
                                         (Footprint.MaxY - Footprint.MinY) * (Footprint.MaxY - Footprint.MinY));
        AddCircle(Pane.at, Diagonal / 2.0f + 10.0f);
    }

    std::int32_t Placed = 0;
    std::int32_t OnPlusSide = 0;
    FVector Sum(0.0, 0.0, 0.0);
    for (int J = 0; J < 3; ++J)
    {
        FVector P;
        if (!FindSpot(Gx + 150.0f, std::min(static_cast<float>(maxX) - 180.0f, Gx + 420.0f), -230.0f, 230.0f, 68.0f, P,
                      nullptr, 0.0f))
        {
            continue;
        }
        FRBLPlanActor& Man = AddCast("Goon", "Goon", "He shoots from behind the glass", "threat", P);
        if (J == 2)
        {
            ArmWithPistol(Man);
        }
        ++Placed;
        OnPlusSide += Man.at.Y > 0.0 ? 1 : 0;
        Sum += Man.at;
    }
    const std::string Barrel = AddBarrel();

    // Twice the count on the plus side is compared with the total, so the pane on the busier side
    // is cut: 2 of 3 men there gives 3 < 4 and Panes[1]. A tie, or nobody placed, gives Panes[0].
    AddAnswer(Answers, FRBLGagAnswer("Cut the glass they are hiding behind")
                           .Cut(Placed < 2 * OnPlusSide ? Panes[1] : Panes[0])
                           .Answer);
    if (Placed > 0)
    {
        const FVector Q = Sum / static_cast<double>(Placed);
        AddAnswer(Answers, FRBLGagAnswer("Add a barrel on their side of the glass")
                               .Barrel(Barrel, ClampInSet(FVector(Q.X + 120.0, Q.Y, Q.Z), 110.0f))
                               .Answer);
    }
}
