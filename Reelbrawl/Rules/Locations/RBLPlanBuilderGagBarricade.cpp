/*
 * Stages a rush of runners through the front door, adds one guard, and offers heavy cover, a
 * barrel and, when the first runner is armored, a sniper rifle as answers.
 */
#include "Locations/RBLPlanBuilder.h"

#include "Locations/RBLGagAnswer.h"

// Too many of them come through one door.
void FRBLPlanBuilder::BuildBarricade(std::vector<FRBLPlanSolution>& Answers)
{
    const std::int32_t Door = AddEntrance(ERBLSide::Front, 0);
    // Three runners at depth 1, four at depths 2 and 3, five from depth 4.
    const std::int32_t Count = 3 + (depth > 1 ? 1 : 0) + (depth > 3 ? 1 : 0);
    const bool bVariant = variantRoll && (plan->unlocks & 2) != 0;
    for (std::int32_t I = 0; I < Count; ++I)
    {
        const std::string Name = AddRunner(Door, 4 * I + 15, 1, "threat", I == Count - 1);
        // The variant is set once the first runner exists and is armored. The rifle and its answer
        // below depend on that text, so they appear together with him.
        if (I == 0 && bVariant && !Name.empty())
        {
            FRBLPlanActor& Point = *FindActor(Name);
            MakeArmored(Point);
            Point.label = "Armored Point Man";
            Point.hint = "First through the door, in armor - shut the door on him, or restore the sniper rifle";
            CurrentSetup().variant = "BATTERING RAM";
        }
    }
    AddGoon("guard", false);
    // A copy, so it stays valid if plan->entrances grows during the calls that follow.
    const FRBLPlanEntrance Entrance = plan->entrances[Door];
    const std::string Cover = AddHeavyCover(&Entrance, "Drag it across the doorway", "answer");
    const std::string Barrel = AddBarrel();
    if (!CurrentSetup().variant.empty())
    {
        const std::string Rifle =
            AddBenchPickup(ERBLWeapon::Sniper, "Restore it - three rounds go through armor", "answer", true);
        AddAnswer(Answers,
                  FRBLGagAnswer("Restore the sniper rifle for the man in armor at the front").Restore(Rifle).Answer);
    }
    AddAnswer(Answers, FRBLGagAnswer("Drag the heavy cover across their door").Step(MakeBlockStep(Cover, Door)).Answer);
    AddAnswer(Answers, FRBLGagAnswer("Add a barrel in the mouth of their door")
                           .Barrel(Barrel, RBLSnapVector(RBLEntrancePoint(Entrance, 190.0)))
                           .Answer);
}
