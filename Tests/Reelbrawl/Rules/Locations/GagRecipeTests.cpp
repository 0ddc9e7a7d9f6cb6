/*
 * Runs single gag recipes on a hand-laid stage and checks what they leave in the plan: actors,
 * doors, lanes, timings and the ordered list of answers. Each test fills an FRecipeSetup, passes
 * it to RunRecipe, and reads the returned FRecipe, which keeps the builder alive together with the
 * answers it produced. One table-driven test covers the default depth across gags and set shapes.
 * The others pin variants, second gags, fallbacks, answer placement and scaling by depth and heat.
 * The expected numbers and notes are exact, so a change to a recipe's tuning or wording has to be
 * matched here.
 */
#include "PlanBuilderFixture.h"

#include "Locations/RBLPlanVocabulary.h"
#include "Player/RBLWeaponNames.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
// One gag recipe run on a hand-laid stage: a roomy set so every placement finds its room.
struct FRecipe
{
    // Held on the heap so the stage keeps its address when a recipe is returned or moved. Actor
    // pointers taken from it must not outlive the recipe.
    std::unique_ptr<FStageBuilder> S;
    std::vector<FRBLPlanSolution> Answers;

    // The unique_ptr does not pass its constness on to the stage, so a const FRecipe still hands
    // out a mutable setup.
    FRBLPlanSetup& Setup() const { return S->Setup(); }
    // Keeps the order in which the recipe added its answers, so comparing against a list of notes
    // checks their order as well as their wording.
    std::vector<std::string> Notes() const
    {
        std::vector<std::string> Out;
        for (const FRBLPlanSolution& Answer : Answers)
        {
            Out.push_back(Answer.note);
        }
        return Out;
    }
    int Count(const char* Role) const { return S->CountActors(Role); }
    // Matches the whole label exactly and returns pointers into the setup's own actors in laying
    // order, so index 0 is the first one laid. An unknown label gives an empty list, which the
    // tests use to prove that something was not laid.
    std::vector<const FRBLPlanActor*> WithLabel(const char* Label) const
    {
        std::vector<const FRBLPlanActor*> Out;
        for (const FRBLPlanActor& Actor : Setup().actors)
        {
            if (Actor.label == Label)
            {
                Out.push_back(&Actor);
            }
        }
        return Out;
    }
};

// The knobs of one run, with defaults that describe a plain depth 3 stage. A test changes just the
// fields it is about, so changing a default here shifts the expected counts in many tests at once.
struct FRecipeSetup
{
    ERBLTheme Theme = ERBLTheme::Warehouse;
    // The threat counts in GagCases hold for this depth. Barricade, for example, lays four runners
    // here, but three at depth 1 and five at depth 4.
    int Depth = 3;
    int Seed = 11;
    int Heat = 0;
    int Unlocks = 0;
    int RunLevel = 0;
    // Forces the variant roll. The roll alone changes nothing: the matching bit in Unlocks must be
    // set too, and the recipe must not run as a second gag.
    bool bVariant = false;
    bool bSecond = false;
    bool bCarLane = false;
    int Length = 1900;
    int Width = 940;
    const char* PlatformLabel = nullptr;           // replaces the template's platform label
    std::function<void(FRBLPlanBuilder&)> Prepare; // runs on the laid stage before the recipe
};

FRecipe RunRecipe(ERBLGag Gag, ERBLSetShape Shape, const FRecipeSetup& C = {})
{
    FRecipe R;
    // The reference S below stays valid after the return, because returning R hands over the
    // pointer and not the stage itself.
    R.S = std::make_unique<FStageBuilder>(C.Theme, C.Depth, C.Seed);
    FStageBuilder& S = *R.S;
    S.Params.heat = C.Heat;
    S.Params.unlocks = C.Unlocks;
    S.Params.runLevel = C.RunLevel;
    S.Params.location = 1;
    S.Plan.location = 1;
    // The plan keeps just the low three bits of the unlocks and the low six of the heat, while
    // Params takes the values as given. A heat of 32 reaches both unchanged; 64 would be 0 in the
    // plan and still 64 in Params.
    S.Plan.unlocks = C.Unlocks & 7;
    S.Plan.heat = C.Heat & 63;
    // Replaces the whole builder, so Params and Plan must be filled before this line, and anything
    // set directly on the builder, such as carLane, variantRoll or the platform label, must come
    // after it or be lost.
    S.B = FRBLPlanBuilder::Init(S.Params, S.Plan, 0);
    S.B.carLane = C.bCarLane;
    const FRBLThemeTemplate& T = *S.B.templateRow;
    // The atrium gets a fixed height of 740 in place of the theme's own.
    const int Height = Shape == ERBLSetShape::Atrium ? 740 : T.height;
    S.BeginSetup(0, Shape, 0, C.Length, C.Width, Height);
    S.Setup().gag = Gag;
    // Written straight into the builder instead of being left to chance, so a test can ask for the
    // variant or rule it out whatever its seed.
    S.B.variantRoll = C.bVariant;
    if (C.PlatformLabel)
    {
        S.B.tmpl.platformLabel = C.PlatformLabel;
    }
    if (C.Prepare)
    {
        // Runs once the setup is open and before the recipe looks for room, so circles and boxes
        // added here count as taken when it places its actors.
        C.Prepare(S.B);
    }
    // Appends the answers to R.Answers and lays the actors into the open setup. The setup's gag
    // may differ afterwards, since a recipe without room can hand over to another one.
    S.B.BuildGag(static_cast<std::uint8_t>(Gag), R.Answers, C.bSecond);
    return R;
}

// Every step of every answer names an actor of the setup, or is a free step on one.
void ExpectStepsNameActors(const FRecipe& R)
{
    for (const FRBLPlanSolution& Answer : R.Answers)
    {
        // An answer without steps would pass the loop below without a single check, so it is ruled
        // out first.
        EXPECT_FALSE(Answer.steps.empty()) << Answer.note;
        // The recipes are expected to leave the stored cost at zero. RBLAnswerCost works the cost
        // out separately from the setup and the answer.
        EXPECT_EQ(Answer.cost, 0) << Answer.note;
        for (const FRBLPlanStep& Step : Answer.steps)
        {
            EXPECT_NE(RBLFindStepActor(R.Setup().actors, Step), nullptr) << Answer.note << " " << Step.actor;
            // Step targets must lie on the 10 unit grid. Negative targets work too: fmod of -130
            // by 10 is -0.0, which compares equal to 0.0.
            EXPECT_EQ(std::fmod(Step.to.X, 10.0), 0.0) << Answer.note;
            EXPECT_EQ(std::fmod(Step.to.Y, 10.0), 0.0) << Answer.note;
        }
    }
}

// One row of the table: what to run, followed by what must come out. The car lane flag comes last
// and has a default, so rows that don't need a lane can leave it out.
struct FGagCase
{
    ERBLGag Gag;
    ERBLSetShape Shape;
    ERBLGag Played; // the setup's gag afterwards (a recipe may hand the setup to its fallback)
    int Threats;
    int Guards;
    std::vector<std::string> Notes;
    bool bCarLane = false;
};

// Shared by the Heavy rows and by tests of recipes that fall back to Heavy. It must stay above
// GagCases, because globals in one source file are initialised from top to bottom and the table
// copies these strings.
const std::vector<std::string> HeavyNotes = {"Cut the armored gunner from the scene",
                                             "Add a barrel and drag it beside him",
                                             "Restore the sniper rifle: three rounds beat armor"};
const std::vector<std::string> FinalStandNotes = {
    "Cut the armored heavy: he never comes through the door",
    "Drag the heavy cover across the front door: the heavy has to go round",
    "Add a barrel in the mouth of the front door", "Restore the gun on the bench",
    "Restore the sniper rifle for the heavy"};

// Played differs from Gag where a recipe gives up its set. SniperDuel in a Room is such a row: it
// must end as Heavy, with one threat, two guards and the Heavy notes, while the same gag on
// Rooftops stays itself with three threats.
const std::vector<FGagCase> GagCases = {
    {ERBLGag::Heavy, ERBLSetShape::Room, ERBLGag::Heavy, 1, 2, HeavyNotes},
    {ERBLGag::Heavy, ERBLSetShape::Towers, ERBLGag::Heavy, 1, 2, HeavyNotes},
    {ERBLGag::Crossfire,
     ERBLSetShape::Room,
     ERBLGag::Crossfire,
     4,
     0,
     {"Walk a gunman into the other side's line of fire: they turn on each other",
      "Add a barrel between the right-hand pair"}},
    {ERBLGag::Barricade,
     ERBLSetShape::Room,
     ERBLGag::Barricade,
     4,
     1,
     {"Drag the heavy cover across their door", "Add a barrel in the mouth of their door"}},
    {ERBLGag::Barricade,
     ERBLSetShape::Street,
     ERBLGag::Barricade,
     4,
     1,
     {"Drag the heavy cover across their door", "Add a barrel in the mouth of their door"}},
    {ERBLGag::PowderTrail,
     ERBLSetShape::Room,
     ERBLGag::PowderTrail,
     3,
     1,
     {"Add a barrel where they all run past", "Drag the heavy cover across their door",
      "Two barrels: one at the door, one where they stop - a chain"}},
    {ERBLGag::EmptyHands,
     ERBLSetShape::Room,
     ERBLGag::EmptyHands,
     3,
     0,
     {"Hit the thug beside you and take his pistol", "Restore the gun on the bench"}},
    {ERBLGag::BehindYou,
     ERBLSetShape::Room,
     ERBLGag::BehindYou,
     1,
     2,
     {"Cut the man behind you", "Add a barrel beside him - and turn round to shoot it",
      "Drag the heavy cover behind your mark"}},
    {ERBLGag::BehindYou,
     ERBLSetShape::Atrium,
     ERBLGag::BehindYou,
     1,
     2,
     {"Cut the man behind you", "Add a barrel beside him - and turn round to shoot it",
      "Drag the heavy cover behind your mark"}},
    {ERBLGag::HighGround,
     ERBLSetShape::Room,
     ERBLGag::HighGround,
     2,
     2,
     {"Restore the scoped rifle", "Cut the sniper with the line of sight"}},
    {ERBLGag::HighGround,
     ERBLSetShape::Atrium,
     ERBLGag::HighGround,
     2,
     2,
     {"Restore the scoped rifle", "Cut the sniper with the line of sight"}},
    {ERBLGag::Bystanders,
     ERBLSetShape::Room,
     ERBLGag::Bystanders,
     2,
     2,
     {"Walk the bystander out of the line of fire", "Walk the gunman out from behind him"}},
    {ERBLGag::DriveBy,
     ERBLSetShape::Room,
     ERBLGag::DriveBy,
     4,
     2,
     {"Add a barrel on the car's route", "Drag the heavy cover into the road: the car stops short",
      "Cut two of the riders: the car arrives half empty"}},
    {ERBLGag::DriveBy,
     ERBLSetShape::Street,
     ERBLGag::DriveBy,
     7,
     2,
     {"Add a barrel in the road where their car comes in: it goes off under it",
      "Drag the heavy cover across their lane: the cars stop at the end of the set",
      "Cut two of the riders: the cars arrive half empty"},
     true},
    {ERBLGag::Glass,
     ERBLSetShape::Room,
     ERBLGag::Glass,
     5,
     0,
     {"Cut the glass they are hiding behind", "Add a barrel on their side of the glass"}},
    {ERBLGag::Chargers,
     ERBLSetShape::Room,
     ERBLGag::Chargers,
     4,
     1,
     {"Restore the weapon on the bench", "Drag the heavy cover across one of their doors",
      "Add a barrel in the mouth of one of their doors"}},
    {ERBLGag::SniperDuel,
     ERBLSetShape::Rooftops,
     ERBLGag::SniperDuel,
     3,
     0,
     {"Cut the rifle with the first shot", "Restore the scoped rifle: a scope without the bolt",
      "Drag the heavy cover in front of your mark: they cannot shoot through it"}},
    {ERBLGag::SniperDuel, ERBLSetShape::Room, ERBLGag::Heavy, 1, 2, HeavyNotes},
    {ERBLGag::TheBoss,
     ERBLSetShape::Room,
     ERBLGag::TheBoss,
     1,
     2,
     {"Restore the sniper rifle: his head counts triple", "Add a barrel and drag it beside the boss: a third of him",
      "Two barrels beside the boss: two thirds of him in one shot", "Cut two of the men he calls for"}},
    {ERBLGag::FinalStand, ERBLSetShape::Room, ERBLGag::FinalStand, 1, 2, FinalStandNotes},
    {ERBLGag::FinalStand, ERBLSetShape::Atrium, ERBLGag::FinalStand, 1, 2, FinalStandNotes},
    {ERBLGag::FistFight,
     ERBLSetShape::Room,
     ERBLGag::FistFight,
     4,
     0,
     {"Meet them with your hands, one at a time", "Cut the last of them: one fewer to fight",
      "Drag the heavy cover across one of their doors: they go round, and arrive later"}},
    {ERBLGag::SwordFight,
     ERBLSetShape::Towers,
     ERBLGag::SwordFight,
     4,
     0,
     {"Take the blade from the bench and meet them with it", "Cut the last of them: one fewer to fight",
      "Drag the heavy cover across one of their doors: they go round, and arrive later"}},
};
} // namespace

TEST(GagRecipes, EveryGagLaysItsThreatsGuardsAndAnswers)
{
    for (const FGagCase& C : GagCases)
    {
        // Added to each message because all rows share the same assertions; without it a failure
        // would not say which gag and shape it came from.
        const std::string Where = std::string(RBLGagName(C.Gag)) + " in " + RBLSetShapeName(C.Shape);
        FRecipeSetup Setup;
        Setup.bCarLane = C.bCarLane;
        const FRecipe R = RunRecipe(C.Gag, C.Shape, Setup);
        EXPECT_EQ(R.Setup().gag, C.Played) << Where;
        EXPECT_EQ(R.Count("threat"), C.Threats) << Where;
        EXPECT_EQ(R.Count("guard"), C.Guards) << Where;
        // Compares the full list in order, so an extra, missing or swapped answer fails as well as
        // a changed word.
        EXPECT_EQ(R.Notes(), C.Notes) << Where;
        ExpectStepsNameActors(R);
        for (const FRBLPlanActor& Actor : R.Setup().actors)
        {
            // The numbers in the prefix count from one: RunRecipe uses location 1 and opens setup
            // 0, and the names carry L2 and S1.
            EXPECT_TRUE(FStringUtil::StartsWith(Actor.name, "Gen_L2_S1_")) << Where << " " << Actor.name;
            if (Actor.type == ERBLPlanActorType::Cast)
            {
                // Zero would mean that a cast member was laid without a seed of its own being
                // drawn.
                EXPECT_NE(Actor.seed, 0) << Where << " " << Actor.name;
            }
        }
    }
}

TEST(GagRecipes, ThreatsOfTheGags)
{
    const FRecipe Heavy = RunRecipe(ERBLGag::Heavy, ERBLSetShape::Room);
    const auto Armored = Heavy.WithLabel("Armored Gunner");
    // ASSERT stops the test here, since the lines below index the list and would read past its end
    // if nobody had been laid.
    ASSERT_EQ(Armored.size(), 1u);
    EXPECT_TRUE(Armored[0]->armored);
    // Three shots to bring him down, which is what the sniper rifle answer promises with its three
    // rounds.
    EXPECT_EQ(Armored[0]->shots, 3);

    const FRecipe Glass = RunRecipe(ERBLGag::Glass, ERBLSetShape::Room);
    const auto Panes = Glass.WithLabel("Glass Partition");
    ASSERT_EQ(Panes.size(), 2u);
    // The two panes stand mirrored about the centre line, the one on the negative side laid first.
    EXPECT_EQ(Panes[0]->at.Y, -130);
    EXPECT_EQ(Panes[1]->at.Y, 130);
    EXPECT_EQ(Panes[0]->breakHealth, 6);
    // The pane can be cut but not dragged, which fits the answer that removes the glass; no answer
    // in the table moves it.
    EXPECT_TRUE(Panes[0]->cuttable);
    EXPECT_FALSE(Panes[0]->movable);

    const FRecipe High = RunRecipe(ERBLGag::HighGround, ERBLSetShape::Room);
    const auto Snipers = High.WithLabel("Gantry Sniper");
    ASSERT_EQ(Snipers.size(), 2u);
    EXPECT_EQ(Snipers[0]->weapon, ERBLWeapon::Sniper);
    EXPECT_EQ(Snipers[0]->at.Z, 270);

    const FRecipe Boss = RunRecipe(ERBLGag::TheBoss, ERBLSetShape::Room);
    const auto Bosses = Boss.WithLabel("The Boss");
    ASSERT_EQ(Bosses.size(), 1u);
    EXPECT_TRUE(Bosses[0]->boss && Bosses[0]->near);
    // The boss can be neither cut nor dragged, so his answers have to work through weapons,
    // barrels or the men he calls.
    EXPECT_FALSE(Bosses[0]->cuttable || Bosses[0]->movable);
    // The wording of the barrel answers leans on this figure: a third of 15 is 5 and two thirds
    // are 10. Change the health and those notes need another look.
    EXPECT_EQ(Bosses[0]->health, 15);
    EXPECT_EQ(Boss.Setup().film, 100);
    EXPECT_EQ(Boss.Setup().waves, 4);
    EXPECT_EQ(Boss.Count("wave"), 5); // five called men below depth 4
}

TEST(GagRecipes, BarricadeRunnersByDepthAndRushJob)
{
    struct FCase
    {
        int Depth, Heat;
        std::vector<int> Delays;
    };
    // Depth sets the number of runners: three at depth 1, four at 2 and 3, five from 4. They come
    // four apart starting at 15. The last row keeps depth 1 but sets heat 8, which cuts the delays
    // to roughly seven tenths: 15, 19 and 23 become 11, 13 and 16.
    const FCase Cases[] = {{1, 0, {15, 19, 23}},         {2, 0, {15, 19, 23, 27}},     {3, 0, {15, 19, 23, 27}},
                           {4, 0, {15, 19, 23, 27, 31}}, {5, 0, {15, 19, 23, 27, 31}}, {1, 8, {11, 13, 16}}};
    for (const FCase& C : Cases)
    {
        FRecipeSetup Setup;
        Setup.Depth = C.Depth;
        Setup.Heat = C.Heat;
        const FRecipe R = RunRecipe(ERBLGag::Barricade, ERBLSetShape::Room, Setup);
        std::vector<int> Delays;
        const FRBLPlanActor* Last = nullptr;
        for (const FRBLPlanActor& Actor : R.Setup().actors)
        {
            if (Actor.role == "threat")
            {
                Delays.push_back(Actor.enterAfter);
                EXPECT_EQ(Actor.entrance, 0);
                // Overwritten on each match, so after the loop it points to the last threat in
                // laying order.
                Last = &Actor;
            }
        }
        EXPECT_EQ(Delays, C.Delays) << C.Depth << " " << C.Heat;
        ASSERT_NE(Last, nullptr);
        EXPECT_EQ(Last->weapon, ERBLWeapon::Pistol); // only the last carries a pistol
        // Relies on the first actor in the setup being the lead runner; laying anything ahead of
        // him would break this line.
        EXPECT_EQ(R.Setup().actors[0].weapon, ERBLWeapon::Rifle);
    }
}

TEST(GagRecipes, BarricadeVariantArmorsThePointMan)
{
    FRecipeSetup Variant;
    Variant.bVariant = true;
    // Bit 2 opens this variant. Bit 4 is the one the Heavy and High Ground variants need.
    Variant.Unlocks = 2;
    const FRecipe R = RunRecipe(ERBLGag::Barricade, ERBLSetShape::Room, Variant);
    EXPECT_EQ(R.Setup().variant, "BATTERING RAM");
    const auto Point = R.WithLabel("Armored Point Man");
    ASSERT_EQ(Point.size(), 1u);
    EXPECT_TRUE(Point[0]->armored);
    EXPECT_EQ(R.Answers.size(), 3u);
    // The variant puts its own answer in front of the two plain ones, which makes three.
    EXPECT_EQ(R.Answers[0].note, "Restore the sniper rifle for the man in armor at the front");
    const auto Rifles = R.WithLabel(RBLWeaponDisplayName(ERBLWeapon::Sniper));
    ASSERT_EQ(Rifles.size(), 1u);
    // The rifle is laid already cut, so that an answer can restore it.
    EXPECT_TRUE(Rifles[0]->startsCut);

    FRecipeSetup BitOnly;
    BitOnly.Unlocks = 2;
    FRecipeSetup RollOnly;
    RollOnly.bVariant = true;
    // Neither half is enough: a run with no settings, one with just the unlock bit and one with
    // just the roll must all give the plain gag, with two answers and no sniper rifle.
    for (const FRecipeSetup& Plain : {FRecipeSetup(), BitOnly, RollOnly})
    {
        const FRecipe P = RunRecipe(ERBLGag::Barricade, ERBLSetShape::Room, Plain);
        EXPECT_TRUE(P.Setup().variant.empty());
        EXPECT_EQ(P.Answers.size(), 2u);
        EXPECT_TRUE(P.WithLabel(RBLWeaponDisplayName(ERBLWeapon::Sniper)).empty());
    }
}

TEST(GagRecipes, VariantsOfHeavyBehindYouHighGroundAndEmptyHands)
{
    FRecipeSetup Four;
    Four.bVariant = true;
    Four.Unlocks = 4;
    const FRecipe Escort = RunRecipe(ERBLGag::Heavy, ERBLSetShape::Room, Four);
    EXPECT_EQ(Escort.Setup().variant, "HEAVY ESCORT");
    EXPECT_EQ(Escort.WithLabel("Armored Escort").size(), 1u);
    EXPECT_EQ(Escort.Notes()[1], "Cut both men in armor from the scene");
    // One cut for each armored man; removing just one would leave the other in the scene.
    EXPECT_EQ(Escort.Answers[1].steps.size(), 2u);

    const FRecipe Three = RunRecipe(ERBLGag::HighGround, ERBLSetShape::Room, Four);
    EXPECT_EQ(Three.Setup().variant, "THREE UP TOP");
    EXPECT_EQ(Three.WithLabel("Gantry Sniper").size(), 3u);

    FRecipeSetup Two;
    Two.bVariant = true;
    Two.Unlocks = 2;
    const FRecipe Back = RunRecipe(ERBLGag::BehindYou, ERBLSetShape::Room, Two);
    EXPECT_EQ(Back.Setup().variant, "BACK SHOOTER");
    const auto Sniper = Back.WithLabel("Sniper Behind You");
    ASSERT_EQ(Sniper.size(), 1u);
    EXPECT_EQ(Sniper[0]->weapon, ERBLWeapon::Sniper);

    const FRecipe Steel = RunRecipe(ERBLGag::EmptyHands, ERBLSetShape::Room, Two);
    EXPECT_EQ(Steel.Setup().variant, "COLD STEEL");
    EXPECT_EQ(Steel.Notes()[1], "Restore the blade on the bench");
    bool bBlade = false;
    for (const FRBLPlanActor& Actor : Steel.Setup().actors)
    {
        // Accepts either blade, because the seed decides between them. The next test checks which
        // one goes with which draw.
        bBlade = bBlade || (Actor.type == ERBLPlanActorType::Pickup &&
                            (Actor.weapon == ERBLWeapon::Katana || Actor.weapon == ERBLWeapon::Bat));
    }
    EXPECT_TRUE(bBlade);
}

TEST(GagRecipes, EmptyHandsDrawsOneFractionForTheBench)
{
    for (const bool bVariant : {false, true})
    {
        FRecipeSetup C;
        C.bVariant = bVariant;
        C.Unlocks = 2;
        FRecipe R = RunRecipe(ERBLGag::EmptyHands, ERBLSetShape::Room, C);
        EXPECT_EQ(R.Answers[0].note, "Hit the thug beside you and take his pistol");
        ASSERT_EQ(R.Answers[0].steps.size(), 1u);
        // A step without an edit verb: the player acts in the scene and changes nothing in the
        // plan, so the answer costs nothing, as the line with RBLAnswerCost confirms.
        EXPECT_EQ(R.Answers[0].steps[0].verb, ERBLEditVerb::None);
        EXPECT_EQ(R.Answers[0].steps[0].actor, R.WithLabel("Thug")[0]->name);
        EXPECT_EQ(RBLAnswerCost(R.Setup(), R.Answers[0]), 0);
        EXPECT_TRUE(R.Setup().noTable);
    }
    // The bench weapon follows the same fraction with or without the variant: Rifle/Bat, Shotgun/Katana.
    for (int Seed = 1; Seed <= 12; ++Seed)
    {
        FRecipeSetup Plain;
        Plain.Seed = Seed;
        FRecipeSetup Steel = Plain;
        Steel.bVariant = true;
        Steel.Unlocks = 2;
        const FRecipe A = RunRecipe(ERBLGag::EmptyHands, ERBLSetShape::Room, Plain);
        const FRecipe B = RunRecipe(ERBLGag::EmptyHands, ERBLSetShape::Room, Steel);
        // Both runs read the last actor, so this holds only while the recipe lays the bench weapon
        // after everything else.
        const ERBLWeapon Gun = A.Setup().actors.back().weapon;
        const ERBLWeapon Blade = B.Setup().actors.back().weapon;
        // Compares two yes-or-no results: a shotgun in the plain run must go with a katana in the
        // variant, and any other gun with any other blade.
        EXPECT_EQ(Gun == ERBLWeapon::Shotgun, Blade == ERBLWeapon::Katana) << Seed;
        // Equal stream states show that the variant draws as many numbers as the plain recipe. One
        // draw more would shift whatever is generated from the stream afterwards.
        EXPECT_EQ(A.S->B.setupStream.GetCurrentSeed(), B.S->B.setupStream.GetCurrentSeed()) << Seed;
    }
}

TEST(GagRecipes, SecondGagsLayLess)
{
    FRecipeSetup Second;
    Second.bSecond = true;
    // The roll and all three unlock bits are on, so the empty variants below can only come from
    // the gag being second.
    Second.bVariant = true;
    Second.Unlocks = 7;

    const FRecipe Heavy = RunRecipe(ERBLGag::Heavy, ERBLSetShape::Room, Second);
    EXPECT_TRUE(Heavy.Setup().variant.empty());
    EXPECT_EQ(Heavy.Count("guard"), 0);
    EXPECT_EQ(Heavy.Notes(), (std::vector<std::string>{"Cut the armored gunner from the scene",
                                                       "Add a barrel and drag it beside him"}));
    for (const FRBLPlanActor& Actor : Heavy.Setup().actors)
    {
        // Without a rifle in the set, the restore answer drops out as well, which leaves two of
        // the three Heavy notes.
        EXPECT_NE(Actor.type, ERBLPlanActorType::Pickup);
    }

    const FRecipe Behind = RunRecipe(ERBLGag::BehindYou, ERBLSetShape::Room, Second);
    EXPECT_TRUE(Behind.Setup().variant.empty());
    EXPECT_EQ(Behind.Count("guard"), 0);
    EXPECT_EQ(Behind.Notes(),
              (std::vector<std::string>{"Cut the man behind you", "Drag the heavy cover behind your mark"}));
    for (const FRBLPlanActor& Actor : Behind.Setup().actors)
    {
        // No barrel is laid, so the barrel answer of the full recipe is missing from the notes
        // above.
        EXPECT_NE(Actor.type, ERBLPlanActorType::Barrel);
        EXPECT_EQ(Actor.entrance, -1); // no door behind for a second gag
    }

    const FRecipe High = RunRecipe(ERBLGag::HighGround, ERBLSetShape::Room, Second);
    EXPECT_TRUE(High.Setup().variant.empty());
    EXPECT_EQ(High.Count("threat"), 1);
    EXPECT_EQ(High.Count("guard"), 0);
}

TEST(GagRecipes, FallbacksHandTheSetupOn)
{
    // The right-hand wall taken up: the spot search answers too far across, and the setup is a Heavy one.
    FRecipeSetup Blocked;
    // The circle sits where the right-hand pair would stand, 570 ahead of the mark and 160 in from
    // the wall, and its radius of 260 reaches past the wall.
    Blocked.Prepare = [](FRBLPlanBuilder& B) { B.AddCircle(FVector(B.mark.X + 570, B.halfWidth - 160, 0), 260); };
    const FRecipe Cross = RunRecipe(ERBLGag::Crossfire, ERBLSetShape::Room, Blocked);
    EXPECT_EQ(Cross.Setup().gag, ERBLGag::Heavy);
    // Neither side may leave men behind: a gunman laid before the recipe gave up would stay in the
    // Heavy setup and spoil its counts.
    EXPECT_TRUE(Cross.WithLabel("Left Gunman").empty());
    EXPECT_TRUE(Cross.WithLabel("Right Gunman").empty());
    EXPECT_EQ(Cross.Notes(), HeavyNotes);

    // Every shield spot lands in a solid box: after eight tries the setup is a Heavy one.
    FRecipeSetup Boxed;
    Boxed.Prepare = [](FRBLPlanBuilder& B)
    {
        // A band 350 deep, from 480 to 830 ahead of the mark and as wide as the set, so moving a
        // shield spot sideways cannot get it clear.
        B.solidBoxes.push_back({static_cast<float>(B.mark.X + 480), static_cast<float>(-B.halfWidth),
                                static_cast<float>(B.mark.X + 830), static_cast<float>(B.halfWidth)});
    };
    const FRecipe Crowd = RunRecipe(ERBLGag::Bystanders, ERBLSetShape::Room, Boxed);
    EXPECT_EQ(Crowd.Setup().gag, ERBLGag::Heavy);
    EXPECT_EQ(Crowd.Count("crowd"), 0);
    EXPECT_TRUE(Crowd.WithLabel("Bystander").empty());
    EXPECT_TRUE(Crowd.WithLabel("Gunman").empty());

    // No platform kit (House): High Ground is Heavy; as a second gag it leaves the setup's gag alone.
    FRecipeSetup House;
    House.Theme = ERBLTheme::House;
    const FRecipe High = RunRecipe(ERBLGag::HighGround, ERBLSetShape::Room, House);
    EXPECT_EQ(High.Setup().gag, ERBLGag::Heavy);
    EXPECT_EQ(High.Notes(), HeavyNotes);
    // Reuses the same House settings, with the second-gag flag as the one difference from the run
    // above.
    House.bSecond = true;
    const FRecipe HighSecond = RunRecipe(ERBLGag::HighGround, ERBLSetShape::Room, House);
    EXPECT_EQ(HighSecond.Setup().gag, ERBLGag::HighGround);
    EXPECT_EQ(HighSecond.Count("guard"), 0);
    // Two answers instead of three, the same number a second Heavy gives, since no rifle is laid
    // for it.
    EXPECT_EQ(HighSecond.Answers.size(), 2u);

    // The boss without room for himself: a final stand with its film and waves.
    FRecipeSetup Full;
    Full.Prepare = [](FRBLPlanBuilder& B)
    {
        // Covers the set from end to end and wall to wall, so no spot for the boss can be found.
        B.solidBoxes.push_back({static_cast<float>(B.minX), static_cast<float>(-B.halfWidth),
                                static_cast<float>(B.maxX), static_cast<float>(B.halfWidth)});
    };
    const FRecipe Boss = RunRecipe(ERBLGag::TheBoss, ERBLSetShape::Room, Full);
    EXPECT_EQ(Boss.Setup().gag, ERBLGag::FinalStand);
    EXPECT_EQ(Boss.Setup().waves, 5);
    // Film follows the waves, 14 for each plus 34: 14 * 5 + 34 = 104. The boss gag has 4 waves and
    // 100 film, so both values show that the final stand's own were used.
    EXPECT_EQ(Boss.Setup().film, 104);
    EXPECT_TRUE(Boss.WithLabel("The Boss").empty());
}

TEST(GagRecipes, HighGroundLabelDropsEveryThe)
{
    struct FCase
    {
        const char* Platform;
        const char* Label;
    };
    // The middle row drops both "the" words whatever their case, but leaves ATHENS whole although
    // those letters occur inside it, so only whole words may go. What remains is lower case with a
    // capital first letter. In the last row the first character is a digit, and no later letter is
    // raised in its place.
    const FCase Cases[] = {
        {"GANTRY", "Gantry Sniper"}, {"THE TOP OF tHe ATHENS", "Top of athens Sniper"}, {"9 LIVES", "9 lives Sniper"}};
    for (const FCase& C : Cases)
    {
        FRecipeSetup Setup;
        Setup.PlatformLabel = C.Platform;
        const FRecipe R = RunRecipe(ERBLGag::HighGround, ERBLSetShape::Room, Setup);
        // Two snipers at the default depth of 3, both with the same label.
        EXPECT_EQ(R.WithLabel(C.Label).size(), 2u) << C.Platform;
    }
}

TEST(GagRecipes, BarrelAnswersKeptWhereTheMarkCanSee)
{
    FRecipe R = RunRecipe(ERBLGag::Heavy, ERBLSetShape::Room);
    FRBLPlanBuilder& B = R.S->B;
    const std::string Barrel = B.AddBarrel();
    ASSERT_FALSE(Barrel.empty());
    // A tall box right in front of the asked spot hides it; the answer moves to a ring point.
    const FVector Asked(B.mark.X + 700, 0, 0);
    // Runs from 400 to 440 ahead of the mark and 40 to either side of the centre line, which
    // blocks the straight view to the asked spot but leaves room to see past it.
    B.tallBoxes.push_back({static_cast<float>(Asked.X - 300), -40.0f, static_cast<float>(Asked.X - 260), 40.0f});
    std::vector<FRBLPlanSolution> List;
    FRBLPlanSolution Answer;
    Answer.note = "Barrel";
    // The barrel must be restored before it is moved, so the position that AddAnswer may change is
    // in steps[1].
    Answer.steps.emplace_back(ERBLEditVerb::Restore, Barrel, FVector(0, 0, 0), 0, -1);
    Answer.steps.emplace_back(ERBLEditVerb::Move, Barrel, Asked, 0, -1);
    B.AddAnswer(List, Answer);
    ASSERT_EQ(List.size(), 1u);
    const FVector To = List[0].steps[1].to;
    EXPECT_NE(To, Asked);
    EXPECT_TRUE(B.IsSeenFromMark(To));
    const double Ring = FVector::Dist2D(To, Asked);
    // Accepts the four ring radii with a margin of 8. Snapping to the 10 unit grid shifts a point
    // by up to 5 on each axis, about 7.1 in all, so a snapped ring point still falls within it.
    EXPECT_TRUE(std::abs(Ring - 70) < 8 || std::abs(Ring - 120) < 8 || std::abs(Ring - 180) < 8 ||
                std::abs(Ring - 240) < 8)
        << Ring;

    // A box hiding every ring point drops the answer; the barrel stays.
    B.tallBoxes.push_back({static_cast<float>(B.mark.X + 100), -2000.0f, static_cast<float>(B.mark.X + 120), 2000.0f});
    // Emptied first, so that an empty list afterwards can only mean that the answer was refused.
    List.clear();
    B.AddAnswer(List, Answer);
    EXPECT_TRUE(List.empty());
    EXPECT_NE(B.FindActor(Barrel), nullptr);
}

TEST(GagRecipes, DriveByStreetCars)
{
    FRecipeSetup C;
    C.Depth = 2;
    // The street version needs the car lane; the room version in the test further down runs
    // without it.
    C.bCarLane = true;
    const FRecipe R = RunRecipe(ERBLGag::DriveBy, ERBLSetShape::Street, C);
    const FRBLPlanBuilder& B = R.S->B;
    std::vector<const FRBLPlanActor*> Cars;
    int Riders = 0;
    for (const FRBLPlanActor& Actor : R.Setup().actors)
    {
        if (Actor.type == ERBLPlanActorType::Car)
        {
            Cars.push_back(&Actor);
        }
        if (Actor.seated)
        {
            ++Riders;
            EXPECT_EQ(Actor.weapon, ERBLWeapon::Pistol);
            EXPECT_EQ(Actor.scale, 92);
            EXPECT_TRUE(Actor.cuttable);
            EXPECT_FALSE(Actor.movable);
        }
    }
    ASSERT_EQ(Cars.size(), 2u);
    EXPECT_EQ(Riders, 4);
    // Cars start 1500 beyond the side wall and drive to the same distance beyond the other, hence
    // 2 * W. With a halfWidth of 470, W would be 1970 and the drive 3940.
    const float W = RBLSnapToGrid(static_cast<float>(B.halfWidth + 1500), 10);
    const float A = RBLSnapToGrid(static_cast<float>(B.mark.X + 480), 10);
    EXPECT_EQ(Cars[0]->at, FVector(A, -W, 0));
    EXPECT_EQ(Cars[0]->yaw, 90);
    EXPECT_EQ(Cars[0]->speed, 900);
    EXPECT_EQ(Cars[0]->enterAfter, 6);
    EXPECT_EQ(Cars[0]->distance, static_cast<int>(2 * W));
    // The second car comes from the opposite side, turned by 180 degrees and shifted 520 along X,
    // so the two pass each other without sharing a track.
    EXPECT_EQ(Cars[1]->at, FVector(A + 520, W, 0));
    EXPECT_EQ(Cars[1]->yaw, -90);
    EXPECT_EQ(Cars[1]->speed, 840);
    EXPECT_EQ(Cars[1]->enterAfter, 20);
    EXPECT_EQ(Cars[1]->distance, static_cast<int>(2 * W));
    EXPECT_NE(Cars[0]->slot, Cars[1]->slot);
    // Steps by 2 and wraps at 6, so the cars never share a value: a first car with 5 gives 1 for
    // the second and 3 for the third.
    EXPECT_EQ(Cars[1]->auxA.Z, std::fmod(Cars[0]->auxA.Z + 2, 6));

    // Depth 5, or HEAVY HITTERS from depth 3: a third car of the third model, 1000 behind the first.
    FRecipeSetup Five;
    Five.Depth = 5;
    Five.bCarLane = true;
    FRecipeSetup Hitters;
    Hitters.Depth = 3;
    // Heat 4 brings the third car at depth 3, where a run without heat would not be deep enough
    // for it.
    Hitters.Heat = 4;
    Hitters.bCarLane = true;
    for (const FRecipeSetup& Third : {Five, Hitters})
    {
        const FRecipe T = RunRecipe(ERBLGag::DriveBy, ERBLSetShape::Street, Third);
        std::vector<const FRBLPlanActor*> Three;
        for (const FRBLPlanActor& Actor : T.Setup().actors)
        {
            if (Actor.type == ERBLPlanActorType::Car)
            {
                Three.push_back(&Actor);
            }
        }
        ASSERT_EQ(Three.size(), 3u);
        EXPECT_EQ(Three[2]->at.X, Three[0]->at.X);
        EXPECT_EQ(Three[2]->at.Y, Three[0]->at.Y - 1000);
        // It starts 1000 further back and drives 1000 further, so it ends at the same point as the
        // first car.
        EXPECT_EQ(Three[2]->distance, Three[0]->distance + 1000);
        EXPECT_EQ(Three[2]->auxA, FVector(520, 1000, std::fmod(Three[0]->auxA.Z + 4, 6)));
        EXPECT_NE(Three[2]->slot, Three[0]->slot);
        EXPECT_NE(Three[2]->slot, Three[1]->slot);
    }
}

TEST(GagRecipes, DriveByRoomCarAndLane)
{
    for (const int Depth : {1, 3})
    {
        FRecipeSetup C;
        C.Depth = Depth;
        const FRecipe R = RunRecipe(ERBLGag::DriveBy, ERBLSetShape::Room, C);
        const FRBLPlanBuilder& B = R.S->B;
        const FRBLPlanActor* Car = nullptr;
        int Riders = 0;
        for (const FRBLPlanActor& Actor : R.Setup().actors)
        {
            // Keeps the last car found; the room version is expected to bring just one.
            Car = Actor.type == ERBLPlanActorType::Car ? &Actor : Car;
            Riders += Actor.seated ? 1 : 0;
        }
        ASSERT_NE(Car, nullptr);
        EXPECT_EQ(Riders, Depth > 2 ? 3 : 2);
        EXPECT_EQ(Car->at.X, B.maxX - 340);
        // Compares the absolute value because the car may come down either side of the set.
        EXPECT_EQ(std::abs(Car->at.Y), RBLSnapToGrid(0.45f * B.halfWidth, 10));
        EXPECT_EQ(Car->yaw, 180);
        // The car drives towards smaller X. Below depth 3 it stops 320 short of the mark; from
        // depth 3 it runs 260 past it, which makes the drive 580 longer from the same start.
        const double Stop = Depth < 3 ? B.mark.X + 320 : B.mark.X - 260;
        EXPECT_EQ(Car->distance, static_cast<int>(Car->at.X - Stop));
        bool bLane = false;
        for (const FRBLLane& Lane : B.lanes)
        {
            // Looks for a lane that matches the car's path exactly, from its start to its stop.
            // Other lanes may exist, so one match is enough.
            bLane = bLane || (Lane.width == 60 && Lane.a == Car->at && Lane.b == FVector(Stop, Car->at.Y, 0));
        }
        EXPECT_TRUE(bLane);
    }
}

TEST(GagRecipes, ChargersDoorsAndBlades)
{
    FRecipeSetup One;
    One.Depth = 1;
    const FRecipe R = RunRecipe(ERBLGag::Chargers, ERBLSetShape::Room, One);
    int FrontDoors = 0;
    for (const FRBLPlanEntrance& Entrance : R.S->Plan.entrances)
    {
        FrontDoors += Entrance.side == ERBLSide::Front ? 1 : 0;
    }
    EXPECT_EQ(FrontDoors, 2);
    const auto Chargers = R.WithLabel("Charger");
    ASSERT_EQ(Chargers.size(), 2u);
    // The two come through different doors, 9 apart in time, so covering one door does not stop
    // both.
    EXPECT_NE(Chargers[0]->entrance, Chargers[1]->entrance);
    EXPECT_EQ(Chargers[0]->weapon, ERBLWeapon::None);
    EXPECT_TRUE(Chargers[0]->closeCombat);
    EXPECT_EQ(Chargers[0]->enterAfter, 10);
    EXPECT_EQ(Chargers[1]->enterAfter, 19);

    for (int Seed = 1; Seed <= 2; ++Seed)
    {
        FRecipeSetup Three;
        Three.Seed = Seed;
        const FRecipe T = RunRecipe(ERBLGag::Chargers, ERBLSetShape::Room, Three);
        // The weapon depends on whether the plan's own seed is odd. The parity is read back from
        // the plan and not from the loop counter, so the expectation holds whatever seed the stage
        // builder stores.
        const bool bOdd = (T.S->Plan.seed & 1) != 0;
        const auto Armed = T.WithLabel(bOdd ? "Slugger" : "Swordsman");
        ASSERT_EQ(Armed.size(), 1u) << Seed;
        EXPECT_EQ(Armed[0]->weapon, bOdd ? ERBLWeapon::Bat : ERBLWeapon::Katana);
        EXPECT_EQ(Armed[0]->enterAfter, 19);
        EXPECT_EQ(Armed[0]->wave, 1);
        // The actor's entrance is used as a position in the plan's list of entrances. The armed
        // man comes from the left side, away from the two front doors.
        EXPECT_EQ(T.S->Plan.entrances[Armed[0]->entrance].side, ERBLSide::Left);
    }
}

TEST(GagRecipes, SniperDuelCountsAndCues)
{
    FRecipeSetup Deep;
    Deep.Depth = 5;
    Deep.RunLevel = 2;
    const FRecipe R = RunRecipe(ERBLGag::SniperDuel, ERBLSetShape::Rooftops, Deep);
    std::vector<int> Shots;
    for (const FRBLPlanActor& Actor : R.Setup().actors)
    {
        if (Actor.label == "Rooftop Sniper")
        {
            Shots.push_back(Actor.firstShot);
            EXPECT_GE(Actor.range, 12000);
            EXPECT_EQ(Actor.aimError, 3);
        }
    }
    // First shots start at 35 and come 25 apart, so the fifth sniper fires at 35 + 4 * 25 = 135.
    EXPECT_EQ(Shots, (std::vector<int>{35, 60, 85, 110, 135}));

    FRecipeSetup Shallow;
    Shallow.Depth = 1;
    Shallow.RunLevel = 1;
    // Two snipers at depth 1, against three at the default depth and five at depth 5. The unnamed
    // recipe lives until the end of this statement, so counting its actors here is fine, but
    // keeping the pointers would not be.
    EXPECT_EQ(RunRecipe(ERBLGag::SniperDuel, ERBLSetShape::Rooftops, Shallow).WithLabel("Rooftop Sniper").size(), 2u);
}

TEST(GagRecipes, TheBossCallsSixFromDepthFour)
{
    FRecipeSetup Four;
    Four.Depth = 4;
    const FRecipe R = RunRecipe(ERBLGag::TheBoss, ERBLSetShape::Room, Four);
    std::vector<const FRBLPlanActor*> Called;
    for (const FRBLPlanActor& Actor : R.Setup().actors)
    {
        // A phase above zero marks the men the boss calls. Their enterAfter of -1 means that no
        // clock time is set for them.
        if (Actor.bossPhase > 0)
        {
            Called.push_back(&Actor);
            EXPECT_EQ(Actor.enterAfter, -1);
            EXPECT_EQ(Actor.role, "wave");
        }
    }
    ASSERT_EQ(Called.size(), 6u);
    EXPECT_TRUE(Called.back()->armored);
    EXPECT_EQ(Called.back()->firstShot, 8);
    EXPECT_EQ(Called.back()->bossPhase, 2);
    const FRBLPlanSolution& Cut = R.Answers.back();
    EXPECT_EQ(Cut.note, "Cut two of the men he calls for");
    ASSERT_EQ(Cut.steps.size(), 2u);
    // The cut names the first two men called, not the armored one at the end of the list.
    EXPECT_EQ(Cut.steps[0].actor, Called[0]->name);
    EXPECT_EQ(Cut.steps[1].actor, Called[1]->name);
}

TEST(GagRecipes, FinalStandWavesAndTheHeavy)
{
    FRecipeSetup Deep;
    Deep.Depth = 5;
    Deep.Heat = 32;
    const FRecipe R = RunRecipe(ERBLGag::FinalStand, ERBLSetShape::Room, Deep);
    EXPECT_EQ(R.Setup().waves, 6);
    // The same sum as for five waves, 14 per wave plus 34, less 15 in this run: 84 + 34 - 15 =
    // 103. The depth 3 run without heat gives the full 104, with nothing taken off.
    EXPECT_EQ(R.Setup().film, 14 * 6 + 34 - 15);
    // Indexed by wave number without a bounds check, so it has to be larger than the highest wave.
    // Eight entries cover 0 to 7 and the run has 6 waves; raise this along with the wave count.
    std::vector<int> PerWave(8, 0);
    const FRBLPlanActor* LastMan = nullptr;
    const FRBLPlanActor* Heavy = nullptr;
    for (const FRBLPlanActor& Actor : R.Setup().actors)
    {
        if (Actor.role == "wave")
        {
            ++PerWave[Actor.wave];
            // Picks the last man of wave 6, whose entry time the heavy's is measured from. The 6
            // must follow the wave count expected above.
            LastMan = Actor.wave == 6 ? &Actor : LastMan;
        }
        if (Actor.label == "Armored Gunner")
        {
            Heavy = &Actor;
        }
    }
    EXPECT_EQ(PerWave[2], 3); // the second wave has three men from depth 4
    EXPECT_EQ(PerWave[6], 1); // the last wave one man, then the heavy
    ASSERT_NE(Heavy, nullptr);
    ASSERT_NE(LastMan, nullptr);
    // The heavy's entrance is checked both as the stored index of the first door and, on the next
    // line, as a position in the list, so the two must agree.
    EXPECT_EQ(Heavy->entrance, R.S->Plan.entrances[0].index);
    EXPECT_EQ(R.S->Plan.entrances[Heavy->entrance].side, ERBLSide::Front);
    EXPECT_EQ(Heavy->enterAfter, LastMan->enterAfter + 12);
    EXPECT_EQ(Heavy->firstShot, 8);
    EXPECT_TRUE(Heavy->armored);
}

TEST(GagRecipes, FistFightInAOneDoorSet)
{
    FRecipeSetup One;
    One.Depth = 1;
    const FRecipe R = RunRecipe(ERBLGag::FistFight, ERBLSetShape::Room, One);
    EXPECT_EQ(R.Notes(), (std::vector<std::string>{"Meet them with your hands, one at a time",
                                                   "Cut the last of them: one fewer to fight"}));
    // With a single door there is no other way round, so the cover answer is left out and the
    // cover prop is not laid either.
    EXPECT_EQ(R.WithLabel(R.S->B.tmpl.coverLabelB).size(), 0u);
    EXPECT_EQ(R.Count("threat"), 3);
    // Fighting by hand edits nothing, so the step carries no verb, like taking the thug's pistol
    // in the empty hands gag.
    EXPECT_EQ(R.Answers[0].steps[0].verb, ERBLEditVerb::None);
}
