// Bodies with absurd or non-finite bounds (a map's scale of 1e20, a location past the float range)
// stay out of the broadphase and the query tree: the scene steps and answers traces as if they
// were not there, and takes them back once they are moved somewhere sane.
#include "PhysicsTestWorld.h"

#include "Support/GameTestWorld.h"

#include "World/MapData.h"
#include "World/MapFile.h"

#include "Core/Json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
// A placement that is out of range through its location or its scale, while the other part stays
// ordinary, so each kind is tried apart.
struct FAbsurdCase
{
    const char* Name;
    FVector Location;
    FVector Scale;
};

// The values fail in different ways: 1e39 and 1e85 exceed the largest float, about 3.4e38, while
// 1e12 and 1e20 still fit in one and have to be caught by their size. The list is built on the
// first call and lives until the process ends, so the returned reference stays valid.
const std::vector<FAbsurdCase>& AbsurdCases()
{
    const double Nan = std::numeric_limits<double>::quiet_NaN();
    const double Inf = std::numeric_limits<double>::infinity();
    static const std::vector<FAbsurdCase> Cases = {
        {"scale 1e20", {0, 0, 50}, {1e20, 1e20, 1e20}}, {"scale 1e85", {0, 0, 50}, {1e85, 1, 1}},
        {"location 1e39", {1e39, 0, 50}, {1, 1, 1}},    {"location 1e12", {0, 1e12, 50}, {1, 1, 1}},
        {"location NaN", {Nan, 0, 50}, {1, 1, 1}},      {"scale infinite", {0, 0, 50}, {1, Inf, 1}},
    };
    return Cases;
}
} // namespace

// Puts every absurd placement into one scene, once as a fixed body and once as a simulated one,
// twelve in all, next to an ordinary floor and ball. Falling, tracing and overlapping must all
// come out as they would with the floor and ball alone.
TEST(PhysicsBounds, AbsurdBodiesStayOutOfTheSceneAndTheRestStillWorks)
{
    FPhysicsTestWorld W;
    W.SpawnBox(FVector(0, 0, -50), FVector(1000, 1000, 50));
    USphereComponent* Ball = W.SpawnBall(FVector(300, 0, 200), 20.f, true);
    std::vector<UBoxComponent*> Absurd;
    for (const FAbsurdCase& Case : AbsurdCases())
    {
        for (const char* Profile : {"BlockAll", "PhysicsActor"})
        {
            UBoxComponent* Box = W.Spawn<UBoxComponent>(FTransform(FQuat::Identity, Case.Location, Case.Scale),
                                                        [&](UBoxComponent& C)
                                                        {
                                                            C.SetBoxExtent(FVector(50, 50, 50));
                                                            C.SetCollisionProfileName(Profile);
                                                            // BlockAll boxes stay fixed and PhysicsActor boxes
                                                            // simulate, so both kinds of body meet the range
                                                            // check.
                                                            C.SetSimulatePhysics(std::string(Profile) != "BlockAll");
                                                        });
            Absurd.push_back(Box);
        }
    }
    // The ball needs about 0.6 s to fall the 180 cm from 200 to its resting height of 20, so it
    // has landed well before the steps end.
    W.Step(60);

    // The ball fell onto the floor and rests on it.
    EXPECT_NEAR(Ball->GetComponentLocation().Z, 20.0, 1.0);
    // A line straight down finds the floor, not a box scaled over the whole world.
    FHitResult Hit;
    ASSERT_TRUE(W.Scene().LineTraceSingleByChannel(Hit, {-300, 0, 500}, {-300, 0, -10}, ECC_Visibility));
    EXPECT_NEAR(Hit.ImpactPoint.Z, 0.0, 0.01);
    std::vector<FOverlapResult> Overlaps;
    // The sphere sits at (0, 0, 50), the very centre of the boxes with absurd scales, where they
    // would be found first if they were in the query tree.
    W.Scene().OverlapMultiByChannel(Overlaps, FVector(0, 0, 50), FQuat::Identity, ECC_Visibility,
                                    FCollisionShape::MakeSphere(10.f));
    for (const FOverlapResult& Overlap : Overlaps)
    {
        for (const UBoxComponent* Box : Absurd)
        {
            EXPECT_NE(Overlap.GetComponent(), Box);
        }
    }
}

// Sends one box out of range and back for each case in turn, so every round also depends on the
// box having fully recovered from the round before.
TEST(PhysicsBounds, ABodyMovedOutOfRangeLeavesTheSceneAndComesBack)
{
    FPhysicsTestWorld W;
    UBoxComponent* Box = W.SpawnBox(FVector(0, 0, 50), FVector(50, 50, 50));
    FHitResult Hit;
    const FVector Above(0, 0, 500);
    const FVector Below(0, 0, -10);
    ASSERT_TRUE(W.Scene().LineTraceSingleByChannel(Hit, Above, Below, ECC_Visibility));
    // The centre at 50 plus the half height of 50 puts the top at 100.
    EXPECT_NEAR(Hit.ImpactPoint.Z, 100.0, 0.01);

    for (const FAbsurdCase& Case : AbsurdCases())
    {
        Box->SetWorldTransform(FTransform(FQuat::Identity, Case.Location, Case.Scale));
        W.Step(2);
        // The box is alone in this world, so the line must hit nothing. The scale cases are the
        // strict ones: their centre is still on the line, and only leaving the query tree makes
        // the trace miss.
        EXPECT_FALSE(W.Scene().LineTraceSingleByChannel(Hit, Above, Below, ECC_Visibility)) << Case.Name;
        // A transform made from a location alone has unit scale and no rotation, so this undoes an
        // absurd scale as well as an absurd location.
        Box->SetWorldTransform(FTransform(FVector(0, 0, 50)));
        W.Step(2);
        // Stops the test on a miss, since the impact point read next would not come from this
        // trace.
        ASSERT_TRUE(W.Scene().LineTraceSingleByChannel(Hit, Above, Below, ECC_Visibility)) << Case.Name;
        EXPECT_NEAR(Hit.ImpactPoint.Z, 100.0, 0.01) << Case.Name;
    }
}

namespace
{
// One actor entry of a map file with the given members after "class".
std::string MapActor(const char* Name, const std::string& Members)
{
    // The members are pasted in as raw JSON between two commas, so they must be one or more
    // complete pairs with no comma at the end. An empty string would leave two commas in a row and
    // break the document.
    return std::string("{\"class\": \"StaticMeshActor\", \"name\": \"") + Name + "\", " + Members +
           ", \"components\": {\"StaticMeshComponent0\": {\"StaticMesh\": \"/Engine/BasicShapes/Cube.Cube\"}}}";
}

std::string MapWith(const std::vector<std::string>& Actors)
{
    std::string Json = "{\"version\": 1, \"actors\": [";
    for (size_t I = 0; I < Actors.size(); ++I)
    {
        // The separator goes before every entry but the first, so two actors give [a, b] and an
        // empty list gives [].
        Json += (I ? ", " : "") + Actors[I];
    }
    return Json + "]}";
}
} // namespace

// Loads one document that mixes good and bad actors. The good ones must be kept in file order, and
// each bad one must leave a line in the report, also in file order.
TEST(MapFileRange, ActorsPlacedOutOfRangeAreReportedAndLeftOut)
{
    struct FCase
    {
        const char* Name;
        std::string Members;
        bool bKept;
        const char* Report; // part of the load report's line
    };
    // Edge sits exactly on the limits, 1e7 for location and 1e4 for scale, which are still
    // allowed, as is a negative scale. JustPast is one unit beyond, yet its report reads -1e+07
    // because the number is printed with few digits.
    const std::vector<FCase> Cases = {
        {"Edge", "\"location\": [10000000, -10000000, 0], \"scale\": [10000, 1, -10000]", true, ""},
        {"FarAway", "\"location\": [1e39, 0, 0]", false, "location (1e+39, 0, 0) is out of range"},
        {"JustPast", "\"location\": [0, 0, -10000001]", false, "location (0, 0, -1e+07) is out of range"},
        {"Huge", "\"scale\": [1e20, 1e20, 1e20]", false, "scale (1e+20, 1e+20, 1e+20) is out of range"},
        {"Vast", "\"scale\": [1, 1e85, 1]", false, "scale (1, 1e+85, 1) is out of range"},
        {"Inner", "\"location\": [0, 0, 0]", true, ""},
    };
    std::vector<std::string> Actors;
    for (const FCase& Case : Cases)
    {
        Actors.push_back(MapActor(Case.Name, Case.Members));
    }
    // Relative transforms of components are held to the same range.
    Actors.push_back("{\"class\": \"StaticMeshActor\", \"name\": \"Stretched\", \"components\": "
                     "{\"StaticMeshComponent0\": {\"RelativeScale3D\": [1e20, 1, 1]}}}");
    // The key is all in lower case here, and the location is still read and refused.
    Actors.push_back("{\"class\": \"StaticMeshActor\", \"name\": \"Pushed\", \"components\": "
                     "{\"StaticMeshComponent0\": {\"relativelocation\": [0, 2e7, 0]}}}");
    FJson Document;
    ASSERT_TRUE(FJsonUtil::ParseObject(MapWith(Actors), Document));
    FMapData Map;
    std::vector<std::string> Skipped;
    std::string Error;
    // Parsing succeeds even though actors are dropped: a bad actor goes to the skipped list and
    // does not fail the map.
    ASSERT_TRUE(FMapFile::ParseJson(Document, Map, Skipped, Error)) << Error;

    std::vector<std::string> Kept;
    for (const FMapActorData& Actor : Map.Actors)
    {
        Kept.push_back(Actor.Name.ToString());
    }
    EXPECT_EQ(Kept, (std::vector<std::string>{"Edge", "Inner"}));
    // Four of the cases, plus Stretched and Pushed.
    ASSERT_EQ(Skipped.size(), 6u);
    size_t Line = 0;
    for (const FCase& Case : Cases)
    {
        if (!Case.bKept)
        {
            // A find result of 0 means the line begins with this text; whatever follows it is not
            // checked.
            EXPECT_EQ(Skipped[Line].find(std::string("actor '") + Case.Name + "': " + Case.Report), 0u)
                << Skipped[Line];
            // Moves on only for dropped actors, as kept ones have no line. FarAway, JustPast, Huge
            // and Vast take 0 to 3, which leaves 4 and 5 for the two component cases.
            ++Line;
        }
    }
    EXPECT_EQ(Skipped[4].find("actor 'Stretched': component 'StaticMeshComponent0': scale (1e+20, 1, 1)"), 0u)
        << Skipped[4];
    EXPECT_EQ(Skipped[5].find("actor 'Pushed': component 'StaticMeshComponent0': location (0, 2e+07, 0)"), 0u)
        << Skipped[5];
    // JSON holds no infinities; transforms built in code are checked the same way.
    EXPECT_EQ(FMapFile::CheckTransformRange(FVector::ZeroVector, FRotator(0.0, std::nan(""), 0.0), FVector::OneVector),
              "rotation is not a finite number");
    // An empty string means accepted. Location and scale are at their limits again, and a rotation
    // of 720 degrees passes because angles only have to be finite.
    EXPECT_EQ(FMapFile::CheckTransformRange(FVector(1e7, 0, 0), FRotator(0.0, 720.0, 0.0), FVector(1e4, 1, 1)), "");
}

// Takes the same kind of map through the whole path: open it, step the world, then trace. Only the
// floor is left to hit.
TEST(MapFileRange, AMapWithAbsurdActorsOpensAndRuns)
{
    FGameTestOptions Options;
    Options.ModuleStartups.push_back([] { FPhysicsModule::Startup(); });
    FGameTestWorld Game(Options);
    const std::string Json = MapWith({
        MapActor("Floor", "\"location\": [0, 0, -5], \"scale\": [20, 20, 0.1]"),
        MapActor("Huge", "\"scale\": [1e20, 1e20, 1e20]"),
        MapActor("FarAway", "\"location\": [1e39, 0, 0]"),
        MapActor("Vast", "\"scale\": [1e85, 1, 1]"),
    });
    // Opening has to succeed in spite of the three bad actors, and the steps after it run on what
    // was kept.
    ASSERT_TRUE(Game.OpenMapJson(Json, "/Game/Test/L_Absurd")) << Game.GetLastError();
    Game.Step(30);
    const FMapLoadReport& Report = Game.GetWorld()->GetLoadReport();
    EXPECT_EQ(Report.Skipped.size(), 3u);
    FHitResult Hit;
    ASSERT_TRUE(
        Game.GetWorld()->GetPhysicsScene()->LineTraceSingleByChannel(Hit, {0, 0, 500}, {0, 0, -500}, ECC_Visibility));
    // The floor is a 100 cm cube scaled to 10 cm thick and centred at -5, so its top is at 0.
    EXPECT_NEAR(Hit.ImpactPoint.Z, 0.0, 0.01);
}
