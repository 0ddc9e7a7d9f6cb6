/*
 * Keeps the fixed table of studio upgrades and looks rows up by position or by id; check the id
 * search for -1 before passing its result on, because the row getter would turn -1 into row 0.
 */
#include "Runs/RBLStudioUpgrade.h"

#include "Core/StringUtil.h"

namespace
{
// A tenth row does not compile until the count is raised, but a missing row does: it becomes a
// default one with an empty id and no levels.
const FRBLStudioUpgrade Upgrades[RBLStudioUpgradeCount] = {
    {"reels", "LONGER REELS", "+1 starting edit per level", 2, {40, 90, 0}},
    {"stunts", "STUNT SCHOOL", "+1 starting heart", 1, {60, 0, 0}},
    {"casting", "CASTING AGENCY", "A fourth card in every draft", 1, {80, 0, 0}},
    {"props", "PROPS WAREHOUSE", "Sniper rifle and missile launcher join the draft", 1, {50, 0, 0}},
    {"effects", "SPECIAL EFFECTS", "Turncoat and Reschedule join the draft", 1, {50, 0, 0}},
    {"armoury", "THE ARMOURY", "TNT and the riot shield join the draft", 1, {40, 0, 0}},
    {"scout", "LOCATION SCOUT", "Draft cards say what suits the next location", 1, {30, 0, 0}},
    {"secondunit", "SECOND UNIT", "Locations can turn up changed: night shift, rush hour, power cut...", 1, {70, 0, 0}},
    {"writers",
     "WRITERS' ROOM",
     "New variants of the gags: Battering Ram, Cold Steel... then Heavy Escort",
     2,
     {60, 110, 0}},
};
} // namespace

const FRBLStudioUpgrade* RBLGetStudioUpgrade(int32_t Index)
{
    // Index -1 gives row 0 and index 9 gives row 8.
    const int32_t Clamped = Index < 0 ? 0 : (Index >= RBLStudioUpgradeCount ? RBLStudioUpgradeCount - 1 : Index);
    return &Upgrades[Clamped];
}

int32_t RBLFindStudioUpgrade(const char* Id)
{
    if (!Id)
    {
        return -1;
    }
    for (int32_t Index = 0; Index < RBLStudioUpgradeCount; ++Index)
    {
        if (FStringUtil::EqualsIgnoreCase(Upgrades[Index].Id, Id))
        {
            return Index;
        }
    }
    return -1;
}
