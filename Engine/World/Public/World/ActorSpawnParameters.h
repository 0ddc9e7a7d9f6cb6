#pragma once

#include "World/EngineTypes.h"
#include "World/Name.h"

class AActor;
class APawn;

// How an actor is spawned; copied by SpawnActor, not kept.
struct FActorSpawnParameters
{
    // Requested name: kept when free in the world, else made unique with a "_N" suffix.
    FName Name;
    AActor* Owner = nullptr;
    APawn* Instigator = nullptr;
    // Undefined takes the actor class's own SpawnCollisionHandlingMethod.
    ESpawnActorCollisionHandlingMethod SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::Undefined;
    // Spawn without running construction; the caller sets properties, then calls FinishSpawning.
    bool bDeferConstruction = false;
};
