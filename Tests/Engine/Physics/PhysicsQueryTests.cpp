/*
 * Checks the physics scene's line traces, shape sweeps and overlap queries against small scenes
 * whose edges are known, so that hit positions, distances and order can be worked out from box
 * centres and half sizes. Tests on the mixed scene each build their own FQueryScene, so a
 * collision mode or profile changed in one doesn't carry over to the next. The mesh tests spawn
 * into a bare FPhysicsTestWorld instead, and the profile test needs no world at all. Moving or
 * resizing anything in the FQueryScene constructor shifts the expected numbers in many tests at
 * once.
 */
#include "PhysicsTestWorld.h"

#include "World/AssetRegistry.h"
#include "World/InstancedStaticMeshComponent.h"
#include "World/StaticMesh.h"
#include "World/StaticMeshComponent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The small scene every query case runs against (all boxes block unless named otherwise):
//   floor    top at Z 0, 2000 x 2000
//   glass    x 90..110, overlap-only ("OverlapAll"): traces pass through and report it
//   wall     x 150..250, z 0..200
//   far wall x 390..410
//   pawn     capsule at (0, 300, 92), "Pawn" profile (ignores Visibility, blocks Camera)
//   crate    x -110..-90, z 40..60, "BlockAllDynamic" (object type WorldDynamic)
struct FQueryScene
{
    // Declared first, so it is built before the constructor body spawns into it. The pointers
    // below are borrowed: nothing here deletes them.
    FPhysicsTestWorld W;
    UBoxComponent* Floor;
    UBoxComponent* Glass;
    UBoxComponent* Wall;
    UBoxComponent* FarWall;
    UCapsuleComponent* Pawn;
    UBoxComponent* Crate;

    // SpawnBox takes a centre and half sizes, not full sizes. The wall at X 200 with half size 50
    // covers 150 to 250, and the floor centred at Z -50 with half height 50 has its top at 0.
    FQueryScene()
    {
        Floor = W.SpawnBox(FVector(0, 0, -50), FVector(1000, 1000, 50));
        Glass = W.SpawnBox(FVector(100, 0, 100), FVector(10, 100, 100), "OverlapAll");
        Wall = W.SpawnBox(FVector(200, 0, 100), FVector(50, 100, 100));
        FarWall = W.SpawnBox(FVector(400, 0, 100), FVector(10, 100, 100));
        Crate = W.SpawnBox(FVector(-100, 0, 50), FVector(10, 10, 10), "BlockAllDynamic");
        // The half height of 92 equals the centre's Z, so the capsule just stands on the floor.
        // With radius 38 its side facing the origin is at Y 300 - 38 = 262, the number the camera
        // trace expects.
        Pawn = W.Spawn<UCapsuleComponent>(FTransform(FVector(0, 300, 92)),
                                          [](UCapsuleComponent& C)
                                          {
                                              C.SetCapsuleSize(38.f, 92.f);
                                              C.SetCollisionProfileName("Pawn");
                                          });
    }
};

// One row of the trace table: the query's inputs down to Rotation, then the expected result. When
// bHit is false the remaining fields are not compared, so such rows leave them empty.
struct FTraceCase
{
    const char* Name;
    FVector Start;
    FVector End;
    FCollisionShape Shape;
    FQuat Rotation;
    bool bHit;
    // Where the shape's centre is at the moment of the hit, whereas ImpactPoint is on the surface
    // that was hit. A sphere of radius 10 meeting the wall has Location X 140 and ImpactPoint X
    // 150; for a line the two are the same.
    FVector Location;
    FVector ImpactPoint;
    FVector ImpactNormal;
    // Length travelled from Start to Location. The expected hit time is derived from it too, so a
    // row needs no separate time.
    float Distance;
    bool bStartPenetrating;
};

// Lines and solid shapes run through the same SweepSingleByChannel call, so one table covers both.
// The glass stands in the path of the level rows at Z 100 that start at X 0, and must not show up
// as a hit in any of them.
TEST(PhysicsQuery, TracesAndSweepsGiveKnownAnswers)
{
    FQueryScene S;
    // A default-constructed shape has no extent and makes the sweep act as a line trace.
    const FCollisionShape Line;
    const FQuat Id = FQuat::Identity;
    // A quarter turn about Y carries the capsule's long axis from Z to X, so its half height, not
    // its radius, decides where it stops.
    const FQuat Lying(FVector(0, 1, 0), FMath::HALF_PI); // capsule axis along X
    // A shape stops with its centre one extent short of the surface: the box of half size 20 at
    // 150 - 20 = 130, the lying capsule of half height 40 at 150 - 40 = 110. The half height
    // includes the round caps. The angled line gains X and Y equally and reaches X 150 at Y 50,
    // after sqrt(150² + 150²) = 212.132. A line that starts inside a body has no surface to
    // report, so its expected normal is the reverse of its direction.
    const std::vector<FTraceCase> Cases = {
        {"line down onto the floor",
         {0, 0, 100},
         {0, 0, -100},
         Line,
         Id,
         true,
         {0, 0, 0},
         {0, 0, 0},
         {0, 0, 1},
         100.f,
         false},
        {"line through the glass to the wall",
         {0, 0, 100},
         {600, 0, 100},
         Line,
         Id,
         true,
         {150, 0, 100},
         {150, 0, 100},
         {-1, 0, 0},
         150.f,
         false},
        {"line past the wall's top", {0, 0, 250}, {600, 0, 250}, Line, Id, false, {}, {}, {}, 0.f, false},
        {"line short of the wall", {0, 0, 100}, {140, 0, 100}, Line, Id, false, {}, {}, {}, 0.f, false},
        {"line at an angle onto the wall",
         {0, -100, 100},
         {300, 200, 100},
         Line,
         Id,
         true,
         {150, 50, 100},
         {150, 50, 100},
         {-1, 0, 0},
         212.132f,
         false},
        {"sphere onto the wall",
         {0, 0, 100},
         {600, 0, 100},
         FCollisionShape::MakeSphere(10),
         Id,
         true,
         {140, 0, 100},
         {150, 0, 100},
         {-1, 0, 0},
         140.f,
         false},
        {"sphere onto the floor",
         {0, 0, 100},
         {0, 0, -100},
         FCollisionShape::MakeSphere(25),
         Id,
         true,
         {0, 0, 25},
         {0, 0, 0},
         {0, 0, 1},
         75.f,
         false},
        {"box onto the wall",
         {0, 0, 100},
         {600, 0, 100},
         FCollisionShape::MakeBox({20, 20, 20}),
         Id,
         true,
         {130, 0, 100},
         {150, 0, 100},
         {-1, 0, 0},
         130.f,
         false},
        {"capsule lying along the sweep",
         {0, 0, 100},
         {600, 0, 100},
         FCollisionShape::MakeCapsule(10, 40),
         Lying,
         true,
         {110, 0, 100},
         {150, 0, 100},
         {-1, 0, 0},
         110.f,
         false},
        {"capsule standing onto the floor",
         {0, 0, 200},
         {0, 0, 0},
         FCollisionShape::MakeCapsule(10, 40),
         Id,
         true,
         {0, 0, 40},
         {0, 0, 0},
         {0, 0, 1},
         160.f,
         false},
        {"sphere starting inside the wall",
         {160, 0, 100},
         {600, 0, 100},
         FCollisionShape::MakeSphere(10),
         Id,
         true,
         {160, 0, 100},
         {150, 0, 100},
         {-1, 0, 0},
         0.f,
         true},
        {"line starting inside the wall",
         {200, 0, 100},
         {600, 0, 100},
         Line,
         Id,
         true,
         {200, 0, 100},
         {200, 0, 100},
         {-1, 0, 0},
         0.f,
         true},
    };
    for (const FTraceCase& C : Cases)
    {
        SCOPED_TRACE(C.Name);
        FHitResult Hit;
        const bool bHit = S.W.Scene().SweepSingleByChannel(Hit, C.Start, C.End, C.Rotation, ECC_Visibility, C.Shape);
        // Fatal on a mismatch: the fields read below mean something only if the hit result agrees,
        // and the rest of the table is then not run.
        ASSERT_EQ(bHit, C.bHit);
        if (!C.bHit)
        {
            continue;
        }
        EXPECT_TRUE(Hit.bBlockingHit);
        EXPECT_EQ(Hit.bStartPenetrating, C.bStartPenetrating);
        EXPECT_NEAR(Hit.Location.X, C.Location.X, 0.05);
        EXPECT_NEAR(Hit.Location.Y, C.Location.Y, 0.05);
        EXPECT_NEAR(Hit.Location.Z, C.Location.Z, 0.05);
        // For a start inside a body the impact point is left out of the comparison; Location,
        // normal, distance and time are still checked.
        if (!C.bStartPenetrating)
        {
            EXPECT_NEAR(Hit.ImpactPoint.X, C.ImpactPoint.X, 0.05);
            EXPECT_NEAR(Hit.ImpactPoint.Z, C.ImpactPoint.Z, 0.05);
        }
        EXPECT_NEAR(Hit.ImpactNormal.X, C.ImpactNormal.X, 1e-3);
        EXPECT_NEAR(Hit.ImpactNormal.Y, C.ImpactNormal.Y, 1e-3);
        EXPECT_NEAR(Hit.ImpactNormal.Z, C.ImpactNormal.Z, 1e-3);
        EXPECT_NEAR(Hit.Distance, C.Distance, 0.05);
        // Time is the fraction of the whole sweep, not seconds: the line to the wall covers 150 of
        // 600, so 0.25. A start inside a body gives 0.
        EXPECT_NEAR(Hit.Time, C.Distance / (C.End - C.Start).Size(), 1e-4);
        EXPECT_TRUE(Hit.TraceStart.Equals(C.Start));
        EXPECT_TRUE(Hit.TraceEnd.Equals(C.End));
    }
}

// The sweep runs straight up inside the wall, so a normal made by reversing the sweep direction
// would be -Z. Expecting -X shows that the normal comes from the shortest way out of the wall.
TEST(PhysicsQuery, StartPenetrationTellsTheWayOut)
{
    FQueryScene S;
    FHitResult Hit;
    // A sphere whose centre is 10 cm inside the wall's front face: 20 cm deep along -X.
    ASSERT_TRUE(S.W.Scene().SweepSingleByChannel(Hit, {160, 0, 100}, {160, 0, 120}, FQuat::Identity, ECC_Visibility,
                                                 FCollisionShape::MakeSphere(10)));
    EXPECT_TRUE(Hit.bStartPenetrating);
    // The sphere reaches X 170 and the front face is at 150, so it must move 20 along -X to come
    // clear: its radius of 10 plus the 10 its centre lies inside.
    EXPECT_NEAR(Hit.PenetrationDepth, 20.0, 0.05);
    EXPECT_NEAR(Hit.Normal.X, -1.0, 1e-3);
    EXPECT_EQ(Hit.Time, 0.f);
    FCollisionQueryParams NoInitial;
    // With initial overlaps turned off, the wall the sphere starts in is not reported. The short
    // sweep meets nothing else, so the same query now misses.
    NoInitial.bFindInitialOverlaps = false;
    FHitResult Later;
    EXPECT_FALSE(S.W.Scene().SweepSingleByChannel(Later, {160, 0, 100}, {160, 0, 120}, FQuat::Identity, ECC_Visibility,
                                                  FCollisionShape::MakeSphere(10), NoInitial));
}

// A channel query lists the overlaps it passes and ends with the first blocking hit, so the far
// wall behind the wall is missing from the list. An object type query has no blocking hit to stop
// it and goes on to the end of the line.
TEST(PhysicsQuery, MultiHitsAreOrderedAndStopAtTheFirstBlock)
{
    FQueryScene S;
    // Reused by all three queries. The expected sizes of 2, 3 and 2 hold only because each query
    // replaces the earlier contents instead of adding to them.
    std::vector<FHitResult> Hits;
    ASSERT_TRUE(S.W.Scene().LineTraceMultiByChannel(Hits, {0, 0, 100}, {600, 0, 100}, ECC_Visibility));
    ASSERT_EQ(Hits.size(), 2u);
    EXPECT_EQ(Hits[0].GetComponent(), S.Glass);
    EXPECT_FALSE(Hits[0].bBlockingHit);
    EXPECT_NEAR(Hits[0].ImpactPoint.X, 90.0, 0.01);
    EXPECT_EQ(Hits[1].GetComponent(), S.Wall);
    EXPECT_TRUE(Hits[1].bBlockingHit);
    EXPECT_EQ(Hits[1].GetActor(), S.Wall->GetOwner());

    // Object queries see every body of the types asked for, in order, none blocking.
    FCollisionObjectQueryParams Static(ECC_WorldStatic);
    // Returns true although none of its hits is blocking: for object queries the result means that
    // something was found. The glass is included because its profile gives it the type
    // WorldStatic, whatever its responses are.
    ASSERT_TRUE(S.W.Scene().LineTraceMultiByObjectType(Hits, {0, 0, 100}, {600, 0, 100}, Static));
    ASSERT_EQ(Hits.size(), 3u);
    EXPECT_EQ(Hits[0].GetComponent(), S.Glass);
    EXPECT_EQ(Hits[1].GetComponent(), S.Wall);
    EXPECT_EQ(Hits[2].GetComponent(), S.FarWall);
    EXPECT_FALSE(Hits[2].bBlockingHit);

    // A sphere sweep reports the glass, then the wall.
    ASSERT_TRUE(S.W.Scene().SweepMultiByChannel(Hits, {0, 0, 100}, {600, 0, 100}, FQuat::Identity, ECC_Visibility,
                                                FCollisionShape::MakeSphere(5)));
    ASSERT_EQ(Hits.size(), 2u);
    // Location is the sphere's centre, one radius of 5 before each front face: 90 - 5 = 85 for the
    // glass and 150 - 5 = 145 for the wall.
    EXPECT_NEAR(Hits[0].Location.X, 85.0, 0.05);
    EXPECT_NEAR(Hits[1].Location.X, 145.0, 0.05);
}

// Covers the ways to leave a body out of a query: by actor, by component, by the body's own
// response to the channel, by the responses the query brings along, and by object type.
TEST(PhysicsQuery, IgnoredActorsComponentsAndResponsesAreSkipped)
{
    FQueryScene S;
    FHitResult Hit;
    // Ignores the actor that owns the wall, and with it the wall component. The far wall has a
    // different owner, so it becomes the first blocking hit.
    FCollisionQueryParams Params(FName("RBLTest"), false, S.Wall->GetOwner());
    ASSERT_TRUE(S.W.Scene().LineTraceSingleByChannel(Hit, {0, 0, 100}, {600, 0, 100}, ECC_Visibility, Params));
    EXPECT_EQ(Hit.GetComponent(), S.FarWall);
    EXPECT_NEAR(Hit.ImpactPoint.X, 390.0, 0.01);

    // Names the two components instead of their actors. The glass is still in the path but only
    // overlaps, and a single trace by channel returns true for blocking hits only.
    FCollisionQueryParams Both;
    Both.AddIgnoredComponent(S.Wall);
    Both.AddIgnoredComponent(S.FarWall);
    EXPECT_FALSE(S.W.Scene().LineTraceSingleByChannel(Hit, {0, 0, 100}, {600, 0, 100}, ECC_Visibility, Both));

    // The pawn ignores visibility traces and blocks camera traces.
    EXPECT_FALSE(S.W.Scene().LineTraceSingleByChannel(Hit, {0, 0, 92}, {0, 600, 92}, ECC_Visibility));
    // Same line as the trace above with only the channel changed, so the different result comes
    // from the pawn's profile alone.
    ASSERT_TRUE(S.W.Scene().LineTraceSingleByChannel(Hit, {0, 0, 92}, {0, 600, 92}, ECC_Camera));
    EXPECT_EQ(Hit.GetComponent(), S.Pawn);
    EXPECT_NEAR(Hit.ImpactPoint.Y, 262.0, 0.01);

    // The query's own responses: ignoring WorldStatic bodies lets the trace reach nothing but dynamics.
    FCollisionResponseParams OnlyDynamic;
    OnlyDynamic.CollisionResponse.SetResponse(ECC_WorldStatic, ECR_Ignore);
    // Runs towards -X from the origin, where the crate is the only body at this height. It still
    // blocks, because its type is WorldDynamic and only WorldStatic was set to be ignored.
    ASSERT_TRUE(S.W.Scene().LineTraceSingleByChannel(Hit, {0, 0, 50}, {-200, 0, 50}, ECC_Visibility,
                                                     FCollisionQueryParams::DefaultQueryParam, OnlyDynamic));
    EXPECT_EQ(Hit.GetComponent(), S.Crate);
    // The same responses aimed at the walls: the glass, the wall and the far wall are all
    // WorldStatic, so nothing is left to hit.
    EXPECT_FALSE(S.W.Scene().LineTraceSingleByChannel(Hit, {0, 0, 100}, {600, 0, 100}, ECC_Visibility,
                                                      FCollisionQueryParams::DefaultQueryParam, OnlyDynamic));

    // Object type queries.
    FCollisionObjectQueryParams Dynamic(ECC_WorldDynamic);
    // The line passes the crate first and then crosses the glass and both walls, which don't count
    // because their type was not asked for.
    ASSERT_TRUE(S.W.Scene().LineTraceSingleByObjectType(Hit, {-200, 0, 50}, {600, 0, 50}, Dynamic));
    EXPECT_EQ(Hit.GetComponent(), S.Crate);
    FCollisionObjectQueryParams Pawns(ECC_Pawn);
    // Finds the pawn although it ignores Visibility: object queries select by the body's type and
    // don't ask for its channel responses.
    ASSERT_TRUE(S.W.Scene().SweepSingleByObjectType(Hit, {0, 0, 92}, {0, 600, 92}, FQuat::Identity, Pawns,
                                                    FCollisionShape::MakeSphere(10)));
    EXPECT_EQ(Hit.GetComponent(), S.Pawn);
}

// Changes the wall and the floor while the scene is live. Each trace follows its change without a
// step in between, so a new mode has to reach the queries at once and not at the next step.
TEST(PhysicsQuery, CollisionModesSwitchAtRunTime)
{
    FQueryScene S;
    FHitResult Hit;
    // The same trace serves as the probe throughout: it hits the far wall while the wall is out of
    // queries and the wall again once it is back.
    S.Wall->SetCollisionEnabled(ECollisionEnabled::NoCollision);
    ASSERT_TRUE(S.W.Scene().LineTraceSingleByChannel(Hit, {0, 0, 100}, {600, 0, 100}, ECC_Visibility));
    EXPECT_EQ(Hit.GetComponent(), S.FarWall);

    // Physics only: contacts but no queries.
    S.Wall->SetCollisionEnabled(ECollisionEnabled::PhysicsOnly);
    ASSERT_TRUE(S.W.Scene().LineTraceSingleByChannel(Hit, {0, 0, 100}, {600, 0, 100}, ECC_Visibility));
    EXPECT_EQ(Hit.GetComponent(), S.FarWall);

    S.Wall->SetCollisionEnabled(ECollisionEnabled::QueryAndPhysics);
    ASSERT_TRUE(S.W.Scene().LineTraceSingleByChannel(Hit, {0, 0, 100}, {600, 0, 100}, ECC_Visibility));
    EXPECT_EQ(Hit.GetComponent(), S.Wall);

    // A query-only floor lets a falling ball through; with physics it holds it.
    USphereComponent* Ball = S.W.SpawnBall({600, 600, 50}, 10.f, true);
    S.Floor->SetCollisionEnabled(ECollisionEnabled::QueryOnly);
    S.W.Step(30);
    // The ball's centre is below the floor's top at Z 0, so the floor did not hold it.
    EXPECT_LT(Ball->GetComponentLocation().Z, 0.0);
    S.Floor->SetCollisionEnabled(ECollisionEnabled::QueryAndPhysics);
    // The ball is put back above the floor before the next step, so the simulation never runs with
    // the ball below the top of a floor that is solid again. ResetPhysics marks the move as a
    // teleport, not motion to be simulated.
    Ball->SetWorldLocation({600, 600, 50}, false, nullptr, ETeleportType::ResetPhysics);
    S.W.Step(60);
    // At rest the centre is one radius, 10, above the floor's top.
    EXPECT_NEAR(Ball->GetComponentLocation().Z, 10.0, 0.5);

    // A profile change takes effect at once.
    S.Wall->SetCollisionProfileName("NoCollision");
    ASSERT_TRUE(S.W.Scene().LineTraceSingleByChannel(Hit, {0, 0, 100}, {600, 0, 100}, ECC_Visibility));
    EXPECT_EQ(Hit.GetComponent(), S.FarWall);
}

// Sets the two yes-or-no tests side by side: the any test is true for a mere overlap, the blocking
// test only when a body blocks the channel.
TEST(PhysicsQuery, OverlapsBySphereAndRotatedBox)
{
    FQueryScene S;
    std::vector<FOverlapResult> Overlaps;
    // A sphere touching the glass and the wall: the wall blocks, the glass overlaps.
    EXPECT_TRUE(S.W.Scene().OverlapMultiByChannel(Overlaps, {130, 0, 100}, FQuat::Identity, ECC_Visibility,
                                                  FCollisionShape::MakeSphere(25)));
    ASSERT_EQ(Overlaps.size(), 2u);
    // Counts blocking results instead of looking at fixed positions, so the test doesn't depend on
    // the order in which overlaps are listed.
    int Blocking = 0;
    for (const FOverlapResult& O : Overlaps)
    {
        Blocking += O.bBlockingHit ? 1 : 0;
        EXPECT_TRUE(O.GetComponent() == S.Wall || O.GetComponent() == S.Glass);
    }
    EXPECT_EQ(Blocking, 1);
    EXPECT_FALSE(S.W.Scene().OverlapAnyTestByChannel({130, 0, 100}, FQuat::Identity, ECC_Visibility,
                                                     FCollisionShape::MakeSphere(5)));

    // A long thin box between the glass and the wall misses both unturned, and reaches the wall when
    // turned 45 degrees about Z.
    const FCollisionShape Bar = FCollisionShape::MakeBox({60, 2, 2});
    // Turned by 90 degrees about Z, the bar's long side lies along Y and it covers only X 128 to
    // 132, inside the gap.
    EXPECT_FALSE(S.W.Scene().OverlapAnyTestByChannel({130, 0, 100}, FQuat(FVector(0, 0, 1), FMath::HALF_PI),
                                                     ECC_Visibility, Bar));
    // At 45 degrees the bar reaches (60 + 2) * cos 45°, about 43.8, to either side of X 130. That
    // takes it to about 173.8, well past the wall's face at 150.
    EXPECT_TRUE(S.W.Scene().OverlapBlockingTestByChannel({130, 0, 100}, FQuat(FVector(0, 0, 1), FMath::PI / 4),
                                                         ECC_Visibility, Bar));
    // Only the glass overlaps a small sphere inside it: no block.
    EXPECT_TRUE(S.W.Scene().OverlapAnyTestByChannel({100, 0, 100}, FQuat::Identity, ECC_Visibility,
                                                    FCollisionShape::MakeSphere(5)));
    EXPECT_FALSE(S.W.Scene().OverlapBlockingTestByChannel({100, 0, 100}, FQuat::Identity, ECC_Visibility,
                                                          FCollisionShape::MakeSphere(5)));
    // By object type.
    EXPECT_TRUE(S.W.Scene().OverlapMultiByObjectType(Overlaps, {-100, 0, 50}, FQuat::Identity,
                                                     FCollisionObjectQueryParams(ECC_WorldDynamic),
                                                     FCollisionShape::MakeSphere(15)));
    ASSERT_EQ(Overlaps.size(), 1u);
    EXPECT_EQ(Overlaps[0].GetComponent(), S.Crate);
}

// A hit on an instanced mesh names the shared component, and Item tells which instance was struck.
TEST(PhysicsQuery, InstancedMeshHitsReportTheInstance)
{
    FPhysicsTestWorld W;
    UStaticMesh* Cube = FAssetRegistry::Find<UStaticMesh>("/Engine/BasicShapes/Cube.Cube");
    ASSERT_NE(Cube, nullptr);
    auto* Instances =
        W.Spawn<UInstancedStaticMeshComponent>(FTransform::Identity,
                                               [&](UInstancedStaticMeshComponent& C)
                                               {
                                                   C.SetStaticMesh(Cube);
                                                   C.SetCollisionProfileName("BlockAll");
                                                   // Instances stand at X 0, 300, 600, 900 and 1200.
                                                   // Each cube is 100 wide, which leaves gaps of 200
                                                   // between neighbours.
                                                   for (int I = 0; I < 5; ++I)
                                                   {
                                                       C.AddInstance(FTransform(FVector(300.0 * I, 0, 0)));
                                                   }
                                               });
    FHitResult Hit;
    ASSERT_TRUE(W.Scene().LineTraceSingleByChannel(Hit, {900, 0, 200}, {900, 0, -200}, ECC_Visibility));
    EXPECT_EQ(Hit.GetComponent(), Instances);
    // X 900 is 3 * 300, the instance with index 3, counting from 0.
    EXPECT_EQ(Hit.Item, 3);
    EXPECT_NEAR(Hit.ImpactPoint.Z, 50.0, 0.05);
    // X 150 lies between instance 0, which ends at 50, and instance 1, which begins at 250. A body
    // spanning the whole row would wrongly be hit here.
    EXPECT_FALSE(W.Scene().LineTraceSingleByChannel(Hit, {150, 0, 200}, {150, 0, -200}, ECC_Visibility));
}

// One instance is added during setup and one after the spawn, so neither path may build a body
// while collision is off.
TEST(PhysicsQuery, InstancesWithoutCollisionHaveNoBodyUntilCollisionTurnsOn)
{
    FPhysicsTestWorld W;
    UStaticMesh* Cube = FAssetRegistry::Find<UStaticMesh>("/Engine/BasicShapes/Cube.Cube");
    auto* Instances = W.Spawn<UInstancedStaticMeshComponent>(FTransform::Identity,
                                                             [&](UInstancedStaticMeshComponent& C)
                                                             {
                                                                 C.SetStaticMesh(Cube);
                                                                 C.SetCollisionProfileName("BlockAll");
                                                                 C.SetCollisionEnabled(ECollisionEnabled::NoCollision);
                                                                 C.AddInstance(FTransform(FVector(0, 0, 0)));
                                                             });
    // Counts the bodies the component has at the moment of the call, so it can be asked again
    // after each change.
    const auto CountBodies = [Instances]
    {
        int32_t Count = 0;
        Instances->ForEachBody([&Count](FPhysicsBody&) { ++Count; });
        return Count;
    };
    Instances->AddInstance(FTransform(FVector(300, 0, 0)));
    EXPECT_EQ(CountBodies(), 0);
    FHitResult Hit;
    EXPECT_FALSE(W.Scene().LineTraceSingleByChannel(Hit, {300, 0, 200}, {300, 0, -200}, ECC_Visibility));

    Instances->SetCollisionEnabled(ECollisionEnabled::QueryOnly);
    // Two instances but one body: the component's instances share it, and the hit's Item tells
    // them apart.
    EXPECT_EQ(CountBodies(), 1);
    ASSERT_TRUE(W.Scene().LineTraceSingleByChannel(Hit, {300, 0, 200}, {300, 0, -200}, ECC_Visibility));
    // The instance added while collision was off is part of the new body and keeps its index 1.
    EXPECT_EQ(Hit.Item, 1);
    Instances->SetCollisionEnabled(ECollisionEnabled::NoCollision);
    EXPECT_FALSE(W.Scene().LineTraceSingleByChannel(Hit, {300, 0, 200}, {300, 0, -200}, ECC_Visibility));
}

TEST(PhysicsQuery, AComponentWithoutCollisionIsRescaledWithoutABodyAndGetsOneAtItsScale)
{
    // A tracer's case: a mesh without collision stretched every frame builds nothing; once collision
    // is on, it collides at the scale it has then.
    FPhysicsTestWorld W;
    UStaticMesh* Cube = FAssetRegistry::Find<UStaticMesh>("/Engine/BasicShapes/Cube.Cube");
    auto* Trail = W.Spawn<UStaticMeshComponent>(FTransform::Identity,
                                                [&](UStaticMeshComponent& C)
                                                {
                                                    C.SetStaticMesh(Cube);
                                                    C.SetCollisionProfileName("BlockAll");
                                                    C.SetCollisionEnabled(ECollisionEnabled::NoCollision);
                                                });
    const auto CountBodies = [Trail]
    {
        int32_t Count = 0;
        Trail->ForEachBody([&Count](FPhysicsBody&) { ++Count; });
        return Count;
    };
    for (int Frame = 1; Frame <= 5; ++Frame)
    {
        Trail->SetWorldScale3D(FVector(Frame, 1, 1));
        EXPECT_EQ(CountBodies(), 0) << Frame;
    }
    // Asking for simulation must not build a body either. The wish is kept and takes effect when
    // collision is turned on, as the IsSimulatingPhysics check below shows.
    Trail->SetSimulatePhysics(true);
    EXPECT_EQ(CountBodies(), 0);
    FHitResult Hit;
    EXPECT_FALSE(W.Scene().LineTraceSingleByChannel(Hit, {200, 0, 200}, {200, 0, -200}, ECC_Visibility));
    // Needs both halves of the mode: queries for the traces below and physics for the simulation.
    // No step runs afterwards, so the simulated cube is still at the origin when it is traced.
    Trail->SetCollisionEnabled(ECollisionEnabled::QueryAndPhysics);
    EXPECT_EQ(CountBodies(), 1);
    EXPECT_TRUE(Trail->IsSimulatingPhysics());
    // The cube is 100 cm: at scale 5 it reaches 250 cm along X.
    ASSERT_TRUE(W.Scene().LineTraceSingleByChannel(Hit, {200, 0, 200}, {200, 0, -200}, ECC_Visibility));
    EXPECT_EQ(Hit.GetComponent(), Trail);
    // X 260 is just past the stretched cube's edge at 250, so together with the hit at 200 this
    // brackets the size of the body.
    EXPECT_FALSE(W.Scene().LineTraceSingleByChannel(Hit, {260, 0, 200}, {260, 0, -200}, ECC_Visibility));
}

// Pins the named profiles the other tests lean on: glass that only overlaps, a pawn that
// Visibility passes through and a crate of type WorldDynamic. A change to one of these rows would
// also upset the query results above.
TEST(PhysicsQuery, ProfilesSetTypeModeAndResponses)
{
    // Visibility and Pawn are the profile's responses to those two channels, while Type is the
    // channel the body itself belongs to.
    struct FCase
    {
        const char* Name;
        ECollisionEnabled::Type Mode;
        ECollisionChannel Type;
        ECollisionResponse Visibility;
        ECollisionResponse Pawn;
    };
    const FCase Cases[] = {
        {"NoCollision", ECollisionEnabled::NoCollision, ECC_WorldStatic, ECR_Ignore, ECR_Ignore},
        {"BlockAll", ECollisionEnabled::QueryAndPhysics, ECC_WorldStatic, ECR_Block, ECR_Block},
        {"BlockAllDynamic", ECollisionEnabled::QueryAndPhysics, ECC_WorldDynamic, ECR_Block, ECR_Block},
        {"OverlapAll", ECollisionEnabled::QueryOnly, ECC_WorldStatic, ECR_Overlap, ECR_Overlap},
        {"Pawn", ECollisionEnabled::QueryAndPhysics, ECC_Pawn, ECR_Ignore, ECR_Block},
        {"PhysicsActor", ECollisionEnabled::QueryAndPhysics, ECC_PhysicsBody, ECR_Block, ECR_Block},
        {"Ragdoll", ECollisionEnabled::QueryAndPhysics, ECC_PhysicsBody, ECR_Block, ECR_Ignore},
    };
    for (const FCase& C : Cases)
    {
        SCOPED_TRACE(C.Name);
        // A fresh template for each row, so no value left by an earlier profile can satisfy a
        // check.
        FCollisionResponseTemplate T;
        ASSERT_TRUE(RBLGetCollisionProfile(FName(C.Name), T));
        EXPECT_EQ(T.CollisionEnabled, C.Mode);
        EXPECT_EQ(T.ObjectType, C.Type);
        EXPECT_EQ(T.ResponseToChannels.GetResponse(ECC_Visibility), C.Visibility);
        EXPECT_EQ(T.ResponseToChannels.GetResponse(ECC_Pawn), C.Pawn);
    }
    FCollisionResponseTemplate Untouched;
    // An unknown name is reported through the return value, not answered with some default
    // profile.
    EXPECT_FALSE(RBLGetCollisionProfile(FName("NoSuchProfile"), Untouched));
}
