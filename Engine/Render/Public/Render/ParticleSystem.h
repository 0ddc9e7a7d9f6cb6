#pragma once

#include "Render/ParticleEmitter.h"

#include "World/Object.h"

#include <vector>

// A particle system template (an asset): emitters, each with levels of detail. Components
// make one emitter instance per emitter and play level 0 unless told another.
class UParticleSystem : public UObject
{
public:
    using Super = UObject;

    // Adds an emitter with one level of detail (Required and Spawn modules); returns it.
    UParticleEmitter* AddEmitter(FName EmitterName);

    std::vector<UParticleEmitter*> Emitters;
};
