#pragma once

#include "SceneFlow/RBLSceneActor.h"
#include "SetPieces/RBLSurface.h"

#include "Core/Vector.h"

#include <array>
#include <cstdint>
#include <string>

class UBlastMesh;
class UBlastMeshComponent;
class UParticleSystem;
class UParticleSystemComponent;
class URBLEdgeGlass;
class USoundBase;
class UStaticMeshComponent;
class UWorld;
struct FHitResult;
struct FTransform;

// A breakable piece of the set: furniture, crates, free-standing glass panes. A pane (the engine
// cube, thin, with the glass surface) shows only its edge frame and sheen over an invisible collider
// and shatters into shards; any other prop with a fractured twin ("BM_<mesh name>") bursts into
// chunks that keep pace with the scene's slow motion and are cleared after DebrisSeconds of scene
// time; a blade cuts a prop into two halves. Hits come from rounds, blows, thrown items, blasts and
// bodies flung through glass; every break is reported to the game mode, and the take reset puts the
// prop back whole. Ticks only while shards or chunks move.
class ARBLProp : public ARBLSceneActor
{
public:
    using Super = ARBLSceneActor;

    ARBLProp();

    static void DeclareProperties(UClass& Class);

    void OnConstruction(const FTransform& Transform) override;
    void BeginPlay() override;
    void Tick(float DeltaSeconds) override;
    void ResetToHome() override;
    void SetSceneActive(bool bActive) override;

    // Decides whether the prop is a pane and lays out its edge frame, sheen and shard component.
    void RebuildGlassPane();
    // Shatters a pane or fractures a prop from Origin along Direction. Nothing when broken, not
    // breakable, cut, out of play, or neither a pane nor holding a fractured twin.
    void Break(const FVector& Origin, const FVector& Direction);
    // A round's (or thrown item's) hit; whether the prop is broken now. A broken prop answers true,
    // one that cannot break (not breakable, cut, out of play) false.
    bool TakeHit(const FHitResult& Hit, const FVector& Direction);
    // A blade through the prop: two halves, or a break when it cannot be cut; whether it is broken.
    bool CutWithBlade(const FVector& Point, const FVector& PlaneNormal, const FVector& Velocity);
    // The bullet impact of the prop's surface; null for a pane.
    UParticleSystem* GetImpactFX() const;
    // Removes shards and chunks and stops the break effect.
    void ClearDebris();
    // Kicks every fragment body of the fracture from Center along the unit Direction.
    void ScatterChunks(const FVector& Center, const FVector& Direction);
    // Rescales the fragments' motion by Ratio and applies Gravity (cm/s2) for the next step.
    void UpdateChunks(float Ratio, const FVector& Gravity);

    // ---- components ----
    UStaticMeshComponent* Mesh = nullptr;       // root: the visible body and its collider
    UStaticMeshComponent* GlassEdges = nullptr; // a pane's edge frame
    URBLEdgeGlass* GlassShards = nullptr;
    UStaticMeshComponent* GlassSheen = nullptr;
    UBlastMeshComponent* Blast = nullptr; // the fractured twin while broken
    UParticleSystemComponent* BreakFX = nullptr;

    // ---- settings ----
    bool bUseEdgeGlass = true;
    bool bCastFiresThrough = false; // the cast's rounds pass this pane; the lead's always hit it
    bool bBreakable = true;
    int32_t BreakHealth = 3;
    ERBLSurface Surface = ERBLSurface::Metal;
    float DebrisSeconds = 6.f; // scene seconds the chunks stay; also the shards' life (clamped)

    UBlastMesh* BlastAsset = nullptr;
    std::array<UParticleSystem*, 5> ImpactFXBySurface{};
    std::array<UParticleSystem*, 5> BreakFXBySurface{};
    std::array<USoundBase*, 5> BreakSoundBySurface{};

    // ---- runtime ----
    int32_t HitsLeft = 3;
    bool bBroken = false;
    float DebrisTime = 0.f;
    float ChunkTimeScale = 1.f;
    bool bIsPane = false;
    bool bHasSheen = false;
    FVector PaneSize = FVector::ZeroVector; // world size of the mesh's box

private:
    // The fragments: each live destructible actor with a body once (ascending actor index).
    template <class F> void ForEachFragment(F&& Visit);
};

// The kick of fragment ActorIndex of a fracture centred at Center: its new linear (cm/s) and angular
// (rad/s) velocities for a body at BodyLocation, the unit break Direction and the physics Scale.
void RBLChunkImpulse(const FVector& Center, const FVector& Direction, float Scale, int32_t ActorIndex,
                     const FVector& BodyLocation, FVector& OutLinear, FVector& OutAngular);

// The seed a pane shatters with: a stable 32-bit hash of the actor's name (FNV-1a), combined as the
// engine combines a name's index and number (the number taken as 0).
int32_t RBLPaneSeed(const std::string& ActorName);

// Breaks the glass panes a body flying from Start along Direction meets in its first Length cm (a
// box 90 cm wide and 170 cm tall); how many broke. 0 without a world, a horizontal direction or a
// length.
int32_t RBLBreakGlassAlong(AActor* WorldContext, const FVector& Start, const FVector& Direction, float Length);

// The table the armoury's items lie on: Transform stands on the floor at the middle of the table,
// its length along the local Y. The kit's table mesh tiled along the length over a hidden box
// collider, or one wooden box ("RBLPlainTables", or without the mesh). Nothing without a world or
// a size.
void RBLSpawnPropsTable(UWorld* World, const FTransform& Transform, float Depth, float Length, float Height);
