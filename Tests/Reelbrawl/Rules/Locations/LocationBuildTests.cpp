/*
 * Builds location plans straight from the generator, one attempt each, and checks them field by
 * field. Small helpers pack the parameters, run the builder and reduce a plan to its gags or role
 * counts. Many tests sweep seeds and themes and assert rules that hold for every plan in the
 * sweep, while a few pin exact values for one seed. Several tests whose case depends on a roll
 * also count how often it came up, so a sweep that never met the case cannot pass.
 */
#include "PlanBuilderFixture.h"

#include "Locations/RBLPlanGeneration.h"
#include "Locations/RBLRunRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// The defaults describe a plain run, and shape -1 leaves the shape to the generator while 0 to 4
// force one. Most arguments are neighbouring ints, so a call with depth and location swapped still
// compiles.
FRBLGenParams Params(int Seed, ERBLTheme Theme, int Depth, int Location, int Heat = 0, int Unlocks = 0,
                     int RunLevel = 0, int Shape = -1)
{
    FRBLGenParams P;
    P.seed = Seed;
    P.theme = Theme;
    P.depth = Depth;
    P.location = Location;
    P.heat = Heat;
    P.unlocks = Unlocks;
    P.runLevel = RunLevel;
    P.shape = Shape;
    return P;
}

// One attempt of the generator, without the validator.
FRBLLocationPlan BuildAttempt(const FRBLGenParams& P, int Attempt = 0)
{
    FRBLLocationPlan Plan;
    // The builder writes into Plan, so Plan has to be declared first and stay alive until Build
    // has returned.
    FRBLPlanBuilder B = FRBLPlanBuilder::Init(P, Plan, Attempt);
    B.Build();
    return Plan;
}

// Keeps the setup order, so comparing two results detects a reordering as well as a different
// choice of gags.
std::vector<ERBLGag> Gags(const FRBLLocationPlan& Plan)
{
    std::vector<ERBLGag> Out;
    for (const FRBLPlanSetup& Setup : Plan.setups)
    {
        Out.push_back(Setup.gag);
    }
    return Out;
}

// Gives 0 for a role nobody has, which is how the tests below assert that guards, waves or perches
// are absent.
int CountRole(const FRBLPlanSetup& Setup, const char* Role)
{
    int Count = 0;
    for (const FRBLPlanActor& Actor : Setup.actors)
    {
        Count += Actor.role == Role ? 1 : 0;
    }
    return Count;
}

// The sweeps iterate this list, so a new theme is covered by them only once it is added here.
const ERBLTheme AllThemes[] = {ERBLTheme::Warehouse, ERBLTheme::Office,   ERBLTheme::Highway, ERBLTheme::Hospital,
                               ERBLTheme::Mall,      ERBLTheme::Military, ERBLTheme::House};
} // namespace

TEST(LocationBuild, SameParametersSamePlanAndAttemptsDiffer)
{
    // With unlocks at 1 the modifier can be rolled; at 0 it stays empty and comparing it would
    // prove nothing.
    const FRBLGenParams P = Params(5, ERBLTheme::Mall, 3, 2, 0, 1);
    EXPECT_EQ(RBLTestDumpPlan(BuildAttempt(P)), RBLTestDumpPlan(BuildAttempt(P)));

    bool bOrderDiffers = false;
    for (int Attempt = 1; Attempt < 8; ++Attempt)
    {
        const FRBLLocationPlan A = BuildAttempt(P, 0);
        const FRBLLocationPlan B = BuildAttempt(P, Attempt);
        // A retry may rearrange the set but not its look: seed, light and modifier must come out
        // the same whatever the attempt number.
        EXPECT_EQ(A.seed, B.seed);
        EXPECT_EQ(A.sun, B.sun);
        EXPECT_EQ(A.sky, B.sky);
        EXPECT_EQ(A.sunIntensity, B.sunIntensity);
        EXPECT_EQ(A.modifier, B.modifier);
        EXPECT_NE(RBLTestDumpPlan(A), RBLTestDumpPlan(B));
        // Every retry has to differ from attempt 0 somewhere in the dump, but a new gag order is
        // needed in just one of the seven, since a retry may land on the same order.
        bOrderDiffers = bOrderDiffers || Gags(A) != Gags(B);
    }
    EXPECT_TRUE(bOrderDiffers);
}

TEST(LocationBuild, PlanRecordsFromTheParameters)
{
    // The inputs are out of range on purpose. Depth 9 is limited to 5, run level 11 to 6, and
    // unlocks 15 come out as 7. Heat wraps instead of clamping: 65 + 128 = 193, and 193 modulo 64
    // is 1.
    const FRBLLocationPlan Plan = BuildAttempt(Params(1, ERBLTheme::Warehouse, 9, 0, 65 + 128, 15, 11));
    // The hash takes the limited depth, 10 * 5 = 50 and not 10 * 9 = 90, so asking for depth 9
    // gives the same plan seed as asking for depth 5.
    EXPECT_EQ(Plan.seed, static_cast<int>(RBLSeedHash(1, 0, 0 + 10 * 5)));
    EXPECT_EQ(Plan.runSeed, 1);
    EXPECT_EQ(Plan.depth, 5);
    EXPECT_EQ(Plan.heat, 1);
    EXPECT_EQ(Plan.unlocks, 7);
    EXPECT_EQ(Plan.runLevel, 6);
    // Yaw and pitch both differ from the plan's defaults of 20 and -62, which shows that the
    // builder set them.
    EXPECT_EQ(Plan.sunYaw, 15);
    EXPECT_EQ(Plan.sunPitch, -66);
}

TEST(LocationBuild, LightWithAndWithoutTheModifier)
{
    int WithModifier = 0;
    for (int Seed = 1; Seed <= 12; ++Seed)
    {
        for (const ERBLTheme Theme : AllThemes)
        {
            const FRBLThemeTemplate& T = *RBLGetThemeTemplate(Theme);
            const FRBLLocationModifier& M = *RBLGetLocationModifier(Theme);
            const FRBLLocationPlan Plain = BuildAttempt(Params(Seed, Theme, 2, 1));
            EXPECT_TRUE(Plain.modifier.empty());
            // The factor is 1/255 rounded, so a template channel of 255 becomes about 1.0.
            EXPECT_EQ(Plain.sun, FLinearColor(T.sunColor[0] * 0.003921569f, T.sunColor[1] * 0.003921569f,
                                              T.sunColor[2] * 0.003921569f, 1.0f));
            EXPECT_EQ(Plain.sky, FLinearColor(T.skyColor[0] * 0.003921569f, T.skyColor[1] * 0.003921569f,
                                              T.skyColor[2] * 0.003921569f, 1.0f));
            EXPECT_EQ(Plain.sunIntensity, T.sunIntensity);
            EXPECT_EQ(Plain.skyIntensity, T.skyIntensity);
            EXPECT_EQ(Plain.setups[0].title.find('('), std::string::npos);

            const FRBLLocationPlan Second = BuildAttempt(Params(Seed, Theme, 2, 1, 0, 1));
            // Repeats the builder's own roll: the first fraction of a stream made from the plan
            // seed and these arguments, with the modifier on below 0.6. If the builder changes the
            // arguments or draws something else from that stream first, this prediction no longer
            // matches.
            const bool bRolled = RBLMakeStream(Second.seed, 7700, 0).GetFraction() < 0.6f;
            EXPECT_EQ(Second.modifier.empty(), !bRolled);
            if (!bRolled)
            {
                continue;
            }
            ++WithModifier;
            EXPECT_EQ(Second.modifier, M.title);
            // A percentage of the template's intensity, rounded to the nearest whole number with
            // halves going up: 35 percent of 90 is 31.5, which gives 32.
            EXPECT_EQ(Second.sunIntensity, static_cast<int>(std::floor(M.sunPercent * T.sunIntensity / 100.0 + 0.5)));
            EXPECT_EQ(Second.skyIntensity, static_cast<int>(std::floor(M.skyPercent * T.skyIntensity / 100.0 + 0.5)));
            // Tint and sun colour both run to 255, hence the divisor 255 * 255 = 65025. A tint of
            // 255 leaves the channel as it was, and 51 cuts it to a fifth.
            EXPECT_FLOAT_EQ(Second.sun.R, M.tint[0] * T.sunColor[0] / 65025.0f);
            // The tint touches the sun alone; the sky keeps its template colour and changes only
            // in intensity.
            EXPECT_EQ(Second.sky, Plain.sky);
            EXPECT_NE(Second.setups[0].title.find(std::string("(") + M.title + ")"), std::string::npos);
            EXPECT_NE(Second.setups[0].hint.find(M.description), std::string::npos);
        }
    }
    // Twelve seeds by seven themes make 84 plans, so a chance of 0.6 gives about 50 hits. The low
    // bound tolerates an uneven spread but fails if the modifier hardly appears.
    EXPECT_GT(WithModifier, 20);
}

TEST(LocationBuild, WarehouseTitles)
{
    const FRBLLocationPlan Plan = BuildAttempt(Params(1, ERBLTheme::Warehouse, 1, 0));
    EXPECT_EQ(Plan.setups[0].title, "THE WAREHOUSE - LOADING BAY");
    EXPECT_EQ(Plan.setups.back().title, "THE WAREHOUSE - THE MAIN FLOOR");
    // Searches for the first seed that rolls the modifier, checks that one title and returns.
    // Getting through all 59 seeds without a hit is a failure, not a silent pass.
    for (int Seed = 1; Seed < 60; ++Seed)
    {
        const FRBLLocationPlan Night = BuildAttempt(Params(Seed, ERBLTheme::Warehouse, 1, 0, 0, 1));
        if (!Night.modifier.empty())
        {
            EXPECT_EQ(Night.setups[0].title, "THE WAREHOUSE (NIGHT SHIFT) - LOADING BAY");
            return;
        }
    }
    FAIL() << "no seed rolled the modifier";
}

TEST(LocationBuild, RunOpensWithEmptyHandsInARoom)
{
    for (int Seed = 1; Seed <= 12; ++Seed)
    {
        for (const ERBLTheme Theme : AllThemes)
        {
            const FRBLLocationPlan Plan = BuildAttempt(Params(Seed, Theme, 1, 0));
            const FRBLPlanSetup& First = Plan.setups[0];
            EXPECT_EQ(First.gag, ERBLGag::EmptyHands) << Seed;
            EXPECT_EQ(First.shape, ERBLSetShape::Room) << Seed;
            EXPECT_TRUE(First.noTable);
            int Thugs = 0;
            int Challenge = 0;
            for (const FRBLPlanActor& Actor : First.actors)
            {
                Thugs += Actor.label == "Thug" ? 1 : 0;
                Challenge += Actor.challenge ? 1 : 0;
            }
            EXPECT_EQ(Thugs, 1) << Seed; // the recipe's own, no second one from the setup
            // With no challenge actors in the opening setup, the note about them has to be empty
            // too.
            EXPECT_EQ(Challenge, 0) << Seed;
            EXPECT_TRUE(First.challengeNote.empty());
        }
    }
}

TEST(LocationBuild, FinalGagsAndSetupCount)
{
    for (int Seed = 1; Seed <= 6; ++Seed)
    {
        for (const ERBLTheme Theme : AllThemes)
        {
            const FRBLLocationPlan Last = BuildAttempt(Params(Seed, Theme, 5, 4));
            EXPECT_EQ(Last.setups.back().gag, ERBLGag::TheBoss) << Seed << " " << static_cast<int>(Theme);
            // Locations 0 to 3 close with the final stand, at depth 1 as well as 2, so the rule
            // also holds when depth and location do not rise together.
            for (int Location = 0; Location < 4; ++Location)
            {
                for (const int Depth : {1, 2})
                {
                    const FRBLLocationPlan Plan = BuildAttempt(Params(Seed, Theme, Depth, Location));
                    EXPECT_EQ(Plan.setups.back().gag, ERBLGag::FinalStand);
                    EXPECT_TRUE(Plan.setups.back().finalStand);
                    EXPECT_TRUE(Plan.setups.size() == 4 || Plan.setups.size() == 5);
                    // Stops before the last setup, the one that carries finalStand. Writing I + 1
                    // on the left avoids size() - 1, which would wrap around for an empty list.
                    for (std::size_t I = 0; I + 1 < Plan.setups.size(); ++I)
                    {
                        EXPECT_FALSE(Plan.setups[I].finalStand);
                        EXPECT_EQ(Plan.setups[I].index, static_cast<int>(I));
                    }
                }
            }
        }
    }
}

TEST(LocationBuild, FightSetupsFromTheRunRule)
{
    // Run seed 1: a sword fight in setup 2 of location 0, a fist fight in setup 1 of location 1,
    // a sword fight in setup 0 of location 3.
    struct FCase
    {
        int Location, Setup;
        ERBLGag Gag;
    };
    const FCase Cases[] = {{0, 2, ERBLGag::SwordFight}, {1, 1, ERBLGag::FistFight}, {3, 0, ERBLGag::SwordFight}};
    for (const FCase& C : Cases)
    {
        // Depth follows the location here, so the case {3, 0} is built at depth 4.
        const FRBLLocationPlan Plan = BuildAttempt(Params(1, ERBLTheme::Office, C.Location + 1, C.Location));
        EXPECT_EQ(Plan.setups[C.Setup].gag, C.Gag) << C.Location;
        EXPECT_TRUE(Plan.setups[C.Setup].noTable);
        EXPECT_EQ(CountRole(Plan.setups[C.Setup], "guard"), 0);
    }
}

TEST(LocationBuild, ForcedShapes)
{
    for (int Shape = 0; Shape <= 4; ++Shape)
    {
        const FRBLLocationPlan Plan = BuildAttempt(Params(3, ERBLTheme::Office, 3, 2, 0, 0, 0, Shape));
        for (const FRBLPlanSetup& Setup : Plan.setups)
        {
            const bool bFight = Setup.gag == ERBLGag::FistFight || Setup.gag == ERBLGag::SwordFight;
            // Shape 4 is the rooftops, which the final stand and the fights cannot use, so those
            // become towers. Shapes 0 to 3 apply to every setup, these included.
            const ERBLSetShape Want =
                (Shape == 4 && (Setup.finalStand || bFight)) ? ERBLSetShape::Towers : static_cast<ERBLSetShape>(Shape);
            EXPECT_EQ(Setup.shape, Want) << Shape << " " << Setup.index;
        }
    }
}

TEST(LocationBuild, RooftopsPlayTheSniperDuel)
{
    int Seen = 0;
    for (int Seed = 1; Seed <= 6; ++Seed)
    {
        const FRBLLocationPlan Plan = BuildAttempt(Params(Seed, ERBLTheme::Warehouse, 4, 3, 2, 0, 2, 4));
        for (const FRBLPlanSetup& Setup : Plan.setups)
        {
            // Even with shape 4 forced, the final stand and the fights are moved to towers, so
            // they are passed over here.
            if (Setup.shape != ERBLSetShape::Rooftops)
            {
                continue;
            }
            ++Seen;
            EXPECT_NE(Setup.title.find("THE ROOF, AT LONG RANGE"), std::string::npos);
            EXPECT_EQ(Setup.second, ERBLGag::None);
            EXPECT_EQ(Setup.only, ERBLWeapon::None);
            EXPECT_EQ(CountRole(Setup, "perch"), 0);
            EXPECT_EQ(CountRole(Setup, "guard"), 0);
            if (Setup.gag == ERBLGag::SniperDuel)
            {
                EXPECT_GE(CountRole(Setup, "threat"), 2);
            }
            else
            {
                EXPECT_EQ(Setup.gag, ERBLGag::Heavy); // no sniper found a roof
            }
        }
    }
    EXPECT_GT(Seen, 10);
}

TEST(LocationBuild, DriveByMakesAStreetWithACarLane)
{
    int Seen = 0;
    // Seen is tested between plans, so the last plan is still checked whole and the count may end
    // above 6.
    for (int Seed = 1; Seed <= 40 && Seen < 6; ++Seed)
    {
        const FRBLLocationPlan Plan = BuildAttempt(Params(Seed, ERBLTheme::Highway, 3, 2));
        for (const FRBLPlanSetup& Setup : Plan.setups)
        {
            if (Setup.gag != ERBLGag::DriveBy || Setup.finalStand)
            {
                continue;
            }
            ++Seen;
            EXPECT_EQ(Setup.shape, ERBLSetShape::Street);
            // The bounds are 120 shorter in total than the set, so a street of at least 2280 shows
            // up as bounds spanning at least 2160.
            EXPECT_GE(Setup.boundsMax.X - Setup.boundsMin.X + 120, 2280);
            // Entrances are kept on the plan and tied to a setup by its index. Left and right must
            // stay free of doors because the street has no walls there.
            for (const FRBLPlanEntrance& Entrance : Plan.entrances)
            {
                if (Entrance.setup == Setup.index)
                {
                    EXPECT_NE(Entrance.side, ERBLSide::Left);
                    EXPECT_NE(Entrance.side, ERBLSide::Right);
                }
            }
            int Cars = 0;
            for (const FRBLPlanActor& Actor : Setup.actors)
            {
                Cars += Actor.type == ERBLPlanActorType::Car ? 1 : 0;
            }
            EXPECT_EQ(Cars, 2);
            // No side walls: no shell piece runs along the set at either side of the street.
            for (const FRBLPlanPiece& Piece : Plan.shell)
            {
                // Piece names count setups from 1, so index 0 looks for "_S1_Wall_". Including the
                // text after the number keeps setup 1 from matching a name with "_S10".
                if (FStringUtil::Contains(Piece.name, FStringUtil::Printf("_S%d_Wall_", Setup.index + 1)))
                {
                    EXPECT_LT(Piece.size.X, 100) << Piece.name;
                }
            }
        }
    }
    EXPECT_GT(Seen, 0);
}

TEST(LocationBuild, FinalSetupTakesTheLargestRoom)
{
    for (int Seed = 1; Seed <= 15; ++Seed)
    {
        for (const ERBLTheme Theme : AllThemes)
        {
            const FRBLLocationPlan Plan = BuildAttempt(Params(Seed, Theme, 3, 2));
            const FRBLPlanSetup& Final = Plan.setups.back();
            EXPECT_EQ(Final.second, ERBLGag::None);
            // The size limits checked below are those of a room, so a final setup of another shape
            // is not held to them.
            if (Final.shape != ERBLSetShape::Room)
            {
                continue;
            }
            const FRBLThemeTemplate& T = *RBLGetThemeTemplate(Theme);
            EXPECT_EQ(Final.boundsMax.Y - Final.boundsMin.Y + 120, T.depthMax);
            EXPECT_EQ(Final.boundsMax.X - Final.boundsMin.X + 120, T.lengthMax);
            EXPECT_NE(Final.title.find(T.areas[4]), std::string::npos);
        }
    }
}

TEST(LocationBuild, DepthOneGuardsStandInTheRoom)
{
    for (int Seed = 1; Seed <= 15; ++Seed)
    {
        for (const ERBLTheme Theme : AllThemes)
        {
            const FRBLLocationPlan Plan = BuildAttempt(Params(Seed, Theme, 1, 0));
            for (const FRBLPlanSetup& Setup : Plan.setups)
            {
                if (Setup.finalStand)
                {
                    continue;
                }
                EXPECT_EQ(CountRole(Setup, "wave"), 0) << Seed;
                // Passing false leaves challenge actors out of the count, so the limit of six
                // applies to the ordinary cast.
                EXPECT_LE(RBLSetupCastCount(Setup, false), 3 + 3) << Seed;
                for (const FRBLPlanActor& Actor : Setup.actors)
                {
                    if (Actor.role == "guard")
                    {
                        // An entrance of -1 means the guard comes through no door and is already
                        // in the room.
                        EXPECT_EQ(Actor.entrance, -1);
                    }
                }
            }
        }
    }
}

TEST(LocationBuild, AnswersArePricedAndPruned)
{
    int Merged = 0;
    int OnlyRule = 0;
    for (int Seed = 1; Seed <= 8; ++Seed)
    {
        for (const ERBLTheme Theme : AllThemes)
        {
            for (const int Depth : {2, 4})
            {
                const FRBLLocationPlan Plan = BuildAttempt(Params(Seed, Theme, Depth, Depth - 1, 2, 6, 3));
                // The 3 has to equal the run level given to Params above, and Depth - 1 its
                // location; otherwise this pick is not the one the builder made.
                const ERBLWeapon LocationOnly = RBLPickOnlyWeapon(Seed, 3, Depth - 1);
                for (const FRBLPlanSetup& Setup : Plan.setups)
                {
                    EXPECT_EQ(Setup.challengeMinEdits, Setup.minEdits + 1);
                    // A setup without answers must report 0 edits. Otherwise 1000 is a starting
                    // value above any expected cost, and the loop lowers it to the cheapest
                    // answer.
                    int Cheapest = Setup.solutions.empty() ? 0 : 1000;
                    for (const FRBLPlanSolution& Answer : Setup.solutions)
                    {
                        EXPECT_EQ(Answer.cost, RBLAnswerCost(Setup, Answer));
                        Cheapest = std::min(Cheapest, Answer.cost);
                    }
                    EXPECT_EQ(Setup.minEdits, Cheapest);
                    for (const FRBLPlanSolution& Answer : Setup.solutions)
                    {
                        // Only answers within one edit of the cheapest are kept: with minEdits 2,
                        // those costing 2 or 3 stay and one costing 4 must be gone.
                        EXPECT_LE(Answer.cost, Setup.minEdits + 1);
                        if (Setup.second != ERBLGag::None)
                        {
                            // With a second gag in the setup each answer has to solve both, and
                            // its note joins the two parts with " + ".
                            EXPECT_NE(Answer.note.find(" + "), std::string::npos) << Answer.note;
                        }
                    }
                    Merged += Setup.second != ERBLGag::None ? 1 : 0;
                    if (Setup.only != ERBLWeapon::None)
                    {
                        ++OnlyRule;
                        EXPECT_EQ(Setup.only, LocationOnly);
                        EXPECT_TRUE(FStringUtil::StartsWith(Setup.hint, RBLOnlyWeaponTitle(Setup.only)));
                        for (const FRBLPlanSolution& Answer : Setup.solutions)
                        {
                            for (const FRBLPlanStep& Step : Answer.steps)
                            {
                                const FRBLPlanActor* Actor = RBLFindStepActor(Setup.actors, Step);
                                // The lookup gives null when no actor has the step's name, so that
                                // is tested before the type. Only restored pickups have to fit the
                                // weapon rule.
                                if (Step.verb == ERBLEditVerb::Restore && Actor &&
                                    Actor->type == ERBLPlanActorType::Pickup)
                                {
                                    EXPECT_TRUE(RBLWeaponFitsOnly(Setup.only, Actor->weapon));
                                }
                            }
                        }
                    }
                    else if (LocationOnly != ERBLWeapon::None)
                    {
                        // The location has a weapon rule but this setup does not take it, so its
                        // hint must not open by announcing it.
                        EXPECT_FALSE(FStringUtil::StartsWith(Setup.hint, RBLOnlyWeaponTitle(LocationOnly)));
                    }
                }
            }
        }
    }
    EXPECT_GT(Merged, 30);
    EXPECT_GT(OnlyRule, 5);
}

TEST(LocationBuild, ProjectilePoolFollowsTheLargestCast)
{
    for (int Seed = 1; Seed <= 10; ++Seed)
    {
        for (const int RunLevel : {0, 6})
        {
            const FRBLLocationPlan Plan = BuildAttempt(Params(Seed, ERBLTheme::Military, 5, 4, 63, 7, RunLevel));
            int Most = 0;
            for (const FRBLPlanSetup& Setup : Plan.setups)
            {
                Most = std::max(Most, RBLSetupCastCount(Setup, true));
            }
            // The pool grows by 4 for each cast member, challengers included, on top of 16. A
            // largest cast of 10 gives 56; up to 8 stays at the floor of 48, and from 28 on it is
            // held at 128.
            EXPECT_EQ(Plan.projectilePool, std::clamp(4 * Most + 16, 48, 128));
        }
    }
}

TEST(LocationBuild, SetupsFollowOneAnotherAlongX)
{
    const FRBLLocationPlan Plan = BuildAttempt(Params(8, ERBLTheme::Office, 4, 3));
    for (std::size_t I = 1; I < Plan.setups.size(); ++I)
    {
        // The next setup's outer extent must start beyond the previous playable bounds, while its
        // own bounds may reach back less than 100 into the previous extent.
        EXPECT_GT(Plan.setups[I].extentMin.X, Plan.setups[I - 1].boundsMax.X);
        EXPECT_GT(Plan.setups[I].boundsMin.X, Plan.setups[I - 1].extentMax.X - 100);
    }
    EXPECT_EQ(Plan.setups[0].extentMin.X, -720);
}
