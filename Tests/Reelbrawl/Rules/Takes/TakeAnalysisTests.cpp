// The take analysis on hand-made tracks: sampling and smoothing, the subjects' times, the kill
// assignment, the entrances, the action centre, the intensity and the framing.
#include "Takes/RBLAutoEditAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
const FVector LeadEye(0.0, 0.0, 137.0);

// A film of Count samples with the lead standing at the origin.
FRBLAutoEditAnalysis MakeFilm(size_t Count)
{
    FRBLAutoEditAnalysis A;
    A.LeadPath.assign(Count, LeadEye);
    A.Duration = static_cast<float>(Count - 1) * 0.1f;
    return A;
}

// A subject standing at Where (pelvis 97 cm up, head 59 cm above it) over the samples First..Last.
FRBLAutoSubject MakeSubject(size_t Count, const FVector& Where, size_t First = 0, size_t Last = SIZE_MAX)
{
    FRBLAutoSubject S;
    S.Pelvis.assign(Count, FVector::ZeroVector);
    S.Head.assign(Count, FVector::ZeroVector);
    S.Visible.assign(Count, 0);
    for (size_t I = First; I < Count && I <= Last; ++I)
    {
        S.Pelvis[I] = Where + FVector(0.0, 0.0, 97.0);
        S.Head[I] = Where + FVector(0.0, 0.0, 156.0);
        S.Visible[I] = 1;
    }
    return S;
}

// Lays the subject down (its head HeadAbove cm over its pelvis) over the samples From..To.
void LieDown(FRBLAutoSubject& S, size_t From, size_t To, double HeadAbove = 10.0)
{
    for (size_t I = From; I <= To && I < S.Head.size(); ++I)
    {
        S.Head[I].Z = S.Pelvis[I].Z + HeadAbove;
    }
}

void Hide(FRBLAutoSubject& S, size_t From, size_t To)
{
    for (size_t I = From; I <= To && I < S.Visible.size(); ++I)
    {
        S.Visible[I] = 0;
        S.Pelvis[I] = FVector::ZeroVector;
        S.Head[I] = FVector::ZeroVector;
    }
}

FRBLAutoEvent MakeKill(float Time, const FVector& Direction)
{
    FRBLAutoEvent Event;
    Event.Kind = static_cast<uint8_t>(ERBLAutoEventKind::Kill);
    Event.Time = Time;
    Event.Point = Direction;
    return Event;
}

size_t CountKind(const FRBLAutoEditAnalysis& A, ERBLAutoEventKind Kind)
{
    size_t Count = 0;
    for (const FRBLAutoEvent& Event : A.Events)
    {
        Count += Event.Kind == static_cast<uint8_t>(Kind) ? 1 : 0;
    }
    return Count;
}
} // namespace

TEST(TakeAnalysisSampling, TracksReadLinearlyAndPathsThroughCatmullRom)
{
    const std::vector<float> Floats{0.f, 10.f, 30.f};
    struct FCase
    {
        float Time;
        float Value;
    };
    for (const FCase& Case :
         {FCase{-1.f, 0.f}, FCase{0.05f, 5.f}, FCase{0.15f, 20.f}, FCase{0.2f, 30.f}, FCase{9.f, 30.f}})
    {
        EXPECT_FLOAT_EQ(RBLSampleFloatTrack(Floats, Case.Time), Case.Value) << Case.Time;
    }
    EXPECT_EQ(RBLSampleFloatTrack({}, 1.f), 0.f);
    EXPECT_EQ(RBLSampleVectorTrack({}, 1.f), FVector::ZeroVector);
    EXPECT_EQ(RBLSampleVectorTrack({FVector(0.0), FVector(10.0)}, 0.05f), FVector(5.0));

    // x = i^2 along a path: the spline passes through the points and bends between them (a line
    // would give 2.5 halfway from 1 to 4).
    const std::vector<FVector> Path{FVector(0.0), FVector(1.0, 0.0, 0.0), FVector(4.0, 0.0, 0.0),
                                    FVector(9.0, 0.0, 0.0)};
    EXPECT_NEAR(RBLSamplePathSmooth(Path, 0.1f).X, 1.0, 1e-6);
    EXPECT_NEAR(RBLSamplePathSmooth(Path, 0.15f).X, 2.25, 1e-5);
    EXPECT_NEAR(RBLSamplePathSmooth(Path, 0.3f).X, 9.0, 1e-6) << "the last point holds";
    EXPECT_EQ(RBLSamplePathSmooth({}, 0.1f), FVector::ZeroVector);
}

TEST(TakeAnalysisSampling, SmoothingClampsTheEndsAndRepeats)
{
    std::vector<float> Spike{0.f, 0.f, 3.f, 0.f, 0.f};
    RBLSmoothFloats(Spike, 1, 1);
    EXPECT_EQ(Spike, (std::vector<float>{0.f, 1.f, 1.f, 1.f, 0.f}));
    std::vector<float> Edge{3.f, 0.f, 0.f};
    RBLSmoothFloats(Edge, 1, 1);
    EXPECT_EQ(Edge, (std::vector<float>{2.f, 1.f, 0.f})) << "the first element counts twice at the edge";
    std::vector<float> Twice{0.f, 0.f, 9.f, 0.f, 0.f};
    RBLSmoothFloats(Twice, 1, 2);
    EXPECT_EQ(Twice, (std::vector<float>{1.f, 2.f, 3.f, 2.f, 1.f}));
    std::vector<FVector> Points{FVector(0.0), FVector(0.0), FVector(6.0)};
    RBLSmoothVectors(Points, 1, 1);
    EXPECT_EQ(Points[1], FVector(2.0));
    EXPECT_EQ(Points[2], FVector(4.0));

    std::vector<FRBLAutoEvent> Events(3);
    Events[0].Time = 2.f;
    Events[0].Subject = 7;
    Events[1].Time = 1.f;
    Events[2].Time = 2.f;
    Events[2].Subject = 8;
    RBLSortAutoEvents(Events);
    EXPECT_EQ(Events[0].Time, 1.f);
    EXPECT_EQ(Events[1].Subject, 7) << "equal times keep their order";
    EXPECT_EQ(Events[2].Subject, 8);
}

TEST(TakeAnalysisSubjects, DownTimesFromLyingLeavingAndTheEntrances)
{
    constexpr size_t N = 40;
    struct FCase
    {
        const char* Name;
        size_t FirstSeen;
        size_t LastSeen;
        size_t LieFrom; // SIZE_MAX: never
        size_t LieTo;
        float DownTime;
        bool bEntrance;
    };
    const FCase Cases[] = {
        {"lies 4 samples, then stands", 0, N - 1, 10, 13, -1.f, false},
        {"lies 5 samples", 0, N - 1, 10, 14, 1.0f, false},
        {"lies its last 2 samples", 0, 25, 24, 25, 2.4f, false},
        {"lies its last sample only: leaves the take", 0, 25, 25, 25, 2.6f, false},
        {"leaves the take at 3.0 s", 0, 29, SIZE_MAX, 0, 3.0f, false},
        {"first seen at 0.3 s", 3, N - 1, SIZE_MAX, 0, -1.f, false},
        {"first seen at 0.4 s: an entrance", 4, N - 1, SIZE_MAX, 0, -1.f, true},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        FRBLAutoEditAnalysis A = MakeFilm(N);
        A.Subjects.push_back(MakeSubject(N, FVector(300.0, 0.0, 0.0), Case.FirstSeen, Case.LastSeen));
        if (Case.LieFrom != SIZE_MAX)
        {
            LieDown(A.Subjects[0], Case.LieFrom, Case.LieTo);
        }
        RBLAnalyseTake(A);
        ASSERT_TRUE(A.IsValid());
        EXPECT_FLOAT_EQ(A.Subjects[0].FirstSeen, static_cast<float>(Case.FirstSeen) * 0.1f);
        EXPECT_FLOAT_EQ(A.Subjects[0].DownTime, Case.DownTime);
        ASSERT_EQ(CountKind(A, ERBLAutoEventKind::Entrance), Case.bEntrance ? 1u : 0u);
        if (Case.bEntrance)
        {
            EXPECT_FLOAT_EQ(A.Events[0].Time, 0.4f);
            EXPECT_EQ(A.Events[0].Subject, 0);
            EXPECT_EQ(A.Events[0].Point, FVector(300.0, 0.0, 97.0));
            RBLAnalyseTake(A);
            EXPECT_EQ(CountKind(A, ERBLAutoEventKind::Entrance), 1u) << "a second run adds none";
        }
    }

    // Never visible: no times, no entrance, nothing to the centre.
    FRBLAutoEditAnalysis Hidden = MakeFilm(N);
    Hidden.Subjects.push_back(MakeSubject(N, FVector(300.0, 0.0, 0.0), 1, 0));
    RBLAnalyseTake(Hidden);
    EXPECT_EQ(Hidden.Subjects[0].FirstSeen, -1.f);
    EXPECT_EQ(Hidden.Subjects[0].DownTime, -1.f);
    EXPECT_TRUE(Hidden.Events.empty());
    EXPECT_EQ(Hidden.ActionCentre[0], LeadEye + FVector(450.0, 0.0, 0.0));
}

TEST(TakeAnalysisKills, AVictimIsFoundAlongTheKillDirection)
{
    constexpr size_t N = 60;
    const FVector Ahead(400.0, 0.0, 0.0);
    const FVector Left(0.0, 400.0, 0.0);
    struct FCase
    {
        const char* Name;
        FVector Direction;
        size_t HiddenFrom; // the first subject is hidden over these samples
        size_t HiddenTo;
        int32_t Subject; // expected victim
        bool bMissed;
    };
    const FCase Cases[] = {
        {"straight at the one ahead", FVector(1.0, 0.0, 0.0), SIZE_MAX, 0, 0, false},
        {"toward the one on the left", FVector(0.0, 1.0, 0.0), SIZE_MAX, 0, 1, false},
        {"40 degrees off the one ahead: 0.76 is enough", FVector(std::cos(0.7), std::sin(0.7), 0.0), SIZE_MAX, 0, 0,
         false},
        {"45 degrees off both: 0.71 is not enough", FVector(std::sqrt(0.5), std::sqrt(0.5), 0.0), SIZE_MAX, 0, -1,
         true},
        {"the victim hidden 3 samples either side of the kill", FVector(1.0, 0.0, 0.0), 17, 23, -1, true},
        {"hidden but seen 3 samples after", FVector(1.0, 0.0, 0.0), 17, 22, 0, false},
        {"hidden but seen 3 samples before", FVector(1.0, 0.0, 0.0), 18, 24, 0, false},
        {"no direction: the first candidate", FVector::ZeroVector, SIZE_MAX, 0, 0, false},
        {"straight up is no direction either", FVector(0.0, 0.0, 1.0), SIZE_MAX, 0, 0, false},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        FRBLAutoEditAnalysis A = MakeFilm(N);
        A.Subjects.push_back(MakeSubject(N, Ahead));
        A.Subjects.push_back(MakeSubject(N, Left));
        for (size_t I = Case.HiddenFrom; I <= Case.HiddenTo && I < N; ++I)
        {
            A.Subjects[0].Visible[I] = 0;
        }
        A.Events.push_back(MakeKill(2.f, Case.Direction));
        RBLAnalyseTake(A);
        const FRBLAutoEvent& Kill = A.Events[0];
        EXPECT_EQ(Kill.Subject, Case.Subject);
        if (Case.bMissed)
        {
            // 380 cm from the lead along the direction, 20 cm below his path.
            const FVector D = Case.Direction.GetSafeNormal2D();
            EXPECT_LT(FVector::Dist(Kill.Point, LeadEye + D * 380.0 - FVector(0.0, 0.0, 20.0)), 1e-6);
            EXPECT_FALSE(Kill.bFell);
            continue;
        }
        const FRBLAutoSubject& Victim = A.Subjects[static_cast<size_t>(Case.Subject)];
        EXPECT_EQ(Victim.KillTime, 2.f);
        EXPECT_EQ(Victim.DownTime, 2.f);
        EXPECT_EQ(Kill.Point, Victim.Pelvis[20]);
    }

    // With no direction the subject going down within 3 s scores 0.95 against 0.8.
    FRBLAutoEditAnalysis A = MakeFilm(N);
    A.Subjects.push_back(MakeSubject(N, Ahead));
    A.Subjects.push_back(MakeSubject(N, Left));
    LieDown(A.Subjects[1], 40, N - 1);
    A.Events.push_back(MakeKill(2.f, FVector::ZeroVector));
    RBLAnalyseTake(A);
    EXPECT_EQ(A.Events[0].Subject, 1);
    // A kill 3 s before the fall does not earn the bonus: the first candidate keeps it.
    FRBLAutoEditAnalysis Late = MakeFilm(N);
    Late.Subjects.push_back(MakeSubject(N, Ahead));
    Late.Subjects.push_back(MakeSubject(N, Left));
    LieDown(Late.Subjects[1], 51, N - 1);
    Late.Events.push_back(MakeKill(2.f, FVector::ZeroVector));
    RBLAnalyseTake(Late);
    EXPECT_EQ(Late.Events[0].Subject, 0);
    // A subject that went down well before the kill is no candidate.
    FRBLAutoEditAnalysis Gone = MakeFilm(N);
    Gone.Subjects.push_back(MakeSubject(N, Ahead));
    LieDown(Gone.Subjects[0], 5, N - 1);
    Gone.Events.push_back(MakeKill(2.f, FVector(1.0, 0.0, 0.0)));
    RBLAnalyseTake(Gone);
    EXPECT_EQ(Gone.Events[0].Subject, -1);
}

TEST(TakeAnalysisKills, AVictimThatDropsFarFellAndLeavesTheCenter)
{
    constexpr size_t N = 80;
    FRBLAutoEditAnalysis A = MakeFilm(N);
    A.Subjects.push_back(MakeSubject(N, FVector(400.0, 0.0, 0.0)));
    A.Subjects.push_back(MakeSubject(N, FVector(400.0, -300.0, 0.0)));
    // Off a balcony: the pelvis drops 250 cm within a second of the kill at 2 s.
    for (size_t I = 21; I < N; ++I)
    {
        A.Subjects[0].Pelvis[I].Z -= std::min(250.0, 25.0 * static_cast<double>(I - 20));
        A.Subjects[0].Head[I].Z = A.Subjects[0].Pelvis[I].Z + 59.0;
    }
    A.Events.push_back(MakeKill(2.f, FVector(1.0, 0.0, 0.0)));
    RBLAnalyseTake(A);
    EXPECT_EQ(A.Events[0].Subject, 0);
    EXPECT_TRUE(A.Events[0].bFell);
    // Over a second after he went down he counts no more: the centre is the other one's.
    const FVector Other = A.Subjects[1].Pelvis[60] + FVector(0.0, 0.0, 30.0);
    EXPECT_LT(FVector::Dist(A.ActionCentre[60], Other), 1e-6);
    // A drop of 170 cm or less is no fall.
    FRBLAutoEditAnalysis Short = MakeFilm(N);
    Short.Subjects.push_back(MakeSubject(N, FVector(400.0, 0.0, 0.0)));
    for (size_t I = 21; I < N; ++I)
    {
        Short.Subjects[0].Pelvis[I].Z -= 170.0;
    }
    Short.Events.push_back(MakeKill(2.f, FVector(1.0, 0.0, 0.0)));
    RBLAnalyseTake(Short);
    EXPECT_FALSE(Short.Events[0].bFell);
}

TEST(TakeAnalysisCenter, NobodyToFilmPutsTheActionAheadOfTheLead)
{
    FRBLAutoEditAnalysis A = MakeFilm(30);
    A.ActionForward = FVector::ZeroVector; // taken as +X
    RBLAnalyseTake(A);
    ASSERT_TRUE(A.IsValid());
    for (size_t I = 0; I < 30; ++I)
    {
        EXPECT_EQ(A.CentreGap[I], 0.f);
        EXPECT_LT(FVector::Dist(A.ActionCentre[I], LeadEye + FVector(450.0, 0.0, 0.0)), 1e-9);
        EXPECT_LT(FVector::Dist(A.FramePoint[I], LeadEye + FVector(225.0, 0.0, 0.0)), 1e-6);
        EXPECT_FLOAT_EQ(A.FrameRadius[I], 315.f);
    }
    // Along another forward axis; a far centre keeps the framing point 600 cm from the lead.
    FRBLAutoEditAnalysis Far = MakeFilm(30);
    Far.ActionForward = FVector(0.0, 2.0, 0.0);
    Far.Subjects.push_back(MakeSubject(30, FVector(0.0, 2000.0, 0.0)));
    RBLAnalyseTake(Far);
    EXPECT_NEAR(FVector::Dist(Far.FramePoint[15], Far.LeadPath[15]), 600.0, 1e-3);
    EXPECT_NEAR(Far.FrameRadius[15], 690.f, 1e-3f);
    // One subject: the gap from the centre to him is nothing.
    EXPECT_LT(Far.CentreGap[15], 1e-3f);

    FRBLAutoEditAnalysis Short = MakeFilm(2);
    Short.Duration = 0.f;
    RBLAnalyseTake(Short);
    EXPECT_FLOAT_EQ(Short.Duration, 0.1f) << "a missing length is the samples' own";
    FRBLAutoEditAnalysis One = MakeFilm(1);
    RBLAnalyseTake(One);
    EXPECT_FALSE(One.IsValid());
    EXPECT_TRUE(One.ActionCentre.empty());
}

TEST(TakeAnalysisCenter, TheNextVictimDrawsTheCenterUntilHeIsDown)
{
    constexpr size_t N = 80;
    FRBLAutoEditAnalysis A = MakeFilm(N);
    A.Subjects.push_back(MakeSubject(N, FVector(400.0, -200.0, 0.0)));
    A.Subjects.push_back(MakeSubject(N, FVector(400.0, 200.0, 0.0)));
    A.Events.push_back(MakeKill(4.f, FVector(400.0, 200.0, 0.0)));
    RBLAnalyseTake(A);
    ASSERT_EQ(A.Events[0].Subject, 1);
    // The next victim weighs 2.5 against 1 (cubed: 15.6 to 1) long before the kill, and 14 + 2.5
    // less a little just after it.
    EXPECT_GT(A.ActionCentre[10].Y, 150.0);
    EXPECT_GT(A.ActionCentre[41].Y, 190.0);
    // 1.5 s after the kill the victim weighs 0.15: the centre moves to the other one.
    EXPECT_LT(A.ActionCentre[N - 1].Y, -190.0);
}

TEST(TakeAnalysisIntensity, EventsRaiseItAndTenKillsSaturateIt)
{
    FRBLAutoEditAnalysis A = MakeFilm(50);
    for (int K = 0; K < 10; ++K)
    {
        A.Events.push_back(MakeKill(2.f + 0.1f * static_cast<float>(K), FVector(1.0, 0.0, 0.0)));
    }
    RBLAnalyseTake(A);
    EXPECT_EQ(A.Intensity[25], 1.f);
    EXPECT_EQ(A.IntensityAt(2.5f), 1.f);

    struct FCase
    {
        ERBLAutoEventKind Kind;
        float Weight;
    };
    for (const FCase& Case : {FCase{ERBLAutoEventKind::Kill, 2.f}, FCase{ERBLAutoEventKind::Shot, 0.45f},
                              FCase{ERBLAutoEventKind::Punch, 1.f}, FCase{ERBLAutoEventKind::Takedown, 1.f}})
    {
        FRBLAutoEditAnalysis One = MakeFilm(50);
        FRBLAutoEvent Event;
        Event.Kind = static_cast<uint8_t>(Case.Kind);
        Event.Time = 2.f;
        One.Events.push_back(Event);
        RBLAnalyseTake(One);
        EXPECT_FLOAT_EQ(One.Intensity[20], Case.Weight / 3.f) << static_cast<int>(Case.Kind);
        // It fades with e^(-|t - time| / 0.7).
        EXPECT_NEAR(One.Intensity[27], Case.Weight / 3.f * std::exp(-1.f), 1e-6f) << static_cast<int>(Case.Kind);
    }
    // An entrance weighs 0.7.
    FRBLAutoEditAnalysis Entering = MakeFilm(50);
    Entering.Subjects.push_back(MakeSubject(50, FVector(400.0, 0.0, 0.0), 20));
    RBLAnalyseTake(Entering);
    EXPECT_FLOAT_EQ(Entering.Intensity[20], 0.7f / 3.f);
}

TEST(TakeAnalysisSubjects, LyingNeedsAVisibleHeadUnder32CmOverThePelvis)
{
    constexpr size_t N = 40;
    struct FCase
    {
        const char* Name;
        double HeadAbove;
        float DownTime;
    };
    for (const FCase& Case : {FCase{"31 cm: lying", 31.0, 1.0f}, FCase{"33 cm: standing", 33.0, -1.f}})
    {
        FRBLAutoEditAnalysis A = MakeFilm(N);
        A.Subjects.push_back(MakeSubject(N, FVector(300.0, 0.0, 0.0)));
        LieDown(A.Subjects[0], 10, 20, Case.HeadAbove);
        RBLAnalyseTake(A);
        EXPECT_FLOAT_EQ(A.Subjects[0].DownTime, Case.DownTime) << Case.Name;
    }
    // Hidden samples inside the track (no head, no pelvis) are not lying.
    FRBLAutoEditAnalysis A = MakeFilm(N);
    A.Subjects.push_back(MakeSubject(N, FVector(300.0, 0.0, 0.0)));
    Hide(A.Subjects[0], 10, 20);
    RBLAnalyseTake(A);
    EXPECT_EQ(A.Subjects[0].DownTime, -1.f);
}

TEST(TakeAnalysisKills, WhoCanBeTheVictim)
{
    constexpr size_t N = 60;
    const FVector Ahead(400.0, 0.0, 0.0);
    const FVector Left(0.0, 400.0, 0.0);
    // The slightest horizontal direction still counts (1.1e-8 of length squared is above 1e-8).
    FRBLAutoEditAnalysis Faint = MakeFilm(N);
    Faint.Subjects.push_back(MakeSubject(N, Left));
    Faint.Subjects.push_back(MakeSubject(N, Ahead));
    Faint.Events.push_back(MakeKill(2.f, FVector(1.05e-4, 0.0, 0.0)));
    RBLAnalyseTake(Faint);
    EXPECT_EQ(Faint.Events[0].Subject, 1);

    // Two kills 0.3 s apart along one line: the one already killed is no candidate for the second.
    FRBLAutoEditAnalysis Twice = MakeFilm(N);
    Twice.Subjects.push_back(MakeSubject(N, Ahead));
    Twice.Subjects.push_back(MakeSubject(N, FVector(400.0, 100.0, 0.0)));
    Twice.Events.push_back(MakeKill(2.f, FVector(1.0, 0.0, 0.0)));
    Twice.Events.push_back(MakeKill(2.3f, FVector(1.0, 0.0, 0.0)));
    RBLAnalyseTake(Twice);
    EXPECT_EQ(Twice.Events[0].Subject, 0);
    EXPECT_EQ(Twice.Events[1].Subject, 1);

    // Down more than 0.5 s before the kill: no candidate; less: still one.
    struct FDown
    {
        size_t LiesFrom;
        int32_t Victim;
    };
    for (const FDown& Case : {FDown{14, -1}, FDown{16, 0}})
    {
        FRBLAutoEditAnalysis A = MakeFilm(N);
        A.Subjects.push_back(MakeSubject(N, Ahead));
        LieDown(A.Subjects[0], Case.LiesFrom, N - 1);
        A.Events.push_back(MakeKill(2.f, FVector(1.0, 0.0, 0.0)));
        RBLAnalyseTake(A);
        EXPECT_EQ(A.Events[0].Subject, Case.Victim) << Case.LiesFrom;
    }

    // Going down exactly 3 s after the kill still earns 0.15; the bonus does not outweigh a
    // direction 0.17 better.
    FRBLAutoEditAnalysis Edge = MakeFilm(N);
    Edge.Subjects.push_back(MakeSubject(N, Ahead));
    Edge.Subjects.push_back(MakeSubject(N, Left));
    LieDown(Edge.Subjects[1], 50, N - 1);
    Edge.Events.push_back(MakeKill(2.f, FVector::ZeroVector));
    RBLAnalyseTake(Edge);
    EXPECT_EQ(Edge.Events[0].Subject, 1);
    const double Near = std::acos(0.95);
    const double Wide = std::acos(0.78);
    FRBLAutoEditAnalysis Bonus = MakeFilm(N);
    Bonus.Subjects.push_back(MakeSubject(N, FVector(400.0 * std::cos(Near), 400.0 * std::sin(Near), 0.0)));
    Bonus.Subjects.push_back(MakeSubject(N, FVector(400.0 * std::cos(Wide), -400.0 * std::sin(Wide), 0.0)));
    LieDown(Bonus.Subjects[1], 40, N - 1);
    Bonus.Events.push_back(MakeKill(2.f, FVector(1.0, 0.0, 0.0)));
    RBLAnalyseTake(Bonus);
    EXPECT_EQ(Bonus.Events[0].Subject, 0) << "0.95 beats 0.78 + 0.15";

    // At the start of the film the search looks back to sample 0 before it looks 2 samples on.
    FRBLAutoEditAnalysis Start = MakeFilm(N);
    Start.Subjects.push_back(MakeSubject(N, Ahead));
    Hide(Start.Subjects[0], 1, 5);
    Start.Subjects[0].Pelvis[0].Y = 10.0; // where it stood at sample 0
    Start.Events.push_back(MakeKill(0.2f, FVector(1.0, 0.0, 0.0)));
    RBLAnalyseTake(Start);
    EXPECT_EQ(Start.Events[0].Subject, 0);
    EXPECT_EQ(Start.Events[0].Point, Start.Subjects[0].Pelvis[0]);
}

TEST(TakeAnalysisKills, AFallCountsWithin30SamplesOfTheKill)
{
    constexpr size_t N = 80;
    for (const size_t DropAt : {size_t{49}, size_t{50}})
    {
        FRBLAutoEditAnalysis A = MakeFilm(N);
        A.Subjects.push_back(MakeSubject(N, FVector(400.0, 0.0, 0.0)));
        for (size_t I = DropAt; I < N; ++I)
        {
            A.Subjects[0].Pelvis[I].Z -= 200.0;
            A.Subjects[0].Head[I].Z -= 200.0;
        }
        A.Events.push_back(MakeKill(2.f, FVector(1.0, 0.0, 0.0)));
        RBLAnalyseTake(A);
        EXPECT_EQ(A.Events[0].bFell, DropAt == 49) << DropAt;
    }
}

TEST(TakeAnalysisCenter, WeightsRiseAroundTheKillAndTheEntrance)
{
    struct FCase
    {
        const char* Name;
        float KillTime;
        float DownTime;
        float FirstSeen;
        float Time;
        bool bNextVictim;
        float Weight;
    };
    const FCase Cases[] = {
        {"standing by", -1.f, -1.f, 0.f, 2.f, false, 1.f},
        {"the next victim, long before", 5.f, -1.f, 0.f, 2.f, true, 2.5f},
        {"0.9 s before the kill", 5.f, -1.f, 0.f, 4.1f, true, 2.5f},
        {"0.45 s before the kill", 5.f, -1.f, 0.f, 4.55f, true, 5.f},
        {"the moment of the kill", 5.f, 5.f, 0.f, 5.f, false, 14.f},
        {"0.3 s after", 5.f, 5.f, 0.f, 5.3f, false, 13.f},
        {"0.4 s after", 5.f, 5.f, 0.f, 5.4f, false, 4.6666665f},
        {"a second after", 5.f, 5.f, 0.f, 6.f, false, 2.6666665f},
        {"1.5 s after: quiet", 5.f, 5.f, 0.f, 6.5f, false, 0.15f},
        {"down without a kill, 0.8 s on", -1.f, 1.f, 0.f, 1.8f, false, 1.f},
        {"down without a kill, 0.9 s on", -1.f, 1.f, 0.f, 1.9f, false, 0.15f},
        {"entering", -1.f, -1.f, 2.f, 2.f, false, 3.f},
        {"0.6 s after entering", -1.f, -1.f, 2.f, 2.6f, false, 2.f},
        {"1.2 s after entering", -1.f, -1.f, 2.f, 3.2f, false, 1.f},
        {"seen from 0.3 s: no entrance", -1.f, -1.f, 0.3f, 0.3f, false, 1.f},
        {"the next victim entering", 6.f, -1.f, 2.f, 2.3f, true, 4.f},
    };
    for (const FCase& Case : Cases)
    {
        FRBLAutoSubject Subject;
        Subject.KillTime = Case.KillTime;
        Subject.DownTime = Case.DownTime;
        Subject.FirstSeen = Case.FirstSeen;
        EXPECT_NEAR(RBLActionCentreWeight(Subject, Case.Time, Case.bNextVictim), Case.Weight, 2e-6f) << Case.Name;
    }
}

TEST(TakeAnalysisCenter, TheCenterWeighsSubjectsCubedAndTheNextVictimFirst)
{
    constexpr size_t N = 80;
    const FVector A(400.0, -200.0, 0.0);
    const FVector B(400.0, 200.0, 0.0);
    const double Lift = 127.0; // pelvis 97 cm up, the centre 30 cm above it
    struct FCase
    {
        const char* Name;
        float KillA;
        float KillB;
        double Y; // of the centre at 2 s
    };
    // The next victim weighs 2.5 cubed (15.625) against 1; a tie goes to the first.
    const FCase Cases[] = {
        {"A dies first", 5.f, 6.f, (15.625 * A.Y + B.Y) / 16.625},
        {"B dies first", 6.5f, 5.f, (A.Y + 15.625 * B.Y) / 16.625},
        {"both at once", 5.f, 5.f, (15.625 * A.Y + B.Y) / 16.625},
    };
    for (const FCase& Case : Cases)
    {
        FRBLAutoEditAnalysis Take = MakeFilm(N);
        Take.Subjects.push_back(MakeSubject(N, A));
        Take.Subjects.push_back(MakeSubject(N, B));
        Take.Events.push_back(MakeKill(Case.KillA, A));
        Take.Events.push_back(MakeKill(Case.KillB, B));
        RBLAnalyseTake(Take);
        ASSERT_EQ(Take.Subjects[0].KillTime, Case.KillA) << Case.Name;
        EXPECT_NEAR(Take.ActionCentre[20].Y, Case.Y, 1e-9) << Case.Name;
        EXPECT_NEAR(Take.ActionCentre[20].Z, Lift, 1e-9) << Case.Name;
    }
}

TEST(TakeAnalysisCenter, AFarFallLeavesTheCenter12SecondsAfterTheBodyWentDown)
{
    constexpr size_t N = 80;
    // Killed at 2 s, then sinking 30 cm a sample: out of the centre from 3.3 s on, so the centre
    // keeps where the body was at 3.2 s.
    FRBLAutoEditAnalysis Sinking = MakeFilm(N);
    Sinking.Subjects.push_back(MakeSubject(N, FVector(400.0, 0.0, 0.0)));
    for (size_t I = 21; I < N; ++I)
    {
        Sinking.Subjects[0].Pelvis[I].Z -= 30.0 * static_cast<double>(I - 20);
        Sinking.Subjects[0].Head[I].Z = Sinking.Subjects[0].Pelvis[I].Z + 59.0;
    }
    Sinking.Events.push_back(MakeKill(2.f, FVector(1.0, 0.0, 0.0)));
    RBLAnalyseTake(Sinking);
    EXPECT_NEAR(Sinking.ActionCentre[N - 1].Z, 97.0 - 30.0 * 12.0 + 30.0, 1e-9);

    // A body that dropped exactly 220 cm still counts (quietly: 0.15 cubed against 1).
    FRBLAutoEditAnalysis Edge = MakeFilm(N);
    Edge.Subjects.push_back(MakeSubject(N, FVector(400.0, -300.0, 0.0)));
    Edge.Subjects.push_back(MakeSubject(N, FVector(400.0, 300.0, 0.0)));
    for (size_t I = 21; I < N; ++I)
    {
        Edge.Subjects[0].Pelvis[I].Z -= 220.0;
        Edge.Subjects[0].Head[I].Z -= 220.0;
    }
    Edge.Events.push_back(MakeKill(2.f, FVector(1.0, -0.75, 0.0)));
    RBLAnalyseTake(Edge);
    ASSERT_EQ(Edge.Events[0].Subject, 0);
    const double Quiet = 0.15 * 0.15 * 0.15;
    EXPECT_NEAR(Edge.ActionCentre[N - 1].Y, (Quiet * -300.0 + 300.0) / (Quiet + 1.0), 1e-4);

    // Without going down, a body raised 250 cm (up on a balcony) stays in the centre.
    FRBLAutoEditAnalysis Raised = MakeFilm(N);
    Raised.Subjects.push_back(MakeSubject(N, FVector(400.0, 0.0, 0.0)));
    for (size_t I = 20; I < N; ++I)
    {
        Raised.Subjects[0].Pelvis[I].Z += 250.0;
        Raised.Subjects[0].Head[I].Z += 250.0;
    }
    RBLAnalyseTake(Raised);
    EXPECT_NEAR(Raised.ActionCentre[N - 1].Z, 97.0 + 250.0 + 30.0, 1e-9);
}

TEST(TakeAnalysisCenter, TheCenterAndItsGapAreSmoothedOverTheirWindows)
{
    // One subject until 2.9 s, another from 3.0 s: the centre steps between them through the
    // triangle of two 7-sample means, and the gap to the nearest subject through one 5-sample mean.
    constexpr size_t N = 80;
    FRBLAutoEditAnalysis A = MakeFilm(N);
    A.Subjects.push_back(MakeSubject(N, FVector(400.0, -300.0, 0.0), 0, 29));
    A.Subjects.push_back(MakeSubject(N, FVector(400.0, 300.0, 0.0), 30));
    RBLAnalyseTake(A);
    const auto ShareOfSecond = [](int I)
    {
        double Share = 0.0;
        for (int K = -6; K <= 6; ++K)
        {
            Share += I + K >= 30 ? (7.0 - std::abs(K)) / 49.0 : 0.0;
        }
        return Share;
    };
    std::vector<double> RawGap(N, 0.0);
    for (int I = 20; I < 40; ++I)
    {
        const double Y = -300.0 + 600.0 * ShareOfSecond(I);
        EXPECT_NEAR(A.ActionCentre[static_cast<size_t>(I)].Y, Y, 1e-6) << I;
        RawGap[static_cast<size_t>(I)] = I < 30 ? Y + 300.0 : 300.0 - Y;
    }
    for (int I = 22; I < 38; ++I)
    {
        double Sum = 0.0;
        for (int K = -2; K <= 2; ++K)
        {
            Sum += RawGap[static_cast<size_t>(I + K)];
        }
        EXPECT_NEAR(A.CentreGap[static_cast<size_t>(I)], Sum / 5.0, 1e-3) << I;
    }
}
