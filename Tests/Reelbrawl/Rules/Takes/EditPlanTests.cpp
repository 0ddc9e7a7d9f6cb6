// The default edit planner on hand-made takes: the action line and its side, the candidate shots,
// the drone, the lens rules, the kill groups, the slow motion and the beats.
#include "Takes/RBLAutoEditAnalysis.h"
#include "Takes/RBLEditPlan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
const FVector LeadEye(0.0, 0.0, 137.0);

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
    A.FilmLength = Seconds - 1.6f;
    for (const FVector& At : Where)
    {
        FRBLAutoSubject S;
        S.Pelvis.assign(N, At + FVector(0.0, 0.0, 97.0));
        S.Head.assign(N, At + FVector(0.0, 0.0, 156.0));
        S.Visible.assign(N, 1);
        A.Subjects.push_back(S);
    }
    return A;
}

void AddEvent(FRBLAutoEditAnalysis& A, ERBLAutoEventKind Kind, float Time, const FVector& Point = FVector::ZeroVector)
{
    FRBLAutoEvent Event;
    Event.Kind = static_cast<uint8_t>(Kind);
    Event.Time = Time;
    Event.Point = Point;
    A.Events.push_back(Event);
}

FRBLEditPlan Plan(const FRBLAutoEditAnalysis& A, int32_t MaxCameras = 10, const FRBLPlacementTracer& Tracer = OpenSet())
{
    FRBLEditPlan Out;
    Out.Side = 1;
    EXPECT_TRUE(RBLPlanDefaultEdit(A, Tracer, MaxCameras, Out));
    return Out;
}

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
    RBLAnalyseTake(A);
    size_t Kill = 0;
    for (FRBLAutoEvent& Event : A.Events)
    {
        if (Event.Kind == static_cast<uint8_t>(ERBLAutoEventKind::Kill))
        {
            Event.bFell = Kills[Kill++].second;
        }
    }
    return A;
}

void ExpectOneSecondShots(const FRBLEditPlan& P, float End)
{
    ASSERT_FALSE(P.Cuts.empty());
    EXPECT_EQ(P.Cuts.front().Time, 0.f);
    for (size_t C = 1; C < P.Cuts.size(); ++C)
    {
        EXPECT_GE(P.ShotScreenTime(P.Cuts[C - 1].Time, P.Cuts[C].Time), 1.f) << C;
    }
    EXPECT_GE(P.ShotScreenTime(P.Cuts.back().Time, End), 1.f);
}
} // namespace

TEST(EditPlanner, NothingToPlanWithoutATakeOrACamera)
{
    FRBLEditPlan Out;
    Out.Side = 1;
    Out.Cuts.push_back({1.f, 2});
    EXPECT_FALSE(RBLPlanDefaultEdit(FRBLAutoEditAnalysis(), OpenSet(), 10, Out));
    EXPECT_TRUE(Out.Cuts.empty() && Out.Setups.empty());
    EXPECT_EQ(Out.Side, 1);
    FRBLAutoEditAnalysis A = MakeTake(5.f, {FVector(500.0, 0.0, 0.0)});
    RBLAnalyseTake(A);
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
    FRBLAutoEditAnalysis Crowd = MakeTake(6.f, {FVector(600.0, -200.0, 0.0), FVector(600.0, 200.0, 0.0),
                                                FVector(700.0, 0.0, 0.0), FVector(800.0, 100.0, 0.0)});
    RBLAnalyseTake(Crowd);
    const FRBLEditPlan P = Plan(Crowd);
    ASSERT_TRUE(HasShot(P, ERBLShotKind::TopShot));
    for (const FRBLCameraSetup& Setup : P.Setups)
    {
        if (Setup.ShotKind == static_cast<uint8_t>(ERBLShotKind::TopShot))
        {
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
    EXPECT_LT(FVector::Dist(Master.Transform.GetLocation(), LeadEye + FVector(-300.0, 170.0, 120.0)), 1e-3);
    EXPECT_EQ(Master.ZoomMinFov, 38.f);
    EXPECT_EQ(Master.ZoomMaxFov, 88.f);
    EXPECT_EQ(Master.PushIn, 0.012f);

    // Lead and action less than 60 cm apart: the line follows the action forward axis (+Y here).
    FRBLAutoEditAnalysis Close = MakeTake(6.f, {FVector(0.0, 250.0, 0.0)});
    Close.ActionForward = FVector(0.0, 1.0, 0.0);
    RBLAnalyseTake(Close);
    Close.ActionCentre.assign(Close.ActionCentre.size(), LeadEye + FVector(40.0, 0.0, 0.0));
    const FRBLEditPlan Q = Plan(Close);
    ASSERT_FALSE(Q.Setups.empty());
    EXPECT_EQ(Q.Setups[0].ShotKind, static_cast<uint8_t>(ERBLShotKind::Master));
    EXPECT_LT(FVector::Dist2D(Q.Setups[0].Transform.GetLocation(), LeadEye + FVector(-170.0, -300.0, 0.0)), 1e-3);
}

TEST(EditPlanner, WithoutARoomForAnyShotTheMasterStandsIn)
{
    FRBLAutoEditAnalysis A = MakeTake(6.f, {FVector(700.0, 0.0, 0.0)});
    RBLAnalyseTake(A);
    FRBLPlacementTracer Walls = OpenSet();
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
    const FRBLCameraSetup& Drone = Open.Setups.back();
    EXPECT_EQ(Drone.RigMode, 1);
    EXPECT_EQ(Drone.FieldOfView, 68.f);
    std::vector<FVector> Path;
    EXPECT_GE(RBLPlanDronePath(A, Drone, OpenSet(), Path), 0.45f);
    ASSERT_EQ(Path.size(), A.LeadPath.size());
    EXPECT_LT(FVector::Dist(Drone.Transform.GetLocation(), Path.front()), 1e-6) << "it starts on its path";

    // A wall halfway out stops the drone 45 cm short of it; never closer than 15 % of the way.
    std::vector<FVector> Walled;
    FRBLPlacementTracer Halfway = OpenSet();
    Halfway.TraceFraction = [](const FVector&, const FVector&) { return 0.5f; };
    const float Reach = RBLPlanDronePath(A, Drone, Halfway, Walled);
    const float Orbit = static_cast<float>(std::hypot(Drone.OrbitRadius, Drone.OrbitHeight - 50.f));
    EXPECT_NEAR(Reach, 0.5f - 45.f / Orbit, 1e-4f);
    FRBLPlacementTracer Blocked = OpenSet();
    Blocked.TraceFraction = [](const FVector&, const FVector&) { return 0.f; };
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
    for (const FCase& Case : {FCase{1, 153.43495f, -7.5f}, FCase{-1, -153.43495f, 7.5f}})
    {
        FRBLCameraSetup Drone;
        RBLMakeDroneOrbit(A, Case.Side, Drone);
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
    EXPECT_FLOAT_EQ(Drone.OrbitSpeed, -16.f);
    EXPECT_FLOAT_EQ(Drone.OrbitRadius, 900.f);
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
    EXPECT_NEAR(Tall, 2.f * std::atan(0.1f * 1.7777778f) * 57.29578f, 1e-3f);
    // Nearer than 50 cm counts as 50 cm.
    EXPECT_NEAR(RBLRequiredFov(Camera, Ahead, FVector(10.0, 0.0, 0.0), 5.f, 0.5f), 11.421186f, 1e-4f);

    // AUTO ZOOM: off without a range or when holding the aim, and kept inside its range.
    const FVector Lead(500.0, 0.0, 0.0);
    const FVector Centre(800.0, 0.0, 0.0);
    EXPECT_EQ(RBLAutoZoomFov(0.f, 0.f, 0, Camera, Lead, Lead, Centre, 50.f), 0.f);
    EXPECT_EQ(RBLAutoZoomFov(40.f, 30.f, 0, Camera, Lead, Lead, Centre, 50.f), 0.f);
    EXPECT_EQ(RBLAutoZoomFov(10.f, 90.f, 3, Camera, Lead, Lead, Centre, 50.f), 0.f);
    EXPECT_EQ(RBLAutoZoomFov(60.f, 90.f, 0, Camera, Lead, Lead, Centre, 50.f), 60.f) << "never tighter than its range";
    EXPECT_EQ(RBLAutoZoomFov(5.f, 8.f, 0, Camera, Lead, Lead, Centre, 50.f), 8.f) << "never wider than its range";
    // Following the lead frames him alone (45 x 75 cm); the cast frames the group (gap + 110).
    const float LeadOnly = RBLAutoZoomFov(1.f, 170.f, 1, Camera, Lead, Lead, Centre, 50.f);
    EXPECT_NEAR(LeadOnly, 1.08f * RBLRequiredFov(Camera, Lead, Lead, 45.f, 75.f), 1e-4f);
    const float CastOnly = RBLAutoZoomFov(1.f, 170.f, 2, Camera, Centre, Lead, Centre, 50.f);
    EXPECT_NEAR(CastOnly, 1.08f * RBLRequiredFov(Camera, Centre, Centre, 160.f, 115.f), 1e-4f);
    const float Both = RBLAutoZoomFov(1.f, 170.f, 0, Camera, Lead, Lead, Centre, 50.f);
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
        ASSERT_EQ(P.Ramps.size(), 1u);
        EXPECT_NEAR(P.Ramps[0].Start, Case.RampStart, 1e-5f);
        EXPECT_NEAR(P.Ramps[0].End, Case.RampEnd, 1e-5f);
        EXPECT_EQ(P.Ramps[0].Speed, 0.25f);
        std::string Broken;
        EXPECT_TRUE(RBLCheckEdit(A, P, Broken)) << Broken;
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
    ASSERT_EQ(P.Ramps.size(), 3u);
    EXPECT_NEAR(P.Ramps[0].Start, 2.92f, 1e-5f);
    EXPECT_NEAR(P.Ramps[0].End, 3.32f, 1e-5f);
    EXPECT_EQ(P.Ramps[0].Speed, 0.5f);
    EXPECT_NEAR(P.Ramps[1].Start, 7.92f, 1e-5f);
    EXPECT_EQ(P.Ramps[1].Speed, 0.5f);
    EXPECT_NEAR(P.Ramps[2].Start, 23.88f, 1e-5f);
    EXPECT_EQ(P.Ramps[2].Speed, 0.25f);
    // Three groups or more: the first gets slow motion even without a fall.
    const FRBLEditPlan Q = Plan(TakeWithKills(20.f, {{3.f, false}, {8.f, false}, {14.f, false}}));
    ASSERT_EQ(Q.Ramps.size(), 2u);
    EXPECT_NEAR(Q.Ramps[0].Start, 2.92f, 1e-5f);
    const FRBLEditPlan Two = Plan(TakeWithKills(20.f, {{3.f, false}, {14.f, false}}));
    EXPECT_EQ(Two.Ramps.size(), 1u);
}

TEST(EditBeats, AnEarlyFirstEventOpensOnTheGeography)
{
    FRBLAutoEditAnalysis Early = MakeTake(12.f, {FVector(600.0, -100.0, 0.0), FVector(650.0, 120.0, 0.0)});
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
    EXPECT_EQ(Q.Shots.front().Label, "establish");
}

TEST(EditBeats, ABusyTakeKeepsEveryRuleAndOneCameraCutsOnce)
{
    FRBLAutoEditAnalysis A = MakeTake(30.f, {FVector(500.0, -250.0, 0.0), FVector(650.0, 0.0, 0.0),
                                             FVector(700.0, 250.0, 0.0), FVector(900.0, 100.0, 0.0)});
    for (float T = 1.5f; T < 27.f; T += 0.7f)
    {
        AddEvent(A, ERBLAutoEventKind::Shot, T);
    }
    AddEvent(A, ERBLAutoEventKind::Punch, 6.1f);
    AddEvent(A, ERBLAutoEventKind::Takedown, 9.4f);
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
    for (size_t S = 0; S < P.Shots.size(); ++S)
    {
        EXPECT_EQ(P.Shots[S].Start, P.Cuts[S].Time);
        EXPECT_EQ(P.Shots[S].Camera, P.Cuts[S].Camera);
        EXPECT_EQ(P.Shots[S].End, S + 1 < P.Shots.size() ? P.Shots[S + 1].Start : A.Duration);
    }

    // With one camera every beat chooses it: one cut at 0.
    const FRBLEditPlan One = Plan(A, 1);
    ASSERT_EQ(One.Setups.size(), 1u);
    ASSERT_EQ(One.Cuts.size(), 1u);
    EXPECT_EQ(One.Cuts[0].Time, 0.f);
    EXPECT_EQ(One.Cuts[0].Camera, 0);
    ASSERT_EQ(One.Shots.size(), 1u);
    EXPECT_EQ(One.Shots[0].End, A.Duration);
}

TEST(EditCuts, TheCutInForceIsTheLatestAtOrBeforeTheTime)
{
    const std::vector<FRBLFilmCut> Cuts{{0.f, 0}, {3.f, 1}, {1.f, 2}, {3.f, 3}};
    EXPECT_EQ(RBLFindCutAt(Cuts, -0.5f), -1);
    EXPECT_EQ(RBLFindCutAt(Cuts, 0.f), 0);
    EXPECT_EQ(RBLFindCutAt(Cuts, 2.f), 2);
    EXPECT_EQ(RBLFindCutAt(Cuts, 3.f), 3) << "the later of equal times";
    EXPECT_EQ(RBLFindCutAt({}, 1.f), -1);
    std::vector<FRBLFilmCut> Sorted = Cuts;
    RBLSortCuts(Sorted);
    EXPECT_EQ(Sorted[1].Camera, 2);
    EXPECT_EQ(Sorted[2].Camera, 1) << "equal times keep their order";
    EXPECT_EQ(Sorted[3].Camera, 3);
}
