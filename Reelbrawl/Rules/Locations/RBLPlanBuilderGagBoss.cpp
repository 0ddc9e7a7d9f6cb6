/*
 * Stages a fight around one tough boss who draws reinforcements through the doors. A spot far in
 * front of the mark is needed for him; without one the setup turns into the FinalStand gag. Once
 * he stands, his position, his two side positions and their fire lines are registered before
 * guards, runners and props are added. The names returned for the props and the called men then
 * feed the answers.
 */
#include "Locations/RBLPlanBuilder.h"

#include "Locations/RBLGagAnswer.h"
#include "Locations/RBLSeedHash.h"

#include "Core/MathUtil.h"

#include <algorithm>
#include <cmath>

// He takes a lot of killing, and he calls for help.
void FRBLPlanBuilder::BuildBoss(std::vector<FRBLPlanSolution>& Answers)
{
    const std::int32_t Front = AddEntrance(ERBLSide::Front, 0);
    const std::int32_t Left = AddEntrance(ERBLSide::Left, 0);
    const std::int32_t Right = AddEntrance(ERBLSide::Right, 0);
    AddEntrance(ERBLSide::Behind, 0);

    FVector B;
    if (!FindSpot(static_cast<float>(mark.X + 780.0), static_cast<float>(std::min(maxX - 300.0, mark.X + 1000.0)),
                  -80.0f, 80.0f, 76.0f, B, nullptr, 0.0f))
    {
        // The gag tag changes together with the recipe, so the setup describes what is really
        // built.
        CurrentSetup().gag = ERBLGag::FinalStand;
        BuildFinalStand(Answers);
        return;
    }

    const std::int32_t Index = AddActor(ERBLPlanActorType::Cast, "Boss", "The Boss",
                                        "He cannot be cut from the scene. Head shots count triple.", "threat", B);
    {
        FRBLPlanActor& Boss = CurrentSetup().actors[Index];
        Boss.boss = true;
        Boss.weapon = ERBLWeapon::Rifle;
        Boss.health = 15;
        Boss.scale = 140;
        Boss.firstShot = 16;
        Boss.shots = 4;
        Boss.burst = 13;
        Boss.aimError = 26;
        Boss.range = 4000;
        Boss.near = true;
        // Turns him towards the mark in steps of 5 degrees. An angle of 178 gives 35.6 + 0.5 =
        // 36.1, floored to 36, so the yaw is 180.
        const double Degrees = std::atan2(mark.Y - B.Y, mark.X - B.X) * (180.0 / FMath::PI);
        Boss.yaw = FMath::FloorToInt(Degrees / 5.0 + 0.5) * 5;
        const float Across = RBLRound10(0.6 * halfWidth);
        // Two more positions relative to his spot, one nearer the mark on one side and one farther
        // off on the other. An offset that is hidden from the mark or not free becomes zero, which
        // makes that position his own spot again.
        FVector Offsets[2] = {FVector(-260.0, Across, 0.0), FVector(240.0, -Across, 0.0)};
        for (FVector& Offset : Offsets)
        {
            if (!(IsSeenFromMark(B + Offset) && IsFreeSpot(B + Offset, 60.0f, true)))
            {
                Offset = FVector(0.0, 0.0, 0.0);
            }
        }
        Boss.auxA = Offsets[0];
        Boss.auxB = Offsets[1];
        // The index is shifted by 1000 per setup, so actors with the same index in different
        // setups hash different input: index 3 in setup 2 becomes 2003.
        Boss.seed = static_cast<std::int32_t>(RBLSeedHash(static_cast<std::uint32_t>(plan->seed),
                                                          static_cast<std::uint32_t>(Index + setupIndex * 1000), 17));
        // Registered before the guards and runners are added below. A zeroed offset merely repeats
        // his own spot here.
        fireLines.push_back(B);
        fireLines.push_back(B + Offsets[0]);
        fireLines.push_back(B + Offsets[1]);
        AddCircle(B, 95.0f);
        AddCircle(B + Offsets[0], 90.0f);
        AddCircle(B + Offsets[1], 90.0f);
    }
    CurrentSetup().waves = 4;
    AddGoon("guard", false);
    AddGoon("guard", true);

    std::vector<std::string> Called;
    AddBossCallRunner(Front, 1, false, false, Called);
    AddBossCallRunner(Front, 1, false, false, Called);
    AddBossCallRunner(Left, 1, true, false, Called);
    AddBossCallRunner(Right, 2, true, false, Called);
    AddBossCallRunner(Left, 2, false, false, Called);
    if (depth > 3)
    {
        AddBossCallRunner(Front, 2, false, true, Called);
    }
    CurrentSetup().film = 100;

    AddBenchPickup(ERBLWeapon::Uzi, "The armoury is open - take it", "starter", false);
    const std::string Rifle = AddBenchPickup(
        ERBLWeapon::Sniper, "Restore it - four times the punch, and his head counts triple", "answer", true);
    const std::string Barrel1 = AddBarrel();
    const std::string Barrel2 = AddBarrel();
    const FRBLPlanEntrance FrontDoor = plan->entrances[Front];
    AddHeavyCover(&FrontDoor, "Heavy cover - drag it where you need it", "cover");

    // The barrel stands 110 units nearer the mark and 120 to one side. The second barrel mirrors
    // it on the other side, so together they flank him.
    const FVector Beside = ClampInSet(FVector(B.X - 110.0, B.Y + 120.0, B.Z), 110.0f);
    AddAnswer(Answers, FRBLGagAnswer("Restore the sniper rifle: his head counts triple").Restore(Rifle).Answer);
    AddAnswer(Answers,
              FRBLGagAnswer("Add a barrel and drag it beside the boss: a third of him").Barrel(Barrel1, Beside).Answer);
    AddAnswer(Answers, FRBLGagAnswer("Two barrels beside the boss: two thirds of him in one shot")
                           .Barrel(Barrel1, Beside)
                           .Barrel(Barrel2, ClampInSet(FVector(B.X - 110.0, B.Y - 120.0, B.Z), 110.0f))
                           .Answer);
    // The list is filled by the runner calls above, so its size must be checked before the first
    // two names are read.
    if (Called.size() >= 2)
    {
        AddAnswer(Answers, FRBLGagAnswer("Cut two of the men he calls for").Cut(Called[0]).Cut(Called[1]).Answer);
    }
}
