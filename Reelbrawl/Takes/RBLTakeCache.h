#pragma once

#include "World/Actor.h"

// Records every frame of a take and plays it back.
class ARBLTakeCache : public AActor
{
public:
    using Super = AActor;
};
