#pragma once

#include "SceneFlow/RBLSceneActor.h"

#include "World/WeakObjectPtr.h"

#include "Support/GameTestWorld.h"

#include "Core/Vector.h"

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

class ARBLEnemy;
class ARBLGameMode;
class ARBLSliceDebris;
class ARBLTakeCache;
class UInstancedStaticMeshComponent;
class UParticleSystem;
class UParticleSystemComponent;
class UPrimitiveComponent;
class USkeletalMeshComponent;
class USoundWave;
class UStaticMeshComponent;
struct FRBLTakeTrack;

// A set piece of the test scenes: one static mesh (a cube) as its root.
class ATakeTestPiece : public ARBLSceneActor
{
public:
    using Super = ARBLSceneActor;
    ATakeTestPiece();
    UStaticMeshComponent* Mesh = nullptr;
};

// A 5 s scene shot through the real game mode and take cache, frame by frame at 90 frames per
// second, with the time scale forced 1, then 0.5, then 0.25, then 1 again:
//   Still    a prop that never moves              Flipper  turned from q to -q at frame 60
//   Mover    moved on frames 320..339             Swapper  its cube becomes a sphere at frame 150
//   Doomed   destroyed at frame 200               Late     hidden until 120, hidden again at 300
//   Heap     an instanced mesh (2 instances, a third at 100, the first moved at 250)
//   Walker   an enemy whose skinned Body walks all along
//   Burst    a particle burst spawned at frame 50 that dies out
//   Debris   slice debris spawned at frame 10 and destroyed at frame 240
//   sounds at frames 30 and 400, and one after the wrap.
// The take wraps at frame 450.
class FTakeSceneTest : public FGameTestFixture
{
protected:
    FGameTestOptions MakeOptions() const override;

    static constexpr int SceneFrames = 450;

    // Opens the stage and runs its first frame; spawns the pieces.
    void OpenScene();
    ARBLGameMode* GameMode() const;
    ARBLTakeCache* Cache() const;
    // StartTake, then the scripted frames (Extra runs before each one), then the wrap frame and
    // one frame in Wrapped.
    void ShootScene(const std::function<void(int Frame)>& Extra = {});
    // Runs one scripted frame of the scene (the script, then one engine frame).
    void StepScene(int Frame);
    // The track of a component (the first when several), or null.
    const FRBLTakeTrack* TrackOf(const UPrimitiveComponent* Component, int Nth = 0) const;
    // How many of the frames in [First, Last) were sampled.
    int SampledIn(int First, int Last) const;
    // Film time of the first sampled frame at or after Frame; -1 when none.
    float SampleTimeFrom(int Frame) const;

    ATakeTestPiece* Still = nullptr;
    ATakeTestPiece* Mover = nullptr;
    ATakeTestPiece* Flipper = nullptr;
    ATakeTestPiece* Swapper = nullptr;
    ATakeTestPiece* Doomed = nullptr; // freed at frame 200: read DoomedMesh (its address only)
    const UPrimitiveComponent* DoomedMesh = nullptr;
    ATakeTestPiece* Late = nullptr;
    ATakeTestPiece* Heap = nullptr;
    UInstancedStaticMeshComponent* Rubble = nullptr;
    ARBLEnemy* Walker = nullptr;
    USkeletalMeshComponent* WalkerBody = nullptr;
    UParticleSystem* BurstTemplate = nullptr;
    UParticleSystemComponent* Burst = nullptr; // may be freed once it finished: read BurstAlive
    TWeakObjectPtr<UParticleSystemComponent> BurstAlive;
    ARBLSliceDebris* Debris = nullptr;
    UPrimitiveComponent* DebrisMesh = nullptr;
    USoundWave* Bang = nullptr;
    FVector MoverStart = FVector::ZeroVector;

    // Per scripted frame: whether the take cache sampled it, its film time, whether the burst had
    // live particles then.
    std::vector<bool> Sampled;
    std::vector<float> SampleTimes;
    std::vector<bool> BurstLive;
    // The tracks each component got, in order (kept after the component is gone).
    std::unordered_map<const UPrimitiveComponent*, std::vector<int32_t>> TrackIds;
};
