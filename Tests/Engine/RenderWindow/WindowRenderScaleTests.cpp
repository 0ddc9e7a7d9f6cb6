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

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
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
        Render.Width = WindowWidth;
        Render.Height = WindowHeight;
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

    // The window's picture as the last frame left it, top row first (the window's rows start at
    // its bottom).
    static std::vector<FColor> WindowPixels(int Width, int Height)
    {
        std::vector<uint8_t> Rgba(static_cast<size_t>(Width) * static_cast<size_t>(Height) * 4);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, Width, Height, GL_RGBA, GL_UNSIGNED_BYTE, Rgba.data());
        std::vector<FColor> Pixels(static_cast<size_t>(Width) * static_cast<size_t>(Height));
        for (int Y = 0; Y < Height; ++Y)
        {
            for (int X = 0; X < Width; ++X)
            {
                const uint8_t* P = &Rgba[(static_cast<size_t>(Height - 1 - Y) * Width + X) * 4];
                Pixels[static_cast<size_t>(Y) * Width + X] = FColor(P[0], P[1], P[2], P[3]);
            }
        }
        return Pixels;
    }

    int WindowWidth = 320;
    int WindowHeight = 180;
    FXvfbDisplay Display;
    std::unique_ptr<FEngineLoop> Loop;
};

// A window too small for the smallest scale: the game view is never under 16 pixels a side.
class SmallWindowRenderScale : public WindowRenderScale
{
protected:
    SmallWindowRenderScale()
    {
        WindowWidth = 40;
        WindowHeight = 24;
    }
};

int ChannelGap(const FColor& A, const FColor& B)
{
    return std::max({std::abs(A.R - B.R), std::abs(A.G - B.G), std::abs(A.B - B.B)});
}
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
        {1.f, 1.f, 320, 180},  {0.75f, 0.75f, 240, 135},
        {0.3f, 0.3f, 96, 54},  {0.25f, 0.25f, 80, 45},
        {0.1f, 0.25f, 80, 45},                       // below the smallest scale
        {0.f, 0.25f, 80, 45},  {2.f, 1.f, 320, 180}, // never above the window's size
        {1.1f, 1.f, 320, 180}, {std::numeric_limits<float>::quiet_NaN(), 0.25f, 80, 45},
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

// The window shows the game view upright and in its own colours: at scale 1 byte for byte, at a
// smaller scale stretched (each window pixel near the view pixel under it). A box in the upper half
// of the view tells a flipped picture.
TEST_F(WindowRenderScale, TheWindowShowsTheGameViewUpright)
{
    UWorld* World = GEngine->GetCurrentWorld();
    ASSERT_NE(World, nullptr);
    UMaterial* Blue = NewObject<UMaterial>(nullptr);
    Blue->BlendMode = BLEND_Opaque;
    Blue->ShadingModel = MSM_Unlit;
    Blue->SetVectorParameterDefault(FName("Color"), FLinearColor(0.2f, 0.5f, 0.8f));
    AStaticMeshActor* Box = World->SpawnActor<AStaticMeshActor>(FVector(300.0, 0.0, 80.0), FRotator(0.0, 0.0, 30.0));
    Box->GetStaticMeshComponent()->SetStaticMesh(FAssetRegistry::Find<UStaticMesh>("/Engine/BasicShapes/Cube.Cube"));
    Box->GetStaticMeshComponent()->SetMaterial(0, Blue);

    for (const float Scale : {1.f, 0.5f})
    {
        FRenderModule::SetRenderScale(Scale);
        Loop->Tick();
        std::vector<FColor> View;
        int Width = 0;
        int Height = 0;
        ASSERT_TRUE(FRenderModule::ReadGameViewPixels(View, Width, Height));
        const int Step = Scale < 1.f ? 2 : 1;
        ASSERT_EQ(Width * Step, 320);
        const std::vector<FColor> Window = WindowPixels(320, 180);
        int Far = 0;
        int Top = 0;
        int Bottom = 0;
        for (int Y = 0; Y < 180; ++Y)
        {
            for (int X = 0; X < 320; ++X)
            {
                const FColor& Shown = Window[static_cast<size_t>(Y) * 320 + X];
                const FColor& Drawn = View[static_cast<size_t>(Y / Step) * Width + X / Step];
                if (Step == 1)
                {
                    ASSERT_EQ(ChannelGap(Shown, Drawn), 0) << X << "," << Y;
                }
                Far += ChannelGap(Shown, Drawn) > 16 ? 1 : 0;
                if (ChannelGap(Shown, FColor(124, 188, 231)) <= 2)
                {
                    (Y < 90 ? Top : Bottom) += 1;
                }
            }
        }
        EXPECT_LT(Far, 320 * 180 / 50) << Scale; // only along the box's edges
        EXPECT_GT(Top, 3000) << Scale;           // the box, in its colour, in the upper half
        EXPECT_EQ(Bottom, 0) << Scale;
    }
}

TEST_F(SmallWindowRenderScale, TheGameViewKeepsSixteenPixelsASide)
{
    struct FCase
    {
        float Scale;
        int Width;
        int Height;
    };
    const FCase Cases[] = {{1.f, 40, 24}, {0.5f, 20, 16}, {0.25f, 16, 16}};
    for (const FCase& Case : Cases)
    {
        FRenderModule::SetRenderScale(Case.Scale);
        int Width = 0;
        int Height = 0;
        DrawnSize(Width, Height);
        EXPECT_EQ(Width, Case.Width) << Case.Scale;
        EXPECT_EQ(Height, Case.Height) << Case.Scale;
    }
}
