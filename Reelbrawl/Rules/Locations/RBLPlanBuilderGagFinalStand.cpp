/*
 * Runs a siege in waves that take the doors in turn: front, left, right, behind, and one above
 * when the depth and a platform allow it. The last wave brings an armored heavy through the front
 * door. His name, that door, a barrel and the bench guns then feed the answers. BuildBoss also
 * hands over to this recipe when it finds no spot for its boss.
 */
#include "Locations/RBLPlanBuilder.h"

#include "Locations/RBLGagAnswer.h"
#include "Locations/RBLRunRules.h"

#include <algorithm>

// They come through every door. The heavy comes last.
void FRBLPlanBuilder::BuildFinalStand(std::vector<FRBLPlanSolution>& Answers)
{
    std::vector<std::int32_t> Doors = {AddEntrance(ERBLSide::Front, 0), AddEntrance(ERBLSide::Left, 0),
                                       AddEntrance(ERBLSide::Right, 0), AddEntrance(ERBLSide::Behind, 0)};
    // EnsurePlatform runs only once the depth has allowed this side, and the overhead door depends
    // on its success.
    if (RBLSideAllowedAtDepth(ERBLSide::Above, depth) && EnsurePlatform())
    {
        Doors.push_back(AddEntrance(ERBLSide::Above, 0));
    }
    const std::size_t DoorCount = Doors.size();
    const bool bLastStand = (HeatBits() & 32) != 0;
    std::int32_t Waves = depth >= 5 ? 6 : (depth >= 3 ? 5 : 4);
    if (bLastStand)
    {
        // The cap means the heat bit adds a wave below depth 5 but none from there on, where the
        // count is already 6.
        Waves = std::min(Waves + 1, 6);
    }
    CurrentSetup().waves = Waves;
    AddGoon("guard", false);
    if (depth > 1)
    {
        AddGoon("guard", true);
    }

    std::string Heavy;
    for (std::int32_t I = 0; I < Waves; ++I)
    {
        // Waves start 45 apart and the men in a wave follow 5 apart: the third wave starts at 110
        // and its second man at 115.
        const std::int32_t T = 45 * I + 20;
        const std::int32_t Door = Doors[static_cast<std::size_t>(I) % DoorCount];
        const bool bAbove = plan->entrances[Door].side == ERBLSide::Above;
        // The last wave has one ordinary runner, as the heavy joins it. From depth 4 the second
        // wave grows to three.
        const std::int32_t Men = I == Waves - 1 ? 1 : ((depth >= 4 && I == 1) ? 3 : 2);
        for (std::int32_t J = 0; J < Men; ++J)
        {
            const std::string Name = AddRunner(Door, T + 5 * J, I + 1, "wave", J == 1);
            // Only the first man of a wave through the overhead door becomes a sniper, and only if
            // he was really placed.
            if (J == 0 && bAbove && !Name.empty())
            {
                MakeSniper(*FindActor(Name));
            }
        }
        if (I == Waves - 1)
        {
            // He uses the front door whichever door the rotation has reached, 12 after his wave's
            // runner. That is why the cut, block and barrel answers aim at him or at Doors[0].
            Heavy = AddRunner(Doors[0], T + 12, I + 1, "threat", false);
            if (FRBLPlanActor* Man = Heavy.empty() ? nullptr : FindActor(Heavy))
            {
                MakeArmored(*Man);
                Man->label = "Armored Gunner";
                Man->firstShot = 8;
                Man->hint = "Armor: 10 hits or 3 sniper rounds. Last through the door.";
            }
        }
    }
    // Film grows with the waves: six give 14 * 6 + 34 = 118, or 103 with the heat bit, which makes
    // the stand tighter.
    CurrentSetup().film = 14 * Waves + 34 - (bLastStand ? 15 : 0);

    const FRBLPlanEntrance FrontDoor = plan->entrances[Doors[0]];
    const std::string Cover = AddHeavyCover(&FrontDoor, "Drag it across a doorway", "answer");
    const std::string Barrel1 = AddBarrel();
    AddBarrel();
    const ERBLWeapon Weapon = setupStream.GetFraction() < 0.5f ? ERBLWeapon::Shotgun : ERBLWeapon::Uzi;
    const std::string Gun = AddBenchPickup(Weapon, "Restore it - there are a lot of them", "answer", true);

    AddAnswer(Answers, FRBLGagAnswer("Cut the armored heavy: he never comes through the door").Cut(Heavy).Answer);
    AddAnswer(Answers, FRBLGagAnswer("Drag the heavy cover across the front door: the heavy has to go round")
                           .Step(MakeBlockStep(Cover, Doors[0]))
                           .Answer);
    AddAnswer(Answers, FRBLGagAnswer("Add a barrel in the mouth of the front door")
                           .Barrel(Barrel1, RBLSnapVector(RBLEntrancePoint(FrontDoor, 200.0)))
                           .Answer);
    AddAnswer(Answers, FRBLGagAnswer("Restore the gun on the bench").Restore(Gun).Answer);
    if (depth > 2)
    {
        const std::string Rifle = AddBenchPickup(ERBLWeapon::Sniper, "Restore it - for the heavy", "answer", true);
        AddAnswer(Answers, FRBLGagAnswer("Restore the sniper rifle for the heavy").Restore(Rifle).Answer);
    }
}
