#pragma once

#include "World/Actor.h"

class UProceduralMeshComponent;

// What a blade leaves of a cut prop or body: two capped halves of a procedural mesh. For now only
// the actor and its mesh; slicing and launching come with the set pieces. The game mode destroys
// every debris actor when a take starts.
class ARBLSliceDebris : public AActor
{
public:
    using Super = AActor;

    ARBLSliceDebris();

    UProceduralMeshComponent* Mesh = nullptr; // root
};
