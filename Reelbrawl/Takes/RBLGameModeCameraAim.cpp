// Every frame of the cutting room: each film camera aims, zooms, pushes in, sways and flies as its
// setup asks, and the director points at, carries, reels and sets down cameras with the pointer.
#include "SceneFlow/RBLGameMode.h"

#include "Cast/RBLEnemy.h"
#include "Takes/RBLLeadDouble.h"
#include "Takes/RBLMovieCamera.h"
#include "Takes/RBLTakeCache.h"

#include "Player/RBLCarryInput.h"
#include "Player/RBLPlayerPawn.h"

#include "World/World.h"

#include "Core/MathUtil.h"
#include "Core/StringUtil.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double LeadFromHead = 28.0;  // cm
constexpr double LeadFromMark = 130.0; // cm above the action mark without a double
const FVector ActionAhead(500.0, 0.0, 0.0);
constexpr float MaxPushSeconds = 4.f;
constexpr double MinCarry = 45.0;   // cm
constexpr double MaxCarry = 6000.0; // cm
constexpr double LabelLift = 55.0;  // cm above the camera
const FLinearColor HoverBeam(1.f, 0.95f, 0.5f, 1.f);
const FLinearColor SearchBeam(1.f, 0.55f, 0.05f, 1.f);
const FLinearColor CarryBeam(1.f, 1.f, 1.f, 1.f);
constexpr int32_t BeamOn = 1;
constexpr int32_t RightHand = 1;

bool IsDrone(const ARBLMovieCamera& Camera)
{
    return Camera.RigMode == 1;
}

// The camera nearest along the pointer among those close enough to the ray; its distance along it.
ARBLMovieCamera* FindPointedCamera(const std::vector<TWeakObjectPtr<ARBLMovieCamera>>& Cameras, const FVector& Origin,
                                   const FVector& Ray, double& OutAlong)
{
    // Ray is expected to have unit length, so that the dot product is a distance in cm. OutAlong
    // is written only when a camera is found.
    ARBLMovieCamera* Nearest = nullptr;
    for (const TWeakObjectPtr<ARBLMovieCamera>& Weak : Cameras)
    {
        ARBLMovieCamera* Camera = Weak.Get();
        if (!Camera)
        {
            continue;
        }
        const FVector Location = Camera->GetActorLocation();
        const double Along = FVector::DotProduct(Location - Origin, Ray);
        // Cameras behind the pointer are skipped. The allowed miss is 55 cm up to about 12 m away
        // and then grows with distance, so far cameras stay easy to hit: at 20 m it is 90 cm.
        if (Along <= 0.0 || FVector::Dist(Location, Origin + Ray * Along) >= std::max(0.045 * Along, 55.0))
        {
            continue;
        }
        if (!Nearest || Along < OutAlong)
        {
            Nearest = Camera;
            OutAlong = Along;
        }
    }
    return Nearest;
}
} // namespace

// Works out where the lead and the action are without the analysis, then hands both to AimCamera,
// which prefers the analysed tracks when they are valid.
void ARBLGameMode::UpdateCameraAims()
{
    const ARBLLeadDouble* Double = LeadDouble.Get();
    const FVector Lead = Double ? Double->GetHeadLocation() - FVector(0.0, 0.0, LeadFromHead)
                                : StartMark.GetLocation() + FVector(0.0, 0.0, LeadFromMark);
    FVector Action = Lead + ActionAhead;
    const ARBLTakeCache* Cache = TakeCache.Get();
    if (Cache && Cache->IsTakeComplete())
    {
        Action = Cache->GetTakeBounds(Lead + ActionAhead);
    }
    else
    {
        // The mean position of the enemies not marked as cut. With none left, the point ahead of
        // the lead stays and the division by zero is avoided.
        FVector Sum = FVector::ZeroVector;
        int32_t Count = 0;
        for (const TWeakObjectPtr<ARBLEnemy>& Enemy : Enemies)
        {
            if (Enemy.IsValid() && !Enemy->bCut)
            {
                Sum += Enemy->GetActorLocation();
                ++Count;
            }
        }
        if (Count > 0)
        {
            Action = Sum / static_cast<double>(Count);
        }
    }
    for (const TWeakObjectPtr<ARBLMovieCamera>& Camera : Cameras)
    {
        AimCamera(Camera.Get(), Lead, Action);
    }
}

// The order matters: the targets are chosen, a drone is moved, and only then are aim, zoom, push
// and sway worked out from the new position. A null camera is ignored.
void ARBLGameMode::AimCamera(ARBLMovieCamera* Camera, const FVector& LeadFallback, const FVector& CenterFallback)
{
    if (!Camera)
    {
        return;
    }
    const float T = Playhead;
    FVector L = LeadFallback;
    FVector C = CenterFallback;
    FVector F = (LeadFallback + CenterFallback) * 0.5;
    float Gap = 0.f;
    if (AutoAnalysis.IsValid())
    {
        L = RBLSampleVectorTrack(AutoAnalysis.LeadPath, T);
        C = RBLSampleVectorTrack(AutoAnalysis.ActionCentre, T);
        F = RBLSampleVectorTrack(AutoAnalysis.FramePoint, T);
        Gap = AutoAnalysis.CentreGapAt(T);
    }
    // A drone held by the director stays in the hand instead of being pulled back to its path. A
    // path of fewer than two points is not flown.
    if (IsDrone(*Camera) && GrabbedCamera.Get() != Camera && Camera->FlightPath.size() > 1)
    {
        Camera->SetActorLocation(RBLSamplePathSmooth(Camera->FlightPath, T));
    }

    const FVector P = Camera->GetActorLocation();
    const int32_t Follow = Camera->FollowMode;
    // FollowBlend runs from the lead at 0 to the action centre at 1: with the lead at X 0, the
    // centre at X 400 and a blend of 0.25, the aim is at X 100. The follow modes below replace
    // this aim for drones too.
    FVector Aim = IsDrone(*Camera) ? F : L + (C - L) * Camera->FollowBlend;
    if (Follow == static_cast<int32_t>(ERBLFollowMode::TheLead))
    {
        // L lies 28 cm below the head, so this aims about 12 cm below it.
        Aim = L + FVector(0.0, 0.0, 16.0);
    }
    else if (Follow == static_cast<int32_t>(ERBLFollowMode::TheCast))
    {
        Aim = C;
    }
    else if (bRunMovieDefaultFraming && Follow == static_cast<int32_t>(ERBLFollowMode::TheAction))
    {
        // A take without an edit of its own is framed closer to the lead.
        Aim = L + (C - L) * 0.3;
        // Keeps the aim's height within reach of the lead when the action lies far above or below.
        Aim.Z = FMath::Clamp(Aim.Z, L.Z - 110.0, L.Z + 260.0);
    }

    float Fov = RBLAutoZoomFov(Camera->ZoomMinFov, Camera->ZoomMaxFov, Follow, P, Aim, L, C, Gap);
    const bool bPlaying = bPlaybackOn; // a pass runs, paused or not
    // The push narrows the picture from the start of the current cut and stops growing after 4 s.
    // With PushIn 0.02 and a field of view of 50, 3 s into the cut gives 0.94 * 50 = 47, and from
    // 4 s on it stays at 46. With no cut in force there is no push.
    if (Camera->PushIn > 0.f && bPlaying && Follow != static_cast<int32_t>(ERBLFollowMode::HoldThisAim))
    {
        const int32_t Cut = RBLFindCutAt(Cuts, T);
        const float Since = Cut >= 0 ? FMath::Clamp(T - Cuts[static_cast<size_t>(Cut)].Time, 0.f, MaxPushSeconds) : 0.f;
        // A zoom result of zero or less is no usable angle, so the push then starts from the
        // camera's own lens.
        Fov = (1.f - Since * Camera->PushIn) * (Fov > 0.f ? Fov : Camera->FieldOfView);
    }
    Camera->FovOverride = Fov;

    if (Camera->ShakeAmount > 0.f)
    {
        // A handheld sway of two sines per axis, its phase set by the camera's number.
        const double E = 1.7 * Camera->CameraIndex;
        // The weights on each axis add up to 1, so the offset stays within ShakeAmount degrees.
        // The phase depends on the playhead and not on the clock, so the same film time gives the
        // same sway and a paused picture holds still.
        const double Pitch = 0.4 * std::sin(0.6 * E + 3.1 * T) + 0.6 * std::sin(1.9 * T + E);
        const double Yaw = 0.6 * std::sin(1.4 * T + 1.3 * E) + 0.4 * std::sin(2.6 * T + 0.4 * E);
        Camera->AimOffset = FRotator(Pitch * Camera->ShakeAmount, Yaw * Camera->ShakeAmount, 0.0);
    }
    else
    {
        // Without this a camera whose shake was turned off would keep its last tilt.
        Camera->AimOffset = FRotator(0.0, 0.0, 0.0);
    }
    Camera->LookPoint = Aim;
    // Comes last, when the position, look point, offset and field of view for this frame are all
    // set.
    Camera->UpdateAim();
}

// One call per frame, in one of three states: searching with empty hands, carrying while the
// button is held, or setting down once it isn't. Returns true on the grab, during the carry and on
// the set-down, and false otherwise.
bool ARBLGameMode::TickCameraCarry(ARBLPlayerPawn* Pawn, const FRBLCarryInput& Input)
{
    if (!Pawn)
    {
        return false;
    }
    FVector Origin;
    FVector Ray;
    Pawn->GetPointerRay(Origin, Ray);
    ARBLMovieCamera* Carried = GrabbedCamera.Get();

    if (!Carried)
    {
        double Along = 0.0;
        ARBLMovieCamera* Pointed = FindPointedCamera(Cameras, Origin, Ray, Along);
        // Acts only when the pointed camera changes. Otherwise the rumble, the switch and the
        // button rebuild would repeat every frame.
        if (Pointed != HoveredCamera.Get())
        {
            HoveredCamera = Pointed;
            if (Pointed)
            {
                Pawn->Rumble(0.25f, 0.03f, false, RightHand);
                SwitchToCamera(Pointed->CameraIndex, false);
                BuildDeskButtons();
            }
        }
        Pawn->SetPointerBeam(BeamOn, Pointed ? static_cast<float>(Along) : 1500.f, Pointed ? HoverBeam : SearchBeam);
        if (!Pointed)
        {
            Pawn->SetHoverLabel(std::string(), Origin);
            return false;
        }
        Pawn->SetHoverLabel(FStringUtil::Printf("CAMERA %d%s\nHold to carry - twist to reel in and out",
                                                Pointed->CameraIndex + 1, IsDrone(*Pointed) ? "  DRONE" : ""),
                            Pointed->GetActorLocation() + FVector(0.0, 0.0, LabelLift));
        if (!Input.bPressed)
        {
            return false;
        }
        GrabbedCamera = Pointed;
        // The camera keeps the distance at which it was grabbed, so it doesn't jump towards the
        // hand, except where the limits cut in.
        CarryDistance = static_cast<float>(FMath::Clamp(Along, MinCarry, MaxCarry));
        Pawn->Rumble(0.6f, 0.06f, false, RightHand);
        return true;
    }

    if (Input.bHeld)
    {
        const UWorld* World = GetWorld();
        // A long frame counts as 0.1 s at most, so a hitch can't fling the camera away.
        const float Dt = std::min(World ? World->GetDeltaSeconds() : 0.f, 0.1f);
        const float Twist = Input.Twist;
        // Small twists are ignored, so that an unsteady wrist doesn't reel.
        if (FMath::Abs(Twist) > 0.25f)
        {
            // Reeling is partly proportional to the distance and partly a steady 40 cm/s, which
            // keeps it moving close up. A full twist of 1 for 0.1 s takes 200 cm to 200 * 1.116 +
            // 4, about 227 cm.
            CarryDistance = static_cast<float>(
                FMath::Clamp(std::exp(1.1 * Twist * Dt) * CarryDistance + 40.0 * Twist * Dt, MinCarry, MaxCarry));
        }
        const FRBLPlacementTracer Tracer = MakePlacementTracer();
        double Hang = CarryDistance;
        const float Clear = Tracer.Trace(Origin, Origin + Ray * static_cast<double>(CarryDistance));
        if (Clear < 0.999f)
        {
            // Hangs the camera 30 cm short of the obstacle: a reach of 400 cm blocked halfway
            // gives 170 cm. CarryDistance is left alone, so the camera goes back out once the way
            // is clear.
            Hang = std::max(static_cast<double>(CarryDistance) * Clear - 30.0, 30.0);
        }
        const FVector Point = Origin + Ray * Hang;
        Carried->SetActorLocation(FVector(FMath::Clamp(Point.X, Tracer.BoundsMin.X, Tracer.BoundsMax.X),
                                          FMath::Clamp(Point.Y, Tracer.BoundsMin.Y, Tracer.BoundsMax.Y),
                                          FMath::Clamp(Point.Z, Tracer.BoundsMin.Z, Tracer.BoundsMax.Z)));
        Pawn->SetPointerBeam(BeamOn, static_cast<float>(Hang), CarryBeam);
        Pawn->SetHoverLabel(
            FStringUtil::Printf("CAMERA %d   %.1f m\nTwist to reel in and out", Carried->CameraIndex + 1, Hang / 100.0),
            Carried->GetActorLocation() + FVector(0.0, 0.0, LabelLift));
        return true;
    }

    // Must be cleared before the UpdateCameraAims below, as AimCamera doesn't fly a drone that is
    // still held.
    GrabbedCamera.Reset();
    if (IsDrone(*Carried))
    {
        // The drone orbits around where it was let go.
        const FVector G = AutoAnalysis.IsValid() ? RBLSampleVectorTrack(AutoAnalysis.FramePoint, Playhead)
                                                 : StartMark.GetLocation() + FVector(0.0, 0.0, LeadFromMark);
        const FVector At = Carried->GetActorLocation();
        const FVector Out = At - G;
        // The floor of 60 cm keeps an orbit from shrinking to a point when the drone is dropped
        // right above or below its centre.
        Carried->OrbitRadius = static_cast<float>(std::max(Out.Size2D(), 60.0));
        Carried->OrbitHeight = static_cast<float>(Out.Z);
        // Takes off the turn already made by the playhead, so that phase plus speed times playhead
        // gives the bearing of the drop. Dropped at 90 degrees, 3 s in, at 20 degrees a second,
        // the phase is 30.
        Carried->OrbitPhase =
            static_cast<float>(FMath::RadiansToDegrees(std::atan2(Out.Y, Out.X))) - Playhead * Carried->OrbitSpeed;
        // The path is planned from the setup, so the orbit values have to be written first.
        RefreshDronePath(Carried);
    }
    else
    {
        Carried->ShotKind = 0;
        Carried->UpdateLabel();
    }
    bCamerasTouched = true;
    PlayUISound(CutSound, 1.1f);
    UpdateCameraAims();
    return true;
}
