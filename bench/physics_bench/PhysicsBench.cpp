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

#include <algorithm>
#include <vector>

// The scene of the budget: a floor, 500 static boxes over a 40 m square, and 20 ragdolls dropped
// among them (360 bodies, 340 joints). Traces are 10,000 seeded line traces across it at body height.
// Goals on one core: a trace under 2 us, a 1/60 s step under 1 ms.
//
// The machine may be shared: each figure is the mean of a repetition, and the aggregates give the
// median and the minimum of the repetitions. The counter awake_bodies (of 360) is taken after the
// last measured step.
namespace
{
struct FBenchScene
{
    UWorld* World = nullptr;
    std::vector<USkeletalMeshComponent*> Ragdolls;
    std::vector<FTransform> RagdollStarts;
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
            const FVector Half(Stream.FRandRange(10.f, 60.f), Stream.FRandRange(10.f, 60.f),
                               Stream.FRandRange(20.f, 120.f));
            UBoxComponent* Box = Spawn<UBoxComponent>(
                FTransform(FRotator(0.0, Stream.FRandRange(0.f, 90.f), 0.0), At + FVector(0, 0, Half.Z)));
            Box->SetBoxExtent(Half);
            Box->SetCollisionProfileName("BlockAll");
            Register(Box);
        }
        FPhysicsModule::RegisterHumanoidMesh("/Game/Bench/SK_Humanoid", "/Game/Bench/PA_Humanoid");
        USkeletalMesh* Mesh = FAssetRegistry::Find<USkeletalMesh>("/Game/Bench/SK_Humanoid");
        for (int I = 0; I < 20; ++I)
        {
            const FVector At(Stream.FRandRange(-1800.f, 1800.f), Stream.FRandRange(-1800.f, 1800.f), 150.0);
            const FTransform Start(FRotator(0.0, Stream.FRandRange(0.f, 360.f), 0.0), At);
            auto* Body = Spawn<USkeletalMeshComponent>(Start);
            Body->SetSkeletalMesh(Mesh);
            Body->SetCollisionProfileName("Ragdoll");
            Register(Body);
            Body->SetSimulatePhysics(true);
            Ragdolls.push_back(Body);
            RagdollStarts.push_back(Start);
        }
        for (int I = 0; I < 10000; ++I)
        {
            const FVector A(Stream.FRandRange(-2000.f, 2000.f), Stream.FRandRange(-2000.f, 2000.f),
                            Stream.FRandRange(5.f, 180.f));
            const FVector Dir =
                FVector(Stream.FRandRange(-1.f, 1.f), Stream.FRandRange(-1.f, 1.f), Stream.FRandRange(-0.2f, 0.2f))
                    .GetSafeNormal();
            Starts.push_back(A);
            Ends.push_back(A + Dir * 1500.0);
        }
        // Let the ragdolls land first.
        for (int F = 0; F < 30; ++F)
        {
            World->GetPhysicsScene()->Step(1.f / 60.f);
        }
    }

    IPhysicsScene& Physics() const { return *World->GetPhysicsScene(); }

    int CountAwake() const
    {
        int Awake = 0;
        std::vector<FPhysicsBodyHandle> Bodies;
        for (USkeletalMeshComponent* R : Ragdolls)
        {
            Physics().GetBodies(R, Bodies);
            for (FPhysicsBodyHandle B : Bodies)
            {
                Awake += Physics().IsBodyAwake(B) ? 1 : 0;
            }
        }
        return Awake;
    }

    // As the time subsystem keeps registered bodies.
    void WakeRagdolls()
    {
        std::vector<FPhysicsBodyHandle> Bodies;
        for (USkeletalMeshComponent* R : Ragdolls)
        {
            Physics().GetBodies(R, Bodies);
            for (FPhysicsBodyHandle B : Bodies)
            {
                Physics().WakeBody(B);
            }
        }
    }

    // Every ragdoll back in the reference pose where it was dropped, at rest, simulating again.
    void DropAgain()
    {
        for (std::size_t I = 0; I < Ragdolls.size(); ++I)
        {
            USkeletalMeshComponent* R = Ragdolls[I];
            R->SetSimulatePhysics(false);
            R->ResetToRefPose();
            R->SetWorldTransform(RagdollStarts[I], false, nullptr, ETeleportType::ResetPhysics);
            R->SetSimulatePhysics(true);
        }
    }
};

FBenchScene& Scene()
{
    static FBenchScene S;
    return S;
}

double MinOf(const std::vector<double>& V)
{
    return *std::min_element(V.begin(), V.end());
}
} // namespace

static void BM_LineTraces10k(benchmark::State& State)
{
    FBenchScene& S = Scene();
    IPhysicsScene& Physics = S.Physics();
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
BENCHMARK(BM_LineTraces10k)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ComputeStatistics("min", MinOf)
    ->ReportAggregatesOnly(true);

// One 1/60 s step with every ragdoll lying on the floor or the boxes, kept awake each step as the time
// subsystem keeps registered bodies (all 360 bodies awake in every measured step).
static void BM_StepAwake(benchmark::State& State)
{
    FBenchScene& S = Scene();
    IPhysicsScene& Physics = S.Physics();
    static bool bSettled = false;
    if (!bSettled)
    {
        // Five seconds, awake, so the falls are over before anything is measured.
        for (int F = 0; F < 300; ++F)
        {
            S.WakeRagdolls();
            Physics.Step(1.f / 60.f);
        }
        bSettled = true;
    }
    for (auto _ : State)
    {
        S.WakeRagdolls();
        Physics.Step(1.f / 60.f);
    }
    State.counters["awake_bodies"] = S.CountAwake();
}
BENCHMARK(BM_StepAwake)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(1.0)
    ->Repetitions(7)
    ->ComputeStatistics("min", MinOf)
    ->ReportAggregatesOnly(true);

// The steps of a fall: every 90 steps (1.5 s) the ragdolls are put back in the air, so the measured
// steps are the fall from 1.5 m, the landing among the boxes and the first tumble on the floor.
static void BM_StepFalling(benchmark::State& State)
{
    FBenchScene& S = Scene();
    IPhysicsScene& Physics = S.Physics();
    int Frame = 0;
    for (auto _ : State)
    {
        if (Frame % 90 == 0)
        {
            State.PauseTiming();
            S.DropAgain();
            State.ResumeTiming();
        }
        S.WakeRagdolls();
        Physics.Step(1.f / 60.f);
        ++Frame;
    }
    State.counters["awake_bodies"] = S.CountAwake();
}
BENCHMARK(BM_StepFalling)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(450)
    ->Repetitions(7)
    ->ComputeStatistics("min", MinOf)
    ->ReportAggregatesOnly(true);

// One step once everything has settled and gone to sleep.
static void BM_StepSettled(benchmark::State& State)
{
    FBenchScene& S = Scene();
    IPhysicsScene& Physics = S.Physics();
    static bool bAsleep = false;
    if (!bAsleep)
    {
        for (int F = 0; F < 900; ++F)
        {
            Physics.Step(1.f / 60.f);
        }
        bAsleep = true;
    }
    for (auto _ : State)
    {
        Physics.Step(1.f / 60.f);
    }
    State.counters["awake_bodies"] = S.CountAwake();
}
BENCHMARK(BM_StepSettled)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ComputeStatistics("min", MinOf)
    ->ReportAggregatesOnly(true);
