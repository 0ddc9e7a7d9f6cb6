// The cast's cost per frame on the game thread, without rendering, on a busy stage: 20 cast members
// animating and thinking, 8 of them firing at the lead (their rounds fly from the pool), and 5 of
// them falling as ragdolls (knocked over again whenever they come to rest).
//
// BM_CastThinkAndAnimate: the cast's own work in a frame: every member's Tick (behaviour, firing)
// and his body's animation (blend instance, pose, reaction layers). Goal: under 1 ms.
// BM_PhysicsStep: the physics step of that stage, with the five ragdolls falling. Goal: under 1 ms.
// BM_WholeFrame: the whole frame as the engine runs it headless (game mode, pawn, cast, rounds,
// physics, subsystems).
#include "Common/BenchStage.h"

#include "Cast/RBLEnemy.h"
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLGameModule.h"

#include "Physics/PhysicsModule.h"

#include "Render/RenderModule.h"

#include "World/Engine.h"
#include "World/EngineLoop.h"
#include "World/MapFile.h"
#include "World/PhysicsScene.h"
#include "World/World.h"
#include "World/WorldModule.h"

#include "Core/Json.h"
#include "Core/StringUtil.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{
constexpr int Members = 20;
constexpr int Firing = 8;
constexpr int Falling = 5;
constexpr float FrameSeconds = 1.f / 90.f;

std::string StageJson()
{
    std::string Actors = R"({ "class": "StaticMeshActor", "name": "Floor", "location": [0, 0, -5],
        "scale": [80, 80, 0.1], "components": { "StaticMeshComponent0": {
        "StaticMesh": "/Engine/BasicShapes/Cube.Cube" } } },
        { "class": "StaticMeshActor", "name": "Wall", "location": [-300, 0, 150], "scale": [0.2, 60, 3],
        "components": { "StaticMeshComponent0": { "StaticMesh": "/Engine/BasicShapes/Cube.Cube" } } },
        { "class": "PlayerStart", "name": "Start", "location": [-600, 0, 30], "rotation": [0, 0, 0] })";
    for (int Index = 0; Index < Members; ++Index)
    {
        const double X = 600.0 + 150.0 * (Index % 5);
        const double Y = -900.0 + 450.0 * (Index / 5);
        const bool bFires = Index < Firing;
        // The firing men shoot into the wall before the lead; the others patrol or stand.
        Actors += FStringUtil::Printf(R"(, { "class": "RBLEnemy", "name": "Member%d", "location": [%g, %g, 92],
            "rotation": [0, 180, 0], "properties": { "WeaponType": "Rifle", "ShotsPerBurst": 3,
            "BurstInterval": 0.6, "FirstShotDelay": 0.1, "bPassive": %s, "PatrolOffset": [0, %d, 0],
            "MaxHealth": 1000 } })",
                                      Index, X, Y, bFires ? "false" : "true", bFires ? 0 : 200);
    }
    return R"({ "version": 1, "gameMode": "RBLGameMode", "actors": [)" + Actors + "] }";
}

struct FBusyStage
{
    FEngineLoop Loop;
    UWorld* World = nullptr;
    ARBLGameMode* GameMode = nullptr;
    std::vector<ARBLEnemy*> Cast;

    FBusyStage()
    {
        World = RBLOpenBenchStage(Loop, StageJson(), "/Game/Bench/L_CastBench", FrameSeconds, "cast_bench");
        GameMode = World->GetAuthGameMode<ARBLGameMode>();
        for (const TWeakObjectPtr<ARBLEnemy>& Weak : GameMode->Enemies)
        {
            Cast.push_back(Weak.Get());
        }
        GameMode->Phase = ERBLPhase::Action;
        GameMode->bActionStarted = true;
        for (int Frame = 0; Frame < 45; ++Frame)
        {
            Loop.Tick();
        }
    }

    // Keeps five bodies falling: a ragdoll that has come to rest is stood up and knocked over again.
    void KeepFalling()
    {
        for (int Index = Members - Falling; Index < Members; ++Index)
        {
            ARBLEnemy* E = Cast[Index];
            if (E->bAlive || !E->IsBodyMoving())
            {
                E->ResetToHome();
                E->Die(FVector(1.0, 0.3, 0.0), 300.f, "spine_03", false, 120.f, false);
            }
        }
        GameMode->TakeEndKind = 0; // the take never ends
        GameMode->Kills = 0;
    }
};

FBusyStage& Stage()
{
    static FBusyStage Busy;
    return Busy;
}

void BM_CastThinkAndAnimate(benchmark::State& State)
{
    FBusyStage& S = Stage();
    for (auto _ : State)
    {
        State.PauseTiming();
        S.KeepFalling();
        S.Loop.Tick(); // physics, rounds and the rest of the frame, outside the measure
        State.ResumeTiming();
        for (ARBLEnemy* E : S.Cast)
        {
            E->Tick(FrameSeconds);
            E->Body->TickComponent(FrameSeconds, LEVELTICK_All, nullptr);
        }
    }
    int32_t Engaged = 0;
    for (ARBLEnemy* E : S.Cast)
    {
        Engaged += E->bEngaged ? 1 : 0;
    }
    State.counters["firing"] = Engaged;
}
BENCHMARK(BM_CastThinkAndAnimate)->Unit(benchmark::kMicrosecond);

void BM_PhysicsStep(benchmark::State& State)
{
    FBusyStage& S = Stage();
    IPhysicsScene* Scene = S.World->GetPhysicsScene();
    for (auto _ : State)
    {
        State.PauseTiming();
        S.KeepFalling();
        State.ResumeTiming();
        Scene->Step(FrameSeconds);
    }
}
BENCHMARK(BM_PhysicsStep)->Unit(benchmark::kMicrosecond);

void BM_WholeFrame(benchmark::State& State)
{
    FBusyStage& S = Stage();
    for (auto _ : State)
    {
        State.PauseTiming();
        S.KeepFalling();
        State.ResumeTiming();
        S.Loop.Tick();
    }
}
BENCHMARK(BM_WholeFrame)->Unit(benchmark::kMicrosecond);
} // namespace
