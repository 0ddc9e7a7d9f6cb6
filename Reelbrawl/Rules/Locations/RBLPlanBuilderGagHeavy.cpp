/*
 * Places one armored gunner well ahead of the mark, sometimes with an armored escort, and builds
 * answers from a barrel, cuts or a restored rifle. Without room for the gunner it returns with
 * Answers untouched, which BuildSetup takes as no second gag when it asked for one. As a second
 * gag it adds no escort, bench rifle or guards.
 */
#include "Locations/RBLPlanBuilder.h"

#include "Locations/RBLGagAnswer.h"

#include <algorithm>

// An armored gunner covers the room.
void FRBLPlanBuilder::BuildHeavy(std::vector<FRBLPlanSolution>& Answers, bool bAsSecond)
{
    FVector H;
    if (!FindSpot(static_cast<float>(mark.X + 700.0), static_cast<float>(std::min(maxX - 200.0, mark.X + 1250.0)),
                  -170.0f, 170.0f, 75.0f, H, nullptr, 0.0f))
    {
        return;
    }
    FRBLPlanActor& HeavyMan = AddCast("Heavy", "Armored Gunner", "", "threat", H);
    MakeArmored(HeavyMan);
    // The name is copied now because adding the escort may move the actors and leave HeavyMan
    // dangling.
    const std::string Heavy = HeavyMan.name;

    std::string Escort;
    FVector S;
    // FindSpot can fall back to a point far outside the asked ranges, so the distance is checked
    // too. A spot inside them is at most about 280 away (160 ahead, 230 aside), within the 330
    // allowed.
    if (variantRoll && !bAsSecond && (plan->unlocks & 4) != 0 &&
        FindSpot(static_cast<float>(H.X - 60.0), static_cast<float>(H.X + 160.0), static_cast<float>(H.Y - 230.0),
                 static_cast<float>(H.Y + 230.0), 75.0f, S, nullptr, 0.0f) &&
        FVector::Dist(S, H) < 330.0)
    {
        FRBLPlanActor& EscortMan = AddCast("Heavy", "Armored Gunner", "", "threat", S);
        MakeArmored(EscortMan);
        EscortMan.label = "Armored Escort";
        Escort = EscortMan.name;
        CurrentSetup().variant = "HEAVY ESCORT";
    }

    const std::string Barrel = AddBarrel();
    if (!Escort.empty())
    {
        const FVector Mid = (H + S) * 0.5;
        AddAnswer(Answers, FRBLGagAnswer("Add a barrel and drag it between the two in armor")
                               .Barrel(Barrel, ClampInSet(FVector(Mid.X - 70.0, Mid.Y, Mid.Z), 110.0f))
                               .Answer);
        AddAnswer(Answers, FRBLGagAnswer("Cut both men in armor from the scene").Cut(Heavy).Cut(Escort).Answer);
    }
    else
    {
        AddAnswer(Answers, FRBLGagAnswer("Cut the armored gunner from the scene").Cut(Heavy).Answer);
        // 90 nearer the mark and 110 towards the centre line: H.Y 150 gives 40, H.Y -150 gives
        // -40.
        const FVector Beside(H.X - 90.0, H.Y > 0.0 ? H.Y - 110.0 : H.Y + 110.0, H.Z);
        AddAnswer(
            Answers,
            FRBLGagAnswer("Add a barrel and drag it beside him").Barrel(Barrel, ClampInSet(Beside, 110.0f)).Answer);
    }

    if (!bAsSecond)
    {
        const std::string Rifle =
            AddBenchPickup(ERBLWeapon::Sniper, "Restore it - three rounds go through armor", "answer", true);
        AddAnswer(Answers, FRBLGagAnswer("Restore the sniper rifle: three rounds beat armor").Restore(Rifle).Answer);
        AddGoon("guard", false);
        if (depth > 1)
        {
            AddGoon("guard", true);
        }
    }
}
