#pragma once

#include "World/Actor.h"

class UStaticMeshComponent;

// An actor that is one static mesh (its root). Collision profile "BlockAll" and no overlap events by
// default.
class AStaticMeshActor : public AActor
{
public:
    using Super = AActor;

    AStaticMeshActor();

    UStaticMeshComponent* GetStaticMeshComponent() const { return StaticMeshComponent; }

private:
    UStaticMeshComponent* StaticMeshComponent = nullptr;
};
