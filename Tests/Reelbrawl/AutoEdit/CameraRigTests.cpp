// The cutting room's camera rig: adding and removing cameras and drones, lenses, AUTO and its
// undo, each camera's aim, and carrying cameras with the pointer.
#include "AutoEditTakeWorld.h"

#include "Cast/RBLEnemy.h"
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLStatics.h"
#include "Takes/RBLCameraLens.h"
#include "Takes/RBLLeadDouble.h"
#include "Takes/RBLMovieCamera.h"
#include "Takes/RBLTakeCache.h"

#include "Player/RBLCarryInput.h"
#include "Player/RBLPlayerPawn.h"

#include "Render/CameraComponent.h"
#include "Render/SceneCaptureComponent2D.h"
#include "Render/TextRenderComponent.h"

#include "World/AssetRegistry.h"
#include "World/StaticMesh.h"
#include "World/StaticMeshActor.h"
#include "World/StaticMeshComponent.h"
#include "World/World.h"

#include "Core/FileUtil.h"

#include <cmath>
#include <filesystem>

class CameraRig : public FAutoEditTakeTest
{
protected:
    // The stage in the cutting room with the crew's three cameras (no take recorded).
    void OpenRig()
    {
        OpenStage();
        ASSERT_FALSE(HasFatalFailure());
        ARBLGameMode& GM = *GameMode();
        GM.Phase = ERBLPhase::Cutting;
        GM.EnsureCrew();
        ASSERT_EQ(GM.Cameras.size(), 3u);
        for (const TWeakObjectPtr<ARBLMovieCamera>& Camera : GM.Cameras)
        {
            Camera->SetInPostProduction(true);
        }
    }

    ARBLMovieCamera* Camera(size_t Index) const { return GameMode()->Cameras.at(Index).Get(); }
    ARBLPlayerPawn* Lead() const { return RBLGetPlayerPawn(GetWorld()); }

    AStaticMeshActor* SpawnBlock(const FVector& Center, const FVector& Scale)
    {
        AStaticMeshActor* Block = GetWorld()->SpawnActor<AStaticMeshActor>(Center, FRotator(0.0, 0.0, 0.0));
        Block->GetStaticMeshComponent()->SetStaticMesh(
            FAssetRegistry::Find<UStaticMesh>("/Engine/BasicShapes/Cube.Cube"));
        Block->SetActorScale3D(Scale);
        return Block;
    }

    // The lead's pointer turned toward Point (one frame of scripted aim).
    void PointAt(const FVector& Point)
    {
        Lead()->SetScriptedInput(false, false, false, true, Point);
        Game().Step(1);
    }
};

TEST_F(CameraRig, AddsCamerasUpToTenThenSaysTheSetIsFull)
{
    OpenRig();
    ARBLGameMode& GM = *GameMode();
    EXPECT_TRUE(GM.IsFilmEditEmpty());
    for (int32_t Added = 0; Added < 7; ++Added)
    {
        ASSERT_TRUE(GM.AddCamera(0));
        const size_t Count = GM.Cameras.size();
        ARBLMovieCamera* New = Camera(Count - 1);
        EXPECT_EQ(New->CameraIndex, static_cast<int32_t>(Count) - 1);
        EXPECT_EQ(GM.LiveCamera, New->CameraIndex) << "the new camera goes live";
        EXPECT_TRUE(New->bInPostProduction);
        EXPECT_EQ(New->RigMode, 0);
        EXPECT_EQ(GM.UndoLog.size(), static_cast<size_t>(Added) + 1);
        EXPECT_EQ(GM.UndoLog.back(), 3);
    }
    EXPECT_FALSE(GM.IsFilmEditEmpty());
    EXPECT_TRUE(GM.bCamerasTouched);
    EXPECT_FALSE(GM.AddCamera(1));
    EXPECT_EQ(GM.Cameras.size(), 10u);
    EXPECT_EQ(GM.MessageText, "10 cameras is as many as a set holds");
    EXPECT_EQ(GM.MessageColor, FColor(255, 255, 255, 255));
    EXPECT_FLOAT_EQ(GM.MessageSeconds, 2.5f);
    EXPECT_EQ(GM.UndoLog.size(), 7u);
}

TEST_F(CameraRig, ANewCameraStandsAheadOfTheDirectorAndShortOfAWall)
{
    OpenRig();
    ARBLGameMode& GM = *GameMode();
    const FVector Eye = Lead()->GetHeadLocation();
    ASSERT_NEAR(Lead()->GetViewYaw(), 0.f, 1e-4f) << "the lead faces +X";
    const FVector Far = Eye + FVector(170.0, 0.0, -10.0);
    struct FCase
    {
        double WallAt; // cm ahead of the eye; 0 for none
        double Share;  // of the way to the 170 cm spot
    };
    for (const FCase& Case : {FCase{0.0, 1.0}, FCase{100.0, 100.0 / 170.0 - 0.2}, FCase{20.0, 0.3}})
    {
        SCOPED_TRACE(Case.WallAt);
        AStaticMeshActor* Wall = nullptr;
        if (Case.WallAt > 0.0)
        {
            Wall = SpawnBlock(FVector(Eye.X + Case.WallAt + 10.0, 0.0, 150.0), FVector(0.2, 4.0, 3.0));
        }
        ASSERT_TRUE(GM.AddCamera(0));
        const FVector At = Camera(GM.Cameras.size() - 1)->GetActorLocation();
        EXPECT_LT(FVector::Dist(At, Eye + (Far - Eye) * Case.Share), 0.05);
        if (Wall)
        {
            Wall->Destroy();
            Game().Step(1);
        }
    }
}

TEST_F(CameraRig, SuccessiveDronesOrbitTheOtherWayHalfATurnApartAndHigher)
{
    OpenRig();
    ARBLGameMode& GM = *GameMode();
    struct FCase
    {
        float Phase;
        float Speed;
        float Height;
    };
    // Without an analysis the drones keep the default orbit (420 cm, 230 cm up, 12 degrees a second).
    for (const FCase& Case :
         {FCase{0.f, 12.f, 230.f}, FCase{180.f, -12.f, 270.f}, FCase{0.f, 12.f, 310.f}, FCase{180.f, -12.f, 350.f}})
    {
        ASSERT_TRUE(GM.AddCamera(1));
        const ARBLMovieCamera* Drone = Camera(GM.Cameras.size() - 1);
        EXPECT_EQ(Drone->RigMode, 1);
        EXPECT_EQ(Drone->ShotKind, static_cast<uint8_t>(ERBLShotKind::Drone));
        EXPECT_EQ(Drone->FieldOfView, 68.f);
        EXPECT_EQ(Drone->ZoomMinFov, 45.f);
        EXPECT_EQ(Drone->ZoomMaxFov, 85.f);
        EXPECT_EQ(Drone->OrbitPhase, Case.Phase);
        EXPECT_EQ(Drone->OrbitSpeed, Case.Speed);
        EXPECT_EQ(Drone->OrbitHeight, Case.Height);
        EXPECT_EQ(Drone->OrbitRadius, 420.f);
        EXPECT_TRUE(Drone->FlightPath.empty()) << "no analysis, no flight";
    }
}

TEST_F(CameraRig, RemovingACameraDropsItsCutsAndUndoBringsItBack)
{
    OpenRig();
    ARBLGameMode& GM = *GameMode();
    const FVector Where = Camera(1)->GetActorLocation();
    GM.Cuts = {{1.f, 0}, {2.f, 1}, {3.f, 2}, {4.f, 1}};
    GM.SwitchToCamera(2, false);
    ASSERT_TRUE(GM.RemoveCamera(1));
    ASSERT_EQ(GM.Cameras.size(), 2u);
    EXPECT_EQ(Camera(0)->CameraIndex, 0);
    EXPECT_EQ(Camera(1)->CameraIndex, 1);
    EXPECT_EQ(Camera(1)->Label->GetText(), "CAM 2") << "renumbered";
    ASSERT_EQ(GM.Cuts.size(), 2u);
    EXPECT_EQ(GM.Cuts[0].Time, 0.f) << "the earliest cut moves to the start";
    EXPECT_EQ(GM.Cuts[0].Camera, 0);
    EXPECT_EQ(GM.Cuts[1].Time, 3.f);
    EXPECT_EQ(GM.Cuts[1].Camera, 1) << "camera 3 is camera 2 now";
    EXPECT_EQ(GM.LiveCamera, 1) << "the live camera keeps its camera";
    EXPECT_TRUE(Camera(1)->bLive);
    EXPECT_EQ(GM.UndoLog, (std::vector<uint8_t>{4}));
    EXPECT_TRUE(GM.bCamerasTouched);

    const ARBLMovieCamera* Kept = Camera(0);
    GM.RestoreFilmEditSnapshot();
    ASSERT_EQ(GM.Cameras.size(), 3u);
    EXPECT_EQ(Camera(0), Kept) << "a camera that stood keeps standing; only the missing one is spawned";
    EXPECT_LT(FVector::Dist(Camera(1)->GetActorLocation(), Where), 1e-6);
    EXPECT_EQ(Camera(2)->CameraIndex, 2);
    ASSERT_EQ(GM.Cuts.size(), 4u);
    EXPECT_EQ(GM.Cuts[1].Camera, 1);
    EXPECT_EQ(GM.LiveCamera, 2);
    EXPECT_TRUE(GM.UndoLog.empty());
    EXPECT_FALSE(GM.bCamerasTouched);
    EXPECT_TRUE(GM.FilmEditSnapshots.empty());
    GM.RestoreFilmEditSnapshot(); // nothing left to restore
    EXPECT_EQ(GM.Cameras.size(), 3u);

    // The last camera stays; so does a camera that is not there.
    EXPECT_FALSE(GM.RemoveCamera(3));
    EXPECT_EQ(GM.MessageText, "The film needs one camera");
    EXPECT_FLOAT_EQ(GM.MessageSeconds, 2.f);
    EXPECT_FALSE(GM.RemoveCamera(-1));
    EXPECT_EQ(GM.Cameras.size(), 3u);
    ASSERT_TRUE(GM.RemoveCamera(0));
    ASSERT_TRUE(GM.RemoveCamera(0));
    GM.MessageText.clear();
    EXPECT_FALSE(GM.RemoveCamera(0));
    EXPECT_EQ(GM.MessageText, "The film needs one camera");
    EXPECT_EQ(GM.Cameras.size(), 1u);
}

TEST_F(CameraRig, LensesStepToAutoZoomAndBackToWide)
{
    OpenRig();
    ARBLGameMode& GM = *GameMode();
    ARBLMovieCamera* Cam = Camera(0);
    Cam->FieldOfView = 70.f; // as near WIDE as NORMAL: the wider lens
    EXPECT_EQ(GM.GetLensName(Cam), "WIDE");
    struct FStep
    {
        float Fov;
        bool bZoom;
        const char* Name;
    };
    const FStep Steps[] = {{62.f, false, "NORMAL"},   {40.f, false, "PORTRAIT"}, {24.f, false, "TELEPHOTO"},
                           {62.f, true, "AUTO ZOOM"}, {78.f, false, "WIDE"},     {62.f, false, "NORMAL"}};
    for (const FStep& Step : Steps)
    {
        SCOPED_TRACE(Step.Name);
        Cam->FovOverride = 33.f;
        GM.NextLens(Cam);
        EXPECT_EQ(Cam->FieldOfView, Step.Fov);
        EXPECT_EQ(Cam->ZoomMinFov, Step.bZoom ? 14.f : 0.f);
        EXPECT_EQ(Cam->ZoomMaxFov, Step.bZoom ? 80.f : 0.f);
        EXPECT_EQ(GM.GetLensName(Cam), Step.Name);
        // The aims run at once: AUTO ZOOM computes its lens, a fixed lens needs no override.
        if (Step.bZoom)
        {
            EXPECT_GE(Cam->FovOverride, 14.f);
            EXPECT_LE(Cam->FovOverride, 80.f);
        }
        else
        {
            EXPECT_EQ(Cam->FovOverride, 0.f);
        }
    }
    EXPECT_TRUE(GM.bCamerasTouched);
    EXPECT_EQ(GM.GetLensName(nullptr), "");
    // AUTO ZOOM needs 0 < min < max; anything else is the nearest fixed lens.
    struct FZoom
    {
        float Min;
        float Max;
        const char* Name;
        float NextFov;
    };
    for (const FZoom& Case : {FZoom{14.f, 80.f, "AUTO ZOOM", 78.f}, FZoom{0.f, 80.f, "NORMAL", 40.f},
                              FZoom{80.f, 14.f, "NORMAL", 40.f}, FZoom{40.f, 40.f, "NORMAL", 40.f}})
    {
        Cam->FieldOfView = 62.f;
        Cam->ZoomMinFov = Case.Min;
        Cam->ZoomMaxFov = Case.Max;
        EXPECT_EQ(GM.GetLensName(Cam), Case.Name) << Case.Min << " " << Case.Max;
        GM.NextLens(Cam);
        EXPECT_EQ(Cam->FieldOfView, Case.NextFov) << Case.Min << " " << Case.Max;
    }
    GM.NextLens(nullptr);
    struct FNearest
    {
        float Fov;
        int32_t Lens;
    };
    for (const FNearest& Case : {FNearest{90.f, 0}, FNearest{51.f, 1}, FNearest{50.f, 2}, FNearest{32.f, 2},
                                 FNearest{31.9f, 3}, FNearest{5.f, 3}})
    {
        EXPECT_EQ(RBLLensIndexOf(Case.Fov), Case.Lens) << Case.Fov;
    }
}

TEST_F(CameraRig, AutoIsUndoneByItsSnapshotAndTheBoundsFollowTheSet)
{
    ShootAndEnterCutting();
    ARBLGameMode& GM = *GameMode();
    GM.EnsureCrew();
    std::vector<FRBLCameraSetup> Before;
    for (const TWeakObjectPtr<ARBLMovieCamera>& Cam : GM.Cameras)
    {
        Before.push_back(Cam->GetSetup());
    }
    ASSERT_TRUE(GM.RunAuto(true));
    ASSERT_NE(GM.Cameras.size(), Before.size());
    EXPECT_FALSE(GM.Cuts.empty());
    GM.RestoreFilmEditSnapshot();
    ASSERT_EQ(GM.Cameras.size(), Before.size());
    for (size_t K = 0; K < Before.size(); ++K)
    {
        EXPECT_LT(FVector::Dist(Camera(K)->GetActorLocation(), Before[K].Transform.GetLocation()), 1e-6);
        EXPECT_EQ(Camera(K)->ShotKind, Before[K].ShotKind);
    }
    EXPECT_TRUE(GM.Cuts.empty());
    EXPECT_TRUE(GM.SpeedChanges.empty());
    EXPECT_EQ(GM.Look, 0);
    EXPECT_TRUE(GM.UndoLog.empty());
    EXPECT_TRUE(GM.IsFilmEditEmpty());

    // The set's edit bounds 400 cm wider, from 15 to 900 cm over the mark.
    FVector Min;
    FVector Max;
    GM.GetCameraBounds(Min, Max);
    const double Z0 = GM.StartMark.GetLocation().Z;
    EXPECT_EQ(Min, FVector(GM.EditBoundsMin.X - 400.0, GM.EditBoundsMin.Y - 400.0, Z0 + 15.0));
    EXPECT_EQ(Max, FVector(GM.EditBoundsMax.X + 400.0, GM.EditBoundsMax.Y + 400.0, Z0 + 900.0));
    // A generated setup uses its built extent, 150 cm wider.
    GM.bGeneratedLevel = true;
    GM.CurrentSetup = 0;
    GM.Plan.setups.resize(1);
    GM.Plan.setups[0].extentMin = FVector(-300.0, -200.0, -50.0);
    GM.Plan.setups[0].extentMax = FVector(900.0, 400.0, 500.0);
    GM.GetCameraBounds(Min, Max);
    EXPECT_EQ(Min, FVector(-450.0, -350.0, std::min(Z0, -50.0) + 15.0));
    EXPECT_EQ(Max, FVector(1050.0, 550.0, std::max(Z0 + 700.0, 500.0) + 200.0));
    GM.Plan.setups[0].extentMax.Z = -50.0; // a flat extent: the play area instead
    GM.Plan.setups[0].boundsMin = FVector(0.0, -100.0, 0.0);
    GM.Plan.setups[0].boundsMax = FVector(600.0, 100.0, 0.0);
    GM.GetCameraBounds(Min, Max);
    EXPECT_EQ(Min, FVector(-150.0, -250.0, Z0 + 15.0));
    EXPECT_EQ(Max, FVector(750.0, 250.0, Z0 + 900.0));
    // Without a renderer the monitor cannot be read: nothing is written.
    const std::string Picture = Game().GetTempDir() + "/monitor.png";
    EXPECT_FALSE(GM.SaveMonitorImage(Picture));
    EXPECT_FALSE(std::filesystem::exists(Picture));
}

TEST_F(CameraRig, EachCameraAimsZoomsPushesInAndSways)
{
    OpenRig();
    ARBLGameMode& GM = *GameMode();
    ARBLMovieCamera* Cam = Camera(0);
    const FVector L(0.0, 0.0, 140.0);
    const FVector C(600.0, 200.0, 120.0);
    struct FFollow
    {
        int32_t Mode;
        int32_t Rig;
        FVector Look;
    };
    Cam->FollowBlend = 0.25f;
    const FFollow Follows[] = {
        {0, 0, L + (C - L) * 0.25}, {1, 0, L + FVector(0.0, 0.0, 16.0)}, {2, 0, C}, {0, 1, (L + C) * 0.5}};
    for (const FFollow& Case : Follows)
    {
        Cam->FollowMode = Case.Mode;
        Cam->RigMode = Case.Rig;
        GM.AimCamera(Cam, L, C);
        EXPECT_LT(FVector::Dist(Cam->LookPoint, Case.Look), 1e-9) << Case.Mode << " " << Case.Rig;
        EXPECT_EQ(Cam->FovOverride, 0.f) << "no zoom and no push-in: the camera's own lens";
    }
    Cam->RigMode = 0;
    // A take without an edit of its own (the run movie) is framed nearer the lead, not too high.
    Cam->FollowMode = 0;
    GM.bRunMovieDefaultFraming = true;
    GM.AimCamera(Cam, L, C + FVector(0.0, 0.0, 2000.0));
    EXPECT_NEAR(Cam->LookPoint.X, 180.0, 1e-9);
    EXPECT_NEAR(Cam->LookPoint.Z, L.Z + 260.0, 1e-9);
    GM.bRunMovieDefaultFraming = false;

    // The run movie's framing is for cameras that follow the action only; it keeps 110 cm under the lead.
    GM.bRunMovieDefaultFraming = true;
    GM.AimCamera(Cam, L, C - FVector(0.0, 0.0, 2000.0));
    EXPECT_NEAR(Cam->LookPoint.Z, L.Z - 110.0, 1e-9);
    Cam->FollowMode = 1;
    GM.AimCamera(Cam, L, C);
    EXPECT_LT(FVector::Dist(Cam->LookPoint, L + FVector(0.0, 0.0, 16.0)), 1e-9);
    GM.bRunMovieDefaultFraming = false;

    // Holding its aim the camera keeps its rotation.
    Cam->FollowMode = 3;
    const FRotator Held = Cam->GetActorRotation();
    GM.AimCamera(Cam, L, C + FVector(0.0, -900.0, 0.0));
    EXPECT_TRUE(Cam->GetActorRotation().Equals(Held, 1e-9));

    // The push-in takes 1.2 % a second off the lens after the cut, for at most 4 s, while playing.
    Cam->FollowMode = 0;
    Cam->PushIn = 0.012f;
    Cam->FieldOfView = 62.f;
    GM.Cuts = {{1.f, 0}};
    struct FPush
    {
        float Playhead;
        bool bPlaying;
        float Fov;
    };
    for (const FPush& Case : {FPush{2.f, true, 62.f * 0.988f}, FPush{9.f, true, 62.f * 0.952f}, FPush{0.5f, true, 62.f},
                              FPush{2.f, false, 0.f}})
    {
        GM.Playhead = Case.Playhead;
        GM.bPlaybackOn = Case.bPlaying;
        GM.AimCamera(Cam, L, C);
        EXPECT_NEAR(Cam->FovOverride, Case.Fov, 1e-4f) << Case.Playhead << " " << Case.bPlaying;
        EXPECT_EQ(Cam->Capture->FOVAngle, Case.Fov > 0.f ? Case.Fov : 62.f);
    }
    // No push-in, or a camera holding its aim: its own lens.
    GM.Playhead = 2.f;
    GM.bPlaybackOn = true;
    Cam->PushIn = 0.f;
    GM.AimCamera(Cam, L, C);
    EXPECT_EQ(Cam->FovOverride, 0.f);
    Cam->PushIn = 0.012f;
    Cam->FollowMode = 3;
    GM.AimCamera(Cam, L, C);
    EXPECT_EQ(Cam->FovOverride, 0.f);
    Cam->FollowMode = 0;
    GM.bPlaybackOn = false;

    // AUTO ZOOM frames the lead and the action.
    Cam->PushIn = 0.f;
    Cam->ZoomMinFov = 14.f;
    Cam->ZoomMaxFov = 80.f;
    GM.AimCamera(Cam, L, C);
    EXPECT_EQ(Cam->FovOverride, RBLAutoZoomFov(14.f, 80.f, 0, Cam->GetActorLocation(), Cam->LookPoint, L, C, 0.f));
    EXPECT_GT(Cam->FovOverride, 14.f);

    // The handheld sway: two sines per axis, set off by the camera's number.
    Cam->ShakeAmount = 2.f;
    Cam->CameraIndex = 1;
    GM.Playhead = 0.5f;
    GM.AimCamera(Cam, L, C);
    const double E = 1.7;
    EXPECT_NEAR(Cam->AimOffset.Pitch, (0.4 * std::sin(0.6 * E + 1.55) + 0.6 * std::sin(0.95 + E)) * 2.0, 1e-5);
    EXPECT_NEAR(Cam->AimOffset.Yaw, (0.6 * std::sin(0.7 + 1.3 * E) + 0.4 * std::sin(1.3 + 0.4 * E)) * 2.0, 1e-5);
    EXPECT_EQ(Cam->AimOffset.Roll, 0.0);
    Cam->ShakeAmount = 0.f;
    GM.AimCamera(Cam, L, C);
    EXPECT_TRUE(Cam->AimOffset.IsZero());

    // A camera on a stand does not fly, and a path of one point is no flight.
    Cam->FlightPath = {FVector(0.0, 0.0, 300.0), FVector(100.0, 0.0, 300.0), FVector(200.0, 0.0, 300.0)};
    const FVector Stand = Cam->GetActorLocation();
    GM.Playhead = 0.1f;
    GM.AimCamera(Cam, L, C);
    EXPECT_EQ(Cam->GetActorLocation(), Stand);
    Cam->RigMode = 1;
    Cam->FlightPath = {FVector(0.0, 0.0, 300.0)};
    GM.AimCamera(Cam, L, C);
    EXPECT_EQ(Cam->GetActorLocation(), Stand);
    Cam->RigMode = 0;

    // A drone flies its path unless it is being carried.
    Cam->RigMode = 1;
    Cam->FlightPath = {FVector(0.0, 0.0, 300.0), FVector(100.0, 0.0, 300.0), FVector(200.0, 0.0, 300.0)};
    GM.Playhead = 0.1f;
    GM.AimCamera(Cam, L, C);
    EXPECT_LT(FVector::Dist(Cam->GetActorLocation(), FVector(100.0, 0.0, 300.0)), 1e-6);
    GM.GrabbedCamera = Cam;
    GM.Playhead = 0.2f;
    GM.AimCamera(Cam, L, C);
    EXPECT_LT(FVector::Dist(Cam->GetActorLocation(), FVector(100.0, 0.0, 300.0)), 1e-6);
}

TEST_F(CameraRig, ThePointerPicksCarriesReelsAndSetsDownACamera)
{
    OpenRig();
    ARBLGameMode& GM = *GameMode();
    // The test hands the carry its input itself: the cutting room's own frame takes none (as while
    // a run-movie clip renders).
    GM.bRenderingRunClip = true;
    ARBLPlayerPawn* Pawn = Lead();
    ARBLMovieCamera* Cam = Camera(2);
    // Out in the open, 400 cm ahead of the lead and away from the wall.
    Cam->SetActorLocation(Pawn->GetHeadLocation() + FVector(400.0, -150.0, 0.0));
    Cam->ShotKind = static_cast<uint8_t>(ERBLShotKind::Master);
    GM.SwitchToCamera(0, false);

    FRBLCarryInput Input;
    PointAt(Cam->GetActorLocation());
    EXPECT_FALSE(GM.TickCameraCarry(Pawn, Input)) << "hovering uses no input";
    EXPECT_EQ(GM.HoveredCamera.Get(), Cam);
    EXPECT_EQ(GM.LiveCamera, 2) << "pointing at a camera makes it live";
    EXPECT_EQ(Pawn->HoverLabel->GetText(), "CAMERA 3\nHold to carry - twist to reel in and out");
    EXPECT_EQ(Pawn->PointerBeamMode, 1);
    EXPECT_EQ(Pawn->PointerBeamColor, FLinearColor(1.f, 0.95f, 0.5f, 1.f));
    {
        // The label sits 55 cm over the camera; at a flat screen it may only slide up or down the
        // view to keep clear of the HUD's lines.
        const FVector Off =
            Pawn->HoverLabel->GetComponentLocation() - (Cam->GetActorLocation() + FVector(0.0, 0.0, 55.0));
        const FVector ViewUp = Pawn->Camera->GetUpVector();
        EXPECT_LT((Off - ViewUp * FVector::DotProduct(Off, ViewUp)).Size(), 1e-3);
    }
    FVector Origin;
    FVector Ray;
    Pawn->GetPointerRay(Origin, Ray);
    const float Along = static_cast<float>(FVector::DotProduct(Cam->GetActorLocation() - Origin, Ray));
    EXPECT_NEAR(Pawn->PointerBeamLength, Along, 1e-3f);

    Input.bPressed = true;
    Input.bHeld = true;
    EXPECT_TRUE(GM.TickCameraCarry(Pawn, Input));
    EXPECT_EQ(GM.GrabbedCamera.Get(), Cam);
    EXPECT_NEAR(GM.CarryDistance, Along, 1e-3f);

    // A small twist leaves the distance; a full one reels out by e^(1.1 dt) and 40 cm/s.
    Input.bPressed = false;
    Input.Twist = 0.2f;
    EXPECT_TRUE(GM.TickCameraCarry(Pawn, Input));
    EXPECT_NEAR(GM.CarryDistance, Along, 1e-3f);
    Input.Twist = -0.3f;
    EXPECT_TRUE(GM.TickCameraCarry(Pawn, Input));
    EXPECT_LT(GM.CarryDistance, Along) << "a twist over 0.25 reels";
    GM.CarryDistance = 5999.f;
    Input.Twist = 1.f;
    EXPECT_TRUE(GM.TickCameraCarry(Pawn, Input));
    EXPECT_EQ(GM.CarryDistance, 6000.f) << "never farther than 6000 cm";
    GM.CarryDistance = Along;
    Input.Twist = 1.f;
    const double Dt = GetWorld()->GetDeltaSeconds();
    const double Reeled = std::exp(1.1 * Dt) * GM.CarryDistance + 40.0 * Dt;
    EXPECT_TRUE(GM.TickCameraCarry(Pawn, Input));
    EXPECT_NEAR(GM.CarryDistance, Reeled, 1e-3);
    EXPECT_LT(FVector::Dist(Cam->GetActorLocation(), Origin + Ray * Reeled), 1e-3) << "it hangs on the pointer";
    Input.Twist = -1.f;
    GM.CarryDistance = 46.f;
    EXPECT_TRUE(GM.TickCameraCarry(Pawn, Input));
    EXPECT_EQ(GM.CarryDistance, 45.f) << "never nearer than 45 cm";

    // Reeled far out toward the wall on the right, it stops 30 cm short of it.
    Input.Twist = 0.f;
    const FVector OnWall(Origin.X + 300.0, 50.0, Origin.Z);
    PointAt(OnWall);
    Pawn->GetPointerRay(Origin, Ray);
    GM.CarryDistance = 3000.f;
    EXPECT_TRUE(GM.TickCameraCarry(Pawn, Input));
    const double ToWall = (50.0 - Origin.Y) / Ray.Y;
    EXPECT_NEAR(FVector::Dist(Cam->GetActorLocation(), Origin), ToWall - 30.0, 0.5);
    EXPECT_EQ(Pawn->PointerBeamColor, FLinearColor(1.f, 1.f, 1.f, 1.f));
    // Right against the wall it hangs 30 cm from the hand, no nearer.
    const float Far = GM.CarryDistance;
    PointAt(FVector(Origin.X, 50.0, Origin.Z));
    Pawn->GetPointerRay(Origin, Ray);
    const double Close = (50.0 - Origin.Y) / Ray.Y;
    ASSERT_LT(Close, 60.0) << "the hand is near the wall";
    EXPECT_TRUE(GM.TickCameraCarry(Pawn, Input));
    EXPECT_NEAR(FVector::Dist(Cam->GetActorLocation(), Origin), 30.0, 0.5);
    PointAt(OnWall);
    Pawn->GetPointerRay(Origin, Ray);
    GM.CarryDistance = Far;
    EXPECT_TRUE(GM.TickCameraCarry(Pawn, Input));
    char Label[64];
    std::snprintf(Label, sizeof(Label), "CAMERA 3   %.1f m\nTwist to reel in and out", (ToWall - 30.0) / 100.0);
    EXPECT_EQ(Pawn->HoverLabel->GetText(), Label);

    // Let go: it stays, loses its shot kind and the edit counts as touched.
    const FVector Left = Cam->GetActorLocation();
    Input.bHeld = false;
    EXPECT_TRUE(GM.TickCameraCarry(Pawn, Input));
    EXPECT_EQ(GM.GrabbedCamera.Get(), nullptr);
    EXPECT_EQ(Cam->ShotKind, 0);
    EXPECT_EQ(Cam->Label->GetText(), "CAM 3");
    EXPECT_TRUE(GM.bCamerasTouched);
    Game().Step(2);
    EXPECT_LT(FVector::Dist(Cam->GetActorLocation(), Left), 1e-6);

    // Pointing at nothing: the search beam and no label.
    PointAt(Origin + FVector(0.0, -3000.0, 2000.0));
    EXPECT_FALSE(GM.TickCameraCarry(Pawn, Input));
    EXPECT_EQ(GM.HoveredCamera.Get(), nullptr);
    EXPECT_EQ(Pawn->PointerBeamLength, 1500.f);
    EXPECT_EQ(Pawn->PointerBeamColor, FLinearColor(1.f, 0.55f, 0.05f, 1.f));

    // A drone let go 50 cm from where the action is framed orbits 60 cm out from there.
    ASSERT_TRUE(GM.AddCamera(1));
    ARBLMovieCamera* Drone = Camera(GM.Cameras.size() - 1);
    const FVector Framed = GM.StartMark.GetLocation() + FVector(0.0, 0.0, 130.0); // no analysis
    Drone->SetActorLocation(Framed + FVector(30.0, 40.0, 20.0));
    GM.GrabbedCamera = Drone;
    EXPECT_TRUE(GM.TickCameraCarry(Pawn, Input));
    EXPECT_EQ(Drone->OrbitRadius, 60.f);
    EXPECT_FLOAT_EQ(Drone->OrbitHeight, 20.f);
    EXPECT_NEAR(Drone->OrbitPhase, 53.130102f, 1e-4f);
    EXPECT_EQ(Drone->ShotKind, static_cast<uint8_t>(ERBLShotKind::Drone)) << "a drone stays a drone";
}

TEST_F(CameraRig, AimsComeFromTheDoubleAndTheCastWithoutAnAnalysis)
{
    OpenRig();
    ARBLGameMode& GM = *GameMode();
    ARBLMovieCamera* Lead = Camera(0);
    ARBLMovieCamera* OnCast = Camera(1);
    Lead->FollowMode = 1;
    OnCast->FollowMode = 2;
    GM.LeadDouble->LastHead = FVector(100.0, 50.0, 170.0);
    const FVector LeadPoint(100.0, 50.0, 142.0); // the double's head 28 cm lower
    struct FCase
    {
        const char* Name;
        bool bCutAlpha;
        bool bCutAll;
        FVector Action;
    };
    const FCase Cases[] = {
        {"the mean of the cast", false, false, (Marks[0] + Marks[1] + Marks[2]) / 3.0},
        {"the cast not cut", true, false, (Marks[1] + Marks[2]) / 2.0},
        {"nobody: 500 cm ahead of the lead", true, true, LeadPoint + FVector(500.0, 0.0, 0.0)},
    };
    for (const FCase& Case : Cases)
    {
        for (size_t Index = 0; Index < Cast.size(); ++Index)
        {
            Cast[Index]->bCut = Case.bCutAll || (Index == 0 && Case.bCutAlpha);
        }
        GM.UpdateCameraAims();
        EXPECT_LT(FVector::Dist(Lead->LookPoint, LeadPoint + FVector(0.0, 0.0, 16.0)), 1e-9) << Case.Name;
        EXPECT_LT(FVector::Dist(OnCast->LookPoint, Case.Action), 1e-9) << Case.Name;
    }
    // Without a double the lead stands 130 cm over the mark.
    GM.LeadDouble->Destroy();
    Game().Step(1);
    GM.UpdateCameraAims();
    EXPECT_LT(FVector::Dist(Lead->LookPoint, GM.StartMark.GetLocation() + FVector(0.0, 0.0, 146.0)), 1e-9);
}

TEST_F(CameraRig, ThePointerFindsTheNearestCameraCloseToItsRay)
{
    OpenRig();
    ARBLGameMode& GM = *GameMode();
    ARBLPlayerPawn* Pawn = Lead();
    const FVector Ahead = Pawn->GetHeadLocation() + FVector(0.0, -150.0, 0.0);
    PointAt(Ahead + FVector(1000.0, 0.0, 0.0));
    FVector Origin;
    FVector Ray;
    Pawn->GetPointerRay(Origin, Ray);
    const FVector Side = FVector::CrossProduct(Ray, FVector(0.0, 0.0, 1.0)).GetSafeNormal();
    struct FCase
    {
        double Along;
        double Off;
        bool bHovered;
    };
    // Within 55 cm of the ray, or 4.5 % of the distance along it when that is more.
    for (const FCase& Case : {FCase{400.0, 50.0, true}, FCase{400.0, 60.0, false}, FCase{2000.0, 85.0, true},
                              FCase{2000.0, 95.0, false}, FCase{-300.0, 0.0, false}})
    {
        for (size_t K = 0; K < GM.Cameras.size(); ++K)
        {
            Camera(K)->SetActorLocation(Origin + FVector(0.0, 0.0, 3000.0 + 500.0 * K)); // out of the way
        }
        Camera(1)->SetActorLocation(Origin + Ray * Case.Along + Side * Case.Off);
        GM.HoveredCamera.Reset();
        GM.TickCameraCarry(Pawn, FRBLCarryInput());
        EXPECT_EQ(GM.HoveredCamera.Get() == Camera(1), Case.bHovered) << Case.Along << " " << Case.Off;
    }
    // Two on the ray: the nearer one.
    Camera(1)->SetActorLocation(Origin + Ray * 900.0);
    Camera(2)->SetActorLocation(Origin + Ray * 400.0);
    GM.TickCameraCarry(Pawn, FRBLCarryInput());
    EXPECT_EQ(GM.HoveredCamera.Get(), Camera(2));
}

TEST_F(CameraRig, TheEditIsUntouchedOnlyWithoutCutsEffectsUndoOrTouchedCameras)
{
    OpenRig();
    ARBLGameMode& GM = *GameMode();
    EXPECT_TRUE(GM.IsFilmEditEmpty());
    for (int Touch = 0; Touch < 4; ++Touch)
    {
        GM.Cuts.clear();
        GM.Effects.clear();
        GM.UndoLog.clear();
        GM.bCamerasTouched = false;
        switch (Touch)
        {
        case 0:
            GM.Cuts.push_back({0.f, 0});
            break;
        case 1:
            GM.Effects.emplace_back();
            break;
        case 2:
            GM.UndoLog.push_back(0);
            break;
        default:
            GM.bCamerasTouched = true;
        }
        EXPECT_FALSE(GM.IsFilmEditEmpty()) << Touch;
    }
}

TEST_F(CameraRig, CamerasStandInFreeSpaceInsideTheSetsBounds)
{
    OpenRig();
    ARBLGameMode& GM = *GameMode();
    const FRBLPlacementTracer Tracer = GM.MakePlacementTracer();
    // The stage's wall runs from y = 50 to 70 cm: a camera keeps 28 cm clear of it.
    EXPECT_TRUE(Tracer.Free(FVector(400.0, 12.0, 150.0)));
    EXPECT_FALSE(Tracer.Free(FVector(400.0, 25.0, 150.0)));
    EXPECT_FLOAT_EQ(Tracer.Trace(FVector(400.0, -100.0, 150.0), FVector(400.0, 100.0, 150.0)), 0.75f);
    EXPECT_EQ(Tracer.Trace(FVector(400.0, -100.0, 150.0), FVector(400.0, 20.0, 150.0)), 1.f);
    // The lead is no obstacle.
    const FVector Head = Lead()->GetHeadLocation();
    EXPECT_EQ(Tracer.Trace(Head + FVector(-100.0, 0.0, -60.0), Head + FVector(100.0, 0.0, -60.0)), 1.f);

    // Without a generated setup (or with one that is not current) the edit bounds count.
    FVector Min;
    FVector Max;
    GM.Plan.setups.resize(1);
    GM.Plan.setups[0].extentMin = FVector(-300.0, -200.0, -50.0);
    GM.Plan.setups[0].extentMax = FVector(900.0, 400.0, 500.0);
    for (const auto& [bGenerated, Setup] : {std::pair{false, 0}, std::pair{true, 1}, std::pair{true, -1}})
    {
        GM.bGeneratedLevel = bGenerated;
        GM.CurrentSetup = Setup;
        GM.GetCameraBounds(Min, Max);
        EXPECT_EQ(Min.X, GM.EditBoundsMin.X - 400.0) << bGenerated << " " << Setup;
    }
    // An extent 1.1 cm thick still counts.
    GM.bGeneratedLevel = true;
    GM.CurrentSetup = 0;
    GM.Plan.setups[0].extentMax.Z = -48.9;
    GM.GetCameraBounds(Min, Max);
    EXPECT_EQ(Min.X, -450.0);
}

TEST_F(CameraRig, WithoutALeadANewCameraStandsOffTheMark)
{
    OpenRig();
    ARBLGameMode& GM = *GameMode();
    Lead()->Destroy();
    Game().Step(1);
    ASSERT_EQ(RBLGetPlayerPawn(GetWorld()), nullptr);
    ASSERT_TRUE(GM.AddCamera(0));
    const FVector Eye = GM.StartMark.GetLocation() + FVector(0.0, 0.0, 165.0);
    EXPECT_LT(FVector::Dist(Camera(GM.Cameras.size() - 1)->GetActorLocation(), Eye + FVector(170.0, 0.0, -10.0)), 1e-6);
}
