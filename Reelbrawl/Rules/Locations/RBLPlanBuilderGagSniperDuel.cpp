/*
 * Places riflemen on rooftops, puts a starter rifle on the bench, and offers three answers: cut
 * the first shooter, restore a scoped rifle or drag cover in front of the mark. If no sniper finds
 * a perch, the scene turns into the heavy gunner's before this method has put anything on the
 * bench.
 */
#include "Locations/RBLPlanBuilder.h"

#include "Locations/RBLGagAnswer.h"

// Rifles on the far rooftops.
void FRBLPlanBuilder::BuildSniperDuel(std::vector<FRBLPlanSolution>& Answers)
{
    const std::int32_t Count = (depth > 2 ? 3 : 2) + (runLevel > 1 ? 1 : 0) + (depth > 4 ? 1 : 0);
    std::vector<std::string> Snipers;
    for (std::int32_t K = 0; K < Count; ++K)
    {
        const std::string Name = AddRooftopSniper(K);
        if (!Name.empty())
        {
            Snipers.push_back(Name);
        }
    }
    if (Snipers.empty())
    {
        CurrentSetup().gag = ERBLGag::Heavy;
        BuildHeavy(Answers, false);
        return;
    }
    AddBenchPickup(ERBLWeapon::Sniper, "Your rifle. Theirs are a long way off.", "starter", false);
    const std::string Rifle = AddBenchPickup(
        ERBLWeapon::ScopedRifle, "Restore it - a scope, and it does not need working between shots", "answer", true);
    const std::string Cover = AddHeavyCover(nullptr, "Drag it between you and their rifles", "answer");

    // K sets each sniper's first shot (35, 60, 85 and so on), so the front of the list is the
    // earliest shooter even when some K found no perch.
    AddAnswer(Answers, FRBLGagAnswer("Cut the rifle with the first shot").Cut(Snipers.front()).Answer);
    AddAnswer(Answers, FRBLGagAnswer("Restore the scoped rifle: a scope without the bolt").Restore(Rifle).Answer);
    AddAnswer(Answers, FRBLGagAnswer("Drag the heavy cover in front of your mark: they cannot shoot through it")
                           .Move(Cover, FVector(RBLRound10(mark.X + 170.0), RBLRound10(mark.Y), RBLRound10(mark.Z)), 90)
                           .Answer);
}
