// Fuzz target of the WAV reader. Any bytes must be read or refused without a crash; a sound that
// reads must write a WAV that reads back with the same frames and channels.

#include "Audio/WaveFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

extern "C" const char* const* RBLFuzzTokens(std::size_t* OutCount)
{
    static const char* const Tokens[] = {"RIFF",       "WAVE",   "fmt ",   "data",    "LIST",
                                         "\x10\0\0\0", "\x01\0", "\x03\0", "\xFE\xFF"};
    *OutCount = sizeof(Tokens) / sizeof(Tokens[0]);
    return Tokens;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const std::shared_ptr<FSoundWaveData> Wave = FWaveFile::LoadFromMemory(Data, Size);
    if (!Wave)
    {
        return 0;
    }
    const std::vector<uint8_t> Written = FWaveFile::SaveToMemory(Wave->Samples.data(), size_t(Wave->GetNumFrames()),
                                                                 Wave->NumChannels, Wave->SampleRate);
    const std::shared_ptr<FSoundWaveData> Back = FWaveFile::LoadFromMemory(Written.data(), Written.size());
    if (!Back || Back->GetNumFrames() != Wave->GetNumFrames() || Back->NumChannels != Wave->NumChannels)
    {
        std::fprintf(stderr, "a sound that reads does not write and read back\n");
        std::abort();
    }
    return 0;
}
