/*
 * Holds a wave only if it is valid; anything else clears it.
 */
#include "Audio/SoundWave.h"

void USoundWave::SetWaveData(std::shared_ptr<const FSoundWaveData> InWave)
{
    Wave = (InWave && InWave->IsValid()) ? std::move(InWave) : nullptr;
}
