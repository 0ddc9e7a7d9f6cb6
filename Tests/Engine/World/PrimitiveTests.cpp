// Primitive components: collision settings as data, and physics calls forwarded to the world's
// physics scene (a recording stand-in here), or doing nothing without one.
#include "Support/GameTestWorld.h"

#include "World/Actor.h"
#include "World/AssetRegistry.h"
#include "World/BoxComponent.h"
#include "World/EngineHooks.h"
#include "World/InstancedStaticMeshComponent.h"
#include "World/MapData.h"
#include "World/MaterialInterface.h"
#include "World/PhysicsScene.h"
#include "World/SphereComponent.h"
#include "World/StaticMesh.h"
#include "World/StaticMeshActor.h"
#include "World/StaticMeshComponent.h"
#include "World/World.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace
{
// Records the calls the world and components make; one body per component.
class FRecordingScene : public IPhysicsScene
{
public:
    // One line of text per call, a verb and the component's name, in call order. Tests clear it
    // after setup and compare it whole, so a missing, extra or repeated call fails.
    std::vector<std::string> Calls;
    // The position in this list is the body's identity: a handle's id is the index plus one.
    std::vector<const UPrimitiveComponent*> Bodies;
    // Turns on a blocking answer in SweepSingleByChannel and in the three yes or no overlap tests.
    // Line traces and the other queries ignore it and find nothing.
    bool bBlockEverything = false;
    // Only the latest impulse is kept, together with its velocity change flag; nothing is added
    // up.
    FVector LastImpulse = FVector::ZeroVector;
    bool bLastVelChange = false;
    // Sum of the time passed to Step, so a test can compare it with the number of world steps.
    float Stepped = 0.f;

    void CreatePhysicsState(UPrimitiveComponent* C) override
    {
        Calls.push_back("create " + C->GetName());
        Bodies.push_back(C);
    }
    void DestroyPhysicsState(UPrimitiveComponent* C) override
    {
        Calls.push_back("destroy " + C->GetName());
        // Later bodies move down one place. With two bodies, removing the first turns the second
        // one's id from 2 into 1, so a handle kept across a removal no longer names the same body.
        std::erase(Bodies, C);
    }
    // Not part of the scene interface; tests use it to ask whether a component has a body right
    // now.
    bool HasPhysicsState(const UPrimitiveComponent* C) const { return Index(C) >= 0; }
    void UpdatePhysicsShape(UPrimitiveComponent* C) override { Calls.push_back("shape " + C->GetName()); }
    void UpdateCollisionSettings(UPrimitiveComponent* C) override { Calls.push_back("collision " + C->GetName()); }
    void UpdateBodyTransform(UPrimitiveComponent* C, ETeleportType) override
    {
        Calls.push_back("move " + C->GetName());
    }
    void Step(float Dt) override { Stepped += Dt; }
    float GetGravityZ() const override { return Gravity; }
    void SetGravityZ(float G) override { Gravity = G; }

    // The line traces report no hit and leave the output as the caller passed it.
    bool LineTraceSingleByChannel(FHitResult&, const FVector&, const FVector&, ECollisionChannel,
                                  const FCollisionQueryParams&, const FCollisionResponseParams&) const override
    {
        return false;
    }
    bool LineTraceMultiByChannel(std::vector<FHitResult>&, const FVector&, const FVector&, ECollisionChannel,
                                 const FCollisionQueryParams&, const FCollisionResponseParams&) const override
    {
        return false;
    }
    bool LineTraceSingleByObjectType(FHitResult&, const FVector&, const FVector&, const FCollisionObjectQueryParams&,
                                     const FCollisionQueryParams&) const override
    {
        return false;
    }
    bool LineTraceMultiByObjectType(std::vector<FHitResult>&, const FVector&, const FVector&,
                                    const FCollisionObjectQueryParams&, const FCollisionQueryParams&) const override
    {
        return false;
    }
    bool SweepSingleByChannel(FHitResult& Out, const FVector& Start, const FVector& End, const FQuat&,
                              ECollisionChannel, const FCollisionShape&, const FCollisionQueryParams&,
                              const FCollisionResponseParams&) const override
    {
        // Without the switch each sweep is free and Out is not written.
        if (!bBlockEverything)
        {
            return false;
        }
        // A wall halfway along the sweep.
        Out = FHitResult(Start, End);
        // Fills the fields a swept move can read. For a sweep from X 0 to X 200 the time is 0.5,
        // the location X 100 and the distance 100. The shape and its rotation play no part.
        Out.bBlockingHit = true;
        Out.Time = 0.5f;
        Out.Location = (Start + End) * 0.5;
        Out.Distance = static_cast<float>(FVector::Dist(Start, End) * 0.5);
        return true;
    }
    bool SweepMultiByChannel(std::vector<FHitResult>&, const FVector&, const FVector&, const FQuat&, ECollisionChannel,
                             const FCollisionShape&, const FCollisionQueryParams&,
                             const FCollisionResponseParams&) const override
    {
        return false;
    }
    bool SweepSingleByObjectType(FHitResult&, const FVector&, const FVector&, const FQuat&,
                                 const FCollisionObjectQueryParams&, const FCollisionShape&,
                                 const FCollisionQueryParams&) const override
    {
        return false;
    }
    bool SweepMultiByObjectType(std::vector<FHitResult>&, const FVector&, const FVector&, const FQuat&,
                                const FCollisionObjectQueryParams&, const FCollisionShape&,
                                const FCollisionQueryParams&) const override
    {
        return false;
    }
    bool OverlapMultiByChannel(std::vector<FOverlapResult>&, const FVector&, const FQuat&, ECollisionChannel,
                               const FCollisionShape&, const FCollisionQueryParams&,
                               const FCollisionResponseParams&) const override
    {
        return false;
    }
    bool OverlapMultiByObjectType(std::vector<FOverlapResult>&, const FVector&, const FQuat&,
                                  const FCollisionObjectQueryParams&, const FCollisionShape&,
                                  const FCollisionQueryParams&) const override
    {
        return false;
    }
    // The three yes or no overlap tests share one answer, so a spawn check is blocked whichever of
    // them it asks.
    bool OverlapAnyTestByChannel(const FVector&, const FQuat&, ECollisionChannel, const FCollisionShape&,
                                 const FCollisionQueryParams&, const FCollisionResponseParams&) const override
    {
        return bBlockEverything;
    }
    bool OverlapBlockingTestByChannel(const FVector&, const FQuat&, ECollisionChannel, const FCollisionShape&,
                                      const FCollisionQueryParams&, const FCollisionResponseParams&) const override
    {
        return bBlockEverything;
    }
    bool OverlapAnyTestByObjectType(const FVector&, const FQuat&, const FCollisionObjectQueryParams&,
                                    const FCollisionShape&, const FCollisionQueryParams&) const override
    {
        return bBlockEverything;
    }

    // Ids start at 1, so the first body's handle differs from one with id 0. The bone name is
    // ignored, as a component has one body here. An unknown component gets a default handle.
    FPhysicsBodyHandle FindBody(const UPrimitiveComponent* C, FName) const override
    {
        const int I = Index(C);
        return I >= 0 ? FPhysicsBodyHandle{static_cast<uint64_t>(I + 1)} : FPhysicsBodyHandle{};
    }
    void GetBodies(const UPrimitiveComponent* C, std::vector<FPhysicsBodyHandle>& Out) const override
    {
        // Cleared first, so a component without a body gives an empty list and not what the caller
        // had in it.
        Out.clear();
        if (FPhysicsBodyHandle B = FindBody(C, NAME_None); B.IsValid())
        {
            Out.push_back(B);
        }
    }
    // Ids run from 1 to the number of bodies. With two bodies, 2 is valid and 3 is not.
    bool IsValidBody(FPhysicsBodyHandle B) const override { return B.IsValid() && B.Id <= Bodies.size(); }
    FName GetBodyBoneName(FPhysicsBodyHandle) const override { return NAME_None; }
    bool IsSimulatingPhysics(FPhysicsBodyHandle B) const override { return IsValidBody(B) && bSimulating; }
    // The flag belongs to the scene and not to one body, so turning it on makes every valid body
    // report that it simulates. The tests that use it spawn a single box.
    void SetSimulatePhysics(FPhysicsBodyHandle B, bool bSim) override
    {
        if (IsValidBody(B))
        {
            bSimulating = bSim;
        }
    }
    float GetMass(FPhysicsBodyHandle B) const override { return IsValidBody(B) ? Mass : 0.f; }
    // Stores the value whatever the handle and the override flag are; GetMass gives it back only
    // for a valid body.
    void SetMassOverrideInKg(FPhysicsBodyHandle, float M, bool) override { Mass = M; }
    float GetLinearDamping(FPhysicsBodyHandle) const override { return 0.f; }
    float GetAngularDamping(FPhysicsBodyHandle) const override { return 0.f; }
    void SetLinearDamping(FPhysicsBodyHandle, float) override {}
    void SetAngularDamping(FPhysicsBodyHandle, float) override {}
    FVector GetLinearVelocity(FPhysicsBodyHandle) const override { return Velocity; }
    FVector GetAngularVelocityInRadians(FPhysicsBodyHandle) const override { return Angular; }
    FVector GetVelocityAtPoint(FPhysicsBodyHandle, const FVector&) const override { return Velocity; }
    // Replaces the velocity, or adds to it when bAdd is set. One velocity serves the whole scene.
    void SetLinearVelocity(FPhysicsBodyHandle, const FVector& V, bool bAdd) override
    {
        Velocity = bAdd ? Velocity + V : V;
    }
    void SetAngularVelocityInRadians(FPhysicsBodyHandle, const FVector& W, bool bAdd) override
    {
        Angular = bAdd ? Angular + W : W;
    }
    void AddImpulse(FPhysicsBodyHandle B, const FVector& Impulse, bool bVelChange) override
    {
        // An impulse for an invalid handle leaves no trace, so a recorded one proves that the
        // component found its body first.
        if (IsValidBody(B))
        {
            LastImpulse = Impulse;
            bLastVelChange = bVelChange;
        }
    }
    // From here on, calls the tests do not look at are accepted and dropped, and the getters among
    // them give fixed answers.
    void AddImpulseAtLocation(FPhysicsBodyHandle, const FVector&, const FVector&) override {}
    void AddAngularImpulseInRadians(FPhysicsBodyHandle, const FVector&, bool) override {}
    void AddForce(FPhysicsBodyHandle, const FVector&, bool) override {}
    void AddForceAtLocation(FPhysicsBodyHandle, const FVector&, const FVector&) override {}
    void AddRadialImpulse(FPhysicsBodyHandle, const FVector&, float, float, ERadialImpulseFalloff, bool) override {}
    bool IsGravityEnabled(FPhysicsBodyHandle) const override { return bGravity; }
    void SetEnableGravity(FPhysicsBodyHandle, bool b) override { bGravity = b; }
    void WakeBody(FPhysicsBodyHandle) override {}
    void PutBodyToSleep(FPhysicsBodyHandle) override {}
    bool IsBodyAwake(FPhysicsBodyHandle) const override { return true; }
    bool IsBodyAtRest(FPhysicsBodyHandle) const override { return false; }
    void SetMaxDepenetrationVelocity(FPhysicsBodyHandle, float) override {}
    float GetMaxDepenetrationVelocity(FPhysicsBodyHandle) const override { return -1.f; }
    FTransform GetBodyTransform(FPhysicsBodyHandle) const override { return FTransform::Identity; }
    void SetBodyTransform(FPhysicsBodyHandle, const FTransform&, ETeleportType) override {}
    FVector GetBodyCenterOfMass(FPhysicsBodyHandle) const override { return FVector::ZeroVector; }
    void SetPhysicsBlendWeight(FPhysicsBodyHandle, float) override {}
    void SetAllBodiesBelowSimulatePhysics(UPrimitiveComponent*, FName, bool, bool) override {}
    void SetAllBodiesBelowPhysicsBlendWeight(UPrimitiveComponent*, FName, float, bool) override {}
    void TeleportBodies(UPrimitiveComponent*, const FTransform&) override {}

private:
    // Linear search by address. Gives -1 when the component has no body, which FindBody and
    // HasPhysicsState both rely on.
    int Index(const UPrimitiveComponent* C) const
    {
        for (size_t I = 0; I < Bodies.size(); ++I)
        {
            if (Bodies[I] == C)
            {
                return static_cast<int>(I);
            }
        }
        return -1;
    }
    // State behind the getters, one set for the whole scene. Mass starts at 0, so a mass read back
    // in a test can only come from an override.
    float Gravity = -980.f;
    bool bSimulating = false;
    bool bGravity = true;
    float Mass = 0.f;
    FVector Velocity = FVector::ZeroVector;
    FVector Angular = FVector::ZeroVector;
};

// A borrowed pointer to the scene the factory made last. The object itself is handed over in a
// unique_ptr, so this is usable only while its world lives.
FRecordingScene* GScene = nullptr;

// The smallest actor with a body: a box as the root, so moving the actor moves the body.
class ABoxActor : public AActor
{
public:
    using Super = AActor;
    ABoxActor()
    {
        // This name shows up in the recorded calls, as in "move Box".
        Box = CreateDefaultSubobject<UBoxComponent>("Box");
        // Half sizes, so the box is 20 units along each side.
        Box->SetBoxExtent(FVector(10.0, 10.0, 10.0));
        Box->SetCollisionProfileName("BlockAllDynamic");
        SetRootComponent(Box);
    }
    UBoxComponent* Box = nullptr;
};

FMapData EmptyMap()
{
    FMapData Map;
    Map.PackagePath = "/Game/Test/L_Physics";
    return Map;
}

// A registered mesh component attached under a new actor's root, so that its parent's moves reach it.
UStaticMeshComponent* SpawnChildMesh(UWorld& World, AStaticMeshActor*& OutActor)
{
    // Set before anything can fail, so the caller has the actor even when null is returned for the
    // mesh.
    OutActor = World.SpawnActor<AStaticMeshActor>(FVector(0.0), FRotator(0.0, 0.0, 0.0));
    UStaticMeshComponent* Mesh = NewObject<UStaticMeshComponent>(OutActor);
    // Attached before it is registered, so the component already has its parent when registration
    // runs.
    Mesh->SetupAttachment(OutActor->GetRootComponent());
    OutActor->AddInstanceComponent(Mesh);
    // Null means that registration failed; callers check for it before using the mesh.
    return Mesh->RegisterComponent() ? Mesh : nullptr;
}

// Runs each test in an open, empty map whose world uses a recording scene.
class FPhysicsForwardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Has to be set before the map is opened, because a world without a factory gets no
        // physics scene.
        FEngineHooks::SetPhysicsSceneFactory(
            [](UWorld&)
            {
                auto Scene = std::make_unique<FRecordingScene>();
                GScene = Scene.get();
                return Scene;
            });
        Game = std::make_unique<FGameTestWorld>();
        ASSERT_TRUE(Game->OpenMap(EmptyMap()));
    }
    void TearDown() override
    {
        // The world goes first, while the factory and GScene are still in place. Clearing the
        // factory afterwards matters to the tests without physics further down, which expect a
        // world with no scene.
        Game.reset();
        FEngineHooks::SetPhysicsSceneFactory(nullptr);
        GScene = nullptr;
    }
    std::unique_ptr<FGameTestWorld> Game;
};
} // namespace

TEST_F(FPhysicsForwardTest, BodiesFollowRegistrationAndMoves)
{
    ASSERT_NE(GScene, nullptr);
    UWorld* World = Game->GetWorld();
    EXPECT_EQ(World->GetPhysicsScene(), GScene);
    ABoxActor* Actor = World->SpawnActor<ABoxActor>();
    EXPECT_TRUE(GScene->HasPhysicsState(Actor->Box));
    // Drops the calls made by spawning, so that the list below holds only what the three changes
    // cause.
    GScene->Calls.clear();

    // Each of these three lines must reach the scene as exactly one call, and in this order.
    Actor->SetActorLocation(FVector(0.0, 0.0, 100.0));
    Actor->Box->SetCollisionResponseToChannel(ECC_Camera, ECR_Ignore);
    Actor->Box->SetBoxExtent(FVector(20.0, 20.0, 20.0));
    const std::vector<std::string> Expected = {"move Box", "collision Box", "shape Box"};
    EXPECT_EQ(GScene->Calls, Expected);
    // Changing one channel's response means the settings no longer match the named profile, so the
    // name turns into "Custom".
    EXPECT_EQ(Actor->Box->GetCollisionProfileName(), FName("Custom"));

    Game->Step(3);
    // Three fixed steps must add up to three times the fixed delta. The tolerance covers the float
    // sum.
    EXPECT_NEAR(GScene->Stepped, 3 * Game->GetFixedDeltaSeconds(), 1e-6) << "the world steps its scene";

    Actor->Destroy();
    // No step is run in between: the body has to be gone by the time Destroy returns.
    EXPECT_FALSE(GScene->HasPhysicsState(Actor->Box));
}

TEST_F(FPhysicsForwardTest, RigidBodyCallsForwardToTheBody)
{
    ABoxActor* Actor = Game->GetWorld()->SpawnActor<ABoxActor>();
    UBoxComponent* Box = Actor->Box;
    Box->SetSimulatePhysics(true);
    // The answer comes from the scene, which stores the flag only for a valid body, so this also
    // proves that the component found its handle.
    EXPECT_TRUE(Box->IsSimulatingPhysics());
    // The last argument asks for a velocity change, and must arrive unaltered with the vector.
    Box->AddImpulse(FVector(0.0, 0.0, 500.0), NAME_None, true);
    EXPECT_EQ(GScene->LastImpulse, FVector(0.0, 0.0, 500.0));
    EXPECT_TRUE(GScene->bLastVelChange);
    Box->SetPhysicsLinearVelocity(FVector(100.0, 0.0, 0.0));
    // The true flag adds instead of replacing: (100, 0, 0) plus (0, 50, 0) gives (100, 50, 0).
    Box->SetPhysicsLinearVelocity(FVector(0.0, 50.0, 0.0), true);
    EXPECT_EQ(Box->GetPhysicsLinearVelocity(), FVector(100.0, 50.0, 0.0));
    // The scene works in radians only, so the component converts both ways: 180 degrees goes in as
    // pi and is read back as 180.
    Box->SetPhysicsAngularVelocityInDegrees(FVector(0.0, 0.0, 180.0));
    EXPECT_NEAR(Box->GetPhysicsAngularVelocityInRadians().Z, 3.14159265, 1e-6);
    EXPECT_NEAR(Box->GetPhysicsAngularVelocityInDegrees().Z, 180.0, 1e-9);
    Box->SetMassOverrideInKg(NAME_None, 12.f);
    EXPECT_FLOAT_EQ(Box->GetMass(), 12.f);
    Box->SetEnableGravity(false);
    EXPECT_FALSE(Box->IsGravityEnabled());
}

TEST_F(FPhysicsForwardTest, SweptMoveStopsAtTheBlockingHit)
{
    ABoxActor* Actor = Game->GetWorld()->SpawnActor<ABoxActor>();
    // Switched on after the spawn, so the actor itself is placed without meeting a blocked answer.
    GScene->bBlockEverything = true;
    FHitResult Hit;
    Actor->SetActorLocation(FVector(200.0, 0.0, 0.0), true, &Hit);
    EXPECT_TRUE(Hit.bBlockingHit);
    // The sweep runs from X 0 to X 200 and is blocked halfway, at 100. The move ends 0.1 units
    // before that point, which leaves 99.9.
    EXPECT_NEAR(Actor->GetActorLocation().X, 99.9, 1e-6);
    // The scene still blocks everything, but a move without a sweep does not ask it. The same Hit
    // is passed again to show that the old blocking result is cleared.
    Actor->SetActorLocation(FVector(500.0, 0.0, 0.0), false, &Hit);
    EXPECT_FALSE(Hit.bBlockingHit) << "an unswept move reports no hit";
    EXPECT_NEAR(Actor->GetActorLocation().X, 500.0, 1e-9);
}

TEST_F(FPhysicsForwardTest, DontSpawnIfCollidingRefusesABlockedSpawn)
{
    GScene->bBlockEverything = true;
    FActorSpawnParameters Params;
    Params.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::DontSpawnIfColliding;
    EXPECT_EQ(Game->GetWorld()->SpawnActor<ABoxActor>(Params), nullptr);
    // The scene is still blocked, so only the handling method accounts for the different result.
    Params.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
    EXPECT_NE(Game->GetWorld()->SpawnActor<ABoxActor>(Params), nullptr);
}

TEST(PrimitiveWithoutPhysics, CallsDoNothingAndSettingsStayData)
{
    // No factory is set here, so the world has no scene, and the component has to cope with a null
    // one in each call.
    FGameTestWorld Game;
    ASSERT_TRUE(Game.OpenMap(EmptyMap()));
    EXPECT_EQ(Game.GetWorld()->GetPhysicsScene(), nullptr);
    ABoxActor* Actor = Game.GetWorld()->SpawnActor<ABoxActor>();
    UBoxComponent* Box = Actor->Box;
    Box->SetSimulatePhysics(true);
    Box->AddImpulse(FVector(0.0, 0.0, 1000.0));
    // The setting and the state differ: the request is kept in BodyInstance, while the question
    // whether it simulates now is answered with no.
    EXPECT_FALSE(Box->IsSimulatingPhysics());
    EXPECT_EQ(Box->GetPhysicsLinearVelocity(), FVector::ZeroVector);
    EXPECT_EQ(Box->GetMass(), 0.f);
    EXPECT_TRUE(Box->BodyInstance.bSimulatePhysics) << "kept for a scene to read";

    Box->SetCollisionProfileName("NoCollision");
    EXPECT_EQ(Box->GetCollisionEnabled(), ECollisionEnabled::NoCollision);
    // The profile brings its channel responses along with the enabled state, so a trace channel is
    // ignored too.
    EXPECT_EQ(Box->GetCollisionResponseToChannel(ECC_Visibility), ECR_Ignore);
    Box->SetCollisionProfileName("NotAProfile");
    EXPECT_EQ(Box->GetCollisionProfileName(), FName("NoCollision")) << "unknown profiles change nothing";
    Box->SetCollisionProfileName("BlockAll");
    // The owner's switch hides the component's own setting without overwriting it. The effective
    // value reads NoCollision, while the stored one keeps what "BlockAll" gave it.
    Actor->SetActorEnableCollision(false);
    EXPECT_EQ(Box->GetCollisionEnabled(), ECollisionEnabled::NoCollision) << "the owner's switch wins";
    EXPECT_EQ(Box->GetCollisionEnabledSetting(), ECollisionEnabled::QueryAndPhysics);

    // Writes four floats from index 4, so the array grows to 8. Indices 0 to 3 were never set and
    // read 0; index 6 is the third component, 0.3.
    Box->SetCustomPrimitiveDataVector4(4, FVector4(0.1, 0.2, 0.3, 1.0));
    ASSERT_EQ(Box->GetCustomPrimitiveData().Data.size(), 8u);
    EXPECT_FLOAT_EQ(Box->GetCustomPrimitiveData().Data[0], 0.f);
    EXPECT_FLOAT_EQ(Box->GetCustomPrimitiveData().Data[6], 0.3f);

    // The actor stands at the origin, so a half size of 10 times a scale of 2 gives bounds from
    // -20 to 20 on each axis.
    Actor->SetActorScale3D(FVector(2.0, 2.0, 2.0));
    const FBox Bounds = Box->GetWorldBounds();
    EXPECT_TRUE(Bounds.Equals(FBox(FVector(-20.0), FVector(20.0)), 1e-9));
}

TEST(PrimitiveWithoutPhysics, StaticMeshActorBoundsComeFromTheMesh)
{
    FGameTestWorld Game;
    ASSERT_TRUE(Game.OpenMap(EmptyMap()));
    AStaticMeshActor* Actor =
        Game.GetWorld()->SpawnActor<AStaticMeshActor>(FVector(100.0, 0.0, 0.0), FRotator(0.0, 45.0, 0.0));
    UStaticMeshComponent* Mesh = Actor->GetStaticMeshComponent();
    EXPECT_EQ(Mesh->GetCollisionProfileName(), FName("BlockAll"));
    // Either box may be the invalid one; the check fails only when both claim an extent.
    EXPECT_FALSE(Mesh->GetWorldBounds().IsValid() && Mesh->GetLocalBounds().IsValid()) << "no mesh: no extent";
    Mesh->SetStaticMesh(LoadObject<UStaticMesh>(nullptr, "/Engine/BasicShapes/Cube.Cube"));
    FVector Min, Max;
    // The cube measures 100 units along each side and is centred on its origin. Local bounds
    // ignore the actor's place and rotation.
    Mesh->GetLocalBounds(Min, Max);
    EXPECT_EQ(Min, FVector(-50.0));
    EXPECT_EQ(Max, FVector(50.0));
    FVector Origin, Extent;
    Actor->GetActorBounds(false, Origin, Extent);
    EXPECT_TRUE(Origin.Equals(FVector(100.0, 0.0, 0.0), 1e-9));
    // Turned 45 degrees about Z, the half size along X is 50 * cos 45 + 50 * sin 45, about 70.71.
    // The height is not affected by yaw.
    EXPECT_NEAR(Extent.X, 50.0 * std::sqrt(2.0), 1e-6);
    EXPECT_NEAR(Extent.Z, 50.0, 1e-9);
}

TEST(PrimitiveWithoutPhysics, RevisionChangesWithWhatTheComponentShows)
{
    FGameTestWorld Game;
    ASSERT_TRUE(Game.OpenMap(EmptyMap()));
    // The component watched is a child, so that its parent's moves are seen too.
    AStaticMeshActor* Actor = nullptr;
    UStaticMeshComponent* Mesh = SpawnChildMesh(*Game.GetWorld(), Actor);
    ASSERT_NE(Mesh, nullptr);
    UStaticMesh* Cube = LoadObject<UStaticMesh>(nullptr, "/Engine/BasicShapes/Cube.Cube");
    UMaterialInterface* Material = Cube ? Cube->GetMaterial(0) : nullptr;

    // The rows run in order on the same component, and each one builds on what earlier rows left.
    // A new row must change something at that point, or its revision stays the same and the check
    // fails.
    const std::vector<std::pair<const char*, std::function<void()>>> Changes = {
        {"move", [&] { Mesh->SetRelativeLocation(FVector(0.0, 5.0, 0.0)); }},
        {"parent moves", [&] { Actor->SetActorLocation(FVector(10.0, 0.0, 0.0)); }},
        {"visibility", [&] { Mesh->SetVisibility(false); }},
        {"hidden in game", [&] { Mesh->SetHiddenInGame(true); }},
        {"owner hidden", [&] { Actor->SetActorHiddenInGame(true); }},
        {"mesh", [&] { Mesh->SetStaticMesh(Cube); }},
        {"material", [&] { Mesh->SetMaterial(0, Material); }},
    };
    for (const auto& [Name, Change] : Changes)
    {
        // Compared for difference only, so a change may raise the count by more than one.
        const uint32_t Before = Mesh->GetRevision();
        Change();
        EXPECT_NE(Mesh->GetRevision(), Before) << Name;
    }
    // Taken after the last change: steps without a change must leave the number alone, or a reader
    // would redo its work in each frame.
    const uint32_t Still = Mesh->GetRevision();
    Game.Step(3);
    EXPECT_EQ(Mesh->GetRevision(), Still) << "nothing changed, nothing counted";
}

// The owner's components revision lets a reader of the world skip a whole actor: every change a
// component's revision counts, and every change to the component list or to registration, must
// change it too.
TEST(PrimitiveWithoutPhysics, OwnerCountsEveryChangeOfItsComponents)
{
    FGameTestWorld Game;
    ASSERT_TRUE(Game.OpenMap(EmptyMap()));
    AStaticMeshActor* Actor = nullptr;
    UStaticMeshComponent* Mesh = SpawnChildMesh(*Game.GetWorld(), Actor);
    ASSERT_NE(Mesh, nullptr);
    // Filled by the "component made" row and used by the rows after it, so those rows cannot be
    // moved before it.
    UInstancedStaticMeshComponent* Instances = nullptr;
    UStaticMesh* Cube = LoadObject<UStaticMesh>(nullptr, "/Engine/BasicShapes/Cube.Cube");
    UMaterialInterface* Material = Cube ? Cube->GetMaterial(0) : nullptr;
    UStaticMeshComponent* Doomed = nullptr;

    // Begins with the changes that the component's own revision counts, then goes on to those of
    // the component list and of registration. The lambdas capture by reference, so they see the
    // pointers that earlier rows set.
    const std::vector<std::pair<const char*, std::function<void()>>> Changes = {
        {"move", [&] { Mesh->SetRelativeLocation(FVector(0.0, 5.0, 0.0)); }},
        {"parent moves", [&] { Actor->SetActorLocation(FVector(10.0, 0.0, 0.0)); }},
        {"visibility", [&] { Mesh->SetVisibility(false); }},
        {"hidden in game", [&] { Mesh->SetHiddenInGame(true); }},
        {"owner hidden", [&] { Actor->SetActorHiddenInGame(true); }},
        {"mesh", [&] { Mesh->SetStaticMesh(Cube); }},
        {"material", [&] { Mesh->SetMaterial(0, Material); }},
        {"component made",
         [&]
         {
             Instances = NewObject<UInstancedStaticMeshComponent>(Actor);
             Actor->AddInstanceComponent(Instances);
         }},
        {"component registered", [&] { Instances->RegisterComponent(); }},
        {"instances", [&] { Instances->SetInstanceTransforms({FTransform(FVector(1.0, 0.0, 0.0))}); }},
        {"component unregistered", [&] { Mesh->UnregisterComponent(); }},
        {"unregistered one registered again", [&] { Mesh->RegisterComponent(); }},
        {"component destroyed",
         [&]
         {
             Doomed = NewObject<UStaticMeshComponent>(Actor);
             Actor->AddInstanceComponent(Doomed);
             // Making and adding the component changes the revision already, so the loop's own
             // check would pass even if destroying it counted for nothing. This value, taken in
             // between, singles out the destruction.
             const uint32_t Made = Actor->GetComponentsRevision();
             Doomed->DestroyComponent();
             EXPECT_NE(Actor->GetComponentsRevision(), Made);
         }},
        {"component marked as garbage",
         [&]
         {
             UStaticMeshComponent* Dropped = NewObject<UStaticMeshComponent>(Actor);
             Actor->AddInstanceComponent(Dropped);
             // Taken after the adding for the same reason: only the garbage mark lies between this
             // value and the check.
             const uint32_t Added = Actor->GetComponentsRevision();
             Dropped->MarkAsGarbage();
             EXPECT_NE(Actor->GetComponentsRevision(), Added);
             Dropped->DestroyComponent(); // off the list before it is freed
         }},
    };
    for (const auto& [Name, Change] : Changes)
    {
        const uint32_t Before = Actor->GetComponentsRevision();
        Change();
        EXPECT_NE(Actor->GetComponentsRevision(), Before) << Name;
    }
    const uint32_t Still = Actor->GetComponentsRevision();
    Game.Step(3);
    // The "visibility" row has already set this to false. Setting the same value again must not
    // count as a change.
    Mesh->SetVisibility(false); // already so
    EXPECT_EQ(Actor->GetComponentsRevision(), Still) << "nothing changed, nothing counted";
}

TEST(PrimitiveWithoutPhysics, InstancesAreReplacedAtOnce)
{
    FGameTestWorld Game;
    ASSERT_TRUE(Game.OpenMap(EmptyMap()));
    AStaticMeshActor* Actor = Game.GetWorld()->SpawnActor<AStaticMeshActor>(FVector(0.0), FRotator(0.0, 0.0, 0.0));
    UInstancedStaticMeshComponent* Instances = NewObject<UInstancedStaticMeshComponent>(Actor);
    Actor->AddInstanceComponent(Instances);
    ASSERT_TRUE(Instances->RegisterComponent());
    Instances->SetNumCustomDataFloats(2);
    Instances->AddInstance(FTransform(FVector(1.0, 0.0, 0.0)));
    // Instance 0, value 1, so the 5 lands at index 1 of the flat array.
    Instances->SetCustomDataValue(0, 1, 5.f);
    const uint32_t Before = Instances->GetRevision();
    // Grows from one instance to three in a single call. Instance 0 is kept by its position,
    // although its transform changes from X 1 to X 2.
    Instances->SetInstanceTransforms(
        {FTransform(FVector(2.0, 0.0, 0.0)), FTransform(FVector(3.0, 0.0, 0.0)), FTransform(FVector(4.0, 0.0, 0.0))});
    ASSERT_EQ(Instances->GetInstanceCount(), 3);
    EXPECT_EQ(Instances->GetInstanceTransforms()[2].GetLocation(), FVector(4.0, 0.0, 0.0));
    EXPECT_NE(Instances->GetRevision(), Before);
    // Three instances with two floats each. Index 1 still holds the 5 of instance 0; index 5 is
    // value 1 of the new instance 2 and starts at 0.
    ASSERT_EQ(Instances->GetPerInstanceCustomData().size(), 6u);
    EXPECT_EQ(Instances->GetPerInstanceCustomData()[1], 5.f) << "a kept instance keeps its data";
    EXPECT_EQ(Instances->GetPerInstanceCustomData()[5], 0.f);
    // An empty list removes all instances, and their custom data has to go with them, or the flat
    // array would no longer match the count.
    Instances->SetInstanceTransforms({});
    EXPECT_EQ(Instances->GetInstanceCount(), 0);
    EXPECT_TRUE(Instances->GetPerInstanceCustomData().empty());
}
