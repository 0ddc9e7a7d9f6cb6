// The take cache's cost per recorded frame of a busy set, and of a seek in a 60 s take.
//
// The busy set: 300 props (30 of them moving every frame), 20 skinned cast members walking (every
// bone moves), 48 rounds (8 of them flying, the rest hidden in the pool), a casing pool of 40
// instances and 192 glass shards as instances, both changing every frame.
#include "Cast/RBLEnemy.h"
#include "Player/RBLProjectile.h"
#include "Player/RBLShellPool.h"
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLGameModule.h"
#include "SceneFlow/RBLSceneActor.h"
#include "Takes/RBLLeadDouble.h"
#include "Takes/RBLTakeCache.h"
#include "Takes/RBLTakeData.h"

#include "Physics/PhysicsModule.h"

#include "Render/PoseableMeshComponent.h"
#include "Render/RenderModule.h"

#include "World/AssetRegistry.h"
#include "World/Engine.h"
#include "World/EngineLoop.h"
#include "World/InstancedStaticMeshComponent.h"
#include "World/MapData.h"
#include "World/MapFile.h"
#include "World/SkeletalMesh.h"
#include "World/SkeletalMeshComponent.h"
#include "World/StaticMesh.h"
#include "World/StaticMeshComponent.h"
#include "World/World.h"
#include "World/WorldModule.h"

#include "Core/RandomStream.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Only the first MovingProps of these props are put in Moving, and only the first FlyingRounds
// rounds in Flying; the others are spawned once and then left alone.
constexpr int Props = 300;
constexpr int MovingProps = 30;
constexpr int Cast = 20;
constexpr int Rounds = 48;
constexpr int FlyingRounds = 8;
constexpr int Casings = 40;
constexpr int Shards = 192;
// The benches below write the rate as a plain 90 (900 frames for 10 s, 60 * 90 for 60 s), so a new
// step here changes how long those takes last.
constexpr float FrameSeconds = 1.f / 90.f;
constexpr const char* CubePath = "/Engine/BasicShapes/Cube.Cube";
constexpr const char* StuntPath = "/Game/RBL/Characters/SK_RBL_Stunt.SK_RBL_Stunt";

// The mesh is the root, so an offset on it moves the whole prop.
class ABenchProp : public ARBLSceneActor
{
public:
    using Super = ARBLSceneActor;
    ABenchProp()
    {
        Mesh = CreateDefaultSubobject<UStaticMeshComponent>("Mesh");
        SetRootComponent(Mesh);
        Mesh->SetStaticMesh(FAssetRegistry::Find<UStaticMesh>(CubePath));
    }
    UStaticMeshComponent* Mesh = nullptr;
};

// An owner without a root gets this component as its root; otherwise the component is attached
// before it is registered. The second root check comes last, so a component is never attached to
// itself.
template <class T> T* AddComponent(AActor& Owner, const char* Name)
{
    T* Component = NewObject<T>(&Owner, FName(Name));
    if (Owner.GetRootComponent())
    {
        Component->SetupAttachment(Owner.GetRootComponent());
    }
    Owner.AddInstanceComponent(Component);
    Component->RegisterComponent();
    if (!Owner.GetRootComponent())
    {
        Owner.SetRootComponent(Component);
    }
    return Component;
}

// A world of the game with the busy set and a take cache that records.
struct FBusySet
{
    // Owns the engine whose world holds the actors and components the raw pointers below refer to;
    // nothing in this struct deletes them.
    FEngineLoop Loop;
    ARBLGameMode* GameMode = nullptr;
    ARBLTakeCache* Cache = nullptr;
    std::vector<UStaticMeshComponent*> Moving;
    std::vector<USkeletalMeshComponent*> Bodies;
    std::vector<UStaticMeshComponent*> Flying;
    UInstancedStaticMeshComponent* CasingPool = nullptr;
    UInstancedStaticMeshComponent* Glass = nullptr;
    // Component-space reference pose, one entry per bone. Advance offsets from it each time, so
    // the swing does not add up over the frames.
    std::vector<FTransform> RefPose;
    // Frames since the last Roll. Both the animation and the film time are derived from it.
    int Frame = 0;

    FBusySet()
    {
        FWorldModule::Startup();
        FPhysicsModule::Startup();
        FRenderStartupParams Render;
        Render.Mode = ERenderMode::None;
        FRenderModule::Startup(Render);
        FReelbrawlModule::Startup();
        FMapData Map;
        Map.PackagePath = "/Game/Bench/L_BusySet";
        Map.GameMode = "RBLGameMode";
        // The map has to be registered before Loop.Init, which is asked to start on the same
        // package path.
        FMapFile::RegisterMap(Map);
        FEngineLoopParams Params;
        Params.StartMap = Map.PackagePath;
        std::string Error;
        // Without a world no bench here can run, and a constructor has no result to return, so a
        // failed start ends the process.
        if (!Loop.Init(Params, Error))
        {
            std::fprintf(stderr, "%s\n", Error.c_str());
            std::abort();
        }
        UWorld* World = Loop.GetEngine()->GetCurrentWorld();
        GameMode = World->GetAuthGameMode<ARBLGameMode>();
        FActorSpawnParameters Spawn;
        // Props land at random places that may overlap and all rounds start at one point, so a
        // collision check at spawn could shift or refuse some and change the size of the set.
        Spawn.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
        Cache = World->SpawnActor<ARBLTakeCache>(Spawn);

        // A fixed seed gives the same layout on each run, which keeps timings comparable.
        FRandomStream Random(7);
        for (int Index = 0; Index < Props; ++Index)
        {
            const FVector At(Random.FRandRange(-2000.f, 2000.f), Random.FRandRange(-2000.f, 2000.f), 50.f);
            ABenchProp* Prop = World->SpawnActor<ABenchProp>(At, FRotator(0.0, 0.0, 0.0), Spawn);
            Prop->Mesh->SetCollisionEnabled(ECollisionEnabled::NoCollision);
            if (Index < MovingProps)
            {
                Moving.push_back(Prop->Mesh);
            }
        }
        USkeletalMesh* Stunt = FAssetRegistry::Find<USkeletalMesh>(StuntPath);
        for (int Index = 0; Index < Cast; ++Index)
        {
            ARBLEnemy* Enemy =
                World->SpawnActor<ARBLEnemy>(FVector(100.0 * Index, 500.0, 0.0), FRotator(0.0, 0.0, 0.0), Spawn);
            USkeletalMeshComponent* Body = Enemy->Body;
            Body->SetSkeletalMesh(Stunt);
            Body->SetCollisionEnabled(ECollisionEnabled::NoCollision);
            Bodies.push_back(Body);
        }
        // One pose serves the whole cast because each body was given the same mesh, so bone
        // indices agree.
        RefPose = Stunt->GetRefSkeleton().ComputeComponentSpaceRefPose();
        for (int Index = 0; Index < Rounds; ++Index)
        {
            ARBLProjectile* Round =
                World->SpawnActor<ARBLProjectile>(FVector(0.0, 0.0, 150.0), FRotator(0.0, 0.0, 0.0), Spawn);
            // Advance moves this slug itself, not the round that owns it.
            UStaticMeshComponent* Slug = AddComponent<UStaticMeshComponent>(*Round, "BenchSlug");
            Slug->SetStaticMesh(FAssetRegistry::Find<UStaticMesh>(CubePath));
            Slug->SetCollisionEnabled(ECollisionEnabled::NoCollision);
            if (Index < FlyingRounds)
            {
                Flying.push_back(Slug);
            }
            else
            {
                Slug->SetVisibility(false);
            }
        }
        ARBLShellPool* Pool = World->SpawnActor<ARBLShellPool>(Spawn);
        CasingPool = AddComponent<UInstancedStaticMeshComponent>(*Pool, "BenchCasings");
        CasingPool->SetStaticMesh(FAssetRegistry::Find<UStaticMesh>(CubePath));
        // Advance replaces the transforms with an array of exactly Casings entries, so the pool is
        // filled to that count here.
        for (int Index = 0; Index < Casings; ++Index)
        {
            CasingPool->AddInstance(FTransform(FVector(5.0 * Index, 0.0, 0.0)));
        }
        ABenchProp* Pane = World->SpawnActor<ABenchProp>(FVector(0.0, -600.0, 100.0), FRotator(0.0, 0.0, 0.0), Spawn);
        Glass = AddComponent<UInstancedStaticMeshComponent>(*Pane, "Shards");
        Glass->SetStaticMesh(FAssetRegistry::Find<UStaticMesh>(CubePath));
        for (int Index = 0; Index < Shards; ++Index)
        {
            Glass->AddInstance(FTransform(FVector(3.0 * Index, 0.0, 0.0)));
        }
    }

    // The set moves on by one frame (not part of the recording's cost).
    void Advance()
    {
        // Counted up first, so the first frame after Roll is 1 and its time is 1/90 s, not 0.
        ++Frame;
        const double T = Frame * FrameSeconds;
        for (size_t Index = 0; Index < Moving.size(); ++Index)
        {
            // Roll does not put anything back, so movers carry on from wherever the previous take
            // left them.
            Moving[Index]->AddWorldOffset(FVector(1.0, 0.0, 0.0));
        }
        std::vector<FTransform> Pose = RefPose;
        for (size_t Body = 0; Body < Bodies.size(); ++Body)
        {
            // The body's index shifts the phase, so the cast is not in step. For body 0 at frame
            // 1, 6 * 1/90 is 0.067 and the swing about 0.33 units.
            const double Swing = 5.0 * std::sin(6.0 * T + static_cast<double>(Body));
            // Bone 0 keeps its reference place. Each later bone is rewritten from RefPose, so the
            // shared buffer carries nothing over from the body before. Odd bones go one way, even
            // bones the other.
            for (size_t Bone = 1; Bone < Pose.size(); ++Bone)
            {
                Pose[Bone].SetTranslation(RefPose[Bone].GetTranslation() +
                                          FVector(Bone % 2 ? Swing : -Swing, 0.0, 0.0));
            }
            Bodies[Body]->SetComponentSpaceTransforms(Pose);
            Bodies[Body]->AddWorldOffset(FVector(0.5, 0.0, 0.0));
        }
        for (UStaticMeshComponent* Slug : Flying)
        {
            // 90 units a frame at 90 frames a second is 8100 units a second.
            Slug->AddWorldOffset(FVector(90.0, 0.0, 0.0));
        }
        std::vector<FTransform> Instances(Casings);
        for (int Index = 0; Index < Casings; ++Index)
        {
            Instances[Index] =
                FTransform(FRotator(0.0, Frame * 7.0, 0.0), FVector(5.0 * Index, 0.0, 10.0 - 0.01 * Frame));
        }
        CasingPool->SetInstanceTransforms(Instances);
        // Read back first, because only every third shard is rewritten (64 of the 192) and the set
        // call takes the whole array; the others must keep their transforms.
        Instances = Glass->GetInstanceTransforms();
        for (int Index = 0; Index < Shards; Index += 3)
        {
            Instances[Index] = FTransform(FVector(3.0 * Index, 0.0, -0.1 * Frame));
        }
        Glass->SetInstanceTransforms(Instances);
    }

    // A fresh take in Action.
    void Roll()
    {
        // Phase and film time are set by hand before StartRecording, so the recording begins in
        // Action at time zero without the game mode running a take.
        GameMode->Phase = ERBLPhase::Action;
        GameMode->FilmTime = 0.f;
        Cache->StartRecording();
        Frame = 0;
    }

    // One frame as the sampler takes it.
    void Record()
    {
        // Computed from the frame number rather than summed, so rounding does not build up: frame
        // 450 is 5 s. It is set before the cache ticks. Only the cache is ticked, so no other
        // actor's work enters the timing.
        GameMode->FilmTime = static_cast<float>(Frame) * FrameSeconds;
        Cache->Tick(FrameSeconds);
    }
};

FBusySet& Set()
{
    // Built on the first call and shared by the benches of this file. They fetch it before their
    // timed loop, which keeps the setup out of the figures, and most start with Roll because an
    // earlier bench has left its state behind.
    static FBusySet Busy;
    return Busy;
}

void BM_RecordFrame(benchmark::State& State)
{
    FBusySet& Busy = Set();
    Busy.Roll();
    for (auto _ : State)
    {
        State.PauseTiming();
        // Checked with the timer paused, so neither the restart nor the movement of the set is
        // counted.
        if (Busy.Frame >= 900)
        {
            Busy.Roll(); // a new 10 s take, so the memory stays bounded
        }
        Busy.Advance();
        State.ResumeTiming();
        Busy.Record();
    }
    State.counters["tracks"] = static_cast<double>(Busy.Cache->GetTakeData().Tracks.size());
}
BENCHMARK(BM_RecordFrame)->Unit(benchmark::kMicrosecond);

// A frame in which nothing moved: the cost of visiting the set.
void BM_RecordStillFrame(benchmark::State& State)
{
    FBusySet& Busy = Set();
    // One frame is recorded untimed after the set has moved, so the timed frames compare against a
    // set already sampled where it now stands.
    Busy.Roll();
    Busy.Advance();
    Busy.Record();
    for (auto _ : State)
    {
        State.PauseTiming();
        if (Busy.Frame >= 900)
        {
            Busy.Roll();
            Busy.Advance();
            Busy.Record();
        }
        // Without this each sample would repeat the same film time, and the 900-frame limit above
        // would never be reached.
        ++Busy.Frame; // film time moves on, the set does not
        State.ResumeTiming();
        Busy.Record();
    }
}
BENCHMARK(BM_RecordStillFrame)->Unit(benchmark::kMicrosecond);

// A seek to a random time of a busy 60 s take, in replay (proxies built, lead double baked).
void BM_SeekRandom(benchmark::State& State)
{
    // The library may call this function several times to settle the iteration count, and each
    // call records all 5400 frames again before timing starts.
    FBusySet& Busy = Set();
    Busy.Roll();
    for (int Frame = 0; Frame < 60 * 90; ++Frame)
    {
        Busy.Advance();
        Busy.Record();
    }
    FRBLTakeData& Take = Busy.Cache->GetTakeData();
    // The flags of a finished take are set by hand, before the proxies are built and playback is
    // switched on.
    Take.bRecording = false;
    Take.bComplete = true;
    Take.bLeadBaked = true; // no lead samples here: nothing to bake
    Busy.Cache->BuildPlaybackProxies();
    Busy.Cache->SetPlayback(true);
    FRandomStream Random(11);
    // The last recorded time, about 60 s (5400 / 90), is the upper bound of the seeks.
    const float Length = Take.FrameTimes.back();
    for (auto _ : State)
    {
        Busy.Cache->SeekTo(Random.FRandRange(0.f, Length));
    }
    State.counters["frames"] = static_cast<double>(Take.FrameTimes.size());
    State.counters["tracks"] = static_cast<double>(Take.Tracks.size());
    State.counters["MiB"] = static_cast<double>(Take.BytesUsed) / (1024.0 * 1024.0);
    // The set is shared, so it is handed back out of playback and recording a new take.
    Busy.Cache->SetPlayback(false);
    Busy.Roll();
}
BENCHMARK(BM_SeekRandom)->Unit(benchmark::kMicrosecond);
// Posing the lead double for one lead sample (the bake of a take poses it once per sample).
void BM_PoseLeadDouble(benchmark::State& State)
{
    FBusySet& Busy = Set();
    FActorSpawnParameters Spawn;
    Spawn.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
    ARBLLeadDouble* Double = Busy.Loop.GetEngine()->GetCurrentWorld()->SpawnActor<ARBLLeadDouble>(Spawn);
    Double->SetShown(true);
    int Step = 0;
    for (auto _ : State)
    {
        FRBLLeadSample Sample;
        // Time advances 0.02 s per iteration, so successive samples differ and the double is not
        // posed twice running from the same input.
        const double T = 0.02 * Step++;
        Sample.Head = FVector(30.0 * std::sin(T), 20.0 * T, 160.0 + 5.0 * std::sin(3.0 * T));
        Sample.ViewYaw = static_cast<float>(20.0 * std::sin(T));
        // Both hands follow the head at fixed offsets: at T = 0 the head is at (0, 0, 160) and the
        // hands at (30, -22, 115) and (40, 20, 130).
        Sample.HandLocation = {Sample.Head + FVector(30.0, -22.0, -45.0), Sample.Head + FVector(40.0, 20.0, -30.0)};
        Sample.HandWeapon = {0, 1};
        Sample.HandState = {0, 1};
        Double->ApplyLeadSample(Sample, 0.f);
        // The world is not ticked in this loop, so the bones are refreshed explicitly to bring
        // that work into the timing.
        Double->Body->RefreshBoneTransforms();
    }
    // Removed so that it does not stay in the world the other benches share.
    Double->Destroy();
}
BENCHMARK(BM_PoseLeadDouble)->Unit(benchmark::kMicrosecond);
} // namespace
