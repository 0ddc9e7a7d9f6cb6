#pragma once

#include "Audio/SoundWaveData.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// RIFF/WAVE reading and writing. Reading accepts PCM of 8, 16, 24 or 32 bits and 32-bit float,
// mono or stereo; writing produces 16-bit PCM (samples clamped to -1..1).
struct FWaveFile
{
    // Files above this are not read (about 23 minutes of 48 kHz stereo at 16 bits).
    static constexpr int64_t MaxFileBytes = int64_t(256) << 20;

    // Null for anything that is not a complete mono or stereo WAV of a supported format.
    static std::shared_ptr<FSoundWaveData> LoadFromMemory(const uint8_t* Data, size_t Size);
    // Null also for a file that is missing, no regular file or above MaxFileBytes.
    static std::shared_ptr<FSoundWaveData> LoadFromFile(const std::string& Path);

    // The bytes of a 16-bit WAV holding Frames interleaved frames of NumChannels (1 or 2);
    // empty for bad arguments.
    static std::vector<uint8_t> SaveToMemory(const float* Interleaved, size_t Frames, int32_t NumChannels,
                                             int32_t SampleRate);
    // Writes the file whole with FFileUtil::SaveAtomic (folders made; a reader never sees half a
    // file). False when the arguments are bad or the file cannot be written.
    static bool SaveToFile(const std::string& Path, const float* Interleaved, size_t Frames, int32_t NumChannels,
                           int32_t SampleRate);
};
