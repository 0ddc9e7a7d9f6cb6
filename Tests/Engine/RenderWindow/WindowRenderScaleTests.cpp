#include "Support/XvfbDisplay.h"

#include "Render/RenderModule.h"
#include "Render/SceneCaptureComponent2D.h"
#include "Render/TextureRenderTarget2D.h"

#include "World/Actor.h"
#include "World/AssetRegistry.h"
#include "World/Material.h"
#include "World/StaticMesh.h"
#include "World/StaticMeshActor.h"
#include "World/StaticMeshComponent.h"
#include "World/World.h"

#include "World/Engine.h"
#include "World/EngineLoop.h"
#include "World/MapData.h"
#include "World/MapFile.h"
#include "World/WorldModule.h"

#include "Core/Color.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
// A 320 x 180 window on a private X display; the game view is drawn at the render scale's share
// of it and stretched into the window.
class WindowRenderScale : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Display.Start()) << Display.GetError();
        FWorldModule::Startup();
        FRenderStartupParams Render;
        Render.Mode = ERenderMode::Window;
        Render.Width = 320;
        Render.Height = 180;
        Render.bVSync = false;
        Render.RenderScale = 0.5f;
        ASSERT_TRUE(FRenderModule::Startup(Render)) << FRenderModule::GetLastError();
        ASSERT_TRUE(FRenderModule::IsWindowed());
        FMapData Map;
        Map.PackagePath = "/Game/Maps/RenderScaleMap";
        FMapFile::RegisterMap(Map);
        FEngineLoopParams Params;
        Params.bHeadless = false;
        Params.bFixedStep = true;
        Params.StartMap = Map.PackagePath;
        std::string Error;
        Loop = std::make_unique<FEngineLoop>();
        ASSERT_TRUE(Loop->Init(Params, Error)) << Error;
    }

    void TearDown() override
    {
        if (Loop)
        {
            Loop->Exit();
            Loop.reset();
        }
        FRenderModule::Shutdown();
    }

    // The size of the game view the next frame draws.
    void DrawnSize(int& OutWidth, int& OutHeight)
    {
        Loop->Tick();
        std::vector<FColor> Pixels;
        OutWidth = 0;
        OutHeight = 0;
        EXPECT_TRUE(FRenderModule::ReadGameViewPixels(Pixels, OutWidth, OutHeight));
        EXPECT_EQ(Pixels.size(), static_cast<size_t>(OutWidth) * static_cast<size_t>(OutHeight));
    }

    FXvfbDisplay Display;
    std::unique_ptr<FEngineLoop> Loop;
};
} // namespace

TEST_F(WindowRenderScale, TheGameViewIsDrawnAtTheScalesShareOfTheWindow)
{
    int Width = 0;
    int Height = 0;
    DrawnSize(Width, Height);
    EXPECT_EQ(Width, 160); // the start-up's scale
    EXPECT_EQ(Height, 90);
    EXPECT_FLOAT_EQ(FRenderModule::GetRenderScale(), 0.5f);

    struct FCase
    {
        float Scale;
        float Kept;
        int Width;
        int Height;
    };
    const FCase Cases[] = {
        {1.f, 1.f, 320, 180},
        {0.75f, 0.75f, 240, 135},
        {0.3f, 0.3f, 96, 54},
        {0.25f, 0.25f, 80, 45},
        {0.1f, 0.25f, 80, 45}, // below the smallest scale
        {0.f, 0.25f, 80, 45},
        {2.f, 1.f, 320, 180}, // never above the window's size
        {std::numeric_limits<float>::quiet_NaN(), 0.25f, 80, 45},
    };
    for (const FCase& Case : Cases)
    {
        FRenderModule::SetRenderScale(Case.Scale);
        EXPECT_FLOAT_EQ(FRenderModule::GetRenderScale(), Case.Kept) << Case.Scale;
        DrawnSize(Width, Height);
        EXPECT_EQ(Width, Case.Width) << Case.Scale;
        EXPECT_EQ(Height, Case.Height) << Case.Scale;
    }
}

// A capture that follows the render scale is drawn at the window's scale and stretched into its
// target, so a white box's slanted edge on black gets soft (grey) pixels; one that does not follow
// it stays sharp at any scale, as does the following one at scale 1.
TEST_F(WindowRenderScale, ACaptureThatFollowsTheScaleIsDrawnAtIt)
{
    UWorld* World = GEngine->GetCurrentWorld();
    ASSERT_NE(World, nullptr);
    UMaterial* White = NewObject<UMaterial>(nullptr);
    White->BlendMode = BLEND_Opaque;
    White->ShadingModel = MSM_Unlit;
    White->SetVectorParameterDefault(FName("Color"), FLinearColor::White);
    AStaticMeshActor* Box = World->SpawnActor<AStaticMeshActor>(FVector(300.0, 0.0, 0.0), FRotator(0.0, 0.0, 30.0));
    Box->GetStaticMeshComponent()->SetStaticMesh(FAssetRegistry::Find<UStaticMesh>("/Engine/BasicShapes/Cube.Cube"));
    Box->GetStaticMeshComponent()->SetMaterial(0, White);

    AActor* Holder = World->SpawnActor<AActor>(FVector::ZeroVector, FRotator(0.0, 0.0, 0.0));
    USceneCaptureComponent2D* Capture = NewObject<USceneCaptureComponent2D>(Holder);
    Holder->SetRootComponent(Capture);
    Holder->AddInstanceComponent(Capture);
    Capture->RegisterComponent();
    Capture->CaptureSource = SCS_FinalColorLDR;
    Capture->bCaptureEveryFrame = false;
    Capture->bCaptureOnMovement = false;
    UTextureRenderTarget2D* Target = NewObject<UTextureRenderTarget2D>(nullptr);
    Target->InitAutoFormat(128, 128);
    Capture->TextureTarget = Target;

    struct FCase
    {
        bool bFollow;
        float Scale;
        bool bSoft;
    };
    const FCase Cases[] = {{true, 1.f, false}, {true, 0.25f, true}, {false, 0.25f, false}};
    for (const FCase& Case : Cases)
    {
        Capture->bFollowRenderScale = Case.bFollow;
        FRenderModule::SetRenderScale(Case.Scale);
        Capture->CaptureScene();
        std::vector<FColor> Pixels;
        ASSERT_TRUE(Target->GameThread_GetRenderTargetResource()->ReadPixels(Pixels));
        int White = 0;
        int Grey = 0;
        for (const FColor& P : Pixels)
        {
            White += P.R == 255 ? 1 : 0;
            Grey += P.R > 20 && P.R < 235 ? 1 : 0;
        }
        EXPECT_GT(White, 300) << Case.bFollow << " " << Case.Scale; // the box is in the picture
        if (Case.bSoft)
        {
            EXPECT_GT(Grey, 40) << Case.Scale;
        }
        else
        {
            EXPECT_LT(Grey, 4) << Case.bFollow << " " << Case.Scale;
        }
    }
}
