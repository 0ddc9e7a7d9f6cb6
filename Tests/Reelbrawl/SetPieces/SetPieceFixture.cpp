/*
 * Builds the stage the set piece tests run on and, for picture tests, films it. The options set
 * the time step and the modules to start; OpenStage then assembles a level as JSON text and loads
 * it, and GameMode and Capture work on the world that results. Capture needs an open stage, since
 * it spawns its camera there.
 */
#include "SetPieceFixture.h"

#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLGameModule.h"

#include "Physics/PhysicsModule.h"

#include "Render/ImageUtils.h"
#include "Render/RenderModule.h"
#include "Render/SceneCaptureComponent2D.h"
#include "Render/TextureRenderTarget2D.h"

#include "World/Actor.h"
#include "World/WorldModule.h"

#include "Core/FileUtil.h"

#include <filesystem>

FGameTestOptions FSetPieceTest::MakeOptions() const
{
    FGameTestOptions Options;
    // A fixed step makes runs repeatable: 0.2 s of game time is 12 steps.
    Options.FixedDeltaSeconds = 1.0 / 60.0;
    Options.CommandLine = GetCommandLine();
    Options.ModuleStartups = {&FPhysicsModule::Startup, &FReelbrawlModule::Startup};
    return Options;
}

void FSetPieceTest::OpenStage(bool bGameMode, const std::string& ExtraActors)
{
    std::string Json = "{\"version\": 1,";
    if (bGameMode)
    {
        Json += "\"gameMode\": \"RBLGameMode\",";
    }
    // ExtraActors is spliced in right before the floor, so its trailing comma keeps the array
    // valid and an empty string adds nothing. The floor's 100 cm cube, scaled by 0.1, is 10 cm
    // thick; centred at Z -5, it spans -10 to 0.
    Json += "\"gravityZ\": -980, \"actors\": [" + ExtraActors +
            "{\"class\": \"StaticMeshActor\", \"name\": \"Floor\", \"location\": [0, 0, -5],"
            " \"scale\": [40, 40, 0.1], \"components\": {\"StaticMeshComponent0\":"
            " {\"StaticMesh\": \"/Engine/BasicShapes/Cube.Cube\"}}},"
            "{\"class\": \"PlayerStart\", \"name\": \"Start\", \"location\": [-600, 0, 30]}]}";
    ASSERT_TRUE(Game().OpenMapJson(Json, "/Game/Test/L_SetPieces")) << Game().GetLastError();
    // A level can open and still have skipped entries, so a mistyped extra actor fails here and
    // not later in a test.
    ASSERT_TRUE(GetWorld()->GetLoadReport().IsClean()) << "skipped: " << GetWorld()->GetLoadReport().Skipped.front();
}

ARBLGameMode* FSetPieceTest::GameMode() const
{
    // Null while there is no world.
    return GetWorld() ? GetWorld()->GetAuthGameMode<ARBLGameMode>() : nullptr;
}

std::string FSetPiecePictureTest::Lights()
{
    return "{\"class\": \"DirectionalLight\", \"name\": \"Key\", \"rotation\": [-48, 35, 0],"
           " \"components\": {\"LightComponent0\": {\"Intensity\": 1.6, \"CastShadows\": true}}},"
           "{\"class\": \"SkyLight\", \"name\": \"Sky\", \"components\": {\"SkyLightComponent0\":"
           " {\"Intensity\": 0.6}}},";
}

bool FSetPiecePictureTest::Capture(const FVector& Location, const FRotator& Rotation, float Fov, int Width, int Height,
                                   std::vector<FColor>& OutPixels, const std::string& PngName)
{
    // Cleared before any exit, so a failed call can't leave an earlier picture's pixels.
    OutPixels.clear();
    if (!bRendering)
    {
        return false;
    }
    AActor* Camera = GetWorld()->SpawnActor<AActor>(Location, Rotation);
    USceneCaptureComponent2D* Capture = NewObject<USceneCaptureComponent2D>(Camera);
    Camera->SetRootComponent(Capture);
    Capture->RegisterComponent();
    // The capture became the root only after the spawn, so it's given the pose directly.
    Capture->SetWorldLocationAndRotation(Location, Rotation);
    UTextureRenderTarget2D* Target = NewObject<UTextureRenderTarget2D>(Camera);
    Target->ClearColor = FLinearColor(0.f, 0.f, 0.f, 1.f);
    Target->InitAutoFormat(static_cast<uint32_t>(Width), static_cast<uint32_t>(Height));
    Capture->TextureTarget = Target;
    Capture->FOVAngle = Fov;
    Capture->CaptureSource = SCS_FinalColorLDR;
    Capture->CaptureScene();
    FTextureRenderTargetResource* Resource = Target->GameThread_GetRenderTargetResource();
    // A missing resource counts as a failed read.
    const bool bRead = Resource && Resource->ReadPixels(OutPixels);
    if (bRead && !PngName.empty())
    {
        std::vector<uint8_t> Png;
        // Neither a failed compression nor a failed save changes the result, which reports only
        // the pixel read.
        if (FImageUtils::PNGCompressImageArray(Width, Height, OutPixels, Png))
        {
            FFileUtil::SaveBytesToFile((std::filesystem::current_path() / PngName).string(), Png);
        }
    }
    // Goes last because the capture and its target were created with the camera as their outer;
    // without it, each call would leave another camera in the world.
    Camera->Destroy();
    return bRead;
}
