#pragma once

#include "Core/Vector.h"

class UObject;
class USoundBase;

// Plays a positional sound of the scene, the one call every positional game sound goes through:
// while a take is in Action and recording, the sound is noted into the take (film time, sound,
// place, volume, pitch) first. Always plays it (fire and forget, default attenuation). Nothing for
// a null sound or without a world.
void RBLPlaySoundAtLocationRecorded(const UObject* WorldContext, USoundBase* Sound, const FVector& Location,
                                    float Volume, float Pitch);
