/*
 * Converts between WAV bytes and interleaved float samples. Loading walks the RIFF chunks,
 * remembers the format and where the samples lie, and decodes only after the walk, so the two
 * chunks may come in either order. Saving writes a fixed 44-byte header followed by 16-bit PCM.
 * The file calls wrap the memory calls, and a refused input shows up as null, an empty buffer or
 * false.
 */
#include "Audio/WaveFile.h"

#include "Core/FileUtil.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
uint32_t ReadU32(const uint8_t* P)
{
    return uint32_t(P[0]) | (uint32_t(P[1]) << 8) | (uint32_t(P[2]) << 16) | (uint32_t(P[3]) << 24);
}

uint16_t ReadU16(const uint8_t* P)
{
    return uint16_t(P[0] | (P[1] << 8));
}

void PutU32(std::vector<uint8_t>& Out, uint32_t V)
{
    for (int I = 0; I < 4; ++I)
    {
        Out.push_back(uint8_t(V >> (8 * I)));
    }
}

void PutU16(std::vector<uint8_t>& Out, uint16_t V)
{
    Out.push_back(uint8_t(V));
    Out.push_back(uint8_t(V >> 8));
}

void PutTag(std::vector<uint8_t>& Out, const char* Tag)
{
    Out.insert(Out.end(), Tag, Tag + 4);
}

constexpr uint16_t FormatPcm = 1;
constexpr uint16_t FormatFloat = 3;
constexpr uint16_t FormatExtensible = 0xFFFE;

// Relies on LoadFromMemory having checked the format: float means 32 bits, and PCM is 8, 16, 24 or
// 32, so the default case is 32-bit PCM.
float DecodeSample(const uint8_t* P, uint16_t Format, uint16_t Bits)
{
    if (Format == FormatFloat)
    {
        float F;
        const uint32_t U = ReadU32(P);
        std::memcpy(&F, &U, sizeof(F));
        return std::isfinite(F) ? std::clamp(F, -1.0f, 1.0f) : 0.0f;
    }
    switch (Bits)
    {
    case 8:
        // 8-bit WAV samples are unsigned with silence at 128: 0 becomes -1 and 255 about 0.992.
        return (float(P[0]) - 128.0f) / 128.0f;
    case 16:
        return float(int16_t(ReadU16(P))) / 32768.0f;
    case 24:
    {
        // The three bytes go into the top of the word so that the shift back down extends the
        // sign: FF FF FF becomes -1, not 16777215.
        int32_t V = int32_t(uint32_t(P[0]) << 8 | uint32_t(P[1]) << 16 | uint32_t(P[2]) << 24) >> 8;
        return float(V) / 8388608.0f;
    }
    default:
        return float(double(int32_t(ReadU32(P))) / 2147483648.0);
    }
}
} // namespace

std::shared_ptr<FSoundWaveData> FWaveFile::LoadFromMemory(const uint8_t* Data, size_t Size)
{
    if (Data == nullptr || Size < 12 || std::memcmp(Data, "RIFF", 4) != 0 || std::memcmp(Data + 8, "WAVE", 4) != 0)
    {
        return nullptr;
    }
    uint16_t Format = 0;
    uint16_t Channels = 0;
    uint32_t Rate = 0;
    uint16_t BlockAlign = 0;
    uint16_t Bits = 0;
    bool bHaveFormat = false;
    const uint8_t* Samples = nullptr;
    size_t SampleBytes = 0;

    size_t Pos = 12;
    while (Pos + 8 <= Size)
    {
        const uint8_t* Chunk = Data + Pos;
        const size_t ChunkSize = ReadU32(Chunk + 4);
        const size_t Body = Pos + 8;
        // The loop condition guarantees Body <= Size, so the subtraction cannot wrap. The test
        // covers chunks of every kind, not just data.
        if (ChunkSize > Size - Body)
        {
            // A truncated data chunk is refused: the file was not written whole.
            return nullptr;
        }
        if (std::memcmp(Chunk, "fmt ", 4) == 0 && ChunkSize >= 16)
        {
            Format = ReadU16(Data + Body);
            Channels = ReadU16(Data + Body + 2);
            Rate = ReadU32(Data + Body + 4);
            BlockAlign = ReadU16(Data + Body + 12);
            Bits = ReadU16(Data + Body + 14);
            if (Format == FormatExtensible && ChunkSize >= 40)
            {
                // The sub-format GUID starts with the plain format code.
                Format = ReadU16(Data + Body + 24);
            }
            bHaveFormat = true;
        }
        else if (std::memcmp(Chunk, "data", 4) == 0)
        {
            Samples = Data + Body;
            SampleBytes = ChunkSize;
        }
        // Chunks are padded to an even length that their size field leaves out: a 5-byte chunk
        // moves on by 6.
        Pos = Body + ChunkSize + (ChunkSize & 1);
    }
    if (!bHaveFormat || Samples == nullptr || (Channels != 1 && Channels != 2) || Rate == 0 || Rate > 384000)
    {
        return nullptr;
    }
    const bool bPcm = Format == FormatPcm && (Bits == 8 || Bits == 16 || Bits == 24 || Bits == 32);
    const bool bFloat = Format == FormatFloat && Bits == 32;
    // Samples must be packed without padding, since decoding steps by Bits / 8: 24-bit stereo
    // needs a BlockAlign of 6. This also rules out a zero BlockAlign before the division below.
    if ((!bPcm && !bFloat) || BlockAlign != Channels * (Bits / 8))
    {
        return nullptr;
    }
    auto Wave = std::make_shared<FSoundWaveData>();
    Wave->SampleRate = int32_t(Rate);
    Wave->NumChannels = Channels;
    // An incomplete last frame is dropped: 10 data bytes at a BlockAlign of 4 give 2 frames.
    const size_t Frames = SampleBytes / BlockAlign;
    Wave->Samples.resize(Frames * Channels);
    const size_t Step = Bits / 8;
    for (size_t I = 0; I < Frames * Channels; ++I)
    {
        Wave->Samples[I] = DecodeSample(Samples + I * Step, Format, Bits);
    }
    return Wave;
}

std::shared_ptr<FSoundWaveData> FWaveFile::LoadFromFile(const std::string& Path)
{
    std::vector<uint8_t> Bytes;
    if (!FFileUtil::LoadFileToBytes(Path, Bytes, MaxFileBytes))
    {
        return nullptr;
    }
    return LoadFromMemory(Bytes.data(), Bytes.size());
}

std::vector<uint8_t> FWaveFile::SaveToMemory(const float* Interleaved, size_t Frames, int32_t NumChannels,
                                             int32_t SampleRate)
{
    std::vector<uint8_t> Out;
    // A stereo frame takes 4 bytes, so this limit keeps the data size plus the header within the
    // 32-bit size fields.
    const size_t MaxFrames = (0xFFFFFFFFull - 64) / 4;
    if ((NumChannels != 1 && NumChannels != 2) || SampleRate <= 0 || (Frames > 0 && Interleaved == nullptr) ||
        Frames > MaxFrames)
    {
        return Out;
    }
    const uint32_t DataBytes = uint32_t(Frames * NumChannels * 2);
    Out.reserve(44 + DataBytes);
    PutTag(Out, "RIFF");
    // The RIFF size leaves out its own tag and size field: 44 - 8 = 36 header bytes plus the data.
    PutU32(Out, 36 + DataBytes);
    PutTag(Out, "WAVE");
    PutTag(Out, "fmt ");
    PutU32(Out, 16);
    PutU16(Out, FormatPcm);
    PutU16(Out, uint16_t(NumChannels));
    PutU32(Out, uint32_t(SampleRate));
    PutU32(Out, uint32_t(SampleRate * NumChannels * 2));
    PutU16(Out, uint16_t(NumChannels * 2));
    PutU16(Out, 16);
    PutTag(Out, "data");
    PutU32(Out, DataBytes);
    for (size_t I = 0; I < Frames * NumChannels; ++I)
    {
        float S = Interleaved[I];
        S = std::isfinite(S) ? std::clamp(S, -1.0f, 1.0f) : 0.0f;
        // Scaling by 32767 keeps both ends within 16 bits: 1 becomes 32767 and -1 becomes -32767.
        // Loading divides by 32768, so full scale reads back as about 0.99997.
        const int32_t V = int32_t(std::lround(S * 32767.0f));
        PutU16(Out, uint16_t(int16_t(V)));
    }
    return Out;
}

bool FWaveFile::SaveToFile(const std::string& Path, const float* Interleaved, size_t Frames, int32_t NumChannels,
                           int32_t SampleRate)
{
    if (Path.empty())
    {
        return false;
    }
    const std::vector<uint8_t> Bytes = SaveToMemory(Interleaved, Frames, NumChannels, SampleRate);
    // Empty means the arguments were refused; a valid call with zero frames still yields the
    // 44-byte header and is saved.
    if (Bytes.empty())
    {
        return false;
    }
    return FFileUtil::SaveAtomic(Path, Bytes.data(), Bytes.size());
}
