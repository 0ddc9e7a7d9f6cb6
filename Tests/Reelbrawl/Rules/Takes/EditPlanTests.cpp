// The default edit planner on hand-made takes: the action line and its side, the candidate shots,
// the drone, the lens rules, the kill groups, the slow motion and the beats.
#include "Takes/RBLAutoEditAnalysis.h"
#include "Takes/RBLEditPlan.h"
#include "Takes/RBLEditPlanContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
// The lead's eye, 137 cm above the floor at the origin. MakeTake puts it at every path sample, so
// expected camera places are written either as offsets from it or with its height added: 120 cm
// above it is Z 257.
const FVector LeadEye(0.0, 0.0, 137.0);

// The box reaches 1500 cm behind the lead and to either side, 2500 cm ahead and up to Z 900.
// TraceFraction and IsFree are left unassigned; a test that needs walls assigns them on its own
// copy.
FRBLPlacementTracer OpenSet()
{
    FRBLPlacementTracer Tracer;
    Tracer.BoundsMin = FVector(-1500.0, -1500.0, 15.0);
    Tracer.BoundsMax = FVector(2500.0, 1500.0, 900.0);
    return Tracer;
}

// A film of Seconds with the lead still at the origin and cast members standing at Where.
FRBLAutoEditAnalysis MakeTake(float Seconds, const std::vector<FVector>& Where)
{
    FRBLAutoEditAnalysis A;
    const size_t N = static_cast<size_t>(std::ceil(Seconds * 10.f)) + 1;
    A.LeadPath.assign(N, LeadEye);
    A.Duration = Seconds;
    // The film length is set 1.6 s shorter than the duration: a 6 s take has 4.4 s.
    A.FilmLength = Seconds - 1.6f;
    for (const FVector& At : Where)
    {
        FRBLAutoSubject S;
        // Where gives floor points; the pelvis goes 97 cm and the head 156 cm above them. Tests
        // that compute an action centre by hand use Z 127, which is 30 cm above this pelvis.
        S.Pelvis.assign(N, At + FVector(0.0, 0.0, 97.0));
        S.Head.assign(N, At + FVector(0.0, 0.0, 156.0));
        S.Visible.assign(N, 1);
        A.Subjects.push_back(S);
    }
    return A;
}

// Appends without sorting, so a test may add events out of time order before it calls
// RBLAnalyseTake. Point stays zero where the place of the event does not matter to the test.
void AddEvent(FRBLAutoEditAnalysis& A, ERBLAutoEventKind Kind, float Time, const FVector& Point = FVector::ZeroVector)
{
    FRBLAutoEvent Event;
    Event.Kind = static_cast<uint8_t>(Kind);
    Event.Time = Time;
    Event.Point = Point;
    A.Events.push_back(Event);
}

// Plans a take that has already been through RBLAnalyseTake. The default tracer is a temporary
// that lives until the calling expression ends, which is long enough because the plan is returned
// by value.
FRBLEditPlan Plan(const FRBLAutoEditAnalysis& A, int32_t MaxCameras = 10, const FRBLPlacementTracer& Tracer = OpenSet())
{
    FRBLEditPlan Out;
    Out.Side = 1;
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value. After a failure the caller still gets Out and goes on checking it.
    EXPECT_TRUE(RBLPlanDefaultEdit(A, Tracer, MaxCameras, Out));
    return Out;
}

// Setups store their kind as uint8_t, so the enum is cast before comparing. An empty plan has no
// shot of any kind.
bool HasShot(const FRBLEditPlan& Plan, ERBLShotKind Kind)
{
    return std::any_of(Plan.Setups.begin(), Plan.Setups.end(),
                       [Kind](const FRBLCameraSetup& S) { return S.ShotKind == static_cast<uint8_t>(Kind); });
}

// The analysed take with kills at the given times (each with its fall flag), nobody to assign them to.
FRBLAutoEditAnalysis TakeWithKills(float Seconds, const std::vector<std::pair<float, bool>>& Kills)
{
    FRBLAutoEditAnalysis A = MakeTake(Seconds, {FVector(600.0, -100.0, 0.0), FVector(650.0, 120.0, 0.0)});
    for (const auto& [Time, bFell] : Kills)
    {
        AddEvent(A, ERBLAutoEventKind::Kill, Time);
    }
    // The fall flags are written after the analysis, so the values the test asks for are the ones
    // the planner reads.
    RBLAnalyseTake(A);
    size_t Kill = 0;
    for (FRBLAutoEvent& Event : A.Events)
    {
        if (Event.Kind == static_cast<uint8_t>(ERBLAutoEventKind::Kill))
        {
            // The first kill in A.Events takes the first flag, the second the next, and so on.
            // Kills must therefore be listed in ascending time, and the analysis must leave as
            // many kill events as were added, or the index would run past the list.
            Event.bFell = Kills[Kill++].second;
        }
    }
    return A;
}

// Checks that the first cut is at 0 and that no shot is shorter than a second on screen. Lengths
// come from the plan's ShotScreenTime instead of a subtraction of film times, because slow motion
// stretches what the viewer sees.
void ExpectOneSecondShots(const FRBLEditPlan& P, float End)
{
    // Guards front() and back() below. A fatal failure here leaves this helper only; the calling
    // test carries on.
    ASSERT_FALSE(P.Cuts.empty());
    EXPECT_EQ(P.Cuts.front().Time, 0.f);
    for (size_t C = 1; C < P.Cuts.size(); ++C)
    {
        EXPECT_GE(P.ShotScreenTime(P.Cuts[C - 1].Time, P.Cuts[C].Time), 1.f) << C;
    }
    // The last shot has no following cut, so it is measured up to End, which callers pass as the
    // take's duration.
    EXPECT_GE(P.ShotScreenTime(P.Cuts.back().Time, End), 1.f);
}
} // namespace

TEST(EditPlanner, NothingToPlanWithoutATakeOrACamera)
{
    FRBLEditPlan Out;
    Out.Side = 1;
    // A leftover cut from an earlier plan: the failing call must clear it, while the side set
    // above must survive.
    Out.Cuts.push_back({1.f, 2});
    EXPECT_FALSE(RBLPlanDefaultEdit(FRBLAutoEditAnalysis(), OpenSet(), 10, Out));
    EXPECT_TRUE(Out.Cuts.empty() && Out.Setups.empty());
    EXPECT_EQ(Out.Side, 1);
    FRBLAutoEditAnalysis A = MakeTake(5.f, {FVector(500.0, 0.0, 0.0)});
    RBLAnalyseTake(A);
    // The take is analysed and has a subject, so the camera limit of 0 is what makes this call
    // fail.
    EXPECT_FALSE(RBLPlanDefaultEdit(A, OpenSet(), 0, Out));
    EXPECT_TRUE(Out.Setups.empty());
}

TEST(EditPlanner, ShortActionLinesHaveNoLongLensOrReverse)
{
    struct FCase
    {
        double Distance; // of the cast from the lead, cm
        bool bWide;
    };
    // One distance on each side of the limit: at 300 cm the long lens and the reverse are both
    // left out, at 700 cm both are planned. The other expectations hold for both distances.
    for (const FCase& Case : {FCase{300.0, false}, FCase{700.0, true}})
    {
        SCOPED_TRACE(Case.Distance);
        FRBLAutoEditAnalysis A = MakeTake(6.f, {FVector(Case.Distance, 0.0, 0.0)});
        RBLAnalyseTake(A);
        const FRBLEditPlan P = Plan(A);
        EXPECT_EQ(HasShot(P, ERBLShotKind::LongLens), Case.bWide);
        EXPECT_EQ(HasShot(P, ERBLShotKind::Reverse), Case.bWide);
        EXPECT_TRUE(HasShot(P, ERBLShotKind::Master));
        EXPECT_TRUE(HasShot(P, ERBLShotKind::Drone)) << "an open set has room for the drone's orbit";
        EXPECT_FALSE(HasShot(P, ERBLShotKind::TopShot)) << "a top shot only for more than three subjects";
        // A symmetric set without walls scores both sides alike: side +1.
        EXPECT_EQ(P.Side, 1);
    }
    // Four subjects, one more than the three that still get no top shot.
    FRBLAutoEditAnalysis Crowd = MakeTake(6.f, {FVector(600.0, -200.0, 0.0), FVector(600.0, 200.0, 0.0),
                                                FVector(700.0, 0.0, 0.0), FVector(800.0, 100.0, 0.0)});
    RBLAnalyseTake(Crowd);
    const FRBLEditPlan P = Plan(Crowd);
    ASSERT_TRUE(HasShot(P, ERBLShotKind::TopShot));
    for (const FRBLCameraSetup& Setup : P.Setups)
    {
        if (Setup.ShotKind == static_cast<uint8_t>(ERBLShotKind::TopShot))
        {
            // A loose lower bound: 137 + 190 = Z 327. The exact place of the top shot is checked
            // in TheSixShotsStandAndFilmAsTheirTableSays.
            EXPECT_GE(Setup.Transform.GetLocation().Z, LeadEye.Z + 380.0 * 0.5) << "high above the fight";
            EXPECT_EQ(Setup.FieldOfView, 70.f);
            EXPECT_EQ(Setup.PushIn, 0.01f);
        }
    }
}

TEST(EditPlanner, TheMasterStandsBehindTheLeadBesideTheActionLine)
{
    // The cast 700 cm straight ahead: the master backs 300 cm off the lead, 170 cm to the right
    // (side +1) and 120 cm up, and looks halfway to the action.
    FRBLAutoEditAnalysis A = MakeTake(6.f, {FVector(700.0, 0.0, 0.0)});
    RBLAnalyseTake(A);
    const FRBLEditPlan P = Plan(A);
    ASSERT_FALSE(P.Setups.empty());
    const FRBLCameraSetup& Master = P.Setups[0];
    EXPECT_EQ(Master.ShotKind, static_cast<uint8_t>(ERBLShotKind::Master));
    // The distance covers all three axes, so the 120 cm of height count too: the expected place is
    // (-300, 170, 257).
    EXPECT_LT(FVector::Dist(Master.Transform.GetLocation(), LeadEye + FVector(-300.0, 170.0, 120.0)), 1e-3);
    EXPECT_EQ(Master.ZoomMinFov, 38.f);
    EXPECT_EQ(Master.ZoomMaxFov, 88.f);
    EXPECT_EQ(Master.PushIn, 0.012f);

    // Lead and action less than 60 cm apart: the line follows the action forward axis (+Y here).
    FRBLAutoEditAnalysis Close = MakeTake(6.f, {FVector(0.0, 250.0, 0.0)});
    Close.ActionForward = FVector(0.0, 1.0, 0.0);
    RBLAnalyseTake(Close);
    // Overwritten after the analysis so that the planner sees a centre just 40 cm from the lead,
    // whatever was worked out from the subject standing 250 cm away.
    Close.ActionCentre.assign(Close.ActionCentre.size(), LeadEye + FVector(40.0, 0.0, 0.0));
    const FRBLEditPlan Q = Plan(Close);
    ASSERT_FALSE(Q.Setups.empty());
    EXPECT_EQ(Q.Setups[0].ShotKind, static_cast<uint8_t>(ERBLShotKind::Master));
    // With the line along +Y, 300 cm back is -Y and side +1 is -X, where it was +Y for a line
    // along +X. Dist2D leaves the height out of the comparison.
    EXPECT_LT(FVector::Dist2D(Q.Setups[0].Transform.GetLocation(), LeadEye + FVector(-170.0, -300.0, 0.0)), 1e-3);
}

TEST(EditPlanner, WithoutARoomForAnyShotTheMasterStandsIn)
{
    FRBLAutoEditAnalysis A = MakeTake(6.f, {FVector(700.0, 0.0, 0.0)});
    RBLAnalyseTake(A);
    FRBLPlacementTracer Walls = OpenSet();
    // No point in the set is free, so every candidate place is refused, yet the plan must still
    // succeed with a camera.
    Walls.IsFree = [](const FVector&) { return false; };
    const FRBLEditPlan P = Plan(A, 10, Walls);
    ASSERT_GE(P.Setups.size(), 1u);
    EXPECT_EQ(P.Setups[0].ShotKind, static_cast<uint8_t>(ERBLShotKind::Master));
    EXPECT_LT(FVector::Dist(P.Setups[0].Transform.GetLocation(), LeadEye + FVector(-150.0, 85.0, 45.0)), 1e-3);
}

TEST(EditPlanner, ADroneWithoutRoomToOrbitIsNotPlanned)
{
    FRBLAutoEditAnalysis A = MakeTake(8.f, {FVector(500.0, 0.0, 0.0)});
    RBLAnalyseTake(A);
    FRBLPlacementTracer Low = OpenSet();
    Low.BoundsMax.Z = 200.0; // a ceiling just over the lead's head
    EXPECT_FALSE(HasShot(Plan(A, 10, Low), ERBLShotKind::Drone));
    const FRBLEditPlan Open = Plan(A);
    ASSERT_TRUE(HasShot(Open, ERBLShotKind::Drone));
    // With a single subject there is no top shot, so the drone is the last setup. In a crowd the
    // top shot comes last and back() would pick that instead.
    const FRBLCameraSetup& Drone = Open.Setups.back();
    EXPECT_EQ(Drone.RigMode, 1);
    EXPECT_EQ(Drone.FieldOfView, 68.f);
    std::vector<FVector> Path;
    // The result is the share of the way out to the full orbit that the drone can fly. The path
    // holds one position per sample of the lead's path.
    EXPECT_GE(RBLPlanDronePath(A, Drone, OpenSet(), Path), 0.45f);
    ASSERT_EQ(Path.size(), A.LeadPath.size());
    EXPECT_LT(FVector::Dist(Drone.Transform.GetLocation(), Path.front()), 1e-6) << "it starts on its path";

    // A wall halfway out stops the drone 45 cm short of it; never closer than 15 % of the way.
    std::vector<FVector> Walled;
    FRBLPlacementTracer Halfway = OpenSet();
    Halfway.TraceFraction = [](const FVector&, const FVector&) { return 0.5f; };
    const float Reach = RBLPlanDronePath(A, Drone, Halfway, Walled);
    // The way out starts 50 cm above the framing point, so its length has the orbit radius as one
    // leg and the orbit height less 50 as the other. A radius of 606.5 and a height of 303.25
    // would give about 657 cm, and the 45 cm margin would then cost about 0.07 of the way.
    const float Orbit = static_cast<float>(std::hypot(Drone.OrbitRadius, Drone.OrbitHeight - 50.f));
    EXPECT_NEAR(Reach, 0.5f - 45.f / Orbit, 1e-4f);
    FRBLPlacementTracer Blocked = OpenSet();
    Blocked.TraceFraction = [](const FVector&, const FVector&) { return 0.f; };
    // With the wall at the very start, 0 less the margin would be negative, so the lower limit of
    // 0.15 decides.
    EXPECT_NEAR(RBLPlanDronePath(A, Drone, Blocked, Walled), 0.15f, 1e-5f);
}

TEST(EditPlanner, DroneOrbitsCircleBehindTheLeadTowardTheSide)
{
    // The action 450 cm ahead of the lead (+X), the framing radius 315 cm, a 20 s film.
    FRBLAutoEditAnalysis A = MakeTake(20.f, {});
    RBLAnalyseTake(A);
    struct FCase
    {
        int32_t Side;
        float Phase;
        float Speed;
    };
    // 153.43 degrees is 26.57 short of straight behind: two parts back for one part to the side.
    // The speed has the opposite sign to the phase. At 7.5 degrees a second the 20 s take covers
    // 150 degrees, from 153.4 down to 3.4, so the drone stays on its own side of the action line.
    for (const FCase& Case : {FCase{1, 153.43495f, -7.5f}, FCase{-1, -153.43495f, 7.5f}})
    {
        FRBLCameraSetup Drone;
        RBLMakeDroneOrbit(A, Case.Side, Drone);
        // 1.1 x 315 + 260 = 606.5 cm, and the height is half of that, 303.25 cm.
        EXPECT_FLOAT_EQ(Drone.OrbitRadius, 1.1f * 315.f + 260.f);
        EXPECT_FLOAT_EQ(Drone.OrbitHeight, 0.5f * Drone.OrbitRadius);
        EXPECT_NEAR(Drone.OrbitPhase, Case.Phase, 1e-3f) << Case.Side;
        EXPECT_FLOAT_EQ(Drone.OrbitSpeed, Case.Speed);
    }
    // Short films orbit at most 16 degrees a second; the radius and height stay in their ranges.
    FRBLAutoEditAnalysis Short = MakeTake(2.f, {FVector(2000.0, 0.0, 0.0)});
    RBLAnalyseTake(Short);
    FRBLCameraSetup Drone;
    RBLMakeDroneOrbit(Short, 1, Drone);
    // Covering the same 150 degrees in 2 s would take 75 degrees a second, so the limit of 16
    // applies.
    EXPECT_FLOAT_EQ(Drone.OrbitSpeed, -16.f);
    EXPECT_FLOAT_EQ(Drone.OrbitRadius, 900.f);
    // Half the radius of 900 would be 450 cm; the height has its own upper limit of 420.
    EXPECT_FLOAT_EQ(Drone.OrbitHeight, 420.f);
}

TEST(EditPlanner, LensAnglesFrameWhatTheCameraMustShow)
{
    const FVector Camera = FVector::ZeroVector;
    const FVector Ahead(1.0, 0.0, 0.0);
    struct FAngleCase
    {
        FVector Point;
        float Horizontal;
        float Vertical;
    };
    // Horizontal angles are signed, with +Y positive here. The vertical angle is taken against the
    // distance straight ahead, not the distance over the ground: 100 up at 100 ahead is 45 degrees
    // even with the point 100 to the side, where the ground distance of 141 would give about 35.
    const FAngleCase Angles[] = {
        {FVector(100.0, 100.0, 0.0), 45.f, 0.f},
        {FVector(100.0, -100.0, 100.0), -45.f, 45.f},
        {FVector(-100.0, 0.0, 0.0), 180.f, 180.f}, // behind
        {FVector(0.5, 50.0, 0.0), 180.f, 180.f},   // less than 1 cm ahead
    };
    for (const FAngleCase& Case : Angles)
    {
        float H = 0.f;
        float V = 0.f;
        RBLViewAngles(Camera, Ahead, Case.Point, H, V);
        EXPECT_NEAR(H, Case.Horizontal, 1e-4f) << Case.Point.Y;
        EXPECT_NEAR(V, Case.Vertical, 1e-4f) << Case.Point.Z;
    }
    // Framing 100 cm either side at 1000 cm needs 2 x atan(0.1); a tall box needs the vertical
    // angle turned into a 16:9 horizontal one.
    EXPECT_NEAR(RBLRequiredFov(Camera, Ahead, FVector(1000.0, 0.0, 0.0), 100.f, 10.f), 11.421186f, 1e-4f);
    const float Tall = RBLRequiredFov(Camera, Ahead, FVector(1000.0, 0.0, 0.0), 10.f, 100.f);
    // The half height of 100 cm at 1000 cm is scaled by 16/9 before the arctangent, giving about
    // 20.2 degrees. The half width of 10 cm alone would need about 1.1, so the height decides.
    EXPECT_NEAR(Tall, 2.f * std::atan(0.1f * 1.7777778f) * 57.29578f, 1e-3f);
    // Nearer than 50 cm counts as 50 cm.
    EXPECT_NEAR(RBLRequiredFov(Camera, Ahead, FVector(10.0, 0.0, 0.0), 5.f, 0.5f), 11.421186f, 1e-4f);

    // AUTO ZOOM: off without a range or when holding the aim, and kept inside its range.
    const FVector Lead(500.0, 0.0, 0.0);
    const FVector Center(800.0, 0.0, 0.0);
    // The arguments are the zoom range, the follow mode, the camera, the point it looks at, the
    // lead, the action centre and the group's gap. A result of 0 means AUTO ZOOM is off, so
    // callers must not use it as an angle.
    EXPECT_EQ(RBLAutoZoomFov(0.f, 0.f, 0, Camera, Lead, Lead, Center, 50.f), 0.f);
    EXPECT_EQ(RBLAutoZoomFov(40.f, 30.f, 0, Camera, Lead, Lead, Center, 50.f), 0.f);
    // The range is valid here; follow mode 3, which holds the aim, is what turns the zoom off.
    EXPECT_EQ(RBLAutoZoomFov(10.f, 90.f, 3, Camera, Lead, Lead, Center, 50.f), 0.f);
    // Framing the lead at 500 cm asks for about 32 degrees: 75 x 16/9 over 500 gives 29.9, times
    // the 1.08 margin. That lies below the 60 of this range and above the 8 of the next, so each
    // call returns a limit.
    EXPECT_EQ(RBLAutoZoomFov(60.f, 90.f, 0, Camera, Lead, Lead, Center, 50.f), 60.f) << "never tighter than its range";
    EXPECT_EQ(RBLAutoZoomFov(5.f, 8.f, 0, Camera, Lead, Lead, Center, 50.f), 8.f) << "never wider than its range";
    // Following the lead frames him alone (45 x 75 cm); the cast frames the group (gap + 110).
    const float LeadOnly = RBLAutoZoomFov(1.f, 170.f, 1, Camera, Lead, Lead, Center, 50.f);
    EXPECT_NEAR(LeadOnly, 1.08f * RBLRequiredFov(Camera, Lead, Lead, 45.f, 75.f), 1e-4f);
    const float CastOnly = RBLAutoZoomFov(1.f, 170.f, 2, Camera, Center, Lead, Center, 50.f);
    EXPECT_NEAR(CastOnly, 1.08f * RBLRequiredFov(Camera, Center, Center, 160.f, 115.f), 1e-4f);
    const float Both = RBLAutoZoomFov(1.f, 170.f, 0, Camera, Lead, Lead, Center, 50.f);
    // Mode 0 must show the lead and the group together, so with the same aim it can never be
    // tighter than the lens for the lead alone.
    EXPECT_GE(Both, LeadOnly);
}

TEST(EditBeats, KillsWithin09SecondsShareOneShotAndTheLastGroupIsSlowed)
{
    struct FCase
    {
        const char* Name;
        std::vector<std::pair<float, bool>> Kills;
        float RampStart;
        float RampEnd;
    };
    // The ramp runs from 0.12 s before the group to 0.42 s after its last kill: 4 gives 3.88 to
    // 4.42. It lasts at most 0.99 s and gives way at its start, so kills at 4 and 4.8 end at 5.22
    // and start at 5.22 - 0.99 = 4.23. Both ends are held inside the take: 0.05 - 0.12 becomes 0
    // and 9.9 + 0.42 becomes 10.
    const FCase Cases[] = {
        {"one kill", {{4.f, false}}, 3.88f, 4.42f},
        {"two kills 0.8 s apart: one group", {{4.f, false}, {4.8f, false}}, 4.23f, 5.22f},
        {"a group of 0.9 s", {{4.f, false}, {4.9f, false}}, 4.33f, 5.32f},
        {"two kills 0.95 s apart: two groups", {{4.f, false}, {4.95f, false}}, 4.83f, 5.37f},
        {"a kill at the start", {{0.05f, false}}, 0.f, 0.47f},
        {"a kill at the end", {{9.9f, false}}, 9.78f, 10.f},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        const FRBLAutoEditAnalysis A = TakeWithKills(10.f, Case.Kills);
        const FRBLEditPlan P = Plan(A);
        // One ramp even for the case with two groups: neither kill fell and there are fewer than
        // three groups, so the earlier one gets no slow motion.
        ASSERT_EQ(P.Ramps.size(), 1u);
        EXPECT_NEAR(P.Ramps[0].Start, Case.RampStart, 1e-5f);
        EXPECT_NEAR(P.Ramps[0].End, Case.RampEnd, 1e-5f);
        EXPECT_EQ(P.Ramps[0].Speed, 0.25f);
        std::string Broken;
        EXPECT_TRUE(RBLCheckEdit(A, P, Broken)) << Broken;
        // The late kill is the hard case: its ramp covers 0.22 s of film, which at quarter speed
        // is 0.88 s on screen and not yet a full shot.
        ExpectOneSecondShots(P, A.Duration);
    }
}

TEST(EditBeats, EarlierFallsGetHalfSpeedWellApartAndAtMostThreeRampsInAll)
{
    // Fallen groups at 3, 4.5, 8, 13 and 18 s, then the last kill at 24 s. The one at 4.5 s comes
    // within 2.5 s of the one at 3 s; the one at 18 s would be a fourth ramp.
    const FRBLAutoEditAnalysis A =
        TakeWithKills(28.f, {{3.f, true}, {4.5f, true}, {8.f, true}, {13.f, true}, {18.f, true}, {24.f, false}});
    const FRBLEditPlan P = Plan(A);
    // The groups at 3 s and 8 s and the last kill fill the three places, so neither 13 s nor 18 s
    // gets a ramp.
    ASSERT_EQ(P.Ramps.size(), 3u);
    // Ramps on earlier groups are shorter and milder than the last one: 0.08 s before the kill to
    // 0.32 s after it, at half speed.
    EXPECT_NEAR(P.Ramps[0].Start, 2.92f, 1e-5f);
    EXPECT_NEAR(P.Ramps[0].End, 3.32f, 1e-5f);
    EXPECT_EQ(P.Ramps[0].Speed, 0.5f);
    EXPECT_NEAR(P.Ramps[1].Start, 7.92f, 1e-5f);
    EXPECT_EQ(P.Ramps[1].Speed, 0.5f);
    EXPECT_NEAR(P.Ramps[2].Start, 23.88f, 1e-5f);
    EXPECT_EQ(P.Ramps[2].Speed, 0.25f);
    // Three groups or more: the first gets slow motion even without a fall.
    const FRBLEditPlan Q = Plan(TakeWithKills(20.f, {{3.f, false}, {8.f, false}, {14.f, false}}));
    // The first group at 3 s and the last at 14 s; the middle one did not fall and gets nothing.
    ASSERT_EQ(Q.Ramps.size(), 2u);
    EXPECT_NEAR(Q.Ramps[0].Start, 2.92f, 1e-5f);
    // Two groups without a fall are below the three needed, so the last kill alone is slowed.
    const FRBLEditPlan Two = Plan(TakeWithKills(20.f, {{3.f, false}, {14.f, false}}));
    EXPECT_EQ(Two.Ramps.size(), 1u);
}

TEST(EditBeats, AnEarlyFirstEventOpensOnTheGeography)
{
    FRBLAutoEditAnalysis Early = MakeTake(12.f, {FVector(600.0, -100.0, 0.0), FVector(650.0, 120.0, 0.0)});
    // Shots at 0.2, 1.7 and so on up to 9.2 s: the first comes almost at once, and none of them is
    // a kill.
    for (float T = 0.2f; T < 10.f; T += 1.5f)
    {
        AddEvent(Early, ERBLAutoEventKind::Shot, T);
    }
    RBLAnalyseTake(Early);
    const FRBLEditPlan P = Plan(Early);
    ASSERT_FALSE(P.Shots.empty());
    EXPECT_EQ(P.Shots.front().Label, "geography");
    EXPECT_TRUE(P.Ramps.empty()) << "no kills, no slow motion";
    EXPECT_GE(P.Cuts.size(), 3u) << "coverage beats cut a long take without kills";
    ExpectOneSecondShots(P, Early.Duration);

    FRBLAutoEditAnalysis Late = MakeTake(12.f, {FVector(600.0, -100.0, 0.0), FVector(650.0, 120.0, 0.0)});
    AddEvent(Late, ERBLAutoEventKind::Shot, 6.f);
    RBLAnalyseTake(Late);
    const FRBLEditPlan Q = Plan(Late);
    // With the first event at 6 s there is time for an ordinary opening, so the label differs from
    // the early take's.
    EXPECT_EQ(Q.Shots.front().Label, "establish");
}

TEST(EditBeats, ABusyTakeKeepsEveryRuleAndOneCameraCutsOnce)
{
    FRBLAutoEditAnalysis A = MakeTake(30.f, {FVector(500.0, -250.0, 0.0), FVector(650.0, 0.0, 0.0),
                                             FVector(700.0, 250.0, 0.0), FVector(900.0, 100.0, 0.0)});
    // Shots every 0.7 s, closer together than the one second a shot must last on screen, so the
    // planner cannot simply cut on each event.
    for (float T = 1.5f; T < 27.f; T += 0.7f)
    {
        AddEvent(A, ERBLAutoEventKind::Shot, T);
    }
    AddEvent(A, ERBLAutoEventKind::Punch, 6.1f);
    AddEvent(A, ERBLAutoEventKind::Takedown, 9.4f);
    // The kills are added after the shots and so out of time order. Those at 5 and 5.6 s are 0.6 s
    // apart and form one group; 12 and 21 s stand alone, which makes three groups.
    AddEvent(A, ERBLAutoEventKind::Kill, 5.f, FVector(1.0, -0.5, 0.0));
    AddEvent(A, ERBLAutoEventKind::Kill, 5.6f, FVector(1.0, 0.0, 0.0));
    AddEvent(A, ERBLAutoEventKind::Kill, 12.f, FVector(1.0, 0.4, 0.0));
    AddEvent(A, ERBLAutoEventKind::Kill, 21.f, FVector(1.0, 0.1, 0.0));
    RBLAnalyseTake(A);
    const FRBLEditPlan P = Plan(A);
    ASSERT_GE(P.Setups.size(), 4u);
    std::string Broken;
    EXPECT_TRUE(RBLCheckEdit(A, P, Broken)) << Broken;
    ExpectOneSecondShots(P, A.Duration);
    EXPECT_EQ(P.Shots.size(), P.Cuts.size());
    // Shots and cuts describe the same edit: entry S has the same start and camera in both lists,
    // and each shot ends exactly where the next begins, the last at the end of the take, without
    // gaps or overlaps.
    for (size_t S = 0; S < P.Shots.size(); ++S)
    {
        EXPECT_EQ(P.Shots[S].Start, P.Cuts[S].Time);
        EXPECT_EQ(P.Shots[S].Camera, P.Cuts[S].Camera);
        EXPECT_EQ(P.Shots[S].End, S + 1 < P.Shots.size() ? P.Shots[S + 1].Start : A.Duration);
    }

    // With one camera every beat chooses it: one cut at 0.
    const FRBLEditPlan One = Plan(A, 1);
    ASSERT_EQ(One.Setups.size(), 1u);
    // Neighbouring beats that choose the same camera must merge, otherwise there would be cuts
    // from camera 0 to itself.
    ASSERT_EQ(One.Cuts.size(), 1u);
    EXPECT_EQ(One.Cuts[0].Time, 0.f);
    EXPECT_EQ(One.Cuts[0].Camera, 0);
    ASSERT_EQ(One.Shots.size(), 1u);
    EXPECT_EQ(One.Shots[0].End, A.Duration);
}

TEST(EditCuts, TheCutInForceIsTheLatestAtOrBeforeTheTime)
{
    // The list is out of time order on purpose, and each camera number equals its place in the
    // list. At 2 s the answer is entry 2 (1 s), although an entry for 3 s stands before it, so the
    // search cannot stop at the first later time.
    const std::vector<FRBLFilmCut> Cuts{{0.f, 0}, {3.f, 1}, {1.f, 2}, {3.f, 3}};
    // Before the first cut, as with an empty list below, no cut is in force and the result is -1.
    EXPECT_EQ(RBLFindCutAt(Cuts, -0.5f), -1);
    EXPECT_EQ(RBLFindCutAt(Cuts, 0.f), 0);
    EXPECT_EQ(RBLFindCutAt(Cuts, 2.f), 2);
    EXPECT_EQ(RBLFindCutAt(Cuts, 3.f), 3) << "the later of equal times";
    EXPECT_EQ(RBLFindCutAt({}, 1.f), -1);
    std::vector<FRBLFilmCut> Sorted = Cuts;
    // The order becomes 0, 1, 3, 3 s with cameras 0, 2, 1, 3. The sort has to be stable: the later
    // of two equal times is the one in force, so swapping them would change the camera shown from
    // 3 s on.
    RBLSortCuts(Sorted);
    EXPECT_EQ(Sorted[1].Camera, 2);
    EXPECT_EQ(Sorted[2].Camera, 1) << "equal times keep their order";
    EXPECT_EQ(Sorted[3].Camera, 3);
}

namespace
{
struct FShotRow
{
    ERBLShotKind Kind;
    // Where the camera stands, in the set's coordinates and not relative to the lead.
    FVector At;
    // The point the camera faces, not a direction; ExpectShots turns it into one by subtracting
    // At.
    FVector Look;
    // 0 aims between lead and action, 1 follows the lead, 2 the action.
    int32_t Follow;
    // How far from lead to action the aim lies: 0 on the lead, 0.5 halfway, 1 on the action.
    float Blend;
    float Fov;
    // Zero in both ends of the range means the shot has no AUTO ZOOM and keeps Fov.
    float ZoomMin;
    float ZoomMax;
    float Shake;
    float PushIn;
};

// Compares row K with setup K, so rows must be listed in the plan's order. Setups beyond the last
// row are allowed and left to the caller, as with the drone that follows the six fixed shots.
void ExpectShots(const FRBLEditPlan& P, const std::vector<FShotRow>& Rows)
{
    ASSERT_GE(P.Setups.size(), Rows.size());
    for (size_t K = 0; K < Rows.size(); ++K)
    {
        const FShotRow& Row = Rows[K];
        const FRBLCameraSetup& S = P.Setups[K];
        SCOPED_TRACE(static_cast<int>(Row.Kind));
        EXPECT_EQ(S.ShotKind, static_cast<uint8_t>(Row.Kind));
        EXPECT_LT(FVector::Dist(S.Transform.GetLocation(), Row.At), 1e-3);
        // A camera looks along its local +X, so rotating that axis gives its view direction; roll
        // is not checked.
        const FVector Forward = S.Transform.GetRotation().RotateVector(FVector(1.0, 0.0, 0.0));
        EXPECT_LT(FVector::Dist(Forward, (Row.Look - Row.At).GetSafeNormal()), 1e-6) << "it looks at its target";
        EXPECT_EQ(S.RigMode, 0);
        EXPECT_EQ(S.FollowMode, Row.Follow);
        EXPECT_EQ(S.FollowBlend, Row.Blend);
        EXPECT_EQ(S.FieldOfView, Row.Fov);
        EXPECT_EQ(S.ZoomMinFov, Row.ZoomMin);
        EXPECT_EQ(S.ZoomMaxFov, Row.ZoomMax);
        EXPECT_EQ(S.ShakeAmount, Row.Shake);
        EXPECT_EQ(S.PushIn, Row.PushIn);
    }
}
} // namespace

TEST(EditPlanner, TheSixShotsStandAndFilmAsTheirTableSays)
{
    // The cast 700 cm ahead: the action line runs along +X, side +1 is +Y, T is the centre 10 cm up.
    FRBLAutoEditAnalysis Far = MakeTake(6.f, {FVector(700.0, 0.0, 0.0)});
    RBLAnalyseTake(Far);
    const FVector Lm = LeadEye;
    // The action centre lies at Z 127; the 10 cm added bring the aim to 137, level with the lead's
    // eye.
    const FVector T(700.0, 0.0, 137.0);
    const FVector Mid = Lm + (T - Lm) * 0.5;
    const FRBLEditPlan P = Plan(Far);
    // Heights are offsets from the eye at 137: the master is 120 above it, the hero 42 below. The
    // hero stands 210 cm ahead although 0.45 x 700 is 315, so that distance has an upper limit.
    // The aim follows the blend: 0.85 of the way to T for the shoulder shot, 0.25 for the reverse,
    // which stands 230 cm beyond the action looking back.
    ExpectShots(P,
                {
                    {ERBLShotKind::Master, FVector(-300.0, 170.0, 257.0), Mid, 0, 0.5f, 62.f, 38.f, 88.f, 0.f, 0.012f},
                    {ERBLShotKind::OverTheShoulder, FVector(-118.0, 50.0, 161.0), Lm + (T - Lm) * 0.85f, 0, 0.85f, 56.f,
                     0.f, 0.f, 0.35f, 0.f},
                    {ERBLShotKind::Hero, FVector(210.0, 100.0, 95.0), Lm + FVector(0.0, 0.0, 16.0), 1, 0.f, 44.f, 0.f,
                     0.f, 0.2f, 0.02f},
                    {ERBLShotKind::Profile, FVector(350.0, 420.0, 125.0), Mid, 0, 0.5f, 60.f, 34.f, 90.f, 0.f, 0.01f},
                    {ERBLShotKind::LongLens, FVector(-45.0, 150.0, 151.0), T, 2, 1.f, 26.f, 5.f, 38.f, 0.25f, 0.f},
                    {ERBLShotKind::Reverse, FVector(930.0, 150.0, 182.0), Lm + (T - Lm) * 0.25f, 0, 0.25f, 55.f, 30.f,
                     70.f, 0.f, 0.012f},
                });
    // The six fixed shots and the drone; one subject is too few for a top shot.
    ASSERT_EQ(P.Setups.size(), 7u);
    const FRBLCameraSetup& Drone = P.Setups[6];
    EXPECT_EQ(Drone.ShotKind, static_cast<uint8_t>(ERBLShotKind::Drone));
    EXPECT_EQ(Drone.RigMode, 1);
    EXPECT_EQ(Drone.FollowMode, 0);
    EXPECT_EQ(Drone.FollowBlend, 0.5f);
    EXPECT_EQ(Drone.ZoomMinFov, 45.f);
    EXPECT_EQ(Drone.ZoomMaxFov, 85.f);

    // 400 cm: the hero stands 0.45 x 400 ahead, the profile 200 ahead and 260 out.
    FRBLAutoEditAnalysis Near = MakeTake(6.f, {FVector(400.0, 0.0, 0.0)});
    RBLAnalyseTake(Near);
    const FRBLEditPlan Q = Plan(Near);
    ASSERT_GE(Q.Setups.size(), 4u);
    EXPECT_LT(FVector::Dist(Q.Setups[2].Transform.GetLocation(), FVector(180.0, 100.0, 95.0)), 1e-3);
    EXPECT_LT(FVector::Dist(Q.Setups[3].Transform.GetLocation(), FVector(200.0, 260.0, 125.0)), 1e-3);

    // The line's length counts at least 220 and at most 2600 cm (seen in the profile's place).
    FRBLAutoEditAnalysis Short = MakeTake(6.f, {FVector(150.0, 0.0, 0.0)});
    RBLAnalyseTake(Short);
    const FRBLEditPlan S = Plan(Short);
    ASSERT_TRUE(HasShot(S, ERBLShotKind::Profile));
    // The profile is looked up by its kind, so its place in this plan does not matter.
    for (const FRBLCameraSetup& Setup : S.Setups)
    {
        if (Setup.ShotKind == static_cast<uint8_t>(ERBLShotKind::Profile))
        {
            // The 150 cm line counts as 220, so half of it is 110. The distance to the side is
            // 260, the same as for the 400 cm line above.
            EXPECT_LT(FVector::Dist(Setup.Transform.GetLocation(), FVector(110.0, 260.0, 125.0)), 1e-3);
        }
    }
    FRBLAutoEditAnalysis Long = MakeTake(6.f, {FVector(3000.0, 0.0, 0.0)});
    RBLAnalyseTake(Long);
    FRBLPlacementTracer Wide = OpenSet();
    // The cast at 3000 cm would lie outside the open set, which ends at 2500.
    Wide.BoundsMax.X = 5000.0;
    const FRBLEditPlan L = Plan(Long, 10, Wide);
    ASSERT_GE(L.Setups.size(), 4u);
    // Half of the 2600 cm limit is 1300; half of the real distance would have been 1500.
    EXPECT_LT(FVector::Dist(L.Setups[3].Transform.GetLocation(), FVector(1300.0, 700.0, 125.0)), 1e-3);

    // A crowd gets a top shot over the middle of the line, 60 cm back, at most 720 cm up.
    FRBLAutoEditAnalysis Crowd = MakeTake(6.f, {FVector(600.0, -200.0, 0.0), FVector(600.0, 200.0, 0.0),
                                                FVector(700.0, 0.0, 0.0), FVector(800.0, 100.0, 0.0)});
    RBLAnalyseTake(Crowd);
    const FRBLEditPlan C = Plan(Crowd);
    // The mean of the four subjects: (600 + 600 + 700 + 800) / 4 = 675 and (-200 + 200 + 0 + 100)
    // / 4 = 25, at the centre height of 127.
    const FVector Cw(675.0, 25.0, 127.0);
    const FVector Axis = (Cw - Lm).GetSafeNormal2D();
    // The middle of the line is at Z 132, so 720 more gives 852, still under the ceiling of 900.
    const FVector Top = (Cw + Lm) * 0.5 - Axis * 60.0 + FVector(0.0, 0.0, 720.0);
    ASSERT_TRUE(HasShot(C, ERBLShotKind::TopShot));
    EXPECT_LT(FVector::Dist(C.Setups.back().Transform.GetLocation(), Top), 1e-3);
    EXPECT_EQ(C.Setups.back().ZoomMinFov, 45.f);
    EXPECT_EQ(C.Setups.back().ZoomMaxFov, 85.f);
}

TEST(EditPlanner, ASpotTooNearTheCastMovesInUntilItIsClear)
{
    // Someone standing where the master would go (seen at a sample that is a multiple of four)
    // sends it in to 62 % of its way; seen only at sample 5, or never, it stays where it is.
    struct FCase
    {
        const char* Name;
        size_t SeenAt; // SIZE_MAX: never
        double Share;
    };
    const FVector Master(-300.0, 170.0, 120.0); // off the lead's eye
    for (const FCase& Case :
         {FCase{"seen at sample 8", 8, 0.62}, FCase{"seen at sample 5", 5, 1.0}, FCase{"never seen", SIZE_MAX, 1.0}})
    {
        // MakeTake adds 97 cm to get the pelvis, so subtracting it here puts the second subject's
        // pelvis exactly on the master's place.
        FRBLAutoEditAnalysis A = MakeTake(6.f, {FVector(700.0, 0.0, 0.0), LeadEye + Master - FVector(0.0, 0.0, 97.0)});
        A.Subjects[1].Visible.assign(A.Subjects[1].Visible.size(), 0);
        if (Case.SeenAt != SIZE_MAX)
        {
            // Visible in this one sample only. Sample 8 is among those checked at every fourth
            // step, sample 5 falls between them and goes unnoticed.
            A.Subjects[1].Visible[Case.SeenAt] = 1;
        }
        RBLAnalyseTake(A);
        const FRBLEditPlan P = Plan(A);
        ASSERT_FALSE(P.Setups.empty());
        EXPECT_EQ(P.Setups[0].ShotKind, static_cast<uint8_t>(ERBLShotKind::Master));
        // Only the horizontal offset shrinks: 0.62 gives (-186, 105.4), while the height stays
        // 120.
        const FVector Expected = LeadEye + FVector(-300.0 * Case.Share, 170.0 * Case.Share, 120.0);
        // The two possible places are about 131 cm apart (0.38 x 345), so a tolerance of 30 cm
        // still tells them apart.
        EXPECT_LT(FVector::Dist(P.Setups[0].Transform.GetLocation(), Expected), 30.0) << Case.Name;
    }
}

TEST(EditPlanner, VisibilityWeightsByShotKind)
{
    // Indexed by the numeric value of the shot kind, so a change to the order of ERBLShotKind must
    // be matched here. Lead and action weights add up to 1.
    const float Lead[9] = {0.5f, 0.5f, 0.2f, 1.f, 0.5f, 0.f, 0.65f, 0.5f, 0.5f};
    for (uint8_t Kind = 0; Kind < 9; ++Kind)
    {
        EXPECT_EQ(RBLLeadWeight(Kind), Lead[Kind]) << static_cast<int>(Kind);
        EXPECT_FLOAT_EQ(RBLActionWeight(Kind), 1.f - Lead[Kind]) << static_cast<int>(Kind);
    }
    // Values beyond the last kind are accepted and weigh lead and action equally.
    EXPECT_EQ(RBLLeadWeight(9), 0.5f);
    EXPECT_EQ(RBLActionWeight(200), 0.5f);
}

TEST(EditPlanner, CoverageJudgesSightSizeFitAndDistance)
{
    // The lead at the origin, the action 500 cm ahead; one camera judged from 1 s to 2 s.
    FRBLAutoEditAnalysis A = MakeTake(5.f, {});
    RBLAnalyseTake(A);
    // Set after the analysis, so the positions are exact. The framing point is the midpoint
    // between the lead's eye and this action centre.
    A.ActionCentre.assign(A.LeadPath.size(), FVector(500.0, 0.0, 127.0));
    A.FramePoint.assign(A.LeadPath.size(), FVector(250.0, 0.0, 132.0));
    const FVector Ld = LeadEye;
    const FVector C(500.0, 0.0, 127.0);
    struct FCase
    {
        const char* Name;
        ERBLShotKind Kind;
        FVector At;
        int32_t Follow;
        float Fov;
        float Gap;
        int Blocked; // 0 nothing, 1 the lead, 2 the action
        float Coverage;
        float ZoomMin = 0.f;
        float ZoomMax = 0.f;
    };
    // The score adds the weights of what is seen clearly; something too small keeps 0.3 of its
    // weight. With the master's 0.5 each, 2500 cm to the lead is still clear but 3000 to the
    // action is not: 0.5 + 0.5 x 0.3 = 0.65. From the side, lead and action lie atan(250 / 600) =
    // 22.6 degrees off the aim, outside the 20 of a 40 degree lens and inside the 25 of a 50
    // degree one.
    const FCase Cases[] = {
        {"both in view", ERBLShotKind::Master, FVector(-400.0, 0.0, 137.0), 0, 62.f, 0.f, 0, 1.f},
        {"the lead hidden", ERBLShotKind::Master, FVector(-400.0, 0.0, 137.0), 0, 62.f, 0.f, 1, 0.5f},
        {"the action hidden", ERBLShotKind::OverTheShoulder, FVector(-400.0, 0.0, 137.0), 0, 62.f, 0.f, 2, 0.2f},
        {"both too small", ERBLShotKind::Master, FVector(-2800.0, 0.0, 137.0), 0, 62.f, 0.f, 0, 0.3f},
        {"the action too small", ERBLShotKind::Master, FVector(-2500.0, 0.0, 137.0), 0, 62.f, 0.f, 0, 0.65f},
        {"the group fits", ERBLShotKind::Master, FVector(-400.0, 0.0, 137.0), 0, 62.f, 240.f, 0, 1.f},
        {"the group does not fit", ERBLShotKind::Master, FVector(-400.0, 0.0, 137.0), 0, 62.f, 250.f, 0, 0.65f},
        {"both out of a narrow lens", ERBLShotKind::Master, FVector(250.0, -600.0, 137.0), 0, 40.f, 0.f, 0, 0.f},
        {"both inside a wider one", ERBLShotKind::Master, FVector(250.0, -600.0, 137.0), 0, 50.f, 0.f, 0, 1.f},
        {"AUTO ZOOM tightens to 8 degrees", ERBLShotKind::Master, FVector(250.0, -600.0, 137.0), 0, 62.f, 0.f, 0, 0.f,
         5.f, 8.f},
        {"50 cm from the lead", ERBLShotKind::Master, FVector(-50.0, 0.0, 137.0), 0, 62.f, 0.f, 0, 0.3f},
        {"80 cm from the lead", ERBLShotKind::Master, FVector(-80.0, 0.0, 137.0), 0, 62.f, 0.f, 0, 1.f},
        {"a long lens 224 cm from the action", ERBLShotKind::LongLens, FVector(300.0, -100.0, 127.0), 2, 62.f, 0.f, 0,
         0.4f},
        {"a long lens 335 cm from it", ERBLShotKind::LongLens, FVector(200.0, -150.0, 127.0), 2, 62.f, 0.f, 0, 1.f},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        A.CentreGap.assign(A.LeadPath.size(), Case.Gap);
        FRBLPlacementTracer Tracer = OpenSet();
        const FVector Hidden = Case.Blocked == 1 ? Ld : C;
        if (Case.Blocked != 0)
        {
            // A line of sight is blocked halfway only when it ends within 1 cm of the hidden
            // point, so the other one stays clear.
            Tracer.TraceFraction = [Hidden](const FVector&, const FVector& To)
            { return FVector::Dist(To, Hidden) < 1.0 ? 0.5f : 1.f; };
        }
        FRBLEditPlan P;
        FRBLCameraSetup& Setup = P.AddSetup();
        Setup.ShotKind = static_cast<uint8_t>(Case.Kind);
        // Only a position is given; the aim must come from the follow mode, or the cameras
        // standing at Y -600 would not face the action.
        Setup.Transform = FTransform(Case.At);
        Setup.FollowMode = Case.Follow;
        Setup.FieldOfView = Case.Fov;
        Setup.ZoomMinFov = Case.ZoomMin;
        Setup.ZoomMaxFov = Case.ZoomMax;
        FRBLPlanContext Context(A, Tracer, P);
        // One entry per setup; this camera does not fly, so its path is empty.
        Context.DronePaths.assign(1, {});
        EXPECT_NEAR(Context.ScoreCoverage(0, 1.f, 2.f), Case.Coverage, 1e-6f);
    }

    // A drone is judged from its path, not from where its setup stands; it aims at the framing point.
    FRBLEditPlan P;
    FRBLCameraSetup& Drone = P.AddSetup();
    Drone.RigMode = 1;
    Drone.ShotKind = static_cast<uint8_t>(ERBLShotKind::Drone);
    // From here the score would be 0.3, as in the case where both are too small, so a result of 1
    // proves that the path was used.
    Drone.Transform = FTransform(FVector(-2800.0, 0.0, 137.0));
    A.CentreGap.assign(A.LeadPath.size(), 0.f);
    const FRBLPlacementTracer Open = OpenSet();
    FRBLPlanContext Context(A, Open, P);
    Context.DronePaths.assign(1, std::vector<FVector>(A.LeadPath.size(), FVector(-400.0, 0.0, 137.0)));
    EXPECT_FLOAT_EQ(Context.ScoreCoverage(0, 1.f, 2.f), 1.f);
    // Over a second it is judged twice (1.25 s and 1.75 s), over three seconds six times.
    std::vector<FVector> Path(A.LeadPath.size(), FVector(-400.0, 0.0, 137.0));
    for (size_t I = 15; I < Path.size(); ++I)
    {
        Path[I] = FVector(-2800.0, 0.0, 137.0); // too far for a clear picture from 1.5 s on
    }
    Context.DronePaths[0] = Path;
    // The path changes at sample 15, which is 1.5 s: the look at 1.25 s scores 1 and the one at
    // 1.75 s scores 0.3, on average 0.65.
    EXPECT_NEAR(Context.ScoreCoverage(0, 1.f, 2.f), (1.f + 0.3f) / 2.f, 0.02f);
}

TEST(EditPlanner, DroneReachStopsAtTheBoundsAndOrbitsFollowTheActionForward)
{
    FRBLAutoEditAnalysis A = MakeTake(8.f, {FVector(500.0, 0.0, 0.0)});
    RBLAnalyseTake(A);
    FRBLCameraSetup Drone;
    RBLMakeDroneOrbit(A, 1, Drone);
    // A ceiling at 400 cm: the path runs along it, 20 cm under, as far out as it can.
    FRBLPlacementTracer Low = OpenSet();
    Low.BoundsMax.Z = 400.0;
    std::vector<FVector> Path;
    const float Reach = RBLPlanDronePath(A, Drone, Low, Path);
    const FVector Lp = A.FramePoint[40] + FVector(0.0, 0.0, 50.0);
    // The way out is a straight line from Lp, 50 cm above the framing point, to the orbit. The
    // share of the climb that fits under 380 is therefore the share of the whole way.
    const float Expected = static_cast<float>((380.0 - Lp.Z) / (A.FramePoint[40].Z + Drone.OrbitHeight - Lp.Z));
    EXPECT_NEAR(Reach, Expected, 1e-3f);
    // Sample 40 is at 4 s, the middle of the take, where the path must run at the ceiling of 400
    // less 20 cm.
    EXPECT_NEAR(Path[40].Z, 380.0, 0.5);
    // A drone still flies at 0.49 of its way out (walls at 55 %); at 0.43 it is not planned.
    FRBLPlacementTracer Walls = OpenSet();
    Walls.TraceFraction = [](const FVector&, const FVector&) { return 0.55f; };
    EXPECT_TRUE(HasShot(Plan(A, 10, Walls), ERBLShotKind::Drone));
    Walls.TraceFraction = [](const FVector&, const FVector&) { return 0.5f; };
    EXPECT_FALSE(HasShot(Plan(A, 10, Walls), ERBLShotKind::Drone));

    // The action right over the lead: the orbit turns by the action forward axis instead.
    FRBLAutoEditAnalysis Over = MakeTake(60.f, {});
    Over.ActionForward = FVector(0.0, 1.0, 0.0);
    RBLAnalyseTake(Over);
    // Both paths are now the same, so lead and action give no direction to turn the orbit by.
    Over.ActionCentre = Over.LeadPath;
    FRBLCameraSetup Up;
    RBLMakeDroneOrbit(Over, 1, Up);
    // The forward axis +Y is at 90 degrees: 90 + 153.435 = 243.435, which wraps to -116.565.
    EXPECT_NEAR(Up.OrbitPhase, -116.56505f, 1e-3f);
    EXPECT_FLOAT_EQ(Up.OrbitSpeed, -5.f) << "a long film orbits at least 5 degrees a second";
}

TEST(EditPlanner, AnglesAndLensesAtTheirLimits)
{
    float H = 0.f;
    float V = 0.f;
    // The limit itself counts as ahead, whereas the point at 0.5 cm in
    // LensAnglesFrameWhatTheCameraMustShow counts as behind.
    RBLViewAngles(FVector::ZeroVector, FVector(1.0, 0.0, 0.0), FVector(1.0, 1.0, 0.0), H, V);
    EXPECT_NEAR(H, 45.f, 1e-4f) << "1 cm ahead is ahead";
    RBLViewAngles(FVector::ZeroVector, FVector(1.0, 0.0, 0.0), FVector(1.1, 1.1, 0.0), H, V);
    EXPECT_NEAR(H, 45.f, 1e-4f);
    RBLViewAngles(FVector::ZeroVector, FVector::ZeroVector, FVector(100.0, 0.0, 0.0), H, V);
    EXPECT_EQ(H, 180.f) << "no view direction";
    EXPECT_EQ(V, 180.f);
    // Straight up the lens needs no more than 80 degrees of vertical angle.
    const float Up = RBLRequiredFov(FVector::ZeroVector, FVector(1.0, 0.0, 0.0), FVector(10.0, 0.0, 1000.0), 1.f, 1.f);
    // The point is really about 89.4 degrees up. Held at 80 and turned into a 16:9 horizontal
    // angle, the lens comes to about 168.7 degrees instead of approaching 180.
    EXPECT_NEAR(Up, 2.f * std::atan(std::tan(80.f * 0.017453292f) * 1.7777778f) * 57.29578f, 1e-3f);
    // AUTO ZOOM is off unless 0 < min < max.
    const FVector Camera = FVector::ZeroVector;
    const FVector Lead(500.0, 200.0, 0.0);
    const FVector Look(500.0, 0.0, 0.0);
    // A negative minimum, a minimum of exactly 0 and a range without width are all refused.
    for (const auto& [Min, Max] : {std::pair{-5.f, 10.f}, std::pair{0.f, 10.f}, std::pair{40.f, 40.f}})
    {
        EXPECT_EQ(RBLAutoZoomFov(Min, Max, 0, Camera, Look, Lead, Look, 0.f), 0.f) << Min << " " << Max;
    }
    // Off to the side, the lead's 45 cm and the group's 110 cm half widths decide the lens.
    EXPECT_NEAR(RBLAutoZoomFov(1.f, 170.f, 1, Camera, Look, Lead, Look, 0.f),
                1.08f * 2.f * (std::atan(45.f / 538.5165f) * 57.29578f + 21.801409f), 1e-3f);
    // The action centre now takes the place to the side and the gap is 0, so the half width is 110
    // cm: 11.5 + 21.8 degrees, doubled and widened to about 72.
    EXPECT_NEAR(RBLAutoZoomFov(1.f, 170.f, 2, Camera, Look, Look, Lead, 0.f),
                1.08f * 2.f * (std::atan(110.f / 538.5165f) * 57.29578f + 21.801409f), 1e-3f);
}
