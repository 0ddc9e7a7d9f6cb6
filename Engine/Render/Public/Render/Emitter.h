#pragma once

#include "World/Actor.h"

class UParticleSystemComponent;

// An actor that only plays a particle system (made by FParticleSpawn::SpawnEmitterAtLocation
// or placed in a map).
class AEmitter : public AActor
{
public:
    using Super = AActor;

    AEmitter();

    UParticleSystemComponent* ParticleSystemComponent = nullptr;
};
