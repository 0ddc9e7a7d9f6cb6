#pragma once

#include "Audio/SoundBase.h"

// A sound made of decoded samples (a WAV file, a synthesised stand-in or samples built in code).
class USoundWave : public USoundBase
{
public:
    using Super = USoundBase;

    std::shared_ptr<const FSoundWaveData> GetWaveData() const override { return Wave; }
    // Null or invalid data leaves the wave silent.
    void SetWaveData(std::shared_ptr<const FSoundWaveData> InWave);

private:
    std::shared_ptr<const FSoundWaveData> Wave;
};
