// The game view drawn per eye into the headset's swapchains: the windowed renderer on a private
// virtual display, the fake OpenXR runtime through Debian's loader, a tiny world of unlit boxes.

#include "FakeXRRuntimeControl.h"
#include "Support/XvfbDisplay.h"
#include "XRValidationLayer.h"

#include "Input/InputApplication.h"
#include "Input/InputModule.h"
#include "Input/Key.h"
#include "Render/CameraComponent.h"
#include "Render/RenderModule.h"
#include "XR/SimulatedXRDevice.h"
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

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
constexpr int EyeSize = 128;
// The camera (the head): the eyes sit either side of it, looking along +X.
const FVector Head(0.0, 0.0, 160.0);

struct FRgba
{
    uint8_t R = 0, G = 0, B = 0, A = 0;
};

bool IsRed(const FRgba& C)
{
    return C.R > 200 && C.G < 60 && C.B < 60;
}
bool IsGreen(const FRgba& C)
{
    return C.G > 200 && C.R < 60 && C.B < 60;
}
bool IsBlue(const FRgba& C)
{
    return C.B > 200 && C.R < 60 && C.G < 60;
}
bool IsYellow(const FRgba& C)
{
    return C.R > 200 && C.G > 200 && C.B < 60;
}
bool IsDark(const FRgba& C)
{
    return int(C.R) + int(C.G) + int(C.B) < 40;
}

// One eye's picture as the runtime holds it, top row first.
struct FEyeImage
{
    int Width = 0;
    int Height = 0;
    std::vector<FRgba> Pixels;

    FRgba At(int X, int Y) const { return Pixels[static_cast<size_t>(Y) * Width + X]; }

    // Mean column of the pixels that pass Test; -1 when there are none.
    template <typename TTest> double MeanColumn(TTest Test) const
    {
        double Sum = 0.0;
        int Count = 0;
        for (int Y = 0; Y < Height; ++Y)
        {
            for (int X = 0; X < Width; ++X)
            {
                if (Test(At(X, Y)))
                {
                    Sum += X + 0.5;
                    ++Count;
                }
            }
        }
        return Count > 0 ? Sum / Count : -1.0;
    }
    template <typename TTest> double MeanRow(TTest Test) const
    {
        double Sum = 0.0;
        int Count = 0;
        for (int Y = 0; Y < Height; ++Y)
        {
            for (int X = 0; X < Width; ++X)
            {
                if (Test(At(X, Y)))
                {
                    Sum += Y + 0.5;
                    ++Count;
                }
            }
        }
        return Count > 0 ? Sum / Count : -1.0;
    }
};

// Where a world point lands in an eye at EyeLocation looking along +X with a lens of four
// half-angle tangents (left and down negative): column and row from the top left, in pixels.
void Project(const FVector& EyeLocation, const FVector& Point, double TanLeft, double TanRight, double TanUp,
             double TanDown, int Width, int Height, double& OutX, double& OutY)
{
    const FVector D = Point - EyeLocation;
    OutX = (D.Y / D.X - TanLeft) / (TanRight - TanLeft) * Width;
    OutY = (TanUp - D.Z / D.X) / (TanUp - TanDown) * Height;
}
} // namespace

class StereoRendering : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        Display = std::make_unique<FXvfbDisplay>();
        bDisplay = Display->Start();
        setenv("XR_RUNTIME_JSON", RBL_FAKE_XR_MANIFEST, 1);
        FWorldModule::Startup();
    }

    static void TearDownTestSuite() { Display.reset(); }

protected:
    void SetUp() override
    {
        ASSERT_TRUE(bDisplay) << Display->GetError();
        RBLFakeXRReset();
        RBLFakeXRSetRecommendedImageSize(EyeSize, EyeSize);
    }

    void TearDown() override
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
        EXPECT_EQ(RBLFakeXRGetLiveSwapchainCount(), 0);
        EXPECT_EQ(RBLFakeXRGetLiveSessionCount(), 0);
        EXPECT_EQ(RBLFakeXRGetLiveInstanceCount(), 0);
    }

    // The game's start-up order: the headset layer, input, then the windowed renderer, which
    // binds the headset session to its GL context; then a world with the boxes and the camera.
    void Boot()
    {
        FXRModule::Startup();
        FInputModule::Startup(false);
        FRenderStartupParams Render;
        Render.Mode = ERenderMode::Window;
        Render.Width = 160;
        Render.Height = 120;
        Render.bVSync = false;
        ASSERT_TRUE(FRenderModule::Startup(Render)) << FRenderModule::GetLastError();
        ASSERT_TRUE(FRenderModule::IsWindowed());

        FMapData Map;
        Map.PackagePath = "/Game/Maps/StereoTestMap";
        FMapFile::RegisterMap(Map);
        FEngineLoopParams Params;
        Params.bHeadless = false;
        Params.bFixedStep = true;
        Params.FixedDeltaSeconds = 1.0 / 90.0;
        Params.StartMap = Map.PackagePath;
        std::string Error;
        Loop = std::make_unique<FEngineLoop>();
        ASSERT_TRUE(Loop->Init(Params, Error)) << Error;
        World = GEngine ? GEngine->GetCurrentWorld() : nullptr;
        ASSERT_NE(World, nullptr);
        BuildScene();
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

    void BuildScene()
    {
        SpawnBox(NearBox, 20.0, FLinearColor(1.f, 0.f, 0.f));
        SpawnBox(HighBox, 40.0, FLinearColor(0.f, 1.f, 0.f));
        SpawnBox(LowBox, 40.0, FLinearColor(1.f, 1.f, 0.f));
        SpawnBox(RightBox, 40.0, FLinearColor(0.f, 0.f, 1.f));

        AActor* CameraActor = World->SpawnActor<AActor>(Head, FRotator(0.0, 0.0, 0.0));
        UCameraComponent* Camera = NewObject<UCameraComponent>(CameraActor);
        CameraActor->SetRootComponent(Camera);
        CameraActor->AddInstanceComponent(Camera);
        Camera->RegisterComponent();
        Camera->SetWorldLocationAndRotation(Head, FRotator(0.0, 0.0, 0.0));
        Camera->SetFieldOfView(90.f);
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

    // The picture the last frame submitted for a view (0 left, 1 right).
    static FEyeImage ReadEye(uint32_t View)
    {
        FEyeImage Image;
        FRBLFakeXRSubmittedView Submitted{};
        if (!RBLFakeXRGetLastSubmittedView(View, &Submitted))
        {
            ADD_FAILURE() << "no view " << View << " submitted";
            return Image;
        }
        Image.Width = static_cast<int>(Submitted.SwapchainWidth);
        Image.Height = static_cast<int>(Submitted.SwapchainHeight);
        Image.Pixels.resize(static_cast<size_t>(Image.Width) * Image.Height);
        const auto Capacity = static_cast<uint32_t>(Image.Pixels.size() * sizeof(FRgba));
        if (!RBLFakeXRReadSubmittedImage(View, reinterpret_cast<uint8_t*>(Image.Pixels.data()), Capacity))
        {
            ADD_FAILURE() << "view " << View << " could not be read back";
            Image = FEyeImage();
        }
        return Image;
    }

    // The eye's location in the world: the head plus the runtime's eye offset (along Y).
    static FVector EyeLocation(uint32_t View, double SeparationCm)
    {
        return Head + FVector(0.0, View == 0 ? -SeparationCm * 0.5 : SeparationCm * 0.5, 0.0);
    }

    static inline std::unique_ptr<FXvfbDisplay> Display;
    static inline bool bDisplay = false;

    // A small box close to the eyes, and three boxes further off: above, below and right.
    const FVector NearBox = Head + FVector(100.0, 0.0, 0.0);
    const FVector HighBox = Head + FVector(400.0, 0.0, 130.0);
    const FVector LowBox = Head + FVector(400.0, 0.0, -130.0);
    const FVector RightBox = Head + FVector(400.0, 130.0, 0.0);

    std::unique_ptr<FEngineLoop> Loop;
    UWorld* World = nullptr;
};

TEST_F(StereoRendering, BothEyesShowTheSceneUpright)
{
    Boot();
    ASSERT_TRUE(FXRModule::IsHMDEnabled());
    Tick(2);
    for (uint32_t View = 0; View < 2; ++View)
    {
        const FEyeImage Eye = ReadEye(View);
        ASSERT_EQ(Eye.Width, EyeSize);
        ASSERT_EQ(Eye.Height, EyeSize);
        const FVector From = EyeLocation(View, 6.4);
        struct FProbe
        {
            FVector Point;
            bool (*Test)(const FRgba&);
            const char* What;
        };
        // Probes on the faces toward the eyes.
        const FProbe Probes[] = {
            {NearBox - FVector(10.0, 0.0, 0.0), &IsRed, "near box"},
            {HighBox - FVector(20.0, 0.0, 0.0), &IsGreen, "box above"},
            {LowBox - FVector(20.0, 0.0, 0.0), &IsYellow, "box below"},
            {RightBox - FVector(20.0, 0.0, 0.0), &IsBlue, "box to the right"},
        };
        for (const FProbe& Probe : Probes)
        {
            double X = 0.0;
            double Y = 0.0;
            Project(From, Probe.Point, -1.0, 1.0, 1.0, -1.0, Eye.Width, Eye.Height, X, Y);
            const FRgba C = Eye.At(static_cast<int>(X), static_cast<int>(Y));
            EXPECT_TRUE(Probe.Test(C)) << Probe.What << " in view " << View << " at " << X << ", " << Y << ": "
                                       << int(C.R) << " " << int(C.G) << " " << int(C.B);
        }
        // Upright and not mirrored: above is in the top rows, right in the right columns.
        EXPECT_LT(Eye.MeanRow(&IsGreen), Eye.Height * 0.35) << View;
        EXPECT_GT(Eye.MeanRow(&IsYellow), Eye.Height * 0.65) << View;
        EXPECT_GT(Eye.MeanColumn(&IsBlue), Eye.Width * 0.65) << View;
        EXPECT_TRUE(IsDark(Eye.At(2, 2))) << View;
        EXPECT_TRUE(IsDark(Eye.At(Eye.Width - 3, Eye.Height - 3))) << View;
    }
}

TEST_F(StereoRendering, LeftEyeSeesTheNearBoxFurtherRight)
{
    RBLFakeXRSetEyeSeparation(0.2f);
    Boot();
    Tick(2);
    const FEyeImage Left = ReadEye(0);
    const FEyeImage Right = ReadEye(1);
    ASSERT_EQ(Left.Width, EyeSize);
    ASSERT_EQ(Right.Width, EyeSize);
    const double LeftColumn = Left.MeanColumn(&IsRed);
    const double RightColumn = Right.MeanColumn(&IsRed);
    ASSERT_GT(LeftColumn, 0.0);
    ASSERT_GT(RightColumn, 0.0);
    // Eyes 20 cm apart, the box's face 90 cm ahead: each eye sees it about 7 pixels off centre,
    // the left eye to the right.
    double Expected = 0.0;
    double Row = 0.0;
    Project(EyeLocation(0, 20.0), NearBox - FVector(10.0, 0.0, 0.0), -1.0, 1.0, 1.0, -1.0, EyeSize, EyeSize, Expected,
            Row);
    EXPECT_GT(LeftColumn, RightColumn + 8.0);
    EXPECT_NEAR(LeftColumn, Expected, 3.0);
    EXPECT_NEAR(RightColumn, EyeSize - Expected, 3.0);
    // The boxes far off barely move between the eyes.
    EXPECT_NEAR(Left.MeanRow(&IsGreen), Right.MeanRow(&IsGreen), 1.0);
}

TEST_F(StereoRendering, AsymmetricFieldOfViewShiftsThePicture)
{
    // The left eye's lens reaches 1.5 to the right and 1.5 down (tangents), 0.5 left and up: what
    // lies straight ahead moves to a quarter of the way in from the top left. The right eye keeps
    // its square lens.
    const float Left = -std::atan(0.5f);
    const float Right = std::atan(1.5f);
    const float Up = std::atan(0.5f);
    const float Down = -std::atan(1.5f);
    RBLFakeXRSetViewFov(0, Left, Right, Up, Down);
    Boot();
    Tick(2);

    FRBLFakeXRSubmittedView Submitted{};
    ASSERT_TRUE(RBLFakeXRGetLastSubmittedView(0, &Submitted));
    EXPECT_FLOAT_EQ(Submitted.Fov[0], Left);
    EXPECT_FLOAT_EQ(Submitted.Fov[1], Right);
    EXPECT_FLOAT_EQ(Submitted.Fov[2], Up);
    EXPECT_FLOAT_EQ(Submitted.Fov[3], Down);

    const FEyeImage Shifted = ReadEye(0);
    const FEyeImage Square = ReadEye(1);
    ASSERT_EQ(Shifted.Width, EyeSize);
    ASSERT_EQ(Square.Width, EyeSize);
    double X = 0.0;
    double Y = 0.0;
    Project(EyeLocation(0, 6.4), NearBox - FVector(10.0, 0.0, 0.0), -0.5, 1.5, 0.5, -1.5, EyeSize, EyeSize, X, Y);
    EXPECT_NEAR(X, EyeSize * 0.25, 3.0);
    EXPECT_NEAR(Shifted.MeanColumn(&IsRed), X, 2.0);
    EXPECT_NEAR(Shifted.MeanRow(&IsRed), Y, 2.0);
    EXPECT_NEAR(Square.MeanColumn(&IsRed), EyeSize * 0.5, 3.0);
    EXPECT_NEAR(Square.MeanRow(&IsRed), EyeSize * 0.5, 2.0);
    EXPECT_TRUE(IsRed(Shifted.At(static_cast<int>(X), static_cast<int>(Y))));
}

TEST_F(StereoRendering, EveryFrameSubmitsOneProjectionLayerWithBothViews)
{
    RBLFakeXRSetRecommendedImageSize(128, 96);
    Boot();
    constexpr int Frames = 4;
    Tick(Frames);
    // From the first frame on: the headset gets the frame after the renderer drew it.
    EXPECT_EQ(RBLFakeXRGetRejectedFrameCount(), 0) << RBLFakeXRGetLastFrameError();
    EXPECT_EQ(RBLFakeXRGetEndFrameCount(), Frames);
    EXPECT_EQ(RBLFakeXRGetProjectionFrameCount(), Frames);
    EXPECT_EQ(RBLFakeXRGetLastFrameLayerCount(), 1u);
    EXPECT_EQ(RBLFakeXRGetLiveSwapchainCount(), 2);
    uint32_t Textures[2] = {};
    for (uint32_t View = 0; View < 2; ++View)
    {
        FRBLFakeXRSubmittedView Submitted{};
        ASSERT_TRUE(RBLFakeXRGetLastSubmittedView(View, &Submitted));
        EXPECT_EQ(Submitted.SwapchainWidth, 128u);
        EXPECT_EQ(Submitted.SwapchainHeight, 96u);
        EXPECT_EQ(Submitted.SwapchainFormat, 0x8C43); // GL_SRGB8_ALPHA8: the eye picture is sRGB
        EXPECT_EQ(Submitted.RectX, 0);
        EXPECT_EQ(Submitted.RectY, 0);
        EXPECT_EQ(Submitted.RectWidth, 128);
        EXPECT_EQ(Submitted.RectHeight, 96);
        EXPECT_TRUE(Submitted.bReleasedThisFrame);
        // The runtime's own eye pose (metres): the head at 1.6 m, eyes 64 mm apart.
        EXPECT_NEAR(Submitted.Position[0], View == 0 ? -0.032f : 0.032f, 1e-4);
        EXPECT_NEAR(Submitted.Position[1], 1.6f, 1e-4);
        EXPECT_NEAR(Submitted.Orientation[3], 1.0f, 1e-4);
        EXPECT_NEAR(Submitted.Fov[0], -0.785398f, 1e-5);
        Textures[View] = Submitted.Texture;
    }
    EXPECT_NE(Textures[0], Textures[1]);
    // A picture that fills the wider image too.
    const FEyeImage Eye = ReadEye(1);
    EXPECT_TRUE(IsRed(Eye.At(64, 48)));
    EXPECT_LT(Eye.MeanRow(&IsGreen), 96 * 0.35);
}

TEST_F(StereoRendering, ShutdownDestroysTheSwapchains)
{
    Boot();
    Tick(2);
    ASSERT_EQ(RBLFakeXRGetLiveSwapchainCount(), 2);
    Loop->Exit();
    Loop.reset();
    FRenderModule::Shutdown();
    EXPECT_EQ(RBLFakeXRGetLiveSwapchainCount(), 0);
    EXPECT_EQ(RBLFakeXRGetOrphanedSwapchainCount(), 0);
    EXPECT_EQ(RBLFakeXRGetLiveSessionCount(), 0);
    EXPECT_EQ(FXRModule::Get(), nullptr);
}

TEST_F(StereoRendering, RefusedGraphicsBindingLeavesPlayFlatScreen)
{
    RBLFakeXRSetRefuseGraphicsBinding(1);
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    Boot();
    Tick(3);
    const std::string Err = RBLWithoutValidationBanner(::testing::internal::GetCapturedStderr());
    const std::string Out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(FXRModule::Get(), nullptr);
    EXPECT_FALSE(FXRModule::IsHMDEnabled());
    EXPECT_EQ(RBLFakeXRGetLiveSessionCount(), 0);
    EXPECT_EQ(RBLFakeXRGetLiveSwapchainCount(), 0);
    EXPECT_EQ(RBLFakeXRGetEndFrameCount(), 0);
    // The window goes on drawing the game view.
    EXPECT_GE(FRenderModule::GetFramesDrawn(), 3u);
    EXPECT_EQ(Err, "");
    EXPECT_EQ(Out, "");
}

TEST_F(StereoRendering, HeadsetKeysArriveInTheFrameTheyChange)
{
    Boot();
    ASSERT_TRUE(FXRModule::IsHMDEnabled());
    Tick(1);
    const FPlayerInput& Input = FInputApplication::Get().GetPlayerInput();
    const FKey Click("OculusTouch_Right_Trigger_Click");
    EXPECT_FALSE(Input.IsInputKeyDown(Click));
    RBLFakeXRSetInput("/user/hand/right/input/trigger/value", 1.0f);
    Tick(1);
    EXPECT_TRUE(Input.IsInputKeyDown(Click));
    EXPECT_TRUE(Input.WasInputKeyJustPressed(Click));
    RBLFakeXRSetInput("/user/hand/right/input/trigger/value", 0.0f);
    Tick(1);
    EXPECT_FALSE(Input.IsInputKeyDown(Click));
}

TEST_F(StereoRendering, SimulatedDeviceStaysWithAWindowOpen)
{
    auto Device = std::make_unique<FSimulatedXRDevice>();
    FSimulatedXRDevice* Simulated = Device.get();
    FXRModule::SetSystem(std::move(Device));
    Boot();
    Tick(2);
    EXPECT_EQ(FXRModule::Get(), Simulated);
    EXPECT_EQ(FXRModule::GetStereoRenderer(), nullptr);
    EXPECT_EQ(Simulated->GetBeginFrameCount(), 2);
    EXPECT_EQ(Simulated->GetEndFrameCount(), 2);
    EXPECT_EQ(RBLFakeXRGetLiveInstanceCount(), 0);
    EXPECT_EQ(RBLFakeXRGetLiveSwapchainCount(), 0);
}

TEST_F(StereoRendering, RuntimeWithoutHeadlessSessionsGetsTheHeadsetOnceTheWindowIsOpen)
{
    // Before the window there is nothing to bind, so no session; the window's GL binding makes one.
    const char* Extensions[] = {"XR_KHR_opengl_enable", "XR_EXT_hand_tracking"};
    RBLFakeXRSetExtensions(Extensions, 2);
    FXRModule::Startup();
    EXPECT_EQ(FXRModule::Get(), nullptr);
    Boot();
    ASSERT_TRUE(FXRModule::IsHMDEnabled());
    EXPECT_EQ(RBLFakeXRGetLiveSessionCount(), 1);
    Tick(2);
    EXPECT_EQ(RBLFakeXRGetProjectionFrameCount(), 2);
    EXPECT_TRUE(IsRed(ReadEye(0).At(EyeSize / 2 + 2, EyeSize / 2)));
}
