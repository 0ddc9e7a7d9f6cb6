// The automatic edit of a recorded take: the analysis, AUTO's plan on the rig, and planning the
// same take again.
#include "AutoEditTakeWorld.h"

#include "Cast/RBLEnemy.h"
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLStatics.h"
#include "Takes/RBLAutoEditAnalysis.h"
#include "Takes/RBLEditPlan.h"
#include "Takes/RBLMovieCamera.h"
#include "Takes/RBLTakeCache.h"
#include "Takes/RBLTakeData.h"

#include "Player/RBLPlayerPawn.h"

#include "World/PhysicsTypes.h"
#include "World/World.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
const FVector CenterLift(0.0, 0.0, 30.0);

// The kill events of the take's own log, in order.
std::vector<float> LoggedKillTimes(const ARBLGameMode& GM)
{
    std::vector<float> Times;
    for (const FRBLTakeEvent& Event : GM.TakeLog.Events)
    {
        if (Event.Kind == static_cast<uint8_t>(ERBLTakeEventKind::Kill))
        {
            Times.push_back(Event.FilmTime);
        }
    }
    return Times;
}

// The subject whose first visible pelvis stands over Mark; -1 when none does.
int32_t SubjectAt(const FRBLAutoEditAnalysis& A, const FVector& Mark)
{
    for (size_t S = 0; S < A.Subjects.size(); ++S)
    {
        const FRBLAutoSubject& Subject = A.Subjects[S];
        for (size_t I = 0; I < Subject.Visible.size(); ++I)
        {
            if (Subject.Visible[I])
            {
                if (FVector::Dist2D(Subject.Pelvis[I], Mark) < 1.0)
                {
                    return static_cast<int32_t>(S);
                }
                break;
            }
        }
    }
    return -1;
}

// Which side of the action line (lead -> weighted action centre) a point lies on: +1 right (+Y of +X), -1 left.
double SideOf(const FRBLAutoEditAnalysis& A, const FVector& Point)
{
    const FVector Lead = A.LeadPath.front();
    FVector Center = FVector::ZeroVector;
    float Weight = 0.f;
    for (size_t I = 0; I < A.ActionCentre.size(); ++I)
    {
        Center += A.ActionCentre[I] * (A.Intensity[I] + 0.2f);
        Weight += A.Intensity[I] + 0.2f;
    }
    const FVector Axis = (Center / Weight - Lead).GetSafeNormal2D();
    return Axis.X * (Point.Y - Lead.Y) - Axis.Y * (Point.X - Lead.X);
}
} // namespace

class RecordedTake : public FAutoEditTakeTest
{
protected:
    // What a line from a camera meets first on the visibility channel (the crew left out); the
    // victim himself when the line reaches him, null when it meets nothing.
    const AActor* FirstActorHit(const FVector& From, const FVector& To) const
    {
        FCollisionQueryParams Params(FName("RBLTestSight"));
        for (const TWeakObjectPtr<ARBLMovieCamera>& Camera : GameMode()->Cameras)
        {
            Params.AddIgnoredActor(Camera.Get());
        }
        Params.AddIgnoredActor(RBLGetPlayerPawn(GetWorld()));
        FHitResult Hit;
        return GetWorld()->LineTraceSingleByChannel(Hit, From, To, ECC_Visibility, Params) ? Hit.GetActor() : nullptr;
    }
};

TEST_F(RecordedTake, AnalysisFindsTheKillsTheEntranceAndTheAction)
{
    ShootAndEnterCutting();
    ARBLGameMode& GM = *GameMode();
    GM.PrepareTakeAnalysis();
    const FRBLAutoEditAnalysis& A = GM.AutoAnalysis;
    ASSERT_TRUE(A.IsValid());

    // The film the cutting room plays, sampled ten times a second: L + 1.6 s, the last sample at or
    // just past its end.
    const float Length = GM.TakeLog.FilmLength;
    EXPECT_EQ(A.FilmLength, Length);
    EXPECT_FLOAT_EQ(A.Duration, Length + 1.6f);
    EXPECT_EQ(A.LeadPath.size(), static_cast<size_t>(std::ceil(10.f * (Length + 1.6f)) + 1));
    // The lead stood still on the mark: the path is his head 28 cm lower.
    const FVector Head = GM.TakeLog.LeadTrack.front().Head;
    for (const FVector& P : A.LeadPath)
    {
        EXPECT_LT(FVector::Dist(P, Head - FVector(0.0, 0.0, 28.0)), 1e-6);
    }

    const std::vector<float> Kills = LoggedKillTimes(GM);
    ASSERT_EQ(Kills.size(), 2u);
    ASSERT_EQ(A.Subjects.size(), 3u) << "one subject per recorded body";
    const int32_t Alpha = SubjectAt(A, Marks[0]);
    const int32_t Bravo = SubjectAt(A, Marks[1]);
    const int32_t Charlie = SubjectAt(A, Marks[2]);
    ASSERT_GE(Alpha, 0);
    ASSERT_GE(Bravo, 0);
    ASSERT_GE(Charlie, 0);
    struct FSubjectRow
    {
        int32_t Subject;
        float FirstSeen;
        float DownTime;
        float KillTime;
    };
    // Charlie is filmed from frame 90, just past 1.0 s: the first sample that sees him is 1.1 s.
    const FSubjectRow Subjects[] = {
        {Alpha, 0.f, Kills[0], Kills[0]},
        {Bravo, 0.f, Kills[1], Kills[1]},
        {Charlie, 1.1f, -1.f, -1.f},
    };
    for (const FSubjectRow& Row : Subjects)
    {
        SCOPED_TRACE(Row.Subject);
        const FRBLAutoSubject& Subject = A.Subjects[static_cast<size_t>(Row.Subject)];
        EXPECT_FLOAT_EQ(Subject.FirstSeen, Row.FirstSeen);
        EXPECT_EQ(Subject.DownTime, Row.DownTime);
        EXPECT_EQ(Subject.KillTime, Row.KillTime);
    }

    // The events in time order: the entrance (added), the first kill, the shot, the second kill.
    struct FEventRow
    {
        ERBLAutoEventKind Kind;
        int32_t Subject;
        FVector Point;
    };
    const FEventRow Events[] = {
        {ERBLAutoEventKind::Entrance, Charlie, Marks[2]},
        {ERBLAutoEventKind::Kill, Alpha, Marks[0]},
        {ERBLAutoEventKind::Shot, -1, Head},
        {ERBLAutoEventKind::Kill, Bravo, Marks[1]},
    };
    ASSERT_EQ(A.Events.size(), std::size(Events));
    for (size_t Index = 0; Index < A.Events.size(); ++Index)
    {
        SCOPED_TRACE(Index);
        const FRBLAutoEvent& Event = A.Events[Index];
        EXPECT_EQ(Event.Kind, static_cast<uint8_t>(Events[Index].Kind));
        EXPECT_EQ(Event.Subject, Events[Index].Subject);
        // A kill lies where its victim's pelvis was (whether he stood or had just fallen).
        EXPECT_LT(FVector::Dist2D(Event.Point, Events[Index].Point), 1e-6);
        EXPECT_FALSE(Event.bFell) << "nobody dropped 170 cm";
        if (Index > 0)
        {
            EXPECT_LE(A.Events[Index - 1].Time, Event.Time);
        }
    }
    EXPECT_FLOAT_EQ(A.Events[0].Time, 1.1f);
    EXPECT_EQ(A.Events[1].Time, Kills[0]);
    EXPECT_EQ(A.Events[3].Time, Kills[1]);

    // The action centre follows who matters: the next victim, the victim just after the kill, and
    // the one left standing once both are down.
    struct FCenterRow
    {
        float Time;
        int32_t Nearest;
        double Within; // cm, horizontally
        float MinIntensity;
        float MaxIntensity;
    };
    const FCenterRow Centers[] = {
        {0.f, Alpha, 40.0, 0.05f, 0.15f},
        {Kills[0] + 0.1f, Alpha, 60.0, 0.7f, 1.f},
        {Kills[1] + 0.1f, Bravo, 40.0, 0.66f, 1.f},
        {A.Duration, Charlie, 2.0, 0.f, 0.02f},
    };
    for (const FCenterRow& Row : Centers)
    {
        SCOPED_TRACE(Row.Time);
        const FVector Center = RBLSampleVectorTrack(A.ActionCentre, Row.Time);
        int32_t Nearest = -1;
        double Best = 1e9;
        for (const int32_t S : {Alpha, Bravo, Charlie})
        {
            const double D = FVector::Dist2D(Center, Marks[static_cast<size_t>(S == Alpha ? 0 : S == Bravo ? 1 : 2)]);
            if (D < Best)
            {
                Best = D;
                Nearest = S;
            }
        }
        EXPECT_EQ(Nearest, Row.Nearest);
        EXPECT_LT(Best, Row.Within);
        EXPECT_GE(A.IntensityAt(Row.Time), Row.MinIntensity);
        EXPECT_LE(A.IntensityAt(Row.Time), Row.MaxIntensity);
    }
    // At the end only Charlie counts: the centre is his pelvis raised 30 cm and the gap closes.
    const FRBLAutoSubject& Standing = A.Subjects[static_cast<size_t>(Charlie)];
    EXPECT_LT(FVector::Dist(A.ActionCentre.back(), Standing.Pelvis.back() + CenterLift), 2.0);
    EXPECT_LT(A.CentreGap.back(), 2.f);
    // The framing point lies halfway from the lead to the action (less than 600 cm away).
    const FVector Lead = A.LeadPath.back();
    EXPECT_LT(FVector::Dist(A.FramePoint.back(), Lead + (A.ActionCentre.back() - Lead) * 0.5), 15.0);
}

TEST_F(RecordedTake, AutoShootsFromTheOpenSideAndCutsOnTheBeats)
{
    ShootAndEnterCutting();
    ARBLGameMode& GM = *GameMode();
    GM.SpeedIndex = 5;
    GM.BaseSpeed = 2.f;
    ASSERT_TRUE(GM.RunAuto(true));
    EXPECT_EQ(GM.SpeedIndex, 3) << "AUTO plays at 1x";
    EXPECT_EQ(GM.BaseSpeed, 1.f);
    const FRBLAutoEditAnalysis& A = GM.AutoAnalysis;
    ASSERT_TRUE(A.IsValid()) << "AUTO analysed the take itself";
    FRBLEditPlan Plan;
    ASSERT_TRUE(RBLPlanDefaultEdit(A, GM.MakePlacementTracer(), 10, Plan));
    const FRBLPlacementTracer Tracer = GM.MakePlacementTracer();

    // The wall on the lead's right hides the fight from that side: every camera but the drone
    // stands on the left of the action line, and its mirror image on the right has no view.
    EXPECT_EQ(Plan.Side, -1);
    ASSERT_GE(Plan.Setups.size(), 4u);
    const FVector Lm = A.LeadPath.front();
    int Blocked = 0;
    for (const FRBLCameraSetup& Setup : Plan.Setups)
    {
        if (Setup.RigMode == 1)
        {
            continue;
        }
        const FVector At = Setup.Transform.GetLocation();
        EXPECT_LT(SideOf(A, At), 0.0) << ARBLMovieCamera::GetShotName(Setup.ShotKind);
        const FVector Mirror(At.X, -At.Y, At.Z);
        Blocked += Tracer.Trace(Mirror, Lm) < 0.999f ? 1 : 0;
    }
    EXPECT_GE(Blocked, 3) << "the other side is walled off";

    // The rig took the plan: one camera per setup, the cuts, the slow motion as speed changes and
    // the ACTION look; the edit is clean and undoable.
    ASSERT_EQ(GM.Cameras.size(), Plan.Setups.size());
    for (size_t K = 0; K < Plan.Setups.size(); ++K)
    {
        const ARBLMovieCamera* Camera = GM.Cameras[K].Get();
        ASSERT_NE(Camera, nullptr);
        EXPECT_EQ(Camera->CameraIndex, static_cast<int32_t>(K));
        EXPECT_EQ(Camera->ShotKind, Plan.Setups[K].ShotKind);
        EXPECT_TRUE(Camera->bInPostProduction);
        if (Camera->RigMode == 1)
        {
            EXPECT_EQ(Camera->FlightPath.size(), A.LeadPath.size()) << "a drone flies a path";
        }
        else
        {
            EXPECT_TRUE(Camera->FlightPath.empty()) << "a camera on a stand does not fly";
            EXPECT_LT(FVector::Dist(Camera->GetActorLocation(), Plan.Setups[K].Transform.GetLocation()), 1e-6);
        }
    }
    ASSERT_EQ(GM.Cuts.size(), Plan.Cuts.size());
    EXPECT_EQ(GM.LiveCamera, Plan.Cuts.front().Camera);
    ASSERT_EQ(Plan.Ramps.size(), 1u) << "two kills 1.2 s apart: two groups, slow motion on the last";
    ASSERT_EQ(GM.SpeedChanges.size(), 3u);
    EXPECT_EQ(GM.SpeedChanges[0].Time, 0.f);
    EXPECT_EQ(GM.SpeedChanges[0].Speed, 1.f);
    EXPECT_EQ(GM.SpeedChanges[1].Time, Plan.Ramps[0].Start);
    EXPECT_EQ(GM.SpeedChanges[1].Speed, 0.25f);
    EXPECT_EQ(GM.SpeedChanges[2].Time, Plan.Ramps[0].End);
    EXPECT_EQ(GM.SpeedChanges[2].Speed, 1.f);
    EXPECT_EQ(GM.Look, 1);
    EXPECT_FALSE(GM.bCamerasTouched);
    ASSERT_EQ(GM.UndoLog.size(), 1u);
    EXPECT_EQ(GM.UndoLog.back(), 4);

    // The last kill is slowed to a quarter from 0.12 s before it to 0.42 s after it.
    const std::vector<float> Kills = LoggedKillTimes(GM);
    ASSERT_EQ(Kills.size(), 2u);
    EXPECT_FLOAT_EQ(Plan.Ramps[0].Start, Kills[1] - 0.12f);
    EXPECT_FLOAT_EQ(Plan.Ramps[0].End, Kills[1] + 0.42f);
    // Each kill is on screen from at least 0.45 s before it (before the slow motion for the last),
    // and no cut falls on a kill.
    for (const float Kill : Kills)
    {
        const int32_t Shot = RBLFindCutAt(Plan.Cuts, Kill);
        ASSERT_GE(Shot, 0);
        EXPECT_LE(Plan.Cuts[static_cast<size_t>(Shot)].Time, Kill - 0.45f + 1e-4f) << Kill;
        for (size_t C = 1; C < Plan.Cuts.size(); ++C)
        {
            EXPECT_FALSE(Plan.Cuts[C].Time > Kill - 0.1f && Plan.Cuts[C].Time < Kill + 0.6f) << Kill;
        }
    }
    std::string Broken;
    EXPECT_TRUE(RBLCheckEdit(A, Plan, Broken)) << Broken;

    // Every shot's camera sees the lead or the action in the middle of its first seconds, and a
    // shot that holds a kill sees the victim go down.
    const int32_t Alpha = SubjectAt(A, Marks[0]);
    for (const FRBLShotNote& Shot : Plan.Shots)
    {
        SCOPED_TRACE(Shot.Label);
        const float Mid = Shot.Start + 0.5f * std::min(Shot.End - Shot.Start, 1.8f);
        const ARBLMovieCamera* Camera = GM.Cameras[static_cast<size_t>(Shot.Camera)].Get();
        const FVector From = Camera->RigMode == 1
                                 ? RBLSamplePathSmooth(Camera->FlightPath, Mid)
                                 : Plan.Setups[static_cast<size_t>(Shot.Camera)].Transform.GetLocation();
        const bool bLead = Tracer.Trace(From, RBLSampleVectorTrack(A.LeadPath, Mid)) >= 0.999f;
        const bool bAction = Tracer.Trace(From, RBLSampleVectorTrack(A.ActionCentre, Mid)) >= 0.999f;
        EXPECT_TRUE(bLead || bAction);
        for (const FRBLAutoEvent& Event : A.Events)
        {
            if (Event.Kind == static_cast<uint8_t>(ERBLAutoEventKind::Kill) && Event.Time >= Shot.Start &&
                Event.Time < Shot.End)
            {
                EXPECT_EQ(FirstActorHit(From, Event.Point + CenterLift), Cast[Event.Subject == Alpha ? 0 : 1])
                    << "the line to the victim ends on his own body, at " << Event.Time;
            }
        }
    }
}

TEST_F(RecordedTake, TheSameTakePlansTheSameEditAfterASaveAndLoad)
{
    ShootAndEnterCutting();
    ARBLGameMode& GM = *GameMode();
    GM.PrepareTakeAnalysis();
    FRBLEditPlan First;
    ASSERT_TRUE(RBLPlanDefaultEdit(GM.AutoAnalysis, GM.MakePlacementTracer(), 10, First));
    FRBLEditPlan Again;
    ASSERT_TRUE(RBLPlanDefaultEdit(GM.AutoAnalysis, GM.MakePlacementTracer(), 10, Again));
    ExpectSamePlan(First, Again);

    // Put AUTO's edit on the rig, save the take, wreck the rig, read the take back and plan anew.
    ASSERT_TRUE(GM.RunAuto(false));
    std::vector<uint8_t> Bytes;
    ASSERT_TRUE(Cache()->SaveTakeToBytes(Bytes));
    GM.ApplyCameraSetups({GM.Cameras.front()->GetSetup()});
    GM.Cuts.clear();
    ASSERT_TRUE(Cache()->LoadTakeFromBytes(Bytes));
    ASSERT_EQ(GM.Cameras.size(), First.Setups.size()) << "the take brought its cameras back";
    GM.PrepareTakeAnalysis();
    FRBLEditPlan Loaded;
    ASSERT_TRUE(RBLPlanDefaultEdit(GM.AutoAnalysis, GM.MakePlacementTracer(), 10, Loaded));
    ExpectSamePlan(First, Loaded);
    ASSERT_EQ(GM.Cuts.size(), First.Cuts.size());
    for (size_t Index = 0; Index < GM.Cuts.size(); ++Index)
    {
        EXPECT_EQ(GM.Cuts[Index].Time, First.Cuts[Index].Time);
        EXPECT_EQ(GM.Cuts[Index].Camera, First.Cuts[Index].Camera);
    }
}

TEST_F(RecordedTake, ALeadTrackOfOneSampleHasNothingToShoot)
{
    OpenStage();
    ARBLGameMode& GM = *GameMode();
    // A hand-made log without a recorded take: one sample is nothing, two make a film of 1.6 s.
    FRBLLeadSample Sample;
    Sample.Head = FVector(0.0, 0.0, 160.0);
    GM.TakeLog.Reset();
    GM.TakeLog.LeadTrack.push_back(Sample);
    GM.PrepareTakeAnalysis();
    EXPECT_FALSE(GM.AutoAnalysis.IsValid());
    EXPECT_FALSE(GM.RunAuto(true)) << "AUTO finds nothing to shoot";
    EXPECT_TRUE(GM.UndoLog.empty());
    EXPECT_TRUE(GM.FilmEditSnapshots.empty());

    // The second sample at 0.1 s, 50 cm on: sample 1 already shows it (at or before its time),
    // and the path is the mean of each sample and its two neighbours.
    Sample.FilmTime = 0.1f;
    Sample.Head.X = 50.0;
    GM.TakeLog.LeadTrack.push_back(Sample);
    GM.PrepareTakeAnalysis();
    const FRBLAutoEditAnalysis& A = GM.AutoAnalysis;
    ASSERT_TRUE(A.IsValid());
    EXPECT_EQ(A.LeadPath.size(), 17u) << "ceil(10 x 1.6) + 1 samples in single precision";
    EXPECT_NEAR(A.LeadPath[0].X, 50.0 / 3.0, 1e-9);
    EXPECT_NEAR(A.LeadPath[1].X, 100.0 / 3.0, 1e-9);
    EXPECT_NEAR(A.LeadPath[2].X, 50.0, 1e-9);
    EXPECT_NEAR(A.LeadPath[2].Z, 132.0, 1e-9) << "the head 28 cm lower";
    EXPECT_TRUE(A.Subjects.empty()) << "no complete take, no subjects";
    // With nobody to film the action lies 450 cm ahead of the lead along the mark's forward axis.
    EXPECT_LT(FVector::Dist(A.ActionCentre[8], A.LeadPath[8] + FVector(450.0, 0.0, 0.0)), 1e-6);

    // A film length that cannot be read or is out of reason: nothing to shoot.
    for (const float Length : {-1.f, std::numeric_limits<float>::quiet_NaN(), 4000.f})
    {
        GM.TakeLog.FilmLength = Length;
        GM.PrepareTakeAnalysis();
        EXPECT_FALSE(GM.AutoAnalysis.IsValid()) << Length;
    }
    GM.TakeLog.FilmLength = 3000.f;
    GM.PrepareTakeAnalysis();
    EXPECT_EQ(GM.AutoAnalysis.LeadPath.size(), 30017u) << "a long film is still a film";
}

TEST_F(RecordedTake, AnIncompleteTakeHasNoSubjects)
{
    ShootAndEnterCutting();
    ARBLGameMode& GM = *GameMode();
    Cache()->GetTakeData().bComplete = false;
    GM.PrepareTakeAnalysis();
    ASSERT_TRUE(GM.AutoAnalysis.IsValid()) << "the lead's track and the events still count";
    EXPECT_TRUE(GM.AutoAnalysis.Subjects.empty());
    EXPECT_EQ(GM.AutoAnalysis.Events.size(), 3u) << "two kills and the shot, no entrance";
}
