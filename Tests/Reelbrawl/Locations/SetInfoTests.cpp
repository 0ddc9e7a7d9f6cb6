/*
 * Checks ARBLSetInfo as a class known to the registry: its parent, its default values and the
 * properties that can be found by name. It then writes a generated plan as text into PlanJson
 * through the property and reads it back, so the writer, the property and the reader have to
 * agree.
 */
#include "Locations/RBLPlanGeneration.h"
#include "Locations/RBLPlanJson.h"
#include "Locations/RBLSetInfo.h"

#include "Core/Json.h"
#include "World/Class.h"

#include <gtest/gtest.h>

TEST(SetInfo, HoldsThePlanAsPropertiesAMapCanSet)
{
    UClass* Class = StaticClass<ARBLSetInfo>();
    ASSERT_NE(Class, nullptr);
    EXPECT_EQ(FClassRegistry::FindClass("RBLSetInfo"), Class);
    EXPECT_TRUE(Class->IsChildOf<AInfo>());

    const ARBLSetInfo* Defaults = Class->GetDefaultObject<ARBLSetInfo>();
    ASSERT_NE(Defaults, nullptr);
    EXPECT_TRUE(Defaults->PlanJson.empty());
    EXPECT_EQ(Defaults->Seed, 0);
    EXPECT_EQ(Defaults->RunSeed, 0);
    EXPECT_TRUE(Defaults->Theme.empty());
    EXPECT_EQ(Defaults->Depth, 1);
    EXPECT_EQ(Defaults->Heat, 0);
    EXPECT_FALSE(Defaults->PrimaryActorTick.bCanEverTick);

    for (const char* Name : {"PlanJson", "Seed", "RunSeed", "Theme", "Depth", "Heat"})
    {
        EXPECT_NE(Class->FindPropertyByName(Name), nullptr) << Name;
    }

    // A level's record read back into the plan it was built from.
    FRBLLocationPlan Plan;
    FRBLGenParams Params;
    Params.seed = 9;
    const std::string Json = RBLPlanToJson(RBLGeneratePlan(Plan, Params));
    ARBLSetInfo Info;
    ASSERT_TRUE(Class->FindPropertyByName("PlanJson")->SetValue(&Info, FJson(Json)));
    FRBLLocationPlan Back;
    ASSERT_TRUE(RBLPlanFromJson(Back, Info.PlanJson));
    // Comparing the rewritten text checks every field the writer puts out without listing them
    // here.
    EXPECT_EQ(RBLPlanToJson(Back), Json);

    // Parsing as JSON is not enough: this record is well formed but is still refused.
    Info.PlanJson = "{\"version\":1,\"theme\":\"Mall\",\"setups\":[]}";
    EXPECT_FALSE(RBLPlanFromJson(Back, Info.PlanJson));
}
