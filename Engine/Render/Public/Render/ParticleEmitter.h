#pragma once

#include "Render/ParticleLODLevel.h"

#include "World/Object.h"

#include <vector>

// One emitter of a particle system template: a name and its levels of detail (level 0 first).
class UParticleEmitter : public UObject
{
public:
    using Super = UObject;

    // Adds a level of detail with a Required and a Spawn module; returns it.
    UParticleLODLevel* AddLODLevel();
    // The level at Index; null when out of range.
    UParticleLODLevel* GetLODLevel(int32_t Index) const;

    FName EmitterName;
    std::vector<UParticleLODLevel*> LODLevels;
};
