#pragma once

#include "Core/Vector.h"

#include <cstdint>

// Pure rules of the game mode, kept apart so they can be checked without a world.

// The logo sequence: the studio logo for 2.8 s, then the game logo for 2.8 s, each fading in and
// out over 0.45 s. Returns the logo (1 studio, 2 game) at Seconds into the sequence and its opacity.
int32_t RBLLogoAt(float Seconds, float& OutOpacity);
// Seconds the whole logo sequence lasts.
inline constexpr float RBLLogoSequenceSeconds = 5.6f;
// Presses skip the logos only after this many seconds.
inline constexpr float RBLLogoSkipAfterSeconds = 0.6f;

// The score of an item at ItemLocation for a hand (lower is better), with MaxAngleDeg and
// MaxDistance already clamped: items within 20 cm of the hand score their distance minus 1000;
// others 0.002 x distance from Origin plus the angle (degrees) off Dir. False when the item is out
// of reach or outside the cone.
bool RBLScoreHandTarget(const FVector& Origin, const FVector& Dir, const FVector& HandPoint, float MaxAngleDeg,
                        float MaxDistance, const FVector& ItemLocation, float& OutScore);
