#pragma once

#include "World/InstancedStaticMeshComponent.h"

#include "Core/Quat.h"
#include "Core/Transform.h"
#include "Core/Vector.h"

#include <cstdint>
#include <vector>

class URBLGlassBudget;

// One flying shard of a shattered pane (world space, cm, cm/s).
struct FRBLGlassShard
{
    FVector Location = FVector::ZeroVector;
    FVector Velocity = FVector::ZeroVector;
    FVector SpinAxis = FVector::ZeroVector; // unit, world space
    FVector Scale = FVector::ZeroVector;    // before the fade; X is always 1
    FQuat Rotation = FQuat::Identity;
    float SpinRate = 0.f; // rad/s
    bool bLanded = false; // after the first floor contact
};

// The shards of one glass pane. The owner (a door, a prop, a car) hides its intact pane and calls
// Shatter; the component turns the pane into at most 24 thin shards, instances of one mesh, that
// fly along the hit, fall under the world's gravity, bounce once on the floor found below the pane,
// tumble and shrink away. It never ticks by itself: the owner calls Advance once a frame with its
// own (scene-scaled) frame time. Shards come from the world's URBLGlassBudget and go back to it in
// ClearShards, which every way out of a shatter passes through. Visible exactly while it holds
// shards; tagged "NoEditBounds". The component's local X is the pane's thin axis (owners turn it
// with RBLPaneRotation).
class URBLEdgeGlass : public UInstancedStaticMeshComponent
{
public:
    using Super = UInstancedStaticMeshComponent;

    static constexpr float NoFloorZ = -8796093022208.f; // -2^43: no floor below the pane

    URBLEdgeGlass();

    void EndPlay(EEndPlayReason::Type Reason) override;

    // Breaks a pane of full Size (cm, in the frame the component hangs in) hit at ImpactPoint along
    // Direction (any length) into shards that live Seconds (clamped to 0.3..3), laid out and thrown
    // by Seed. Returns the shards made: 0 without a mesh, a world or its budget, or when the budget
    // is spent (the component then stays hidden). Earlier shards are returned first.
    int32_t Shatter(const FVector& Size, const FVector& ImpactPoint, const FVector& Direction, float Seconds,
                    int32_t Seed);
    // Moves, bounces, spins and fades the shards by GameDelta seconds; nothing unless there are
    // shards and GameDelta > 0. Clears them once their life is over.
    void Advance(float GameDelta);
    // Gives the shards back to the budget, empties the arrays (keeping their memory), clears the
    // instances and hides the component.
    void ClearShards();
    // The budget of the component's world; null without one.
    URBLGlassBudget* GetBudget() const;

    std::vector<FRBLGlassShard> Shards;
    std::vector<FTransform> ShardTransforms; // instance i is shard i, world space
    float Elapsed = 0.f;                     // s since the shatter
    float Duration = 2.4f;                   // s of shard life
    float FloorZ = NoFloorZ;
    int32_t ShardsHeld = 0; // charged to the world's budget
};

// Whether a box of Size looks like a pane: its thinnest side above 0 and at most 5 cm, its longest
// at least 30 cm, and exactly two sides longer than 8 times the thinnest.
bool RBLLooksLikePane(const FVector& Size);
// The quarter turn that brings the pane's thinnest side to the component's X: 90 degrees about Z
// when Y is thinnest, about Y when Z is, else none (ties go to Y, then Z).
FQuat RBLPaneRotation(const FVector& Size);
