/*
 * Writes WAV data to disk or memory, reads it back through FWaveFile and compares samples and
 * format fields. Hand-built byte arrays cover formats that the writer is not asked for here,
 * damaged copies of a good file cover refusal, and sox gives an independent reading of the header
 * when it is installed.
 */
#include "Audio/WaveFile.h"
#include "AudioTestUtil.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>

using namespace AudioTest;

namespace
{
// Sawtooth test signal that repeats every 200 values: index 0 gives -1.0, 100 gives 0.0 and 199
// gives 0.99. It covers negative and positive values without needing any clamping.
std::vector<float> Ramp(size_t Count)
{
    std::vector<float> Out(Count);
    for (size_t I = 0; I < Count; ++I)
    {
        Out[I] = float(I % 200) / 100.0f - 1.0f;
    }
    return Out;
}

} // namespace

TEST(WaveFile, RoundTripKeeps16BitSamples)
{
    FTempDir Dir;
    // Counts here are in single samples, while SaveToFile takes frames: 1000 stereo frames need
    // 2000 samples.
    const std::vector<float> Samples = Ramp(2 * 1000);
    const std::string Path = Dir.File("ramp.wav");
    ASSERT_TRUE(FWaveFile::SaveToFile(Path, Samples.data(), 1000, 2, 44100));
    auto Wave = FWaveFile::LoadFromFile(Path);
    ASSERT_TRUE(Wave);
    EXPECT_EQ(Wave->SampleRate, 44100);
    EXPECT_EQ(Wave->NumChannels, 2);
    ASSERT_EQ(Wave->GetNumFrames(), 1000);
    for (size_t I = 0; I < Samples.size(); ++I)
    {
        // Two 16-bit steps of slack, about 0.00006, leave room for rounding on the way out and for
        // a slightly different scale on the way in.
        ASSERT_NEAR(Wave->Samples[I], Samples[I], 2.0 / 32767.0) << I;
    }
    // No temporary sibling of the target may remain after a successful save.
    EXPECT_FALSE(std::filesystem::exists(Path + ".tmp"));
}

TEST(WaveFile, ClampsOutOfRangeAndNonFiniteSamples)
{
    const float In[] = {2.0f, -2.0f, std::nanf(""), 0.5f};
    const std::vector<uint8_t> Bytes = FWaveFile::SaveToMemory(In, 4, 1, 48000);
    auto Wave = FWaveFile::LoadFromMemory(Bytes.data(), Bytes.size());
    ASSERT_TRUE(Wave);
    EXPECT_NEAR(Wave->Samples[0], 1.0f, 1e-4);
    EXPECT_NEAR(Wave->Samples[1], -1.0f, 1e-4);
    // NaN has no nearest value to clamp to, so it must come back as exact silence and not as a
    // full-scale sample.
    EXPECT_EQ(Wave->Samples[2], 0.0f);
    EXPECT_NEAR(Wave->Samples[3], 0.5f, 1e-4);
}

TEST(WaveFile, ReadsOtherSampleFormats)
{
    // 8-bit unsigned mono and 32-bit float stereo, written by hand.
    auto Header = [](uint16_t Format, uint16_t Channels, uint16_t Bits, uint32_t DataBytes)
    {
        std::vector<uint8_t> H;
        auto U32 = [&H](uint32_t V)
        {
            for (int I = 0; I < 4; ++I)
                H.push_back(uint8_t(V >> (8 * I)));
        };
        auto U16 = [&H](uint16_t V)
        {
            H.push_back(uint8_t(V));
            H.push_back(uint8_t(V >> 8));
        };
        H.insert(H.end(), {'R', 'I', 'F', 'F'});
        // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the fmt chunk and 8
        // for the data chunk's header make 36, plus the data.
        U32(36 + DataBytes);
        H.insert(H.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
        U32(16);
        U16(Format);
        U16(Channels);
        U32(8000);
        // Bytes per second: 8000 for the 8-bit mono case, and 8000 * 2 * 32 / 8 = 64000 for the
        // float stereo one.
        U32(8000 * Channels * Bits / 8);
        U16(uint16_t(Channels * Bits / 8));
        U16(Bits);
        H.insert(H.end(), {'d', 'a', 't', 'a'});
        U32(DataBytes);
        return H;
    };
    // Format 1 is integer PCM; format 3, used further down, is IEEE float.
    std::vector<uint8_t> Eight = Header(1, 1, 8, 3);
    // 8-bit WAV samples are unsigned with silence at 128, so 0 is -1.0 and 255 is 127 / 128, about
    // 0.992. That is why the last check is the loose one.
    Eight.insert(Eight.end(), {0, 128, 255});
    Eight.push_back(0); // pad byte of an odd chunk
    auto A = FWaveFile::LoadFromMemory(Eight.data(), Eight.size());
    ASSERT_TRUE(A);
    EXPECT_FLOAT_EQ(A->Samples[0], -1.0f);
    EXPECT_FLOAT_EQ(A->Samples[1], 0.0f);
    EXPECT_NEAR(A->Samples[2], 1.0f, 0.01f);

    std::vector<uint8_t> Float = Header(3, 2, 32, 8);
    const float Values[] = {0.25f, -0.75f};
    const uint8_t* Raw = reinterpret_cast<const uint8_t*>(Values);
    Float.insert(Float.end(), Raw, Raw + 8);
    auto B = FWaveFile::LoadFromMemory(Float.data(), Float.size());
    ASSERT_TRUE(B);
    EXPECT_EQ(B->NumChannels, 2);
    EXPECT_FLOAT_EQ(B->Samples[0], 0.25f);
    EXPECT_FLOAT_EQ(B->Samples[1], -0.75f);
}

TEST(WaveFile, RefusesBrokenFiles)
{
    const std::vector<float> Samples = Ramp(100);
    const std::vector<uint8_t> Good = FWaveFile::SaveToMemory(Samples.data(), 100, 1, 48000);
    ASSERT_TRUE(FWaveFile::LoadFromMemory(Good.data(), Good.size()));

    // The data chunk still declares its full 200 bytes, but the last 10 are gone.
    std::vector<uint8_t> Truncated(Good.begin(), Good.end() - 10);
    std::vector<uint8_t> NotRiff = Good;
    NotRiff[0] = 'X';
    std::vector<uint8_t> ThreeChannels = Good;
    // Byte 22 is the low byte of the channel count in the standard 44-byte header.
    ThreeChannels[22] = 3;
    // The first 36 bytes end right after the fmt chunk, before the data chunk begins.
    std::vector<uint8_t> NoData(Good.begin(), Good.begin() + 36);
    for (const auto* Bytes : {&Truncated, &NotRiff, &ThreeChannels, &NoData})
    {
        EXPECT_FALSE(FWaveFile::LoadFromMemory(Bytes->data(), Bytes->size()));
    }
    EXPECT_FALSE(FWaveFile::LoadFromMemory(nullptr, 0));
    EXPECT_FALSE(FWaveFile::LoadFromFile("/nonexistent/none.wav"));
    // The buffer holds 100 values and 100 frames of 3 channels would need 300, so the refusal has
    // to come before the samples are read.
    EXPECT_TRUE(FWaveFile::SaveToMemory(Samples.data(), 100, 3, 48000).empty());
    // A file where the folder should be.
    EXPECT_FALSE(FWaveFile::SaveToFile("/dev/null/x.wav", Samples.data(), 100, 1, 48000));
}

// The file is what other tools expect of a WAV (sox is part of the build's packages).
TEST(WaveFile, SoxReadsTheFile)
{
    if (!HasSox())
    {
        GTEST_SKIP() << "sox is not installed";
    }
    FTempDir Dir;
    const std::vector<float> Samples = Ramp(2 * 4800);
    const std::string Path = Dir.File("sox.wav");
    ASSERT_TRUE(FWaveFile::SaveToFile(Path, Samples.data(), 4800, 2, 48000));
    // The redirection puts sox's own error text into the compared line, so a failure shows why the
    // file was rejected.
    EXPECT_EQ(FirstLine("sox --i -r '" + Path + "' 2>&1"), "48000");
    EXPECT_EQ(FirstLine("sox --i -c '" + Path + "' 2>&1"), "2");
    EXPECT_EQ(FirstLine("sox --i -s '" + Path + "' 2>&1"), "4800");
    EXPECT_EQ(FirstLine("sox --i -b '" + Path + "' 2>&1"), "16");
}
