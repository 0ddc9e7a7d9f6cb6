// The headset path against a real OpenXR runtime: Monado's simulated headset, the windowed renderer
// on a private virtual display drawing into Monado's swapchains, a tiny world of unlit boxes.

#include "MonadoRuntime.h"

#include "Support/XvfbDisplay.h"

#include "Core/FileUtil.h"
#include "Input/InputModule.h"
#include "Render/CameraComponent.h"
#include "Render/ImageUtils.h"
#include "Render/RenderModule.h"
#include "XR/XRModule.h"

#include "World/Actor.h"
#include "World/AssetRegistry.h"
#include "World/BasicShapes.h"
#include "World/Engine.h"
#include "World/EngineLoop.h"
#include "World/MapData.h"
#include "World/MapFile.h"
#include "World/Material.h"
#include "World/PlayerCameraManager.h"
#include "World/PlayerController.h"
#include "World/StaticMesh.h"
#include "World/StaticMeshActor.h"
#include "World/StaticMeshComponent.h"
#include "World/World.h"
#include "World/WorldModule.h"

#include <gtest/gtest.h>
#include <openxr/openxr.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
struct FEye
{
    int Width = 0;
    int Height = 0;
    std::vector<FColor> Pixels; // top row first

    const FColor& At(int X, int Y) const { return Pixels[static_cast<size_t>(Y) * Width + X]; }

    // Mean column and row of the pixels that pass Test, and how many there are.
    template <typename TTest> void Mean(TTest Test, double& OutX, double& OutY, int& OutCount) const
    {
        double SumX = 0.0;
        double SumY = 0.0;
        OutCount = 0;
        for (int Y = 0; Y < Height; ++Y)
        {
            for (int X = 0; X < Width; ++X)
            {
                if (Test(At(X, Y)))
                {
                    SumX += X + 0.5;
                    SumY += Y + 0.5;
                    ++OutCount;
                }
            }
        }
        OutX = OutCount > 0 ? SumX / OutCount : -1.0;
        OutY = OutCount > 0 ? SumY / OutCount : -1.0;
    }
};

bool IsRed(const FColor& C)
{
    return C.R > 200 && C.G < 60 && C.B < 60;
}
bool IsGreen(const FColor& C)
{
    return C.G > 200 && C.R < 60 && C.B < 60;
}
bool IsYellow(const FColor& C)
{
    return C.R > 200 && C.G > 200 && C.B < 60;
}
bool IsBlue(const FColor& C)
{
    return C.B > 200 && C.R < 60 && C.G < 60;
}

class MonadoSession : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        Display = std::make_unique<FXvfbDisplay>();
        bDisplay = Display->Start();
        FWorldModule::Startup();
    }
    static void TearDownTestSuite() { Display.reset(); }

protected:
    void SetUp() override
    {
        ASSERT_TRUE(bDisplay) << Display->GetError();
        SelectMonado(EMonadoDevices::SimulatedHeadset);
    }

    void TearDown() override
    {
        Shutdown();
        const std::string Reports = MonadoValidationReports();
        EXPECT_EQ(Reports.find("VALID_"), std::string::npos) << Reports;
    }

    // The game's order: the headset layer, input, then the windowed renderer, which binds the
    // session to its GL context; then a world with the boxes and a camera at the origin.
    void Boot()
    {
        FXRModule::Startup();
        FInputModule::Startup(false);
        FRenderStartupParams Render;
        Render.Mode = ERenderMode::Window;
        Render.Width = 320;
        Render.Height = 180;
        Render.bVSync = false;
        ASSERT_TRUE(FRenderModule::Startup(Render)) << FRenderModule::GetLastError();
        FMapData Map;
        Map.PackagePath = "/Game/Maps/MonadoTestMap";
        FMapFile::RegisterMap(Map);
        FEngineLoopParams Params;
        Params.bHeadless = false;
        Params.bFixedStep = true;
        Params.FixedDeltaSeconds = 1.0 / 60.0;
        Params.StartMap = Map.PackagePath;
        std::string Error;
        Loop = std::make_unique<FEngineLoop>();
        ASSERT_TRUE(Loop->Init(Params, Error)) << Error;
        World = GEngine ? GEngine->GetCurrentWorld() : nullptr;
        ASSERT_NE(World, nullptr);
        BuildScene();
    }

    void Shutdown()
    {
        if (Loop)
        {
            Loop->Exit();
            Loop.reset();
        }
        World = nullptr;
        FRenderModule::Shutdown();
        FInputModule::Shutdown();
        FXRModule::Shutdown();
    }

    static UMaterial* Unlit(const FLinearColor& Color)
    {
        UMaterial* Material = NewObject<UMaterial>(nullptr);
        Material->BlendMode = BLEND_Opaque;
        Material->ShadingModel = MSM_Unlit;
        Material->SetVectorParameterDefault(FName("Color"), Color);
        return Material;
    }

    void SpawnBox(const FVector& Location, double Size, const FLinearColor& Color)
    {
        AStaticMeshActor* Actor = World->SpawnActor<AStaticMeshActor>(Location, FRotator(0.0, 0.0, 0.0));
        Actor->SetActorScale3D(FVector(Size / 100.0));
        Actor->GetStaticMeshComponent()->SetStaticMesh(FAssetRegistry::Find<UStaticMesh>(FBasicShapes::CubePath));
        Actor->GetStaticMeshComponent()->SetMaterial(0, Unlit(Color));
    }

    // A small red box 80 cm ahead of the head, and far boxes 10 m ahead: green above, yellow
    // below, blue to the right. The headset's own pose (its height, its slow wobble) moves the
    // eyes about the camera.
    void BuildScene()
    {
        const FVector Head = CameraLocation + FVector(0.0, 0.0, 0.0);
        SpawnBox(Head + FVector(80.0, 0.0, 0.0), 12.0, FLinearColor(1.f, 0.f, 0.f));
        SpawnBox(Head + FVector(1000.0, 0.0, 320.0), 120.0, FLinearColor(0.f, 1.f, 0.f));
        SpawnBox(Head + FVector(1000.0, 0.0, -320.0), 120.0, FLinearColor(1.f, 1.f, 0.f));
        SpawnBox(Head + FVector(1000.0, 320.0, 0.0), 120.0, FLinearColor(0.f, 0.f, 1.f));

        AActor* CameraActor = World->SpawnActor<AActor>(CameraLocation, FRotator(0.0, 0.0, 0.0));
        UCameraComponent* Camera = NewObject<UCameraComponent>(CameraActor);
        CameraActor->SetRootComponent(Camera);
        CameraActor->AddInstanceComponent(Camera);
        Camera->RegisterComponent();
        Camera->SetWorldLocationAndRotation(CameraLocation, FRotator(0.0, 0.0, 0.0));
        Camera->Activate();
        if (APlayerController* Controller = World->GetFirstPlayerController())
        {
            if (Controller->PlayerCameraManager)
            {
                Controller->PlayerCameraManager->SetViewTarget(CameraActor);
            }
        }
    }

    void Tick(int Frames = 1)
    {
        for (int I = 0; I < Frames; ++I)
        {
            Loop->Tick();
        }
    }

    static bool SawState(XrSessionState State)
    {
        for (uint32_t i = 0; i < RBLXRWatchGetStateCount(); ++i)
        {
            if (RBLXRWatchGetState(i) == State)
            {
                return true;
            }
        }
        return false;
    }

    // The picture Monado's swapchain holds for a view of the last frame, also written to Name (a
    // PNG beside the test program) for looking at.
    static FEye ReadEye(uint32_t View, const std::string& Name)
    {
        FEye Eye;
        FRBLXRWatchView Submitted{};
        if (!RBLXRWatchGetLastView(View, &Submitted))
        {
            ADD_FAILURE() << "no view " << View << " submitted";
            return Eye;
        }
        Eye.Width = static_cast<int>(Submitted.SwapchainWidth);
        Eye.Height = static_cast<int>(Submitted.SwapchainHeight);
        std::vector<uint8_t> Rgba(static_cast<size_t>(Eye.Width) * Eye.Height * 4);
        if (!RBLXRWatchReadView(View, Rgba.data(), static_cast<uint32_t>(Rgba.size())))
        {
            ADD_FAILURE() << "view " << View << " could not be read back";
            return FEye();
        }
        for (size_t i = 0; i < Rgba.size(); i += 4)
        {
            Eye.Pixels.emplace_back(Rgba[i], Rgba[i + 1], Rgba[i + 2], Rgba[i + 3]);
        }
        std::vector<uint8_t> Png;
        if (FImageUtils::PNGCompressImageArray(Eye.Width, Eye.Height, Eye.Pixels, Png))
        {
            EXPECT_TRUE(FFileUtil::SaveBytesToFile((std::filesystem::current_path() / Name).string(), Png));
        }
        return Eye;
    }

    static inline std::unique_ptr<FXvfbDisplay> Display;
    static inline bool bDisplay = false;
    const FVector CameraLocation = FVector(0.0, 0.0, 0.0);
    std::unique_ptr<FEngineLoop> Loop;
    UWorld* World = nullptr;
};
} // namespace

// The session reaches FOCUSED; every frame then ends with a projection layer of two views that
// Monado takes; the head is located validly every frame, at a person's height; shutting down
// asks Monado to end the session and follows it to EXITING, and the session is destroyed.
TEST_F(MonadoSession, FocusedStereoFramesAndACleanExit)
{
    Boot();
    ASSERT_TRUE(FXRModule::IsHMDEnabled());
    EXPECT_NE(FXRModule::Get()->GetSystemName().find("Monado"), std::string::npos) << FXRModule::Get()->GetSystemName();
    for (int Frame = 0; Frame < 120 && !SawState(XR_SESSION_STATE_FOCUSED); ++Frame)
    {
        Tick();
    }
    ASSERT_TRUE(SawState(XR_SESSION_STATE_FOCUSED));
    Tick();

    constexpr int Frames = 60;
    const int32_t Ended = RBLXRWatchGetEndFrameCount();
    const int32_t Stereo = RBLXRWatchGetStereoFrameCount();
    const int32_t Located = RBLXRWatchGetHeadLocateCount();
    Tick(Frames);
    EXPECT_EQ(RBLXRWatchGetEndFrameCount() - Ended, Frames);
    EXPECT_EQ(RBLXRWatchGetStereoFrameCount() - Stereo, Frames);
    EXPECT_EQ(RBLXRWatchGetRefusedFrameCount(), 0);
    EXPECT_GE(RBLXRWatchGetHeadLocateCount() - Located, Frames);
    EXPECT_EQ(RBLXRWatchGetHeadInvalidCount(), 0);
    float Head[3] = {};
    RBLXRWatchGetLastHeadPosition(Head);
    EXPECT_GT(Head[1], 1.2f) << "the head's height in metres";
    EXPECT_LT(Head[1], 2.0f);
    FQuat Orientation;
    FVector Position;
    ASSERT_TRUE(FXRModule::Get()->GetCurrentPose(Orientation, Position));
    EXPECT_NEAR(Position.Z, Head[1] * 100.0, 10.0) << "the engine's head, in centimetres up";

    const uint32_t StatesBefore = RBLXRWatchGetStateCount();
    Shutdown();
    std::vector<int32_t> Exit;
    for (uint32_t i = StatesBefore; i < RBLXRWatchGetStateCount(); ++i)
    {
        Exit.push_back(RBLXRWatchGetState(i));
    }
    ASSERT_FALSE(Exit.empty());
    EXPECT_EQ(Exit.back(), XR_SESSION_STATE_EXITING);
    EXPECT_NE(std::find(Exit.begin(), Exit.end(), XR_SESSION_STATE_STOPPING), Exit.end());
    // The renderer binds its window at start-up: a headless session first, then the one it draws into.
    EXPECT_GE(RBLXRWatchGetCreatedSessionCount(), 1);
    EXPECT_EQ(RBLXRWatchGetDestroyedSessionCount(), RBLXRWatchGetCreatedSessionCount());
}

// The eye pictures as Monado holds them (MonadoLeftEye.png, MonadoRightEye.png): upright (the box
// above in the top half, the one below in the bottom half, the one to the right in the right half)
// and apart by parallax only: the near box sits further right in the left eye than in the right,
// on the same rows; the far boxes sit within a pixel or two of each other.
TEST_F(MonadoSession, EyePicturesAreUprightAndInParallax)
{
    Boot();
    for (int Frame = 0; Frame < 120 && !SawState(XR_SESSION_STATE_FOCUSED); ++Frame)
    {
        Tick();
    }
    ASSERT_TRUE(SawState(XR_SESSION_STATE_FOCUSED));
    Tick(3);
    const FEye Left = ReadEye(0, "MonadoLeftEye.png");
    const FEye Right = ReadEye(1, "MonadoRightEye.png");
    ASSERT_FALSE(Left.Pixels.empty());
    ASSERT_FALSE(Right.Pixels.empty());

    struct FSpot
    {
        double X = -1.0;
        double Y = -1.0;
        int Count = 0;
    };
    auto Find = [](const FEye& Eye, bool (*Test)(const FColor&))
    {
        FSpot Spot;
        Eye.Mean(Test, Spot.X, Spot.Y, Spot.Count);
        return Spot;
    };
    FSpot Near[2];
    for (int View = 0; View < 2; ++View)
    {
        const FEye& Eye = View == 0 ? Left : Right;
        SCOPED_TRACE(View == 0 ? "left eye" : "right eye");
        const FSpot Above = Find(Eye, &IsGreen);
        const FSpot Below = Find(Eye, &IsYellow);
        const FSpot Aside = Find(Eye, &IsBlue);
        Near[View] = Find(Eye, &IsRed);
        ASSERT_GT(Above.Count, 20);
        ASSERT_GT(Below.Count, 20);
        ASSERT_GT(Aside.Count, 20);
        ASSERT_GT(Near[View].Count, 20);
        EXPECT_LT(Above.Y, Eye.Height * 0.45);
        EXPECT_GT(Below.Y, Eye.Height * 0.55);
        EXPECT_GT(Aside.X, Eye.Width * 0.55);
        EXPECT_NEAR(Above.X, Below.X, Eye.Width * 0.05) << "one column for the boxes above and below";
    }
    const double Shift = Near[0].X - Near[1].X;
    EXPECT_GT(Shift, Left.Width * 0.02) << "the left eye sees the near box further right";
    EXPECT_NEAR(Near[0].Y, Near[1].Y, 1.5);
    const FSpot FarLeft = Find(Left, &IsBlue);
    const FSpot FarRight = Find(Right, &IsBlue);
    EXPECT_NEAR(FarLeft.X, FarRight.X, std::max(2.0, Shift * 0.15));
    EXPECT_NEAR(FarLeft.Y, FarRight.Y, 1.5);
}
