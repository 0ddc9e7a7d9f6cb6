/*
 * Measures one prepared scene in three ways: an explicit capture with its read-back, the read-back
 * alone, and a whole engine tick with the capture switched on. The first benchmark to run builds
 * the scene through a function-local static and later calls get that same object, so a change one
 * benchmark makes to the capture component is seen by the next. Setup starts the world module,
 * then the headless renderer, then the engine loop, and only then spawns actors. If the renderer
 * or the loop fails to start, each benchmark reports itself skipped before it uses the null
 * pointers.
 */
#include "Render/ParticleModules.h"
#include "Render/ParticleSystem.h"
#include "Render/ParticleSystemComponent.h"
#include "Render/RenderModule.h"
#include "Render/SceneCaptureComponent2D.h"
#include "Render/TextRenderComponent.h"
#include "Render/TextureRenderTarget2D.h"

#include "World/AssetRegistry.h"
#include "World/Engine.h"
#include "World/EngineLoop.h"
#include "World/MapData.h"
#include "World/MapFile.h"
#include "World/Material.h"
#include "World/StaticMesh.h"
#include "World/StaticMeshActor.h"
#include "World/StaticMeshComponent.h"
#include "World/World.h"
#include "World/WorldModule.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

// The movie export's cost per frame: a 1280 x 720 final-colour capture of a set with 500
// primitives (cubes, spheres and cylinders in 16 lit materials, 50 of them translucent) and
// 2,000 live particles, on Mesa's software renderer, then the 8-bit read-back.
namespace
{
// Only Loop is owned here. The raw pointers refer to engine objects made in Scene(), and they stay
// null when the renderer or the loop does not start.
struct FBenchScene
{
    std::unique_ptr<FEngineLoop> Loop;
    UWorld* World = nullptr;
    USceneCaptureComponent2D* Capture = nullptr;
    UTextureRenderTarget2D* Target = nullptr;
    std::vector<UParticleSystemComponent*> Particles;
    // Set as the last step of setup, so true means the members above are filled in.
    bool bOk = false;
};

// Aims at a steady particle count: one burst of 1000 at time zero, equal to the MaxParticles cap,
// with a 1000 s lifetime that far outlasts the 10 s emitter duration. Two instances of it make up
// the 2,000 particles.
UParticleSystem* MakeFountain()
{
    UParticleSystem* System = NewObject<UParticleSystem>(nullptr);
    UParticleLODLevel* Level = System->AddEmitter(FName("Fountain"))->GetLODLevel(0);
    Level->RequiredModule->EmitterDuration = 10.f;
    Level->RequiredModule->EmitterLoops = 0;
    Level->RequiredModule->MaxParticles = 1000;
    Level->SpawnModule->BurstList.push_back({1000, -1, 0.f});
    Level->AddModule<UParticleModuleLifetime>()->Lifetime = {1000.f, 1000.f};
    Level->AddModule<UParticleModuleSize>()->StartSize = {FVector(4.0), FVector(14.0)};
    Level->AddModule<UParticleModuleLocation>()->SphereRadius = {0.f, 150.f};
    Level->AddModule<UParticleModuleColor>()->StartColor = {FVector(1.0, 0.4, 0.1), FVector(1.0, 0.9, 0.3)};
    return System;
}

FBenchScene& Scene()
{
    // The lambda runs once per process. The benchmarks call Scene() before their timed loops, so
    // the setup cost stays out of the figures.
    static FBenchScene State = []
    {
        FBenchScene S;
        FWorldModule::Startup();
        FRenderStartupParams Params;
        Params.Mode = ERenderMode::Headless;
        if (!FRenderModule::Startup(Params))
        {
            return S;
        }
        FMapData Map;
        Map.PackagePath = "/Game/Maps/RenderBench";
        // The map has to be registered before Init, which is given the same package path as its
        // start map.
        FMapFile::RegisterMap(Map);
        FEngineLoopParams LoopParams;
        LoopParams.StartMap = Map.PackagePath;
        LoopParams.FixedDeltaSeconds = 1.0 / 30.0;
        S.Loop = std::make_unique<FEngineLoop>();
        std::string Error;
        if (!S.Loop->Init(LoopParams, Error))
        {
            return S;
        }
        S.World = GEngine->GetCurrentWorld();
        std::vector<UMaterial*> Materials;
        for (int I = 0; I < 16; ++I)
        {
            UMaterial* Material = NewObject<UMaterial>(nullptr);
            Material->SetVectorParameterDefault(
                FName("Color"), FLinearColor(0.2f + 0.05f * I, 0.8f - 0.04f * I, 0.3f + 0.03f * (I % 5)));
            // Materials 14 and 15 are the translucent ones. The primitives take materials by I %
            // 16, and 500 is 31 full rounds plus 4, so each of the two goes to 31 primitives, 62
            // together.
            if (I >= 14)
            {
                Material->BlendMode = BLEND_Translucent;
                Material->SetScalarParameterDefault(FName("Opacity"), 0.4f);
            }
            Materials.push_back(Material);
        }
        const char* Shapes[] = {"/Engine/BasicShapes/Cube.Cube", "/Engine/BasicShapes/Sphere.Sphere",
                                "/Engine/BasicShapes/Cylinder.Cylinder"};
        // Lays out 20 rows of 25. For I = 37 the column is 12 and the row 1, giving the location
        // (1840, -1350, 100), a sphere (37 % 3 = 1), material 5 and scale 0.8. Everything derives
        // from I, so the set is the same in each run.
        for (int I = 0; I < 500; ++I)
        {
            const FVector Location(400.0 + (I % 25) * 120.0, -1500.0 + (I / 25) * 150.0, 40.0 + (I % 7) * 30.0);
            AStaticMeshActor* Actor = S.World->SpawnActor<AStaticMeshActor>(Location, FRotator(0.0, I * 13.0, 0.0));
            Actor->GetStaticMeshComponent()->SetStaticMesh(FAssetRegistry::Find<UStaticMesh>(Shapes[I % 3]));
            Actor->GetStaticMeshComponent()->SetMaterial(0, Materials[static_cast<size_t>(I % 16)]);
            Actor->SetActorScale3D(FVector(0.6 + (I % 4) * 0.2));
        }
        UParticleSystem* Fountain = MakeFountain();
        S.Particles.push_back(FParticleSpawn::SpawnEmitterAtLocation(
            S.World, Fountain, FVector(900.0, -300.0, 200.0), FRotator(0.0, 0.0, 0.0), FVector::OneVector, false));
        S.Particles.push_back(FParticleSpawn::SpawnEmitterAtLocation(
            S.World, Fountain, FVector(1300.0, 400.0, 250.0), FRotator(0.0, 0.0, 0.0), FVector::OneVector, false));
        AActor* CaptureActor = S.World->SpawnActor<AActor>(FVector(-200.0, 0.0, 300.0), FRotator(-12.0, 0.0, 0.0));
        S.Capture = NewObject<USceneCaptureComponent2D>(CaptureActor);
        CaptureActor->SetRootComponent(S.Capture);
        CaptureActor->AddInstanceComponent(S.Capture);
        S.Capture->RegisterComponent();
        S.Capture->SetWorldLocationAndRotation(FVector(-200.0, 0.0, 300.0), FRotator(-12.0, 0.0, 0.0));
        S.Capture->CaptureSource = SCS_FinalColorLDR;
        // With both automatic triggers off, a picture is drawn only where a benchmark asks for it,
        // and a tick does not add a second capture to the measurement.
        S.Capture->bCaptureEveryFrame = false;
        S.Capture->bCaptureOnMovement = false;
        S.Target = NewObject<UTextureRenderTarget2D>(nullptr);
        S.Target->InitAutoFormat(1280, 720);
        S.Capture->TextureTarget = S.Target;
        // The two benchmarks that capture by hand never tick the loop, so the particle burst has
        // to happen in this tick to be in their pictures.
        S.Loop->Tick();
        S.bOk = true;
        return S;
    }();
    return State;
}
} // namespace

static void BM_Capture1280x720With500PrimitivesAnd2000Particles(benchmark::State& State)
{
    FBenchScene& S = Scene();
    if (!S.bOk)
    {
        State.SkipWithError("no headless renderer");
        return;
    }
    std::vector<FColor> Pixels;
    for (auto _ : State)
    {
        S.Capture->CaptureScene();
        // The read-back waits for the GPU, so the capture is measured whole.
        S.Target->GameThread_GetRenderTargetResource()->ReadPixels(Pixels);
        benchmark::DoNotOptimize(Pixels.data());
    }
    // Counted from the live components after the loop, so the counter shows what was really
    // simulated and not the number the setup asked for.
    int Particles = 0;
    for (UParticleSystemComponent* P : S.Particles)
    {
        Particles += P->GetNumActiveParticles();
    }
    State.counters["particles"] = Particles;
    State.SetLabel(FRenderModule::GetRendererName());
}
BENCHMARK(BM_Capture1280x720With500PrimitivesAnd2000Particles)->Unit(benchmark::kMillisecond)->MinTime(3.0);

static void BM_ReadBack1280x720(benchmark::State& State)
{
    FBenchScene& S = Scene();
    if (!S.bOk)
    {
        State.SkipWithError("no headless renderer");
        return;
    }
    // Gives the target a picture to read; it stays outside the loop so that only the read-back is
    // repeated.
    S.Capture->CaptureScene();
    std::vector<FColor> Pixels;
    for (auto _ : State)
    {
        S.Target->GameThread_GetRenderTargetResource()->ReadPixels(Pixels);
        benchmark::DoNotOptimize(Pixels.data());
    }
}
BENCHMARK(BM_ReadBack1280x720)->Unit(benchmark::kMillisecond);

static void BM_WorldFrameWithCaptureEveryFrame(benchmark::State& State)
{
    FBenchScene& S = Scene();
    if (!S.bOk)
    {
        State.SkipWithError("no headless renderer");
        return;
    }
    S.Capture->bCaptureEveryFrame = true;
    std::vector<FColor> Pixels;
    for (auto _ : State)
    {
        S.Loop->Tick(); // particle ticks, the capture in the end-frame hook
        S.Target->GameThread_GetRenderTargetResource()->ReadPixels(Pixels);
    }
    // The scene is shared and the library may call a benchmark function several times, so the flag
    // must go back to false or later ticks would keep capturing.
    S.Capture->bCaptureEveryFrame = false;
}
BENCHMARK(BM_WorldFrameWithCaptureEveryFrame)->Unit(benchmark::kMillisecond)->MinTime(3.0);
