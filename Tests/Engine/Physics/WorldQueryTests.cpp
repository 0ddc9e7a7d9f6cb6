/*
 * Puts the same queries to a world and to its physics scene, compares the answers as text, and
 * checks the body objects that components hand out. EveryForm makes one FForm per query, both of
 * its functions coming from one generic lambda, and the Answer overloads turn each result into a
 * flag plus strings. The first test runs the forms against FWorldQueryScene, the second against a
 * world without a scene. The last visits bodies through ForEachBody and keeps one past the end of
 * its component, so its steps depend on their order.
 */
#include "PhysicsTestWorld.h"

#include "Physics/PhysicsAsset.h"

#include "World/AssetRegistry.h"
#include "World/SkeletalMesh.h"
#include "World/SkeletalMeshComponent.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// The world's queries and the components' bodies are what game code calls: they must give the
// physics scene's answers, argument for argument, and nothing when the world has no scene.

namespace
{
// floor (top at Z 0), an overlap-only pane at x 90..110, a wall at x 150..250, and a dynamic crate
// at x 290..310 behind the wall.
struct FWorldQueryScene
{
    FPhysicsTestWorld W;
    UBoxComponent* Floor;
    UBoxComponent* Pane;
    UBoxComponent* Wall;
    UBoxComponent* Crate;

    FWorldQueryScene()
    {
        // Each box is given by its centre and half extents: the wall, centred at X 200 with 50,
        // spans X 150 to 250.
        Floor = W.SpawnBox(FVector(0, 0, -50), FVector(1000, 1000, 50));
        Pane = W.SpawnBox(FVector(100, 0, 100), FVector(10, 100, 100), "OverlapAll");
        Wall = W.SpawnBox(FVector(200, 0, 100), FVector(50, 100, 100));
        Crate = W.SpawnBox(FVector(300, 0, 50), FVector(10, 10, 10), "BlockAllDynamic");
    }
};

// What one query form found, in a form two answers can be compared by.
struct FAnswer
{
    bool bResult = false;
    std::vector<std::string> Found; // component name and hit location per hit or overlap

    bool operator==(const FAnswer& O) const { return bResult == O.bResult && Found == O.Found; }
};

// Coordinates are rounded to three decimals, so 1.0004 and 1.0001 both read 1.000 and compare as
// equal.
std::string Text(const FVector& V)
{
    char Buffer[96];
    std::snprintf(Buffer, sizeof(Buffer), "(%.3f %.3f %.3f)", V.X, V.Y, V.Z);
    return Buffer;
}

// A hit without a component starts with "none" and a blank. WithoutAPhysicsSceneNothingIsHit looks
// for that prefix, so the two must change together.
std::string Describe(const FHitResult& Hit)
{
    const UPrimitiveComponent* C = Hit.GetComponent();
    return (C ? C->GetName() : std::string("none")) + " @" + Text(Hit.Location) + " n" + Text(Hit.ImpactNormal) +
           (Hit.bBlockingHit ? " block" : " touch");
}

FAnswer Answer(bool bResult, const std::vector<FHitResult>& Hits)
{
    FAnswer A{bResult, {}};
    for (const FHitResult& H : Hits)
    {
        A.Found.push_back(Describe(H));
    }
    return A;
}

// The single hit is wrapped as it stands, so Found has one entry even on a miss and what the query
// left in the hit is compared too.
FAnswer Answer(bool bResult, const FHitResult& Hit)
{
    return Answer(bResult, std::vector<FHitResult>{Hit});
}

FAnswer Answer(bool bResult, const std::vector<FOverlapResult>& Overlaps)
{
    FAnswer A{bResult, {}};
    for (const FOverlapResult& O : Overlaps)
    {
        const UPrimitiveComponent* C = O.GetComponent();
        A.Found.push_back((C ? C->GetName() : std::string("none")) + (O.bBlockingHit ? " block" : " touch"));
    }
    return A;
}

// One query form, asked of the world and of its physics scene with the same arguments.
struct FForm
{
    const char* Name;
    std::function<FAnswer(const UWorld&)> World;
    std::function<FAnswer(const IPhysicsScene&)> Scene;
};

// The lambdas capture by value, Params and Responses included, so the returned forms stay usable
// once the locals are gone. Each set of options therefore needs its own list.
std::vector<FForm> EveryForm(const FCollisionQueryParams& Params, const FCollisionResponseParams& Responses)
{
    // Along the floor through the pane, the wall and the crate; the shapes tilted so that the
    // rotation changes where they meet things.
    const FVector A(-300, 0, 50);
    // The path keeps clear of the floor: Box, tilted by 0.8 radians, reaches 18 * sin 0.8 + 30 *
    // cos 0.8, about 34, downwards, so from Z 50 to about Z 16.
    const FVector B(400, 0, 50);
    const FQuat Rot(FVector(0, 1, 0), 0.8);
    const FCollisionShape Ball = FCollisionShape::MakeSphere(25.f);
    const FCollisionShape Box = FCollisionShape::MakeBox(FVector(18, 25, 30));
    const FCollisionShape Capsule = FCollisionShape::MakeCapsule(12.f, 40.f);
    const FCollisionObjectQueryParams Dynamic(ECC_WorldDynamic);
    const FCollisionObjectQueryParams All(FCollisionObjectQueryParams::AllObjects);
    // Between the pane and the wall: upright shapes touch neither, tilted ones both.
    const FVector At(130, 0, 100);
    // Along X an upright Box would span 112 to 148, inside the gap from 110 to 150. Tilted, it
    // reaches 18 * cos 0.8 + 30 * sin 0.8, about 34, to each side and so spans 96 to 164. Ball
    // spans 105 to 155 at any rotation, so its answers do not depend on Rot.
    std::vector<FForm> Forms;
    // Ask is stored twice: one std::function instantiates it for the world, the other for the
    // scene. Both make the same call, and a query missing from either class fails to compile.
    auto Add = [&](const char* Name, auto&& Ask) { Forms.push_back({Name, Ask, Ask}); };

    Add("LineTraceSingleByChannel",
        [=](const auto& Q)
        {
            FHitResult Hit;
            const bool bHit = Q.LineTraceSingleByChannel(Hit, A, B, ECC_Visibility, Params, Responses);
            return Answer(bHit, Hit);
        });
    Add("LineTraceMultiByChannel",
        [=](const auto& Q)
        {
            std::vector<FHitResult> Hits;
            const bool bHit = Q.LineTraceMultiByChannel(Hits, A, B, ECC_Visibility, Params, Responses);
            return Answer(bHit, Hits);
        });
    Add("LineTraceSingleByObjectType",
        [=](const auto& Q)
        {
            FHitResult Hit;
            const bool bHit = Q.LineTraceSingleByObjectType(Hit, A, B, Dynamic, Params);
            return Answer(bHit, Hit);
        });
    Add("LineTraceMultiByObjectType",
        [=](const auto& Q)
        {
            std::vector<FHitResult> Hits;
            const bool bHit = Q.LineTraceMultiByObjectType(Hits, A, B, All, Params);
            return Answer(bHit, Hits);
        });
    Add("SweepSingleByChannel",
        [=](const auto& Q)
        {
            FHitResult Hit;
            // Asks on ECC_Camera, where the other channel forms use ECC_Visibility.
            const bool bHit = Q.SweepSingleByChannel(Hit, A, B, Rot, ECC_Camera, Box, Params, Responses);
            return Answer(bHit, Hit);
        });
    Add("SweepMultiByChannel",
        [=](const auto& Q)
        {
            std::vector<FHitResult> Hits;
            const bool bHit = Q.SweepMultiByChannel(Hits, A, B, Rot, ECC_Visibility, Capsule, Params, Responses);
            return Answer(bHit, Hits);
        });
    Add("SweepSingleByObjectType",
        [=](const auto& Q)
        {
            FHitResult Hit;
            const bool bHit = Q.SweepSingleByObjectType(Hit, A, B, Rot, Dynamic, Ball, Params);
            return Answer(bHit, Hit);
        });
    Add("SweepMultiByObjectType",
        [=](const auto& Q)
        {
            std::vector<FHitResult> Hits;
            const bool bHit = Q.SweepMultiByObjectType(Hits, A, B, Rot, All, Box, Params);
            return Answer(bHit, Hits);
        });
    Add("OverlapMultiByChannel",
        [=](const auto& Q)
        {
            std::vector<FOverlapResult> Found;
            const bool bHit = Q.OverlapMultiByChannel(Found, At, Rot, ECC_Visibility, Box, Params, Responses);
            return Answer(bHit, Found);
        });
    Add("OverlapMultiByObjectType",
        [=](const auto& Q)
        {
            std::vector<FOverlapResult> Found;
            const bool bHit = Q.OverlapMultiByObjectType(Found, At, Rot, All, Capsule, Params);
            return Answer(bHit, Found);
        });
    Add("OverlapAnyTestByChannel",
        [=](const auto& Q) {
            return FAnswer{Q.OverlapAnyTestByChannel(At, Rot, ECC_Visibility, Ball, Params, Responses), {}};
        });
    Add("OverlapBlockingTestByChannel",
        [=](const auto& Q) {
            return FAnswer{Q.OverlapBlockingTestByChannel(At, Rot, ECC_Visibility, Ball, Params, Responses), {}};
        });
    Add("OverlapAnyTestByObjectType",
        [=](const auto& Q) {
            return FAnswer{Q.OverlapAnyTestByObjectType(At, Rot, All, Capsule, Params), {}};
        });
    return Forms;
}
} // namespace

TEST(WorldQuery, EveryFormGivesTheSceneAnswer)
{
    FWorldQueryScene S;
    // Sets of options: defaults; the wall ignored by its actor and the pane by its component; the
    // query itself ignoring world-static bodies; the crate ignored.
    FCollisionQueryParams Ignoring(FName("RBLTest"), false, S.Wall->GetOwner());
    // With wall and pane ignored, the crate is the only one of the four boxes left on the path
    // from A to B, and the overlap forms have none of them within reach.
    Ignoring.AddIgnoredComponent(S.Pane);
    FCollisionResponseParams SkipStatic;
    // Only the channel forms take response parameters; the object-type forms get the same question
    // from this set as from the defaults.
    SkipStatic.CollisionResponse.SetResponse(ECC_WorldStatic, ECR_Ignore);
    const std::pair<FCollisionQueryParams, FCollisionResponseParams> Options[] = {
        {FCollisionQueryParams(), FCollisionResponseParams()},
        {Ignoring, FCollisionResponseParams()},
        {FCollisionQueryParams(), SkipStatic},
        {FCollisionQueryParams(FName("RBLCrate"), false, S.Crate->GetOwner()), FCollisionResponseParams()},
    };
    int Hits = 0;
    for (size_t Option = 0; Option < std::size(Options); ++Option)
    {
        for (const FForm& Form : EveryForm(Options[Option].first, Options[Option].second))
        {
            SCOPED_TRACE(std::string(Form.Name) + " with options " + std::to_string(Option));
            const FAnswer FromWorld = Form.World(*S.W.World);
            const FAnswer FromScene = Form.Scene(S.W.Scene());
            EXPECT_EQ(FromWorld.bResult, FromScene.bResult);
            // Compared entry by entry, so the world must also list its hits and overlaps in the
            // scene's order.
            EXPECT_EQ(FromWorld.Found, FromScene.Found);
            Hits += FromWorld.bResult ? 1 : 0;
        }
    }
    // The cases are not all misses (nor all hits): the comparison means something.
    EXPECT_GT(Hits, 10);
    // 13 forms times 4 option sets make 52 queries; adding a form or a set moves this bound.
    EXPECT_LT(Hits, 52);
}

TEST(WorldQuery, WithoutAPhysicsSceneNothingIsHit)
{
    FWorldModule::Startup();
    UWorld* World = NewObject<UWorld>(); // never initialised: no physics scene
    ASSERT_EQ(World->GetPhysicsScene(), nullptr);
    for (const FForm& Form : EveryForm(FCollisionQueryParams(), FCollisionResponseParams()))
    {
        SCOPED_TRACE(Form.Name);
        const FAnswer A = Form.World(*World);
        EXPECT_FALSE(A.bResult);
        // The four single-hit forms give one entry even on a miss (see Answer), and it must name
        // no component.
        for (const std::string& Found : A.Found)
        {
            EXPECT_EQ(Found.rfind("none ", 0), 0u) << "only the reset single hit: " << Found;
        }
    }
    // Out values left by an earlier query are cleared.
    FHitResult Hit;
    // Set beforehand so that a query returning early without touching Hit would be noticed.
    Hit.bBlockingHit = true;
    Hit.Distance = 5.f;
    EXPECT_FALSE(World->LineTraceSingleByChannel(Hit, FVector(1, 2, 3), FVector(4, 5, 6), ECC_Visibility));
    EXPECT_FALSE(Hit.bBlockingHit);
    EXPECT_EQ(Hit.TraceStart, FVector(1, 2, 3));
    EXPECT_EQ(Hit.TraceEnd, FVector(4, 5, 6));
    // A miss reads as Time 1, with the ends of the trace just asked for.
    EXPECT_EQ(Hit.Time, 1.f);
    // Three default hits go in and none may come out: the query has to empty the list even when it
    // finds nothing.
    std::vector<FHitResult> Hits(3);
    EXPECT_FALSE(World->SweepMultiByChannel(Hits, FVector(0, 0, 0), FVector(1, 0, 0), FQuat::Identity, ECC_Visibility,
                                            FCollisionShape::MakeSphere(1.f)));
    EXPECT_TRUE(Hits.empty());
    std::vector<FOverlapResult> Overlaps(2);
    EXPECT_FALSE(World->OverlapMultiByObjectType(Overlaps, FVector(0, 0, 0), FQuat::Identity,
                                                 FCollisionObjectQueryParams(FCollisionObjectQueryParams::AllObjects),
                                                 FCollisionShape::MakeBox(FVector(1, 1, 1))));
    EXPECT_TRUE(Overlaps.empty());
    World->MarkAsGarbage();
    CollectGarbage();
}

TEST(ComponentBodies, ForEachBodyVisitsEveryBodyOfTheComponent)
{
    FPhysicsTestWorld W;
    USkeletalMesh* Mesh = TestHumanoid();
    ASSERT_NE(Mesh, nullptr);
    USkeletalMeshComponent* Ragdoll = W.Spawn<USkeletalMeshComponent>(FTransform(FVector(0, 0, 100)),
                                                                      [&](USkeletalMeshComponent& C)
                                                                      {
                                                                          C.SetSkeletalMesh(Mesh);
                                                                          C.SetCollisionProfileName("Ragdoll");
                                                                      });
    std::vector<FName> Bones;
    // Each body is checked from both sides: it must point back to the component, and looking up
    // its bone name there must give the same handle. The names are kept for the order check below.
    Ragdoll->ForEachBody(
        [&](FPhysicsBody& Body)
        {
            EXPECT_TRUE(Body.IsValid());
            EXPECT_EQ(Body.GetComponent(), Ragdoll);
            EXPECT_EQ(Body.GetHandle(), Ragdoll->GetBodyHandle(Body.GetBoneName()));
            Bones.push_back(Body.GetBoneName());
        });
    // One per body of the physics asset, in the asset's order.
    const UPhysicsAsset* Asset = Mesh->GetPhysicsAsset();
    // An ASSERT, because the loop indexes both lists by I. Equal sizes and equal names at each
    // index also rule out a body left out or visited out of turn.
    ASSERT_EQ(Bones.size(), Asset->Bodies.size());
    for (size_t I = 0; I < Bones.size(); ++I)
    {
        EXPECT_EQ(Bones[I], Asset->Bodies[I].BoneName) << I;
    }

    // A simple primitive has one body, with no bone; its operations reach the scene.
    USphereComponent* Ball = W.SpawnBall(FVector(500, 0, 100), 10.f, true);
    int Count = 0;
    Ball->ForEachBody(
        [&](FPhysicsBody& Body)
        {
            ++Count;
            EXPECT_EQ(Body.GetBoneName(), NAME_None);
            EXPECT_TRUE(Body.IsSimulatingPhysics());
            Body.SetLinearVelocity(FVector(30, 0, 0));
            // The true adds to the velocity set just before: (30, 0, 0) and (0, 5, 0) must read
            // (30, 5, 0) below. Without it the second call would leave (0, 5, 0).
            Body.SetLinearVelocity(FVector(0, 5, 0), true);
            Body.SetMaxDepenetrationVelocity(40.f);
        });
    // The expectations inside the lambda run only if a body is visited, so the count is what shows
    // that they ran.
    EXPECT_EQ(Count, 1);
    EXPECT_TRUE(Ball->GetPhysicsLinearVelocity().Equals(FVector(30, 5, 0), 1e-4));
    EXPECT_FLOAT_EQ(W.Scene().GetMaxDepenetrationVelocity(Ball->GetBodyHandle()), 40.f);
    // Held by value, so the variable can still be asked after the component is gone, as the end of
    // the test does.
    FPhysicsBody Kept = Ball->GetBody();
    EXPECT_TRUE(Kept.IsValid());
    EXPECT_NEAR(Kept.GetMass(), W.Scene().GetMass(Ball->GetBodyHandle()), 1e-6);
    Kept.PutToSleep();
    EXPECT_FALSE(Kept.IsAwake());
    Kept.Wake();
    EXPECT_TRUE(Kept.IsAwake());
    EXPECT_TRUE(Kept.GetTransform().GetLocation().Equals(Ball->GetComponentLocation(), 1e-4));

    // Without physics (unregistered) there is none; a body kept past its component reads as none.
    USphereComponent* Loose = NewObject<USphereComponent>(Ball->GetOwner());
    Loose->ForEachBody([&](FPhysicsBody&) { ADD_FAILURE() << "an unregistered component has no bodies"; });
    EXPECT_FALSE(Loose->GetBody().IsValid());
    // Comes last because it takes away the body Kept refers to. From here on reads must give zero
    // or false, and the impulse must be harmless.
    Ball->GetOwner()->Destroy();
    EXPECT_FALSE(Kept.IsValid());
    EXPECT_EQ(Kept.GetLinearVelocity(), FVector::ZeroVector);
    EXPECT_FALSE(Kept.IsSimulatingPhysics());
    Kept.AddImpulse(FVector(1, 0, 0)); // does nothing
    EXPECT_EQ(Kept.GetTransform().GetLocation(), FVector::ZeroVector);
}
