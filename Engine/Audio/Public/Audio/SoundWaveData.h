#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Decoded PCM of one sound: interleaved float samples in -1..1, mono or stereo, at its own rate.
// Shared immutable between the game thread and the audio thread as std::shared_ptr<const ...>.
struct FSoundWaveData
{
    int32_t SampleRate = 48000; // frames per second
    int32_t NumChannels = 1;    // 1 or 2
    std::vector<float> Samples; // NumFrames * NumChannels

    int32_t GetNumFrames() const
    {
        return NumChannels > 0 ? static_cast<int32_t>(Samples.size() / static_cast<size_t>(NumChannels)) : 0;
    }
    // Seconds at pitch 1.
    double GetDuration() const { return SampleRate > 0 ? static_cast<double>(GetNumFrames()) / SampleRate : 0.0; }
    bool IsValid() const { return SampleRate > 0 && (NumChannels == 1 || NumChannels == 2) && !Samples.empty(); }
};
