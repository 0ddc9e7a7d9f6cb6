// The default edit's cameras: the action line, the side, the classic setups, the drone and the top
// shot, and the coverage score by which a camera is judged.
#include "Takes/RBLEditPlanContext.h"

#include "Core/MathUtil.h"
#include "Core/Rotator.h"

#include <algorithm>
#include <cmath>

namespace
{
// Chooses the default cameras for a take and scores how well a camera covers a stretch of it.
// RBLPlanDefaultEdit drives the work: it derives an action line from the analysed motion, builds
// setups on both sides of it, keeps the better-scoring side, then adds a drone and, for larger
// casts, a top shot. The helpers share one FRBLPlanContext, so FindActionLine has to run before
// cameras are placed, and the side must be settled before the later setups read it. Drone paths
// for scoring are computed once the camera list is final, just before RBLPlanBeatsAndCuts takes
// over.
constexpr float ClearSight = 0.999f;
constexpr double BoundsMargin = 20.0;   // cm inside the tracer's bounds
constexpr double LeadClearance = 70.0;  // cm from the lead's path
constexpr double CastClearance = 110.0; // cm from a visible pelvis
constexpr double DroneWallGap = 45.0;   // cm a drone keeps from a wall on its way out

struct FWeights
{
    float Lead;
    float Action;
};
// Indexed by shot kind, so the rows must stay in enum order and their number must match the 9
// tested in RBLLeadWeight and RBLActionWeight. Each pair adds up to 1, which keeps one sample's
// visibility score between 0 and 1.
constexpr FWeights VisibilityWeights[9] = {{0.5f, 0.5f}, {0.5f, 0.5f},   {0.2f, 0.8f}, {1.0f, 0.0f}, {0.5f, 0.5f},
                                           {0.0f, 1.0f}, {0.65f, 0.35f}, {0.5f, 0.5f}, {0.5f, 0.5f}};

FTransform LookFrom(const FVector& From, const FVector& To)
{
    return FTransform((To - From).Rotation(), From);
}

bool IsDrone(const FRBLCameraSetup& Setup)
{
    return Setup.RigMode == 1;
}

// A ZoomMinFov of 0, or a range that is empty or reversed, means the camera keeps its fixed
// FieldOfView. RBLAutoZoomFov applies the same test.
bool IsAutoZoom(const FRBLCameraSetup& Setup)
{
    return Setup.ZoomMinFov > 0.f && Setup.ZoomMinFov < Setup.ZoomMaxFov;
}

// Where a camera placed for a shot may stand.
struct FSpotRequest
{
    FVector Anchor;
    // Measured against the action axis: a positive value stands behind the anchor, a negative one
    // ahead of it, towards the action.
    double Back = 0.0;
    // Multiplied by the side (1 or -1), so one request serves both sides of the action line.
    double Lateral = 0.0;
    double Height = 0.0;
    bool bSightLead = false;
    bool bSightTarget = false;
    // Least distance in cm from the mean lead position; 0 switches the test off.
    double MinDistance = 0.0;
};

// A candidate shot: where it stands and how it films.
struct FShotSpec
{
    ERBLShotKind Kind;
    FSpotRequest Spot;
    std::int32_t Follow;
    float Blend;
    float Fov;
    float ZoomMin;
    float ZoomMax;
    float Shake;
    float PushIn;
};

// Tests every fourth sample of the take, so a spot must stay clear of where people pass at other
// moments too, not just at the start. Subjects count only at samples where they are visible. The
// index is checked against Visible alone, so Pelvis must be at least as long as Visible.
bool IsNearClearance(const FRBLPlanContext& C, const FVector& Spot)
{
    const FRBLAutoEditAnalysis& A = C.Analysis;
    for (size_t I = 0; I < A.LeadPath.size(); I += 4)
    {
        if (FVector::Dist(Spot, A.LeadPath[I]) < LeadClearance)
        {
            return true;
        }
        for (const FRBLAutoSubject& Subject : A.Subjects)
        {
            if (I < Subject.Visible.size() && Subject.Visible[I] &&
                FVector::Dist(Spot, Subject.Pelvis[I]) < CastClearance)
            {
                return true;
            }
        }
    }
    return false;
}

bool IsInside(const FVector& P, const FVector& Min, const FVector& Max)
{
    return P.X >= Min.X && P.Y >= Min.Y && P.Z >= Min.Z && P.X <= Max.X && P.Y <= Max.Y && P.Z <= Max.Z;
}

// The first spot for a shot that passes every test, trying the full height then half of it, and
// the whole offset then shorter ones; false when none does.
bool FindCameraSpot(const FRBLPlanContext& C, const FSpotRequest& R, std::int32_t Side, FVector& OutSpot)
{
    // Height is the outer loop, so all four offsets are tried at full height before the height is
    // halved. A Master, with 300 back and 170 to the side, is tried next at 240 and 136, then at
    // 62 and 46 percent of the offset.
    static constexpr double Heights[2] = {1.0, 0.5};
    static constexpr double Scales[4] = {1.0, 0.8, 0.62, 0.46};
    const FRBLPlacementTracer& Tracer = C.Tracer;
    const FVector Lo = Tracer.BoundsMin + FVector(BoundsMargin);
    const FVector Hi = Tracer.BoundsMax - FVector(BoundsMargin);
    for (const double H : Heights)
    {
        for (const double J : Scales)
        {
            FVector Spot = R.Anchor - C.Axis * (J * R.Back) + C.Perp * (J * R.Lateral * Side);
            Spot.Z += R.Height * H;
            // A spot beyond the bounds is pulled to 20 cm inside them instead of being dropped.
            // The tests below must follow this step, because the move can bring the spot close to
            // a person or put something in its line of sight.
            Spot = FVector(FMath::Clamp(Spot.X, Lo.X, Hi.X), FMath::Clamp(Spot.Y, Lo.Y, Hi.Y),
                           FMath::Clamp(Spot.Z, Lo.Z, Hi.Z));
            if (!IsInside(Spot, Tracer.BoundsMin, Tracer.BoundsMax) || !Tracer.Free(Spot) || IsNearClearance(C, Spot) ||
                FVector::Dist(Spot, C.LeadMean) < R.MinDistance)
            {
                continue;
            }
            // Trace gives the free share of the segment, 1 when nothing is in the way; ClearSight
            // leaves a little room for rounding. Sight is tested to the mean positions here, while
            // ScoreSide tests it over time.
            if ((R.bSightLead && Tracer.Trace(Spot, C.LeadMean) < ClearSight) ||
                (R.bSightTarget && Tracer.Trace(Spot, C.Target) < ClearSight))
            {
                continue;
            }
            OutSpot = Spot;
            return true;
        }
    }
    return false;
}

void AddCandidateSetup(const FRBLPlanContext& C, const FShotSpec& Shot, const FVector& Spot,
                       std::vector<FRBLCameraSetup>& Out)
{
    FRBLCameraSetup Setup;
    Setup.ShotKind = static_cast<std::uint8_t>(Shot.Kind);
    Setup.FollowMode = Shot.Follow;
    Setup.FollowBlend = Shot.Blend;
    Setup.FieldOfView = Shot.Fov;
    Setup.ZoomMinFov = Shot.ZoomMin;
    Setup.ZoomMaxFov = Shot.ZoomMax;
    Setup.ShakeAmount = Shot.Shake;
    Setup.PushIn = Shot.PushIn;
    // Blend slides the aim along the line from lead to target: 0 looks at the lead, 0.5 at the
    // midpoint, 1 at the target. The two follow modes below replace this point.
    FVector Look = C.LeadMean + (C.Target - C.LeadMean) * Shot.Blend;
    if (Shot.Follow == static_cast<std::int32_t>(ERBLFollowMode::TheLead))
    {
        // The same 16 cm lift is used for the aim in ScoreCoverage, so the stored transform and
        // the scored view agree for this mode.
        Look = C.LeadMean + FVector(0.0, 0.0, 16.0);
    }
    else if (Shot.Follow == static_cast<std::int32_t>(ERBLFollowMode::TheCast))
    {
        Look = C.Target;
    }
    Setup.Transform = LookFrom(Spot, Look);
    Out.push_back(Setup);
}

// Returns the shots that found a spot on the given side, in table order. That order matters later,
// because RemoveSetups cuts from the end of the list.
std::vector<FRBLCameraSetup> BuildCandidateSetups(const FRBLPlanContext& C, std::int32_t Side)
{
    const double Span = C.Span;
    const FVector& Lm = C.LeadMean;
    const bool bWide = Span > 320.0;
    // The values are positional, in the member order of FShotSpec and FSpotRequest, so a new
    // member in either struct shifts what follows it. Hero stands ahead of the lead: at Span 400
    // that is 180 cm forward, 100 to the side and 42 below. At Span 240 it would be about 153 cm
    // away, under its 170 cm minimum, so it is dropped. Profile at Span 600 stands 300 cm forward,
    // level with the middle of the line, and 360 cm to the side.
    const FShotSpec Shots[6] = {
        {ERBLShotKind::Master, {Lm, 300.0, 170.0, 120.0, true, true, 0.0}, 0, 0.5f, 62.f, 38.f, 88.f, 0.f, 0.012f},
        {ERBLShotKind::OverTheShoulder,
         {Lm, 118.0, 50.0, 24.0, false, true, 0.0},
         0,
         0.85f,
         56.f,
         0.f,
         0.f,
         0.35f,
         0.f},
        {ERBLShotKind::Hero,
         {Lm, -std::min(0.45 * Span, 210.0), 100.0, -42.0, true, false, 170.0},
         1,
         0.f,
         44.f,
         0.f,
         0.f,
         0.2f,
         0.02f},
        {ERBLShotKind::Profile,
         {Lm, -0.5 * Span, FMath::Clamp(0.6 * Span, 260.0, 700.0), -12.0, true, true, 0.0},
         0,
         0.5f,
         60.f,
         34.f,
         90.f,
         0.f,
         0.01f},
        {ERBLShotKind::LongLens, {Lm, 45.0, 150.0, 14.0, false, true, 0.0}, 2, 1.f, 26.f, 5.f, 38.f, 0.25f, 0.f},
        {ERBLShotKind::Reverse,
         {C.ActionMean, -230.0, 150.0, 55.0, true, false, 0.0},
         0,
         0.25f,
         55.f,
         30.f,
         70.f,
         0.f,
         0.012f},
    };
    std::vector<FRBLCameraSetup> Setups;
    for (const FShotSpec& Shot : Shots)
    {
        // These two shots need a Span above 320 cm and are skipped on tighter scenes without
        // looking for a spot.
        const bool bNeedsWide = Shot.Kind == ERBLShotKind::LongLens || Shot.Kind == ERBLShotKind::Reverse;
        FVector Spot;
        if ((!bNeedsWide || bWide) && FindCameraSpot(C, Shot.Spot, Side, Spot))
        {
            AddCandidateSetup(C, Shot, Spot, Setups);
        }
    }
    return Setups;
}

// A setup earns 10 for existing and up to 6 more for its six sight samples. The number of shots
// therefore leads without always deciding: three setups that see nothing score 30, two that see
// everything score 32.
float ScoreSide(const FRBLPlanContext& C, const std::vector<FRBLCameraSetup>& Setups)
{
    float Score = 10.f * static_cast<float>(Setups.size());
    for (const FRBLCameraSetup& Setup : Setups)
    {
        const FVector From = Setup.Transform.GetLocation();
        for (int32_t I = 0; I < 6; ++I)
        {
            // Samples sit in the middle of six equal slices, so an End of 12 s gives 1, 3, 5, 7, 9
            // and 11 s.
            const float T = (static_cast<float>(I) + 0.5f) * C.End / 6.f;
            const bool bLead = C.Tracer.Trace(From, RBLSampleVectorTrack(C.Analysis.LeadPath, T)) >= ClearSight;
            const bool bAction = C.Tracer.Trace(From, RBLSampleVectorTrack(C.Analysis.ActionCentre, T)) >= ClearSight;
            Score += RBLLeadWeight(Setup.ShotKind) * (bLead ? 1.f : 0.f) +
                     RBLActionWeight(Setup.ShotKind) * (bAction ? 1.f : 0.f);
        }
    }
    return Score;
}

// Fills in the mean lead, the mean action, the axis between them, its perpendicular and the span,
// which the placement code reads. It divides by the number of path samples, so it relies on the
// caller having rejected an invalid analysis.
void FindActionLine(FRBLPlanContext& C)
{
    const FRBLAutoEditAnalysis& A = C.Analysis;
    FVector LeadSum = FVector::ZeroVector;
    for (const FVector& P : A.LeadPath)
    {
        LeadSum += P;
    }
    C.LeadMean = LeadSum / static_cast<double>(A.LeadPath.size());
    FVector CenterSum = FVector::ZeroVector;
    float WeightSum = 0.f;
    for (size_t I = 0; I < A.ActionCentre.size(); ++I)
    {
        // The base of 0.2 lets quiet samples count and keeps the sum above zero when intensity is
        // zero or has no entry. A sample of intensity 0.8 weighs 1.0, five times a quiet one.
        const float W = (I < A.Intensity.size() ? A.Intensity[I] : 0.f) + 0.2f;
        CenterSum += A.ActionCentre[I] * W;
        WeightSum += W;
    }
    C.ActionMean = CenterSum / WeightSum;

    const FVector Flat = C.ActionMean - C.LeadMean;
    C.Axis = Flat.GetSafeNormal2D();
    float Span = static_cast<float>(Flat.Size2D());
    // With lead and action less than 60 cm apart on the ground, their direction is mostly noise,
    // so the analysed forward direction takes over, and world X if that is zero too. This tests
    // the raw distance, before the clamp below lifts it to 220.
    if (Span < 60.f || C.Axis.IsZero())
    {
        C.Axis = A.ActionForward.GetSafeNormal(1e-8);
        if (C.Axis.IsZero())
        {
            C.Axis = FVector(1.0, 0.0, 0.0);
        }
    }
    // The axis turned a quarter turn in the ground plane: an axis of (1, 0) gives (0, 1), which is
    // side 1.
    C.Perp = FVector(-C.Axis.Y, C.Axis.X, 0.0);
    C.Span = FMath::Clamp(Span, 220.f, 2600.f);
    C.Target = C.ActionMean + FVector(0.0, 0.0, 10.0);
}

// Gives a plan at least one camera when neither side produced a setup. The spot is taken as
// computed, with no test of bounds, clearance or sight.
void AddMasterFallback(FRBLPlanContext& C)
{
    FRBLCameraSetup& Setup = C.Plan.AddSetup();
    Setup.ShotKind = static_cast<std::uint8_t>(ERBLShotKind::Master);
    FVector Spot = C.LeadMean - C.Axis * 150.0 + C.Perp * (C.Plan.Side * 85.0);
    Spot.Z += 45.0;
    Setup.Transform = LookFrom(Spot, (C.LeadMean + C.Target) * 0.5);
}

void AddDrone(FRBLPlanContext& C)
{
    FRBLCameraSetup Drone;
    Drone.ShotKind = static_cast<std::uint8_t>(ERBLShotKind::Drone);
    Drone.RigMode = 1;
    Drone.FieldOfView = 68.f;
    Drone.ZoomMinFov = 45.f;
    Drone.ZoomMaxFov = 85.f;
    // The orbit values must be in the setup before the path is planned, since RBLPlanDronePath
    // reads radius, height, phase and speed from it.
    RBLMakeDroneOrbit(C.Analysis, C.Plan.Side, Drone);
    std::vector<FVector> Path;
    // The returned value is the mean share of the orbit the drone can reach. Below 0.45 the walls
    // hold it too close on average, and the take gets no drone.
    if (RBLPlanDronePath(C.Analysis, Drone, C.Tracer, Path) >= 0.45f && !Path.empty())
    {
        const FVector Look = C.Analysis.FramePoint.empty() ? C.Target : C.Analysis.FramePoint.front();
        Drone.Transform = LookFrom(Path.front(), Look);
        C.Plan.Setups.push_back(Drone);
    }
}

void AddTopShot(FRBLPlanContext& C)
{
    FSpotRequest R;
    R.Anchor = (C.ActionMean + C.LeadMean) * 0.5;
    R.Back = 60.0;
    // A Span of 300 gives 500 cm, and 575 or more reaches the 720 limit. If no spot at that height
    // passes, FindCameraSpot tries half of it. Lateral stays 0, so the side has no effect on this
    // shot.
    R.Height = FMath::Clamp(0.8 * C.Span + 260.0, 380.0, 720.0);
    R.bSightLead = true;
    R.bSightTarget = true;
    FVector Spot;
    if (!FindCameraSpot(C, R, C.Plan.Side, Spot))
    {
        return;
    }
    FRBLCameraSetup& Setup = C.Plan.AddSetup();
    Setup.ShotKind = static_cast<std::uint8_t>(ERBLShotKind::TopShot);
    Setup.FieldOfView = 70.f;
    Setup.ZoomMinFov = 45.f;
    Setup.ZoomMaxFov = 85.f;
    Setup.PushIn = 0.01f;
    Setup.Transform = LookFrom(Spot, (C.LeadMean + C.Target) * 0.5);
}

// The largest share of Lp -> Q that stays inside the shrunk bounds (per axis it leaves by).
float ReachInside(const FVector& Lp, const FVector& Q, const FVector& Lo, const FVector& Hi)
{
    float Reach = 1.f;
    for (int Axis = 0; Axis < 3; ++Axis)
    {
        const double From = Lp[Axis];
        const double To = Q[Axis];
        // An axis with almost no travel is skipped, which also avoids dividing by a value near
        // zero.
        if (FMath::Abs(To - From) <= 1.0)
        {
            continue;
        }
        if (To > Hi[Axis])
        {
            // The share of the way at which the line meets this face: from 0 towards 400 with the
            // face at 300 gives 0.75. The smallest share over the three axes wins.
            Reach = std::min(Reach, static_cast<float>((Hi[Axis] - From) / (To - From)));
        }
        else if (To < Lo[Axis])
        {
            Reach = std::min(Reach, static_cast<float>((Lo[Axis] - From) / (To - From)));
        }
    }
    // A start already past a face and heading further out gives a negative share, which becomes 0.
    return std::max(Reach, 0.f);
}
} // namespace

// A shot kind beyond the table counts lead and action equally, as RBLActionWeight does, so the two
// weights still add up to 1.
float RBLLeadWeight(std::uint8_t ShotKind)
{
    return ShotKind < 9 ? VisibilityWeights[ShotKind].Lead : 0.5f;
}

float RBLActionWeight(std::uint8_t ShotKind)
{
    return ShotKind < 9 ? VisibilityWeights[ShotKind].Action : 0.5f;
}

// The reference points into the Setups vector, so finish with it before another setup is added;
// growth of the vector would leave it dangling.
FRBLCameraSetup& FRBLEditPlan::AddSetup()
{
    Setups.emplace_back();
    return Setups.back();
}

// Count is how many setups stay, not how many go: 8 setups with a Count of 6 lose the last two.
// The drone and top shot are added last and so go first. A negative Count, or one not below the
// current size, changes nothing.
void FRBLEditPlan::RemoveSetups(std::int32_t Count)
{
    if (Count >= 0 && static_cast<size_t>(Count) < Setups.size())
    {
        Setups.resize(static_cast<size_t>(Count));
    }
}

void RBLViewAngles(const FVector& Camera, const FVector& ViewDirection, const FVector& Point, float& OutHorizontal,
                   float& OutVertical)
{
    // These values stand when the point is behind the camera, less than 1 cm ahead, or the
    // direction is zero. At 180 degrees the point fails the framing test in ScoreCoverage.
    OutHorizontal = 180.f;
    OutVertical = 180.f;
    const FVector F = ViewDirection.GetSafeNormal();
    const FVector D = Point - Camera;
    const double Ahead = FVector::DotProduct(D, F);
    if (F.IsZero() || Ahead < 1.0)
    {
        return;
    }
    FVector R = FVector(-F.Y, F.X, 0.0).GetSafeNormal();
    // Looking straight up or down leaves no horizontal sideways direction, so a fixed one is used.
    if (R.IsZero())
    {
        R = FVector(0.0, 1.0, 0.0);
    }
    const FVector U = FVector::CrossProduct(F, R);
    // Both angles are taken against the distance ahead, so they compare directly with half a field
    // of view. From the origin looking along X, a point at (100, 100, 0) is 45 degrees across and
    // 0 up.
    OutHorizontal = static_cast<float>(FMath::RadiansToDegrees(std::atan2(FVector::DotProduct(D, R), Ahead)));
    OutVertical = static_cast<float>(FMath::RadiansToDegrees(std::atan2(FVector::DotProduct(D, U), Ahead)));
}

// Gives the full horizontal field of view that keeps a box of the given half sizes around the
// point in a 16:9 frame. A 45 by 75 box 300 cm straight ahead needs 14 degrees vertically, which
// is 24 horizontally; that beats the 8.5 for its width, so the result is about 48. A point behind
// the camera gives more than 360, which RBLAutoZoomFov clamps to its maximum.
float RBLRequiredFov(const FVector& Camera, const FVector& ViewDirection, const FVector& Point, float HalfWidth,
                     float HalfHeight)
{
    const float D = 1.f / std::max(static_cast<float>(FVector::Dist(Point, Camera)), 50.f);
    float H = 0.f;
    float V = 0.f;
    RBLViewAngles(Camera, ViewDirection, Point, H, V);
    float Vertical = FMath::RadiansToDegrees(std::atan(D * HalfHeight)) + FMath::Abs(V);
    // Kept below 90 degrees, where the tangent used next would grow without limit and then turn
    // negative.
    Vertical = std::min(Vertical, 80.f);
    const float FromVertical =
        FMath::RadiansToDegrees(std::atan(std::tan(FMath::DegreesToRadians(Vertical)) * 1.7777778f));
    const float Horizontal = FMath::RadiansToDegrees(std::atan(D * HalfWidth)) + FMath::Abs(H);
    return 2.f * std::max(FromVertical, Horizontal);
}

float RBLAutoZoomFov(float ZoomMin, float ZoomMax, std::int32_t FollowMode, const FVector& Camera,
                     const FVector& LookTarget, const FVector& LeadPoint, const FVector& CenterPoint, float Gap)
{
    // A return of 0 means no automatic zoom, and ScoreCoverage then falls back to the fixed field
    // of view.
    if (!(ZoomMin > 0.f && ZoomMin < ZoomMax) || FollowMode == static_cast<std::int32_t>(ERBLFollowMode::HoldThisAim))
    {
        return 0.f;
    }
    const FVector View = LookTarget - Camera;
    float Needed = 0.f;
    if (FollowMode != static_cast<std::int32_t>(ERBLFollowMode::TheCast))
    {
        Needed = std::max(Needed, RBLRequiredFov(Camera, View, LeadPoint, 45.f, 75.f));
    }
    if (FollowMode != static_cast<std::int32_t>(ERBLFollowMode::TheLead))
    {
        // The box grows with the spread of the cast: a Gap of 100 gives half sizes of 210 by 145
        // cm. When both lead and centre are wanted, the wider need wins.
        Needed = std::max(Needed, RBLRequiredFov(Camera, View, CenterPoint, Gap + 110.f, Gap * 0.6f + 85.f));
    }
    // Leaves 8 percent of air, so a need of 48 becomes about 52 before the zoom limits apply.
    return FMath::Clamp(1.08f * Needed, ZoomMin, ZoomMax);
}

void RBLMakeDroneOrbit(const FRBLAutoEditAnalysis& A, std::int32_t Side, FRBLCameraSetup& Setup)
{
    const size_t Count = std::min(A.ActionCentre.size(), A.LeadPath.size());
    FVector Sum = FVector::ZeroVector;
    for (size_t I = 0; I < Count; ++I)
    {
        Sum += A.ActionCentre[I] - A.LeadPath[I];
    }
    FVector D = Count > 0 ? (Sum / static_cast<double>(Count)).GetSafeNormal2D() : FVector::ZeroVector;
    if (D.IsZero())
    {
        D = A.ActionForward.GetSafeNormal2D();
    }
    float RadiusSum = 0.f;
    for (const float R : A.FrameRadius)
    {
        RadiusSum += R;
    }
    const float MeanRadius = A.FrameRadius.empty() ? 0.f : RadiusSum / static_cast<float>(A.FrameRadius.size());
    // A mean frame radius of 200 gives an orbit of 480 cm and a height of 240.
    Setup.OrbitRadius = FMath::Clamp(1.1f * MeanRadius + 260.f, 340.f, 900.f);
    Setup.OrbitHeight = FMath::Clamp(0.5f * Setup.OrbitRadius, 170.f, 420.f);
    // Starts behind the lead as seen from the action, about 27 degrees round towards the chosen
    // side.
    const FVector Behind = -D + FVector(-D.Y, D.X, 0.0) * (0.5 * Side);
    Setup.OrbitPhase = static_cast<float>(FMath::RadiansToDegrees(std::atan2(Behind.Y, Behind.X)));
    // The sign makes the drone sweep along the chosen side instead of crossing behind the lead. A
    // 10 s take turns at 15 degrees per second, 150 in total; the limits of 5 and 16 hold for long
    // and short takes.
    Setup.OrbitSpeed = -static_cast<float>(Side) * FMath::Clamp(150.f / std::max(A.Duration, 1.f), 5.f, 16.f);
}

// Writes one position per FramePoint sample and returns the mean reach, or 0 with an empty path
// when there are no samples. The drone slides along the line from the look point to its ideal
// orbit point, so an obstacle pulls it inwards rather than off its bearing.
float RBLPlanDronePath(const FRBLAutoEditAnalysis& A, const FRBLCameraSetup& Setup, const FRBLPlacementTracer& Tracer,
                       std::vector<FVector>& OutPath)
{
    OutPath.clear();
    const size_t Count = A.FramePoint.size();
    if (Count == 0)
    {
        return 0.f;
    }
    const FVector Lo = Tracer.BoundsMin + FVector(BoundsMargin);
    const FVector Hi = Tracer.BoundsMax - FVector(BoundsMargin);
    std::vector<FVector> Looks(Count);
    std::vector<FVector> Orbits(Count);
    std::vector<float> Reach(Count);
    for (size_t I = 0; I < Count; ++I)
    {
        const FVector Lp = A.FramePoint[I] + FVector(0.0, 0.0, 50.0);
        const float Angle = Setup.OrbitPhase + RBLAutoSampleTime(static_cast<int32_t>(I)) * Setup.OrbitSpeed;
        const float Radians = FMath::DegreesToRadians(Angle);
        const FVector Q = A.FramePoint[I] + FVector(std::cos(Radians), std::sin(Radians), 0.0) * Setup.OrbitRadius +
                          FVector(0.0, 0.0, Setup.OrbitHeight);
        float F = ReachInside(Lp, Q, Lo, Hi);
        const float S = Tracer.Trace(Lp, Lp + (Q - Lp) * F);
        if (S < ClearSight)
        {
            // The trace covered just the part inside the bounds, so its share is scaled by F
            // first. The 45 cm gap is then taken off as a share of the whole line: 500 cm long, F
            // of 1 and a hit at 0.6 give 0.6 - 0.09 = 0.51.
            F = F * S - static_cast<float>(DroneWallGap / std::max((Q - Lp).Size(), 1.0));
        }
        Looks[I] = Lp;
        Orbits[I] = Q;
        // The floor of 0.15 keeps the drone from collapsing onto the point it looks at.
        Reach[I] = FMath::Clamp(F, 0.15f, 1.f);
    }
    std::vector<float> Eroded(Count);
    const int32_t Last = static_cast<int32_t>(Count) - 1;
    for (int32_t I = 0; I <= Last; ++I)
    {
        float Lowest = Reach[static_cast<size_t>(I)];
        // Takes the lowest reach within ten samples either way, so the drone draws in before a
        // tight place and stays in until after it. This must come before the smoothing, which
        // would otherwise average a short dip away and push the drone outwards there.
        for (int32_t K = std::max(I - 10, 0); K <= std::min(I + 10, Last); ++K)
        {
            Lowest = std::min(Lowest, Reach[static_cast<size_t>(K)]);
        }
        Eroded[static_cast<size_t>(I)] = Lowest;
    }
    RBLSmoothFloats(Eroded, 5, 2);
    OutPath.resize(Count);
    float Sum = 0.f;
    for (size_t I = 0; I < Count; ++I)
    {
        OutPath[I] = Looks[I] + (Orbits[I] - Looks[I]) * Eroded[I];
        Sum += Eroded[I];
    }
    return Sum / static_cast<float>(Count);
}

FVector FRBLPlanContext::CameraPosition(std::int32_t Camera, float Time) const
{
    // The index is not checked against Setups, so callers must pass a valid camera. A camera
    // without a path of at least two points stands still at its stored transform.
    const size_t K = static_cast<size_t>(Camera);
    if (K < DronePaths.size() && DronePaths[K].size() > 1)
    {
        return RBLSamplePathSmooth(DronePaths[K], Time);
    }
    return Plan.Setups[K].Transform.GetLocation();
}

// Averages visibility, framing and size over the stretch into a value from 0 to 1. A drone is
// judged along its path, which requires DronePaths to be filled first.
float FRBLPlanContext::ScoreCoverage(std::int32_t Camera, float From, float To) const
{
    const FRBLCameraSetup& Setup = Plan.Setups[static_cast<size_t>(Camera)];
    const FRBLAutoEditAnalysis& A = Analysis;
    // Two samples per second, at least 2 and at most 6: a stretch of 1.2 s gets 3, at 0.2, 0.6 and
    // 1.0 s.
    const int32_t Count = FMath::Clamp(FMath::CeilToInt(2.f * (To - From)), 2, 6);
    float Sum = 0.f;
    for (int32_t I = 0; I < Count; ++I)
    {
        const float T = From + (static_cast<float>(I) + 0.5f) / static_cast<float>(Count) * (To - From);
        const FVector P = CameraPosition(Camera, T);
        const FVector Ld = RBLSampleVectorTrack(A.LeadPath, T);
        const FVector C = RBLSampleVectorTrack(A.ActionCentre, T);
        const FVector F = RBLSampleVectorTrack(A.FramePoint, T);
        const float Gap = A.CentreGapAt(T);

        FVector Aim = IsDrone(Setup) ? F : Ld + (C - Ld) * Setup.FollowBlend;
        if (Setup.FollowMode == static_cast<std::int32_t>(ERBLFollowMode::TheLead))
        {
            Aim = Ld + FVector(0.0, 0.0, 16.0);
        }
        else if (Setup.FollowMode == static_cast<std::int32_t>(ERBLFollowMode::TheCast))
        {
            Aim = C;
        }
        float Fov = Setup.FieldOfView;
        if (IsAutoZoom(Setup))
        {
            const float Zoom = RBLAutoZoomFov(Setup.ZoomMinFov, Setup.ZoomMaxFov, Setup.FollowMode, P, Aim, Ld, C, Gap);
            Fov = Zoom > 0.f ? Zoom : Setup.FieldOfView;
        }
        const float HalfH = Fov * 0.5f;
        // Converts the horizontal half angle to the vertical one for 16:9. A Fov of 70 gives 35
        // across and about 21.5 up.
        const float HalfV = FMath::RadiansToDegrees(std::atan(std::tan(FMath::DegreesToRadians(HalfH)) * 0.5625f));
        const float TanV = std::tan(FMath::DegreesToRadians(HalfV));
        const auto InFrame = [&](const FVector& Point)
        {
            float H = 0.f;
            float V = 0.f;
            RBLViewAngles(P, Aim - P, Point, H, V);
            // Keeps a 5 percent margin, so a point right at the frame's edge counts as out.
            return FMath::Abs(H) <= 0.95f * HalfH && FMath::Abs(V) <= 0.95f * HalfV;
        };
        const float LeadDistance = static_cast<float>(FVector::Dist(P, Ld));
        const float ActionDistance = static_cast<float>(FVector::Dist(P, C));

        float LeadTerm = 1.f;
        if (Tracer.Trace(P, Ld) < ClearSight || !InFrame(Ld))
        {
            // Being hidden or out of frame costs the whole lead share, while being too small below
            // costs 70 percent of it.
            LeadTerm = 0.f;
        }
        else if (LeadDistance * TanV * 0.2f > 180.f)
        {
            LeadTerm = 0.3f;
        }
        float ActionTerm = 1.f;
        if (Tracer.Trace(P, C) < ClearSight)
        {
            ActionTerm = 0.f;
        }
        else if (Gap > 0.f && ActionDistance * TanV < Gap + 60.f)
        {
            ActionTerm = 0.3f;
        }
        else if (!InFrame(C))
        {
            ActionTerm = 0.f;
        }
        else if (ActionDistance * TanV * 0.2f > 180.f)
        {
            ActionTerm = 0.3f;
        }
        float R = RBLLeadWeight(Setup.ShotKind) * LeadTerm + RBLActionWeight(Setup.ShotKind) * ActionTerm;
        // This and the long lens penalty multiply, so a long lens within 70 cm of the action keeps
        // 0.12 of its score.
        if (std::min(LeadDistance, ActionDistance) < 70.f)
        {
            R *= 0.3f;
        }
        if (Setup.ShotKind == static_cast<std::uint8_t>(ERBLShotKind::LongLens) && ActionDistance < 260.f)
        {
            R *= 0.4f;
        }
        Sum += R;
    }
    return Sum / static_cast<float>(Count);
}

bool RBLPlanDefaultEdit(const FRBLAutoEditAnalysis& Analysis, const FRBLPlacementTracer& Tracer,
                        std::int32_t MaxCameras, FRBLEditPlan& Plan)
{
    // The caller's side survives the reset and is what remains in the otherwise empty plan after
    // an early return. Past that point the scores decide it.
    const std::int32_t Side = Plan.Side;
    Plan = FRBLEditPlan();
    Plan.Side = Side;
    if (!Analysis.IsValid() || MaxCameras < 1)
    {
        return false;
    }
    FRBLPlanContext C(Analysis, Tracer, Plan);
    C.End = std::max(Analysis.Duration, 0.1f);
    FindActionLine(C);

    std::vector<FRBLCameraSetup> Plus = BuildCandidateSetups(C, 1);
    std::vector<FRBLCameraSetup> Minus = BuildCandidateSetups(C, -1);
    // The minus side has to win by more than 0.01, so a tie goes to the plus side and the choice
    // stays stable.
    const bool bMinus = ScoreSide(C, Minus) > ScoreSide(C, Plus) + 0.01f;
    Plan.Side = bMinus ? -1 : 1;
    Plan.Setups = bMinus ? std::move(Minus) : std::move(Plus);
    if (Plan.Setups.empty())
    {
        AddMasterFallback(C);
    }
    AddDrone(C);
    if (Analysis.Subjects.size() > 3)
    {
        AddTopShot(C);
    }
    // MaxCameras is at least 1 here, so one setup always remains.
    Plan.RemoveSetups(MaxCameras);

    // Sized after the trim, so each path has the same index as its setup. Entries for other
    // cameras stay empty, which CameraPosition reads as standing still.
    C.DronePaths.assign(Plan.Setups.size(), {});
    for (size_t K = 0; K < Plan.Setups.size(); ++K)
    {
        if (IsDrone(Plan.Setups[K]))
        {
            RBLPlanDronePath(Analysis, Plan.Setups[K], Tracer, C.DronePaths[K]);
        }
    }
    return RBLPlanBeatsAndCuts(C);
}
