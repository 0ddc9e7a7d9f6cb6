/*
 * Sends close-combat attackers at the lead through two doors, left and right when the depth allows
 * side doors, otherwise two at the front. Each man gets a spot on his door's side of the set and
 * an entry delay that grows with the number already placed. A bench weapon, heavy cover and a
 * barrel supply the answers, the last two aimed at the first door.
 */
#include "Locations/RBLPlanBuilder.h"

#include "Locations/RBLGagAnswer.h"
#include "Locations/RBLRunRules.h"

#include <algorithm>

// They rush the lead from two doors.
void FRBLPlanBuilder::BuildChargers(std::vector<FRBLPlanSolution>& Answers)
{
    const bool bSides = RBLSideAllowedAtDepth(ERBLSide::Left, depth);
    const std::int32_t Doors[2] = {AddEntrance(bSides ? ERBLSide::Left : ERBLSide::Front, 0),
                                   AddEntrance(bSides ? ERBLSide::Right : ERBLSide::Front, bSides ? 0 : 1)};
    std::int32_t Placed = 0;
    const std::int32_t PerDoor = depth > 1 ? 2 : 1;
    for (int K = 0; K < 2; ++K)
    {
        const FRBLPlanEntrance Door = plan->entrances[Doors[K]];
        // Delays follow the men really placed. With two per door and no failed search, the first
        // door uses 10 and 19, the second 28 and 37.
        std::int32_t Base = 9 * Placed + 10;
        for (int J = 0; J < PerDoor; ++J)
        {
            // Stretches the search band from around the centre towards the door: a door point at Y
            // 400 gives Y -150 to 370.
            const double F = RBLEntrancePoint(Door, 200.0).Y;
            FVector P;
            if (!FindSpot(static_cast<float>(mark.X + 240.0), static_cast<float>(mark.X + 520.0),
                          static_cast<float>(std::min(F, 0.0) * 0.55 - 150.0),
                          static_cast<float>(std::max(F, 0.0) * 0.55 + 150.0), 66.0f, P, &Door, 0.0f))
            {
                // A man without a spot is skipped and uses up no delay.
                continue;
            }
            FRBLPlanActor& Charger =
                AddCast("Charger", "Charger", "He runs in swinging - block his door, or arm yourself", "threat", P);
            Charger.closeCombat = true;
            Charger.weapon = ERBLWeapon::None;
            // From depth 3 the second man of the first door carries a melee weapon: a katana for
            // an even plan seed, a bat for an odd one.
            if (K == 0 && J == 1 && depth >= 3)
            {
                Charger.weapon = ERBLWeapon::Katana;
                Charger.label = "Swordsman";
                if ((plan->seed & 1) != 0)
                {
                    Charger.weapon = ERBLWeapon::Bat;
                    Charger.label = "Slugger";
                }
            }
            SetEntry(Charger, Doors[K], Base, K + 1);
            Base += 9;
            ++Placed;
        }
    }
    AddGoon("guard", true);
    const ERBLWeapon Weapon = setupStream.GetFraction() >= 0.5f ? ERBLWeapon::Bat : ERBLWeapon::Katana;
    const std::string Bench =
        AddBenchPickup(Weapon, "Restore it - meet them with something in your hands", "answer", true);
    const FRBLPlanEntrance First = plan->entrances[Doors[0]];
    const std::string Cover = AddHeavyCover(&First, "Drag it across one of their doors", "answer");
    const std::string Barrel = AddBarrel();

    AddAnswer(Answers, FRBLGagAnswer("Restore the weapon on the bench").Restore(Bench).Answer);
    AddAnswer(
        Answers,
        FRBLGagAnswer("Drag the heavy cover across one of their doors").Step(MakeBlockStep(Cover, Doors[0])).Answer);
    AddAnswer(Answers, FRBLGagAnswer("Add a barrel in the mouth of one of their doors")
                           .Barrel(Barrel, RBLSnapVector(RBLEntrancePoint(First, 180.0)))
                           .Answer);
}
