/*
 * Calls the editor tool functions directly, with no level open, and checks that loose input is
 * brought into range and that requests which cannot be met give a fixed answer.
 */
#include "Locations/RBLEditorTools.h"
#include "Locations/RBLLocationPlan.h"
#include "Locations/RBLPlanJson.h"

#include "World/PhysicsTypes.h"

#include "Core/StringUtil.h"

#include <gtest/gtest.h>

#include <string>

TEST(EditorTools, PlanFunctionsAndTheNothingDoneAnswers)
{
    const std::string One = URBLEditorTools::GeneratePlanJson(1, "Warehouse", 1, 0);
    ASSERT_FALSE(One.empty());
    EXPECT_TRUE(FStringUtil::StartsWith(One, "{\"version\":1,"));
    EXPECT_EQ(URBLEditorTools::GeneratePlanJson(0, "warehouse", 1, 0), One);
    // Seed -5 becomes 1, theme "0" is Warehouse, depth 0 becomes 1 and heat 64 becomes 0, so the
    // text matches the first plan exactly.
    EXPECT_EQ(URBLEditorTools::GeneratePlanJson(-5, "0", 0, 64), One);

    FRBLLocationPlan Plan;
    ASSERT_TRUE(RBLPlanFromJson(Plan, URBLEditorTools::GeneratePlanJson(7, "MALL", 9, 65)));
    // Depth 9 is capped to 5 and the location follows as 5 - 1 = 4. Heat keeps its low six bits,
    // so 65 becomes 1.
    EXPECT_EQ(Plan.depth, 5);
    EXPECT_EQ(Plan.location, 4);
    EXPECT_EQ(Plan.heat, 1);
    EXPECT_EQ(Plan.theme, ERBLTheme::Mall);
    EXPECT_EQ(Plan.runSeed, 7);

    EXPECT_EQ(URBLEditorTools::GeneratePlanJson(1, "Moon Base", 1, 0), "");
    EXPECT_EQ(URBLEditorTools::ValidatePlan(1, "Moon Base", 1, 0), "unknown theme");
    EXPECT_EQ(URBLEditorTools::ValidatePlan(1, "Warehouse", 1, 0), "");

    EXPECT_EQ(URBLEditorTools::AllowSkeletalCPUAccess(nullptr), -1);
    EXPECT_EQ(URBLEditorTools::FindMeshSupport(nullptr, FVector(1, 2, 3)), -3.4e38f);
    EXPECT_FALSE(URBLEditorTools::BakeSet(1, "Warehouse", 1, "/Game/Maps/Gen"));
    EXPECT_FALSE(URBLEditorTools::CreateGeneratedMap("/Game/Maps/Gen"));
    FHitResult Hit;
    Hit.ImpactPoint = FVector(4, 5, 6);
    EXPECT_EQ(URBLEditorTools::TraceImpactPoint(Hit), FVector(4, 5, 6));
}
