/*
 * Builds one small set, draws it through a scene capture and through the game camera, and checks
 * the colour of the pixels where known world points should appear. Both views share the same eye,
 * field of view and size, so a point projects to the same pixel in either picture. The tests call
 * BuildScene first, then tick so that a frame is drawn, and only then read pixels. The later tests
 * send the picture on through PNG encoding and screenshot files, including a write that fails.
 */
#include "RenderTestWorld.h"

#include "Render/CameraComponent.h"
#include "Render/ImageUtils.h"
#include "Render/LightActors.h"
#include "Render/LightComponent.h"
#include "Render/ParticleModules.h"
#include "Render/ParticleSystem.h"
#include "Render/ParticleSystemComponent.h"
#include "Render/SceneCaptureComponent2D.h"
#include "Render/ScreenshotRequest.h"
#include "Render/SkyLightComponent.h"
#include "Render/TextRenderComponent.h"
#include "Render/TextureRenderTarget2D.h"

#include "World/PlayerCameraManager.h"
#include "World/PlayerController.h"

#include "Core/FileUtil.h"
#include "Core/Paths.h"

#include <sys/resource.h>

#include <csignal>
#include <string>
#include <vector>

namespace
{
// Size of the capture target, and also the size the game view must have: Sample projects with
// these constants, so another size would read the wrong pixels.
constexpr int Width = 1280;
constexpr int Height = 720;
// Shared by the capture, the camera and Sample. Moving only one of them would break the projected
// points.
const FVector Eye(0.0, 0.0, 150.0);

int Brightness(const FColor& C)
{
    return int(C.R) + int(C.G) + int(C.B);
}

// Wide margins around pure green. The cube looked for is unlit, so changes to the lights do not
// move its colour.
bool IsGreen(const FColor& C)
{
    return C.G > 150 && C.R < 80 && C.B < 80;
}

UParticleSystem* MakeBurst(int Count)
{
    UParticleSystem* System = NewObject<UParticleSystem>(nullptr);
    UParticleEmitter* Emitter = System->AddEmitter(FName("Burst"));
    UParticleLODLevel* Level = Emitter->GetLODLevel(0);
    Level->RequiredModule->EmitterDuration = 1.f;
    Level->RequiredModule->EmitterLoops = 1;
    Level->RequiredModule->BlendMode = EParticleBlendMode::Translucent;
    Level->SpawnModule->BurstList.push_back({Count, -1, 0.f});
    // The burst has no velocity or acceleration module, so its particles stay within 30 units of
    // the spawn point, and they outlive the few frames a test runs. A sample at the centre
    // therefore finds them.
    Level->AddModule<UParticleModuleLifetime>()->Lifetime = {3.f, 3.f};
    Level->AddModule<UParticleModuleSize>()->StartSize = {FVector(30.0), FVector(30.0)};
    Level->AddModule<UParticleModuleLocation>()->SphereRadius = {0.f, 30.f};
    auto* Color = Level->AddModule<UParticleModuleColor>();
    Color->StartColor = {FVector(1.0, 0.5, 0.1), FVector(1.0, 0.5, 0.1)};
    return System;
}
} // namespace

class RenderScene : public FRenderTestWorld
{
protected:
    // Has to run before anything else in a test, as the pointers below are null until then.
    void BuildScene()
    {
        ADirectionalLight* Sun =
            World->SpawnActor<ADirectionalLight>(FVector(0.0, 0.0, 1000.0), FRotator(-50.0, 20.0, 0.0));
        Sun->GetComponent()->SetIntensity(1.f);
        // Without shadows, no object can darken a point that is sampled on another.
        Sun->GetComponent()->SetCastShadows(false);
        ASkyLight* Sky = World->SpawnActor<ASkyLight>(FVector(0.0, 0.0, 1000.0), FRotator(0.0, 0.0, 0.0));
        Sky->GetLightComponent()->SetIntensity(0.6f);

        // The engine cube is 100 units wide, so this scale makes a slab 3000 by 3000 and 10 thick.
        // Centred at z = -5, its top lies at exactly 0, the height used for floor samples.
        Floor = SpawnMesh("/Engine/BasicShapes/Cube.Cube", FVector(1000.0, 0.0, -5.0), FVector(30.0, 30.0, 0.1),
                          MakeMaterial(FLinearColor(0.5f, 0.5f, 0.5f)));
        Cube = SpawnMesh("/Engine/BasicShapes/Cube.Cube", FVector(600.0, -200.0, 50.0), FVector(1.0),
                         MakeMaterial(FLinearColor(0.8f, 0.05f, 0.05f)));
        // Pitched by 90 degrees to stand upright across the view. At half opacity, both its blue
        // and the floor behind must show in the sample.
        Glass = SpawnMesh("/Engine/BasicShapes/Plane.Plane", FVector(500.0, 200.0, 80.0), FVector(2.0, 2.0, 1.0),
                          MakeMaterial(FLinearColor(0.f, 0.f, 1.f), BLEND_Translucent, MSM_Unlit, 0.5f),
                          FRotator(90.0, 0.0, 0.0));
        // Placed above eye height, so the line of sight through it never meets the floor. When the
        // cube is not drawn, the black sky shows there.
        Hidden = SpawnMesh("/Engine/BasicShapes/Cube.Cube", FVector(600.0, 400.0, 250.0), FVector(0.6),
                           MakeMaterial(FLinearColor(0.f, 1.f, 0.f), BLEND_Opaque, MSM_Unlit));
        Hidden->GetStaticMeshComponent()->SetHiddenInSceneCapture(true);

        // Turned by 180 degrees to face back toward the eye, which looks along +X.
        AActor* TextActor = World->SpawnActor<AActor>(FVector(800.0, 0.0, 260.0), FRotator(0.0, 180.0, 0.0));
        Text = NewObject<UTextRenderComponent>(TextActor);
        TextActor->SetRootComponent(Text);
        TextActor->AddInstanceComponent(Text);
        Text->RegisterComponent();
        // The text became the root only after its actor was spawned, so its place is set here
        // explicitly.
        Text->SetWorldLocationAndRotation(FVector(800.0, 0.0, 260.0), FRotator(0.0, 180.0, 0.0));
        Text->SetText("ACTION!");
        Text->SetWorldSize(80.f);
        Text->SetHorizontalAlignment(EHTA_Center);
        Text->SetVerticalAlignment(EVRTA_TextCenter);
        Text->SetTextRenderColor(FColor(255, 255, 0));

        Particles = FParticleSpawn::SpawnEmitterAtLocation(World, MakeBurst(60), FVector(700.0, 0.0, 90.0));

        AActor* CaptureActor = World->SpawnActor<AActor>(Eye, FRotator(0.0, 0.0, 0.0));
        Capture = NewObject<USceneCaptureComponent2D>(CaptureActor);
        CaptureActor->SetRootComponent(Capture);
        CaptureActor->AddInstanceComponent(Capture);
        Capture->RegisterComponent();
        Capture->SetWorldLocationAndRotation(Eye, FRotator(0.0, 0.0, 0.0));
        // Must equal the camera's field of view below, or the two pictures would not line up.
        Capture->FOVAngle = 90.f;
        Capture->CaptureSource = SCS_FinalColorLDR;
        Target = NewObject<UTextureRenderTarget2D>(nullptr);
        Target->InitAutoFormat(Width, Height);
        Capture->TextureTarget = Target;

        AActor* CameraActor = World->SpawnActor<AActor>(Eye, FRotator(0.0, 0.0, 0.0));
        UCameraComponent* Camera = NewObject<UCameraComponent>(CameraActor);
        CameraActor->SetRootComponent(Camera);
        CameraActor->AddInstanceComponent(Camera);
        Camera->RegisterComponent();
        Camera->SetWorldLocationAndRotation(Eye, FRotator(0.0, 0.0, 0.0));
        Camera->SetFieldOfView(90.f);
        Camera->Activate();
        // Without a controller or camera manager the view target is left alone, and only the
        // capture is sure to look from Eye.
        if (APlayerController* Controller = World->GetFirstPlayerController())
        {
            if (Controller->PlayerCameraManager)
            {
                Controller->PlayerCameraManager->SetViewTarget(CameraActor);
            }
        }
    }

    std::vector<FColor> ReadCapture()
    {
        std::vector<FColor> Pixels;
        FTextureRenderTargetResource* Resource = Target->GameThread_GetRenderTargetResource();
        // EXPECT and not ASSERT, because ASSERT needs a function returning void. On failure the
        // caller gets whatever was read, possibly nothing, and should check the size.
        EXPECT_NE(Resource, nullptr);
        if (Resource)
        {
            EXPECT_TRUE(Resource->ReadPixels(Pixels));
        }
        return Pixels;
    }

    FColor Sample(const std::vector<FColor>& Pixels, const FVector& Point) const
    {
        // Takes the pixel where the point would appear and does not test whether something stands
        // in front. At 90 degrees and 1280 pixels wide, a point 550 ahead and 200 to the side
        // lands 640 * 200 / 550, about 233 pixels, from the centre column.
        int X = 0;
        int Y = 0;
        Project(Eye, Point, Width, Height, X, Y);
        return At(Pixels, Width, X, Y);
    }

    AStaticMeshActor* Floor = nullptr;
    AStaticMeshActor* Cube = nullptr;
    AStaticMeshActor* Glass = nullptr;
    AStaticMeshActor* Hidden = nullptr;
    UTextRenderComponent* Text = nullptr;
    UParticleSystemComponent* Particles = nullptr;
    USceneCaptureComponent2D* Capture = nullptr;
    UTextureRenderTarget2D* Target = nullptr;
};

TEST_F(RenderScene, CaptureShowsTheSceneAtKnownPoints)
{
    BuildScene();
    Tick(2);
    const std::vector<FColor> Pixels = ReadCapture();
    ASSERT_EQ(Pixels.size(), static_cast<size_t>(Width * Height));

    // Sky above the set stays black; the floor is a lit grey.
    const FColor Sky = At(Pixels, Width, 40, 20);
    EXPECT_LT(Brightness(Sky), 30);
    // Far back and to the side, clear of the cube, the glass and the particles. Near-equal
    // channels show that the light leaves the grey floor neutral.
    const FColor FloorColor = Sample(Pixels, FVector(2400.0, -1200.0, 0.0));
    EXPECT_GT(FloorColor.R, 60);
    EXPECT_NEAR(FloorColor.R, FloorColor.G, 6);
    EXPECT_NEAR(FloorColor.G, FloorColor.B, 6);

    // The lit cube is red: the face toward the camera and the top both lit by sun and sky.
    const FColor Front = Sample(Pixels, FVector(550.0, -200.0, 50.0));
    // The point is the centre of the near face: the cube is 100 wide and centred at x = 600, so
    // that face lies at 550.
    EXPECT_GT(Front.R, 80);
    EXPECT_GT(int(Front.R), int(Front.G) + 50);
    EXPECT_GT(int(Front.R), int(Front.B) + 50);

    // The translucent plane tints the floor behind it blue, half and half.
    const FColor Tinted = Sample(Pixels, FVector(500.0, 200.0, 80.0));
    EXPECT_GT(int(Tinted.B), int(Tinted.R) + 60);
    EXPECT_GT(Tinted.R, 20); // the floor still shows through

    // "ACTION!" reads in yellow around the text's centre.
    int X = 0;
    int Y = 0;
    Project(Eye, FVector(800.0, 0.0, 260.0), Width, Height, X, Y);
    int Yellow = 0;
    for (int DY = -30; DY <= 30; ++DY)
    {
        for (int DX = -200; DX <= 200; ++DX)
        {
            const FColor C = At(Pixels, Width, X + DX, Y + DY);
            // The text is 80 units high and 800 away, so about 640 * 80 / 800 = 64 pixels tall,
            // which the 61-row window nearly spans. Counting pixels avoids depending on the exact
            // letter shapes.
            Yellow += (C.R > 200 && C.G > 200 && C.B < 90) ? 1 : 0;
        }
    }
    EXPECT_GT(Yellow, 800);

    // The particle burst glows orange over the floor.
    const FColor Burst = Sample(Pixels, FVector(700.0, 0.0, 90.0));
    EXPECT_GT(Burst.R, 200);
    EXPECT_GT(int(Burst.R), int(Burst.B) + 80);

    // The primitive hidden in scene captures is absent: the sky shows where it stands.
    EXPECT_FALSE(IsGreen(Sample(Pixels, FVector(600.0, 400.0, 250.0))));
    // Not green is too weak alone, as another colour would pass; the pixel must also be as dark as
    // the sky.
    EXPECT_LT(Brightness(Sample(Pixels, FVector(600.0, 400.0, 250.0))), 30);
}

TEST_F(RenderScene, HiddenInCapturePrimitiveStaysInTheGameView)
{
    BuildScene();
    Tick(2);
    std::vector<FColor> View;
    int ViewWidth = 0;
    int ViewHeight = 0;
    ASSERT_TRUE(FRenderModule::ReadGameViewPixels(View, ViewWidth, ViewHeight));
    // Checked before sampling, since Sample assumes this width and height.
    ASSERT_EQ(ViewWidth, Width);
    ASSERT_EQ(ViewHeight, Height);
    EXPECT_TRUE(IsGreen(Sample(View, FVector(600.0, 400.0, 250.0))));
    const std::vector<FColor> Captured = ReadCapture();
    EXPECT_FALSE(IsGreen(Sample(Captured, FVector(600.0, 400.0, 250.0))));
    // Everything else is the same picture.
    const FColor A = Sample(View, FVector(550.0, -200.0, 50.0));
    const FColor B = Sample(Captured, FVector(550.0, -200.0, 50.0));
    EXPECT_NEAR(A.R, B.R, 2);
    EXPECT_NEAR(A.G, B.G, 2);
}

TEST_F(RenderScene, VisibleInCaptureOnlyPrimitiveShowsOnlyInTheCapture)
{
    BuildScene();
    // The two flags are independent: left hidden in captures, the cube would appear in neither
    // picture.
    Hidden->GetStaticMeshComponent()->SetHiddenInSceneCapture(false);
    Hidden->GetStaticMeshComponent()->SetVisibleInSceneCaptureOnly(true);
    Tick(2);
    std::vector<FColor> View;
    int ViewWidth = 0;
    int ViewHeight = 0;
    ASSERT_TRUE(FRenderModule::ReadGameViewPixels(View, ViewWidth, ViewHeight));
    EXPECT_FALSE(IsGreen(Sample(View, FVector(600.0, 400.0, 250.0))));
    EXPECT_TRUE(IsGreen(Sample(ReadCapture(), FVector(600.0, 400.0, 250.0))));
}

TEST_F(RenderScene, PngOfTheCaptureDecodesToTheSamePixels)
{
    BuildScene();
    Tick(2);
    std::vector<FColor> Pixels = ReadCapture();
    for (FColor& C : Pixels)
    {
        // The comparison at the end includes alpha, so it is made opaque here, and the result
        // depends only on the PNG round trip.
        C.A = 255;
    }
    std::vector<uint8_t> Png;
    ASSERT_TRUE(FImageUtils::PNGCompressImageArray(Width, Height, Pixels, Png));
    const std::string Path = TempDir("png") + "/frame_00001.png";
    ASSERT_TRUE(FFileUtil::SaveBytesToFile(Path, Png));
    std::vector<uint8_t> Read;
    ASSERT_TRUE(FFileUtil::LoadFileToBytes(Path, Read));
    std::vector<FColor> Decoded;
    int32_t DecodedWidth = 0;
    int32_t DecodedHeight = 0;
    ASSERT_TRUE(FImageUtils::DecompressPNG(Read, DecodedWidth, DecodedHeight, Decoded));
    EXPECT_EQ(DecodedWidth, Width);
    EXPECT_EQ(DecodedHeight, Height);
    EXPECT_TRUE(Decoded == Pixels);
}

TEST_F(RenderScene, ScreenshotIsWrittenAfterTheFrameAtTheExactPath)
{
    BuildScene();
    Tick(1);
    // Nothing here creates the Screenshots folder, so writing the picture has to.
    const std::string Path = TempDir("shot") + "/Screenshots/RBL_01_Slate.png";
    FScreenshotRequest::RequestScreenshot(Path, true, false);
    // The request only queues the picture; the file appears with the next frame, and that also
    // clears the request.
    EXPECT_FALSE(FFileUtil::FileExists(Path));
    Tick(1);
    ASSERT_TRUE(FFileUtil::FileExists(Path));
    EXPECT_EQ(FScreenshotRequest::GetLastWrittenPath(), Path);
    EXPECT_FALSE(FScreenshotRequest::IsScreenshotRequested());
    std::vector<uint8_t> Bytes;
    ASSERT_TRUE(FFileUtil::LoadFileToBytes(Path, Bytes));
    std::vector<FColor> Shot;
    int32_t ShotWidth = 0;
    int32_t ShotHeight = 0;
    ASSERT_TRUE(FImageUtils::DecompressPNG(Bytes, ShotWidth, ShotHeight, Shot));
    ASSERT_EQ(ShotWidth, Width);
    ASSERT_EQ(ShotHeight, Height);
    // The game view: the hidden-in-capture cube is in it.
    EXPECT_TRUE(IsGreen(Sample(Shot, FVector(600.0, 400.0, 250.0))));
    EXPECT_EQ(Shot[0].A, 255);
}

TEST_F(RenderScene, AScreenshotThatCannotBeWrittenLeavesTheOldPictureWholeAndSaysSo)
{
    BuildScene();
    Tick(1);
    const std::string Path = TempDir("shot") + "/Screenshots/RBL_02_Action.png";
    ASSERT_TRUE(FFileUtil::MakeDirectory(FPaths::GetPath(Path)));
    ASSERT_TRUE(FFileUtil::SaveStringToFile(Path, "an older picture"));
    FScreenshotRequest::RequestScreenshot(Path, true, false);
    // The disk is full for this frame: any file write past 64 bytes fails.
    struct sigaction Ignore = {};
    struct sigaction Old = {};
    // By default this signal ends the process when a file grows past the limit. Ignored, the write
    // simply fails and the code under test can handle it.
    Ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(sigaction(SIGXFSZ, &Ignore, &Old), 0);
    rlimit Limit = {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &Limit), 0);
    // Only the soft limit drops. The hard limit stays, because an ordinary process could not raise
    // it again afterwards.
    const rlimit Small = {64, Limit.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &Small), 0);
    Tick(1);
    // Lifted straight after the one frame, as the limit holds for the whole process. The limit
    // goes back before the signal handler; in the other order, a write in between could end the
    // process.
    setrlimit(RLIMIT_FSIZE, &Limit);
    sigaction(SIGXFSZ, &Old, nullptr);

    // The path is recorded even though the write failed, so it says nothing about success; that
    // has to be asked separately.
    EXPECT_EQ(FScreenshotRequest::GetLastWrittenPath(), Path);
    EXPECT_FALSE(FScreenshotRequest::LastWriteSucceeded());
    std::string Read;
    ASSERT_TRUE(FFileUtil::LoadFileToString(Path, Read));
    EXPECT_EQ(Read, "an older picture");
    // The old picture is the only entry, so the failed attempt left no partial or temporary file
    // beside it.
    EXPECT_EQ(FFileUtil::ListFiles(FPaths::GetPath(Path)), std::vector<std::string>{"RBL_02_Action.png"});
}
