// The cutting room's camera rig: adding, removing and re-lensing cameras, putting setups on the
// rig, the scene queries that keep cameras in the set, the undo snapshots and the monitor picture.
#include "SceneFlow/RBLGameMode.h"

#include "SceneFlow/RBLButton.h"
#include "SceneFlow/RBLStatics.h"
#include "Takes/RBLCameraLens.h"
#include "Takes/RBLLeadDouble.h"
#include "Takes/RBLMovieCamera.h"
#include "Takes/RBLTakeCache.h"

#include "Player/RBLPlayerPawn.h"

#include "Render/ImageUtils.h"
#include "Render/TextureRenderTarget2D.h"

#include "World/PhysicsTypes.h"
#include "World/World.h"

#include "Core/FileUtil.h"
#include "Core/MathUtil.h"
#include "Core/StringUtil.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
constexpr size_t MaxRigCameras = 10;
constexpr double AddReach = 170.0; // cm ahead of the director's eye
constexpr double EditBoundsMargin = 400.0;
constexpr double GeneratedMargin = 150.0;
constexpr float FreeRadius = 28.f; // cm
const FColor White(255, 255, 255, 255);

// Needs a positive lower limit below the upper one. NextLens switches the zoom off by setting both
// to 0.
bool IsAutoZoomOn(const ARBLMovieCamera& Camera)
{
    return Camera.ZoomMinFov > 0.f && Camera.ZoomMinFov < Camera.ZoomMaxFov;
}

int32_t CountDrones(const std::vector<TWeakObjectPtr<ARBLMovieCamera>>& Cameras)
{
    int32_t Drones = 0;
    for (const TWeakObjectPtr<ARBLMovieCamera>& Camera : Cameras)
    {
        Drones += Camera.IsValid() && Camera->RigMode == 1 ? 1 : 0;
    }
    return Drones;
}

FVector ClampInto(const FVector& P, const FVector& Min, const FVector& Max)
{
    return FVector(FMath::Clamp(P.X, Min.X, Max.X), FMath::Clamp(P.Y, Min.Y, Max.Y), FMath::Clamp(P.Z, Min.Z, Max.Z));
}

// The live camera after the rig changed: the cut in force at the playhead while a pass runs,
// else Fallback clamped to the rig.
int32_t ChooseLiveCamera(const ARBLGameMode& GameMode, int32_t Fallback)
{
    if (GameMode.bPlaybackOn)
    {
        const int32_t Cut = RBLFindCutAt(GameMode.Cuts, GameMode.Playhead);
        if (Cut >= 0)
        {
            return GameMode.Cuts[static_cast<size_t>(Cut)].Camera;
        }
    }
    const int32_t Count = static_cast<int32_t>(GameMode.Cameras.size());
    // The inner max keeps the upper limit from dropping to -1 when the rig is empty.
    return FMath::Clamp(Fallback, 0, std::max(Count - 1, 0));
}
} // namespace

// Hangs a new camera in front of the director, or the mark when there is no pawn. Rig 1 makes a
// drone, and other values leave the setup at its defaults. A full rig or a failed spawn returns
// false before anything is logged for undo.
bool ARBLGameMode::AddCamera(int32_t Rig)
{
    if (Cameras.size() >= MaxRigCameras)
    {
        ShowMessage(FStringUtil::Printf("%d cameras is as many as a set holds", static_cast<int>(MaxRigCameras)), 2.5f,
                    White);
        return false;
    }
    const ARBLPlayerPawn* Pawn = RBLGetPlayerPawn(this);
    FVector Eye = StartMark.GetLocation() + FVector(0.0, 0.0, 165.0);
    FVector Ahead = StartMark.GetRotation().RotateVector(FVector(1.0, 0.0, 0.0));
    if (Pawn)
    {
        Eye = Pawn->GetHeadLocation();
        // Only the yaw counts, so looking up or down doesn't raise or lower the new camera.
        const double Yaw = FMath::DegreesToRadians(static_cast<double>(Pawn->GetViewYaw()));
        Ahead = FVector(std::cos(Yaw), std::sin(Yaw), 0.0);
    }
    FVector Spot = Eye + Ahead * AddReach - FVector(0.0, 0.0, 10.0);
    const FRBLPlacementTracer Tracer = MakePlacementTracer();
    const float Clear = Tracer.Trace(Eye, Spot);
    // Clear is the open fraction of the way. The camera backs off by a further 0.2, but not below
    // 0.3 of the reach: an obstacle at 0.8 of the 170 cm puts it at 0.6, about 102 cm from the
    // eye.
    if (Clear < 0.999f)
    {
        Spot = Eye + (Spot - Eye) * std::max(Clear - 0.2f, 0.3f);
    }
    Spot = ClampInto(Spot, Tracer.BoundsMin, Tracer.BoundsMax);

    FRBLCameraSetup Setup;
    Setup.Transform = FTransform(Spot);
    if (Rig == 1)
    {
        Setup.ShotKind = static_cast<uint8_t>(ERBLShotKind::Drone);
        Setup.RigMode = 1;
        Setup.FieldOfView = 68.f;
        Setup.ZoomMinFov = 45.f;
        Setup.ZoomMaxFov = 85.f;
        // Without a valid analysis the drone keeps the default orbit values, and RefreshDronePath
        // leaves it without a path, so it stays where it was put.
        if (AutoAnalysis.IsValid())
        {
            RBLMakeDroneOrbit(AutoAnalysis, 1, Setup);
        }
        // Successive drones orbit alternately the other way, half a turn apart, 40 cm higher each.
        const int32_t Drones = CountDrones(Cameras);
        // The count is taken before this drone is spawned, so the first sees 0 and keeps the plain
        // orbit. The second is reversed and 40 cm higher, the third turns the first one's way, 80
        // cm higher.
        if (Drones % 2 == 1)
        {
            Setup.OrbitPhase += 180.f;
            Setup.OrbitSpeed = -Setup.OrbitSpeed;
        }
        Setup.OrbitHeight += 40.f * static_cast<float>(Drones);
    }
    ARBLMovieCamera* Camera = SpawnFilmCamera(Setup);
    if (!Camera)
    {
        return false;
    }
    RefreshDronePath(Camera);
    bCamerasTouched = true;
    // Logged only after the spawn succeeded. Unlike the 4 of RemoveCamera and RunAuto, this entry
    // has no snapshot behind it.
    UndoLog.push_back(3);
    ApplyLook();
    SwitchToCamera(Camera->CameraIndex, false);
    UpdateCameraAims();
    return true;
}

// Takes the camera out of the rig and then repairs all that refers to cameras by place: their
// numbers, the cuts and the live camera. The last camera can't be removed, and an index outside
// the rig is refused with the same message.
bool ARBLGameMode::RemoveCamera(int32_t Index)
{
    const int32_t Count = static_cast<int32_t>(Cameras.size());
    if (Count < 2 || Index < 0 || Index >= Count)
    {
        ShowMessage("The film needs one camera", 2.f, White);
        return false;
    }
    // Has to come before the camera is destroyed, because its setup is read from the living actor.
    PushFilmEditSnapshot();
    GrabbedCamera.Reset();
    HoveredCamera.Reset();
    if (ARBLMovieCamera* Removed = Cameras[static_cast<size_t>(Index)].Get())
    {
        Removed->Destroy();
    }
    Cameras.erase(Cameras.begin() + Index);
    // Cameras behind the gap move up one place. CameraIndex must match the place in the list,
    // since TickCameraCarry passes it to SwitchToCamera.
    for (size_t Place = static_cast<size_t>(Index); Place < Cameras.size(); ++Place)
    {
        if (ARBLMovieCamera* Camera = Cameras[Place].Get())
        {
            Camera->CameraIndex = static_cast<int32_t>(Place);
            Camera->UpdateLabel();
        }
    }

    // Cuts to the removed camera go first. Were the renumbering done before, a cut to the next
    // camera would take over this index and be erased too.
    std::erase_if(Cuts, [Index](const FRBLFilmCut& Cut) { return Cut.Camera == Index; });
    for (FRBLFilmCut& Cut : Cuts)
    {
        // With camera 1 removed, cuts to 0, 2 and 3 become cuts to 0, 1 and 2.
        Cut.Camera -= Cut.Camera > Index ? 1 : 0;
    }
    // The list is searched because it need not be in time order: SwitchToCamera appends a cut at
    // whatever the playhead is.
    const auto Earliest = std::min_element(Cuts.begin(), Cuts.end(),
                                           [](const FRBLFilmCut& A, const FRBLFilmCut& B) { return A.Time < B.Time; });
    if (Earliest != Cuts.end())
    {
        // The film must have a camera from its first moment. If the cut at 0 s went and the next
        // was at 4 s, that one now starts at 0 s.
        Earliest->Time = 0.f;
    }
    bCamerasTouched = true;
    UndoLog.push_back(4);

    // A live camera behind the gap keeps its picture by moving down one. If the live camera itself
    // was removed, its place now belongs to the next one, or to the last when there is no next.
    SwitchToCamera(ChooseLiveCamera(*this, LiveCamera - (Index < LiveCamera ? 1 : 0)), false);
    UpdateCameraAims();
    return true;
}

// Steps through lenses 0 to 3, then the automatic zoom, then back to lens 0.
void ARBLGameMode::NextLens(ARBLMovieCamera* Camera)
{
    if (!Camera)
    {
        return;
    }
    if (IsAutoZoomOn(*Camera))
    {
        Camera->ZoomMinFov = 0.f;
        Camera->ZoomMaxFov = 0.f;
        Camera->FieldOfView = RBLLensFovs[0];
    }
    else
    {
        const int32_t Lens = RBLLensIndexOf(Camera->FieldOfView);
        if (Lens == 3)
        {
            Camera->ZoomMinFov = RBLAutoZoomMin;
            Camera->ZoomMaxFov = RBLAutoZoomMax;
            Camera->FieldOfView = RBLAutoZoomLens;
        }
        else
        {
            Camera->FieldOfView = RBLLensFovs[Lens + 1];
        }
    }
    // Drops the angle worked out for the old lens. UpdateCameraAims below computes a new one.
    Camera->FovOverride = 0.f;
    bCamerasTouched = true;
    UpdateCameraAims();
}

std::string ARBLGameMode::GetLensName(const ARBLMovieCamera* Camera) const
{
    if (!Camera)
    {
        return std::string();
    }
    return IsAutoZoomOn(*Camera) ? RBLAutoZoomName : RBLLensNames[RBLLensIndexOf(Camera->FieldOfView)];
}

// Makes the rig match Setups place by place: surplus cameras are destroyed from the back, living
// ones are reused with their new setup, and missing ones are spawned. Cuts and the live camera are
// left to the caller, which has to bring them into line afterwards.
void ARBLGameMode::ApplyCameraSetups(const std::vector<FRBLCameraSetup>& Setups)
{
    // Carry and hover are let go first, since the camera they point at may be destroyed or become
    // a different one below.
    GrabbedCamera.Reset();
    HoveredCamera.Reset();
    while (Cameras.size() > Setups.size())
    {
        if (ARBLMovieCamera* Camera = Cameras.back().Get())
        {
            Camera->Destroy();
        }
        Cameras.pop_back();
    }
    for (size_t Index = 0; Index < Setups.size(); ++Index)
    {
        if (Index >= Cameras.size())
        {
            // SpawnFilmCamera appends to Cameras, so going through the setups in order puts each
            // new camera in its own place.
            SpawnFilmCamera(Setups[Index]);
            continue;
        }
        if (ARBLMovieCamera* Camera = Cameras[Index].Get())
        {
            Camera->CameraIndex = static_cast<int32_t>(Index);
            Camera->SetSetup(Setups[Index]);
            if (Phase == ERBLPhase::Cutting)
            {
                Camera->SetInPostProduction(true);
            }
        }
    }
    // New setups bring new orbits, so the old flight paths no longer fit. Fixed cameras are passed
    // over.
    for (const TWeakObjectPtr<ARBLMovieCamera>& Camera : Cameras)
    {
        RefreshDronePath(Camera.Get());
    }
    ApplyLook();
}

// Appends one camera to the rig and returns it, or null when there is no world or the spawn fails.
// It neither plans a drone's path nor makes the camera live, so callers do both afterwards.
ARBLMovieCamera* ARBLGameMode::SpawnFilmCamera(const FRBLCameraSetup& Setup)
{
    UWorld* World = GetWorld();
    if (!World)
    {
        return nullptr;
    }
    const FTransform At(Setup.Transform.GetLocation());
    ARBLMovieCamera* Camera = World->SpawnActorDeferred<ARBLMovieCamera>(
        StaticClass<ARBLMovieCamera>(), At, nullptr, nullptr, ESpawnActorCollisionHandlingMethod::AlwaysSpawn);
    if (!Camera)
    {
        return nullptr;
    }
    // The spawn is deferred so that the camera has its number before spawning finishes. The
    // current size is the place it is about to take.
    Camera->CameraIndex = static_cast<int32_t>(Cameras.size());
    Camera->FinishSpawning(At);
    Camera->SetSetup(Setup);
    if (Phase == ERBLPhase::Cutting)
    {
        Camera->SetInPostProduction(true);
    }
    Cameras.emplace_back(Camera);
    return Camera;
}

// The box cameras may be put in, from the best source there is: the extents of the current
// generated setup, else that setup's bounds, else the level's edit bounds. The last two take their
// heights from the start mark.
void ARBLGameMode::GetCameraBounds(FVector& OutMin, FVector& OutMax) const
{
    const double Z0 = StartMark.GetLocation().Z;
    if (bGeneratedLevel && CurrentSetup >= 0 && static_cast<size_t>(CurrentSetup) < Plan.setups.size())
    {
        const FRBLPlanSetup& Setup = Plan.setups[static_cast<size_t>(CurrentSetup)];
        const FVector Size = Setup.extentMax - Setup.extentMin;
        // Extents count only if they are more than 1 cm on every axis, so an unset or flat box
        // falls through to the bounds.
        if (Size.GetMin() > 1.0)
        {
            // The height takes in both the mark and the extents. With the mark at 0 and extents
            // from -50 to 400, the box runs from -35 to max(700, 400) + 200 = 900.
            OutMin = FVector(Setup.extentMin.X - GeneratedMargin, Setup.extentMin.Y - GeneratedMargin,
                             std::min(Z0, Setup.extentMin.Z) + 15.0);
            OutMax = FVector(Setup.extentMax.X + GeneratedMargin, Setup.extentMax.Y + GeneratedMargin,
                             std::max(Z0 + 700.0, Setup.extentMax.Z) + 200.0);
            return;
        }
        OutMin = FVector(Setup.boundsMin.X - GeneratedMargin, Setup.boundsMin.Y - GeneratedMargin, Z0 + 15.0);
        OutMax = FVector(Setup.boundsMax.X + GeneratedMargin, Setup.boundsMax.Y + GeneratedMargin, Z0 + 900.0);
        return;
    }
    OutMin = FVector(EditBoundsMin.X - EditBoundsMargin, EditBoundsMin.Y - EditBoundsMargin, Z0 + 15.0);
    OutMax = FVector(EditBoundsMax.X + EditBoundsMargin, EditBoundsMax.Y + EditBoundsMargin, Z0 + 900.0);
}

// Bundles the camera box with two queries against the set. Without a world only the box is filled
// in.
FRBLPlacementTracer ARBLGameMode::MakePlacementTracer() const
{
    FRBLPlacementTracer Tracer;
    GetCameraBounds(Tracer.BoundsMin, Tracer.BoundsMax);
    const UWorld* World = GetWorld();
    if (!World)
    {
        return Tracer;
    }
    // The queries see the set, not the crew: the lead, the buttons, the cameras, the double and
    // the take cache are ignored. The tracer is used within the call that made it.
    auto Params = std::make_shared<FCollisionQueryParams>(FName("RBLFilmCamera"));
    Params->AddIgnoredActor(RBLGetPlayerPawn(this));
    for (const TWeakObjectPtr<ARBLButton>& Button : Buttons)
    {
        Params->AddIgnoredActor(Button.Get());
    }
    for (const TWeakObjectPtr<ARBLMovieCamera>& Camera : Cameras)
    {
        // With the cameras ignored, a carried camera doesn't block its own trace in
        // TickCameraCarry.
        Params->AddIgnoredActor(Camera.Get());
    }
    Params->AddIgnoredActor(LeadDouble.Get());
    Params->AddIgnoredActor(TakeCache.Get());
    // Both queries hold the same parameters through the shared pointer, which keeps them alive
    // after this method returns. World is held as a plain pointer.
    Tracer.TraceFraction = [World, Params](const FVector& From, const FVector& To)
    {
        FHitResult Hit;
        // Gives the open fraction of the way: 1 when nothing is hit, 0.75 for a wall 3 m along a 4
        // m line.
        return World->LineTraceSingleByChannel(Hit, From, To, ECC_Visibility, *Params) ? Hit.Time : 1.f;
    };
    Tracer.IsFree = [World, Params](const FVector& Point)
    {
        // A point is free when a sphere of 28 cm around it overlaps nothing, which leaves room for
        // the camera and not just for its centre.
        return !World->OverlapAnyTestByChannel(Point, FQuat::Identity, ECC_Visibility,
                                               FCollisionShape::MakeSphere(FreeRadius), *Params);
    };
    return Tracer;
}

// Call it before changing anything. The undo log and the touched flag are stored as they were
// before the edit, so a restore also takes back the entry that the edit logs afterwards.
void ARBLGameMode::PushFilmEditSnapshot()
{
    FRBLFilmEditSnapshot Snapshot;
    Snapshot.Cuts = Cuts;
    Snapshot.SpeedChanges = SpeedChanges;
    Snapshot.EditLog = UndoLog;
    Snapshot.Look = Look;
    Snapshot.LiveCamera = LiveCamera;
    Snapshot.bDirty = bCamerasTouched;
    for (const TWeakObjectPtr<ARBLMovieCamera>& Camera : Cameras)
    {
        if (Camera.IsValid())
        {
            Snapshot.Setups.push_back(Camera->GetSetup());
        }
    }
    FilmEditSnapshots.push_back(std::move(Snapshot));
}

FRBLFilmEditSnapshot ARBLGameMode::PopFilmEditSnapshot()
{
    if (FilmEditSnapshots.empty())
    {
        return FRBLFilmEditSnapshot();
    }
    FRBLFilmEditSnapshot Snapshot = std::move(FilmEditSnapshots.back());
    FilmEditSnapshots.pop_back();
    return Snapshot;
}

void ARBLGameMode::RestoreFilmEditSnapshot()
{
    // PopFilmEditSnapshot returns a blank snapshot when there is none, and restoring that would
    // wipe the edit and the rig.
    if (FilmEditSnapshots.empty())
    {
        return;
    }
    FRBLFilmEditSnapshot Snapshot = PopFilmEditSnapshot();
    Cuts = std::move(Snapshot.Cuts);
    SpeedChanges = std::move(Snapshot.SpeedChanges);
    UndoLog = std::move(Snapshot.EditLog);
    Look = Snapshot.Look;
    bCamerasTouched = Snapshot.bDirty;
    ApplyCameraSetups(Snapshot.Setups);
    // Comes after the cuts and cameras are back, since ChooseLiveCamera reads both: the cut at the
    // playhead during a pass, else the stored number held within the restored rig.
    SwitchToCamera(ChooseLiveCamera(*this, Snapshot.LiveCamera), false);
    UpdateCameraAims();
}

// Replans a drone's path from its current setup and does nothing for null or fixed cameras.
// Without a valid analysis the path stays empty, and AimCamera then leaves the drone in place.
// Call it after every change to a drone's setup or to the analysis.
void ARBLGameMode::RefreshDronePath(ARBLMovieCamera* Camera)
{
    if (!Camera || Camera->RigMode != 1)
    {
        return;
    }
    Camera->FlightPath.clear();
    if (AutoAnalysis.IsValid())
    {
        RBLPlanDronePath(AutoAnalysis, Camera->GetSetup(), MakePlacementTracer(), Camera->FlightPath);
    }
}

bool ARBLGameMode::SaveMonitorImage(const std::string& Path) const
{
    FTextureRenderTargetResource* Resource =
        MonitorTarget ? MonitorTarget->GameThread_GetRenderTargetResource() : nullptr;
    std::vector<FColor> Pixels;
    if (!Resource || !Resource->ReadPixels(Pixels))
    {
        return false;
    }
    const int32_t Width = Resource->GetSizeX();
    const int32_t Height = Resource->GetSizeY();
    // The encoder is told width and height separately, so the pixel count has to match them
    // exactly.
    if (Width <= 0 || Height <= 0 || Pixels.size() != static_cast<size_t>(Width) * static_cast<size_t>(Height))
    {
        return false;
    }
    for (FColor& Pixel : Pixels)
    {
        // The alpha read back from a render target need not be opaque, and the PNG would keep it
        // and could look see-through.
        Pixel.A = 255;
    }
    std::vector<uint8_t> Png;
    // The file is written only if the compression succeeded. Either failure returns false.
    return FImageUtils::PNGCompressImageArray(Width, Height, Pixels, Png) && FFileUtil::SaveBytesToFile(Path, Png);
}

// Makes one camera live and, when asked, records that as a cut at the playhead. An empty rig is
// left alone, and no cut is recorded then.
void ARBLGameMode::SwitchToCamera(int32_t Index, bool bRecordCut)
{
    const int32_t Count = static_cast<int32_t>(Cameras.size());
    if (Count == 0)
    {
        return;
    }
    // Wraps in both directions. The remainder of a negative number is negative in C++, hence the
    // added Count: with 4 cameras, -1 gives 3 and 5 gives 1.
    LiveCamera = ((Index % Count) + Count) % Count;
    // Every living camera is told, not just the new one, so that the one live before is switched
    // off.
    for (int32_t Place = 0; Place < Count; ++Place)
    {
        if (ARBLMovieCamera* Camera = Cameras[static_cast<size_t>(Place)].Get())
        {
            Camera->SetLive(Place == LiveCamera, MonitorTarget);
        }
    }
    if (bRecordCut)
    {
        // Stores the wrapped number and not Index, which may lie outside the rig.
        Cuts.push_back({Playhead, LiveCamera});
        PlayUISound(CutSound, 1.3f);
    }
}
