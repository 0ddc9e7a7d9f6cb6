/*
 * Checks the film crew and roadside props that are spawned around generated plans. A map from
 * piece name to location, taken after a spawn in a fresh bare level, lets two runs be compared
 * exactly and a piece be traced back to its setup. Further cases cover how the crew kit is
 * filtered on loading, what the props are like, the switch that turns the dressing off, and the
 * distance rule for segments.
 */
#include "KitTestSupport.h"
#include "SetTestFixture.h"

#include "Locations/RBLFilmCrew.h"
#include "Locations/RBLPlanGeneration.h"
#include "Locations/RBLSceneGeometry.h"

#include "SetPieces/RBLProp.h"

#include "World/ActorIterator.h"
#include "World/StaticMesh.h"
#include "World/StaticMeshComponent.h"
#include "World/World.h"

#include "Core/StringUtil.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
// Where every crew piece and roadside prop of the world stands, by name.
std::map<std::string, FVector> Dressing(const UWorld* World)
{
    std::map<std::string, FVector> Out;
    for (TActorIterator<AActor> It(World); It; ++It)
    {
        // A crew actor can hold several pieces as mesh components, so each part gets its own key,
        // "actor.component". The key still starts with the actor's name, so the setup index can be
        // read from it. Props are not tagged as crew and are recorded once, by actor location.
        if (std::find(It->Tags.begin(), It->Tags.end(), FName("RBL_Crew")) != It->Tags.end())
        {
            std::vector<UStaticMeshComponent*> Parts;
            It->GetComponents(Parts);
            for (const UStaticMeshComponent* Part : Parts)
            {
                Out[It->GetName() + "." + Part->GetName()] = Part->GetComponentLocation();
            }
        }
        else if (FStringUtil::Contains(It->GetName(), "_Roadside_"))
        {
            Out[It->GetName()] = It->GetActorLocation();
        }
    }
    return Out;
}

} // namespace

using FFilmCrew = FSetTest;

TEST_F(FFilmCrew, SamePlanSameCrewAndEachSetupKeepsItsOwn)
{
    FRBLLocationPlan Plan;
    FRBLGenParams Params = RBLTestParams(17, ERBLTheme::Highway, 3);
    RBLGeneratePlan(Plan, Params);
    // Setup index 2 is changed below, so the plan must really have three setups.
    ASSERT_GE(Plan.setups.size(), 3u);

    OpenBareLevel();
    EXPECT_GT(RBLSpawnCrew(GetWorld(), Plan), 0);
    const std::map<std::string, FVector> First = Dressing(GetWorld());
    ASSERT_FALSE(First.empty());
    OpenBareLevel();
    RBLSpawnCrew(GetWorld(), Plan);
    // The maps are compared whole and without tolerance: the same plan must give the same names at
    // identical positions.
    EXPECT_EQ(Dressing(GetWorld()), First);

    // Moving setup 2's cast can move setup 2's crew, never the others'.
    for (FRBLPlanActor& Actor : Plan.setups[2].actors)
    {
        Actor.at += FVector(0.0, 260.0, 0.0);
    }
    OpenBareLevel();
    RBLSpawnCrew(GetWorld(), Plan);
    for (const auto& [Name, At] : Dressing(GetWorld()))
    {
        // Pieces of setup 2 may have moved and are skipped; the rest must match the first run
        // exactly.
        if (RBLSetupIndexFromName(Name) != 2)
        {
            ASSERT_TRUE(First.count(Name)) << Name;
            EXPECT_EQ(First.at(Name), At) << Name;
        }
    }
    // No crew piece stands within reach of a mark.
    for (const auto& [Name, At] : First)
    {
        // First was taken before the cast was moved, but that loop changed the actors and not the
        // marks, so the distances are still valid.
        const FRBLPlanSetup& Setup = Plan.setups[static_cast<size_t>(RBLSetupIndexFromName(Name))];
        if (!FStringUtil::Contains(Name, "_Roadside_"))
        {
            // Measured on the ground plane from the piece's own origin, so height does not help a
            // piece to pass. Roadside props are exempt.
            EXPECT_GT(FVector::Dist2D(At, Setup.mark), 215.0) << Name;
        }
    }
}

TEST_F(FFilmCrew, KitListsKeepLoadableAndBreakablePieces)
{
    // The lists mix good and bad entries: a mesh that does not load, an entry with no mesh at all,
    // and a roadside piece that cannot break. The text given for "roof" where the others have
    // lists must not make loading fail.
    FKitContentFolder Folder({{std::string("RBL/Data/CrewKit.json"),
                               R"({"crew": {"lights": [{"mesh": "/Game/RBL/Meshes/Crew/SM_RBL_FilmLight", "radius": 0},
                                   {"mesh": "/Game/Nowhere/SM_Gone"}, {"yaw": 3}],
                        "clutter": [{"mesh": "/Game/RBL/Meshes/Crew/SM_RBL_CableReel", "scale": 2}]},
              "roadside": {"Highway": [{"mesh": "/Game/RBL/Meshes/Street/SM_RBL_TrafficCone", "health": 0.2,
                                        "surface": "plastic"},
                                       {"mesh": "/Game/RBL/Meshes/Crew/SM_RBL_CameraCase"}]},
              "street": [], "roof": "none"})"}});
    FRBLCrewKit Kit;
    ASSERT_TRUE(RBLLoadCrewKit(Kit, "Highway"));
    ASSERT_EQ(Kit.Lights.size(), 1u);
    // A radius of 0 that is written in the kit is kept, not replaced by the default.
    EXPECT_FLOAT_EQ(Kit.Lights[0].Radius, 0.f);
    // Only the mesh that failed to load is counted; the entry without a mesh is dropped without
    // adding to the number.
    EXPECT_EQ(Kit.FailedMeshes, 1);
    ASSERT_EQ(Kit.Clutter.size(), 1u);
    // The default radius: half the larger side of the mesh, times its scale.
    const FVector Reel = Kit.Clutter[0].Mesh->GetBoundingBox().GetSize();
    // With scale 2 the half and the scale cancel out: a larger side of 40 would give 20 * 2 = 40,
    // the side itself.
    EXPECT_FLOAT_EQ(Kit.Clutter[0].Radius, static_cast<float>(std::max(Reel.X, Reel.Y)));
    ASSERT_EQ(Kit.Roadside.size(), 1u);
    EXPECT_EQ(Kit.NotBreakable, 1);
    // A health of 0.2 comes out as 1, so the prop does not start with none.
    EXPECT_EQ(Kit.Roadside[0].Health, 1);
    EXPECT_EQ(Kit.Roadside[0].Surface, 2);
    EXPECT_TRUE(Kit.Roadside[0].bBreakable);
    // Clutter alone makes no usable kit.
    FKitContentFolder ClutterOnly({{std::string("RBL/Data/CrewKit.json"),
                                    R"({"crew": {"clutter": [{"mesh": "/Game/RBL/Meshes/Crew/SM_RBL_CableReel"}]}})"}});
    EXPECT_FALSE(RBLLoadCrewKit(Kit, "Highway"));
}

TEST_F(FFilmCrew, RoadsidePropsAreBreakableSetPiecesOfTheirSetup)
{
    FRBLLocationPlan Plan;
    RBLGeneratePlan(Plan, RBLTestParams(23, ERBLTheme::Office, 2, static_cast<int32_t>(ERBLSetShape::Street)));
    OpenBareLevel();
    RBLSpawnCrew(GetWorld(), Plan);
    int32_t Props = 0;
    for (TActorIterator<ARBLProp> It(GetWorld()); It; ++It)
    {
        ++Props;
        EXPECT_TRUE(FStringUtil::Contains(It->GetName(), "_Roadside_")) << It->GetName();
        EXPECT_TRUE(It->bBreakable);
        EXPECT_FALSE(It->bCuttable);
        // The index stored in the prop must agree with the one in its name, since both are used to
        // tell which setup it belongs to.
        EXPECT_EQ(It->SetupIndex, RBLSetupIndexFromName(It->GetName()));
        EXPECT_FALSE(It->DisplayName.empty());
    }
    // Without this check a level with no props would pass, as the loop would never run.
    EXPECT_GT(Props, 0);
}

class FNoCrew : public FSetTest
{
protected:
    std::string GetCommandLine() const override { return "-RBLNoLogos -RBLNoCrew"; }
};

TEST_F(FNoCrew, SwitchLeavesTheSetUndressed)
{
    FRBLLocationPlan Plan;
    // The same parameters give a crew in the first test, so the zero below is due to the switch.
    RBLGeneratePlan(Plan, RBLTestParams(17, ERBLTheme::Highway, 3));
    OpenBareLevel();
    EXPECT_EQ(RBLSpawnCrew(GetWorld(), Plan), 0);
    EXPECT_TRUE(Dressing(GetWorld()).empty());
}

TEST(CrewRules, DistanceToASegmentInTheGroundPlane)
{
    // Beside the segment the distance is perpendicular, here 3. Past either end it runs to the
    // nearer end point: (-3, 4) is 5 from the start, and (14, 3) is 4 across and 3 up from (10,
    // 0), again 5.
    EXPECT_FLOAT_EQ(RBLDistanceToSegment2D(FVector2D(5.0, 3.0), FVector2D(0.0, 0.0), FVector2D(10.0, 0.0)), 3.f);
    EXPECT_FLOAT_EQ(RBLDistanceToSegment2D(FVector2D(-3.0, 4.0), FVector2D(0.0, 0.0), FVector2D(10.0, 0.0)), 5.f);
    EXPECT_FLOAT_EQ(RBLDistanceToSegment2D(FVector2D(14.0, 3.0), FVector2D(0.0, 0.0), FVector2D(10.0, 0.0)), 5.f);
    // A segment of 1 cm or less counts as its first point.
    EXPECT_FLOAT_EQ(RBLDistanceToSegment2D(FVector2D(0.0, 4.0), FVector2D(0.0, 0.0), FVector2D(0.9, 0.0)), 4.f);
}
