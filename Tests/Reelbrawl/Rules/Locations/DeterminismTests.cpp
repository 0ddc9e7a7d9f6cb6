/*
 * Guards the promise that a seed keeps giving the same location. Plans are built twice over:
 * RunPasses drives the builder's passes directly for a handful of scenarios, and RBLGeneratePlan
 * makes whole plans from parameter sets. Both results are turned into text by RBLTestDumpPlan,
 * then compared with another run or reduced by HashText to a number stored here. The stored
 * numbers depend on the dump format and on the order of passes as well as on the generation rules,
 * so a change to any of these can alter them.
 */
#include "PlanBuilderFixture.h"

#include "Locations/RBLPlanGeneration.h"

#include <gtest/gtest.h>

namespace
{
// FNV-1a over the dump of a plan: one number that changes with any field.
std::uint64_t HashText(const std::string& Text)
{
    // The start value and multiplier are part of every stored hash, so neither can change without
    // renewing them all.
    std::uint64_t H = 1469598103934665603ull;
    // Reading bytes as unsigned keeps those above 127 from being sign-extended, which would
    // disturb the upper bits and vary with the platform's char type.
    for (const unsigned char C : Text)
    {
        // The byte is mixed in before the multiplication, so order matters: "ab" and "ba" differ.
        // Overflow wraps modulo 2^64, which is well defined for unsigned values.
        H = (H ^ C) * 1099511628211ull;
    }
    return H;
}

// Every pass of this builder, in a fixed order, over two setups of a location.
FRBLLocationPlan RunPasses(ERBLTheme Theme, ERBLSetShape Shape, int Seed, int Depth, int RunLevel, int Heat)
{
    FStageBuilder S(Theme, Depth, Seed);
    S.Params.runLevel = RunLevel;
    S.Params.heat = Heat;
    // Init replaces the builder, so it follows the parameter changes and precedes the modifier
    // assignment, which it would otherwise discard.
    S.B = FRBLPlanBuilder::Init(S.Params, S.Plan, 0);
    S.B.modifier = RBLGetLocationModifier(Theme);
    S.Plan.modifier = S.B.modifier->title;
    const FRBLThemeTemplate& T = *S.B.templateRow;
    int StartX = 0;
    for (int Index = 0; Index < 2; ++Index)
    {
        // The first setup is a Room in every scenario and the second takes the requested shape, so
        // each run covers an ordinary setup and a final stand.
        const ERBLSetShape SetupShape = Index == 0 ? ERBLSetShape::Room : Shape;
        const int Width = SetupShape == ERBLSetShape::Room ? T.depthMax : 1300;
        const int Height = SetupShape == ERBLSetShape::Atrium ? 740 : T.height;
        S.BeginSetup(Index, SetupShape, StartX, SetupShape == ERBLSetShape::Room ? T.lengthMax : 2200, Width, Height);
        FRBLPlanSetup& Setup = S.Setup();
        Setup.gag = Index == 0 ? ERBLGag::Heavy : ERBLGag::FinalStand;
        Setup.waves = 4;
        // From here the call order is part of the recorded result. Later passes work around what
        // earlier ones placed, so moving, adding or dropping a call can change every hash in
        // Expected.
        S.B.AddBlocks();
        const int Front = S.B.AddEntrance(ERBLSide::Front, 0);
        S.B.AddEntrance(ERBLSide::Front, 1);
        const int Left = S.B.AddEntrance(ERBLSide::Left, 0);
        S.B.AddEntrance(ERBLSide::Behind, 0);
        S.B.AddEntrance(ERBLSide::Above, 0);
        std::vector<FRBLPlanSolution> Answers;
        // A copy, not a reference, so the pointer passed to AddHeavyCover doesn't depend on the
        // plan's entrance list staying where it is.
        const FRBLPlanEntrance Door = S.Plan.entrances[Front];
        const std::string Cover = S.B.AddHeavyCover(&Door, "Drag it across", "answer");
        const std::string Barrel = S.B.AddBarrel();
        // An empty name means no cover was placed, so there is nothing to block the door with and
        // the answer is left out.
        if (!Cover.empty())
        {
            FRBLPlanSolution Block;
            Block.note = "Block the door";
            Block.steps.push_back(S.B.MakeBlockStep(Cover, Front));
            S.B.AddAnswer(Answers, Block);
        }
        if (!Barrel.empty())
        {
            FRBLPlanSolution Boom;
            Boom.note = "Barrel";
            // The barrel is restored before it is moved, the same order of steps a player's answer
            // uses, to a point 600 ahead of the mark and 150 to the side.
            Boom.steps.emplace_back(ERBLEditVerb::Restore, Barrel, FVector(0, 0, 0), 0, -1);
            Boom.steps.emplace_back(ERBLEditVerb::Move, Barrel, S.B.mark + FVector(600, 150, 0), 0, -1);
            S.B.AddAnswer(Answers, Boom);
        }
        Setup.solutions = Answers;
        const std::string Heavy = S.B.AddGoon("threat", false);
        // FindActor is called only for a real name, and the preset only when it finds the man.
        if (FRBLPlanActor* Man = Heavy.empty() ? nullptr : S.B.FindActor(Heavy))
        {
            S.B.MakeArmored(*Man);
        }
        S.B.AddRunner(Left, 40, 2, "wave", true);
        S.B.AddFighter(Front, 60, 3, true, "threat");
        S.B.AddCharger(Left, 80, 3, false);
        S.B.AddPerchGoon(false);
        S.B.AddBenchPickup(ERBLWeapon::Pistol, "", "answer", true);
        S.B.AddCoverPiece("Cover", S.B.tmpl.coverKitA, S.B.tmpl.coverLabelA, "", "cover",
                          S.B.mark + FVector(110, 20, 0), 90, true, true, 2, 4);
        if (Index == 0)
        {
            S.B.AddStarterThug();
        }
        S.B.AddGoon("guard", false);
        // The flag is true for the second setup alone, matching the FinalStand gag set above.
        S.B.AddRunLevelCast(Index == 1);
        S.B.AddDecoys(3);
        if (Index > 0)
        {
            S.B.AddChallenge();
        }
        S.B.AddModifierDressing();
        S.B.AddDressing();
        S.B.CutSetupEntrances();
        if (SetupShape == ERBLSetShape::Atrium)
        {
            S.B.BuildAtriumRoof(Height);
        }
        S.B.AddGlassAndDoors(Index);
        // The next setup starts 400 beyond the furthest content of this one, so the two don't
        // overlap even when pieces reach past the nominal length.
        StartX = static_cast<int>(S.B.contentMaxX) + 400;
    }
    return S.Plan;
}

struct FScenario
{
    ERBLTheme Theme;
    ERBLSetShape Shape;
    int Seed, Depth, RunLevel, Heat;
};

// Heat 2, 4, 8, 16 and 32 each appear alone, and 63 sets all six low bits together. Scenario order
// matters, because the expected hashes are matched by position.
const FScenario Scenarios[] = {
    {ERBLTheme::Warehouse, ERBLSetShape::Atrium, 1, 3, 2, 0}, {ERBLTheme::Office, ERBLSetShape::Room, 7, 5, 6, 63},
    {ERBLTheme::Highway, ERBLSetShape::Street, 99, 4, 0, 8},  {ERBLTheme::Hospital, ERBLSetShape::Towers, 3, 2, 1, 4},
    {ERBLTheme::Mall, ERBLSetShape::Atrium, 12, 5, 4, 16},    {ERBLTheme::Military, ERBLSetShape::Rooftops, 5, 1, 3, 2},
    {ERBLTheme::House, ERBLSetShape::Room, 2024, 3, 5, 32},
};
} // namespace

TEST(Determinism, SameInputsSameRecords)
{
    for (const FScenario& C : Scenarios)
    {
        // Full texts are compared instead of hashes, so a failure shows which field differs.
        const std::string First = RBLTestDumpPlan(RunPasses(C.Theme, C.Shape, C.Seed, C.Depth, C.RunLevel, C.Heat));
        const std::string Second = RBLTestDumpPlan(RunPasses(C.Theme, C.Shape, C.Seed, C.Depth, C.RunLevel, C.Heat));
        EXPECT_EQ(First, Second) << static_cast<int>(C.Theme);
        // Changing only the seed must change the plan; otherwise equal dumps would prove little.
        const std::string Other = RBLTestDumpPlan(RunPasses(C.Theme, C.Shape, C.Seed + 1, C.Depth, C.RunLevel, C.Heat));
        EXPECT_NE(First, Other) << static_cast<int>(C.Theme);
    }
}

TEST(Determinism, PinnedRecords)
{
    // A few fields by hand: the first scenario's front door and first guard.
    const FRBLLocationPlan First = RunPasses(Scenarios[0].Theme, Scenarios[0].Shape, Scenarios[0].Seed,
                                             Scenarios[0].Depth, Scenarios[0].RunLevel, Scenarios[0].Heat);
    EXPECT_EQ(First.entrances[0].label, "ROLLER DOOR A");
    EXPECT_EQ(First.entrances[0].at, FVector(1890, -260, 0));
    // Two actors come before the first guard, so he stands at index 2 although his name ends in
    // 01. The same index goes into his seed below.
    EXPECT_EQ(First.setups[0].actors[2].name, "Gen_L1_S1_Goon_01");
    EXPECT_EQ(First.setups[0].actors[2].at, FVector(1180, -200, 0));
    EXPECT_EQ(First.setups[0].actors[2].yaw, 160);
    EXPECT_EQ(First.setups[0].actors[2].seed, static_cast<int>(RBLSeedHash(First.seed, 2, 17)));

    // Known hashes of the full records: a change here means existing seeds now give other sets.
    const std::uint64_t Expected[] = {2021989712929850280ull, 3893194706517224991ull, 12958481226752113731ull,
                                      7761202715729211240ull, 9161034367563373182ull, 18435875411118869734ull,
                                      9961622412147230869ull};
    for (size_t I = 0; I < std::size(Scenarios); ++I)
    {
        // The same index picks the scenario and its hash, so a new scenario needs its number at
        // the same position.
        const FScenario& C = Scenarios[I];
        const FRBLLocationPlan Plan = RunPasses(C.Theme, C.Shape, C.Seed, C.Depth, C.RunLevel, C.Heat);
        EXPECT_EQ(HashText(RBLTestDumpPlan(Plan)), Expected[I]) << I;
    }
}

namespace
{
// Whole plans from the generation entry point, for parameter sets that between them play every gag
// (Glass, Behind You and The Boss among them, Bystanders never first), second gags, one-weapon
// setups, decoys, modifiers, forced shapes and every depth.
struct FGenerated
{
    // Theme is a plain number here, cast to the enum when the parameters are filled. A Shape of -1
    // leaves the shape unforced.
    int Seed, Location, Theme, Depth, Heat, Unlocks, RunLevel, Shape;
};

const FGenerated Generated[] = {
    {1, 0, 0, 1, 0, 0, 0, -1},
    {7, 1, 1, 4, 2, 0, 1, -1},
    {12, 2, 2, 5, 16, 6, 3, -1},
    {3, 3, 3, 3, 4, 2, 2, -1},
    {5, 4, 4, 5, 63, 7, 6, -1},
    {2024, 1, 5, 2, 8, 1, 1, -1},
    {99, 2, 6, 4, 2, 4, 4, -1},
    {42, 4, 1, 3, 0, 0, 0, -1},
    {8, 3, 6, 5, 20, 3, 5, 1},
    {17, 2, 1, 4, 6, 2, 2, -1},
    {23, 3, 5, 5, 2, 0, 3, -1},
    // Rarer paths: a guard loop that reaches its second runner, a second gag at depth 4, a
    // one-weapon offer that fails its rule, a depth-2 front door.
    {289, 3, 3, 4, 29, 1, 4, -1},
    {15, 0, 2, 4, 9, 3, 1, -1},
    {42, 1, 3, 3, 24, 6, 4, -1},
    {15, 1, 2, 5, 9, 3, 2, -1},
    {43, 4, 4, 2, 25, 7, 0, -1},
};

// The known hashes of those plans, in the same order: the one place to update when generation is
// changed on purpose (the failure prints the new list).
const std::uint64_t GeneratedHashes[] = {
    5040043308031578493ull, 8661894882672277680ull,  13878894029432014865ull, 3337568469071429634ull,
    6128133930327784642ull, 13289591964584558766ull, 18036711478519787264ull, 6790905027664341255ull,
    6425407915153267911ull, 4518731514726895476ull,  17606450312492129266ull, 2609196060262681670ull,
    8747290758247537649ull, 8915579632143224942ull,  253793267295671021ull,   10930583494181213261ull,
};
} // namespace

TEST(Determinism, GeneratedPlansArePinned)
{
    // Adding a case without its hash, or the reverse, stops the build instead of reading past the
    // shorter list.
    static_assert(std::size(Generated) == std::size(GeneratedHashes));
    std::string Now;
    bool bSame = true;
    for (size_t I = 0; I < std::size(Generated); ++I)
    {
        const FGenerated& G = Generated[I];
        FRBLGenParams P;
        P.seed = G.Seed;
        P.location = G.Location;
        P.theme = static_cast<ERBLTheme>(G.Theme);
        P.depth = G.Depth;
        P.heat = G.Heat;
        P.unlocks = G.Unlocks;
        P.runLevel = G.RunLevel;
        P.shape = G.Shape;
        FRBLLocationPlan Plan;
        std::vector<std::string> Reported;
        RBLGeneratePlan(Plan, P, &Reported);
        // The first report is read only when there is one, since front() on an empty vector is
        // undefined.
        EXPECT_TRUE(Reported.empty()) << "case " << I << ": " << (Reported.empty() ? "" : Reported.front());
        const std::uint64_t Hash = HashText(RBLTestDumpPlan(Plan));
        // Differences are gathered instead of ending the loop, so Now always holds the complete
        // list.
        bSame = bSame && Hash == GeneratedHashes[I];
        // Four hashes go on a line, with a break before cases 0, 4, 8 and 12, in the same form as
        // the array above so the output can be pasted in. The cast is needed because uint64_t may
        // be unsigned long, which doesn't match %llu.
        Now += FStringUtil::Printf("%s%lluull,", I % 4 == 0 ? "\n    " : " ", static_cast<unsigned long long>(Hash));
    }
    EXPECT_TRUE(bSame) << "generated plans changed; if that is meant, the hashes are now:" << Now;
}
