// The beats of the default edit worked by hand from their rules: the opening, the kill beats and
// their holds, the ending, the coverage inside long beats, and the camera each beat chooses.
#include "Takes/RBLAutoEditAnalysis.h"
#include "Takes/RBLEditPlan.h"
#include "Takes/RBLEditPlanContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
const FVector LeadEye(0.0, 0.0, 137.0);

// A film of Seconds with the lead at the origin and one cast member standing 600 cm ahead.
FRBLAutoEditAnalysis MakeTake(float Seconds)
{
    FRBLAutoEditAnalysis A;
    const size_t N = static_cast<size_t>(std::ceil(Seconds * 10.f)) + 1;
    A.LeadPath.assign(N, LeadEye);
    A.Duration = Seconds;
    A.FilmLength = Seconds - 1.6f;
    FRBLAutoSubject S;
    S.Pelvis.assign(N, FVector(600.0, 0.0, 97.0));
    S.Head.assign(N, FVector(600.0, 0.0, 156.0));
    S.Visible.assign(N, 1);
    A.Subjects.push_back(S);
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

struct FBeatRow
{
    float Time;
    ERBLBeatKind Kind;
};

// The beats of an analysed take.
std::vector<FRBLEditBeat> BeatsOf(const FRBLAutoEditAnalysis& A, FRBLEditPlan& Plan)
{
    const FRBLPlacementTracer Tracer;
    FRBLPlanContext C(A, Tracer, Plan);
    C.End = std::max(A.Duration, 0.1f);
    const std::vector<FRBLKillGroup> Groups = RBLGroupKills(C);
    RBLLaySlowMotion(C, Groups);
    return RBLPlanBeats(C, Groups);
}

void ExpectBeats(const std::vector<FRBLEditBeat>& Beats, const std::vector<FBeatRow>& Rows)
{
    ASSERT_EQ(Beats.size(), Rows.size());
    for (size_t B = 0; B < Rows.size(); ++B)
    {
        EXPECT_NEAR(Beats[B].Time, Rows[B].Time, 1e-4f) << B;
        EXPECT_EQ(Beats[B].Kind, Rows[B].Kind) << B;
    }
}
} // namespace

TEST(EditBeatTimes, TheOpeningEstablishesThenBuildsUpToTheFirstEvent)
{
    // The first event (not an entrance) at 6 s: the opening is 5.7 s. Establish at 0, one
    // build-up beat at 0.45 x 5.7, the lead at 5.7, then one coverage beat halfway to the end.
    FRBLAutoEditAnalysis A = MakeTake(12.f);
    AddEvent(A, ERBLAutoEventKind::Shot, 6.f);
    A.Subjects.push_back(A.Subjects[0]);
    for (size_t I = 0; I < 10; ++I)
    {
        A.Subjects[1].Visible[I] = 0; // enters at 1 s: an entrance does not open the film
    }
    RBLAnalyseTake(A);
    FRBLEditPlan Plan;
    const std::vector<FRBLEditBeat> Beats = BeatsOf(A, Plan);
    ExpectBeats(Beats, {{0.f, ERBLBeatKind::Establish},
                        {2.565f, ERBLBeatKind::Threat},
                        {5.7f, ERBLBeatKind::Lead},
                        {8.85f, ERBLBeatKind::Geography}});
    EXPECT_TRUE(Beats[0].bAnchor);
    EXPECT_FALSE(Beats[1].bAnchor);

    // A late first event: build-up beats from 4.5 s, 2.2 s apart and closing in by 0.82 each
    // time, alternating threat and hero, while they lie over a second before the opening.
    FRBLAutoEditAnalysis Late = MakeTake(20.f);
    AddEvent(Late, ERBLAutoEventKind::Shot, 12.3f);
    RBLAnalyseTake(Late);
    FRBLEditPlan LatePlan;
    ExpectBeats(BeatsOf(Late, LatePlan), {{0.f, ERBLBeatKind::Establish},
                                          {4.5f, ERBLBeatKind::Threat},
                                          {6.7f, ERBLBeatKind::Hero},
                                          {8.504f, ERBLBeatKind::Threat},
                                          {9.98328f, ERBLBeatKind::Hero},
                                          {12.f, ERBLBeatKind::Lead},
                                          {14.666667f, ERBLBeatKind::Geography},
                                          {17.333334f, ERBLBeatKind::Hero}});

    // An opening under 3.6 s has no build-up; under 1 s the film opens on the geography.
    struct FCase
    {
        float FirstEvent;
        std::vector<FBeatRow> Rows;
    };
    const FCase Cases[] = {
        {3.8f, {{0.f, ERBLBeatKind::Establish}, {3.5f, ERBLBeatKind::Lead}}},
        {1.2f, {{0.f, ERBLBeatKind::Geography}}},
    };
    for (const FCase& Case : Cases)
    {
        FRBLAutoEditAnalysis Short = MakeTake(5.f);
        AddEvent(Short, ERBLAutoEventKind::Shot, Case.FirstEvent);
        RBLAnalyseTake(Short);
        FRBLEditPlan ShortPlan;
        ExpectBeats(BeatsOf(Short, ShortPlan), Case.Rows);
    }
}

TEST(EditBeatTimes, AKillIsCutToBeforeItAndHeldPastItsSlowMotion)
{
    // One kill at 5 s in a 10 s film: slow motion 4.88..5.42; the kill beat starts 0.35 s before
    // it, holds to 5.9 s; the lead beat inside the hold goes; a hero shot and the finale follow.
    FRBLAutoEditAnalysis A = MakeTake(10.f);
    AddEvent(A, ERBLAutoEventKind::Kill, 5.f, FVector(1.0, 0.0, 0.0));
    RBLAnalyseTake(A);
    FRBLEditPlan Plan;
    const std::vector<FRBLEditBeat> Beats = BeatsOf(A, Plan);
    ExpectBeats(Beats, {{0.f, ERBLBeatKind::Establish},
                        {2.115f, ERBLBeatKind::Threat},
                        {4.53f, ERBLBeatKind::SlowKill},
                        {5.9f, ERBLBeatKind::Hero},
                        {7.4f, ERBLBeatKind::Finale}});
    EXPECT_TRUE(Beats[2].bAnchor);
    EXPECT_FLOAT_EQ(Beats[2].HoldUntil, 5.9f);
    EXPECT_FLOAT_EQ(Beats[2].MinEnd, 5.72f);
    EXPECT_FLOAT_EQ(Beats[2].KillTime, 5.f);

    // A kill before the last: no slow motion, cut to 0.45 s before it and held 0.9 s after it.
    // The later kill's beat, inside that hold, moves to where the first may end (4.6 s).
    FRBLAutoEditAnalysis Two = MakeTake(10.f);
    AddEvent(Two, ERBLAutoEventKind::Kill, 4.f, FVector(1.0, 0.0, 0.0));
    AddEvent(Two, ERBLAutoEventKind::Kill, 5.f, FVector(1.0, 0.0, 0.0));
    RBLAnalyseTake(Two);
    FRBLEditPlan TwoPlan;
    const std::vector<FRBLEditBeat> TwoBeats = BeatsOf(Two, TwoPlan);
    ExpectBeats(TwoBeats, {{0.f, ERBLBeatKind::Establish},
                           {1.8f, ERBLBeatKind::Threat},
                           {3.55f, ERBLBeatKind::Kill},
                           {4.6f, ERBLBeatKind::SlowKill},
                           {5.9f, ERBLBeatKind::Hero},
                           {7.4f, ERBLBeatKind::Finale}});
    EXPECT_FLOAT_EQ(TwoBeats[2].HoldUntil, 4.9f);
    EXPECT_FLOAT_EQ(TwoBeats[2].MinEnd, 4.6f);

    // Two kills in one group are a melee when not slowed; so is a kill next to the lead.
    struct FCase
    {
        const char* Name;
        std::vector<std::pair<float, FVector>> Kills;
        ERBLBeatKind Kind;
    };
    const FCase Cases[] = {
        {"one far kill", {{3.f, FVector(1.0, 0.0, 0.0)}}, ERBLBeatKind::Kill},
        {"two kills 0.5 s apart", {{3.f, FVector(1.0, 0.0, 0.0)}, {3.5f, FVector(1.0, 0.0, 0.0)}}, ERBLBeatKind::Melee},
    };
    for (const FCase& Case : Cases)
    {
        FRBLAutoEditAnalysis K = MakeTake(16.f);
        for (const auto& [Time, Direction] : Case.Kills)
        {
            AddEvent(K, ERBLAutoEventKind::Kill, Time, Direction);
        }
        AddEvent(K, ERBLAutoEventKind::Kill, 12.f, FVector(1.0, 0.0, 0.0)); // the last, slowed
        RBLAnalyseTake(K);
        FRBLEditPlan KPlan;
        const std::vector<FRBLEditBeat> KBeats = BeatsOf(K, KPlan);
        bool bFound = false;
        for (const FRBLEditBeat& Beat : KBeats)
        {
            if (Beat.bAnchor && Beat.KillTime == Case.Kills.front().first)
            {
                EXPECT_EQ(Beat.Kind, Case.Kind) << Case.Name;
                EXPECT_FLOAT_EQ(Beat.Time, Case.Kills.front().first - 0.45f) << Case.Name;
                bFound = true;
            }
        }
        EXPECT_TRUE(bFound) << Case.Name;
    }
    // A kill within 230 cm of the lead (the victim 200 cm away) is a melee too.
    FRBLAutoEditAnalysis Near = MakeTake(16.f);
    Near.Subjects[0].Pelvis.assign(Near.LeadPath.size(), FVector(200.0, 0.0, 97.0));
    Near.Subjects[0].Head.assign(Near.LeadPath.size(), FVector(200.0, 0.0, 156.0));
    AddEvent(Near, ERBLAutoEventKind::Kill, 3.f, FVector(1.0, 0.0, 0.0));
    AddEvent(Near, ERBLAutoEventKind::Kill, 12.f, FVector(0.0, 1.0, 0.0));
    RBLAnalyseTake(Near);
    FRBLEditPlan NearPlan;
    const std::vector<FRBLEditBeat> NearBeats = BeatsOf(Near, NearPlan);
    ASSERT_GE(NearBeats.size(), 2u);
    EXPECT_EQ(NearBeats[1].Kind, ERBLBeatKind::Melee);
}

TEST(EditBeatTimes, TheEndingDependsOnWhatIsLeftOfTheFilm)
{
    struct FCase
    {
        float Seconds;
        std::vector<ERBLBeatKind> After; // the beats after the kill beat
    };
    // The kill at 4 s holds to 4.9 s (ramp 3.88..4.42 + 0.45 is less than 4 + 0.9).
    const FCase Cases[] = {
        {5.9f, {}},                                         // 1.0 s left: nothing
        {6.2f, {ERBLBeatKind::Finale}},                     // 1.3 s left: the finale
        {8.2f, {ERBLBeatKind::Finale}},                     // 3.3 s left
        {8.4f, {ERBLBeatKind::Hero, ERBLBeatKind::Finale}}, // 3.5 s left: a hero shot first
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Seconds);
        FRBLAutoEditAnalysis A = MakeTake(Case.Seconds);
        AddEvent(A, ERBLAutoEventKind::Kill, 4.f, FVector(1.0, 0.0, 0.0));
        RBLAnalyseTake(A);
        FRBLEditPlan Plan;
        const std::vector<FRBLEditBeat> Beats = BeatsOf(A, Plan);
        size_t Kill = 0;
        while (Kill < Beats.size() && Beats[Kill].Kind != ERBLBeatKind::SlowKill)
        {
            ++Kill;
        }
        ASSERT_LT(Kill, Beats.size());
        ASSERT_EQ(Beats.size() - Kill - 1, Case.After.size());
        for (size_t B = 0; B < Case.After.size(); ++B)
        {
            EXPECT_EQ(Beats[Kill + 1 + B].Kind, Case.After[B]);
        }
        if (!Case.After.empty())
        {
            EXPECT_FLOAT_EQ(Beats[Kill + 1].Time, 4.9f);
        }
        if (Case.After.size() == 2)
        {
            EXPECT_FLOAT_EQ(Beats[Kill + 2].Time, 6.4f);
        }
    }
}

TEST(EditBeatTimes, LongBeatsGetCoverageOnTheirEvents)
{
    // The lead beat from 1.7 s to the end of a 20 s film takes five coverage beats, each drawn to
    // an event within 0.5 s (0.12 s before it) and named by what comes in the next 1.5 s.
    FRBLAutoEditAnalysis A = MakeTake(20.f);
    AddEvent(A, ERBLAutoEventKind::Shot, 2.f);
    AddEvent(A, ERBLAutoEventKind::Punch, 9.f);
    A.Subjects.push_back(A.Subjects[0]);
    for (size_t I = 0; I < 140; ++I)
    {
        A.Subjects[1].Visible[I] = 0; // enters at 14 s
    }
    RBLAnalyseTake(A);
    FRBLEditPlan Plan;
    ExpectBeats(BeatsOf(A, Plan), {{0.f, ERBLBeatKind::Establish},
                                   {1.7f, ERBLBeatKind::Lead},
                                   {4.75f, ERBLBeatKind::Geography},
                                   {7.8f, ERBLBeatKind::Melee},
                                   {10.85f, ERBLBeatKind::Geography},
                                   {13.88f, ERBLBeatKind::Threat},
                                   {16.95f, ERBLBeatKind::Geography}});

    // Two shots ahead make a lead beat; a repeated kind changes (geography after geography
    // becomes a hero shot, lead after lead a geography shot).
    FRBLAutoEditAnalysis Shots = MakeTake(20.f);
    AddEvent(Shots, ERBLAutoEventKind::Shot, 2.f);
    AddEvent(Shots, ERBLAutoEventKind::Shot, 5.3f);
    AddEvent(Shots, ERBLAutoEventKind::Shot, 5.9f);
    RBLAnalyseTake(Shots);
    FRBLEditPlan ShotsPlan;
    const std::vector<FRBLEditBeat> Beats = BeatsOf(Shots, ShotsPlan);
    ASSERT_GE(Beats.size(), 4u);
    EXPECT_EQ(Beats[1].Kind, ERBLBeatKind::Lead);
    EXPECT_NEAR(Beats[2].Time, 5.18f, 1e-4f) << "drawn to the shot at 5.3 s";
    EXPECT_EQ(Beats[2].Kind, ERBLBeatKind::Geography) << "lead after lead";
    EXPECT_EQ(Beats[3].Kind, ERBLBeatKind::Hero) << "geography after geography";
}

TEST(EditBeatTimes, NoCutInSlowMotionOrOnAKillAndEveryShotASecond)
{
    // Shots every 0.3 s around two kills: every beat lands clear of the ramps (by 0.05 s) and of
    // the kills (0.1 s before to 0.6 s after), a second of screen time from the next.
    FRBLAutoEditAnalysis A = MakeTake(16.f);
    for (float T = 1.f; T < 14.f; T += 0.3f)
    {
        AddEvent(A, ERBLAutoEventKind::Shot, T);
    }
    AddEvent(A, ERBLAutoEventKind::Kill, 6.f, FVector(1.0, 0.0, 0.0));
    AddEvent(A, ERBLAutoEventKind::Kill, 10.f, FVector(1.0, 0.0, 0.0));
    RBLAnalyseTake(A);
    FRBLEditPlan Plan;
    const std::vector<FRBLEditBeat> Beats = BeatsOf(A, Plan);
    ASSERT_GE(Beats.size(), 4u);
    EXPECT_EQ(Beats[0].Time, 0.f);
    for (size_t B = 1; B < Beats.size(); ++B)
    {
        const float T = Beats[B].Time;
        for (const FRBLSpeedRamp& Ramp : Plan.Ramps)
        {
            EXPECT_FALSE(Ramp.Start - 0.05f < T && T < Ramp.End + 0.05f) << T;
        }
        for (const float Kill : {6.f, 10.f})
        {
            EXPECT_FALSE(Kill - 0.1f < T && T < Kill + 0.6f) << T;
        }
        EXPECT_GE(Plan.ShotScreenTime(Beats[B - 1].Time, T), 1.f) << T;
    }
    EXPECT_GE(Plan.ShotScreenTime(Beats.back().Time, A.Duration), 1.f);
}

namespace
{
// A plan of hand-placed cameras, all with the same wide lens aiming halfway along the action line.
FRBLEditPlan CamerasAt(const std::vector<std::pair<uint8_t, FVector>>& Cameras)
{
    FRBLEditPlan Plan;
    for (const auto& [Kind, At] : Cameras)
    {
        FRBLCameraSetup& Setup = Plan.AddSetup();
        Setup.ShotKind = Kind;
        Setup.FieldOfView = 90.f;
        Setup.Transform = FTransform(At);
    }
    return Plan;
}

std::vector<FRBLFilmCut> CutsOf(const FRBLAutoEditAnalysis& A, FRBLEditPlan& Plan)
{
    const FRBLPlacementTracer Tracer;
    FRBLPlanContext C(A, Tracer, Plan);
    C.End = std::max(A.Duration, 0.1f);
    C.DronePaths.assign(Plan.Setups.size(), {});
    RBLPlanBeatsAndCuts(C);
    return Plan.Cuts;
}
} // namespace

TEST(EditBeatCameras, EachOpeningPicksTheShotKindItSuitsBest)
{
    // Cameras of every kind standing together see the same: the beat kind's favourite wins.
    std::vector<std::pair<uint8_t, FVector>> Everyone;
    for (uint8_t Kind = 1; Kind <= 8; ++Kind)
    {
        Everyone.push_back({Kind, FVector(-400.0, 0.0, 200.0)});
    }
    struct FCase
    {
        const char* Name;
        std::vector<std::pair<float, ERBLAutoEventKind>> Events;
        ERBLShotKind Favourite;
    };
    const FCase Cases[] = {
        {"establish: the drone", {{5.f, ERBLAutoEventKind::Shot}}, ERBLShotKind::Drone},
        {"geography: the master", {{0.5f, ERBLAutoEventKind::Shot}}, ERBLShotKind::Master},
        {"a slow kill first: the long lens", {{0.5f, ERBLAutoEventKind::Kill}}, ERBLShotKind::LongLens},
        {"a kill first: over the shoulder",
         {{0.6f, ERBLAutoEventKind::Kill}, {12.f, ERBLAutoEventKind::Kill}},
         ERBLShotKind::OverTheShoulder},
        {"a melee first: the profile",
         {{0.6f, ERBLAutoEventKind::Kill}, {1.2f, ERBLAutoEventKind::Kill}, {12.f, ERBLAutoEventKind::Kill}},
         ERBLShotKind::Profile},
    };
    for (const FCase& Case : Cases)
    {
        FRBLAutoEditAnalysis A = MakeTake(16.f);
        for (const auto& [Time, Kind] : Case.Events)
        {
            AddEvent(A, Kind, Time, FVector(1.0, 0.0, 0.0));
        }
        RBLAnalyseTake(A);
        FRBLEditPlan Plan = CamerasAt(Everyone);
        const std::vector<FRBLFilmCut> Cuts = CutsOf(A, Plan);
        ASSERT_FALSE(Cuts.empty()) << Case.Name;
        EXPECT_EQ(Plan.Setups[static_cast<size_t>(Cuts[0].Camera)].ShotKind, static_cast<uint8_t>(Case.Favourite))
            << Case.Name;
    }
}

TEST(EditBeatCameras, TheNextShotNeitherCrossesTheLineNorJumps)
{
    // Establish on the drone-kind camera at the left of the line; the build-up beat then cuts to a
    // profile camera: the one on the other side of the line loses to the one on the same side,
    // and a camera beside the live one (the same view, a jump cut) loses too.
    FRBLAutoEditAnalysis A = MakeTake(6.f);
    AddEvent(A, ERBLAutoEventKind::Shot, 5.f);
    RBLAnalyseTake(A);
    struct FCase
    {
        const char* Name;
        std::vector<std::pair<uint8_t, FVector>> Cameras;
        int32_t Second;
    };
    const uint8_t Profile = static_cast<uint8_t>(ERBLShotKind::Profile);
    const uint8_t Drone = static_cast<uint8_t>(ERBLShotKind::Drone);
    const FCase Cases[] = {
        {"crossing the line",
         {{Drone, FVector(300.0, 400.0, 150.0)},
          {Profile, FVector(-200.0, -300.0, 150.0)},
          {Profile, FVector(-200.0, 300.0, 150.0)}},
         2},
        {"a jump cut",
         {{Drone, FVector(300.0, 400.0, 150.0)},
          {Profile, FVector(330.0, 420.0, 150.0)},
          {Profile, FVector(-200.0, 300.0, 150.0)}},
         2},
        {"neither", {{Drone, FVector(300.0, 400.0, 150.0)}, {Profile, FVector(-200.0, 300.0, 150.0)}}, 1},
    };
    for (const FCase& Case : Cases)
    {
        FRBLEditPlan Plan = CamerasAt(Case.Cameras);
        const std::vector<FRBLFilmCut> Cuts = CutsOf(A, Plan);
        ASSERT_GE(Cuts.size(), 2u) << Case.Name;
        EXPECT_EQ(Cuts[0].Camera, 0) << Case.Name;
        EXPECT_EQ(Cuts[1].Camera, Case.Second) << Case.Name;
    }
}
