/*
 * Generates plans over many themes, shapes, depths and hardenings and checks that the generator
 * reports what the validator finds, that equal params give equal text and that a plan survives its
 * JSON form. The JSON keeps less precision than the plan, so a plan read back is compared, through
 * FullDump, with the rounded copy AsWritten makes and not with the original. Another test builds
 * single attempts with FRBLPlanBuilder to work out which one RBLGeneratePlan has to keep. The last
 * tests run the command-line tool as a child process and hold its exit codes and output against
 * the library; they are skipped when the build gives no tool path.
 */
#include "Locations/RBLPlanBuilder.h"
#include "Locations/RBLPlanGeneration.h"
#include "Locations/RBLPlanJson.h"
#include "Locations/RBLPlanValidator.h"

#include "Core/ChildProcess.h"
#include "Core/FileUtil.h"
#include "Core/StringUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

namespace
{
// ---- a dump of every field the plan JSON carries ----

void Put(std::string& Out, const FVector& V)
{
    Out += FStringUtil::Printf("(%.17g %.17g %.17g)", V.X, V.Y, V.Z);
}

// Nine significant digits are enough to tell any two different floats apart.
void Put(std::string& Out, const FLinearColor& C)
{
    Out += FStringUtil::Printf("(%.9g %.9g %.9g %.9g)", C.R, C.G, C.B, C.A);
}

// Texts such as names, labels and hints stand in square brackets, so an empty one still shows as
// [] and a space inside one can't pass for the gap between two fields. A field added to the plan
// JSON has to be added here too, or the round-trip tests won't notice when it is lost.
std::string FullDump(const FRBLLocationPlan& Plan)
{
    std::string Out = FStringUtil::Printf("plan %d %d %d %d %d %d %d %d [%s] %d %d %d %d %d ", Plan.seed, Plan.runSeed,
                                          Plan.location, static_cast<int>(Plan.theme), Plan.depth, Plan.heat,
                                          Plan.unlocks, Plan.runLevel, Plan.modifier.c_str(), Plan.sunIntensity,
                                          Plan.skyIntensity, Plan.sunYaw, Plan.sunPitch, Plan.projectilePool);
    Put(Out, Plan.sun);
    Put(Out, Plan.sky);
    Out += "\n";
    for (const FRBLPlanPiece& P : Plan.shell)
    {
        Out += "piece [" + P.name + "] [" + P.slot + "] ";
        Put(Out, P.at);
        Put(Out, P.size);
        Out += FStringUtil::Printf(" %d %d %d\n", P.yaw, P.collide, P.lane);
    }
    for (const FRBLPlanEntrance& E : Plan.entrances)
    {
        Out += FStringUtil::Printf("entrance %d %d %d [%s] [%s] ", E.index, E.setup, static_cast<int>(E.side),
                                   E.kind.c_str(), E.label.c_str());
        Put(Out, E.at);
        Out += FStringUtil::Printf(" %d %d %d %d %d %d", E.yaw, E.width, E.height, E.recess, E.headYaw, E.headRecess);
        for (const FVector& V : E.path)
        {
            Put(Out, V);
        }
        Out += "\n";
    }
    for (const FRBLPlanSetup& S : Plan.setups)
    {
        Out += FStringUtil::Printf("setup %d %d %d %d [%s] [%s] %d %d %d %d %d %d [%s] [%s] %d %d ", S.index,
                                   static_cast<int>(S.gag), static_cast<int>(S.second), S.finalStand, S.title.c_str(),
                                   S.hint.c_str(), S.markYaw, S.film, S.minEdits, S.waves, S.noTable,
                                   S.challengeMinEdits, S.challengeNote.c_str(), S.variant.c_str(),
                                   static_cast<int>(S.only), static_cast<int>(S.shape));
        Put(Out, S.mark);
        Put(Out, S.boundsMin);
        Put(Out, S.boundsMax);
        Put(Out, S.extentMin);
        Put(Out, S.extentMax);
        Out += "\n";
        for (const FRBLPlanActor& A : S.actors)
        {
            Out += FStringUtil::Printf(
                "actor %d [%s] [%s] [%s] [%s] %d %d%d%d%d %d %d%d%d%d%d%d ", static_cast<int>(A.type), A.name.c_str(),
                A.label.c_str(), A.hint.c_str(), A.role.c_str(), A.yaw, A.cuttable, A.movable, A.startsCut, A.challenge,
                static_cast<int>(A.weapon), A.armored, A.closeCombat, A.boss, A.civilian, A.near, A.seated);
            Put(Out, A.at);
            Put(Out, A.fall);
            Put(Out, A.auxA);
            Put(Out, A.auxB);
            Put(Out, A.size);
            Out += FStringUtil::Printf(" %d %d %d %d %d %d %d %d %d %d %d %d [%s] %d %d %d %d %d\n", A.health, A.scale,
                                       A.firstShot, A.burst, A.shots, A.aimError, A.range, A.entrance, A.enterAfter,
                                       A.wave, A.bossPhase, A.seed, A.slot.c_str(), A.surface, A.breakHealth,
                                       A.breakable, A.speed, A.distance);
        }
        for (const FRBLPlanSolution& Answer : S.solutions)
        {
            Out += "answer [" + Answer.note + "]" + FStringUtil::Printf(" %d", Answer.cost);
            for (const FRBLPlanStep& Step : Answer.steps)
            {
                Out += FStringUtil::Printf(" [%d %s ", static_cast<int>(Step.verb), Step.actor.c_str());
                Put(Out, Step.to);
                Out += FStringUtil::Printf(" %d %d]", Step.toYaw, Step.entrance);
            }
            Out += "\n";
        }
    }
    return Out;
}

// The plan as its JSON form can carry it: whole-cm vectors, colours in steps of 1/255.
FVector Whole(const FVector& V)
{
    // Halves go up on both sides of zero: 2.5 becomes 3 and -2.5 becomes -2, where std::round
    // would give -3. A small negative such as -0.3 becomes plain 0, while std::round would give
    // -0, which prints differently in the dump.
    return FVector(std::floor(V.X + 0.5), std::floor(V.Y + 0.5), std::floor(V.Z + 0.5));
}

// 0.5 becomes 128 / 255, about 0.502. Nothing is clamped: 3.0 stays 3.0 although a written step
// ends at 255, so this matches the JSON only for colours from 0 to 1.
float Step255(float C)
{
    return std::floor(C * 255.0f + 0.5f) / 255.0f;
}

// Works on its own copy, so the caller's plan keeps its full precision. Each vector or colour that
// the JSON rounds must be rounded here as well; one left out makes the dumps differ although
// reading and writing are right.
FRBLLocationPlan AsWritten(FRBLLocationPlan Plan)
{
    // The text holds three steps for a colour and no alpha, so a plan read back is expected to
    // have alpha 1.
    Plan.sun = FLinearColor(Step255(Plan.sun.R), Step255(Plan.sun.G), Step255(Plan.sun.B), 1.0f);
    Plan.sky = FLinearColor(Step255(Plan.sky.R), Step255(Plan.sky.G), Step255(Plan.sky.B), 1.0f);
    for (FRBLPlanPiece& P : Plan.shell)
    {
        P.at = Whole(P.at);
        P.size = Whole(P.size);
    }
    for (FRBLPlanEntrance& E : Plan.entrances)
    {
        E.at = Whole(E.at);
        for (FVector& V : E.path)
        {
            V = Whole(V);
        }
    }
    for (FRBLPlanSetup& S : Plan.setups)
    {
        S.mark = Whole(S.mark);
        S.boundsMin = Whole(S.boundsMin);
        S.boundsMax = Whole(S.boundsMax);
        // A room's extents are not written.
        S.extentMin = S.shape == ERBLSetShape::Room ? FVector(0.0) : Whole(S.extentMin);
        S.extentMax = S.shape == ERBLSetShape::Room ? FVector(0.0) : Whole(S.extentMax);
        for (FRBLPlanActor& A : S.actors)
        {
            A.at = Whole(A.at);
            A.fall = Whole(A.fall);
            A.auxA = Whole(A.auxA);
            A.auxB = Whole(A.auxB);
            A.size = Whole(A.size);
        }
        for (FRBLPlanSolution& Answer : S.solutions)
        {
            for (FRBLPlanStep& Step : Answer.steps)
            {
                Step.to = Whole(Step.to);
            }
        }
    }
    return Plan;
}

// The location follows from the depth, depth 4 giving location 3, so these tests never vary the
// two apart.
FRBLGenParams Params(int Seed, ERBLTheme Theme, int Depth, int Shape, int Heat, int Unlocks, int RunLevel)
{
    FRBLGenParams P;
    P.seed = Seed;
    P.theme = Theme;
    P.depth = Depth;
    P.location = Depth - 1;
    P.shape = Shape;
    P.heat = Heat;
    P.unlocks = Unlocks;
    P.runLevel = RunLevel;
    return P;
}

// Hardenings fills these by position, so their order has to stay as it is.
struct FHardening
{
    int Heat, Unlocks, RunLevel;
};
// Nothing hardened, the highest values the tool accepts (it refuses heat 64, unlocks 8 and run 7),
// and a mix in between.
const FHardening Hardenings[] = {{0, 0, 0}, {63, 7, 6}, {10, 3, 2}};

#ifdef RBL_PLAN_TOOL
// The path comes from the build. Without it the other version returns an empty string, which the
// tool tests take as the sign to skip.
std::string Tool()
{
    return RBL_PLAN_TOOL;
}
#else
std::string Tool()
{
    return std::string();
}
#endif

// The code starts at -1, so a launch that fails without setting it can't be mistaken for exit code
// 0. The failed expectation is recorded and the test goes on. Callers use one output string for
// several runs and count on each run replacing the text.
int RunTool(const std::vector<std::string>& Args, std::string& OutOutput)
{
    FChildProcessParams Launch;
    Launch.Program = Tool();
    Launch.Args = Args;
    int32_t Code = -1;
    EXPECT_TRUE(FChildProcess::Run(Launch, 60.0, Code, &OutOutput)) << Launch.Program;
    return Code;
}

// The directory and names are fixed, so a second call with the same name writes over the first
// file. Tests that may run at the same time need different names. The result of making the
// directory isn't checked, as a missing directory shows up when the save fails.
std::string TempFile(const char* Name, const std::string& Text)
{
    const std::string Dir = std::string(::testing::TempDir()) + "rbl_plan_tool";
    FFileUtil::MakeDirectory(Dir);
    const std::string Path = Dir + "/" + Name;
    EXPECT_TRUE(FFileUtil::SaveStringToFile(Path, Text));
    return Path;
}
} // namespace

// One theme per test, so the grid runs in parallel under CTest.
class PlanGenerationGrid : public ::testing::TestWithParam<int>
{
};

// Each theme makes 180 plans: 2 seeds, 6 shapes, 5 depths and 3 hardenings.
TEST_P(PlanGenerationGrid, EveryPlanPassesOrIsReportedAndIsReproducible)
{
    const int Theme = GetParam();
    int Plans = 0;
    int Unvalidated = 0;
    for (int Seed = 1; Seed <= 2; ++Seed)
    {
        for (int Shape = -1; Shape <= 4; ++Shape)
        {
            for (int Depth = 1; Depth <= 5; ++Depth)
            {
                for (const FHardening& H : Hardenings)
                {
                    // The theme is part of the seed, so no two themes share one: 31 to 37 in the
                    // first round, 62 to 68 in the second.
                    const FRBLGenParams P = Params(Seed * 31 + Theme, static_cast<ERBLTheme>(Theme), Depth, Shape,
                                                   H.Heat, H.Unlocks, H.RunLevel);
                    const std::string Where = FStringUtil::Printf("seed %d theme %d shape %d depth %d heat %d", P.seed,
                                                                  Theme, Shape, Depth, H.Heat);
                    FRBLLocationPlan Plan;
                    std::vector<std::string> Reported;
                    RBLGeneratePlan(Plan, P, &Reported);
                    // Starts empty because RBLValidatePlan adds to the list it is given. The
                    // generator's report must then match it line for line, in the same order.
                    std::vector<std::string> Errors;
                    const bool bValid = RBLValidatePlan(Plan, Errors);
                    EXPECT_EQ(bValid, Reported.empty()) << Where;
                    EXPECT_EQ(Errors, Reported) << Where;
                    // At most one plan in fifty may stay invalid. For 180 plans that allows 3, as
                    // 3 * 50 is 150 and 4 * 50 is already 200.
                    Unvalidated += bValid ? 0 : 1;
                    ++Plans;

                    // Every plan's text is a fixed point: written, read and written again, it is the same.
                    const std::string Written = RBLPlanToJson(Plan);
                    FRBLLocationPlan Read;
                    // Stops this theme's test at once, since comparing a plan that was not read
                    // would only add noise.
                    ASSERT_TRUE(RBLPlanFromJson(Read, Written)) << Where;
                    EXPECT_EQ(RBLPlanToJson(Read), Written) << Where;

                    // The costlier checks run on 30 of the 180 plans. The three hardenings are the
                    // innermost loop, so each sixth plan has the last of them: heat 10, unlocks 3,
                    // run level 2.
                    if (Plans % 6 == 0)
                    {
                        const std::string& Json = Written;
                        FRBLLocationPlan Again;
                        // A second generation into a new plan must give the same text, so nothing
                        // may carry over from the plans made in between.
                        EXPECT_EQ(RBLPlanToJson(RBLGeneratePlan(Again, P)), Json) << Where;
                        FRBLLocationPlan Back;
                        ASSERT_TRUE(RBLPlanFromJson(Back, Json)) << Where;
                        // The fixed-point check above can't see a field that the writer leaves
                        // out, as both texts would lack it. Comparing the dumps can.
                        EXPECT_EQ(FullDump(Back), FullDump(AsWritten(Plan))) << Where;
                        EXPECT_EQ(RBLPlanToJson(Back), Json) << Where;
                    }
                }
            }
        }
    }
    // Every plan either passes or its entry point says it does not; nearly all of them pass.
    EXPECT_LE(Unvalidated * 50, Plans) << Unvalidated << " of " << Plans << " plans kept without a valid attempt";
    RecordProperty("unvalidated", Unvalidated);
}

// The end of the range is left out, giving themes 0 to 6. A new theme has to be added here, in the
// loop of the next test and in the remainder by 7 further down.
INSTANTIATE_TEST_SUITE_P(Themes, PlanGenerationGrid, ::testing::Range(0, 7));

TEST(PlanGeneration, JsonRoundTripOfEveryShapeAndGag)
{
    // Indexed by the gag's number without a bounds check, so gag numbers have to stay below 16.
    std::vector<bool> SeenGags(16, false);
    for (int Theme = 0; Theme < 7; ++Theme)
    {
        for (int Shape = -1; Shape <= 4; ++Shape)
        {
            FRBLLocationPlan Plan;
            RBLGeneratePlan(Plan, Params(5 + Theme, static_cast<ERBLTheme>(Theme), 4, Shape, 63, 7, 3));
            for (const FRBLPlanSetup& Setup : Plan.setups)
            {
                SeenGags[static_cast<int>(Setup.gag)] = true;
            }
            const std::string Json = RBLPlanToJson(Plan);
            FRBLLocationPlan Back;
            ASSERT_TRUE(RBLPlanFromJson(Back, Json));
            EXPECT_EQ(FullDump(Back), FullDump(AsWritten(Plan))) << Theme << " " << Shape;
        }
    }
    int Seen = 0;
    for (const bool bSeen : SeenGags)
    {
        Seen += bSeen ? 1 : 0;
    }
    // The round trip proves little if the same few gags keep coming up, so the 42 plans must show
    // at least 12 different ones.
    EXPECT_GE(Seen, 12);
}

// Searches for seeds whose attempt 0 breaks a rule, as only those show that RBLGeneratePlan goes
// on to later attempts. Three such seeds are enough, and the search ends at seed 400.
TEST(PlanGeneration, KeepsTheFirstAttemptThatPasses)
{
    int Checked = 0;
    for (int Seed = 1; Seed <= 400 && Checked < 3; ++Seed)
    {
        // Remainders and masks spread the seeds over the allowed ranges: seed 9 gives theme 2,
        // depth 5, shape 2, heat 9, unlocks 1 and run level 2.
        const FRBLGenParams P =
            Params(Seed, static_cast<ERBLTheme>(Seed % 7), 1 + Seed % 5, Seed % 6 - 1, Seed & 63, Seed & 7, Seed % 7);
        FRBLLocationPlan First;
        FRBLPlanBuilder::Init(P, First, 0).Build();
        std::vector<std::string> Errors;
        if (RBLValidatePlan(First, Errors))
        {
            continue;
        }
        // Attempt 0 breaks a rule: the result is the first later attempt that passes.
        int Passing = -1;
        // Attempts 1 to 7 are built in turn, each into a new plan, and the loop ends at the first
        // that passes. If RBLGeneratePlan tries a different number of attempts, this limit has to
        // follow.
        FRBLLocationPlan Expected;
        for (int Attempt = 1; Attempt < 8 && Passing < 0; ++Attempt)
        {
            FRBLLocationPlan Other;
            FRBLPlanBuilder::Init(P, Other, Attempt).Build();
            std::vector<std::string> E;
            if (RBLValidatePlan(Other, E))
            {
                Passing = Attempt;
                Expected = Other;
            }
        }
        // A seed with no valid attempt fails the test here, since there is no plan to compare
        // with.
        ASSERT_GE(Passing, 1) << Seed;
        FRBLLocationPlan Plan;
        // The old line must be gone afterwards: the generator has to empty the list, not just add
        // nothing to it.
        std::vector<std::string> Reported = {"stale"};
        RBLGeneratePlan(Plan, P, &Reported);
        EXPECT_TRUE(Reported.empty()) << Seed;
        EXPECT_EQ(RBLPlanToJson(Plan), RBLPlanToJson(Expected)) << Seed;
        // Guards against the two attempts being alike, in which case the comparison above would
        // prove nothing about which was kept.
        EXPECT_NE(RBLPlanToJson(Plan), RBLPlanToJson(First)) << Seed;
        ++Checked;
    }
    // Fails when the seeds run out too early, so the test can't pass without having checked
    // anything.
    EXPECT_EQ(Checked, 3);
}

TEST(PlanTool, GenerateValidateAndHelp)
{
    if (Tool().empty())
    {
        GTEST_SKIP() << "built without the rbl-plan tool";
    }
    std::string Output;
    EXPECT_EQ(RunTool({"--help"}, Output), 0);
    EXPECT_NE(Output.find("rbl-plan generate"), std::string::npos);
    EXPECT_EQ(RunTool({"--version"}, Output), 0);
    EXPECT_TRUE(std::regex_match(Output, std::regex("rbl-plan [0-9]+\\.[0-9]+\\.[0-9]+.*\n"))) << Output;

    // P below is left at its defaults, so these options spell out the same values. If a default
    // changes, this line has to change with it. The tool ends the JSON with a line break that
    // RBLPlanToJson doesn't add.
    EXPECT_EQ(RunTool({"generate", "--seed", "1", "--location", "0", "--theme", "warehouse", "--depth", "1", "--heat",
                       "0", "--unlocks", "0", "--run", "0"},
                      Output),
              0);
    FRBLLocationPlan Expected;
    FRBLGenParams P;
    EXPECT_EQ(Output, RBLPlanToJson(RBLGeneratePlan(Expected, P)) + "\n");

    // The theme is given by number and the shape by name, so both ways of naming a value are
    // tried.
    EXPECT_EQ(
        RunTool({"generate", "--seed", "4", "--theme", "5", "--depth", "3", "--location", "2", "--shape", "rooftops"},
                Output),
        0);
    FRBLLocationPlan Roofs;
    ASSERT_TRUE(RBLPlanFromJson(Roofs, Output));
    EXPECT_EQ(Roofs.theme, ERBLTheme::Military);
    EXPECT_EQ(Roofs.setups[1].shape, ERBLSetShape::Rooftops);

    const std::string Good = TempFile("good.json", RBLPlanToJson(Expected));
    EXPECT_EQ(RunTool({"validate", Good}, Output), 0);
    EXPECT_TRUE(Output.empty()) << Output;

    // Both changed values must survive writing and reading, because the tool judges the file while
    // the expected lines come from the plan in memory.
    FRBLLocationPlan Broken = Expected;
    Broken.depth = 7;
    Broken.setups[1].film = 10;
    const std::string Bad = TempFile("bad.json", RBLPlanToJson(Broken));
    EXPECT_EQ(RunTool({"validate", Bad}, Output), 1);
    std::vector<std::string> Errors;
    RBLValidatePlan(Broken, Errors);
    EXPECT_EQ(Output, FStringUtil::Join(Errors, "\n") + "\n");

    // Exit code 2 means the file could not be read as a plan, 1 that it was read but breaks rules,
    // and 0 that it passes.
    EXPECT_EQ(RunTool({"validate", TempFile("junk.json", "{\"version\":2}")}, Output), 2);
    EXPECT_EQ(RunTool({"validate", TempFile("none.json", "not json")}, Output), 2);
    EXPECT_EQ(RunTool({"validate", Good + ".missing"}, Output), 2);
}

TEST(PlanTool, BadArgumentsExitTwo)
{
    if (Tool().empty())
    {
        GTEST_SKIP() << "built without the rbl-plan tool";
    }
    // Covers a missing or unknown command, an option without its value, text where a number
    // belongs, a number too large for 32 bits, values out of range, unknown names and options, and
    // validate with no file or with two.
    const std::vector<std::vector<std::string>> Cases = {
        {},
        {"bake"},
        {"generate", "--seed"},
        {"generate", "--seed", "x"},
        {"generate", "--seed", "99999999999"},
        {"generate", "--depth", "9"},
        {"generate", "--location", "-1"},
        {"generate", "--theme", "Moon Base"},
        {"generate", "--heat", "64"},
        {"generate", "--unlocks", "8"},
        {"generate", "--run", "7"},
        {"generate", "--shape", "Castle"},
        {"generate", "--colour", "red"},
        {"validate"},
        {"validate", "a.json", "b.json"},
    };
    // Expectations don't stop the loop, so one run shows each case that fails, named by its
    // arguments.
    for (const std::vector<std::string>& Args : Cases)
    {
        std::string Output;
        EXPECT_EQ(RunTool(Args, Output), 2) << FStringUtil::Join(Args, " ");
        EXPECT_NE(Output.find("rbl-plan: "), std::string::npos) << Output;
        EXPECT_NE(Output.find("usage:"), std::string::npos) << Output;
    }
}
