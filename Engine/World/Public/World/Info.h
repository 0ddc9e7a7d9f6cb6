#pragma once

#include "World/Actor.h"

// An actor that only holds information or rules (the game mode's base): no components of its own.
class AInfo : public AActor
{
public:
    using Super = AActor;

    AInfo();
};
