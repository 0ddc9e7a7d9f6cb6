/*
 * Gives render tests a running engine loop on an empty map, with helpers that fill the world and
 * read pictures back. The renderer lasts for a whole test suite, while the loop and its world last
 * for one test. A typical test makes a material, spawns a mesh with it, draws through a capture
 * from SpawnCapture and picks pixels out of ReadCapture with At. The spawning helpers use World,
 * so they work only between SetUp and TearDown.
 */
#pragma once

#include "Render/RenderModule.h"
#include "Render/SceneCaptureComponent2D.h"
#include "Render/TextureRenderTarget2D.h"

#include "World/Actor.h"
#include "World/AssetRegistry.h"
#include "World/BasicShapes.h"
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

#include "Core/Color.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// A headless renderer (started once per test program) and an empty world per test, stepped at a
// fixed 1/60 s. Helpers spawn meshes with simple materials and read pixels.
class FRenderTestWorld : public ::testing::Test
{
public:
    // GoogleTest runs this once for each fixture class derived from here, paired with
    // TearDownTestSuite. The result is kept in bRendering because the failure is reported later,
    // by SetUp of each test.
    static void SetUpTestSuite()
    {
        FWorldModule::Startup();
        FRenderStartupParams Params;
        Params.Mode = ERenderMode::Headless;
        Params.Width = 1280;
        Params.Height = 720;
        Params.bDrawGameViewHeadless = true;
        bRendering = FRenderModule::Startup(Params);
    }

    static void TearDownTestSuite() { FRenderModule::Shutdown(); }

protected:
    void SetUp() override
    {
        // A failed ASSERT leaves SetUp at once and GoogleTest skips the test body, but TearDown
        // still runs.
        ASSERT_TRUE(bRendering) << "no headless GL context: " << FRenderModule::GetLastError();
        FMapData Map;
        Map.PackagePath = "/Game/Maps/RenderTestMap";
        // The map has to be registered before Init, which is given its path as the start map.
        FMapFile::RegisterMap(Map);
        FEngineLoopParams Params;
        Params.bHeadless = true;
        Params.bFixedStep = true;
        Params.FixedDeltaSeconds = 1.0 / 60.0;
        Params.StartMap = Map.PackagePath;
        std::string Error;
        Loop = std::make_unique<FEngineLoop>();
        ASSERT_TRUE(Loop->Init(Params, Error)) << Error;
        World = GEngine ? GEngine->GetCurrentWorld() : nullptr;
        ASSERT_NE(World, nullptr);
    }

    void TearDown() override
    {
        // Loop is still null when SetUp stopped at the renderer check.
        if (Loop)
        {
            Loop->Exit();
        }
        Loop.reset();
        World = nullptr;
    }

    // With the fixed step, Tick(60) advances the world by one second however long the frames
    // really take.
    void Tick(int Frames = 1)
    {
        for (int I = 0; I < Frames; ++I)
        {
            Loop->Tick();
        }
    }

    static UMaterial* MakeMaterial(const FLinearColor& Color, EBlendMode Blend = BLEND_Opaque,
                                   EMaterialShadingModel Shading = MSM_DefaultLit, float Opacity = 1.f)
    {
        UMaterial* Material = NewObject<UMaterial>(nullptr);
        Material->BlendMode = Blend;
        Material->ShadingModel = Shading;
        Material->SetVectorParameterDefault(FName("Color"), Color);
        Material->SetScalarParameterDefault(FName("Opacity"), Opacity);
        return Material;
    }

    static UStaticMesh* Shape(std::string_view Path) { return FAssetRegistry::Find<UStaticMesh>(Path); }

    // A capture (90 degrees, final colour) into a new Width x Height target, drawn on CaptureScene only.
    USceneCaptureComponent2D* SpawnCapture(const FVector& Location, int Width, int Height,
                                           const FRotator& Rotation = FRotator(0.0, 0.0, 0.0))
    {
        AActor* Actor = World->SpawnActor<AActor>(Location, Rotation);
        USceneCaptureComponent2D* Capture = NewObject<USceneCaptureComponent2D>(Actor);
        Actor->SetRootComponent(Capture);
        Actor->AddInstanceComponent(Capture);
        Capture->RegisterComponent();
        // The component is made after its actor was spawned, so it is given the location and
        // rotation itself.
        Capture->SetWorldLocationAndRotation(Location, Rotation);
        Capture->CaptureSource = SCS_FinalColorLDR;
        Capture->bCaptureEveryFrame = false;
        Capture->bCaptureOnMovement = false;
        UTextureRenderTarget2D* Target = NewObject<UTextureRenderTarget2D>(nullptr);
        Target->InitAutoFormat(Width, Height);
        Capture->TextureTarget = Target;
        return Capture;
    }

    static std::vector<FColor> ReadCapture(USceneCaptureComponent2D* Capture)
    {
        std::vector<FColor> Pixels;
        // EXPECT rather than ASSERT, because ASSERT can't be used in a function that returns a
        // value.
        EXPECT_TRUE(Capture->TextureTarget->GameThread_GetRenderTargetResource()->ReadPixels(Pixels));
        return Pixels;
    }

    AStaticMeshActor* SpawnMesh(std::string_view ShapePath, const FVector& Location, const FVector& Scale,
                                UMaterialInterface* Material, const FRotator& Rotation = FRotator(0.0, 0.0, 0.0))
    {
        AStaticMeshActor* Actor = World->SpawnActor<AStaticMeshActor>(Location, Rotation);
        Actor->SetActorScale3D(Scale);
        Actor->GetStaticMeshComponent()->SetStaticMesh(Shape(ShapePath));
        Actor->GetStaticMeshComponent()->SetMaterial(0, Material);
        return Actor;
    }

    // Screen position of a world point seen from a camera at Eye looking along +X with a
    // horizontal field of view of 90 degrees into a Width x Height picture.
    static void Project(const FVector& Eye, const FVector& Point, int Width, int Height, int& OutX, int& OutY)
    {
        // At 90 degrees the focal length is half the width, as tan(45) is 1. For a 320 x 180
        // picture, a point 300 ahead, 30 to the side and 30 up lands at X = 160 + 16 = 176 and Y =
        // 90 - 16 = 74. The point must lie ahead of Eye (D.X above 0).
        const FVector D = Point - Eye;
        const double Focal = Width * 0.5;
        OutX = static_cast<int>(Width * 0.5 + Focal * D.Y / D.X);
        OutY = static_cast<int>(Height * 0.5 - Focal * D.Z / D.X);
    }

    // Pixels are stored row by row: with Width 320, (160, 90) is index 28960. X and Y must lie
    // inside the picture.
    static FColor At(const std::vector<FColor>& Pixels, int Width, int X, int Y)
    {
        return Pixels[static_cast<size_t>(Y) * Width + X];
    }

    static std::string TempDir(const std::string& Name)
    {
        // The process id keeps test programs running at the same time apart. Asking twice for one
        // Name in the same process empties the first directory.
        const std::filesystem::path Dir =
            std::filesystem::temp_directory_path() / ("rbl-render-" + std::to_string(::getpid()) + "-" + Name);
        std::filesystem::remove_all(Dir);
        std::filesystem::create_directories(Dir);
        return Dir.string();
    }

    // Inline, so that several test files can include this header and still share one definition.
    static inline bool bRendering = false;
    std::unique_ptr<FEngineLoop> Loop;
    UWorld* World = nullptr;
};
