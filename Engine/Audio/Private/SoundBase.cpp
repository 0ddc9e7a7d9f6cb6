/*
 * Reports the length of the wave behind a sound, 0 without one.
 */
#include "Audio/SoundBase.h"

float USoundBase::GetDuration() const
{
    const std::shared_ptr<const FSoundWaveData> Wave = GetWaveData();
    return Wave ? float(Wave->GetDuration()) : 0.0f;
}
