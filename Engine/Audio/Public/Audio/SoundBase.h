#pragma once

#include "Audio/SoundWaveData.h"
#include "World/Object.h"

#include <memory>

// A playable sound asset, found by object path in the asset registry ("/Game/RBL/Audio/SW_RBL_Clap.SW_RBL_Clap").
// The base class has no samples; USoundWave holds them.
class USoundBase : public UObject
{
public:
    using Super = UObject;

    // The samples to play; null when the sound has none.
    virtual std::shared_ptr<const FSoundWaveData> GetWaveData() const { return nullptr; }
    // Seconds at pitch 1; 0 without samples.
    float GetDuration() const;
    // Playing starts again at the end until stopped.
    bool IsLooping() const { return bLooping; }

    bool bLooping = false;
};
