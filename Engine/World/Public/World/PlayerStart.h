#pragma once

#include "World/Actor.h"

class UCapsuleComponent;

// Where a player's pawn starts: its location and yaw.
class APlayerStart : public AActor
{
public:
    using Super = AActor;

    APlayerStart();

    static void DeclareProperties(UClass& Class);

    FName PlayerStartTag;

private:
    UCapsuleComponent* CapsuleComponent = nullptr;
};
