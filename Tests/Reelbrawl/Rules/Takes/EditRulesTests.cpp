// The edit rules: every rule broken on purpose by a hand-made edit gives its own sentence.
#include "Takes/RBLAutoEditAnalysis.h"
#include "Takes/RBLEditPlan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Feeds hand-made edits to RBLCheckEdit and compares its verdict and its message with what each
// table row expects, then checks ShotScreenTime directly. A row is split into the two inputs of
// the checker: MakeAnalysis builds the film's side from length and kills, MakePlan the edit's side
// from cameras, cuts and ramps. One sentence is expected per broken edit, so a row meant for one
// rule must not trip another that would be reported in its place. Rows are filled by position, so
// the order of the fields is part of the table.
struct FEditCase
{
    const char* Name;
    // Number of cameras; cuts name them from 0, so with 3 of them camera 3 is already one too
    // many.
    int Setups;
    // Each cut is a time in seconds and a camera index.
    std::vector<FRBLFilmCut> Cuts;
    // Each ramp is a start, an end and a speed, where 0.25 is a quarter speed.
    std::vector<FRBLSpeedRamp> Ramps;
    // Kill times in seconds, written in rising order because MakeAnalysis does not sort them.
    std::vector<float> Kills;
    // Film length in seconds. It also decides whether short shots are allowed: a 0.4 s shot passes
    // in a film of 1.5 s, while 0.5 s fails in one of 1.8 s.
    float Duration;
    const char* Broken; // nullptr: every rule holds
};

// Fills in only the length and the events. RBLAnalyseTake is not run, so the tracks stay empty and
// the verdict cannot depend on them.
FRBLAutoEditAnalysis MakeAnalysis(const FEditCase& Case)
{
    FRBLAutoEditAnalysis A;
    A.Duration = Case.Duration;
    for (const float Kill : Case.Kills)
    {
        FRBLAutoEvent Event;
        Event.Kind = static_cast<uint8_t>(ERBLAutoEventKind::Kill);
        Event.Time = Kill;
        A.Events.push_back(Event);
    }
    FRBLAutoEvent Shot; // a shot never matters to the rules
    Shot.Time = 1.2f;
    // Added after the kills, so with a kill at 5 s the list ends on an event at 1.2 s. A checker
    // that took the last event for the last kill would fail the good edit.
    A.Events.push_back(Shot);
    return A;
}

FRBLEditPlan MakePlan(const FEditCase& Case)
{
    FRBLEditPlan Plan;
    // The setups keep their default contents; only their number is set. It must not be negative,
    // as the cast would turn -1 into a huge size.
    Plan.Setups.resize(static_cast<size_t>(Case.Setups));
    Plan.Cuts = Case.Cuts;
    Plan.Ramps = Case.Ramps;
    return Plan;
}

// A cut every second through Count cuts, cycling Cameras cameras.
std::vector<FRBLFilmCut> CutsEverySecond(int Count, int Cameras)
{
    std::vector<FRBLFilmCut> Cuts;
    for (int I = 0; I < Count; ++I)
    {
        // Cameras must be above 0 for the remainder. With 2 the cameras run 0, 1, 0, 1, so no cut
        // goes to the camera already live, and the 1 s spacing keeps each shot long enough.
        Cuts.push_back({static_cast<float>(I), I % Cameras});
    }
    return Cuts;
}
} // namespace

TEST(EditRules, EachBrokenRuleGivesItsSentence)
{
    // Covers a kill at 5 s, so rows about other rules can have kills without breaking the slow
    // motion rule.
    const std::vector<FRBLSpeedRamp> SlowLastKill{{4.8f, 5.4f, 0.25f}};
    // Limits are pinned from both sides: an opening at 0.001 s passes and 0.0012 s fails, a shot
    // of 0.96 s passes and 0.94 s fails. Around a kill, a cut 0.1 s before passes and 0.05 s
    // before fails; 0.6 s after passes and 0.5 s after fails. Shot length is screen time, so 0.5 s
    // at a quarter speed counts as 0.5 / 0.25 = 2 s.
    const FEditCase Cases[] = {
        {"a good edit", 3, {{0.f, 0}, {2.f, 1}, {4.f, 2}}, SlowLastKill, {5.f}, 8.f, nullptr},
        {"nothing at all", 0, {}, {}, {}, 8.f, "no cameras or no cuts"},
        {"an empty plan fails that rule whatever else is wrong",
         0,
         {},
         {{1.f, 1.f, 0.f}},
         {3.f},
         8.f,
         "no cameras or no cuts"},
        {"cameras without cuts", 2, {}, {}, {}, 8.f, "no cameras or no cuts"},
        {"cuts without cameras", 0, {{0.f, 0}}, {}, {}, 8.f, "no cameras or no cuts"},
        {"late opening", 2, {{0.01f, 0}, {2.f, 1}}, {}, {}, 8.f, "the film does not open on a cut at 0 s"},
        {"opening 1.2 ms late", 2, {{0.0012f, 0}, {2.f, 1}}, {}, {}, 8.f, "the film does not open on a cut at 0 s"},
        {"opening 1 ms late", 2, {{0.001f, 0}, {2.f, 1}}, {}, {}, 8.f, nullptr},
        {"a camera that is not there", 3, {{0.f, 0}, {2.f, 3}}, {}, {}, 8.f, "cut 1 is to a camera that is not there"},
        {"a negative camera", 3, {{0.f, -1}}, {}, {}, 8.f, "cut 0 is to a camera that is not there"},
        {"out of order", 3, {{0.f, 0}, {3.f, 1}, {2.f, 2}}, {}, {}, 8.f, "cut 1 is out of order"},
        {"two cuts at once", 3, {{0.f, 0}, {3.f, 1}, {3.f, 2}}, {}, {}, 8.f, "cut 1 is out of order"},
        {"a cut past the film's end", 3, {{0.f, 0}, {9.f, 1}}, {}, {}, 8.f, "cut 1 is out of order"},
        {"the camera already live",
         3,
         {{0.f, 0}, {2.f, 1}, {4.f, 1}},
         {},
         {},
         8.f,
         "cut 2 is to the camera already live"},
        {"a short shot", 3, {{0.f, 0}, {2.f, 1}, {2.94f, 2}}, {}, {}, 8.f, "shot 1 is 0.94 s on screen"},
        {"a long enough shot", 3, {{0.f, 0}, {2.f, 1}, {2.96f, 2}}, {}, {}, 8.f, nullptr},
        {"a short shot in a film of 1.5 s", 3, {{0.f, 0}, {0.5f, 1}, {0.9f, 2}}, {}, {}, 1.5f, nullptr},
        {"a short shot in a film of 1.8 s",
         3,
         {{0.f, 0}, {0.5f, 1}, {1.2f, 2}},
         {},
         {},
         1.8f,
         "shot 0 is 0.50 s on screen"},
        {"the second cut to the first camera",
         3,
         {{0.f, 0}, {2.f, 0}},
         {},
         {},
         8.f,
         "cut 1 is to the camera already live"},
        {"a shot spanning 0.5 s at a quarter lasts 2 s",
         3,
         {{0.f, 0}, {2.f, 1}, {2.5f, 2}},
         {{2.f, 2.5f, 0.25f}},
         {},
         8.f,
         nullptr},
        {"a cut inside slow motion",
         3,
         {{0.f, 0}, {2.f, 1}, {4.f, 2}},
         {{3.5f, 4.5f, 0.5f}},
         {},
         8.f,
         "cut 2 is inside slow motion"},
        {"a cut on the slow motion's end", 3, {{0.f, 0}, {2.f, 1}, {4.5f, 2}}, {{3.5f, 4.5f, 0.5f}}, {}, 8.f, nullptr},
        {"the first cut may open in slow motion", 3, {{0.f, 0}, {2.f, 1}}, {{-0.5f, 0.5f, 0.5f}}, {}, 8.f, nullptr},
        {"a cut just after a kill",
         3,
         {{0.f, 0}, {2.f, 1}, {4.5f, 2}},
         SlowLastKill,
         {4.f, 5.f},
         8.f,
         "cut 2 is on top of the kill at 4.00 s"},
        {"a cut just before a kill",
         3,
         {{0.f, 0}, {2.f, 1}, {3.95f, 2}},
         SlowLastKill,
         {4.f, 5.f},
         8.f,
         "cut 2 is on top of the kill at 4.00 s"},
        {"cuts 0.1 s before and 0.6 s after kills",
         3,
         {{0.f, 0}, {2.f, 1}, {3.9f, 2}, {6.f, 0}},
         {{4.8f, 5.4f, 0.25f}},
         {4.f, 5.4f},
         8.f,
         nullptr},
        {"a kill at the opening cut", 3, {{0.f, 0}, {2.f, 1}}, {{0.f, 0.5f, 0.25f}}, {0.1f}, 8.f, nullptr},
        {"kills without slow motion", 3, {{0.f, 0}, {2.f, 1}}, {}, {5.f}, 8.f, "the last kill is not in slow motion"},
        {"slow motion on an earlier kill only",
         3,
         {{0.f, 0}, {2.f, 1}},
         {{0.8f, 1.2f, 0.5f}},
         {1.f, 5.f},
         8.f,
         "the last kill is not in slow motion"},
        {"the last kill sped up",
         3,
         {{0.f, 0}, {2.f, 1}},
         {{4.8f, 5.4f, 1.5f}},
         {5.f},
         8.f,
         "the last kill is not in slow motion"},
        {"the last kill on the ramp's end", 3, {{0.f, 0}, {2.f, 1}}, {{4.8f, 5.f, 0.5f}}, {5.f}, 8.f, nullptr},
        {"the last kill on the ramp's start", 3, {{0.f, 0}, {2.f, 1}}, {{5.f, 5.4f, 0.5f}}, {5.f}, 8.f, nullptr},
        {"slow motion after the last kill",
         3,
         {{0.f, 0}, {2.f, 1}},
         {{5.5f, 6.f, 0.5f}},
         {5.f},
         8.f,
         "the last kill is not in slow motion"},
        {"the last kill at normal speed",
         3,
         {{0.f, 0}, {2.f, 1}},
         {{4.8f, 5.4f, 1.f}},
         {5.f},
         8.f,
         "the last kill is not in slow motion"},
        {"the last kill a little faster",
         3,
         {{0.f, 0}, {2.f, 1}},
         {{4.8f, 5.4f, 1.1f}},
         {5.f},
         8.f,
         "the last kill is not in slow motion"},
        {"a ramp of no length", 3, {{0.f, 0}, {2.f, 1}}, {{6.f, 6.f, 0.5f}}, {}, 8.f, "a speed ramp is empty"},
        {"a ramp at speed 0", 3, {{0.f, 0}, {2.f, 1}}, {{6.f, 6.5f, 0.f}}, {}, 8.f, "a speed ramp is empty"},
        {"six shots through two of four cameras",
         4,
         CutsEverySecond(6, 2),
         {},
         {},
         8.f,
         "6 shots through only 2 cameras"},
        {"six shots through three of four cameras", 4, CutsEverySecond(6, 3), {}, {}, 8.f, nullptr},
        {"five shots through two of four cameras", 4, CutsEverySecond(5, 2), {}, {}, 8.f, nullptr},
        {"twenty shots through two of three cameras", 3, CutsEverySecond(20, 2), {}, {}, 22.f, nullptr},
    };
    for (const FEditCase& Case : Cases)
    {
        // All rows share the same expectations below, so the name is what tells which one failed.
        SCOPED_TRACE(Case.Name);
        // A marker text, so that a check that holds is also shown to leave the caller's message
        // alone.
        std::string Message = "untouched";
        const bool bHolds = RBLCheckEdit(MakeAnalysis(Case), MakePlan(Case), Message);
        // EXPECT rather than ASSERT, so one failing row does not stop the rest of the table.
        EXPECT_EQ(bHolds, Case.Broken == nullptr);
        EXPECT_EQ(Message, Case.Broken ? Case.Broken : "untouched");
    }
}

TEST(EditRules, ScreenTimeStretchesSlowMotion)
{
    // The ramps are kept apart, so a span can take in one ramp, part of one or normal speed alone.
    const std::vector<FRBLSpeedRamp> Ramps{{1.f, 1.5f, 0.25f}, {3.f, 4.f, 2.f}, {5.f, 6.f, 0.f}};
    struct FCase
    {
        float From;
        float To;
        float Seconds;
    };
    // Time outside a ramp counts as it is, time inside is divided by the speed. From 0 to 2 s that
    // is 1 + 0.5 / 0.25 + 0.5 = 3.5 s; from 1.25 to 2 s it is 0.25 / 0.25 + 0.5 = 1.5 s. Speed 0
    // cannot be divided by, hence its own row.
    const FCase Cases[] = {
        {0.f, 1.f, 1.f},    // before any ramp
        {1.f, 1.5f, 2.f},   // a quarter speed: four times as long
        {0.f, 2.f, 3.5f},   // the ramp inside the span
        {1.25f, 2.f, 1.5f}, // half the ramp
        {3.f, 4.f, 0.5f},   // twice the speed
        {5.f, 6.f, 1.f},    // speed 0 counts as no ramp
        {2.f, 1.f, 0.f},    // a backward span lasts nothing
    };
    // No cameras or cuts are needed, since the span is passed in directly.
    FRBLEditPlan Plan;
    Plan.Ramps = Ramps;
    for (const FCase& Case : Cases)
    {
        // The rows have no names, so the span is printed to identify a failure.
        EXPECT_FLOAT_EQ(Plan.ShotScreenTime(Case.From, Case.To), Case.Seconds) << Case.From << " " << Case.To;
    }
}
