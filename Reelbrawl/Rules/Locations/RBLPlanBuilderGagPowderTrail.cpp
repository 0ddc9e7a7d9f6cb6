/*
 * Sends two to four runners through one door and offers a barrel on their path, heavy cover across
 * the door, or two barrels together. The runners come first, since the average of their positions
 * places the second barrel; the guard is added after that and does not shift it.
 */
#include "Locations/RBLPlanBuilder.h"

#include "Locations/RBLGagAnswer.h"

// They all run past the same spot.
void FRBLPlanBuilder::BuildPowderTrail(std::vector<FRBLPlanSolution>& Answers)
{
    const std::int32_t Door = AddEntrance(PickWaveSide(true), 0);
    const std::int32_t Count = 2 + (depth > 1 ? 1 : 0) + (depth > 3 ? 1 : 0);
    std::int32_t Placed = 0;
    FVector Sum(0.0, 0.0, 0.0);
    for (std::int32_t K = 0; K < Count; ++K)
    {
        // The second argument rises by 3 for each runner: 12, 15, 18 and 21 at depth 4 or more.
        const std::string Name = AddRunner(Door, 12 + 3 * K, 1, "threat", false);
        if (!Name.empty())
        {
            Sum += FindActor(Name)->at;
            ++Placed;
        }
    }
    const FVector Mean = Placed > 0 ? Sum / static_cast<double>(Placed) : Sum;
    AddGoon("guard", true);
    const std::string Barrel1 = AddBarrel();
    const std::string Barrel2 = AddBarrel();
    // A copy, so it stays valid even if the entrance list grows later.
    const FRBLPlanEntrance Entrance = plan->entrances[Door];
    const std::string Cover = AddHeavyCover(&Entrance, "Drag it across the doorway", "answer");

    const FVector PastTheDoor = RBLEntrancePoint(Entrance, 230.0);
    AddAnswer(Answers, FRBLGagAnswer("Add a barrel where they all run past").Barrel(Barrel1, PastTheDoor).Answer);
    AddAnswer(Answers, FRBLGagAnswer("Drag the heavy cover across their door").Step(MakeBlockStep(Cover, Door)).Answer);
    if (Placed > 0)
    {
        AddAnswer(Answers, FRBLGagAnswer("Two barrels: one at the door, one where they stop - a chain")
                               .Barrel(Barrel1, PastTheDoor)
                               .Barrel(Barrel2, ClampInSet(FVector(Mean.X, Mean.Y + 90.0, Mean.Z), 110.0f))
                               .Answer);
    }
}
