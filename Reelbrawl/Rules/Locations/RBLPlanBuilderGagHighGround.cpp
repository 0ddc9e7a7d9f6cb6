/*
 * Puts snipers along a raised platform and offers two answers, a scoped rifle from the bench or a
 * cut sniper. EnsurePlatform comes first because the platform's side, start and height place
 * everyone; without a platform the heavy gunner scene is built instead. A second gag gets one
 * sniper at most and no guards.
 */
#include "Locations/RBLPlanBuilder.h"

#include "Locations/RBLGagAnswer.h"

#include "Core/StringUtil.h"

namespace
{
// "GANTRY" -> "Gantry Sniper": lower case, every "the " dropped, the first letter raised.
std::string PlatformSniperLabel(const char* PlatformLabel)
{
    std::string Base = FStringUtil::ToLower(PlatformLabel);
    FStringUtil::ReplaceInline(Base, "the ", "", true);
    std::string Label = FStringUtil::Printf("%s Sniper", Base.c_str());
    if (!Label.empty() && Label[0] >= 'a' && Label[0] <= 'z')
    {
        Label[0] = static_cast<char>(Label[0] - 'a' + 'A');
    }
    return Label;
}
} // namespace

// Snipers hold the high ground.
void FRBLPlanBuilder::BuildHighGround(std::vector<FRBLPlanSolution>& Answers, bool bAsSecond)
{
    if (!EnsurePlatform())
    {
        // BuildSetup reads the gag back to choose the hint and the extras, so it is changed to
        // match what gets built. A second gag leaves it alone, as it still names the first one.
        if (!bAsSecond)
        {
            CurrentSetup().gag = ERBLGag::Heavy;
        }
        BuildHeavy(Answers, bAsSecond);
        return;
    }
    const std::int32_t Count = (variantRoll && !bAsSecond && (plan->unlocks & 4) != 0) ? 3 : (bAsSecond ? 1 : 2);
    const std::string Label = PlatformSniperLabel(tmpl.platformLabel);
    const float Y = static_cast<float>(platformSide * (halfWidth - 100));
    std::string First;
    for (std::int32_t I = 0; I < Count; ++I)
    {
        FVector P;
        if (!FindSpot(static_cast<float>(platformMinX + 80 + 320 * I), static_cast<float>(platformMinX + 300 + 320 * I),
                      Y, Y, 60.0f, P, nullptr, static_cast<float>(platformZ)))
        {
            continue;
        }
        if (I == 2)
        {
            CurrentSetup().variant = "THREE UP TOP";
        }
        FRBLPlanActor& Sniper = AddCast("Sniper", "Sniper", "", "threat", P);
        MakeSniper(Sniper);
        Sniper.label = Label;
        if (First.empty())
        {
            First = Sniper.name;
        }
    }
    const std::string Rifle =
        AddBenchPickup(ERBLWeapon::ScopedRifle, "Restore it - a scope for the high ground", "answer", true);
    AddAnswer(Answers, FRBLGagAnswer("Restore the scoped rifle").Restore(Rifle).Answer);
    AddAnswer(Answers, FRBLGagAnswer("Cut the sniper with the line of sight").Cut(First).Answer);
    if (!bAsSecond)
    {
        AddGoon("guard", false);
        AddGoon("guard", true);
    }
}
