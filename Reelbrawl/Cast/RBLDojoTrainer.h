#pragma once

#include "World/Actor.h"

#include <cstdint>

class ARBLEnemy;

// The dojo's one-on-one teacher. For now only the strike judge the game mode forwards to; the
// lessons, the board and the sparring partner come with the cast.
class ARBLDojoTrainer : public AActor
{
public:
    using Super = AActor;

    // Judges a strike against the current lesson. Until the lessons are built: nothing.
    void OnStrike(int32_t StrikeKind, ARBLEnemy* Enemy);
};
