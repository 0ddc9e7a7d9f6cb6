/*
 * Builds whole sets from generated plans and compares the resulting level with the plan. The table
 * test runs each theme and shape through BuildPlan, then CheckBuiltSet matches actors, colliders
 * and doorways, using overlap queries and a grid search to prove that entrances can be walked to.
 * Other tests cover hiding setups and building with no kit files, where CheckBuiltSet is used
 * again. Kits and setup visibility are state that outlives a level, so those tests reset or
 * replace it around their work.
 */
#include "KitTestSupport.h"
#include "SetTestFixture.h"

#include "Locations/RBLPlanJson.h"
#include "Locations/RBLPlanVocabulary.h"
#include "Locations/RBLSceneGeometry.h"
#include "Locations/RBLSetInfo.h"
#include "Locations/RBLSetSpawner.h"
#include "Locations/RBLSpawnHelpers.h"

#include "Cast/RBLEnemy.h"
#include "Cast/RBLVehicle.h"
#include "Player/RBLWeaponPickup.h"
#include "SetPieces/RBLBarrel.h"
#include "SetPieces/RBLEntrance.h"
#include "SetPieces/RBLProp.h"
#include "SetPieces/RBLShutDoor.h"

#include "Render/LightActors.h"
#include "Render/SkyLightComponent.h"

#include "World/ActorIterator.h"
#include "World/AssetRegistry.h"
#include "World/PlayerStart.h"
#include "World/StaticMesh.h"
#include "World/StaticMeshActor.h"
#include "World/StaticMeshComponent.h"
#include "World/World.h"

#include "Core/Box2D.h"
#include "Core/MathUtil.h"
#include "Core/Quat.h"
#include "Core/Rotator.h"
#include "Core/StringUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <vector>

namespace
{
// One row of the table test; the four values are handed to RBLTestParams as they are.
struct FSetCase
{
    int32_t Seed;
    ERBLTheme Theme;
    int32_t Depth;
    int32_t Shape; // forced, -1 none
};

// Every theme with every shape, and every theme with the generator's own shapes.
std::vector<FSetCase> SetCases()
{
    std::vector<FSetCase> Cases;
    for (int32_t Theme = 0; Theme < 7; ++Theme)
    {
        for (int32_t Shape = -1; Shape <= 4; ++Shape)
        {
            // The seed steps by 7 per theme while the shape spans six values, so no two cases
            // share one. Theme 2 with shape 4 gives seed 11 + 14 + 4 = 29 and depth 1 + 7 % 5 = 3.
            // The added 1 keeps the remainder from going negative at shape -1, so the depth stays
            // within 1 to 5.
            Cases.push_back(
                {11 + Theme * 7 + Shape, static_cast<ERBLTheme>(Theme), 1 + (Theme + Shape + 1) % 5, Shape});
        }
    }
    return Cases;
}

std::string CaseName(const testing::TestParamInfo<FSetCase>& Info)
{
    // The name lookup is skipped for -1, which is not a shape. GoogleTest needs unique case names,
    // and the seed at the end ensures that.
    const char* Shape = Info.param.Shape < 0 ? "Any" : RBLSetShapeName(Info.param.Shape);
    return FStringUtil::Printf("%s_%s_%d", RBLThemeName(Info.param.Theme), Shape, Info.param.Seed);
}

const char* ExpectedClass(const FRBLPlanActor& Actor)
{
    switch (Actor.type)
    {
    case ERBLPlanActorType::Cast:
        return "RBLEnemy";
    case ERBLPlanActorType::Prop:
        return FStringUtil::StartsWith(Actor.slot, "Shut_", true) ? "RBLShutDoor" : "RBLProp";
    case ERBLPlanActorType::Pickup:
        return "RBLWeaponPickup";
    case ERBLPlanActorType::Barrel:
        return "RBLBarrel";
    case ERBLPlanActorType::Car:
        return "RBLVehicle";
    }
    // A type outside the switch gets an empty name, which no actor's class matches, so the
    // comparison in CheckBuiltSet fails for it.
    return "";
}

template <class T> int32_t CountOf(const UWorld* World)
{
    int32_t Count = 0;
    for (TActorIterator<T> It(World); It; ++It)
    {
        ++Count;
    }
    return Count;
}

// A plain static-mesh actor of the set that blocks at Center within a box of HalfExtent turned by Yaw.
bool ShellBlocks(const UWorld* World, const FVector& Center, const FVector& HalfExtent, double Yaw,
                 std::string* OutName = nullptr)
{
    std::vector<FOverlapResult> Hits;
    World->OverlapMultiByObjectType(Hits, Center, FRotator(0.0, Yaw, 0.0).Quaternion(),
                                    FCollisionObjectQueryParams(FCollisionObjectQueryParams::AllObjects),
                                    FCollisionShape::MakeBox(HalfExtent));
    for (const FOverlapResult& Hit : Hits)
    {
        AActor* Actor = Hit.GetActor();
        // The class is compared exactly instead of cast, so actors of classes derived from
        // AStaticMeshActor do not count as shell.
        if (Actor && Actor->GetClass() == StaticClass<AStaticMeshActor>())
        {
            if (OutName)
            {
                *OutName = Actor->GetName();
            }
            return true;
        }
    }
    return false;
}

// Whether Goal can be walked to from Start on a 25 cm grid inside Area, around the shell's solids.
bool Reachable(const UWorld* World, const FVector& Start, const FVector& Goal, const FBox2D& Area, double Floor)
{
    constexpr double Cell = 25.0;
    // Rounding up keeps the strip left over at the far edge: 1010 cm gives 41 cells, not 40.
    const int32_t Nx = static_cast<int32_t>(std::ceil((Area.Max.X - Area.Min.X) / Cell));
    const int32_t Ny = static_cast<int32_t>(std::ceil((Area.Max.Y - Area.Min.Y) / Cell));
    auto CellOf = [&](const FVector& P)
    {
        // A point outside the area is moved to the nearest edge cell, so the index is always
        // valid, but callers must make the area large enough for the answer to mean anything.
        return std::make_pair(std::clamp(static_cast<int32_t>((P.X - Area.Min.X) / Cell), 0, Nx - 1),
                              std::clamp(static_cast<int32_t>((P.Y - Area.Min.Y) / Cell), 0, Ny - 1));
    };
    std::vector<int8_t> State(static_cast<size_t>(Nx * Ny), -1); // -1 unknown, 0 blocked, 1 open, 2 seen
    // Tests a cell on first use and remembers the answer, so each cell costs at most one overlap
    // query. It is true only for state 1, so cells already queued are turned down just like
    // blocked ones.
    auto Open = [&](int32_t X, int32_t Y)
    {
        int8_t& S = State[static_cast<size_t>(Y * Nx + X)];
        if (S < 0)
        {
            // The probe is 36 cm wide and spans 30 to 190 cm above the floor, so low steps do not
            // block. It is wider than the 25 cm cell, so probes of neighbouring cells overlap by
            // 11 cm and a thin wall between their centres is still hit.
            const FVector Center(Area.Min.X + (X + 0.5) * Cell, Area.Min.Y + (Y + 0.5) * Cell, Floor + 110.0);
            S = ShellBlocks(World, Center, FVector(18.0, 18.0, 80.0), 0.0) ? 0 : 1;
        }
        return S == 1;
    };
    const auto [Sx, Sy] = CellOf(Start);
    const auto [Gx, Gy] = CellOf(Goal);
    std::deque<std::pair<int32_t, int32_t>> Queue;
    Queue.emplace_back(Sx, Sy);
    // The start is taken as open without a probe, so a solid touching the mark's own cell does not
    // end the search at once.
    State[static_cast<size_t>(Sy * Nx + Sx)] = 2;
    while (!Queue.empty())
    {
        const auto [X, Y] = Queue.front();
        Queue.pop_front();
        // Being within one cell of the goal, diagonals included, is enough; the goal's own cell
        // need not be open.
        if (std::abs(X - Gx) <= 1 && std::abs(Y - Gy) <= 1)
        {
            return true;
        }
        // Only straight steps are taken, so the path cannot slip diagonally between two blocked
        // cells.
        for (const auto [Dx, Dy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}})
        {
            const int32_t X2 = X + Dx;
            const int32_t Y2 = Y + Dy;
            // The range checks must come before Open, which indexes the grid without checking.
            if (X2 < 0 || Y2 < 0 || X2 >= Nx || Y2 >= Ny || !Open(X2, Y2))
            {
                continue;
            }
            // Marked when queued rather than when taken out, so a cell reached from two sides
            // enters the queue once and the search ends.
            State[static_cast<size_t>(Y2 * Nx + X2)] = 2;
            Queue.emplace_back(X2, Y2);
        }
    }
    return false;
}

AActor* FindActor(const UWorld* World, const std::string& Name)
{
    for (TActorIterator<AActor> It(World); It; ++It)
    {
        if (It->GetName() == Name)
        {
            return *It;
        }
    }
    return nullptr;
}

// The built set holds the plan: its actors, solids and open, reachable doorways.
void CheckBuiltSet(const UWorld* World, const FRBLLocationPlan& Plan)
{
    // Binds the world to save repeating it. The leading :: is needed because the plain name would
    // mean this variable itself.
    auto FindActor = [World](const std::string& Name) { return ::FindActor(World, Name); };
    // Every setup actor stands under its own name as the class of its type, in its setup.
    std::map<std::string, int32_t> Expected;
    for (const FRBLPlanSetup& Setup : Plan.setups)
    {
        for (const FRBLPlanActor& PlanActor : Setup.actors)
        {
            AActor* Actor = FindActor(PlanActor.name);
            ASSERT_NE(Actor, nullptr) << PlanActor.name;
            EXPECT_EQ(Actor->GetClass()->GetName(), ExpectedClass(PlanActor)) << PlanActor.name;
            const ARBLSceneActor* Piece = Cast<ARBLSceneActor>(Actor);
            ASSERT_NE(Piece, nullptr) << PlanActor.name;
            EXPECT_EQ(Piece->SetupIndex, Setup.index) << PlanActor.name;
            ++Expected[ExpectedClass(PlanActor)];
        }
        // The mark's name counts from one: location 1 and setup 2 look for Gen_L2_S3_Mark.
        EXPECT_NE(
            Cast<APlayerStart>(FindActor(FStringUtil::Printf("Gen_L%d_S%d_Mark", Plan.location + 1, Setup.index + 1))),
            nullptr);
    }
    // The classes of play hold nothing else (props also hold decor, roadside pieces and flights).
    EXPECT_EQ(CountOf<ARBLEnemy>(World), Expected["RBLEnemy"]);
    // Looking up a class the plan never used creates a count of 0, so a stray vehicle in a plan
    // without cars fails here as well.
    EXPECT_EQ(CountOf<ARBLVehicle>(World), Expected["RBLVehicle"]);
    EXPECT_EQ(CountOf<ARBLBarrel>(World), Expected["RBLBarrel"]);
    EXPECT_EQ(CountOf<ARBLShutDoor>(World), Expected["RBLShutDoor"]);
    EXPECT_EQ(CountOf<ARBLWeaponPickup>(World), Expected["RBLWeaponPickup"]);
    EXPECT_EQ(CountOf<APlayerStart>(World), static_cast<int32_t>(Plan.setups.size()));
    EXPECT_EQ(CountOf<ARBLEntrance>(World), static_cast<int32_t>(Plan.entrances.size()));

    // Every solid shell piece is solid where the plan puts it and nowhere beyond (the spawned
    // colliders overlap only as much as the plan's boxes do); pieces that do not collide block nothing.
    for (const FRBLPlanPiece& Piece : Plan.shell)
    {
        // Kind 1 means the piece was left out for a backdrop scene and kind 2 that it may stand
        // but must not be seen. A hidden piece still goes through the collision checks below.
        const uint8_t Kind = RBLClassifyShellPiece(Plan, Piece);
        if (Kind == 1)
        {
            EXPECT_EQ(FindActor(Piece.name), nullptr) << Piece.name << " gave way to a backdrop scene";
            continue;
        }
        AActor* Col = FindActor(Piece.name + "_Col");
        AActor* Visible = FindActor(Piece.name);
        if (Kind == 2 && Visible)
        {
            EXPECT_FALSE(Cast<AStaticMeshActor>(Visible)->GetStaticMeshComponent()->IsVisible())
                << Piece.name << " lies hidden under a backdrop scene";
        }
        // When a separate collider exists it is the one that must match the plan's box; otherwise
        // the visible mesh does both jobs.
        AActor* Solid = Col ? Col : Visible;
        if (!Solid)
        {
            continue; // replaced by a flight or a building, or laid as tiles without a collider
        }
        const UStaticMeshComponent* Component = Cast<AStaticMeshActor>(Solid)->GetStaticMeshComponent();
        if (!Piece.collide)
        {
            EXPECT_FALSE(Component->IsCollisionEnabled()) << Piece.name;
            continue;
        }
        EXPECT_TRUE(Component->IsCollisionEnabled()) << Piece.name;
        // With both present only the collider may block, so the outline of the visible mesh cannot
        // add to the plan's solid.
        if (Col && Visible)
        {
            EXPECT_FALSE(Cast<AStaticMeshActor>(Visible)->GetStaticMeshComponent()->IsCollisionEnabled()) << Piece.name;
        }
        // World bounds lie along the axes, so they equal the piece's box only at quarter turns; at
        // 45 degrees they would be larger than the piece.
        if (Piece.yaw % 90 == 0)
        {
            // A quarter turn swaps length and depth: a 400 by 20 piece at yaw 90 has half extents
            // of 10 and 200. The absolute value lets -90 count as turned, too.
            const bool bTurned = std::abs(Piece.yaw % 180) == 90;
            const FVector Half(bTurned ? Piece.size.Y * 0.5 : Piece.size.X * 0.5,
                               bTurned ? Piece.size.X * 0.5 : Piece.size.Y * 0.5, Piece.size.Z * 0.5);
            const FBox Built = Component->GetWorldBounds();
            EXPECT_TRUE(Built.Equals(FBox(Piece.at - Half, Piece.at + Half), 1.0)) << Piece.name;
        }
    }

    // Every entrance on a floor has its doorway open, and the mark can walk to it.
    for (const FRBLPlanEntrance& Entrance : Plan.entrances)
    {
        const FRBLPlanSetup& Setup = Plan.setups[static_cast<size_t>(Entrance.setup)];
        // Entrances from above or more than 50 cm off the mark's height are skipped, since the
        // search below stays on one floor.
        if (Entrance.side == ERBLSide::Above || std::fabs(Entrance.at.Z - Setup.mark.Z) > 50.0)
        {
            continue;
        }
        // Open to a man walking in: 20 cm in from each post, from the floor to a head's height.
        std::string Blocker;
        // For a 230 cm high entrance the top is 210, so the box is centred 115 cm up with a half
        // height of 95 and covers 20 to 210. Starting at 20 keeps the floor itself out of the
        // test.
        const double Top = std::min(Entrance.height - 20.0, 210.0);
        const FVector Doorway = Entrance.at + FVector(0.0, 0.0, (20.0 + Top) * 0.5);
        EXPECT_FALSE(ShellBlocks(World, Doorway, FVector(8.0, Entrance.width * 0.5 - 20.0, (Top - 20.0) * 0.5),
                                 Entrance.yaw, &Blocker))
            << Entrance.label << " of setup " << Entrance.setup << " is shut by " << Blocker;
        // The margin of 300 cm lets the path run a little outside the setup's bounds.
        FBox2D Area(FVector2D(Setup.boundsMin.X - 300.0, Setup.boundsMin.Y - 300.0),
                    FVector2D(Setup.boundsMax.X + 300.0, Setup.boundsMax.Y + 300.0));
        const FVector Inside = RBLEntrancePoint(Entrance, 45.f);
        // Grows the area to take in the goal when it lies beyond the margin; otherwise Reachable
        // would clamp it to an edge cell and search for the wrong place.
        Area += FVector2D(Inside.X, Inside.Y);
        EXPECT_TRUE(Reachable(World, Setup.mark, Inside, Area, Setup.mark.Z))
            << Entrance.label << " of setup " << Entrance.setup << " cannot be reached from the mark";
    }
}

class FSetBuildTable : public FSetTest, public testing::WithParamInterface<FSetCase>
{
};

TEST_P(FSetBuildTable, PlanBuildsIntoAPlayableSet)
{
    OpenBareLevel();
    FRBLLocationPlan Plan;
    const FSetCase& Case = GetParam();
    ARBLSetInfo* Info = BuildPlan(RBLTestParams(Case.Seed, Case.Theme, Case.Depth, Case.Shape), Plan);
    ASSERT_NE(Info, nullptr);
    EXPECT_EQ(Info->GetName(), "Gen_SetInfo");
    FRBLLocationPlan Read;
    ASSERT_TRUE(RBLPlanFromJson(Read, Info->PlanJson));
    // The plans are compared as JSON text, which covers whatever the writer puts out without
    // listing the fields here. The set must carry a plan that reads back to the same text.
    EXPECT_EQ(RBLPlanToJson(Read), RBLPlanToJson(Plan));
    EXPECT_EQ(Info->Seed, Plan.seed);
    EXPECT_EQ(Info->Theme, RBLThemeName(Plan.theme));
    CheckBuiltSet(GetWorld(), Plan);

    // The key light and the sky fill shine as the plan says (intensities in hundredths), the fill's
    // lower half a warm grey.
    TActorIterator<ADirectionalLight> Key(GetWorld());
    ASSERT_TRUE(Key);
    ASSERT_NE((*Key)->GetLightComponent(), nullptr);
    EXPECT_FLOAT_EQ((*Key)->GetLightComponent()->Intensity, static_cast<float>(Plan.sunIntensity) * 0.01f);
    EXPECT_FALSE((*Key)->GetLightComponent()->CastShadows);
    TActorIterator<ASkyLight> Fill(GetWorld());
    ASSERT_TRUE(Fill);
    const USkyLightComponent* Sky = (*Fill)->GetLightComponent();
    ASSERT_NE(Sky, nullptr);
    EXPECT_FLOAT_EQ(Sky->Intensity, static_cast<float>(Plan.skyIntensity) * 0.01f);
    EXPECT_TRUE(Sky->bLowerHemisphereIsBlack);
    EXPECT_EQ(Sky->LowerHemisphereColor, FLinearColor(0.42f, 0.40f, 0.38f, 1.f));

    // A set with a setup out of doors has a sky dome, reaching 1.5 km out from the middle of the
    // ground.
    const AStaticMeshActor* Dome = nullptr;
    for (TActorIterator<AStaticMeshActor> It(GetWorld()); It; ++It)
    {
        Dome = It->GetName() == "Gen_SkyDome" ? *It : Dome;
    }
    // Room is the one indoor shape, so a single setup of another shape makes the dome compulsory.
    // A set of rooms alone may go without one, and the test then ends early.
    if (std::any_of(Plan.setups.begin(), Plan.setups.end(),
                    [](const FRBLPlanSetup& Setup) { return Setup.shape != ERBLSetShape::Room; }))
    {
        ASSERT_NE(Dome, nullptr);
    }
    if (!Dome)
    {
        return;
    }
    const FBox DomeMesh = Dome->GetStaticMeshComponent()->GetStaticMesh()->GetBoundingBox();
    // The mesh's own reach times the scale must be 150000 cm; a mesh reaching 50 cm would need a
    // scale of 3000.
    EXPECT_NEAR(DomeMesh.Max.X * Dome->GetActorScale3D().X, 150000.0, 1.0);
}

INSTANTIATE_TEST_SUITE_P(EveryThemeAndShape, FSetBuildTable, testing::ValuesIn(SetCases()), CaseName);

using FSetupVisibility = FSetTest;

TEST_F(FSetupVisibility, ShowingASetupHidesOnlyWhatItHidItselfAndLeavesTheCrew)
{
    OpenBareLevel();
    // The shown setup is remembered outside the level, so it is cleared before the test and again
    // at its end to keep tests independent.
    RBLResetSetupVisibility();
    UStaticMesh* Cube = FAssetRegistry::Find<UStaticMesh>("/Engine/BasicShapes/Cube.Cube");
    auto Spawn = [&](const char* Name)
    { return RBLSpawnStaticMeshActor(*GetWorld(), Name, FTransform(FVector(0.0, 0.0, 50.0)), Cube); };
    // S2 in a name is setup index 1 and S1 is index 0, so showing setup 0 hides this wall and
    // leaves Other visible.
    AStaticMeshActor* Wall = Spawn("Gen_L1_S2_Wall_01");
    AStaticMeshActor* Hidden = Spawn("Gen_L1_S2_Wall_02");
    AStaticMeshActor* Crew = Spawn("Gen_L1_S2_Grip_01");
    AStaticMeshActor* Other = Spawn("Gen_L1_S1_Wall_01");
    ASSERT_TRUE(Wall && Hidden && Crew && Other);
    // Hidden before any switch, to show that the switch brings back only the actors it hid itself.
    Hidden->SetActorHiddenInGame(true);
    Crew->Tags.push_back(FName("RBL_Crew"));

    RBLShowOnlySetup(GetWorld(), 0);
    EXPECT_TRUE(Wall->IsHidden());
    EXPECT_TRUE(Hidden->IsHidden());
    EXPECT_FALSE(Crew->IsHidden()) << "the crew shows by the cutting room's rule, not the setup's";
    EXPECT_FALSE(Other->IsHidden());
    EXPECT_EQ(RBLShownSetupIndex(), 0);

    RBLShowOnlySetup(GetWorld(), 1);
    EXPECT_FALSE(Wall->IsHidden());
    EXPECT_TRUE(Hidden->IsHidden()) << "hidden before the switch, so not shown by it";
    EXPECT_TRUE(Other->IsHidden());
    RBLResetSetupVisibility();
}

using FSetWithoutKits = FSetTest;

TEST_F(FSetWithoutKits, BuiltInPiecesAloneBuildAPlayableSet)
{
    // A content folder without a single kit file: every slot is the built-in cube.
    FKitContentFolder Empty;
    OpenBareLevel();
    FRBLLocationPlan Plan;
    ASSERT_NE(BuildPlan(RBLTestParams(5, ERBLTheme::Highway, 3, static_cast<int32_t>(ERBLSetShape::Street)), Plan),
              nullptr);
    for (const FRBLPlanPiece& Piece : Plan.shell)
    {
        const AStaticMeshActor* Actor = Cast<AStaticMeshActor>(FindActor(Piece.name));
        ASSERT_NE(Actor, nullptr) << Piece.name;
        EXPECT_EQ(Actor->GetStaticMeshComponent()->GetStaticMesh()->GetName(), "Cube") << Piece.name;
        // The cube serves as its own collider here, so no second actor is expected beside it.
        EXPECT_EQ(FindActor(Piece.name + "_Col"), nullptr) << Piece.name;
    }
    EXPECT_TRUE(ActorsWithPrefix("Gen_L3_Backdrop").empty());
    CheckBuiltSet(GetWorld(), Plan);

    // The plain sky: a horizon from the sun's colour and a zenith, both darkening with the daylight;
    // the same plan again in a weaker sun (its daylight about 0.43).
    FRBLLocationPlan Dusk = Plan;
    // Multiplying first matters in whole numbers: 300 * 6 / 10 is 180, while 6 / 10 alone would be
    // 0.
    Dusk.sunIntensity = Plan.sunIntensity * 6 / 10;
    for (const FRBLLocationPlan* Lit : {&Plan, &Dusk})
    {
        if (Lit == &Dusk)
        {
            // The second build needs a fresh level, or the search by name could find the first
            // plan's dome.
            OpenBareLevel();
            ASSERT_NE(RBLBuildSet(GetWorld(), Dusk), nullptr);
            Game().Step(1);
        }
        const AStaticMeshActor* Dome = Cast<AStaticMeshActor>(FindActor("Gen_SkyDome"));
        ASSERT_NE(Dome, nullptr);
        // The dome's colours travel as eight floats: the horizon in 0 to 2, the zenith in 4 to 6,
        // and a 1 after each.
        const std::vector<float>& Data = Dome->GetStaticMeshComponent()->GetCustomPrimitiveData().Data;
        ASSERT_GE(Data.size(), 8u);
        const float Day = RBLDaylightLevel(*Lit);
        SCOPED_TRACE(Day);
        const float Sun[3] = {Lit->sun.R, Lit->sun.G, Lit->sun.B};
        const float Clear[3] = {0.6f, 0.7f, 0.84f};
        const float Dark[3] = {0.05f, 0.06f, 0.11f};
        const float Zenith[3][2] = {{0.122f, 0.008f}, {0.268f, 0.012f}, {0.565f, 0.035f}};
        for (size_t C = 0; C < 3; ++C)
        {
            // The sun's colour is first drawn towards white, so a channel of 0.5 tints by 0.7, and
            // the result is then blended from dark to clear by the daylight. With a red of 1 and
            // daylight 0.43 the horizon's red is (0.6 - 0.05) * 0.43 + 0.05 = 0.2865.
            EXPECT_NEAR(Data[C], (((Sun[C] - 1.f) * 0.6f + 1.f) * Clear[C] - Dark[C]) * Day + Dark[C], 1e-5) << C;
            EXPECT_NEAR(Data[4 + C], Day * Zenith[C][0] + Zenith[C][1], 1e-5) << C;
        }
        EXPECT_EQ(Data[3], 1.f);
        EXPECT_EQ(Data[7], 1.f);
    }
    // These limits make sure the weaker sun gives a partly dark sky, so the blend is tested
    // between its two ends.
    EXPECT_GT(RBLDaylightLevel(Dusk), 0.3f);
    EXPECT_LT(RBLDaylightLevel(Dusk), 0.6f);
}
} // namespace
