#pragma once

#include "Core/Box.h"
#include "Core/Matrix.h"
#include "Core/Vector.h"

#include <cstdint>
#include <vector>

// The state of one particle emitter instance, copied byte for byte from and back into the
// engine's emitter instance (the particles are plain data: ParticleStride bytes each, room for
// MaxActiveParticles, the index list naming the live ones first).
struct FRBLEmitterState
{
    std::int32_t EmitterIndex = 0; // the emitter instance's index in its component
    std::int32_t ActiveParticles = 0;
    std::int32_t ParticleStride = 0; // bytes per particle
    std::int32_t MaxActiveParticles = 0;
    std::int32_t LODIndex = 0;
    bool bEnabled = false;
    float LastDeltaTime = 0.f; // s
    FVector Location = FVector::ZeroVector;
    FMatrix EmitterToSimulation = FMatrix::Identity;
    FMatrix SimulationToWorld = FMatrix::Identity;
    FBox ParticleBounds;
    std::vector<std::uint8_t> ParticleData;     // ParticleStride x MaxActiveParticles bytes
    std::vector<std::uint8_t> InstanceData;     // the instance payload (kept in memory only)
    std::vector<std::uint16_t> ParticleIndices; // MaxActiveParticles entries
};

// The particle states of a particle system at one key: one entry per emitter instance that had
// live particles.
struct FRBLParticleSnapshot
{
    std::vector<FRBLEmitterState> Emitters;
};
