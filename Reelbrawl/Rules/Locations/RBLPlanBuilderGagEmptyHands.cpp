/*
 * Leaves the lead without a props table and puts a thug beside the mark, with up to three pistol
 * men farther out. The ways to a weapon are hitting the thug or restoring the one on the bench.
 */
#include "Locations/RBLPlanBuilder.h"

#include "Locations/RBLGagAnswer.h"

// There is no gun within reach: the thug beside the mark has the only one.
void FRBLPlanBuilder::BuildEmptyHands(std::vector<FRBLPlanSolution>& Answers)
{
    CurrentSetup().noTable = true;
    AddStarterThug();
    // The name must be read now: the thug is the last actor only until the next one is added.
    const std::string Thug = CurrentSetup().actors.back().name;

    for (int I = 0; I < 3; ++I)
    {
        FVector P;
        if (FindSpot(static_cast<float>(mark.X + 380.0), static_cast<float>(mark.X + 760.0),
                     static_cast<float>(130 - halfWidth), static_cast<float>(halfWidth - 130), 70.0f, P, nullptr, 0.0f))
        {
            FRBLPlanActor& Goon = AddCast("Goon", "Goon", "Cut him, or drag him somewhere unlucky", "threat", P);
            Goon.weapon = ERBLWeapon::Pistol;
            Goon.health = 1;
            Goon.burst = 13;
            Goon.aimError = 24;
            Goon.range = 1200;
        }
    }

    const bool bOdd = setupStream.GetFraction() >= 0.5f;
    // The variant needs both the roll and the unlock bit. The same draw picks the weapon either
    // way: a low one gives the rifle, or the bat in the variant.
    const bool bVariant = variantRoll && (plan->unlocks & 2) != 0;
    ERBLWeapon Weapon = bOdd ? ERBLWeapon::Shotgun : ERBLWeapon::Rifle;
    const char* Hint = "Restore it - the props table is late today";
    if (bVariant)
    {
        CurrentSetup().variant = "COLD STEEL";
        Weapon = bOdd ? ERBLWeapon::Katana : ERBLWeapon::Bat;
        Hint = "Restore it - no guns on this set, but there is this";
    }
    const std::string Bench = AddBenchPickup(Weapon, Hint, "answer", true);

    // Goes straight into the list, so it is there whatever AddAnswer does with the bench answer.
    Answers.push_back(FRBLGagAnswer("Hit the thug beside you and take his pistol").Free(Thug).Answer);
    AddAnswer(Answers, FRBLGagAnswer(bVariant ? "Restore the blade on the bench" : "Restore the gun on the bench")
                           .Restore(Bench)
                           .Answer);
}
