// The camera and AUTO self-test: one step per Tick in the cutting room, it checks the edit AUTO
// made against the edit rules, where cameras stand, drones' flights, that seeks reproduce every
// camera's frame, that planning repeats, the desk's camera operations, a take saved and read back,
// and carrying a camera with the pointer; then it photographs every shot and the set, and may
// export the film.
#include "SceneFlow/RBLGameMode.h"

#include "SceneFlow/RBLStatics.h"

#include "Takes/RBLAutoCutPointer.h"
#include "Takes/RBLCameraLens.h"
#include "Takes/RBLMovieCamera.h"
#include "Takes/RBLTakeCache.h"

#include "Player/RBLPlayerPawn.h"
#include "SceneFlow/RBLButton.h"

#include "Render/SceneCaptureComponent2D.h"
#include "Render/ScreenshotRequest.h"

#include "World/GameplayStatics.h"

#include "Core/CommandLine.h"
#include "Core/FileUtil.h"
#include "Core/MathUtil.h"
#include "Core/Parse.h"
#include "Core/Paths.h"
#include "Core/StringUtil.h"

#include <algorithm>
#include <cmath>

namespace
{
// Camera limit handed to both planning runs below. Their cuts are also compared with the edit on
// the desk, so a limit that changes the plan fails that check.
constexpr int32_t MaxAutoCameras = 10;
// Seconds added after the film's length to close the last shot, which has no following cut: with a
// length of 20 it ends at 21.6.
constexpr float FilmTail = 1.6f;

// RigMode 1 marks a flying camera; the checks below treat every other value as a camera that
// stands still.
bool IsDrone(const ARBLMovieCamera& Camera)
{
    return Camera.RigMode == 1;
}

// Compares axis by axis, so the tolerance is a box and not a radius: an offset of (1, 1, 1) passes
// at tolerance 1 although it is about 1.73 long.
bool Within(const FVector& A, const FVector& B, double Tolerance)
{
    return std::fabs(A.X - B.X) <= Tolerance && std::fabs(A.Y - B.Y) <= Tolerance && std::fabs(A.Z - B.Z) <= Tolerance;
}

// A quaternion and its negation describe the same rotation, so B is accepted with either sign; the
// sign must be the same for all four parts.
bool SameQuat(const FQuat& A, const FQuat& B, double Tolerance)
{
    auto Near = [Tolerance](const FQuat& P, const FQuat& Q, double Sign)
    {
        return std::fabs(P.X - Sign * Q.X) <= Tolerance && std::fabs(P.Y - Sign * Q.Y) <= Tolerance &&
               std::fabs(P.Z - Sign * Q.Z) <= Tolerance && std::fabs(P.W - Sign * Q.W) <= Tolerance;
    };
    return Near(A, B, 1.0) || Near(A, B, -1.0);
}

// Points on a face of the bounds count as inside. This says nothing about solid things within the
// set; Tracer.Free is asked for that separately.
bool Inside(const FRBLPlacementTracer& Tracer, const FVector& P)
{
    return P.X >= Tracer.BoundsMin.X && P.Y >= Tracer.BoundsMin.Y && P.Z >= Tracer.BoundsMin.Z &&
           P.X <= Tracer.BoundsMax.X && P.Y <= Tracer.BoundsMax.Y && P.Z <= Tracer.BoundsMax.Z;
}

std::string NoSpaces(std::string Text)
{
    Text.erase(std::remove(Text.begin(), Text.end(), ' '), Text.end());
    return Text;
}

// What a seek has to reproduce for one camera. The defaults stand in for a camera that no longer
// exists, which keeps the lists aligned by index.
struct FCameraFrame
{
    FTransform Transform;
    float Fov = 0.f;
};
} // namespace

// Created on the first call and the same object for every caller, so the target and trigger set by
// the self-test are what any other caller reads.
FRBLAutoCutPointer& RBLGetAutoCutPointer()
{
    static FRBLAutoCutPointer Pointer;
    return Pointer;
}

// A state machine on AutoCutStage: 0 runs all the edit checks in one call, 10 carries a camera, 1
// photographs the shots, 2 the set, 3 waits for the export and 100 is over. The stages after 0 are
// spread over many calls, because the game must run between pressing something and checking its
// effect.
void ARBLGameMode::RunAutoCutSelfTest()
{
    if (AutoCutStage == 100)
    {
        return;
    }
    FRBLAutoCutPointer& Pointer = RBLGetAutoCutPointer();
    // Every way out goes through here, for success and failure alike. It lets go of the pointer
    // and trigger, so that the test does not keep holding a camera, and stage 100 turns later
    // calls into no-ops.
    auto End = [this, &Pointer](const std::string& Sentence)
    {
        AutoCutResult = Sentence;
        AutoCutStage = 100;
        Pointer.bPointing = false;
        Pointer.bTriggerHeld = false;
        bAutoPlay = false;
        if (bAutoPlayQuits)
        {
            FSystemLibrary::QuitGame(this);
        }
    };
    ARBLTakeCache* Cache = TakeCache.Get();
    if (!Cache)
    {
        return End("the take was not read");
    }
    // A sorted copy, made anew on each call, leaves the desk's own list alone. During stage 0 it
    // keeps the edit as it was at the start, even while Cuts is emptied and refilled below.
    std::vector<FRBLFilmCut> Sorted = Cuts;
    RBLSortCuts(Sorted);
    const float L = TakeLog.FilmLength;
    const int32_t Samples = static_cast<int32_t>(AutoAnalysis.LeadPath.size());
    // Null means either an index past the end or a camera that has been destroyed, so callers have
    // to check the result.
    auto CameraAt = [this](size_t Index) { return Index < Cameras.size() ? Cameras[Index].Get() : nullptr; };
    auto CameraCount = [this] { return static_cast<int32_t>(Cameras.size()); };

    if (AutoCutStage == 0)
    {
        // 1, 2: a default edit to check
        if (!AutoAnalysis.IsValid())
        {
            return End("the take was not read");
        }
        if (Sorted.size() < 2 || Cameras.size() < 3)
        {
            return End(FStringUtil::Printf("the default edit has %d cuts through %d cameras",
                                           static_cast<int32_t>(Sorted.size()), CameraCount()));
        }
        // 3: the rig as a plan obeys the rules
        FRBLEditPlan Rig;
        Rig.Side = 1;
        // A missing camera still adds a default setup, because cuts name cameras by index and a
        // gap would shift all the later ones.
        for (size_t Index = 0; Index < Cameras.size(); ++Index)
        {
            Rig.Setups.push_back(CameraAt(Index) ? CameraAt(Index)->GetSetup() : FRBLCameraSetup());
        }
        Rig.Cuts = Sorted;
        // Entry 0 is skipped and the rest are read in pairs: the first of a pair gives the ramp's
        // start and speed, the second its end. With changes at 0, 5 and 6 seconds, the one ramp
        // runs from 5 to 6 at entry 1's speed. A last entry without a partner is ignored.
        for (size_t Index = 1; Index + 1 < SpeedChanges.size(); Index += 2)
        {
            Rig.Ramps.push_back({SpeedChanges[Index].Time, SpeedChanges[Index + 1].Time, SpeedChanges[Index].Speed});
        }
        std::string Broken;
        if (!RBLCheckEdit(AutoAnalysis, Rig, Broken))
        {
            return End("the default edit breaks a rule: " + Broken);
        }
        // 4, 5: cameras where cameras may stand, drones with flights
        const FRBLPlacementTracer Tracer = MakePlacementTracer();
        for (size_t Index = 0; Index < Cameras.size(); ++Index)
        {
            const ARBLMovieCamera* Camera = CameraAt(Index);
            if (Camera && !IsDrone(*Camera) &&
                (!Inside(Tracer, Camera->GetActorLocation()) || !Tracer.Free(Camera->GetActorLocation())))
            {
                return End(FStringUtil::Printf("camera %d stands inside the set or outside it",
                                               static_cast<int32_t>(Index) + 1));
            }
            // A drone is excused from the standing check, but needs exactly one flight point for
            // each sample of the lead's path.
            if (Camera && IsDrone(*Camera) && static_cast<int32_t>(Camera->FlightPath.size()) != Samples)
            {
                return End("a drone has no flight path");
            }
        }
        // 6: planning repeats
        FRBLEditPlan First;
        FRBLEditPlan Second;
        // Both plans start from the same side as the rig checked above, so that any difference
        // comes from the planning itself.
        First.Side = Second.Side = 1;
        const bool bFirst = RBLPlanDefaultEdit(AutoAnalysis, Tracer, MaxAutoCameras, First);
        const bool bSecond = RBLPlanDefaultEdit(AutoAnalysis, Tracer, MaxAutoCameras, Second);
        bool bSame = bFirst && bSecond && First.Cuts.size() == Sorted.size() && Second.Cuts.size() == Sorted.size();
        for (size_t Index = 0; bSame && Index < Sorted.size(); ++Index)
        {
            // The two plans must agree exactly, times included, with no tolerance. Against the
            // edit on the desk only the number of cuts and their cameras are compared.
            bSame = First.Cuts[Index].Time == Second.Cuts[Index].Time &&
                    First.Cuts[Index].Camera == Second.Cuts[Index].Camera &&
                    First.Cuts[Index].Camera == Sorted[Index].Camera;
        }
        if (!bSame)
        {
            return End("planning the same take twice gave two films");
        }
        // 7, 8: drones fly, and a seek brings every camera's frame back
        auto Frames = [&]()
        {
            std::vector<FCameraFrame> Out;
            for (size_t Index = 0; Index < Cameras.size(); ++Index)
            {
                const ARBLMovieCamera* Camera = CameraAt(Index);
                FCameraFrame Frame;
                if (Camera)
                {
                    Frame.Transform = Camera->GetActorTransform();
                    Frame.Fov = Camera->Capture ? Camera->Capture->FOVAngle : 0.f;
                }
                Out.push_back(Frame);
            }
            return Out;
        };
        // Going to 30%, on to 80% and back to 30% shows that a frame depends on the film time and
        // not on how it was reached. For a 20 second film the stops are 6, 16 and 6 seconds.
        SeekFilm(0.3f * L);
        const std::vector<FCameraFrame> Early = Frames();
        SeekFilm(0.8f * L);
        const std::vector<FCameraFrame> Late = Frames();
        bool bHasDrone = false;
        bool bDroneFlew = false;
        for (size_t Index = 0; Index < Cameras.size(); ++Index)
        {
            if (CameraAt(Index) && IsDrone(*CameraAt(Index)))
            {
                bHasDrone = true;
                // One drone that moved more than 25 cm between the two moments is enough; a rig
                // without drones passes.
                bDroneFlew = bDroneFlew || FVector::Dist(Early[Index].Transform.GetLocation(),
                                                         Late[Index].Transform.GetLocation()) > 25.0;
            }
        }
        if (bHasDrone && !bDroneFlew)
        {
            return End("the drone did not fly");
        }
        SeekFilm(0.3f * L);
        const std::vector<FCameraFrame> Again = Frames();
        for (size_t Index = 0; Index < Cameras.size(); ++Index)
        {
            const FCameraFrame& A = Early[Index];
            const FCameraFrame& B = Again[Index];
            if (!Within(A.Transform.GetLocation(), B.Transform.GetLocation(), 0.01) ||
                !Within(A.Transform.GetScale3D(), B.Transform.GetScale3D(), 0.01) ||
                !SameQuat(A.Transform.GetRotation(), B.Transform.GetRotation(), 0.01) ||
                std::fabs(A.Fov - B.Fov) > 0.001f)
            {
                return End(FStringUtil::Printf("camera %d did not come back to the same frame after a seek",
                                               static_cast<int32_t>(Index) + 1));
            }
        }
        // 9 to 13: adding cameras and drones, and undoing them
        const int32_t CamerasBefore = CameraCount();
        const int32_t CutsBefore = static_cast<int32_t>(Cuts.size());
        // Button 29 must add exactly one standing camera at the end of the list; button 36 then
        // does the same for a drone.
        HandleDeskButton(29);
        ARBLMovieCamera* Added = CameraCount() == CamerasBefore + 1 ? Cameras.back().Get() : nullptr;
        if (!Added || IsDrone(*Added))
        {
            return End("ADD A CAMERA");
        }
        HandleDeskButton(36);
        ARBLMovieCamera* Drone = CameraCount() == CamerasBefore + 2 ? Cameras.back().Get() : nullptr;
        if (!Drone || !IsDrone(*Drone) || static_cast<int32_t>(Drone->FlightPath.size()) != Samples)
        {
            return End("ADD A DRONE");
        }
        if (!Inside(Tracer, Added->GetActorLocation()) || !Tracer.Free(Added->GetActorLocation()))
        {
            return End("the new camera appeared inside the set");
        }
        const FVector Corner = Tracer.BoundsMax - FVector(60.0, 60.0, 60.0);
        // Moved directly, without the pointer or the desk, to a point 60 cm in from three faces.
        // UpdateCameraAims then has to turn the camera without shifting it.
        Added->SetActorLocation(Corner);
        UpdateCameraAims();
        const FVector Forward = Added->GetActorQuat().RotateVector(FVector(1.0, 0.0, 0.0));
        const FVector ToLook = (Added->LookPoint - Added->GetActorLocation()).GetSafeNormal();
        // A dot product above 0.99 means the view points within about 8 degrees of LookPoint.
        if (!Within(Added->GetActorLocation(), Corner, 1.0) || FVector::DotProduct(Forward, ToLook) <= 0.99)
        {
            return End("a camera carried to the corner of the set did not stay there framing the action");
        }
        // One undo for each added camera, and both counts must return to where they began. Added
        // and Drone are not used after this.
        UndoEdit();
        UndoEdit();
        if (CameraCount() != CamerasBefore || static_cast<int32_t>(Cuts.size()) != CutsBefore)
        {
            return End("undoing two added cameras");
        }
        // 14 to 17: taking a camera away, and undoing it
        const int32_t FirstCutCamera = std::clamp(Sorted.front().Camera, 0, std::max(CameraCount() - 1, 0));
        // Remembered before the removal, so that the undo can be held to the camera's old place as
        // well as to the count.
        const FVector Stood = CameraAt(static_cast<size_t>(FirstCutCamera))
                                  ? CameraAt(static_cast<size_t>(FirstCutCamera))->GetActorLocation()
                                  : FVector::ZeroVector;
        // The camera of the first cut is chosen because its removal is the hardest case: another
        // camera has to take over the start of the film.
        SwitchToCamera(FirstCutCamera, false);
        HandleDeskButton(37);
        if (CameraCount() != CamerasBefore - 1)
        {
            return End("REMOVE CAMERA");
        }
        // The film must lose at least one cut but not all of them. The cuts left must name
        // existing cameras, and one must still lie at time 0, give or take a millisecond.
        bool bCutsFine = !Cuts.empty() && static_cast<int32_t>(Cuts.size()) < CutsBefore;
        bool bAtStart = false;
        for (const FRBLFilmCut& Cut : Cuts)
        {
            bCutsFine = bCutsFine && Cut.Camera >= 0 && Cut.Camera < CameraCount();
            bAtStart = bAtStart || Cut.Time <= 0.001f;
        }
        if (!bCutsFine || !bAtStart)
        {
            return End("the film after a camera was taken away");
        }
        for (size_t Index = 0; Index < Cameras.size(); ++Index)
        {
            // CameraIndex has to follow the position in the list, so the cameras behind the
            // removed one must each have moved down.
            if (CameraAt(Index) && CameraAt(Index)->CameraIndex != static_cast<int32_t>(Index))
            {
                return End("cameras renumbered");
            }
        }
        UndoEdit();
        // Looked up again by index instead of keeping a pointer from before the removal, since the
        // undo may bring back a different actor.
        const ARBLMovieCamera* Back = CameraAt(static_cast<size_t>(FirstCutCamera));
        if (CameraCount() != CamerasBefore || static_cast<int32_t>(Cuts.size()) != CutsBefore || !Back ||
            !Within(Back->GetActorLocation(), Stood, 1.0))
        {
            return End("undoing a camera taken away");
        }
        // 18: the lens cycles round
        if (ARBLMovieCamera* Lensed = CameraAt(0))
        {
            const float Start = Lensed->FieldOfView;
            for (int32_t Step = 0; Step < 5; ++Step)
            {
                NextLens(Lensed);
            }
            // The result is held to the lens table's entry for the starting value and not to that
            // value itself, so a camera that began between two lenses can pass.
            if (std::fabs(Lensed->FieldOfView - RBLLensFovs[RBLLensIndexOf(Start)]) > 20.f)
            {
                return End("the lens cycles round");
            }
        }
        // 19 to 22: RESET EDIT, AUTO, its undo and AUTO again
        ResetEdit();
        if (!Cuts.empty())
        {
            return End("RESET EDIT");
        }
        // From an empty edit the button must rebuild as many cuts as before with the same number
        // of cameras, and at least one speed change.
        if (!HandleDeskButton(35) || static_cast<int32_t>(Cuts.size()) != CutsBefore ||
            CameraCount() != CamerasBefore || SpeedChanges.empty())
        {
            return End("the AUTO button");
        }
        UndoEdit();
        if (!Cuts.empty())
        {
            return End("UNDO after AUTO");
        }
        // Pressed again after the undo, so that there is a full film to save in the next step.
        if (!HandleDeskButton(35) || static_cast<int32_t>(Cuts.size()) != CutsBefore)
        {
            return End("AUTO a second time");
        }
        // 23 to 25: the film through the take's bytes
        std::vector<FRBLCameraSetup> Noted;
        // The setups are noted before saving, as the measure for what is read back.
        for (size_t Index = 0; Index < Cameras.size(); ++Index)
        {
            Noted.push_back(CameraAt(Index) ? CameraAt(Index)->GetSetup() : FRBLCameraSetup());
        }
        std::vector<uint8_t> Bytes;
        if (!Cache->SaveTakeToBytes(Bytes))
        {
            return End("saving the take");
        }
        // The desk is emptied and cut down to one camera first. Otherwise a load that restored
        // nothing would still find the old film in place and pass.
        ResetEdit();
        ApplyCameraSetups({Noted.front()});
        if (!Cache->LoadTakeFromBytes(Bytes))
        {
            return End("reading the take back");
        }
        Cache->SetPlayback(true);
        // The analysis has to be ready before the comparison, which measures drone flights against
        // its lead path.
        PrepareTakeAnalysis();
        bool bBack =
            CameraCount() == static_cast<int32_t>(Noted.size()) && static_cast<int32_t>(Cuts.size()) == CutsBefore;
        for (size_t Index = 0; bBack && Index < Noted.size(); ++Index)
        {
            const ARBLMovieCamera* Camera = CameraAt(Index);
            const FRBLCameraSetup& Setup = Noted[Index];
            // At ordinary sizes 1e-8 is less than the step between neighbouring floats, so radius
            // and zoom must come back exactly. Standing cameras are compared by place, drones by
            // the length of their flight, as a drone's place changes with the film time.
            bBack = Camera && Camera->RigMode == Setup.RigMode && Camera->ShotKind == Setup.ShotKind &&
                    std::fabs(Camera->OrbitRadius - Setup.OrbitRadius) <= 1e-8f &&
                    std::fabs(Camera->ZoomMaxFov - Setup.ZoomMaxFov) <= 1e-8f &&
                    (IsDrone(*Camera) ? static_cast<int32_t>(Camera->FlightPath.size()) ==
                                            static_cast<int32_t>(AutoAnalysis.LeadPath.size())
                                      : Within(Camera->GetActorLocation(), Setup.Transform.GetLocation(), 1.0));
        }
        if (!bBack)
        {
            return End("the saved film came back different");
        }

        for (const TWeakObjectPtr<ARBLMovieCamera>& Camera : Cameras)
        {
            if (Camera.IsValid())
            {
                Camera->SetInPostProduction(true);
            }
        }
        ApplyLook();
        AutoCutFolder = FPaths::Combine(FPaths::ProjectSavedDir(), "AutoCut");
        std::string Tag;
        if (FParse::Value(FCommandLine::Get(), "RBLAutoCutTag=", Tag) && !Tag.empty())
        {
            // The folder is deleted with everything in it: the tag may only name one folder in it.
            if (!FPaths::IsSafeComponent(Tag))
            {
                return End("the picture folder's tag is not one plain folder name: " + Tag);
            }
            AutoCutFolder = FPaths::Combine(AutoCutFolder, Tag);
        }
        // Emptied so that pictures of an earlier run do not mix with these. Without a tag this is
        // the whole AutoCut folder, tagged folders included.
        FFileUtil::DeleteDirectory(AutoCutFolder, true);
        FFileUtil::MakeDirectory(AutoCutFolder, true);
        ApplyLook();
        // In stage 10 the index is the camera to carry, and -1 means that none has been chosen
        // yet.
        AutoCutIndex = -1;
        AutoCutTicks = 0.f;
        AutoCutStage = 10;
        return;
    }

    // Counts calls within a stage: it is read before the increment, so a stage that was entered
    // with the counter at 0 sees Tick 0 first. Code below that resets the counter does so after
    // this increment, which makes the next call Tick 0 again.
    const int32_t Tick = static_cast<int32_t>(AutoCutTicks);
    AutoCutTicks += 1.f;
    ARBLPlayerPawn* Pawn = RBLGetPlayerPawn(this);

    if (AutoCutStage == 10)
    {
        if (Tick == 0)
        {
            // A running film is stopped first, so that playback does not go on while a camera is
            // being carried.
            if (bPlaybackOn)
            {
                StopPlayback();
                ResetReplay();
                PostMode = ERBLPostMode::Idle;
            }
            FVector Origin;
            FVector Ray;
            if (Pawn)
            {
                Pawn->GetPointerRay(Origin, Ray);
            }
            const FVector Ahead = StartMark.GetRotation().RotateVector(FVector(1.0, 0.0, 0.0));
            // The first pass takes only cameras roughly ahead of the start mark; the second takes
            // any direction. Both skip drones, cameras nearer than 120 cm and those behind a
            // button.
            for (int32_t Pass = 0; Pass < 2 && AutoCutIndex < 0 && Pawn; ++Pass)
            {
                for (size_t Index = 0; Index < Cameras.size() && AutoCutIndex < 0; ++Index)
                {
                    const ARBLMovieCamera* Camera = CameraAt(Index);
                    if (!Camera || IsDrone(*Camera))
                    {
                        continue;
                    }
                    const FVector To = Camera->GetActorLocation() - Origin;
                    const double Distance = To.Size();
                    if (Distance < 120.0)
                    {
                        continue;
                    }
                    bool bHidden = false;
                    for (const TWeakObjectPtr<ARBLButton>& Button : Buttons)
                    {
                        // Only a button hit nearer than the camera hides it; one further along the
                        // same ray does not matter.
                        float Hit = 0.f;
                        bHidden = bHidden || (Button.IsValid() && Button->HitTestRay(Origin, To / Distance, Hit) &&
                                              Hit < Distance);
                    }
                    if (bHidden)
                    {
                        continue;
                    }
                    const FVector Flat = FVector(To.X, To.Y, 0.0).GetSafeNormal();
                    // Height is left out of the direction, and 0.3 allows about 72 degrees to
                    // either side of straight ahead.
                    if (Pass == 1 || FVector::DotProduct(Flat, Ahead) > 0.3)
                    {
                        AutoCutIndex = static_cast<int32_t>(Index);
                    }
                }
            }
            // A missing pawn ends here as well, since the search above does not run without one.
            if (AutoCutIndex < 0)
            {
                return End("no camera the pointer can reach");
            }
            // Mark keeps the place from which the carry will be measured, while Target is where
            // the pointer aims.
            Pointer.Mark = Pointer.Target = CameraAt(static_cast<size_t>(AutoCutIndex))->GetActorLocation();
            Pointer.bPointing = true;
            Pointer.bTriggerHeld = false;
            return;
        }
        ARBLMovieCamera* Picked = CameraAt(static_cast<size_t>(AutoCutIndex));
        if (!Picked)
        {
            return End("the camera being carried is gone");
        }
        const int32_t Number = AutoCutIndex + 1;
        if (Tick == 9)
        {
            // Nine ticks after the pointer was aimed, the camera must be hovered. The trigger is
            // pressed only now, so a failed pick is told apart from a failed grab.
            if (HoveredCamera.Get() != Picked)
            {
                return End(FStringUtil::Printf("pointing at camera %d did not pick it", Number));
            }
            Pointer.bTriggerHeld = true;
        }
        else if (Tick == 15)
        {
            if (GrabbedCamera.Get() != Picked)
            {
                return End(FStringUtil::Printf("holding the trigger on camera %d did not pick it up", Number));
            }
            FVector Origin;
            FVector Ray;
            Pawn->GetPointerRay(Origin, Ray);
            // The aim is swung by 14 and 28 degrees at the same carrying distance. From a level
            // ray that is about 31 degrees in all: at a distance of 120 cm the target moves some
            // 64 cm, just over the 60 asked for at tick 39.
            const FRotator Turned = Ray.Rotation() + FRotator(14.0, 28.0, 0.0);
            Pointer.Target = Origin + Turned.Vector() * CarryDistance;
        }
        else if (Tick == 39)
        {
            FVector Origin;
            FVector Ray;
            Pawn->GetPointerRay(Origin, Ray);
            const FVector At = Picked->GetActorLocation();
            const double Moved = FVector::Dist(At, Pointer.Mark);
            // The camera's place is projected onto the pointer's ray, and the rest is its distance
            // from the line. With the origin at 0, a ray along X and the camera at (300, 5, 0),
            // the nearest point is (300, 0, 0) and OffLine is 5, within the 12 allowed.
            const FVector OnLine = Origin + Ray * FVector::DotProduct(At - Origin, Ray);
            const double OffLine = FVector::Dist(At, OnLine);
            FVector Min;
            FVector Max;
            GetCameraBounds(Min, Max);
            // A camera held back by the edge of its bounds cannot follow the ray, so being within
            // 1 cm of a face excuses the distance from the line.
            const bool bAtFace = std::fabs(At.X - Min.X) <= 1.0 || std::fabs(At.X - Max.X) <= 1.0 ||
                                 std::fabs(At.Y - Min.Y) <= 1.0 || std::fabs(At.Y - Max.Y) <= 1.0 ||
                                 std::fabs(At.Z - Min.Z) <= 1.0 || std::fabs(At.Z - Max.Z) <= 1.0;
            if (GrabbedCamera.Get() != Picked || Moved < 60.0 || (OffLine > 12.0 && !bAtFace))
            {
                return End(FStringUtil::Printf(
                    "camera %d did not ride the pointer: moved %.0f cm, %.0f cm off the line", Number, Moved, OffLine));
            }
            // From here Mark is the place of release, against which tick 47 checks that the camera
            // stayed put.
            Pointer.Mark = At;
            Pointer.bTriggerHeld = false;
        }
        else if (Tick == 47)
        {
            // Besides staying within 2 cm on each axis, the carried camera must have lost its
            // planned shot kind (0) and the rig must be marked as touched.
            if (GrabbedCamera.IsValid() || !bCamerasTouched || Picked->ShotKind != 0 ||
                !Within(Picked->GetActorLocation(), Pointer.Mark, 2.0))
            {
                return End(FStringUtil::Printf("camera %d was not left where it was let go", Number));
            }
            Pointer.bPointing = false;
            // The carry changed the rig, so the film is cleared and planned again before its shots
            // are photographed.
            ResetEdit();
            if (!RunAuto(false))
            {
                return End("AUTO after carrying a camera");
            }
            // From here on the index counts shots instead of cameras.
            AutoCutIndex = 0;
            AutoCutTicks = 0.f;
            AutoCutStage = 1;
        }
        return;
    }

    if (AutoCutStage == 1)
    {
        const size_t Shot = static_cast<size_t>(std::max(AutoCutIndex, 0));
        if (Shot >= Sorted.size())
        {
            AutoCutStage = 2;
            AutoCutTicks = 0.f;
            return;
        }
        const float Start = Sorted[Shot].Time;
        // A shot lasts until the next cut; the last one gets the tail instead.
        const float Stop = Shot + 1 < Sorted.size() ? Sorted[Shot + 1].Time : L + FilmTail;
        if (Tick == 0)
        {
            // The picture is taken 35% into the shot unless a kill falls within it; then it is
            // 0.12 seconds after the first such kill, but at least 0.02 before the cut. A shot
            // from 4 to 6 gives 4.7, and with a kill at 5.95 it gives 5.98.
            float Moment = Start + 0.35f * (Stop - Start);
            for (const FRBLAutoEvent& Event : AutoAnalysis.Events)
            {
                if (Event.Kind == static_cast<uint8_t>(ERBLAutoEventKind::Kill) && Event.Time >= Start &&
                    Event.Time < Stop)
                {
                    Moment = std::min(Event.Time + 0.12f, Stop - 0.02f);
                    break;
                }
            }
            // The last shot's end lies past the film's length, so the moment is held to what can
            // be sought.
            SeekFilm(std::min(Moment, L));
        }
        else if (Tick == 4)
        {
            const ARBLMovieCamera* Live = CameraAt(static_cast<size_t>(std::max(LiveCamera, 0)));
            const std::string Name =
                Live ? (IsDrone(*Live) ? std::string("DRONE") : NoSpaces(ARBLMovieCamera::GetShotName(Live->ShotKind)))
                     : std::string();
            // Saved four ticks after the seek and before the camera check, so a shot that fails
            // still leaves its picture. The third shot at 4.7 seconds through the second camera, a
            // drone, is named shot_03_04.70s_cam2_DRONE.png.
            SaveMonitorImage(FPaths::Combine(
                AutoCutFolder, FStringUtil::Printf("shot_%02d_%05.2fs_cam%d_%s.png", static_cast<int32_t>(Shot) + 1,
                                                   Playhead, LiveCamera + 1, Name.c_str())));
            const int32_t Count = std::max(CameraCount(), 1);
            // Wraps the cut's camera into the list, negative numbers included: with 4 cameras, 5
            // becomes 1 and -1 becomes 3.
            const int32_t Wanted = ((Sorted[Shot].Camera % Count) + Count) % Count;
            if (LiveCamera != Wanted)
            {
                return End(FStringUtil::Printf("shot %d played through camera %d, not %d",
                                               static_cast<int32_t>(Shot) + 1, LiveCamera + 1, Wanted + 1));
            }
            ++AutoCutIndex;
            AutoCutTicks = 0.f;
        }
        return;
    }

    const std::string Summary = FStringUtil::Printf("%d cameras, %d shots, frames in %s", CameraCount(),
                                                    static_cast<int32_t>(Sorted.size()), AutoCutFolder.c_str());
    if (AutoCutStage == 2)
    {
        if (Tick == 0)
        {
            SeekFilm(0.f);
            // The set is photographed at the start of the film, and the stage moves on only seven
            // ticks later, which leaves the request time to be served.
            FScreenshotRequest::RequestScreenshot(FPaths::Combine(AutoCutFolder, "set.png"), false, false);
        }
        else if (Tick == 7)
        {
            if (!FParse::Param(FCommandLine::Get(), "RBLAutoCutExport"))
            {
                return End(Summary);
            }
            // Button 39 starts the export, which runs on over later ticks while stage 3 watches
            // it.
            HandleDeskButton(39);
            AutoCutStage = 3;
        }
        return;
    }

    // Picture, sound and encoding must all be idle and a result text present; until then each call
    // does nothing. The text is passed on whether it tells of success or failure, with line breaks
    // turned into spaces to keep the report on one line.
    if (AutoCutStage == 3 && !bExportPicture && !bRecordingSound && !IsEncoding() && !ExportResult.empty())
    {
        End(Summary + "; " + FStringUtil::Replace(ExportResult, "\n", " "));
    }
}
