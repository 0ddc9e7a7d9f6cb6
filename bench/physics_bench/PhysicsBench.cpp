#include "Physics/PhysicsModule.h"

#include "World/Actor.h"
#include "World/AssetRegistry.h"
#include "World/BoxComponent.h"
#include "World/PhysicsScene.h"
#include "World/SkeletalMesh.h"
#include "World/SkeletalMeshComponent.h"
#include "World/Url.h"
#include "World/World.h"

#include "Core/RandomStream.h"

#include <benchmark/benchmark.h>

#include <vector>

// The scene of the budget: a floor, 500 static boxes over a 40 m square, and 20 ragdolls dropped
// among them. Traces are 10,000 seeded line traces across it at body height.
namespace
{
struct FBenchScene
{
    UWorld* World = nullptr;
    std::vector<USkeletalMeshComponent*> Ragdolls;
    std::vector<FVector> Starts;
    std::vector<FVector> Ends;

    template <class T> T* Spawn(const FTransform& Transform)
    {
        AActor* Actor = World->SpawnActor<AActor>();
        T* Component = NewObject<T>(Actor);
        Actor->SetRootComponent(Component);
        Component->SetWorldTransform(Transform);
        return Component;
    }
    static void Register(UPrimitiveComponent* Component)
    {
        Component->GetOwner()->AddInstanceComponent(Component);
        Component->RegisterComponent();
    }

    FBenchScene()
    {
        FPhysicsModule::Startup();
        World = NewObject<UWorld>();
        World->InitWorld(nullptr, FURL(), "");
        const FRandomStream Stream(2024);
        UBoxComponent* Floor = Spawn<UBoxComponent>(FTransform(FVector(0, 0, -50)));
        Floor->SetBoxExtent({3000, 3000, 50});
        Floor->SetCollisionProfileName("BlockAll");
        Register(Floor);
        for (int I = 0; I < 500; ++I)
        {
            const FVector At(Stream.FRandRange(-2000.f, 2000.f), Stream.FRandRange(-2000.f, 2000.f), 0.0);
            const FVector Half(Stream.FRandRange(10.f, 60.f), Stream.FRandRange(10.f, 60.f), Stream.FRandRange(20.f, 120.f));
            UBoxComponent* Box = Spawn<UBoxComponent>(
                FTransform(FRotator(0.0, Stream.FRandRange(0.f, 90.f), 0.0), At + FVector(0, 0, Half.Z)));
            Box->SetBoxExtent(Half);
            Box->SetCollisionProfileName("BlockAll");
            Register(Box);
        }
        USkeletalMesh* Mesh = FAssetRegistry::Find<USkeletalMesh>("/Game/RBL/Characters/SK_RBL_Stunt.SK_RBL_Stunt");
        for (int I = 0; I < 20; ++I)
        {
            const FVector At(Stream.FRandRange(-1800.f, 1800.f), Stream.FRandRange(-1800.f, 1800.f), 150.0);
            auto* Body = Spawn<USkeletalMeshComponent>(FTransform(FRotator(0.0, Stream.FRandRange(0.f, 360.f), 0.0), At));
            Body->SetSkeletalMesh(Mesh);
            Body->SetCollisionProfileName("Ragdoll");
            Register(Body);
            Body->SetSimulatePhysics(true);
            Ragdolls.push_back(Body);
        }
        for (int I = 0; I < 10000; ++I)
        {
            const FVector A(Stream.FRandRange(-2000.f, 2000.f), Stream.FRandRange(-2000.f, 2000.f), Stream.FRandRange(5.f, 180.f));
            const FVector Dir = FVector(Stream.FRandRange(-1.f, 1.f), Stream.FRandRange(-1.f, 1.f), Stream.FRandRange(-0.2f, 0.2f)).GetSafeNormal();
            Starts.push_back(A);
            Ends.push_back(A + Dir * 1500.0);
        }
        // Let the ragdolls land first.
        for (int F = 0; F < 30; ++F)
        {
            World->GetPhysicsScene()->Step(1.f / 60.f);
        }
    }

    double CountAwake() const
    {
        int Awake = 0;
        std::vector<FPhysicsBodyHandle> Bodies;
        for (USkeletalMeshComponent* R : Ragdolls)
        {
            World->GetPhysicsScene()->GetBodies(R, Bodies);
            for (FPhysicsBodyHandle B : Bodies)
            {
                Awake += World->GetPhysicsScene()->IsBodyAwake(B) ? 1 : 0;
            }
        }
        return Awake;
    }

    void WakeRagdolls()
    {
        std::vector<FPhysicsBodyHandle> Bodies;
        for (USkeletalMeshComponent* R : Ragdolls)
        {
            World->GetPhysicsScene()->GetBodies(R, Bodies);
            for (FPhysicsBodyHandle B : Bodies)
            {
                World->GetPhysicsScene()->WakeBody(B);
            }
        }
    }
};

FBenchScene& Scene()
{
    static FBenchScene S;
    return S;
}
} // namespace

static void BM_LineTraces10k(benchmark::State& State)
{
    FBenchScene& S = Scene();
    IPhysicsScene& Physics = *S.World->GetPhysicsScene();
    int64_t Hits = 0;
    for (auto _ : State)
    {
        FHitResult Hit;
        for (std::size_t I = 0; I < S.Starts.size(); ++I)
        {
            Hits += Physics.LineTraceSingleByChannel(Hit, S.Starts[I], S.Ends[I], ECC_Visibility) ? 1 : 0;
        }
        benchmark::DoNotOptimize(Hits);
    }
    State.SetItemsProcessed(State.iterations() * static_cast<int64_t>(S.Starts.size()));
    State.counters["hit_share"] = static_cast<double>(Hits) / static_cast<double>(State.iterations() * S.Starts.size());
}
BENCHMARK(BM_LineTraces10k)->Unit(benchmark::kMillisecond);

// One 1/60 s step with every ragdoll awake (as the time subsystem keeps registered bodies).
static void BM_StepAwake(benchmark::State& State)
{
    FBenchScene& S = Scene();
    IPhysicsScene& Physics = *S.World->GetPhysicsScene();
    for (auto _ : State)
    {
        S.WakeRagdolls();
        Physics.Step(1.f / 60.f);
    }
}
BENCHMARK(BM_StepAwake)->Unit(benchmark::kMicrosecond);

// One step once everything has settled.
static void BM_StepSettled(benchmark::State& State)
{
    FBenchScene& S = Scene();
    IPhysicsScene& Physics = *S.World->GetPhysicsScene();
    for (int F = 0; F < 900; ++F)
    {
        Physics.Step(1.f / 60.f);
    }
    for (auto _ : State)
    {
        Physics.Step(1.f / 60.f);
    }
    State.counters["awake_bodies"] = S.CountAwake();
}
BENCHMARK(BM_StepSettled)->Unit(benchmark::kMicrosecond);
