// The automatic edit of a 60 s take with 20 cast members: the analysis, the planner, and AUTO as
// the desk runs it (analysis, plan and the rig dressed). Goal: analysis plus AUTO under 50 ms.
//
// The take is written straight into the take cache: 20 skinned bodies keyed 90 times a second
// (5 of them entering late, 10 killed and lying from their kill on), the lead walking to and fro,
// a shot every 0.4 s, a punch every 3 s and the ten kills. The stage has walls and crates the
// camera queries trace against.
#include "Common/BenchStage.h"

#include "SceneFlow/RBLGameMode.h"
#include "Takes/RBLEditPlan.h"
#include "Takes/RBLTakeCache.h"
#include "Takes/RBLTakeData.h"

#include "World/AssetRegistry.h"
#include "World/SkeletalMesh.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

namespace
{
constexpr float FilmSeconds = 60.f;
constexpr int FramesPerSecond = 90;
// 60 s at 90 keys a second gives 5400 keys for each track, so the 20 tracks hold 108,000 keys
// between them.
constexpr int Frames = static_cast<int>(FilmSeconds) * FramesPerSecond;
constexpr int Cast = 20;
// The killed are members 0 to 9 and the late ones 15 to 19, so the two groups never overlap.
// Raising either count far enough would make a member die before he enters.
constexpr int Killed = 10;
constexpr int Late = 5;
constexpr const char* StuntPath = "/Game/RBL/Characters/SK_RBL_Stunt.SK_RBL_Stunt";

std::string StageJson()
{
    std::string Json = R"({"version": 1, "gameMode": "RBLGameMode", "actors": [
        {"class": "StaticMeshActor", "name": "Floor", "location": [1000, 0, -5], "scale": [60, 40, 0.1],
         "components": {"StaticMeshComponent0": {"StaticMesh": "/Engine/BasicShapes/Cube.Cube"}}},
        {"class": "StaticMeshActor", "name": "WallN", "location": [1000, 700, 200], "scale": [40, 0.3, 4],
         "components": {"StaticMeshComponent0": {"StaticMesh": "/Engine/BasicShapes/Cube.Cube"}}},
        {"class": "StaticMeshActor", "name": "WallE", "location": [2600, 0, 200], "scale": [0.3, 14, 4],
         "components": {"StaticMeshComponent0": {"StaticMesh": "/Engine/BasicShapes/Cube.Cube"}}},
        {"class": "PlayerStart", "name": "Start", "location": [0, 0, 30], "rotation": [0, 0, 0]})";
    // The crates stand in two rows, even ones at Y -320 and odd ones at Y 260, with X running from
    // 300 to 2170, short of WallE at 2600. Each entry brings its own leading comma because
    // PlayerStart always precedes it in the array.
    for (int Crate = 0; Crate < 12; ++Crate)
    {
        Json += R"(, {"class": "StaticMeshActor", "name": "Crate)" + std::to_string(Crate) + R"(", "location": [)" +
                std::to_string(300 + 170 * Crate) + ", " + std::to_string(Crate % 2 ? 260 : -320) +
                R"(, 50], "components": {"StaticMeshComponent0": {"StaticMesh": "/Engine/BasicShapes/Cube.Cube"}}})";
    }
    return Json + "]}";
}

float KillTime(int Member)
{
    return 4.f + 5.1f * static_cast<float>(Member);
}

// Where a cast member stands at a frame: a slow circle around his mark.
FVector CastPoint(int Member, int Frame)
{
    // The angle is in radians and grows by 0.9 a second at 90 frames, so one turn takes about 7 s.
    // Adding Member puts the cast out of step with one another.
    const double Angle = 0.01 * Frame + Member;
    return FVector(500.0 + 90.0 * Member + 60.0 * std::cos(Angle), -250.0 + 25.0 * Member + 60.0 * std::sin(Angle),
                   92.0);
}

// Holds the engine loop and the game mode carrying the hand-written take. GameMode is a bare
// pointer into the world that Loop runs, so it is good only while this object lives.
struct FAutoEditStage
{
    FEngineLoop Loop;
    ARBLGameMode* GameMode = nullptr;

    FAutoEditStage()
    {
        UWorld* World =
            RBLOpenBenchStage(Loop, StageJson(), "/Game/Bench/L_AutoEditBench", 1.f / 90.f, "auto_edit_bench");
        GameMode = World->GetAuthGameMode<ARBLGameMode>();
        if (!GameMode || !GameMode->TakeCache.IsValid())
        {
            std::abort();
        }
        USkeletalMesh* Body = FAssetRegistry::Find<USkeletalMesh>(StuntPath);
        // These poses are in component space, where each bone's position stands by itself. That
        // lets the lying pose be made by setting every bone's height to 15 and keeping its X, Y
        // and rotation; with parent-relative bones the heights would add up along the chain.
        const std::vector<FTransform> Standing = Body->GetRefSkeleton().ComputeComponentSpaceRefPose();
        std::vector<FTransform3f> Stand;
        std::vector<FTransform3f> Lying;
        for (const FTransform& Bone : Standing)
        {
            Stand.emplace_back(Bone);
            FTransform Down = Bone;
            Down.SetTranslation(FVector(Bone.GetTranslation().X, Bone.GetTranslation().Y, 15.0));
            Lying.emplace_back(Down);
        }

        FRBLTakeData& Take = GameMode->TakeCache->GetTakeData();
        for (int F = 0; F < Frames; ++F)
        {
            Take.FrameTimes.push_back(static_cast<float>(F) / FramesPerSecond);
        }
        for (int Member = 0; Member < Cast; ++Member)
        {
            // The reference holds for this pass only, since the next emplace_back may move the
            // tracks. Nothing adds a track while the keys are being written.
            FRBLTakeTrack& Track = Take.Tracks.emplace_back();
            Track.Asset = Body;
            Track.bEnemyBody = true;
            const bool bKilled = Member < Killed;
            // The last five enter 2 s apart: member 15 at 2 s, member 19 at 10 s. Everyone else
            // gets 0 and is there from the first frame.
            const float Enters = Member >= Cast - Late ? 2.f * static_cast<float>(Member - (Cast - Late) + 1) : 0.f;
            for (int F = 0; F < Frames; ++F)
            {
                const float T = Take.FrameTimes[static_cast<size_t>(F)];
                FRBLTakeKey Key;
                Key.Time = T;
                // A late member still has a key for every frame and is merely hidden until he
                // enters, so key index and frame index agree on all tracks.
                Key.bVisible = T >= Enters;
                const bool bDown = bKilled && T >= KillTime(Member);
                // A killed member is held at his frame 0 point from the kill on, the same point
                // the kill event takes its direction from. Subtracting 92 undoes the height
                // CastPoint adds, which puts the body's origin at zero height.
                Key.Transform = FTransform3f(FTransform(CastPoint(Member, bDown ? 0 : F) - FVector(0.0, 0.0, 92.0)));
                Key.Bones = bDown ? Lying : Stand;
                Track.Keys.push_back(std::move(Key));
            }
        }
        Take.bComplete = true;

        FRBLTakeLog& Log = GameMode->TakeLog;
        Log.FilmLength = FilmSeconds;
        for (int F = 0; F < Frames; ++F)
        {
            FRBLLeadSample Sample;
            Sample.FilmTime = Take.FrameTimes[static_cast<size_t>(F)];
            // The two sines have different periods, about 35 s along X and 14 s along Y, so the
            // path weaves within 200 by 80 units of the origin at a constant head height.
            Sample.Head = FVector(200.0 * std::sin(0.002 * F), 80.0 * std::sin(0.005 * F), 165.0);
            Log.LeadTrack.push_back(Sample);
        }
        // Gives 149 shots, the last at about 59.7 s. Events are appended kind by kind, so the list
        // as a whole is not in time order.
        for (float T = 0.5f; T < FilmSeconds; T += 0.4f)
        {
            Log.Events.push_back({0, T, FVector(0.0, 0.0, 160.0), FVector(1.0, 0.0, 0.0), 0, 0, {}});
        }
        // Gives 19 punches, from 3 s to 57 s; the one due at 60 s falls outside the strict bound.
        for (float T = 3.f; T < FilmSeconds; T += 3.f)
        {
            Log.Events.push_back({1, T, FVector(300.0, 0.0, 120.0), FVector::ZeroVector, 0, 0, {}});
        }
        for (int Member = 0; Member < Killed; ++Member)
        {
            const FVector Toward = (CastPoint(Member, 0) - FVector::ZeroVector).GetSafeNormal2D();
            // Uses the same KillTime as the keys, so the event and the first lying key agree:
            // member 0 has both at 4 s, frame 360.
            Log.Events.push_back({2, KillTime(Member), Toward, FVector::ZeroVector, 0, 0, {}});
        }
        GameMode->Phase = ERBLPhase::Cutting;
        GameMode->EnsureCrew();
    }
};

FAutoEditStage& Stage()
{
    // Built on the first call and shared by all three benchmarks, so the costly set-up runs once
    // and stays out of the timed loops. What one benchmark leaves in the game mode is still there
    // for the next.
    static FAutoEditStage Instance;
    return Instance;
}

void BM_TakeAnalysis(benchmark::State& State)
{
    ARBLGameMode& GM = *Stage().GameMode;
    for (auto _ : State)
    {
        GM.PrepareTakeAnalysis();
        benchmark::DoNotOptimize(GM.AutoAnalysis.ActionCentre.data());
    }
    State.counters["samples"] = static_cast<double>(GM.AutoAnalysis.LeadPath.size());
    State.counters["subjects"] = static_cast<double>(GM.AutoAnalysis.Subjects.size());
}
BENCHMARK(BM_TakeAnalysis)->Unit(benchmark::kMillisecond);

void BM_PlanDefaultEdit(benchmark::State& State)
{
    ARBLGameMode& GM = *Stage().GameMode;
    // Done before the loop so that only planning is timed, and done here so that this benchmark
    // also works when it is filtered to run alone.
    GM.PrepareTakeAnalysis();
    FRBLEditPlan Plan;
    for (auto _ : State)
    {
        // The same Plan goes back in on every pass, so the side is set again to give each pass the
        // same request.
        Plan.Side = 1;
        // The tracer is made anew inside the loop, so its cost counts towards the plan.
        if (!RBLPlanDefaultEdit(GM.AutoAnalysis, GM.MakePlacementTracer(), 10, Plan))
        {
            State.SkipWithError("nothing planned");
            // After SkipWithError the loop has to be left by hand; the call does not end it.
            break;
        }
    }
    State.counters["cameras"] = static_cast<double>(Plan.Setups.size());
    State.counters["cuts"] = static_cast<double>(Plan.Cuts.size());
    State.counters["ramps"] = static_cast<double>(Plan.Ramps.size());
}
BENCHMARK(BM_PlanDefaultEdit)->Unit(benchmark::kMillisecond);

// What the desk's AUTO costs on a fresh take: the analysis, the plan and the rig dressed.
void BM_AnalysisAndAuto(benchmark::State& State)
{
    ARBLGameMode& GM = *Stage().GameMode;
    for (auto _ : State)
    {
        // The shared stage keeps the analysis of the pass before, so it is emptied here to make
        // each pass start as on a fresh take. The reset itself is within the timed part.
        GM.AutoAnalysis = FRBLAutoEditAnalysis();
        if (!GM.RunAuto(false))
        {
            State.SkipWithError("AUTO found nothing to shoot");
            break;
        }
    }
    // Read from the game mode rather than from a plan, so these count what the last pass left on
    // the desk.
    State.counters["cameras"] = static_cast<double>(GM.Cameras.size());
    State.counters["cuts"] = static_cast<double>(GM.Cuts.size());
}
BENCHMARK(BM_AnalysisAndAuto)->Unit(benchmark::kMillisecond);
} // namespace
