// Film cameras: their setups, rigs, labels, aim and live capture (drawn headless).
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLGameModule.h"
#include "SceneFlow/RBLTextUtilities.h"
#include "Support/HeadlessPictures.h"
#include "Takes/RBLMovieCamera.h"

#include "Support/GameTestWorld.h"

#include "Physics/PhysicsModule.h"

#include "Render/ImageUtils.h"
#include "Render/RenderModule.h"
#include "Render/SceneCaptureComponent2D.h"
#include "Render/TextRenderComponent.h"
#include "Render/TextureRenderTarget2D.h"

#include "World/AssetRegistry.h"
#include "World/Material.h"
#include "World/StaticMesh.h"
#include "World/StaticMeshActor.h"
#include "World/StaticMeshComponent.h"
#include "World/World.h"
#include "World/WorldModule.h"

#include "Core/FileUtil.h"

#include <filesystem>

namespace
{
// The stage holds a player start and nothing else, so each test spawns the cameras and props it
// needs and nothing else from the map can appear in a picture.
constexpr const char* StageJson = R"({
    "version": 1,
    "gameMode": "RBLGameMode",
    "actors": [
        {"class": "PlayerStart", "name": "Start", "location": [0, 0, 30], "rotation": [0, 0, 0]}
    ]
})";

// Most values depend on Index, so a setup that ends up on the wrong camera is noticed: the fields
// of view run 24, 34, 44, 54. Index 3 is the drone. The same Index gives the same setup again,
// which lets a test rebuild the expected values instead of storing them.
FRBLCameraSetup MakeSetup(int Index)
{
    FRBLCameraSetup Setup;
    Setup.ShotKind = static_cast<uint8_t>(Index + 1);
    // The scale of 2 is there to be dropped: a camera must hand its setup back with scale 1.
    Setup.Transform =
        FTransform(FRotator(-10.0, 40.0 * Index, 0.0), FVector(100.0 * Index, -50.0, 160.0), FVector(2.0, 2.0, 2.0));
    Setup.RigMode = Index == 3 ? 1 : 0;
    Setup.FollowMode = Index;
    Setup.FollowBlend = 0.25f * Index;
    Setup.FieldOfView = 24.f + 10.f * Index;
    Setup.ZoomMinFov = 20.f;
    Setup.ZoomMaxFov = 50.f + Index;
    Setup.ShakeAmount = 0.5f;
    Setup.PushIn = 0.05f;
    Setup.OrbitRadius = 380.f + Index;
    Setup.OrbitHeight = 210.f;
    Setup.OrbitSpeed = -14.f;
    Setup.OrbitPhase = 30.f * Index;
    return Setup;
}
} // namespace

class MovieCamera : public THeadlessPictures<FGameTestFixture, 320, 180>
{
protected:
    FGameTestOptions MakeOptions() const override
    {
        FGameTestOptions Options;
        Options.CommandLine = "-RBLNoLogos";
        Options.ModuleStartups = {&FPhysicsModule::Startup, &FReelbrawlModule::Startup};
        return Options;
    }

    void SetUp() override
    {
        // The base fixture has to be set up first, because Game() is used right after it. If the
        // map fails to open, the fatal assertion ends SetUp and the test body does not run.
        FGameTestFixture::SetUp();
        ASSERT_TRUE(Game().OpenMapJson(StageJson, "/Game/Test/L_CameraStage")) << Game().GetLastError();
        Game().Step(1);
    }

    ARBLMovieCamera* Spawn(const FVector& Location = FVector::ZeroVector)
    {
        FActorSpawnParameters Params;
        // Several cameras are spawned at the same spot, so an overlap must not stop a spawn.
        Params.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
        return GetWorld()->SpawnActor<ARBLMovieCamera>(Location, FRotator(0.0, 0.0, 0.0), Params);
    }
};

TEST_F(MovieCamera, ShotNamesAndLabels)
{
    // Kinds outside the named range, here 0 and 9, give an empty string and not null, which
    // EXPECT_STREQ would tell apart.
    EXPECT_STREQ(ARBLMovieCamera::GetShotName(0), "");
    EXPECT_STREQ(ARBLMovieCamera::GetShotName(1), "MASTER");
    EXPECT_STREQ(ARBLMovieCamera::GetShotName(2), "OVER THE SHOULDER");
    EXPECT_STREQ(ARBLMovieCamera::GetShotName(8), "DRONE");
    EXPECT_STREQ(ARBLMovieCamera::GetShotName(9), "");
    ARBLMovieCamera* Camera = Spawn();
    Camera->CameraIndex = 1;
    Camera->ShotKind = 9;
    Camera->UpdateLabel();
    // The label counts from 1, so CameraIndex 1 reads CAM 2. A kind without a name adds no second
    // line and no trailing line break.
    EXPECT_EQ(Camera->Label->GetText(), "CAM 2");
    Camera->ShotKind = 3;
    Camera->UpdateLabel();
    EXPECT_EQ(Camera->Label->GetText(), "CAM 2\nHERO");
    Camera->RigMode = 1;
    Camera->UpdateLabel();
    // ShotKind is still 3 here, so the rig mode takes precedence over the shot's name.
    EXPECT_EQ(Camera->Label->GetText(), "CAM 2\nDRONE") << "a drone always says so";
}

TEST_F(MovieCamera, ThreeCamerasAndADroneKeepTheirSetups)
{
    std::vector<ARBLMovieCamera*> Cameras;
    // All four cameras get their setups before the first is read back. Values shared between them
    // would be overwritten by the later ones and fail the comparison.
    for (int Index = 0; Index < 4; ++Index)
    {
        ARBLMovieCamera* Camera = Spawn();
        ASSERT_NE(Camera, nullptr);
        Camera->CameraIndex = Index;
        Camera->SetSetup(MakeSetup(Index));
        Cameras.push_back(Camera);
    }
    for (int Index = 0; Index < 4; ++Index)
    {
        SCOPED_TRACE(Index);
        const FRBLCameraSetup Wanted = MakeSetup(Index);
        const FRBLCameraSetup Got = Cameras[Index]->GetSetup();
        EXPECT_EQ(Got.ShotKind, Wanted.ShotKind);
        // The transform is allowed a tiny rounding error, while the plain fields below must come
        // back exactly as they went in.
        EXPECT_TRUE(Got.Transform.GetLocation().Equals(Wanted.Transform.GetLocation(), 1e-6));
        EXPECT_TRUE(Got.Transform.GetRotation().Equals(Wanted.Transform.GetRotation(), 1e-9));
        EXPECT_EQ(Got.Transform.GetScale3D(), FVector::OneVector) << "the scale is always 1";
        EXPECT_EQ(Got.RigMode, Wanted.RigMode);
        EXPECT_EQ(Got.FollowMode, Wanted.FollowMode);
        EXPECT_EQ(Got.FollowBlend, Wanted.FollowBlend);
        EXPECT_EQ(Got.FieldOfView, Wanted.FieldOfView);
        EXPECT_EQ(Got.ZoomMinFov, Wanted.ZoomMinFov);
        EXPECT_EQ(Got.ZoomMaxFov, Wanted.ZoomMaxFov);
        EXPECT_EQ(Got.ShakeAmount, Wanted.ShakeAmount);
        EXPECT_EQ(Got.PushIn, Wanted.PushIn);
        EXPECT_EQ(Got.OrbitRadius, Wanted.OrbitRadius);
        EXPECT_EQ(Got.OrbitHeight, Wanted.OrbitHeight);
        EXPECT_EQ(Got.OrbitSpeed, Wanted.OrbitSpeed);
        EXPECT_EQ(Got.OrbitPhase, Wanted.OrbitPhase);
        // The rig: a drone is flatter and shows its rotors.
        const bool bDrone = Index == 3;
        // The drone's body is half as high as a camera's, 0.12 against 0.24, and shorter along X.
        EXPECT_EQ(Cameras[Index]->Body->GetRelativeScale3D(),
                  bDrone ? FVector(0.26, 0.2, 0.12) : FVector(0.36, 0.2, 0.24));
        for (UStaticMeshComponent* Rotor : Cameras[Index]->Rotors)
        {
            EXPECT_EQ(Rotor->IsVisible(), bDrone);
        }
    }
    // Setting a setup drops what the rig computed for the last one.
    Cameras[0]->FovOverride = 30.f;
    Cameras[0]->FlightPath.push_back(FVector::ZeroVector);
    // An override of 30 left in place would win over the new setup's field of view of 24, and an
    // old flight path would belong to the previous move. An override of 0 means there is none.
    Cameras[0]->SetSetup(MakeSetup(0));
    EXPECT_EQ(Cameras[0]->FovOverride, 0.f);
    EXPECT_TRUE(Cameras[0]->FlightPath.empty());
}

TEST_F(MovieCamera, FollowModesAimAtTheLookPointOrHoldTheirAim)
{
    ARBLMovieCamera* Camera = Spawn(FVector(0.0, 0.0, 200.0));
    Camera->SetInPostProduction(true);
    // The point is at the camera's own height and equally far along X and Y, so the expected aim
    // is yaw 45 with no pitch.
    Camera->LookPoint = FVector(300.0, 300.0, 200.0);
    for (int32_t Mode : {0, 1, 2})
    {
        Camera->FollowMode = Mode;
        Camera->UpdateAim();
        EXPECT_NEAR(Camera->GetActorRotation().Yaw, 45.0, 1e-6) << Mode;
    }
    // The rotator takes pitch, yaw, roll. The offset is added to the computed aim: yaw 45 + 3 =
    // 48, while pitch and roll, 0 before, become 2 and 1.
    Camera->AimOffset = FRotator(2.0, 3.0, 1.0);
    Camera->UpdateAim();
    EXPECT_NEAR(Camera->GetActorRotation().Yaw, 48.0, 1e-6);
    EXPECT_NEAR(Camera->GetActorRotation().Pitch, 2.0, 1e-6);
    EXPECT_NEAR(Camera->GetActorRotation().Roll, 1.0, 1e-6);
    // Holding its aim, the camera keeps its rotation while the look point moves.
    Camera->FollowMode = 3;
    const FRotator Held = Camera->GetActorRotation();
    // Aiming at this point would turn the camera to yaw 180 and about 34 degrees down, so any
    // following would show clearly.
    Camera->LookPoint = FVector(-300.0, 0.0, 0.0);
    Camera->UpdateAim();
    // Running frames shows that the camera's own updates leave the held aim alone too, not just
    // the direct call.
    Game().Step(2);
    EXPECT_TRUE(Camera->GetActorRotation().Equals(Held, 1e-9));
    // The lens: the rig's override wins over the camera's field of view.
    Camera->FieldOfView = 40.f;
    Camera->UpdateAim();
    EXPECT_EQ(Camera->Capture->FOVAngle, 40.f);
    Camera->FovOverride = 30.f;
    // A new lens value takes effect at the next UpdateAim, which also returns the capture
    // component it has set up.
    EXPECT_EQ(Camera->UpdateAim(), Camera->Capture);
    EXPECT_EQ(Camera->Capture->FOVAngle, 30.f);
}

TEST_F(MovieCamera, ShownAndLiveOnlyInPostProduction)
{
    ARBLMovieCamera* Camera = Spawn();
    // Being active in the scene is not enough to show a camera; only post production does that.
    Camera->SetSceneActive(true);
    EXPECT_TRUE(Camera->IsHidden()) << "outside post production";
    Camera->SetInPostProduction(true);
    EXPECT_FALSE(Camera->IsHidden());
    Camera->SetSceneActive(false);
    EXPECT_FALSE(Camera->IsHidden()) << "post production shows it whatever is asked";
    EXPECT_FALSE(Camera->GetActorEnableCollision());

    // Without a target there is nowhere to draw, so the request is ignored and the camera stays
    // off.
    Camera->SetLive(true, nullptr);
    EXPECT_FALSE(Camera->bLive) << "live needs a target";
    UTextureRenderTarget2D* Target = NewObject<UTextureRenderTarget2D>(nullptr);
    Target->InitAutoFormat(64, 36);
    Camera->SetLive(true, Target);
    EXPECT_TRUE(Camera->bLive);
    EXPECT_TRUE(Camera->Capture->bCaptureEveryFrame);
    // The label turns red while the camera is live.
    EXPECT_EQ(Camera->Label->TextRenderColor, FColor(255, 60, 40, 255));
    // Leaving post production ends the live capture by itself: the target is let go and the label
    // returns to the palette colour of the camera's index. The caller does not have to call
    // SetLive(false) first.
    Camera->SetInPostProduction(false);
    EXPECT_FALSE(Camera->bLive);
    EXPECT_EQ(Camera->Capture->TextureTarget, nullptr);
    EXPECT_EQ(Camera->Label->TextRenderColor, RBLPaletteColor(Camera->CameraIndex));
}

TEST_F(MovieCamera, ALiveCaptureShowsItsSubject)
{
    // A missing renderer fails the test instead of skipping it, since everything below depends on
    // real pixels.
    ASSERT_TRUE(bRendering) << NoRenderer();
    // A lit green crate 400 cm ahead of the camera, which aims at it.
    AStaticMeshActor* Crate =
        GetWorld()->SpawnActor<AStaticMeshActor>(FVector(400.0, 80.0, 150.0), FRotator(0.0, 20.0, 0.0));
    Crate->GetStaticMeshComponent()->SetStaticMesh(FAssetRegistry::Find<UStaticMesh>("/Engine/BasicShapes/Cube.Cube"));
    UMaterial* Green = NewObject<UMaterial>(nullptr);
    // Unlit shading sends the material's colour to the picture without any light, and the stage
    // has none.
    Green->ShadingModel = MSM_Unlit;
    Green->SetVectorParameterDefault(FName("Color"), FLinearColor(0.1f, 0.9f, 0.2f, 1.f));
    Crate->GetStaticMeshComponent()->SetMaterial(0, Green);

    ARBLMovieCamera* Camera = Spawn(FVector(0.0, 0.0, 150.0));
    Camera->SetInPostProduction(true);
    // Looking at the crate's centre, about 11 degrees to the side at equal height, puts it in the
    // middle of the frame. Without the aim it would sit off centre and miss part of the central
    // box.
    Camera->LookPoint = Crate->GetActorLocation();
    UTextureRenderTarget2D* Target = NewObject<UTextureRenderTarget2D>(nullptr);
    // The sRGB format matters: the colour limits below are written for encoded values, not linear
    // ones.
    Target->InitCustomFormat(96, 54, RTF_RGBA8_SRGB, false);
    Target->UpdateResourceImmediate(true);
    Camera->SetLive(true, Target);
    // The live camera captures as frames run, so the target holds no picture of the crate until
    // the game has stepped.
    Game().Step(2);

    std::vector<FColor> Pixels;
    ASSERT_TRUE(Target->GameThread_GetRenderTargetResource()->ReadPixels(Pixels));
    ASSERT_EQ(Pixels.size(), 96u * 54u);
    const std::string Picture = (std::filesystem::current_path() / "MovieCameraLive.png").string();
    std::vector<uint8_t> Png;
    // The picture is only an aid for looking into a failure; if it cannot be encoded or saved, the
    // test carries on.
    if (FImageUtils::PNGCompressImageArray(96, 54, Pixels, Png))
    {
        FFileUtil::SaveBytesToFile(Picture, Png);
    }
    int GreenPixels = 0;
    int CenterGreen = 0;
    for (int Y = 0; Y < 54; ++Y)
    {
        for (int X = 0; X < 96; ++X)
        {
            // Pixels are stored row by row, 96 to a row: X 5 in row 10 is entry 965.
            const FColor& C = Pixels[static_cast<size_t>(Y) * 96 + X];
            // Linear (0.1, 0.9, 0.2) reads back through the sRGB rule as about (89, 243, 124).
            const bool bGreen = C.G > 200 && C.R < 150 && C.B < 170;
            GreenPixels += bGreen ? 1 : 0;
            // The box covers columns 40 to 55 and rows 20 to 33, centred in the 96 by 54 picture.
            CenterGreen += bGreen && X >= 40 && X < 56 && Y >= 20 && Y < 34 ? 1 : 0;
        }
    }
    // A 100 cm crate at 400 cm through a 62 degree lens: about a sixth of the frame, in the middle.
    EXPECT_GT(GreenPixels, 96 * 54 / 12) << "see " << Picture;
    // With 5184 pixels in all, green must cover more than 432 and fewer than 2592. That rules out
    // an empty picture as well as one filled by the crate.
    EXPECT_LT(GreenPixels, 96 * 54 / 2);
    // All 224 pixels of the central box must be green, so a crate that is large enough but off
    // centre still fails.
    EXPECT_EQ(CenterGreen, 16 * 14);
}
