/*
 * Runs an engine loop with the render module started in mode None and checks what still works. The
 * test registers an empty map, starts the loop on it, then builds a particle emitter, a scene
 * capture with a target and a text component. After a screenshot request, two ticks and one direct
 * capture, it expects live particles and measured text, but no target resource, capture, image
 * file, pixels or drawn frame.
 */
#include "Render/ParticleModules.h"
#include "Render/ParticleSystem.h"
#include "Render/ParticleSystemComponent.h"
#include "Render/RenderModule.h"
#include "Render/SceneCaptureComponent2D.h"
#include "Render/ScreenshotRequest.h"
#include "Render/TextRenderComponent.h"
#include "Render/TextureRenderTarget2D.h"

#include "World/Engine.h"
#include "World/EngineLoop.h"
#include "World/MapData.h"
#include "World/MapFile.h"
#include "World/World.h"
#include "World/WorldModule.h"

#include "Core/FileUtil.h"

#include <gtest/gtest.h>

#include <filesystem>

// The plain headless loop without a renderer: the render classes work as data, nothing draws
// and nothing fails.
TEST(NoRenderer, ClassesWorkAsDataAndNothingDraws)
{
    FWorldModule::Startup();
    ASSERT_TRUE(FRenderModule::Startup({ERenderMode::None}));
    EXPECT_FALSE(FRenderModule::IsRendering());
    FMapData Map;
    Map.PackagePath = "/Game/Maps/NoRendererMap";
    // Registered before Init, because StartMap refers to the map only by its package path.
    FMapFile::RegisterMap(Map);
    FEngineLoopParams Params;
    Params.StartMap = Map.PackagePath;
    // A fixed step makes the two ticks below cover 2/60 s, about 0.033 s, however fast the machine
    // runs.
    Params.FixedDeltaSeconds = 1.0 / 60.0;
    FEngineLoop Loop;
    std::string Error;
    ASSERT_TRUE(Loop.Init(Params, Error)) << Error;
    UWorld* World = GEngine->GetCurrentWorld();

    UParticleSystem* System = NewObject<UParticleSystem>(nullptr);
    UParticleLODLevel* Level = System->AddEmitter(FName("E"))->GetLODLevel(0);
    // The burst's 10 is the active particle count expected after the two ticks.
    Level->SpawnModule->BurstList.push_back({10, -1, 0.f});
    Level->RequiredModule->EmitterLoops = 1;
    UParticleSystemComponent* Particles = FParticleSpawn::SpawnEmitterAtLocation(World, System, FVector::ZeroVector);
    ASSERT_NE(Particles, nullptr);

    AActor* Actor = World->SpawnActor<AActor>(FVector::ZeroVector, FRotator(0.0, 0.0, 0.0));
    USceneCaptureComponent2D* Capture = NewObject<USceneCaptureComponent2D>(Actor);
    Actor->SetRootComponent(Capture);
    Actor->AddInstanceComponent(Capture);
    Capture->RegisterComponent();
    UTextureRenderTarget2D* Target = NewObject<UTextureRenderTarget2D>(nullptr);
    Target->InitAutoFormat(64, 64);
    Capture->TextureTarget = Target;
    UTextRenderComponent* Text = NewObject<UTextRenderComponent>(Actor);
    Text->SetText("CUT!");

    const std::string Path = (std::filesystem::temp_directory_path() / "rbl-norenderer-shot" / "RBL_None.png").string();
    // Clears the folder first, since an image left by an earlier run would fail the FileExists
    // check.
    std::filesystem::remove_all(std::filesystem::path(Path).parent_path());
    // Requested before the ticks, so both frames run with the request already made.
    FScreenshotRequest::RequestScreenshot(Path, false, false);
    Loop.Tick();
    Loop.Tick();
    Capture->CaptureScene();

    EXPECT_EQ(Particles->GetNumActiveParticles(), 10); // the simulation runs
    EXPECT_GT(Text->GetTextLocalSize().Y, 0.0);        // measurement works
    EXPECT_EQ(Target->GameThread_GetRenderTargetResource(), nullptr);
    EXPECT_EQ(Capture->GetCaptureCount(), 0u);
    EXPECT_FALSE(FFileUtil::FileExists(Path));
    std::vector<FColor> Pixels;
    int W = 0, H = 0;
    EXPECT_FALSE(FRenderModule::ReadGameViewPixels(Pixels, W, H));
    EXPECT_EQ(FRenderModule::GetFramesDrawn(), 0u);
    FScreenshotRequest::Reset();
    Loop.Exit();
}
