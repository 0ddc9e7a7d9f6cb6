/*
 * Turns one attempt's parameters into a plan, laying the setups out one after another along x.
 * Build derives the plan seed, light and modifier, fixes the order of gags, then calls BuildSetup
 * per setup and reads back contentMaxX, maxX and the appended setup to place the next one.
 * ChooseShape and BuildGag settle a setup's shape and the recipe that fills it. Random draws use
 * streams keyed by the plan seed and a number of their own, so an added draw in one stream leaves
 * the others unchanged.
 */
#include "Locations/RBLPlanBuilder.h"

#include "Locations/RBLRunRules.h"
#include "Locations/RBLSeedHash.h"

#include "Core/MathUtil.h"

#include <algorithm>
#include <cmath>

namespace
{
// Scales the templates' 0-255 colour channels to the 0-1 range.
constexpr float OneOver255 = 0.003921569f;

// The gag's enum value is its bit number: a mask of 5 (binary 101) allows the gags with values 0
// and 2.
bool MaskAllows(std::uint32_t Mask, ERBLGag Gag)
{
    return (Mask >> static_cast<std::uint32_t>(Gag)) & 1u;
}

// The theme's set shapes other than the plain room, in the order a setup draws them.
std::vector<ERBLSetShape> ThemeShapes(ERBLTheme Theme)
{
    using S = ERBLSetShape;
    // The first entry of each list is also what ChooseShape uses when Rooftops is refused, so
    // Rooftops must not come first and no list may be empty.
    switch (Theme)
    {
    case ERBLTheme::Warehouse:
        return {S::Atrium, S::Street, S::Rooftops};
    case ERBLTheme::Office:
        return {S::Atrium, S::Towers, S::Rooftops, S::Street};
    case ERBLTheme::Highway:
        return {S::Street};
    case ERBLTheme::Hospital:
    case ERBLTheme::Mall:
        return {S::Atrium, S::Street, S::Towers};
    case ERBLTheme::Military:
        return {S::Street, S::Rooftops, S::Atrium};
    case ERBLTheme::House:
    default:
        return {S::Street, S::Atrium};
    }
}
} // namespace

void FRBLPlanBuilder::Build()
{
    FRBLLocationPlan& Plan = *plan;
    Plan = FRBLLocationPlan();

    const FRBLThemeTemplate& Row = *templateRow;
    Plan.runSeed = params->seed;
    Plan.location = params->location;
    // Theme and depth share one number: theme value 3 at depth 2 gives 23. The attempt is left
    // out, so retries keep this seed and differ only in streams that add the attempt.
    Plan.seed = static_cast<std::int32_t>(RBLSeedHash(static_cast<std::uint32_t>(params->seed),
                                                      static_cast<std::uint32_t>(params->location),
                                                      static_cast<std::uint32_t>(params->theme) + 10u * depth));
    Plan.theme = params->theme;
    Plan.depth = depth;
    // Only the low six heat bits and low three unlock bits are kept: heat 70 becomes 6, unlocks 9
    // becomes 1.
    Plan.heat = params->heat & 63;
    Plan.unlocks = params->unlocks & 7;
    Plan.runLevel = runLevel;
    locationOnly = RBLPickOnlyWeapon(params->seed, runLevel, params->location);

    Plan.sun =
        FLinearColor(Row.sunColor[0] * OneOver255, Row.sunColor[1] * OneOver255, Row.sunColor[2] * OneOver255, 1.0f);
    Plan.sky =
        FLinearColor(Row.skyColor[0] * OneOver255, Row.skyColor[1] * OneOver255, Row.skyColor[2] * OneOver255, 1.0f);
    Plan.sunIntensity = Row.sunIntensity;
    Plan.skyIntensity = Row.skyIntensity;

    modifier = nullptr;
    // Needs unlock bit 0 and then a 60 percent roll. The stream does not depend on the attempt, so
    // a retry gets the same modifier.
    if ((Plan.unlocks & 1) != 0 && RBLMakeStream(static_cast<std::uint32_t>(Plan.seed), 7700, 0).GetFraction() < 0.6f)
    {
        modifier = RBLGetLocationModifier(Plan.theme);
        Plan.modifier = modifier->title;
        Plan.sunIntensity = FMath::RoundToInt(modifier->sunPercent * static_cast<double>(Row.sunIntensity) / 100.0);
        Plan.skyIntensity = FMath::RoundToInt(modifier->skyPercent * static_cast<double>(Row.skyIntensity) / 100.0);
        // Tint and sun colour both run 0-255, so their product is divided by 255 * 255: a tint of
        // 255 keeps the theme's channel, 0 removes it. The sky colour is not tinted, only its
        // intensity changes.
        constexpr float OneOver65025 = 1.0f / 65025.0f;
        Plan.sun = FLinearColor(static_cast<float>(modifier->tint[0] * Row.sunColor[0]) * OneOver65025,
                                static_cast<float>(modifier->tint[1] * Row.sunColor[1]) * OneOver65025,
                                static_cast<float>(modifier->tint[2] * Row.sunColor[2]) * OneOver65025, 1.0f);
    }
    Plan.sunYaw = Row.sunYaw;
    Plan.sunPitch = Row.sunPitch;

    // The order of the gags over the setups.
    const FRandomStream Gags =
        RBLMakeStream(static_cast<std::uint32_t>(Plan.seed), static_cast<std::uint32_t>(attempt * 1000 + 1), 0);
    // Extra is 0 or 1 (a draw of 0.3 gives 0, 0.7 gives 1), so Last is 3 or 4 and the plan has
    // four or five setups.
    const std::int32_t Extra = static_cast<std::int32_t>(2.0f * Gags.GetFraction());
    const std::int32_t Last = 3 + Extra;

    const bool bHoldBystanders = (Plan.theme == ERBLTheme::Office || Plan.theme == ERBLTheme::House) &&
                                 MaskAllows(Row.gagMask, ERBLGag::Bystanders);
    std::vector<ERBLGag> List;
    // Collected in enum order so that the shuffle starts from the same list for the same mask.
    // TheBoss and FinalStand stay out because they are reserved for the last setup.
    for (std::uint8_t G = 0; G <= 15; ++G)
    {
        const ERBLGag Gag = static_cast<ERBLGag>(G);
        if (!MaskAllows(Row.gagMask, Gag) || Gag == ERBLGag::TheBoss || Gag == ERBLGag::FinalStand ||
            (Gag == ERBLGag::Bystanders && bHoldBystanders))
        {
            continue;
        }
        List.push_back(Gag);
    }
    RBLShuffle(Gags, List);
    if (bHoldBystanders)
    {
        // A separate stream, so this roll does not shift the later boss draw from Gags.
        const FRandomStream Held =
            RBLMakeStream(static_cast<std::uint32_t>(Plan.seed), static_cast<std::uint32_t>(attempt * 1000 + 77), 0);
        if (Held.GetFraction() >= 0.6f || List.size() <= 1)
        {
            List.push_back(ERBLGag::Bystanders);
        }
        else
        {
            // The insert position is 1 to M, so Bystanders is not put first, and M never exceeds
            // the list size. With Last 3 and six gags, M is 2 and the position is 1 or 2.
            const std::int32_t M = std::min(Last - 1, static_cast<std::int32_t>(List.size()));
            List.insert(List.begin() + 1 + Held.RandHelper(M), ERBLGag::Bystanders);
        }
    }
    if (Plan.location == 0)
    {
        // Erased before it is inserted so that it appears once. The first location opens with
        // EmptyHands even when the theme's mask lacks it.
        List.erase(std::remove(List.begin(), List.end(), ERBLGag::EmptyHands), List.end());
        List.insert(List.begin(), ERBLGag::EmptyHands);
    }

    ERBLGag FinalGag = ERBLGag::FinalStand;
    // A theme that allows the boss has it for certain from location 4 on; before that it takes
    // depth 3 or more and a 35 percent roll.
    if (MaskAllows(Row.gagMask, ERBLGag::TheBoss))
    {
        if (Plan.location >= 4)
        {
            FinalGag = ERBLGag::TheBoss;
        }
        else if (depth > 2)
        {
            FinalGag = Gags.GetFraction() < 0.35f ? ERBLGag::TheBoss : ERBLGag::FinalStand;
        }
    }

    std::int32_t FightSetup = 0;
    const ERBLGag Fight = RBLPickFightGag(params->seed, params->location, FightSetup);

    std::int32_t X = -620;
    std::int32_t MostCast = 0;
    for (std::int32_t I = 0; I <= Last; ++I)
    {
        // A list shorter than the plan is reused from its start: with three gags, setup 3 takes
        // List[0]. The final gag and the fight replace the list's gag at their index; the replaced
        // one is not moved to another setup.
        ERBLGag Gag = List[static_cast<std::size_t>(I) % List.size()];
        if (I == Last)
        {
            Gag = FinalGag;
        }
        else if (Fight != ERBLGag::None && I == FightSetup)
        {
            Gag = Fight;
        }
        BuildSetup(I, Gag, I == Last, X);
        // The next setup starts 420 cm past whichever reaches further, content or stage: content
        // to 1300 with maxX 1200 gives 1720.
        X = std::max(FMath::RoundToInt(contentMaxX), maxX) + 420;
        MostCast = std::max(MostCast, RBLSetupCastCount(Plan.setups.back(), true));
    }
    // Sized by the setup with the largest cast: 8 or fewer give the minimum of 48, 10 give 56, 28
    // or more the maximum of 128.
    Plan.projectilePool = std::clamp(4 * MostCast + 16, 48, 128);
}

ERBLSetShape FRBLPlanBuilder::ChooseShape(std::int32_t Index, bool bFinal, bool bFight)
{
    // A value from 0 to 4 forces the shape; any other leaves the choice to the roll. Final and
    // fight setups get Towers in place of a forced Rooftops.
    if (params->shape >= 0 && params->shape <= 4)
    {
        const ERBLSetShape Forced = static_cast<ERBLSetShape>(params->shape);
        return (Forced == ERBLSetShape::Rooftops && (bFinal || bFight)) ? ERBLSetShape::Towers : Forced;
    }
    if (plan->location == 0 && Index == 0)
    {
        return ERBLSetShape::Room;
    }
    const FRandomStream Stream =
        RBLMakeStream(static_cast<std::uint32_t>(plan->seed), static_cast<std::uint32_t>(Index + 5000), 0);
    const float Roll = Stream.GetFraction();
    // A roll of 0.7 gives a plain room in an ordinary setup but a shape in the final one, whose
    // limit is higher.
    if (Roll > (bFinal ? 0.8f : 0.65f))
    {
        return ERBLSetShape::Room;
    }
    const std::vector<ERBLSetShape> Shapes = ThemeShapes(templateRow->theme);
    ERBLSetShape Shape = RBLPick(Stream, Shapes);
    if (Shape == ERBLSetShape::Rooftops)
    {
        // The roll may give Rooftops once per attempt, from depth 2 on, and not to a final or
        // fight setup. Setting rooftopsUsed here makes the order of calls matter.
        if (!bFinal && !bFight && depth >= 2 && !rooftopsUsed)
        {
            rooftopsUsed = true;
        }
        else
        {
            Shape = Shapes.front();
        }
    }
    return Shape;
}

// Only Heavy, BehindYou and HighGround receive bAsSecond; the other recipes run the same way in
// either case.
void FRBLPlanBuilder::BuildGag(std::uint8_t Gag, std::vector<FRBLPlanSolution>& Answers, bool bAsSecond)
{
    switch (static_cast<ERBLGag>(Gag))
    {
    case ERBLGag::Heavy:
        BuildHeavy(Answers, bAsSecond);
        break;
    case ERBLGag::Crossfire:
        BuildCrossfire(Answers);
        break;
    case ERBLGag::Barricade:
        BuildBarricade(Answers);
        break;
    case ERBLGag::PowderTrail:
        BuildPowderTrail(Answers);
        break;
    case ERBLGag::EmptyHands:
        BuildEmptyHands(Answers);
        break;
    case ERBLGag::BehindYou:
        BuildBehindYou(Answers, bAsSecond);
        break;
    case ERBLGag::HighGround:
        BuildHighGround(Answers, bAsSecond);
        break;
    case ERBLGag::Bystanders:
        BuildBystanders(Answers);
        break;
    case ERBLGag::DriveBy:
        BuildDriveBy(Answers);
        break;
    case ERBLGag::Glass:
        BuildGlass(Answers);
        break;
    case ERBLGag::Chargers:
        BuildChargers(Answers);
        break;
    case ERBLGag::SniperDuel:
        BuildSniperDuel(Answers);
        break;
    case ERBLGag::TheBoss:
        BuildBoss(Answers);
        break;
    case ERBLGag::FistFight:
        BuildFight(Answers, false);
        break;
    case ERBLGag::SwordFight:
        BuildFight(Answers, true);
        break;
    // Takes FinalStand and also every value without a case of its own.
    default:
        BuildFinalStand(Answers);
        break;
    }
}
