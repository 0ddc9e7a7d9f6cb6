/*
 * Places one threat behind the lead's mark, gives him a door of his own when the depth allows that
 * side and a clear path leads to it, and proposes answers: cut him, reach him with a barrel, or
 * shield the mark's back with heavy cover. Run as a second gag, it leaves out the sniper variant,
 * the door, the barrel and the guards. If no spot is found, it returns before anything has been
 * placed.
 */
#include "Locations/RBLPlanBuilder.h"

#include "Locations/RBLGagAnswer.h"
#include "Locations/RBLRunRules.h"

// Someone is behind the lead.
void FRBLPlanBuilder::BuildBehindYou(std::vector<FRBLPlanSolution>& Answers, bool bAsSecond)
{
    FVector P;
    if (!FindSpot(static_cast<float>(minX + 150), static_cast<float>(mark.X - 300.0), -220.0f, 220.0f, 70.0f, P,
                  nullptr, 0.0f))
    {
        return;
    }
    FRBLPlanActor& Man =
        AddCast("Goon", "Man Behind You", "He is behind you - cut him, or turn round first", "threat", P);
    Man.firstShot = 14;
    // Kept by value, so the door entry and the answers find him by name instead of through the
    // reference.
    const std::string Name = Man.name;
    if (variantRoll && !bAsSecond && (plan->unlocks & 2) != 0)
    {
        Man.weapon = ERBLWeapon::Sniper;
        Man.firstShot = 22;
        Man.burst = 32;
        Man.aimError = 14;
        Man.range = 3600;
        Man.label = "Sniper Behind You";
        Man.hint = "A sniper at your back - cut him, or put the heavy cover between you";
        CurrentSetup().variant = "BACK SHOOTER";
    }
    if (!bAsSecond && RBLSideAllowedAtDepth(ERBLSide::Behind, depth))
    {
        const std::int32_t Door = AddEntrance(ERBLSide::Behind, 0);
        if (HasClearPath(P, RBLEntrancePoint(plan->entrances[Door], 45.0)))
        {
            SetEntry(*FindActor(Name), Door, 18, 1);
        }
    }
    const std::string Cover = AddHeavyCover(nullptr, "Drag it behind you", "answer");

    AddAnswer(Answers, FRBLGagAnswer("Cut the man behind you").Cut(Name).Answer);
    if (!bAsSecond)
    {
        const std::string Barrel = AddBarrel();
        // The barrel stands 110 units towards the other side of the set: a man at Y 80 gets it at
        // Y -30, one at Y -80 at Y 30.
        const FVector Beside(P.X, P.Y > 0.0 ? P.Y - 110.0 : P.Y + 110.0, P.Z);
        AddAnswer(Answers, FRBLGagAnswer("Add a barrel beside him - and turn round to shoot it")
                               .Barrel(Barrel, ClampInSet(Beside, 110.0f))
                               .Answer);
    }
    // He stands at least 300 units behind the mark, so 150 lies between them. Taking 0.45 of his
    // sideways offset keeps the cover close to the line joining the two.
    const FVector BehindMark(RBLRound10(mark.X - 150.0), RBLRound10(0.45f * static_cast<float>(P.Y)), 0.0);
    AddAnswer(Answers, FRBLGagAnswer("Drag the heavy cover behind your mark").Move(Cover, BehindMark, 90).Answer);

    if (!bAsSecond)
    {
        AddGoon("guard", false);
        AddGoon("guard", true);
    }
}
