/*
 * Builds a small world around a physics scene for one test at a time and tears it down again. The
 * constructor starts the modules and initialises the world. The spawn helpers then all go through
 * one template that sets a component up before registering it, and stepping advances the physics
 * scene directly, without ticking the world. Handles and component pointers taken from a fixture
 * belong to its world, so use them only while it lives.
 */
#pragma once

#include "Physics/PhysicsModule.h"

#include "World/Actor.h"
#include "World/AssetRegistry.h"
#include "World/BoxComponent.h"
#include "World/CapsuleComponent.h"
#include "World/PhysicsScene.h"
#include "World/SkeletalMesh.h"
#include "World/SphereComponent.h"
#include "World/Url.h"
#include "World/World.h"
#include "World/WorldModule.h"

// The stand-in humanoid, registered under a test path (the game registers it under its own).
inline USkeletalMesh* TestHumanoid()
{
    constexpr const char* Path = "/Game/Test/SK_Humanoid.SK_Humanoid";
    // Looking first lets repeated calls share one mesh instead of registering the path again.
    if (USkeletalMesh* Mesh = FAssetRegistry::Find<USkeletalMesh>(Path))
    {
        return Mesh;
    }
    FPhysicsModule::RegisterHumanoidMesh(Path, "/Game/Test/PA_Humanoid.PA_Humanoid");
    return FAssetRegistry::Find<USkeletalMesh>(Path);
}

// A bare world with the Bullet scene, for the physics tests: actors are plain actors with one
// primitive component as their root.
class FPhysicsTestWorld
{
public:
    FPhysicsTestWorld()
    {
        FWorldModule::Startup();
        FPhysicsModule::Startup();
        World = NewObject<UWorld>();
        World->InitWorld(nullptr, FURL(), "");
    }
    ~FPhysicsTestWorld()
    {
        World->CleanupWorld(EEndPlayReason::Destroyed);
        World->MarkAsGarbage();
        CollectGarbage();
    }
    // A copy would hold the same World pointer, and both destructors would clean it up.
    FPhysicsTestWorld(const FPhysicsTestWorld&) = delete;
    FPhysicsTestWorld& operator=(const FPhysicsTestWorld&) = delete;

    IPhysicsScene& Scene() const { return *World->GetPhysicsScene(); }

    // An actor whose root is a new component of type T at Transform; Setup runs before registration.
    template <class T, class F> T* Spawn(const FTransform& Transform, F&& Setup)
    {
        AActor* Actor = World->SpawnActor<AActor>();
        T* Component = NewObject<T>(Actor);
        Actor->SetRootComponent(Component);
        Component->SetWorldTransform(Transform);
        // Setup comes after the transform and before registration, so shape, collision profile and
        // simulation flag are already in place when the component registers.
        Setup(*Component);
        Actor->AddInstanceComponent(Component);
        Component->RegisterComponent();
        return Component;
    }

    // Extent is half the size on each axis: Z -50 with extent 50 puts the top face at 0.
    UBoxComponent* SpawnBox(const FVector& Location, const FVector& Extent, FName Profile = "BlockAll",
                            const FRotator& Rotation = FRotator(0.0, 0.0, 0.0))
    {
        return Spawn<UBoxComponent>(FTransform(Rotation, Location),
                                    [&](UBoxComponent& Box)
                                    {
                                        Box.SetBoxExtent(Extent);
                                        Box.SetCollisionProfileName(Profile);
                                    });
    }

    USphereComponent* SpawnBall(const FVector& Location, float Radius, bool bSimulate)
    {
        return Spawn<USphereComponent>(FTransform(Location),
                                       [&](USphereComponent& Sphere)
                                       {
                                           Sphere.SetSphereRadius(Radius);
                                           Sphere.SetCollisionProfileName("PhysicsActor");
                                           Sphere.SetSimulatePhysics(bSimulate);
                                       });
    }

    // DeltaSeconds is the length of each step, not the total: 120 frames at 1/90 s cover about
    // 1.33 s. Zero frames do nothing.
    void Step(int Frames, float DeltaSeconds = 1.f / 60.f)
    {
        for (int I = 0; I < Frames; ++I)
        {
            Scene().Step(DeltaSeconds);
        }
    }

    UWorld* World = nullptr;
};
