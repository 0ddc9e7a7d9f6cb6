#pragma once

#include <cstdint>
#include <string>

class UWorld;

// A digest of everything a take's frame leaves behind, by part, so that a changed hash also says
// where it changed: every actor's name, class, hidden flag and transform (spawn order); every
// body of every primitive (bone, simulating, transform, linear and angular velocity); every
// enemy's health, clocks and random stream; every round's flight; the time subsystem's scale and
// motion; the game mode's phase and counts and the lead's hearts; the take recorder's payload.
// Floats are hashed by their bits: two runs agree only when they agree exactly.
struct FWorldStateHash
{
    uint64_t Actors = 0;
    uint64_t Bodies = 0;
    uint64_t Enemies = 0;
    uint64_t Rounds = 0;
    uint64_t Time = 0;
    uint64_t Take = 0;
    // Bytes of the take recorder's payload (0 when it could not be written).
    uint64_t TakeBytes = 0;

    // All parts in one value.
    uint64_t Total() const;
    // "total 0x... (actors 0x..., bodies 0x..., ...)".
    std::string ToString() const;
    bool operator==(const FWorldStateHash& Other) const = default;
};

// The digest of World now. Reads only: it runs no trace, tick or step.
FWorldStateHash RBLHashWorldState(UWorld* World);
