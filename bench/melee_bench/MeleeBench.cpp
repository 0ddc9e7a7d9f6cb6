// Hand to hand on the game thread, without rendering: 8 armed fighters (four katanas, four bats) and
// 4 unarmed brawlers ringed round the lead, closing in, lunging and striking from their tables (the
// lead's hearts are topped up so the take runs on).
//
// BM_MeleeThinkAndAnimate: the fighters' own work in a frame: every fighter's Tick (the close-combat
// loop: reach, steps, moves, blade and strike tests against the lead) and his body's animation.
// BM_WholeFrame: the whole frame as the engine runs it headless (game mode, pawn, fighters, physics).
#include "Common/BenchStage.h"

#include "Cast/RBLEnemy.h"
#include "Cast/RBLReactionMesh.h"
#include "Player/RBLPlayerPawn.h"
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLGameModule.h"
#include "SceneFlow/RBLStatics.h"

#include "Physics/PhysicsModule.h"

#include "Render/RenderModule.h"

#include "World/Engine.h"
#include "World/EngineLoop.h"
#include "World/MapFile.h"
#include "World/World.h"
#include "World/WorldModule.h"

#include "Core/Json.h"
#include "Core/MathUtil.h"
#include "Core/StringUtil.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
constexpr int Armed = 8;
constexpr int Brawlers = 4;
constexpr float FrameSeconds = 1.f / 90.f;

std::string StageJson()
{
    std::string Actors = R"({ "class": "StaticMeshActor", "name": "Floor", "location": [0, 0, -5],
        "scale": [80, 80, 0.1], "components": { "StaticMeshComponent0": {
        "StaticMesh": "/Engine/BasicShapes/Cube.Cube" } } },
        { "class": "PlayerStart", "name": "Start", "location": [0, 0, 30], "rotation": [0, 0, 0] })";
    for (int Index = 0; Index < Armed + Brawlers; ++Index)
    {
        // A ring 3 to 4 m out, behind the lead as much as before him.
        const double Angle = 2.0 * FMath::PI * Index / (Armed + Brawlers);
        const double Radius = 300.0 + 100.0 * (Index % 2);
        const char* Kind = Index < Armed ? (Index % 2 == 0 ? "Katana" : "Bat") : "None";
        Actors += FStringUtil::Printf(R"(, { "class": "RBLEnemy", "name": "Fighter%d", "location": [%g, %g, 92],
            "rotation": [0, %g, 0], "properties": { "bCloseCombat": true, "WeaponType": "%s",
            "MaxHealth": 1000 } })",
                                      Index, -1000.0 + Radius * std::cos(Angle), Radius * std::sin(Angle),
                                      Angle * 180.0 / FMath::PI + 180.0, Kind);
    }
    return R"({ "version": 1, "gameMode": "RBLGameMode", "actors": [)" + Actors + "] }";
}

struct FRing
{
    FEngineLoop Loop;
    UWorld* World = nullptr;
    ARBLGameMode* GameMode = nullptr;
    ARBLPlayerPawn* Lead = nullptr;
    std::vector<ARBLEnemy*> Fighters;

    FRing()
    {
        World = RBLOpenBenchStage(Loop, StageJson(), "/Game/Bench/L_MeleeBench", FrameSeconds, "melee_bench");
        GameMode = World->GetAuthGameMode<ARBLGameMode>();
        Lead = RBLGetPlayerPawn(World);
        for (const TWeakObjectPtr<ARBLEnemy>& Weak : GameMode->Enemies)
        {
            Fighters.push_back(Weak.Get());
        }
        // The lead stands out on the floor, the ring round him.
        Lead->SetActorLocation(FVector(-1000.0, 0.0, Lead->GetActorLocation().Z));
        GameMode->Phase = ERBLPhase::Action;
        GameMode->bActionStarted = true;
        for (int Frame = 0; Frame < 180; ++Frame) // they close in
        {
            KeepFighting();
            Loop.Tick();
        }
    }

    // The take never ends: the lead's hearts are topped up.
    void KeepFighting()
    {
        Lead->HeartsLeft = Lead->MaxHealth;
        GameMode->Phase = ERBLPhase::Action;
        GameMode->TakeEndKind = 0;
    }

    int32_t Engaging() const
    {
        int32_t Count = 0;
        for (const ARBLEnemy* E : Fighters)
        {
            const FVector To = Lead->GetHeadLocation() - E->GetActorLocation();
            Count += FVector(To.X, To.Y, 0.0).Size() < 400.0 ? 1 : 0;
        }
        return Count;
    }
};

FRing& Ring()
{
    static FRing Busy;
    return Busy;
}

void BM_MeleeThinkAndAnimate(benchmark::State& State)
{
    FRing& S = Ring();
    int64_t Moves = 0;
    for (auto _ : State)
    {
        State.PauseTiming();
        S.KeepFighting();
        S.Loop.Tick(); // physics and the rest of the frame, outside the measure
        State.ResumeTiming();
        for (ARBLEnemy* E : S.Fighters)
        {
            E->Tick(FrameSeconds);
            E->Body->TickComponent(FrameSeconds, LEVELTICK_All, nullptr);
        }
        State.PauseTiming();
        for (const ARBLEnemy* E : S.Fighters)
        {
            Moves += E->MeleeClock >= 0.f ? 1 : 0;
        }
        State.ResumeTiming();
    }
    State.counters["engaging"] = S.Engaging();
    State.counters["striking"] = benchmark::Counter(static_cast<double>(Moves), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_MeleeThinkAndAnimate)->Unit(benchmark::kMicrosecond);

void BM_WholeFrame(benchmark::State& State)
{
    FRing& S = Ring();
    for (auto _ : State)
    {
        State.PauseTiming();
        S.KeepFighting();
        State.ResumeTiming();
        S.Loop.Tick();
    }
    State.counters["engaging"] = S.Engaging();
}
BENCHMARK(BM_WholeFrame)->Unit(benchmark::kMicrosecond);
} // namespace
