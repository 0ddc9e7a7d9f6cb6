/*
 * Builds a brawl without a props table, fought with hands or with blades as bBlades says. One
 * fighter is placed first without a door index, and the others take the front and, where the depth
 * allows, side doors in turn. If no fighter could be placed, the method ends without adding an
 * answer.
 */
#include "Locations/RBLPlanBuilder.h"

#include "Locations/RBLGagAnswer.h"
#include "Locations/RBLRunRules.h"

#include <algorithm>

// No guns on this set: they come with their hands, or with blades.
void FRBLPlanBuilder::BuildFight(std::vector<FRBLPlanSolution>& Answers, bool bBlades)
{
    CurrentSetup().noTable = true;
    std::string Blade;
    if (bBlades)
    {
        Blade = AddBenchPickup(ERBLWeapon::Katana, "Your blade. It cuts, and it stops theirs.", "starter", false);
    }
    std::vector<std::int32_t> Doors = {AddEntrance(ERBLSide::Front, 0)};
    if (RBLSideAllowedAtDepth(ERBLSide::Left, depth))
    {
        Doors.push_back(AddEntrance(ERBLSide::Left, 0));
        Doors.push_back(AddEntrance(ERBLSide::Right, 0));
    }
    const std::int32_t DoorCount = static_cast<std::int32_t>(Doors.size());
    // Counts the first fighter too. At depth 3 with one extra man from the run level it is 4 + 1 =
    // 5, and the extras stop at 2.
    const std::int32_t Count =
        std::min(2, RBLRunLevelExtraCast(runLevel, false)) + (depth >= 4 ? 5 : (depth >= 2 ? 4 : 3));

    std::vector<std::string> Fighters;
    const std::string First = AddFighter(-1, 0, 0, bBlades, "threat");
    if (!First.empty())
    {
        Fighters.push_back(First);
    }
    // Goes round the doors, raising the wave number after each full round. With three doors, K 3
    // is back at the front door with delay 110 in wave 2.
    for (std::int32_t K = 0; K + 1 < Count; ++K)
    {
        const std::string Name = AddFighter(Doors[K % DoorCount], 20 + 30 * K, K / DoorCount + 1, bBlades, "threat");
        if (!Name.empty())
        {
            Fighters.push_back(Name);
        }
    }
    if (Fighters.empty())
    {
        return;
    }
    std::string Cover;
    // The answer relies on the fighters going round, which takes a second door.
    if (DoorCount >= 2)
    {
        const FRBLPlanEntrance FrontDoor = plan->entrances[Doors[0]];
        Cover = AddHeavyCover(&FrontDoor, "Drag it across one of their doors", "answer");
    }
    // Fighters cannot be empty here because of the return above, so front and back are valid.
    Answers.push_back(FRBLGagAnswer(bBlades ? "Take the blade from the bench and meet them with it"
                                            : "Meet them with your hands, one at a time")
                          .Free(bBlades ? Blade : Fighters.front())
                          .Answer);
    AddAnswer(Answers, FRBLGagAnswer("Cut the last of them: one fewer to fight").Cut(Fighters.back()).Answer);
    AddAnswer(Answers, FRBLGagAnswer("Drag the heavy cover across one of their doors: they go round, and arrive later")
                           .Step(MakeBlockStep(Cover, Doors[0]))
                           .Answer);
}
