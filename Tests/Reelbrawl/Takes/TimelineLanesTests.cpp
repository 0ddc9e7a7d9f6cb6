// The timeline bar's four lanes, its kill and marker times, as pure rules.
#include "Takes/RBLAutoEditAnalysis.h"
#include "Takes/RBLTimelineLanes.h"

#include "SceneFlow/RBLTextUtilities.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
// Alpha counts too: the marks of a shot and a punch share their red, green and blue and differ
// only in alpha, 110 against 170.
bool Same(const FColor& A, const FColor& B)
{
    return A.R == B.R && A.G == B.G && A.B == B.B && A.A == B.A;
}

// Sets only the kind and the film time; the other fields keep their defaults. The event stores its
// kind as a byte, hence the cast.
FRBLTakeEvent Event(ERBLTakeEventKind Kind, float Time)
{
    FRBLTakeEvent Logged;
    Logged.Kind = static_cast<uint8_t>(Kind);
    Logged.FilmTime = Time;
    return Logged;
}

// A film of 10 s with a few cuts, speeds, events and one effect. Edit only points at the sibling
// members, so a test changes a vector in place and builds the lanes again to see the result.
class TimelineLanes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Log.FilmLength = 10.f;
        Log.Events = {Event(ERBLTakeEventKind::Shot, 1.f), Event(ERBLTakeEventKind::Punch, 6.f),
                      Event(ERBLTakeEventKind::Kill, 7.f)};
        Edit.Cuts = &Cuts;
        Edit.SpeedChanges = &Speeds;
        Edit.Effects = &Effects;
        Edit.Log = &Log;
        Edit.Analysis = &Analysis;
        Edit.CameraCount = 2;
    }

    // Looks up the cell for a moment of the 10 s film. The length is fixed here, so a test that
    // changes Log.FilmLength can't use it.
    const FColor& At(const std::vector<FColor>& Lane, float Time) const
    {
        return Lane[static_cast<size_t>(RBLTimelineCellOf(Time, 10.f))];
    }

    // Camera 3 is outside the two cameras on purpose, so that the lanes have to wrap it: 3 mod 2
    // is 1.
    std::vector<FRBLFilmCut> Cuts = {{0.f, 0}, {5.f, 3}};
    std::vector<FRBLSpeedChange> Speeds = {{0.f, 1.f}, {2.f, 0.5f}, {4.f, 2.f}};
    std::vector<FRBLFilmEffect> Effects = {{3.f, 0, FVector::ZeroVector, 0, -1}};
    FRBLTakeLog Log;
    FRBLAutoEditAnalysis Analysis;
    FRBLTimelineEdit Edit;
    FRBLTimelineLanes Lanes;
};
} // namespace

// The 512 cells run from 0 to 511. The end of the take would fall one past the last cell, so it is
// held at 511, as are later times; negative times are held at 0.
TEST_F(TimelineLanes, CellsStandForEqualSharesOfTheTake)
{
    EXPECT_EQ(RBLTimelineCellOf(0.f, 10.f), 0);
    EXPECT_EQ(RBLTimelineCellOf(5.f, 10.f), 256); // 512.5 is even-rounded to 512
    EXPECT_EQ(RBLTimelineCellOf(10.f, 10.f), 511);
    EXPECT_EQ(RBLTimelineCellOf(-3.f, 10.f), 0);
    EXPECT_EQ(RBLTimelineCellOf(30.f, 10.f), 511);
}

TEST_F(TimelineLanes, TheCameraLaneShowsWhichCameraPlaysWithASeparatorAtEachCut)
{
    RBLBuildTimelineLanes(Edit, Lanes);
    ASSERT_EQ(Lanes.CameraLane.size(), 512u);
    EXPECT_TRUE(Same(At(Lanes.CameraLane, 1.f), RBLPaletteColor(0)));
    EXPECT_TRUE(Same(At(Lanes.CameraLane, 8.f), RBLPaletteColor(1))) << "camera 3 of 2 is camera 1 again";
    // The cut at 0 s opens the film and draws no separator, so of the two cuts only the one at 5 s
    // is counted.
    int32_t Separators = 0;
    for (const FColor& Cell : Lanes.CameraLane)
    {
        Separators += Same(Cell, FColor(4, 5, 7, 255)) ? 1 : 0;
    }
    EXPECT_EQ(Separators, 1);
}

TEST_F(TimelineLanes, TheSpeedLaneColorsSlowAndFastFilm)
{
    RBLBuildTimelineLanes(Edit, Lanes);
    EXPECT_TRUE(Same(At(Lanes.SpeedLane, 1.f), FColor(30, 34, 42, 255)));
    EXPECT_TRUE(Same(At(Lanes.SpeedLane, 3.f), FColor(15, 108, 198, 255))) << "0.5x";
    EXPECT_TRUE(Same(At(Lanes.SpeedLane, 5.f), FColor(235, 120, 24, 255)));
    // Edit still points at Speeds, so the second build sees the new value. It reuses Lanes, so a
    // build must replace what the last one left there.
    Speeds[1].Speed = 0.1f;
    RBLBuildTimelineLanes(Edit, Lanes);
    EXPECT_TRUE(Same(At(Lanes.SpeedLane, 3.f), FColor(15, 134, 244, 255))) << "0.1x";
}

TEST_F(TimelineLanes, TheMarkLaneShowsEventsKillsAndEffects)
{
    RBLBuildTimelineLanes(Edit, Lanes);
    EXPECT_TRUE(Same(At(Lanes.MarkLane, 1.f), FColor(231, 218, 190, 110))) << "a shot";
    EXPECT_TRUE(Same(At(Lanes.MarkLane, 6.f), FColor(231, 218, 190, 170))) << "a punch";
    // A kill is three cells wide, its own and one on each side. At 7 s it is far enough from both
    // ends for all three to exist.
    const int32_t Kill = RBLTimelineCellOf(7.f, 10.f);
    for (int32_t Cell = Kill - 1; Cell <= Kill + 1; ++Cell)
    {
        EXPECT_TRUE(Same(Lanes.MarkLane[static_cast<size_t>(Cell)], FColor(240, 40, 28, 255))) << Cell;
    }
    EXPECT_TRUE(Same(At(Lanes.MarkLane, 3.f), FColor(70, 210, 240, 255))) << "the effect";
    EXPECT_EQ(Lanes.KillTimes, std::vector<float>({7.f}));
    // The comparison depends on order: the times are grouped by kind and not sorted. The cut and
    // the speed at 0 s are left out.
    EXPECT_EQ(Lanes.MarkerTimes, std::vector<float>({3.f, 5.f, 2.f, 4.f})) << "effects, then cuts and speeds after 0";
    EXPECT_EQ(std::count(Lanes.IntensityLane.begin(), Lanes.IntensityLane.end(), 0), 512) << "no analysis";
}

TEST_F(TimelineLanes, TheAnalysisGivesTheKillsTheEntrancesAndTheIntensity)
{
    // 101 samples over 10 s are 0.1 s apart, so index 20 is the moment 2 s.
    Analysis.LeadPath.assign(101, FVector::ZeroVector);
    Analysis.Intensity.assign(101, 0.5f);
    Analysis.Intensity[20] = 2.f; // clamped to 1 at 2 s
    FRBLAutoEvent Kill;
    Kill.Kind = static_cast<uint8_t>(ERBLAutoEventKind::Kill);
    Kill.Time = 8.f;
    FRBLAutoEvent Entrance;
    Entrance.Kind = static_cast<uint8_t>(ERBLAutoEventKind::Entrance);
    Entrance.Time = 9.f;
    Analysis.Events = {Kill, Entrance};
    RBLBuildTimelineLanes(Edit, Lanes);
    EXPECT_EQ(Lanes.KillTimes, std::vector<float>({8.f})) << "the analysis's kills over the take log's";
    EXPECT_TRUE(Same(At(Lanes.MarkLane, 9.f), FColor(64, 200, 110, 235)));
    // Intensity 0.5 becomes 127 since 0.5 * 255 = 127.5 loses its fraction; the 2.0 at 2 s is
    // clamped to 1 and gives 255.
    EXPECT_EQ(Lanes.IntensityLane[static_cast<size_t>(RBLTimelineCellOf(5.f, 10.f))], 127);
    EXPECT_EQ(Lanes.IntensityLane[static_cast<size_t>(RBLTimelineCellOf(2.f, 10.f))], 255);
}

TEST_F(TimelineLanes, TheKeyChangesWithWhatTheLanesShow)
{
    const uint32_t Key = RBLTimelineKey(Edit);
    EXPECT_EQ(RBLTimelineKey(Edit), Key);
    Effects[0].Time = 3.5f;
    EXPECT_NE(RBLTimelineKey(Edit), Key);
    // Each change is put back before the next one, so every inequality rests on a single input.
    Effects[0].Time = 3.f;
    Edit.CameraCount = 3;
    EXPECT_NE(RBLTimelineKey(Edit), Key);
    Edit.CameraCount = 2;
    Log.FilmLength = 11.f;
    EXPECT_NE(RBLTimelineKey(Edit), Key);
}

TEST(TimelineRules, TheRecordInForceIsTheLatestAtOrBeforeTheMoment)
{
    // The records are deliberately out of time order, so the lookup can't stop at the first later
    // one. At 4 s both cuts at 2.5 s qualify; the last in the list wins, and 4 mod 3 gives camera
    // 1.
    const std::vector<FRBLFilmCut> Cuts = {{0.f, 0}, {7.5f, 1}, {2.5f, 2}, {2.5f, 4}};
    EXPECT_EQ(RBLCameraShownAt(Cuts, 3, 1.f), 0);
    EXPECT_EQ(RBLCameraShownAt(Cuts, 3, 4.f), 1) << "the later-added of equal times, camera 4 of 3";
    EXPECT_EQ(RBLCameraShownAt(Cuts, 3, 8.5f), 1);
    EXPECT_EQ(RBLCameraShownAt({{1.f, 2}}, 3, 0.5f), -1) << "none before the first cut";
    EXPECT_EQ(RBLCameraShownAt({{0.f, -1}}, 3, 0.5f), 2) << "a negative camera wraps from the end";
    const std::vector<FRBLSpeedChange> Speeds = {{0.f, 1.f}, {7.5f, 2.f}, {2.5f, 0.5f}};
    EXPECT_EQ(RBLSpeedAt(Speeds, 1.f, 1.f), 1.f);
    EXPECT_EQ(RBLSpeedAt(Speeds, 1.f, 4.f), 0.5f);
    EXPECT_EQ(RBLSpeedAt(Speeds, 1.f, 8.5f), 2.f);
    EXPECT_EQ(RBLSpeedAt({{3.f, 4.f}}, 0.25f, 1.f), 0.25f) << "before any change: the base speed";
}
