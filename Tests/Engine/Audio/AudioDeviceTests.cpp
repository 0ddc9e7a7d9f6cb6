#include "Audio/AudioClockPacer.h"
#include "Audio/AudioDevice.h"
#include "Audio/WaveFile.h"
#include "AudioTestUtil.h"
#include "Core/CommandLine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace AudioTest;

namespace
{
using FClock = std::chrono::steady_clock;

class FToneGenerator : public ISoundGenerator
{
public:
    int32_t OnGenerateAudio(float* Out, int32_t NumSamples) override
    {
        Thread.store(std::this_thread::get_id());
        for (int32_t I = 0; I < NumSamples / 2; ++I)
        {
            const float V = 0.4f * float(std::sin(Phase));
            Phase += 6.283185307179586 * 440.0 / 48000.0;
            Out[2 * I] = V;
            Out[2 * I + 1] = V;
        }
        Calls.fetch_add(1);
        return NumSamples;
    }
    double Phase = 0.0;
    std::atomic<std::thread::id> Thread{};
    std::atomic<int32_t> Calls{0};
};

} // namespace

TEST(AudioDevice, NoSoundSwitchOpensTheNullDevice)
{
    const std::string Saved = FCommandLine::Get();
    FCommandLine::Set("-nosound");
    auto Device = FAudioDevice::Create(EAudioDeviceKind::Auto);
    FCommandLine::Set(Saved);
    ASSERT_TRUE(Device);
    EXPECT_EQ(Device->GetKind(), EAudioDeviceKind::Null);
}

TEST(AudioDevice, OfflineDeviceRendersOnlyWhenPulled)
{
    auto Device = FAudioDevice::Create(EAudioDeviceKind::Offline);
    ASSERT_TRUE(Device);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(Device->GetMixer().GetRenderedFrames(), 0u);
    Pull(Device->GetMixer(), 0.1);
    EXPECT_GE(Device->GetMixer().GetRenderedFrames(), 4800u);
}

// The null device consumes audio at the pace of its sample clock, not as fast as it can: a 1 s
// recording takes at least about a second of wall time (a loaded machine only makes it longer; the
// clock's rule itself is tested with a clock of the test's own below).
TEST(AudioDevice, NullDeviceIsNoFasterThanItsClock)
{
    FTempDir Dir;
    auto Device = FAudioDevice::Create(EAudioDeviceKind::Null);
    ASSERT_TRUE(Device);
    FAudioMixer& Mixer = Device->GetMixer();
    ASSERT_TRUE(Mixer.StartRecording(1.0f));
    const auto T0 = FClock::now();
    const uint64_t Start = Mixer.GetRenderedFrames();
    ASSERT_TRUE(WaitFor([&] { return Mixer.GetRenderedFrames() - Start >= 48000; }, 60.0));
    const double Elapsed = std::chrono::duration<double>(FClock::now() - T0).count();
    const std::string Path = Dir.File("second.wav");
    // The recording holds what was rendered until it stopped, which on a busy machine can be well
    // past the second: the file is bounded by the frames counted just before and just after.
    const double Before = double(Mixer.GetRenderedFrames() - Start) / 48000.0;
    ASSERT_TRUE(Mixer.StopRecording(Path));
    const double After = double(Mixer.GetRenderedFrames() - Start) / 48000.0;
    EXPECT_GT(Elapsed, 0.85);
    auto Wave = FWaveFile::LoadFromFile(Path);
    ASSERT_TRUE(Wave);
    EXPECT_GE(Before, 1.0);
    EXPECT_GE(Wave->GetDuration(), Before - 0.05);
    EXPECT_LE(Wave->GetDuration(), After + 0.05);
}

// Blocks fall due one block's length apart, so the frames rendered follow the time that passed; a
// late block is made up for, a long stall is not.
TEST(AudioClockPacer, KeepsThePaceOfTheSampleClock)
{
    FAudioClockPacer Pacer(48000, 480, 0.25); // 10 ms blocks
    EXPECT_DOUBLE_EQ(Pacer.GetBlockSeconds(), 0.01);
    Pacer.Restart(5.0);
    // Rendering each block as soon as it is due: 100 blocks in a second.
    double Now = 5.0;
    int Blocks = 0;
    while (Now < 6.0 - 1e-9)
    {
        Now = Pacer.Advance(Now);
        ++Blocks;
    }
    EXPECT_EQ(Blocks, 100);
    // A thread woken 30 ms late renders the three blocks it owes back to back (they are due already).
    const double Late = Now + 0.03;
    EXPECT_NEAR(Pacer.Advance(Late), 6.01, 1e-9);
    EXPECT_NEAR(Pacer.Advance(Late), 6.02, 1e-9);
    EXPECT_NEAR(Pacer.Advance(Late), 6.03, 1e-9);
    EXPECT_NEAR(Pacer.Advance(Late), 6.04, 1e-9); // caught up: the next is in the future
    // After a stall of a second it goes on from the time it woke, without the 100 blocks it missed.
    EXPECT_NEAR(Pacer.Advance(7.04), 7.04, 1e-9);
    EXPECT_NEAR(Pacer.Advance(7.04), 7.05, 1e-9);
}

// A generator started on the game thread is called on the device's render thread, and what it
// renders reaches the recording and the WAV written from it.
TEST(AudioDevice, GeneratorRunsOnTheAudioThreadAndReachesTheRecording)
{
    FTempDir Dir;
    auto Device = FAudioDevice::Create(EAudioDeviceKind::Null);
    ASSERT_TRUE(Device);
    FAudioMixer& Mixer = Device->GetMixer();
    auto Generator = std::make_shared<FToneGenerator>();
    ASSERT_TRUE(Mixer.StartRecording(0.3f));
    FAudioVoiceParams P;
    P.Generator = Generator;
    Mixer.PlayVoice(P);
    ASSERT_TRUE(WaitFor([&] { return Generator->Calls.load() >= 20; }, 5.0));
    const std::string Path = Dir.File("synth.wav");
    ASSERT_TRUE(Mixer.StopRecording(Path));
    EXPECT_EQ(Generator->Thread.load(), Device->GetRenderThreadId());
    EXPECT_NE(Generator->Thread.load(), std::this_thread::get_id());

    auto Wave = FWaveFile::LoadFromFile(Path);
    ASSERT_TRUE(Wave);
    EXPECT_EQ(Wave->NumChannels, 2);
    EXPECT_EQ(Wave->SampleRate, 48000);
    const std::vector<float> Left = Channel(Wave->Samples, 0);
    ASSERT_GT(Left.size(), 9600u);
    // The tail holds the tone: 440 Hz at 0.4.
    const std::vector<float> Tail(Left.end() - 4800, Left.end());
    EXPECT_NEAR(Rms(Tail), 0.4 / std::sqrt(2.0), 0.02);
    EXPECT_NEAR(ZeroCrossings(Tail, Tail.size()) / (2.0 * 0.1), 440.0, 15.0);
}
