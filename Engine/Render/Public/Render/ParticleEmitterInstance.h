#pragma once

#include "Core/Box.h"
#include "Core/Color.h"
#include "Core/Matrix.h"
#include "Core/Vector.h"

#include <cstdint>
#include <vector>

class UParticleEmitter;
class UParticleLODLevel;
class UParticleSystemComponent;

// One particle in an emitter instance's byte buffer (simulation space, single precision).
struct FBaseParticle
{
    FVector3f OldLocation;
    float RelativeTime = 0.f; // 0..1 of its life; 1 or more is dead
    FVector3f Location;
    float OneOverMaxLifetime = 1.f;
    FVector3f BaseVelocity;
    float Rotation = 0.f; // radians
    FVector3f Velocity;
    float RotationRate = 0.f; // radians per second
    FVector3f BaseSize;
    float DragCoefficient = 0.f;
    FVector3f Size;
    uint32_t Flags = 0;
    FLinearColor BaseColor;
    FLinearColor Color;
};

// The emitter's own running state, kept in the instance payload (InstanceData) so that a copy
// of the instance's bytes carries its timing and random stream too.
struct FParticleEmitterPayload
{
    float EmitterTime = 0.f; // seconds into the current loop, after the delay
    float SecondsSinceCreation = 0.f;
    float SpawnFraction = 0.f;
    int32_t LoopCount = 0;
    uint32_t RandomSeed = 0;
    uint32_t BurstsFired = 0; // one bit per burst of the current loop (first 32)
    int32_t bHaltSpawning = 0;
    int32_t bCompleted = 0;
};

// The live state of one emitter of a component. Everything the particles are is plain data:
// ActiveParticles live particles, ParticleStride bytes each, in ParticleData (room for
// MaxActiveParticles); ParticleIndices lists the buffer slots of the live particles first.
// Copying these members byte for byte into another instance of the same emitter reproduces
// the same particles (the take recorder does this).
class FParticleEmitterInstance
{
public:
    FParticleEmitterInstance(UParticleSystemComponent* InComponent, UParticleEmitter* InTemplate, int32_t InIndex);

    // Advances the emitter by DeltaTime seconds (already dilated): ages, moves and kills
    // particles, then spawns unless spawning is halted.
    void Tick(float DeltaTime, bool bSuppressSpawning);
    // Starts the emitter again from time 0 (particles kept unless bKill).
    void Rewind();
    void KillParticles();
    // Stops spawning; the live particles finish their lives.
    void HaltSpawning() { GetPayload().bHaltSpawning = 1; }
    void ResumeSpawning() { GetPayload().bHaltSpawning = 0; }
    // Grows (or shrinks) the buffers to NewMax particles; with bSetMaxActiveCount the capacity
    // becomes exactly NewMax (live particles past it are dropped). False for a negative size.
    bool Resize(int32_t NewMaxActiveParticles, bool bSetMaxActiveCount = true);
    // Switches the level of detail; false when the emitter has no such level.
    bool SetCurrentLODIndex(int32_t LODIndex);

    // Particle at live index I (0..ActiveParticles-1).
    FBaseParticle* GetParticle(int32_t Index);
    const FBaseParticle* GetParticle(int32_t Index) const;
    // Particle in buffer slot Slot.
    FBaseParticle* GetParticleDirect(int32_t Slot);
    // Every loop done and no live particles.
    bool HasCompleted() const;
    FParticleEmitterPayload& GetPayload();
    const FParticleEmitterPayload& GetPayload() const;
    // Simulation space to world: the component transform for local-space emitters, else identity.
    void UpdateTransforms();

    UParticleSystemComponent* Component = nullptr;
    UParticleEmitter* SpriteTemplate = nullptr;
    int32_t EmitterIndex = 0;
    int32_t CurrentLODLevelIndex = 0;
    UParticleLODLevel* CurrentLODLevel = nullptr;

    int32_t ActiveParticles = 0;
    int32_t ParticleStride = static_cast<int32_t>(sizeof(FBaseParticle));
    int32_t MaxActiveParticles = 0;
    std::vector<uint8_t> ParticleData;     // ParticleStride x MaxActiveParticles bytes
    std::vector<uint16_t> ParticleIndices; // MaxActiveParticles entries
    std::vector<uint8_t> InstanceData;     // InstancePayloadSize bytes
    int32_t InstancePayloadSize = static_cast<int32_t>(sizeof(FParticleEmitterPayload));

    bool bEnabled = true;
    float LastDeltaTime = 0.f;
    FVector Location = FVector::ZeroVector; // the component's world location at the last tick
    FMatrix EmitterToSimulation = FMatrix::Identity;
    FMatrix SimulationToWorld = FMatrix::Identity;
    FBox ParticleBounds;

private:
    void SpawnParticles(int32_t Count, float StartTime, float Increment);
    void InitParticle(FBaseParticle& Particle, float SpawnTime);
};
