/*
 * Checks how city blocks, skyline rings, ground and horizon are spawned from a JSON kit. The level
 * cases put a kit into a content folder that stays in scope for the test, open a bare level, hand
 * a small street plan to the spawn functions and look the results up by actor name. The hash and
 * piece rules are checked without a level, and a fixture with its own command line covers the
 * switch that disables the kit.
 */
#include "KitTestSupport.h"
#include "SetTestFixture.h"

#include "Locations/RBLBackdropKit.h"

#include "World/ActorIterator.h"
#include "World/StaticMeshActor.h"
#include "World/StaticMeshComponent.h"

#include "Core/StringUtil.h"

#include <gtest/gtest.h>

namespace
{
constexpr const char* Block = "/Game/RBL/Meshes/Backdrop/SM_RBL_City_Block";
constexpr const char* Ring = "/Game/RBL/Meshes/Backdrop/SM_RBL_HorizonRing";

// City and Rings are pasted in as raw JSON, so callers bring their own brackets and quotes, while
// Fit is quoted here. The one theme is "default"; the plans below use Office and still get this
// kit.
std::string Kit(const std::string& City, const std::string& Rings = "[]", const std::string& Fit = "stretch")
{
    return std::string(R"({"themes": {"default": {"city": )") + City + R"(, "ground": "Ground_City", "fit": ")" + Fit +
           R"(", "skyline": )" + Rings + R"(, "horizon": [{"meshes": [")" + Ring + R"("], "radius": 50000}]}}})";
}

// Collision stays off because a colliding piece does not count as a city block, as the rules test
// further down shows.
FRBLPlanPiece CityPiece(const std::string& Name, const char* Slot, const FVector& At, const FVector& Size)
{
    FRBLPlanPiece P;
    P.name = Name;
    P.slot = Slot;
    P.at = At;
    P.size = Size;
    P.collide = false;
    return P;
}

// An open-air plan with one street setup, its mark at the origin, and a city block with its roof.
FRBLLocationPlan StreetPlan(int32_t Seed = 50)
{
    FRBLLocationPlan Plan;
    Plan.seed = Seed;
    Plan.theme = ERBLTheme::Office;
    FRBLPlanSetup Setup;
    Setup.shape = ERBLSetShape::Street;
    Setup.extentMin = FVector(-2000.0, -2000.0, 0.0);
    Setup.extentMax = FVector(2000.0, 2000.0, 0.0);
    Plan.setups.push_back(Setup);
    // Order matters: the tests take shell[0] as the block and shell[1] as its roof. The block
    // spans z 600 - 600 = 0 to 1200, and the roof, 10 thick around 1205, rests on top of it.
    Plan.shell.push_back(
        CityPiece("Gen_L1_S1_City_01", "City_Block", FVector(0.0, 2000.0, 600.0), FVector(1600.0, 800.0, 1200.0)));
    Plan.shell.push_back(CityPiece("Gen_L1_S1_CityRoof_01", "Slab_Concrete", FVector(0.0, 2000.0, 1205.0),
                                   FVector(1600.0, 800.0, 10.0)));
    return Plan;
}

int32_t CountWithPrefix(const UWorld* World, const std::string& Prefix)
{
    int32_t Count = 0;
    for (TActorIterator<AActor> It(World); It; ++It)
    {
        Count += FStringUtil::StartsWith(It->GetName(), Prefix) ? 1 : 0;
    }
    return Count;
}
} // namespace

using FBackdropKit = FSetTest;

TEST_F(FBackdropKit, BuildingsReplaceCityBlocksAndTheirRoofsGoWithThem)
{
    FKitContentFolder Folder({{std::string("RBL/Data/BackdropKit.json"), Kit(std::string(R"([")") + Block + R"("])")}});
    OpenBareLevel();
    const FRBLLocationPlan Plan = StreetPlan();
    // True means the kit has dealt with the piece, not that an actor was spawned: the roof returns
    // true as well, yet no actor of its name exists afterwards.
    EXPECT_TRUE(RBLSpawnCityBlocks(GetWorld(), Plan, Plan.shell[0]));
    EXPECT_TRUE(RBLSpawnCityBlocks(GetWorld(), Plan, Plan.shell[1]));
    // The building fills the block's box (the stretch fit) and collides with nothing.
    const AStaticMeshActor* Building = Cast<AStaticMeshActor>(FindActor("Gen_L1_S1_City_01"));
    ASSERT_NE(Building, nullptr);
    const FBox Bounds = Building->GetStaticMeshComponent()->GetWorldBounds();
    EXPECT_NEAR(Bounds.Min.Z, 0.0, 0.01);
    EXPECT_NEAR(Bounds.GetSize().Z, 1200.0, 0.01);
    EXPECT_NEAR(Bounds.GetSize().X, 1600.0, 0.5);
    EXPECT_NEAR(Bounds.GetSize().Y, 800.0, 0.5);
    EXPECT_NEAR(Bounds.GetCenter().X, 0.0, 0.5);
    EXPECT_NEAR(Bounds.GetCenter().Y, 2000.0, 0.5);
    EXPECT_FALSE(Building->GetStaticMeshComponent()->IsCollisionEnabled());
    // Its front (the mesh's +x) faces the mark: the block lies along +y from it, so it is turned by -90.
    EXPECT_NEAR(Building->GetActorRotation().Yaw, -90.0, 1e-4);
    EXPECT_EQ(FindActor("Gen_L1_S1_CityRoof_01"), nullptr);
}

TEST_F(FBackdropKit, FarOnlyBuildingsLeaveBlocksAndRoofsToTheShell)
{
    // The list entry is an object here instead of a plain path. With the single building marked
    // far_only nothing can stand in for a near block, so both calls return false.
    FKitContentFolder Folder({{std::string("RBL/Data/BackdropKit.json"),
                               Kit(std::string(R"([{"mesh": ")") + Block + R"(", "far_only": true}])")}});
    OpenBareLevel();
    const FRBLLocationPlan Plan = StreetPlan();
    EXPECT_FALSE(RBLSpawnCityBlocks(GetWorld(), Plan, Plan.shell[0]));
    // The roof of a block no building replaced stays for the set spawner to build.
    EXPECT_FALSE(RBLSpawnCityBlocks(GetWorld(), Plan, Plan.shell[1]));
}

TEST_F(FBackdropKit, SkylineRingsHorizonAndGroundOfAnOpenAirSet)
{
    // Of the three rings one survives: a count of 70 is cut to 64, a count of 0.4 drops its ring,
    // and a ring whose mesh does not load is dropped too.
    FKitContentFolder Folder(
        {{std::string("RBL/Data/BackdropKit.json"),
          Kit(std::string(R"([")") + Block + R"("])",
              std::string(R"([{"pieces": [")") + Block + R"("], "count": 70}, {"pieces": [")" + Block +
                  R"("], "count": 0.4}, {"pieces": ["/Game/Nowhere/SM_X"], "count": 5}])")}});
    OpenBareLevel();
    FRBLLocationPlan Plan = StreetPlan(33);
    ASSERT_NE(RBLGetBackdropKit(Plan), nullptr);
    EXPECT_EQ(RBLGetBackdropKit(Plan)->Skyline.size(), 1u);
    EXPECT_EQ(RBLGetBackdropKit(Plan)->Skyline.front().Count, 64);
    // One ground, 64 ring buildings and one horizon make 66. Buildings and horizon share a running
    // number, so the last building is 64 and the horizon 65.
    EXPECT_EQ(RBLSpawnBackdrop(GetWorld(), Plan), 1 + 64 + 1);
    EXPECT_NE(FindActor("Gen_L1_Backdrop_Ground"), nullptr);
    EXPECT_NE(FindActor("Gen_L1_Backdrop_64"), nullptr);
    const AActor* Horizon = FindActor("Gen_L1_Backdrop_Horizon_65");
    // Three quarter turns are 270 degrees, which NormalizeAxis turns into the -90 expected below.
    ASSERT_NE(Horizon, nullptr);
    // The horizon's yaw steps a quarter turn every eleven seeds: 33 / 11 = 3.
    EXPECT_NEAR(FRotator::NormalizeAxis(Horizon->GetActorRotation().Yaw), -90.0, 1e-4);
    // Ring buildings stand beyond the set's bounds, their bottoms on the ground level.
    for (TActorIterator<AStaticMeshActor> It(GetWorld()); It; ++It)
    {
        // The prefix has 16 characters, so a length of 18 picks the two-digit ring buildings and
        // skips the longer ground and horizon names.
        if (!FStringUtil::StartsWith(It->GetName(), "Gen_L1_Backdrop_") || It->GetName().size() != 18)
        {
            continue;
        }
        const FBox B = It->GetStaticMeshComponent()->GetWorldBounds();
        EXPECT_NEAR(B.Min.Z, 0.0, 0.5) << It->GetName();
        // The extents reach 2000 on both axes, so taking the larger of |x| and |y| asks for at
        // least 1000 of clearance from that square, even for a building off its corner.
        EXPECT_GT(std::max(std::fabs(B.GetCenter().X), std::fabs(B.GetCenter().Y)), 2000.0 + 1000.0) << It->GetName();
    }

    // The same plan in another level gets the same skyline; an indoor set gets none.
    OpenBareLevel();
    Plan.setups.front().shape = ERBLSetShape::Room;
    EXPECT_EQ(RBLSpawnBackdrop(GetWorld(), Plan), 0);
    EXPECT_EQ(CountWithPrefix(GetWorld(), "Gen_L1_Backdrop"), 0);
}

TEST(BackdropKitRules, CityPickHashFollowsTheRoundedCenterAndTheSeed)
{
    // Both points round to (100, -50), so they hash alike; x 101.0 rounds to another centimetre
    // and must differ.
    EXPECT_EQ(RBLCityPickHash(100.4, -50.2, 9), RBLCityPickHash(99.6, -49.9, 9));
    EXPECT_NE(RBLCityPickHash(100.4, -50.2, 9), RBLCityPickHash(100.4, -50.2, 10));
    EXPECT_NE(RBLCityPickHash(100.4, -50.2, 9), RBLCityPickHash(101.0, -50.2, 9));
    // The bottom is at.Z minus half the height, here 30 - 30 = 0, and it must stay below 60. A
    // lower-case slot name is accepted too.
    FRBLPlanPiece Piece = CityPiece("B", "city_glass", FVector(0.0, 0.0, 30.0), FVector(100.0, 100.0, 60.0));
    EXPECT_TRUE(RBLIsCityBlockPiece(Piece));
    Piece.at.Z = 30.1; // its bottom at 0.1 ... still below 60
    EXPECT_TRUE(RBLIsCityBlockPiece(Piece));
    Piece.at.Z = 90.0; // bottom at 60
    EXPECT_FALSE(RBLIsCityBlockPiece(Piece));
    Piece.at.Z = 30.0;
    Piece.collide = true;
    EXPECT_FALSE(RBLIsCityBlockPiece(Piece));
}

class FPlainCity : public FSetTest
{
protected:
    // The switch is read from the command line, so this case needs a fixture of its own.
    std::string GetCommandLine() const override { return "-RBLNoLogos -RBLPlainCity"; }
};

TEST_F(FPlainCity, SwitchTurnsTheWholeKitOff)
{
    FKitContentFolder Folder({{std::string("RBL/Data/BackdropKit.json"), Kit(std::string(R"([")") + Block + R"("])")}});
    OpenBareLevel();
    const FRBLLocationPlan Plan = StreetPlan();
    // The folder holds the same kit that works in the first test, so the null comes from the
    // switch and not from missing data.
    EXPECT_EQ(RBLGetBackdropKit(Plan), nullptr);
    EXPECT_FALSE(RBLSpawnCityBlocks(GetWorld(), Plan, Plan.shell[0]));
    EXPECT_EQ(RBLSpawnBackdrop(GetWorld(), Plan), 0);
}
