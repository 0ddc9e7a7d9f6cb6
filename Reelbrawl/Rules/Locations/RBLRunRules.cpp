/*
 * Turns a run seed, a run level and a location into the rules of that run. The level functions
 * work by arithmetic and table lookups, while the seeded ones build a fresh stream on each call,
 * each under its own key. Nothing is kept between calls, so they can be called in any order and
 * the same arguments give the same answer.
 */
#include "Locations/RBLRunRules.h"

#include "Locations/RBLPlanVocabulary.h"
#include "Locations/RBLSeedHash.h"

#include "Core/StringUtil.h"

#include <algorithm>

namespace
{
std::int32_t ClampRunLevel(std::int32_t RunLevel)
{
    return std::clamp(RunLevel, 0, 6);
}

// Index below N read from a fraction already drawn.
std::int32_t IndexFromFraction(float Fraction, std::int32_t N)
{
    const std::int32_t I = static_cast<std::int32_t>(Fraction * static_cast<float>(N));
    // The cap keeps the index at N - 1 if the product reaches N; 0.7 with N = 3 gives 2.1, so
    // index 2.
    return I < N - 1 ? I : N - 1;
}

std::int32_t OneWeaponLocationCount(std::int32_t Level)
{
    // Levels 1 and 2 give one location, 3 and 4 two, 5 and 6 three.
    return Level < 3 ? 1 : (Level < 5 ? 2 : 3);
}
} // namespace

const ERBLWeapon RBLOnlyWeaponKinds[6] = {ERBLWeapon::Pistol, ERBLWeapon::Sniper,      ERBLWeapon::Bow,
                                          ERBLWeapon::Star,   ERBLWeapon::RangedTaser, ERBLWeapon::Bottle};

std::int32_t RBLHeatLevel(std::int32_t HeatBits)
{
    std::int32_t Level = 0;
    for (const FRBLHeatRule& Rule : RBLHeatRules)
    {
        if (HeatBits & Rule.bit)
        {
            Level += Rule.weight;
        }
    }
    return Level;
}

std::int32_t RBLForcedHeatBits(std::int32_t RunLevel)
{
    std::int32_t Bits = 0;
    const std::int32_t Count = std::min(RunLevel, 6);
    for (std::int32_t I = 0; I < Count; ++I)
    {
        Bits |= RBLForcedHeatOrder[I];
    }
    return Bits;
}

std::int32_t RBLRunLevelExtraCast(std::int32_t RunLevel, bool bFinalStand)
{
    const std::int32_t N = ClampRunLevel(RunLevel);
    return bFinalStand ? std::min(N, 5) : (N + 1) / 2;
}

std::int32_t RBLRunLevelPromotions(std::int32_t RunLevel)
{
    return ClampRunLevel(RunLevel) / 2;
}

std::string RBLRunLevelBanner(std::int32_t RunLevel, const char* Separator)
{
    if (RunLevel <= 0)
    {
        return std::string();
    }
    const std::int32_t M = std::min(RunLevel, 6);
    const std::int32_t W = OneWeaponLocationCount(M);
    // Repeats the formulas of RBLRunLevelExtraCast, so both must change together. Level 3 reads 2
    // more, 3 more and 2 locations.
    std::string Banner =
        FStringUtil::Printf("%d more in every setup, %d more in the final stand, %d one-weapon location%s", (M + 1) / 2,
                            std::min(M, 5), W, W == 1 ? "" : "s");
    std::string Extra;
    // Level 6 names no wave group, and beyond 6 neither part is added, so the banner ends after
    // the counts.
    if (RunLevel <= 5)
    {
        Extra = FStringUtil::Printf("new: %s", RBLWaveGroupName(RunLevel));
    }
    if (RunLevel <= 6)
    {
        // Entry M - 1 is the one RBLForcedHeatBits adds on reaching this level.
        const std::int32_t Bit = RBLForcedHeatOrder[M - 1];
        for (const FRBLHeatRule& Rule : RBLHeatRules)
        {
            if (Rule.bit == Bit)
            {
                Extra += FStringUtil::Printf("%s%s is on for good", Extra.empty() ? "" : "   ", Rule.title);
            }
        }
    }
    if (!Extra.empty())
    {
        Banner += Separator ? Separator : "";
        Banner += Extra;
    }
    return Banner;
}

ERBLWeapon RBLPickOnlyWeapon(std::int32_t RunSeed, std::int32_t RunLevel, std::int32_t Location)
{
    if (RunLevel < 1 || Location < 1 || Location > 4)
    {
        return ERBLWeapon::None;
    }
    const std::int32_t E = std::min(RunLevel, 6);
    const FRandomStream Stream =
        RBLMakeStream(static_cast<std::uint32_t>(RunSeed), static_cast<std::uint32_t>(E + 6600), 0);
    // Level 1 draws from the first three kinds, and each level adds one until all six are in from
    // level 4.
    const std::int32_t KindCount = std::min(E + 2, 6);
    // Must be drawn before the shuffle: both use the same stream, so swapping them would change
    // what a given seed yields.
    const std::int32_t K = Stream.RandHelper(KindCount);
    std::vector<std::int32_t> Locations = {1, 2, 3, 4};
    RBLShuffle(Stream, Locations);
    const std::int32_t Count = OneWeaponLocationCount(E);
    // The first Count shuffled locations take consecutive kinds from K on, wrapping round, and as
    // Count stays below KindCount none repeats. At level 3 with K = 4 and the order 3, 1, 4, 2,
    // location 3 gets RangedTaser and location 1 wraps to Pistol.
    for (std::int32_t I = 0; I < Count; ++I)
    {
        if (Locations[I] == Location)
        {
            return RBLOnlyWeaponKinds[(K + I) % KindCount];
        }
    }
    return ERBLWeapon::None;
}

const char* RBLOnlyWeaponTitle(ERBLWeapon Kind)
{
    switch (Kind)
    {
    case ERBLWeapon::Pistol:
        return "PISTOL ONLY";
    case ERBLWeapon::Sniper:
        return "SNIPER RIFLE ONLY";
    case ERBLWeapon::Bow:
        return "BOW ONLY";
    case ERBLWeapon::Star:
        return "THROWING STARS ONLY";
    case ERBLWeapon::RangedTaser:
        return "TASERS ONLY";
    case ERBLWeapon::Bottle:
        return "GLASS BOTTLES ONLY";
    default:
        return "";
    }
}

void RBLOnlyWeaponBenchItems(ERBLWeapon Kind, std::vector<ERBLWeapon>& OutKinds)
{
    OutKinds.clear();
    switch (Kind)
    {
    case ERBLWeapon::None:
        break;
    case ERBLWeapon::Pistol:
        OutKinds.assign(2, ERBLWeapon::Pistol);
        break;
    case ERBLWeapon::Star:
    case ERBLWeapon::Bottle:
        OutKinds.assign(6, Kind);
        break;
    case ERBLWeapon::RangedTaser:
        OutKinds = {ERBLWeapon::ContactTaser, ERBLWeapon::RangedTaser};
        break;
    // Sniper and Bow end here with a single item; no arrows are added for the bow.
    default:
        OutKinds.push_back(Kind);
        break;
    }
}

bool RBLWeaponFitsOnly(ERBLWeapon OnlyKind, ERBLWeapon WeaponKind)
{
    switch (OnlyKind)
    {
    case ERBLWeapon::None:
        return true;
    case ERBLWeapon::Bow:
        return WeaponKind == ERBLWeapon::Bow || WeaponKind == ERBLWeapon::Arrow;
    case ERBLWeapon::RangedTaser:
        return WeaponKind == ERBLWeapon::ContactTaser || WeaponKind == ERBLWeapon::RangedTaser;
    default:
        return OnlyKind == WeaponKind;
    }
}

void RBLRunThemes(std::int32_t RunSeed, std::vector<ERBLTheme>& OutThemes)
{
    OutThemes.clear();
    const FRandomStream Stream = RBLMakeStream(static_cast<std::uint32_t>(RunSeed), 4242, 0);
    std::vector<ERBLTheme> Order;
    for (std::uint8_t Theme = 0; Theme < 7; ++Theme)
    {
        Order.push_back(static_cast<ERBLTheme>(Theme));
    }
    RBLShuffle(Stream, Order);
    // Cutting a shuffled list of seven different themes to five means none comes twice in a run.
    OutThemes.assign(Order.begin(), Order.begin() + 5);
}

bool RBLSideAllowedAtDepth(ERBLSide Side, std::int32_t Depth)
{
    switch (Side)
    {
    case ERBLSide::Front:
        return true;
    case ERBLSide::Left:
    case ERBLSide::Right:
        return Depth >= 2;
    case ERBLSide::Behind:
        return Depth >= 3;
    case ERBLSide::Above:
        return Depth >= 4;
    default:
        return false;
    }
}

ERBLGag RBLPickFightGag(std::int32_t RunSeed, std::int32_t Location, std::int32_t& OutSetupIndex)
{
    // All nine draws are taken whatever the location, so calls for different locations of one run
    // read the same values and agree on where the fights go.
    const FRandomStream Stream = RBLMakeStream(static_cast<std::uint32_t>(RunSeed), 5151, 0);
    float F[5];
    float G[4];
    for (float& Draw : F)
    {
        Draw = Stream.GetFraction();
    }
    for (float& Draw : G)
    {
        Draw = Stream.GetFraction();
    }

    if (Location == 0)
    {
        // Location 0 gets setup 1 or 2, never 0; F[4] = 0.7 gives 1 + 1 = 2.
        OutSetupIndex = 1 + IndexFromFraction(F[4], 2);
    }
    else if (Location >= 1 && Location <= 4)
    {
        OutSetupIndex = IndexFromFraction(G[Location - 1], 3);
    }
    else
    {
        OutSetupIndex = 0;
    }

    // One draw settles both opening locations: whichever fight location 0 gets, location 1 gets
    // the other.
    const bool bFirstIsSword = IndexFromFraction(F[0], 2) == 1;
    if (Location == 0)
    {
        return bFirstIsSword ? ERBLGag::SwordFight : ERBLGag::FistFight;
    }
    if (Location == 1)
    {
        return bFirstIsSword ? ERBLGag::FistFight : ERBLGag::SwordFight;
    }
    // An F[1] of 0.5 or more leaves the later locations without a fight, though OutSetupIndex is
    // already set.
    if (Location < 2 || F[1] >= 0.5f)
    {
        return ERBLGag::None;
    }
    // At most one of locations 2 to 4 matches; F[2] = 0.5 gives 1.5, cut to 1, so location 3.
    if (Location == 2 + IndexFromFraction(F[2], 3))
    {
        return IndexFromFraction(F[3], 2) == 1 ? ERBLGag::SwordFight : ERBLGag::FistFight;
    }
    return ERBLGag::None;
}
