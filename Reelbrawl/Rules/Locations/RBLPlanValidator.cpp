/*
 * Checks a whole plan and reports each broken rule as a sentence. Counts and ranges of the plan
 * come first, then names and sizes of the shell pieces, then every setup in turn, with one set of
 * lower-case names carried through to the setups. All sentences go into one capped list, and the
 * loops over pieces and setups stop once it is full. Two further queries run the lane and body
 * tests on their own, over all shell pieces.
 */
#include "Locations/RBLPlanValidator.h"

#include "Locations/RBLPlanValidatorRules.h"
#include "Locations/RBLPlanVocabulary.h"
#include "Locations/RBLRunRules.h"

#include "Core/StringUtil.h"

#include <algorithm>
#include <set>

using namespace RBLPlanRules;

namespace
{
// One setup's rules in the order their sentences are given; Names is the plan-wide set of names
// seen so far (lower case).
void ValidateSetup(const FRBLLocationPlan& Plan, std::int32_t K, std::set<std::string>& Names, FProblemList& Out)
{
    const FRBLPlanSetup& Setup = Plan.setups[K];
    // The pieces near the setup are picked once and shared by all its checks. Messages count from
    // 1, so K = 0 gives "setup 1".
    const FSetupCheck Check{
        Plan, Setup, K, FStringUtil::Printf("setup %d (%s)", K + 1, RBLGagName(Setup.gag)), PiecesNear(Plan, Setup, K),
        Out};
    CheckSetupFrame(Check);
    const std::set<ERBLSide> UsedSides = CheckSetupActors(Check, Names);
    if (Out.IsFull())
    {
        return;
    }
    CheckCrowd(Check);
    const std::set<ERBLSide> DoorSides = CheckDoors(Check);
    // Needs the sides returned by both CheckSetupActors and CheckDoors, so it has to run after
    // them.
    CheckFinalStand(Check, DoorSides, UsedSides);
    CheckFight(Check);
    CheckAnswers(Check);
}
} // namespace

bool RBLClearLane(const FRBLLocationPlan& Plan, const FRBLPlanSetup& Setup, const FVector& From, const FVector& To,
                  std::string& OutBlocker)
{
    return ClearLane(AllPieces(Plan), Setup, From, To, OutBlocker);
}

bool RBLStandingIn(const FRBLLocationPlan& Plan, const FRBLPlanSetup& Setup, const FRBLPlanActor& Man,
                   std::string& OutWhat)
{
    return StandingIn(AllPieces(Plan), Setup, Man, OutWhat);
}

bool RBLValidatePlan(const FRBLLocationPlan& Plan, std::vector<std::string>& OutErrors)
{
    FProblemList Out(OutErrors);
    const std::int32_t SetupCount = static_cast<std::int32_t>(Plan.setups.size());
    if (SetupCount < 4 || SetupCount > 5)
    {
        Out.Add(FStringUtil::Printf("%d setups (want 3-4 and a final stand)", SetupCount));
    }
    if (Plan.depth < 1 || Plan.depth > 5)
    {
        Out.Add("depth out of range");
    }
    if (Plan.projectilePool < 48 || Plan.projectilePool > 160)
    {
        Out.Add("projectile pool out of range");
    }
    for (std::size_t K = 0; K < Plan.entrances.size(); ++K)
    {
        const FRBLPlanEntrance& Entrance = Plan.entrances[K];
        if (Entrance.index != static_cast<std::int32_t>(K))
        {
            Out.Add(FStringUtil::Printf("entrance %d has index %d", static_cast<int>(K), Entrance.index));
        }
        if (Entrance.setup < 0 || Entrance.setup >= SetupCount)
        {
            Out.Add(FStringUtil::Printf("entrance %d belongs to no setup", static_cast<int>(K)));
        }
    }
    // With extras of 2 and 3 the cap is 4 x 2 + 3 + 60 = 71, and 71 enemies still pass.
    const std::int32_t Cap =
        4 * RBLRunLevelExtraCast(Plan.runLevel, false) + RBLRunLevelExtraCast(Plan.runLevel, true) + 60;
    const std::int32_t Cast = RBLPlanCastCount(Plan);
    if (Cast > Cap)
    {
        Out.Add(FStringUtil::Printf("%d enemies in the location (cap %d)", Cast, Cap));
    }
    std::set<std::string> Names;
    for (const FRBLPlanPiece& Piece : Plan.shell)
    {
        if (Out.IsFull())
        {
            break;
        }
        // insert reports false for a name already present; lower case makes "Wall" and "wall"
        // collide.
        if (!Names.insert(FStringUtil::ToLower(Piece.name)).second)
        {
            Out.Add("duplicate name " + Piece.name);
        }
        // The smallest side decides, so one zero or negative dimension is enough.
        if (!(std::min({Piece.size.X, Piece.size.Y, Piece.size.Z}) > 0.0))
        {
            Out.Add(Piece.name + " has no size");
        }
    }
    for (std::int32_t K = 0; K < SetupCount && !Out.IsFull(); ++K)
    {
        ValidateSetup(Plan, K, Names, Out);
    }
    const bool bValid = Out.IsEmpty();
    // Comes after the last rule, since it may append a closing line about sentences left out.
    Out.Finish();
    return bValid;
}
