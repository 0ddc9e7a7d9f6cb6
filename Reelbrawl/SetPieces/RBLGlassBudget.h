#pragma once

#include "World/WorldSubsystem.h"

#include <cstdint>

class AActor;
class UMaterialInstanceDynamic;
class UMaterialInterface;

// The allowance of live glass shards one world's panes share: 192 at most, 24 per pane. Every
// URBLEdgeGlass takes its share when it shatters and gives it back when its shards are cleared, so
// LiveShards is always the sum of what the world's panes hold. It also keeps the one translucent
// sheen material every intact pane of the world wears. Made for game, editor and play-in-editor
// worlds; panes reach it through their own world.
class URBLGlassBudget : public UWorldSubsystem
{
public:
    using Super = UWorldSubsystem;

    static constexpr int32_t MaxLiveShards = 192;
    static constexpr int32_t MaxShardsPerPane = 24;

    URBLGlassBudget() = default;

    int32_t LiveShards = 0;                    // shards held by the world's panes, 0..192
    UMaterialInstanceDynamic* Sheen = nullptr; // made on the first request (RBLGetGlassSheen)
};

// The sheen an intact pane of Actor's world wears: a faint blue sheet of the overlay material, one
// instance per world. Null for a null actor, an actor in no world, a world without budget or that is
// not a game world, with "rbl.GlassSheen" at 0 or below, or when the overlay material is missing
// (the next call tries again).
UMaterialInterface* RBLGetGlassSheen(const AActor* Actor);
