/*
 * Builds one whole setup, from empty working state to priced answers. BuildSetup clears the
 * per-setup lists, picks the shape and template, lays the stage, and then adds cast in layers: the
 * gag, an optional second gag, fill-in guards and runners, and extras for run level, heat and
 * depth. The order matters, because later layers find room among what earlier ones recorded, and a
 * gag may replace itself when it does not fit, so later steps go by the gag stored in the setup.
 * The answers gathered on the way are merged, filtered and priced at the end.
 */
#include "Locations/RBLPlanBuilder.h"

#include "Locations/RBLPlacement.h"
#include "Locations/RBLRunRules.h"
#include "Locations/RBLSeedHash.h"

#include "Core/StringUtil.h"

#include <algorithm>

namespace
{
// BuildSetup adds no mark cover, fill-in guards, perch shooters or second gag around these two.
bool IsFight(ERBLGag Gag)
{
    return Gag == ERBLGag::FistFight || Gag == ERBLGag::SwordFight;
}

// The one-weapon rule keeps an answer when none of its restores hands out a pickup the rule forbids.
bool FitsOnlyWeapon(const FRBLPlanSetup& Setup, const FRBLPlanSolution& Answer, ERBLWeapon Only)
{
    for (const FRBLPlanStep& Step : Answer.steps)
    {
        if (Step.verb != ERBLEditVerb::Restore)
        {
            continue;
        }
        const FRBLPlanActor* Actor = RBLFindStepActor(Setup.actors, Step);
        // Restoring something that is not a pickup, such as a barrel, or a step whose actor is not
        // found does not count against the answer.
        if (Actor && Actor->type == ERBLPlanActorType::Pickup && !RBLWeaponFitsOnly(Only, Actor->weapon))
        {
            return false;
        }
    }
    return true;
}

// A non-room template changed for the outdoor shapes: street and roof cover, blocks and dressing.
void AdaptTemplate(FRBLThemeTemplate& T, ERBLSetShape Shape)
{
    // The argument is BuildSetup's own copy, so the shared row stays as it is for the next setup.
    // The street keeps its front door, and the roof branch leaves all the doors alone.
    T.coverKitA = "Cover_Barrier";
    T.coverLabelA = "Barrier";
    T.dressingKits[1] = "Crate_Large";
    T.dressingKits[2] = "Pallet_Stack";
    if (Shape == ERBLSetShape::Street)
    {
        T.coverKitB = "Cover_Jersey";
        T.coverLabelB = "Concrete Barrier";
        T.blockKit = "Car_Wreck";
        T.dressingKits[0] = "Sign_Road";
        T.doorKits[static_cast<int>(ERBLSide::Left)] = "Door_Double";
        T.doorLabels[static_cast<int>(ERBLSide::Left)] = "ALLEY";
        T.doorKits[static_cast<int>(ERBLSide::Right)] = "Door_Double";
        T.doorLabels[static_cast<int>(ERBLSide::Right)] = "ALLEY";
        T.doorKits[static_cast<int>(ERBLSide::Behind)] = "Door_Double";
        T.doorLabels[static_cast<int>(ERBLSide::Behind)] = "DOORWAY";
    }
    else
    {
        T.coverKitB = "Cover_Crate";
        T.coverLabelB = "Crate";
        T.blockKit = "Roof_Unit";
        T.dressingKits[0] = "Roof_Vent";
    }
}
} // namespace

void FRBLPlanBuilder::BuildSetup(std::int32_t Index, ERBLGag Gag, bool bFinal, std::int32_t StartX)
{
    setupIndex = Index;
    plan->setups.emplace_back();
    // The attempt is part of the seed, so a retry gets different draws: attempt 2, setup 1 gives
    // 2101. The seed of cityStream below leaves the attempt out and so repeats from one attempt to
    // the next.
    setupStream = RBLMakeStream(static_cast<std::uint32_t>(plan->seed),
                                static_cast<std::uint32_t>(attempt * 1000 + 100 + Index), 0);

    // Everything per setup starts again.
    minX = StartX;
    maxX = 0;
    halfWidth = 0;
    wallHeight = 0;
    mark = FVector(0.0, 0.0, 0.0);
    hasPlatform = false;
    platformSide = 1;
    platformZ = 0;
    platformMinX = 0;
    platformMaxX = 0;
    blockers.clear();
    solidBoxes.clear();
    coverBoxes.clear();
    tallBoxes.clear();
    fireLines.clear();
    occluders.clear();
    lanes.clear();
    entranceCache.clear();
    keepFireLines = false;
    footprintKeepsFireLines = false;
    needSightToMark = false;
    frontSlot = -1;
    entranceLetter = 0;
    castOrder = 0;
    benchCount = 0;
    // Shell pieces from here on belong to this setup; IsBoxFree starts its scan at this index.
    firstPiece = static_cast<std::int32_t>(plan->shell.size());

    shape = ChooseShape(Index, bFinal, IsFight(Gag));
    // A drive-by is moved to the street unless this is the final setup or params->shape already
    // fixes one of the shapes 0 to 4.
    if (Gag == ERBLGag::DriveBy && !bFinal && !(params->shape >= 0 && params->shape <= 4))
    {
        shape = ERBLSetShape::Street;
    }
    const bool bOutside =
        shape == ERBLSetShape::Street || shape == ERBLSetShape::Towers || shape == ERBLSetShape::Rooftops;
    tmpl = *templateRow;
    if (tmpl.openAir == 0 && bOutside)
    {
        AdaptTemplate(tmpl, shape);
    }
    cityStream = RBLMakeStream(static_cast<std::uint32_t>(plan->seed), static_cast<std::uint32_t>(Index + 7000), 0);
    startX = static_cast<float>(StartX);
    // Outdoor sets begin 760 further along; startX keeps the unshifted value, which the extents
    // use.
    if (bOutside)
    {
        minX = StartX + 760;
    }
    // Rooftops turn whatever gag was asked for into the sniper duel, so the code below goes by
    // SetupGag.
    const ERBLGag SetupGag = shape == ERBLSetShape::Rooftops ? ERBLGag::SniperDuel : Gag;
    carLane = shape == ERBLSetShape::Street && SetupGag == ERBLGag::DriveBy;

    {
        FRBLPlanSetup& Setup = CurrentSetup();
        Setup.index = Index;
        Setup.gag = SetupGag;
        Setup.finalStand = bFinal;
        Setup.shape = shape;
    }

    // Both run before the record is filled, since it reads the mark, maxX and halfWidth that were
    // zeroed above.
    BuildStage(bFinal);
    BuildShapeShell();

    {
        FRBLPlanSetup& Setup = CurrentSetup();
        Setup.mark = mark;
        Setup.markYaw = 0;
        // 60 in from the edges, the same limit IsFreeSpot keeps.
        Setup.boundsMin = FVector(minX + 60, 60 - halfWidth, -1000.0);
        Setup.boundsMax = FVector(maxX - 60, halfWidth - 60, 1000.0);
        Setup.extentMin = FVector(startX - 100.0f, -halfWidth - 5200, -2800.0);
        Setup.extentMax = FVector(contentMaxX + 100.0f, halfWidth + 5200, 3200.0);
        Setup.film = 60;

        std::string Area;
        switch (shape)
        {
        case ERBLSetShape::Street:
            Area = "THE STREET OUTSIDE";
            break;
        case ERBLSetShape::Towers:
            Area = "THE ROOF";
            break;
        case ERBLSetShape::Rooftops:
            Area = "THE ROOF, AT LONG RANGE";
            break;
        default:
            // The final setup has the fifth area to itself; the others cycle through the first
            // four, so index 5 gets areas[1].
            Area = bFinal ? templateRow->areas[4] : templateRow->areas[Index % 4];
            break;
        }
        const char* Title = RBLThemeTitle(plan->theme);
        Setup.title = modifier ? FStringUtil::Printf("%s (%s) - %s", Title, modifier->title, Area.c_str())
                               : FStringUtil::Printf("%s - %s", Title, Area.c_str());
    }

    // Fire lines to the far wall, through the front door's three places.
    const float Span = FrontDoorSpan(RBLDoorWidth(tmpl.doorKits[static_cast<int>(ERBLSide::Front)]));
    for (const int J : {-1, 0, 1})
    {
        // Two depths at each of three places give six points. Off the centre line the two depths
        // lie at slightly different angles from the mark, so a narrow object can block one and not
        // the other.
        const float Y = RBLSnapToGrid(static_cast<float>(J) * Span, 10.0f);
        fireLines.push_back(FVector(maxX - 40, Y, 0.0));
        fireLines.push_back(FVector(maxX - 200, Y, 0.0));
    }
    if (carLane)
    {
        // Someone of radius 60 must stay 60 + 48 + 395 = 503 from this line, which empties the
        // floor from about 237 to 1243 ahead of the mark.
        lanes.push_back(
            {FVector(mark.X + 740.0, -halfWidth - 400, 0.0), FVector(mark.X + 740.0, halfWidth + 400, 0.0), 395.0f});
    }
    AddBlocks();

    variantRoll = false;
    if (!bFinal && (plan->unlocks & 6) != 0)
    {
        // The roll has a stream of its own, so it does not shift the draws of setupStream. It
        // succeeds about six times in ten.
        variantRoll = RBLMakeStream(static_cast<std::uint32_t>(plan->seed),
                                    static_cast<std::uint32_t>((attempt + 9) * 1000 + Index), 0)
                          .GetFraction() < 0.6f;
    }

    std::vector<FRBLPlanSolution> First;
    BuildGag(static_cast<std::uint8_t>(CurrentSetup().gag), First, false);
    // Read back because BuildHighGround and BuildSniperDuel can switch the setup to the heavy gag.
    const ERBLGag Played = CurrentSetup().gag;
    const bool bFight = IsFight(Played);
    {
        FRBLPlanSetup& Setup = CurrentSetup();
        Setup.hint = RBLGagDescription(Played);
        if (!Setup.variant.empty())
        {
            Setup.hint = Setup.variant + ": " + Setup.hint;
        }
    }

    if (!perches.empty() && Played != ERBLGag::SniperDuel && !bFight)
    {
        AddPerchGoon(false);
        if (depth >= 3)
        {
            AddPerchGoon(false);
        }
        CurrentSetup().hint += RBLShapeHintSuffix(shape);
    }
    if (Index == 0 && modifier)
    {
        CurrentSetup().hint += std::string(" ") + modifier->description;
    }

    // Attempts above 5 go without the run extras, which leaves less to fit in.
    const bool bRunExtras = runLevel >= 1 && attempt <= 5;
    setupOnly = ERBLWeapon::None;
    if (bRunExtras && !bFinal && !bFight && Played != ERBLGag::SniperDuel && !CurrentSetup().noTable)
    {
        setupOnly = locationOnly;
    }

    std::vector<FRBLPlanSolution> Second;
    if (!bFinal && !bFight && Played != ERBLGag::EmptyHands && Played != ERBLGag::SniperDuel &&
        (depth >= 4 || (HeatBits() & 2) != 0))
    {
        std::vector<ERBLGag> Candidates;
        // Played can match only one of Heavy and BehindYou, so the other is left and the list is
        // not empty for the draw below.
        if (Played != ERBLGag::Heavy)
        {
            Candidates.push_back(ERBLGag::Heavy);
        }
        if (Played != ERBLGag::BehindYou)
        {
            Candidates.push_back(ERBLGag::BehindYou);
        }
        if (Played != ERBLGag::HighGround && tmpl.platformKit[0] != '\0')
        {
            Candidates.push_back(ERBLGag::HighGround);
        }
        const ERBLGag Pick =
            Candidates[static_cast<std::size_t>(setupStream.GetFraction() * static_cast<float>(Candidates.size()))];
        BuildGag(static_cast<std::uint8_t>(Pick), Second, true);
        // An empty list means the gag added no answers, so neither the record nor the hint
        // mentions it.
        if (!Second.empty())
        {
            CurrentSetup().second = Pick;
            CurrentSetup().hint += std::string(" ") + RBLGagDescription(Pick);
        }
    }

    if (!bFight)
    {
        AddCoverPiece("Cover", tmpl.coverKitA, tmpl.coverLabelA, "Duck behind it - or cut it for a clear shot", "cover",
                      FVector(mark.X + 110.0, mark.Y + 20.0, mark.Z), 90, true, true, 2, 4);
    }
    if (plan->location == 0 && Index == 0 && !bFight && Played != ERBLGag::EmptyHands && Played != ERBLGag::SniperDuel)
    {
        AddStarterThug();
    }

    const bool bHeavyHitters = (HeatBits() & 4) != 0;
    if (!bFinal && !bFight && Played != ERBLGag::SniperDuel)
    {
        // Depth 1 aims for 3 people, depth 4 for 5. The clock limits the loop to eight rounds, 22
        // to 120, so failed placements cannot keep it going.
        const std::int32_t Target = depth / 2 + 3;
        for (std::int32_t Clock = 22; Clock <= 133 && RBLSetupCastCount(CurrentSetup(), false) < Target; Clock += 14)
        {
            if (!perches.empty())
            {
                if (setupStream.GetFraction() < 0.4f && !AddPerchGoon(false).empty())
                {
                    continue;
                }
            }
            ERBLSide Side = ERBLSide::Front;
            if (!carLane)
            {
                std::vector<ERBLSide> Sides = {ERBLSide::Front};
                if (RBLSideAllowedAtDepth(ERBLSide::Left, depth))
                {
                    Sides.push_back(ERBLSide::Left);
                    Sides.push_back(ERBLSide::Right);
                }
                Side = Sides[static_cast<std::size_t>(setupStream.GetFraction() * static_cast<float>(Sides.size()))];
            }
            const float F1 = setupStream.GetFraction();
            const float F2 = setupStream.GetFraction();
            // Runners through the front door start at depth 2; before that such a draw becomes a
            // guard.
            if (F1 >= 0.5f || (Side == ERBLSide::Front && depth < 2))
            {
                AddGoon("guard", F2 < 0.35f);
            }
            else
            {
                AddRunner(AddEntrance(Side, 0), Clock, 2, "wave", F2 < 0.35f);
            }
        }
        // At most one rifle guard gets armor here, and none when the setup is limited to a weapon
        // other than the pistol or sniper rifle.
        if (bHeavyHitters &&
            (setupOnly == ERBLWeapon::None || setupOnly == ERBLWeapon::Pistol || setupOnly == ERBLWeapon::Sniper))
        {
            for (FRBLPlanActor& Actor : CurrentSetup().actors)
            {
                if (Actor.type == ERBLPlanActorType::Cast && FStringUtil::EqualsIgnoreCase(Actor.role, "guard") &&
                    Actor.weapon == ERBLWeapon::Rifle && !Actor.armored)
                {
                    MakeArmored(Actor);
                    Actor.label = "Armored Guard";
                    break;
                }
            }
        }
    }
    else if (bHeavyHitters && !bFight)
    {
        for (FRBLPlanActor& Actor : CurrentSetup().actors)
        {
            if (Actor.type == ERBLPlanActorType::Cast && FStringUtil::EqualsIgnoreCase(Actor.role, "guard") &&
                Actor.weapon == ERBLWeapon::Rifle)
            {
                MakeArmored(Actor);
                Actor.label = "Armored Guard";
                break;
            }
        }
    }

    if (bRunExtras && !bFight && Played != ERBLGag::SniperDuel)
    {
        AddRunLevelCast(bFinal);
    }
    // Depth 5 counts in both depth terms: 2 decoys, or 4 with the heat bit.
    const std::int32_t Decoys = ((HeatBits() & 16) != 0 ? 2 : 0) + (depth == 5 ? 1 : 0) + (depth >= 3 ? 1 : 0);
    AddDecoys(Decoys);
    if (Index > 0)
    {
        AddChallenge();
    }
    if (modifier)
    {
        AddModifierDressing();
    }
    AddDressing();
    CutSetupEntrances();

    // The answers: the two gags' lists merged pairwise, the one-weapon rule, then prices.
    FRBLPlanSetup& Setup = CurrentSetup();
    if (First.empty() || Second.empty())
    {
        Setup.solutions = std::move(First);
    }
    else
    {
        // A merged answer has to deal with both gags, so it carries the steps of both. The shorter
        // list is reused from its start: 3 and 2 answers pair as 0-0, 1-1 and 2-0.
        const std::size_t Count = std::max(First.size(), Second.size());
        Setup.solutions.clear();
        for (std::size_t K = 0; K < Count; ++K)
        {
            const FRBLPlanSolution& A = First[K % First.size()];
            const FRBLPlanSolution& B = Second[K % Second.size()];
            FRBLPlanSolution Merged;
            Merged.note = A.note + " + " + B.note;
            Merged.steps = A.steps;
            Merged.steps.insert(Merged.steps.end(), B.steps.begin(), B.steps.end());
            Setup.solutions.push_back(std::move(Merged));
        }
    }

    if (setupOnly != ERBLWeapon::None)
    {
        std::vector<FRBLPlanSolution> Kept;
        for (const FRBLPlanSolution& Answer : Setup.solutions)
        {
            if (FitsOnlyWeapon(Setup, Answer, setupOnly))
            {
                Kept.push_back(Answer);
            }
        }
        std::int32_t Cheapest = 0;
        for (std::size_t K = 0; K < Kept.size(); ++K)
        {
            const std::int32_t Cost = RBLAnswerCost(Setup, Kept[K]);
            Cheapest = K == 0 ? Cost : std::min(Cheapest, Cost);
        }
        std::int32_t Near = 0;
        for (const FRBLPlanSolution& Answer : Kept)
        {
            Near += RBLAnswerCost(Setup, Answer) <= Cheapest + 1 ? 1 : 0;
        }
        // The rule stands only if at least two answers within one edit of the cheapest survive it:
        // costs 2 and 3 pass, while 2 and 4 do not and the full list is kept. A setup that had no
        // answers to begin with takes the rule as well.
        if (Near >= 2 || Setup.solutions.empty())
        {
            Setup.solutions = std::move(Kept);
            Setup.only = setupOnly;
            Setup.hint = std::string(RBLOnlyWeaponTitle(setupOnly)) + " - nothing else can be picked up. " + Setup.hint;
        }
    }

    std::int32_t Cheapest = 0;
    for (std::size_t K = 0; K < Setup.solutions.size(); ++K)
    {
        Setup.solutions[K].cost = RBLAnswerCost(Setup, Setup.solutions[K]);
        Cheapest = K == 0 ? Setup.solutions[K].cost : std::min(Cheapest, Setup.solutions[K].cost);
    }
    // Costs are taken after the one-weapon rule, since it can remove the cheapest answer. Costs 2,
    // 3 and 4 leave 2 and 3, with minEdits 2 and the challenge at 3.
    std::erase_if(Setup.solutions, [Cheapest](const FRBLPlanSolution& Answer) { return Answer.cost > Cheapest + 1; });
    Setup.minEdits = Cheapest;
    Setup.challengeMinEdits = Setup.minEdits + 1;

    // Runs once the answers are final, so boxes it tests with IsBoxFree are also held 190 from
    // their move and block targets.
    AddGlassAndDoors(Index);
}
