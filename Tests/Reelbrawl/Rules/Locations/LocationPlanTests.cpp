/*
 * Pins down the plan's data types and the small functions that read them, using hand-made actors
 * and steps instead of generated plans. The defaults come first, because code that fills in only
 * some fields relies on the rest. The other tests cover how a step rounds its target, how steps
 * find their actors by name, how answers are priced from those actors, where doorways lie and who
 * counts as cast.
 */
#include "Locations/RBLGenParams.h"
#include "Locations/RBLLocationPlan.h"

#include <gtest/gtest.h>

namespace
{
// Fields other than type and name keep their defaults, so the result is neither a civilian nor a
// challenger until a test says so.
FRBLPlanActor MakeActor(ERBLPlanActorType Type, const char* Name)
{
    FRBLPlanActor Actor;
    Actor.type = Type;
    Actor.name = Name;
    return Actor;
}
} // namespace

TEST(LocationPlan, Defaults)
{
    const FRBLPlanActor Actor;
    EXPECT_EQ(Actor.type, ERBLPlanActorType::Prop);
    EXPECT_EQ(Actor.size, FVector(100, 100, 100));
    EXPECT_TRUE(Actor.breakable);
    EXPECT_EQ(Actor.breakHealth, 3);
    EXPECT_EQ(Actor.entrance, -1);
    EXPECT_EQ(Actor.enterAfter, -1);
    EXPECT_EQ(Actor.health, 2);
    EXPECT_EQ(Actor.scale, 100);
    EXPECT_EQ(Actor.firstShot, 10);
    EXPECT_EQ(Actor.burst, 15);
    EXPECT_EQ(Actor.shots, 1);
    EXPECT_EQ(Actor.aimError, 18);
    EXPECT_EQ(Actor.range, 2600);
    EXPECT_EQ(Actor.weapon, ERBLWeapon::None);

    const FRBLPlanSetup Setup;
    // Compared by number, so a change to the enum that shifts the value of this default is noticed
    // here.
    EXPECT_EQ(static_cast<int>(Setup.second), 16);
    EXPECT_EQ(Setup.film, 60);
    EXPECT_EQ(Setup.shape, ERBLSetShape::Room);

    const FRBLPlanEntrance Entrance;
    EXPECT_EQ(Entrance.width, 170);
    EXPECT_EQ(Entrance.height, 230);

    const FRBLPlanPiece Piece;
    EXPECT_EQ(Piece.size, FVector(100, 100, 100));
    EXPECT_TRUE(Piece.collide);
    EXPECT_TRUE(Piece.lane);

    const FRBLPlanStep Step;
    EXPECT_EQ(Step.verb, ERBLEditVerb::None);
    EXPECT_EQ(Step.entrance, -1);

    const FRBLLocationPlan Plan;
    EXPECT_EQ(Plan.depth, 1);
    EXPECT_EQ(Plan.sunIntensity, 120);
    EXPECT_EQ(Plan.skyIntensity, 80);
    EXPECT_EQ(Plan.sunYaw, 20);
    EXPECT_EQ(Plan.sunPitch, -62);
    EXPECT_EQ(Plan.projectilePool, 48);
    EXPECT_EQ(Plan.sun.A, 1.0f);

    const FRBLGenParams Params;
    EXPECT_EQ(Params.seed, 1);
    EXPECT_EQ(Params.depth, 1);
    EXPECT_EQ(Params.shape, -1);
}

TEST(LocationPlan, StepRoundsToTenCentimetres)
{
    struct FCase
    {
        double In, Out;
    };
    // Halves go up, towards positive infinity, and not away from zero: 15 gives 20 but -15 gives
    // -10, and -5 gives 0. This matches floor((x + 5) / 10) * 10, where 1234.9 becomes 1230.
    const FCase Cases[] = {{15, 20}, {-15, -10}, {5, 10}, {-5, 0}, {14, 10}, {-14, -10}, {1234.9, 1230}, {0, 0}};
    for (const FCase& Case : Cases)
    {
        // Only the target position is rounded; yaw and entrance pass through unchanged.
        const FRBLPlanStep Step(ERBLEditVerb::Move, "A", FVector(Case.In, Case.In, Case.In), 90, 2);
        EXPECT_EQ(Step.to, FVector(Case.Out, Case.Out, Case.Out)) << Case.In;
        EXPECT_EQ(Step.toYaw, 90);
        EXPECT_EQ(Step.entrance, 2);
    }
}

TEST(LocationPlan, FindStepActorIgnoresCase)
{
    std::vector<FRBLPlanActor> Actors = {MakeActor(ERBLPlanActorType::Cast, "Gen_L1_S1_Goon_01"),
                                         MakeActor(ERBLPlanActorType::Prop, "gen_l1_s1_skip_01"),
                                         MakeActor(ERBLPlanActorType::Barrel, "GEN_L1_S1_SKIP_01"),
                                         MakeActor(ERBLPlanActorType::Prop, "")};
    FRBLPlanStep Step;
    Step.actor = "Gen_L1_S1_Skip_01";
    const FRBLPlanActor* Found = RBLFindStepActor(Actors, Step);
    ASSERT_NE(Found, nullptr);
    // Two actors match when case is ignored, and the first in the list wins. The result points
    // into the vector, so it is good only until the vector is changed.
    EXPECT_EQ(Found, &Actors[1]);
    // An empty name is looked up like any other and finds the actor whose name is empty; it does
    // not stand for "no actor".
    Step.actor = "";
    EXPECT_EQ(RBLFindStepActor(Actors, Step), &Actors[3]);
    Step.actor = "Gen_L1_S1_Goon_02";
    EXPECT_EQ(RBLFindStepActor(Actors, Step), nullptr);
}

TEST(LocationPlan, AnswerCost)
{
    FRBLPlanSetup Setup;
    Setup.actors = {MakeActor(ERBLPlanActorType::Prop, "Skip"), MakeActor(ERBLPlanActorType::Barrel, "Barrel"),
                    MakeActor(ERBLPlanActorType::Cast, "Goon")};
    const FVector To(100, 0, 0);
    struct FCase
    {
        const char* Name;
        std::vector<FRBLPlanStep> Steps;
        int Cost;
    };
    // The cost counts changed actors, not steps: two moves of Skip count once, and the cut of Goon
    // makes 2. A later Block on the same prop adds nothing, even in different case. Moving a
    // barrel or an unknown name is free, yet the Restore of "x" costs 1 although no actor has that
    // name.
    const FCase Cases[] = {
        {"two moves of one prop and a cut",
         {FRBLPlanStep(ERBLEditVerb::Move, "Skip", To, 0, -1), FRBLPlanStep(ERBLEditVerb::Move, "SKIP", To, 0, -1),
          FRBLPlanStep(ERBLEditVerb::Cut, "Goon", To, 0, -1)},
         2},
        {"a barrel move is free",
         {FRBLPlanStep(ERBLEditVerb::Move, "Barrel", To, 0, -1), FRBLPlanStep(ERBLEditVerb::Cut, "Goon", To, 0, -1)},
         1},
        {"a missing actor costs nothing",
         {FRBLPlanStep(ERBLEditVerb::Move, "Nobody", To, 0, -1), FRBLPlanStep(ERBLEditVerb::Restore, "x", To, 0, -1)},
         1},
        {"block after move of the same prop",
         {FRBLPlanStep(ERBLEditVerb::Move, "Skip", To, 0, -1), FRBLPlanStep(ERBLEditVerb::Block, "skip", To, 0, 1)},
         1},
        {"none steps", {FRBLPlanStep(ERBLEditVerb::None, "Skip", To, 0, -1)}, 0},
        {"empty", {}, 0},
    };
    for (const FCase& Case : Cases)
    {
        FRBLPlanSolution Answer;
        Answer.steps = Case.Steps;
        EXPECT_EQ(RBLAnswerCost(Setup, Answer), Case.Cost) << Case.Name;
    }
}

TEST(LocationPlan, EntranceGeometry)
{
    struct FCase
    {
        int Yaw, Width;
        float Margin;
        FRBLFloorBox Box;
    };
    // The box reaches 110 from the door in the direction of its yaw and is 10 narrower than the
    // opening on each side, then grows by the margin all round. For yaw 90, width 240 and margin
    // 40, x runs to 120 - 10 + 40 = 150 and y from -40 to 110 + 40 = 150.
    const FCase Cases[] = {
        {0, 170, 0.f, {0.f, -75.f, 110.f, 75.f}},
        {180, 170, 0.f, {-110.f, -75.f, 0.f, 75.f}},
        {90, 240, 40.f, {-150.f, -40.f, 150.f, 150.f}},
        {-90, 140, 0.f, {-60.f, -110.f, 60.f, 0.f}},
    };
    for (const FCase& Case : Cases)
    {
        FRBLPlanEntrance Entrance;
        Entrance.yaw = Case.Yaw;
        Entrance.width = Case.Width;
        EXPECT_EQ(RBLEntranceDoorwayBox(Entrance, Case.Margin), Case.Box) << Case.Yaw;
    }

    FRBLPlanEntrance Door;
    Door.at = FVector(500, -300, 0);
    Door.yaw = 90;
    // The point lies the given distance from the door along its yaw: at 90 degrees, y becomes -300
    // + 45 = -255.
    EXPECT_EQ(RBLEntrancePoint(Door, 45), FVector(500, -255, 0));
    Door.yaw = 180;
    EXPECT_EQ(RBLEntrancePoint(Door, 75), FVector(425, -300, 0));
    Door.yaw = 45;
    // Yaw is not snapped to right angles: at 45 degrees, 100 splits into 70.7107 on each axis,
    // hence the tolerance.
    const FVector Diagonal = RBLEntrancePoint(Door, 100);
    EXPECT_NEAR(Diagonal.X, 500 + 70.7107, 1e-3);
    EXPECT_NEAR(Diagonal.Y, -300 + 70.7107, 1e-3);
}

TEST(LocationPlan, CastCounts)
{
    FRBLLocationPlan Plan;
    Plan.setups.resize(2);
    FRBLPlanActor Goon = MakeActor(ERBLPlanActorType::Cast, "a");
    FRBLPlanActor Civilian = Goon;
    Civilian.civilian = true;
    FRBLPlanActor Challenger = Goon;
    Challenger.challenge = true;
    Plan.setups[0].actors = {Goon, Civilian, Challenger, MakeActor(ERBLPlanActorType::Prop, "p")};
    Plan.setups[1].actors = {Goon, Goon};
    EXPECT_EQ(RBLSetupCastCount(Plan.setups[0], false), 1);
    EXPECT_EQ(RBLSetupCastCount(Plan.setups[0], true), 2);
    // The plan total includes challengers but no civilians or props: 2 from the first setup and 2
    // from the second.
    EXPECT_EQ(RBLPlanCastCount(Plan), 4);
}
