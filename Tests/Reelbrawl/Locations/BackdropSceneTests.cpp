/*
 * Tests how backdrop scenes are read from JSON, chosen for a setup, expanded into mesh instances
 * and built in a level. Small helpers write the scenes file and the plans, so a case controls
 * shape, theme, seed and weight directly. A scene is chosen per setup, its stage is mapped onto a
 * target box, and shell pieces are classified against it by name and position. Generated names
 * carry the setup number, which is how a piece finds its way back to its setup.
 */
#include "KitTestSupport.h"
#include "SetTestFixture.h"

#include "Locations/RBLBackdropScenes.h"
#include "Locations/RBLSceneGeometry.h"
#include "Locations/RBLSeedHash.h"

#include "SceneFlow/RBLConsoleVariables.h"

#include "World/StaticMesh.h"
#include "World/StaticMeshActor.h"
#include "World/StaticMeshComponent.h"

#include "Core/ConsoleManager.h"
#include "Core/StringUtil.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
constexpr const char* Tree = "/Game/RBL/Meshes/Backdrop/SM_RBL_Tree";

// A scenes file of the given scenes (JSON objects) and modules, with the meshes "tree" and "ring".
std::string ScenesFile(const std::string& Scenes, const std::string& Modules = "{}")
{
    // Meshes are given both as a plain path and as an object, and "gone" is there to fail loading.
    // Scenes is a comma-separated run of objects without brackets, Modules a complete object.
    return std::string(R"({"meshes": {"tree": ")") + Tree +
           R"(", "ring": {"mesh": "/Game/RBL/Meshes/Backdrop/SM_RBL_HorizonRing"}, "gone": "/Game/Nowhere/SM_X"},
               "modules": )" +
           Modules + R"(, "scenes": [)" + Scenes + "]}";
}

// Index is stored in the setup itself and need not match its position in the plan, which the
// weighted draw below relies on.
FRBLPlanSetup SetupOfShape(ERBLSetShape Shape, int32_t Index = 0)
{
    FRBLPlanSetup Setup;
    Setup.index = Index;
    Setup.shape = Shape;
    Setup.boundsMin = FVector(0.0, -600.0, 0.0);
    Setup.boundsMax = FVector(1600.0, 600.0, 0.0);
    Setup.extentMax = FVector(5000.0, 4000.0, 0.0);
    return Setup;
}

FRBLLocationPlan PlanOf(ERBLTheme Theme, std::vector<FRBLPlanSetup> Setups, int32_t Seed = 100)
{
    FRBLLocationPlan Plan;
    Plan.theme = Theme;
    Plan.seed = Seed;
    Plan.setups = std::move(Setups);
    return Plan;
}

// No scene gives an empty text, so the string comparisons never receive null. The returned text
// belongs to the scene and lasts only as long as it does.
const char* Chosen(const FRBLLocationPlan& Plan, int32_t Setup = 0)
{
    const FRBLBackdropScene* Scene = RBLChooseBackdropScene(Plan, Plan.setups[static_cast<size_t>(Setup)]);
    return Scene ? Scene->Name.c_str() : "";
}

// The shapes are written in mixed case on purpose of the checks below: "street" must still match
// the Street shape.
const char* const OneStreetScene = R"({"name": "Avenue", "shapes": ["street", "Room"], "pieces": [{"m": "tree"}]})";
} // namespace

using FBackdropScenes = FSetTest;

TEST_F(FBackdropScenes, ScenesOnlyOutOfDoorsAndByTheirShapesAndThemes)
{
    // Two of the five scenes load. The others are dropped: one has no piece left because its mesh
    // is missing, one has a stage just 99 wide, and one has no name.
    FKitContentFolder Folder(
        {{std::string("RBL/Data/BackdropScenes.json"),
          ScenesFile(std::string(OneStreetScene) +
                     R"(, {"name": "Mall Only", "shapes": ["Towers"], "themes": ["Mall"], "pieces": [{"m": "tree"}]},
                        {"name": "No Pieces", "shapes": ["Towers"], "pieces": [{"m": "gone"}]},
                        {"name": "Too Narrow", "shapes": ["Towers"], "stage": [0, 0, 99, 500], "pieces": [{"m": "tree"}]},
                        {"shapes": ["Towers"], "pieces": [{"m": "tree"}]})")}});
    // A street counts as out of doors even in the Office theme, unlike the room further down.
    EXPECT_STREQ(Chosen(PlanOf(ERBLTheme::Office, {SetupOfShape(ERBLSetShape::Street)})), "Avenue");
    EXPECT_STREQ(Chosen(PlanOf(ERBLTheme::Office, {SetupOfShape(ERBLSetShape::Atrium)})), "");
    // A room has a scene only in an open-air theme.
    EXPECT_STREQ(Chosen(PlanOf(ERBLTheme::Office, {SetupOfShape(ERBLSetShape::Room)})), "");
    EXPECT_STREQ(Chosen(PlanOf(ERBLTheme::Highway, {SetupOfShape(ERBLSetShape::Room)})), "Avenue");
    // A scene made for other themes only is never taken; nothing else suits towers.
    EXPECT_STREQ(Chosen(PlanOf(ERBLTheme::Office, {SetupOfShape(ERBLSetShape::Towers)})), "");
    EXPECT_STREQ(Chosen(PlanOf(ERBLTheme::Mall, {SetupOfShape(ERBLSetShape::Towers)})), "Mall Only");
    EXPECT_EQ(RBLGetBackdropScenes().size(), 2u);
    EXPECT_EQ(RBLGetBackdropMeshes().size(), 2u); // "gone" does not load
}

TEST_F(FBackdropScenes, WeightedDrawAndForcedNames)
{
    // A negative weight counts as nothing, so the total for streets is 1 + 3 = 4 and "Never"
    // cannot be drawn.
    FKitContentFolder Folder(
        {{std::string("RBL/Data/BackdropScenes.json"),
          ScenesFile(R"({"name": "Light", "shapes": ["Street"], "weight": 1, "pieces": [{"m": "tree"}]},
                        {"name": "Heavy", "shapes": ["Street"], "weight": 3, "pieces": [{"m": "tree"}]},
                        {"name": "Never", "shapes": ["Street"], "weight": -2, "pieces": [{"m": "tree"}]},
                        {"name": "Themed", "shapes": ["Rooftops"], "themes": ["Office"], "pieces": [{"m": "tree"}]},
                        {"name": "General", "shapes": ["Rooftops"], "pieces": [{"m": "tree"}]})")}});
    for (int32_t Seed = 1; Seed <= 40; ++Seed)
    {
        const FRBLLocationPlan Plan = PlanOf(ERBLTheme::House, {SetupOfShape(ERBLSetShape::Street, 3)}, Seed);
        // Repeats the draw from the plan's seed and the setup's index, 3, although the setup is at
        // position 0. A fraction of 0.25 gives 1.0 and still means Light; 0.3 gives 1.2 and means
        // Heavy.
        const float F = RBLMakeStream(static_cast<uint32_t>(Seed), 9100u, 3u).GetFraction();
        EXPECT_STREQ(Chosen(Plan), F * 4.f <= 1.f ? "Light" : "Heavy") << Seed;
    }
    // A themed scene wins over a general one.
    EXPECT_STREQ(Chosen(PlanOf(ERBLTheme::Office, {SetupOfShape(ERBLSetShape::Rooftops)})), "Themed");
    // The themed scene lists Office alone, so Mall is left with the general one.
    EXPECT_STREQ(Chosen(PlanOf(ERBLTheme::Mall, {SetupOfShape(ERBLSetShape::Rooftops)})), "General");

    // The console variable names a scene in any case, whatever its weight, for the shapes it suits.
    FConsoleManager::Get().Find(RBLCVar::Scene)->SetString("never");
    // The name is matched without regard to case and beats the weight of -2. Rooftops are not
    // among that scene's shapes, so there the usual choice goes on.
    EXPECT_STREQ(Chosen(PlanOf(ERBLTheme::House, {SetupOfShape(ERBLSetShape::Street)})), "Never");
    EXPECT_STREQ(Chosen(PlanOf(ERBLTheme::Mall, {SetupOfShape(ERBLSetShape::Rooftops)})), "General");
    // The console manager is shared, so the name is cleared here. The checks above are EXPECTs,
    // which do not leave the test early, so this line is reached even when one fails.
    FConsoleManager::Get().Find(RBLCVar::Scene)->SetString("");
}

TEST_F(FBackdropScenes, PiecesStretchInsideTheStageAndKeepTheirDistanceBeyond)
{
    // The pieces cover, in order, a point outside the stage, a raised and scaled one, a count
    // above the limit, a count of zero, and a module that contains itself under a name in another
    // case.
    FKitContentFolder Folder(
        {{std::string("RBL/Data/BackdropScenes.json"),
          ScenesFile(R"({"name": "Grid", "shapes": ["Street"], "stage": [-500, -500, 500, 500], "pieces": [
                         {"m": "tree", "p": [600, 0]},
                         {"m": "tree", "p": [0, -250, 10], "s": 2},
                         {"m": "tree", "p": [-500, 0], "n": 500, "step": [1, 0, 0]},
                         {"m": "tree", "p": [0, 0], "n": 0, "fit": "x", "s": [1, 1, 3]},
                         {"module": "Self", "p": [0, 0]}]})",
                     R"({"Self": [{"m": "tree", "p": [10, 0]}, {"module": "self", "p": [100, 0], "r": 90}]})")}});
    ASSERT_EQ(RBLGetBackdropScenes().size(), 1u);
    const FRBLBackdropScene& Scene = RBLGetBackdropScenes().front();
    std::vector<FRBLBackdropInstance> Out;
    // The stage (1000 wide) stretched onto a target 3000 by 2000.
    RBLExpandBackdropScene(Scene, FBox2D(FVector2D(0.0, -1000.0), FVector2D(3000.0, 1000.0)), 50.f, Out);
    // A count of 500 is cut to 200, a count of 0 still gives one copy, and the module gives five,
    // 208 in all. The test stops here on a mismatch because the fixed indices below reach 207.
    ASSERT_EQ(Out.size(), 1u + 1u + 200u + 1u + 5u);
    EXPECT_TRUE(Out[0].Position.Equals(FVector(3100.0, 0.0, 50.0), 1e-6)); // 100 beyond the stage, 100 beyond
    // The stage stretches by 3 in x and 2 in y: x 0 is the middle, 1500, and y -250 becomes -500.
    // Height is not stretched, just added to the base: 50 + 10 = 60.
    EXPECT_TRUE(Out[1].Position.Equals(FVector(1500.0, -500.0, 60.0), 1e-6));
    EXPECT_EQ(Out[1].Scale, FVector(2.0));
    EXPECT_TRUE(Out[2].Position.Equals(FVector(0.0, 0.0, 50.0), 1e-6));
    // The last of the 200 copies is 199 steps along, at -500 + 199 = -301 on the stage, which is
    // 199 * 3 = 597 from the target's left edge.
    EXPECT_NEAR(Out[201].Position.X, 597.0, 1e-6);
    // Fit "x" stretches the mesh's x scale by the stage's stretch (3).
    EXPECT_EQ(Out[202].Scale, FVector(3.0, 1.0, 3.0));
    // A module that places itself expands five levels deep, each turned by its parent.
    EXPECT_TRUE(Out[203].Position.Equals(FVector(1510.0, 0.0, 50.0), 1e-6));
    // Only the module's anchor is stretched, not the offsets inside it: the first tree is at 1500
    // + 10. The nested copy starts 100 further on and is turned by 90, so its tree's offset (10,
    // 0) becomes (0, 10).
    EXPECT_TRUE(Out[204].Position.Equals(FVector(1600.0, 10.0, 50.0), 1e-6));
    EXPECT_FLOAT_EQ(Out[204].Yaw, 90.f);
    // The fifth level has turned four times by 90, and the yaw is kept as 360 instead of being
    // wrapped to 0.
    EXPECT_FLOAT_EQ(Out[207].Yaw, 360.f);
}

TEST_F(FBackdropScenes, ASceneBeyondTheInstanceCapIsRefusedAsBadKitData)
{
    // Three nested modules of 200 copies each: eight million instances.
    FKitContentFolder Folder(
        {{std::string("RBL/Data/BackdropScenes.json"),
          ScenesFile(std::string(OneStreetScene) +
                         R"(, {"name": "Forest", "shapes": ["Street"], "pieces": [{"module": "A", "n": 200}]})",
                     R"({"A": [{"module": "B", "n": 200}], "B": [{"m": "tree", "n": 200}]})")}});
    // The oversized scene is left out as a whole rather than cut short, while the good scene
    // beside it still loads.
    ASSERT_EQ(RBLGetBackdropScenes().size(), 1u);
    EXPECT_EQ(RBLGetBackdropScenes().front().Name, "Avenue");
    ASSERT_EQ(RBLGetBackdropSceneProblems().size(), 1u);
    EXPECT_EQ(RBLGetBackdropSceneProblems().front(), "backdrop scene Forest expands to more than 20000 instances");
}

TEST(SetupNames, SetupIndexFromGeneratedNames)
{
    struct FCase
    {
        const char* Name;
        int32_t Setup;
    };
    // The result is the setup number minus one. The number needs one to four digits, must not be 0
    // and must be followed by an underscore, after which nothing more is required. The level needs
    // digits as well, and upper and lower case matter. Anything else gives -1.
    const FCase Cases[] = {
        {"Gen_L1_S12_Wall_01", 11}, {"Gen_L1_S12", -1},         {"Gen_L1_S12345_Wall", -1}, {"gen_L1_S2_Wall", -1},
        {"Gen_L10_S3_", 2},         {"Gen_L_S3_Wall", -1},      {"Gen_L1_S_Wall", -1},      {"Gen_L1_s3_Wall", -1},
        {"Gen_L1_S1234_X", 1233},   {"Gen_L1_Backdrop_01", -1}, {"Gen_L1_S0_Wall", -1},     {"Gen_S1_", -1},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(RBLSetupIndexFromName(Case.Name), Case.Setup) << Case.Name;
    }
}

TEST_F(FBackdropScenes, ScenesReplaceGroundCityAndHideTheStreet)
{
    FKitContentFolder Folder(
        {{std::string("RBL/Data/BackdropScenes.json"),
          ScenesFile(
              R"({"name": "Towers", "shapes": ["Towers", "Street"], "ground": {"material": "MI_RBL_Grass", "z": -10},
                         "horizon": [{"meshes": ["ring"], "radius": 99000}], "pieces": [{"m": "tree"}]})")}});
    // The towers are S1 in generated names and the room is S2, since names count from 1 and
    // indices from 0.
    FRBLLocationPlan Plan =
        PlanOf(ERBLTheme::Office, {SetupOfShape(ERBLSetShape::Towers), SetupOfShape(ERBLSetShape::Room, 1)});
    // Name and position are enough for the classification cases; the other fields keep their
    // defaults.
    auto Piece = [](const char* Name, const FVector& At)
    {
        FRBLPlanPiece P;
        P.name = Name;
        P.at = At;
        return P;
    };
    struct FCase
    {
        FRBLPlanPiece Piece;
        uint8_t Kind;
    };
    // The area of the towers setup reaches y 690 (1690 with the towers' margin) and x 3900.
    const FCase Cases[] = {
        {Piece("Gen_L1_S1_Street_01", FVector(0.0)), 2},
        {Piece("Gen_L1_S1_Ground_01", FVector(0.0)), 1},
        {Piece("Gen_L1_S1_City_01", FVector(1000.0, 1690.0, 0.0)), 0},
        {Piece("Gen_L1_S1_CityRoof_01", FVector(1000.0, 1691.0, 0.0)), 1},
        {Piece("Gen_L1_S1_City_02", FVector(4000.0, 0.0, 0.0)), 1},
        {Piece("Gen_L1_S1_Wall_01", FVector(0.0)), 0},
        {Piece("Gen_L1_S2_Ground_01", FVector(0.0)), 0}, // a room of an indoor theme has no scene
        {Piece("Gen_L1_S9_Ground_01", FVector(0.0)), 0},
    };
    // The y limit itself is still inside: a city piece at 1690 gives 0, a roof at 1691 gives 1.
    // Setup 9 does not exist in the plan, and its piece gets 0 like that of a setup without a
    // scene.
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(RBLClassifyShellPiece(Plan, Case.Piece), Case.Kind) << Case.Piece.name;
    }

    OpenBareLevel();
    // Ground, one tree and one horizon, all from the first setup; the room adds nothing.
    EXPECT_EQ(RBLBuildGeneratedScene(GetWorld(), Plan), 3);
    const AStaticMeshActor* Ground = Cast<AStaticMeshActor>(FindActor("Gen_L1_S1_SceneGround"));
    ASSERT_NE(Ground, nullptr);
    // The scene's "z" sets the top face of the ground, not its centre.
    EXPECT_NEAR(Ground->GetStaticMeshComponent()->GetWorldBounds().Max.Z, -10.0, 1e-3);
    EXPECT_FALSE(Ground->GetStaticMeshComponent()->IsCollisionEnabled());
    ASSERT_NE(FindActor("Gen_L1_S1_Scene_001"), nullptr);
    const AStaticMeshActor* Horizon = Cast<AStaticMeshActor>(FindActor("Gen_L1_S1_SceneHorizon_01"));
    ASSERT_NE(Horizon, nullptr);
    // The ring's farthest side (about 1000 cm from its origin) goes to the radius.
    const FBox Ring = Horizon->GetStaticMeshComponent()->GetStaticMesh()->GetBoundingBox();
    // The mesh need not be centred on its origin, so the four sides are measured from there and
    // the largest wins. With a reach of 1000 the scale is 99000 / 1000 = 99.
    const double Reach = std::max({-Ring.Min.X, Ring.Max.X, -Ring.Min.Y, Ring.Max.Y});
    EXPECT_NEAR(Reach, 1000.0, 1.0);
    EXPECT_NEAR(Horizon->GetActorScale3D().X, 99000.0 / Reach, 1e-6);
    EXPECT_EQ(RBLSetupIndexFromName(Horizon->GetName()), 0);
}
