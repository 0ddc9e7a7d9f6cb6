#pragma once

// The busy take of frame_bench, for any size of cast: Members cast members fighting (all but five
// firing bursts at the lead, five falling as ragdolls and knocked over again whenever they come to
// rest), the round pool's rounds in flight, 40 casings flying and a shattered pane's shards.
#include "Common/BenchStage.h"

#include "Cast/RBLEnemy.h"
#include "Player/RBLPlayerPawn.h"
#include "Player/RBLProjectile.h"
#include "Player/RBLShellPool.h"
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLStatics.h"
#include "SceneFlow/RBLTimeSubsystem.h"
#include "SetPieces/RBLEdgeGlass.h"
#include "SetPieces/RBLProp.h"

#include "World/ActorIterator.h"
#include "World/World.h"

#include "Core/RandomStream.h"
#include "Core/StringUtil.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace RBLBusyFrame
{
constexpr int Falling = 5;
constexpr int Casings = 40;
constexpr float FrameSeconds = 1.f / 90.f;

inline std::string StageJson(int Members)
{
    // The lead stands behind a wall the cast fires into; the pane stands off to the side.
    std::string Actors = R"({ "class": "StaticMeshActor", "name": "Floor", "location": [0, 0, -5],
        "scale": [80, 80, 0.1], "components": { "StaticMeshComponent0": {
        "StaticMesh": "/Engine/BasicShapes/Cube.Cube" } } },
        { "class": "StaticMeshActor", "name": "Wall", "location": [-300, 0, 150], "scale": [0.2, 60, 3],
        "components": { "StaticMeshComponent0": { "StaticMesh": "/Engine/BasicShapes/Cube.Cube" } } },
        { "class": "PlayerStart", "name": "Start", "location": [-600, 0, 30], "rotation": [0, 0, 0] },
        { "class": "RBLProp", "name": "Pane", "location": [300, 2400, 100], "scale": [0.01, 1.0, 2.0],
          "properties": { "Surface": "Glass", "DebrisSeconds": 3 },
          "components": { "Mesh": { "StaticMesh": "/Engine/BasicShapes/Cube.Cube" } } })";
    for (int Index = 0; Index < Members; ++Index)
    {
        // Blocks of twenty, five abreast in four rows, one behind the other.
        const double X = 600.0 + 150.0 * (Index % 5) + 900.0 * (Index / 20);
        const double Y = -900.0 + 450.0 * ((Index % 20) / 5);
        Actors += FStringUtil::Printf(R"(, { "class": "RBLEnemy", "name": "Member%d", "location": [%g, %g, 92],
            "rotation": [0, 180, 0], "properties": { "WeaponType": "Rifle", "ShotsPerBurst": 3,
            "BurstInterval": 0.6, "FirstShotDelay": 0.1, "MaxHealth": 1000 } })",
                                      Index, X, Y);
    }
    return R"({ "version": 1, "gameMode": "RBLGameMode", "gravityZ": -980, "actors": [)" + Actors + "] }";
}

struct FBusyTake
{
    int Members = 20;
    FEngineLoop Loop;
    UWorld* World = nullptr;
    ARBLGameMode* GameMode = nullptr;
    ARBLPlayerPawn* Lead = nullptr;
    ARBLShellPool* Shells = nullptr;
    ARBLProp* Pane = nullptr;
    std::vector<ARBLEnemy*> Cast;
    std::vector<ARBLProjectile*> Rounds;
    FRandomStream Stream{90};

    explicit FBusyTake(int InMembers = 20) : Members(InMembers)
    {
        // The scene has started: pools, the lead on his mark.
        World = RBLOpenBenchStage(Loop, StageJson(Members), "/Game/Bench/L_FrameBench", FrameSeconds, "frame_bench");
        GameMode = World->GetAuthGameMode<ARBLGameMode>();
        Lead = RBLGetPlayerPawn(World);
        Shells = GameMode->ShellPool.Get();
        for (TActorIterator<ARBLProp> It(World); It; ++It)
        {
            Pane = *It;
        }
        for (const TWeakObjectPtr<ARBLEnemy>& Weak : GameMode->Enemies)
        {
            Cast.push_back(Weak.Get());
        }
        for (const TWeakObjectPtr<ARBLProjectile>& Weak : GameMode->Projectiles)
        {
            Rounds.push_back(Weak.Get());
        }
        if (!Lead || !Shells || !Pane || !Pane->bIsPane || Cast.size() != static_cast<size_t>(Members) ||
            Rounds.size() < 48)
        {
            std::fprintf(stderr, "frame_bench: the stage is not as built (%zu cast, %zu rounds)\n", Cast.size(),
                         Rounds.size());
            std::abort();
        }
        GameMode->StartTake();
        GameMode->bActionStarted = true;
        for (int Frame = 0; Frame < 45; ++Frame)
        {
            KeepBusy();
            Loop.Tick();
        }
    }

    // Before each frame: five bodies falling, every round in flight, every casing flying, the pane's
    // shards in the air, and a take that never ends.
    void KeepBusy(bool bFullSpeed = true)
    {
        if (bFullSpeed)
        {
            // What the lead's motion asks of the time subsystem when he moves fast.
            URBLTimeSubsystem::Get(World)->PulseMotion(0.1f, 1.f);
        }
        for (int Index = Members - Falling; Index < Members; ++Index)
        {
            ARBLEnemy* E = Cast[Index];
            if (E->bAlive || !E->IsBodyMoving())
            {
                E->ResetToHome();
                E->Die(FVector(1.0, 0.3, 0.0), 300.f, "spine_03", false, 120.f, false);
            }
        }
        for (ARBLProjectile* Round : Rounds)
        {
            if (!Round->bActive)
            {
                // From a standing member's gun height into the wall before the lead, wide of him.
                Round->Deactivate(true);
                ARBLEnemy* From = Cast[Stream.RandRange(0, Members - Falling - 1)];
                const FVector Start = From->GetActorLocation() + FVector(-40.0, 0.0, 50.0);
                const FVector Target(-300.0, Stream.FRandRange(-2500.f, 2500.f), Stream.FRandRange(40.f, 260.f));
                Round->Fire(Start, Target - Start, 3000.f, 1, From, false, false, false);
            }
        }
        int32_t Flying = 0;
        for (const FRBLShellState& Shell : Shells->States)
        {
            Flying += Shell.bActive ? 1 : 0;
        }
        for (; Flying < Casings; ++Flying)
        {
            Shells->Eject(Lead->GetActorLocation() + FVector(30.0, 20.0, 120.0),
                          FVector(Stream.FRandRange(-50.f, 50.f), 180.f, 220.f), true, 0.f);
        }
        if (Pane->GlassShards->Shards.empty())
        {
            Pane->ResetToHome();
            Pane->Break(Pane->GetActorLocation() + FVector(0.0, 20.0, 30.0), FVector(1.0, 0.1, 0.0));
        }
        Lead->HeartsLeft = 3;
        GameMode->TakeEndKind = 0;
        GameMode->Kills = 0;
    }

    int32_t RoundsInFlight() const
    {
        int32_t Count = 0;
        for (const ARBLProjectile* Round : Rounds)
        {
            Count += Round->bActive ? 1 : 0;
        }
        return Count;
    }
};
} // namespace RBLBusyFrame
