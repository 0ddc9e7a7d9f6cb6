/*
 * Names, checks and loads the pre-rendered music banks. A tempo index gives a BPM, and the BPM
 * gives both the file name and the exact frame count, so a file is accepted only when its header
 * and size agree with the tempo asked for. The combined load joins these steps for one tempo and,
 * on request, the freeze bank. No state is kept between calls, and a bank that fails comes back as
 * null without affecting the other.
 */
#include "Score/RBLScoreBank.h"

#include "Core/Paths.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr int32_t TempoTable[RBLScoreTempoCount] = {36, 48, 72, 108, 144, 288};
constexpr int64_t FramesTimesBpm = int64_t(RBLScoreBeats) * 60 * RBLScoreBankRate; // 245,760,000

// Assembled byte by byte, so the result depends on neither the host's byte order nor the buffer's
// alignment.
uint32_t ReadU32(const unsigned char* Bytes)
{
    return uint32_t(Bytes[0]) | (uint32_t(Bytes[1]) << 8) | (uint32_t(Bytes[2]) << 16) | (uint32_t(Bytes[3]) << 24);
}

// Closes the file on every path out of the reader.
struct FFileCloser
{
    void operator()(std::FILE* File) const { std::fclose(File); }
};
} // namespace

int32_t RBLScoreTempoBpm(int32_t TempoIndex)
{
    return TempoTable[std::clamp(TempoIndex, 0, RBLScoreTempoCount - 1)];
}

// For 144 BPM the division is 491,520,144 / 288 = 1,706,667.17, cut to 1,706,667 frames.
int32_t RBLScoreBankFrames(int32_t Bpm)
{
    if (Bpm < 0)
    {
        return 0;
    }
    if (Bpm == 0)
    {
        return RBLScoreFreezeFrames;
    }
    // Nearest whole number, halves upward: floor(F / Bpm + 0.5) in integers.
    return static_cast<int32_t>((2 * FramesTimesBpm + Bpm) / (2 * int64_t(Bpm)));
}

std::string RBLScoreBankFileName(int32_t Bpm)
{
    if (Bpm == 0)
    {
        return "freeze.rblm";
    }
    char Name[32];
    std::snprintf(Name, sizeof(Name), "%03d.rblm", Bpm);
    return Name;
}

FRBLScoreBankPtr RBLReadScoreBank(const std::string& Path, int32_t Bpm)
{
    const int32_t ExpectedFrames = RBLScoreBankFrames(Bpm);
    if (ExpectedFrames <= 0)
    {
        return nullptr;
    }
    // Opened without blocking and only as a regular file: a FIFO in a bank's place must not stall
    // the loader.
    const int Fd = ::open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat Info;
    if (Fd < 0 || ::fstat(Fd, &Info) != 0 || !S_ISREG(Info.st_mode))
    {
        if (Fd >= 0)
        {
            ::close(Fd);
        }
        return nullptr;
    }
    // Once fdopen succeeds the stream owns the descriptor, so the returns below must not close Fd
    // themselves.
    std::unique_ptr<std::FILE, FFileCloser> File(::fdopen(Fd, "rb"));
    if (!File)
    {
        ::close(Fd);
        return nullptr;
    }

    unsigned char Header[RBLScoreHeaderBytes];
    if (std::fread(Header, 1, sizeof(Header), File.get()) != sizeof(Header))
    {
        return nullptr;
    }
    // The frame count in the file is only compared, never used as a size, so a wrong header cannot
    // drive the allocation below.
    if (std::memcmp(Header, "RBLM", 4) != 0 || ReadU32(Header + 4) != 1 || ReadU32(Header + 8) != RBLScoreBankRate ||
        ReadU32(Header + 12) != uint32_t(ExpectedFrames) || ReadU32(Header + 16) != RBLScoreStems ||
        ReadU32(Header + 20) != RBLScoreChannels || ReadU32(Header + 24) != uint32_t(Bpm) ||
        ReadU32(Header + 28) != RBLScoreBeats)
    {
        return nullptr;
    }

    // The size check comes before the large read.
    const int64_t DataBytes = int64_t(ExpectedFrames) * RBLScoreStems * RBLScoreChannels * 2;
    // At 144 BPM the file must be 32 + 32 * 1,706,667 = 54,613,376 bytes long. The last seek
    // returns to the first sample, because measuring left the position at the end.
    if (std::fseek(File.get(), 0, SEEK_END) != 0 || std::ftell(File.get()) != RBLScoreHeaderBytes + DataBytes ||
        std::fseek(File.get(), RBLScoreHeaderBytes, SEEK_SET) != 0)
    {
        return nullptr;
    }

    auto Bank = std::make_shared<FRBLScoreBank>();
    Bank->SampleRate = RBLScoreBankRate;
    Bank->Frames = ExpectedFrames;
    Bank->Bpm = Bpm;
    Bank->Samples.resize(size_t(ExpectedFrames) * RBLScoreStems * RBLScoreChannels);
    if (std::fread(Bank->Samples.data(), 1, size_t(DataBytes), File.get()) != size_t(DataBytes))
    {
        return nullptr;
    }
    // The samples were read as raw little-endian bytes, so a big-endian host has to swap each
    // pair.
    if constexpr (std::endian::native == std::endian::big)
    {
        for (int16_t& Sample : Bank->Samples)
        {
            const uint16_t Bits = uint16_t(Sample);
            Sample = int16_t(uint16_t((Bits >> 8) | (Bits << 8)));
        }
    }
    return Bank;
}

FRBLScoreLoadResult RBLLoadScoreBanks(const std::string& Folder, int32_t TempoIndex, bool bWithFreeze)
{
    FRBLScoreLoadResult Result;
    Result.TempoIndex = TempoIndex;
    // An index out of range leaves TempoBank null; without this test RBLScoreTempoBpm would clamp
    // 7 to 5 and the 288 BPM bank would load.
    if (TempoIndex >= 0 && TempoIndex < RBLScoreTempoCount)
    {
        const int32_t Bpm = RBLScoreTempoBpm(TempoIndex);
        Result.TempoBank = RBLReadScoreBank(FPaths::Combine(Folder, RBLScoreBankFileName(Bpm)), Bpm);
    }
    if (bWithFreeze)
    {
        Result.FreezeBank = RBLReadScoreBank(FPaths::Combine(Folder, RBLScoreBankFileName(0)), 0);
    }
    return Result;
}

std::string RBLScoreBankFolder()
{
    return FPaths::Combine(FPaths::ProjectContentDir(), "RBL/MusicData");
}
