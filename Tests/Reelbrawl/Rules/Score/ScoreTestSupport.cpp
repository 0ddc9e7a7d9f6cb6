/*
 * Builds sound banks for the score tests, either as files on disk or directly in memory. For
 * files, a header is made from the BPM, then written byte by byte, followed by a predictable
 * sample pattern. The in-memory route skips files and fills interleaved samples from a caller's
 * function.
 */
#include "ScoreTestSupport.h"

#include "Core/FileUtil.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
void PutU32(unsigned char* Out, uint32_t Value)
{
    for (int I = 0; I < 4; ++I)
    {
        // Low byte first whatever the host's byte order: 32000 (0x7D00) becomes 00 7D 00 00.
        Out[I] = static_cast<unsigned char>(Value >> (8 * I));
    }
}
} // namespace

FTestBankHeader MakeTestHeader(int32_t Bpm)
{
    FTestBankHeader Header;
    Header.Bpm = uint32_t(Bpm);
    // 128 beats * 60 s * 32000 Hz = 245760000, so 120 BPM gives 2048000 frames; zero BPM must
    // avoid the division.
    Header.Frames = uint32_t(Bpm == 0 ? 64000 : std::floor(245760000.0 / Bpm + 0.5));
    return Header;
}

bool WriteTestBankFile(const std::string& Path, const FTestBankHeader& Header, int64_t DataBytes)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> File(std::fopen(Path.c_str(), "wb"), &std::fclose);
    if (!File)
    {
        return false;
    }
    unsigned char Bytes[32];
    std::memcpy(Bytes, Header.Magic, 4);
    PutU32(Bytes + 4, Header.Version);
    PutU32(Bytes + 8, Header.SampleRate);
    PutU32(Bytes + 12, Header.Frames);
    PutU32(Bytes + 16, Header.Stems);
    PutU32(Bytes + 20, Header.Channels);
    PutU32(Bytes + 24, Header.Bpm);
    PutU32(Bytes + 28, Header.Beats);
    if (std::fwrite(Bytes, 1, sizeof(Bytes), File.get()) != sizeof(Bytes))
    {
        return false;
    }
    // Little-endian samples, chunk by chunk; an odd byte count ends in half a sample.
    std::vector<unsigned char> Chunk(1 << 16);
    int64_t Written = 0;
    // Zero DataBytes leaves a file with just the header.
    while (Written < DataBytes)
    {
        const size_t Count = size_t(std::min<int64_t>(int64_t(Chunk.size()), DataBytes - Written));
        for (size_t I = 0; I < Count; I += 2)
        {
            // The chunk size is even, so Written is even here and the pattern runs on unbroken
            // across chunks.
            const int64_t SampleIndex = (Written + int64_t(I)) / 2;
            const uint16_t Sample = uint16_t(int16_t(SampleIndex % 30011 - 15000));
            Chunk[I] = static_cast<unsigned char>(Sample & 0xFF);
            if (I + 1 < Count)
            {
                Chunk[I + 1] = static_cast<unsigned char>(Sample >> 8);
            }
        }
        if (std::fwrite(Chunk.data(), 1, Count, File.get()) != Count)
        {
            return false;
        }
        Written += int64_t(Count);
    }
    return true;
}

bool WriteSoundTestBank(const std::string& Path, int32_t Bpm)
{
    const FTestBankHeader Header = MakeTestHeader(Bpm);
    // One frame is 8 stems * 2 channels * 2 bytes = 32 bytes.
    return WriteTestBankFile(Path, Header, int64_t(Header.Frames) * 32);
}

FRBLScoreBankPtr MakeMemoryBank(int32_t Bpm, int32_t Rate,
                                const std::function<double(int32_t Stem, int32_t Channel, double Beat)>& Signal)
{
    auto Bank = std::make_shared<FRBLScoreBank>();
    Bank->SampleRate = Rate;
    Bank->Bpm = Bpm;
    Bank->Frames = Bpm == 0 ? int32_t(std::lround(2.0 * Rate)) : int32_t(std::lround(128.0 * 60.0 / Bpm * Rate));
    Bank->Samples.resize(size_t(Bank->Frames) * 16);
    for (int32_t Frame = 0; Frame < Bank->Frames; ++Frame)
    {
        // Runs from 0 to just under 128, even at zero BPM, where the two seconds are still spread
        // over 128 beats.
        const double Beat = 128.0 * Frame / Bank->Frames;
        for (int32_t Stem = 0; Stem < 8; ++Stem)
        {
            for (int32_t Channel = 0; Channel < 2; ++Channel)
            {
                // Without the clamp, a signal beyond full scale would not fit in int16.
                const double Value = std::clamp(Signal(Stem, Channel, Beat), -1.0, 1.0);
                // Frame 1, stem 3, channel 1 lands at 16 + 7 = 23.
                Bank->Samples[size_t(Frame) * 16 + size_t(2 * Stem + Channel)] =
                    static_cast<int16_t>(std::lround(Value * 32767.0));
            }
        }
    }
    return Bank;
}
