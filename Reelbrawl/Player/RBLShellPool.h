#pragma once

#include "World/Actor.h"

#include "Core/RandomStream.h"
#include "Core/Rotator.h"
#include "Core/Vector.h"

#include <cstdint>
#include <vector>

class UMaterialInterface;
class UStaticMesh;
class UStaticMeshComponent;

// One spent casing of the pool.
struct FRBLShellState
{
    FVector Velocity = FVector::ZeroVector;  // cm/s
    FRotator Spin = FRotator(0.0, 0.0, 0.0); // pitch, yaw and roll rates, degrees per second
    float FloorZ = 0.f;                      // the floor height it bounces on
    int32_t Bounces = 0;                     // floor contacts so far
    bool bActive = false;                    // moving; an inactive casing lies still (or is hidden)
};

// The brass the lead's guns throw out: a fixed set of small cylinders reused oldest first, each
// flying, spinning and bouncing a few times on the floor height the shooter gives, then lying still
// until it is reused or the pool is reset. Moved by the pool's own Tick (no physics) from a stream
// reseeded at every take, so a repeated take drops its casings the same way; registered with the
// time subsystem, so casings fly in slow motion with the scene. Units: cm, cm/s, degrees.
class ARBLShellPool : public AActor
{
public:
    using Super = AActor;

    ARBLShellPool();

    static void DeclareProperties(UClass& Class);

    void BeginPlay() override;
    void Tick(float DeltaSeconds) override;

    // Throws out the next casing (the oldest, whether it still flies or not) from Location with
    // Velocity plus a random share; nothing without casings.
    void Eject(const FVector& Location, const FVector& Velocity, bool bRifle, float FloorZ);
    // Every casing hidden and still, the stream reseeded with 1977 and the next casing the first.
    void ResetShells();

    // Casings a pool may hold; a PoolSize outside 0..MaxPoolSize is clamped at BeginPlay.
    static constexpr int32_t MaxPoolSize = 512;
    static constexpr int32_t StreamSeed = 1977;

    int32_t PoolSize = 40;
    std::vector<UStaticMeshComponent*> Meshes; // made at BeginPlay
    UStaticMesh* ShellMesh = nullptr;
    UMaterialInterface* BrassMaterial = nullptr;

    // ---- runtime state ----
    std::vector<FRBLShellState> States;
    FRandomStream Stream{StreamSeed};
    int32_t NextShell = 0;
};
