#include "Audio/AudioFramePacer.h"
#include "Audio/AudioStatics.h"
#include "Audio/SoundAssets.h"
#include "Audio/SoundWave.h"
#include "Audio/WaveFile.h"
#include "AudioTestUtil.h"
#include "AudioWorldTestUtil.h"
#include "World/App.h"
#include "World/PlayerCameraManager.h"
#include "World/PlayerController.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

using namespace AudioTest;

namespace
{
using FClock = std::chrono::steady_clock;

// A constant level, so the first audible sample is exactly where the sound starts.
std::shared_ptr<FSoundWaveData> MakeFlat(int32_t Frames, float Level = 0.5f)
{
    auto Wave = std::make_shared<FSoundWaveData>();
    Wave->SampleRate = 48000;
    Wave->NumChannels = 1;
    Wave->Samples.assign(size_t(Frames), Level);
    return Wave;
}

// Sample indices where |left| + |right| rises above Threshold from below.
std::vector<size_t> Onsets(const std::vector<float>& Stereo, float Threshold = 1e-3f)
{
    std::vector<size_t> Out;
    bool bLoud = false;
    for (size_t I = 0; I < Stereo.size() / 2; ++I)
    {
        const bool bNow = std::fabs(Stereo[2 * I]) + std::fabs(Stereo[2 * I + 1]) > Threshold;
        if (bNow && !bLoud)
        {
            Out.push_back(I);
        }
        bLoud = bNow;
    }
    return Out;
}

class FThreadNotingGenerator : public ISoundGenerator
{
public:
    int32_t OnGenerateAudio(float* Out, int32_t NumSamples) override
    {
        Thread.store(std::this_thread::get_id());
        std::fill(Out, Out + NumSamples, 0.1f);
        return NumSamples;
    }
    std::atomic<std::thread::id> Thread{};
};
} // namespace

// After N frames of delta d the pacer has handed out exactly round(N * d * rate) sample frames,
// however the fraction falls, and no frame gets more than one sample beyond its share.
TEST(AudioFramePacer, HandsOutTheRoundedRunTotal)
{
    struct FCase
    {
        int32_t Rate;
        double Delta;
        int64_t Frames;
        int64_t Expected;
    };
    const FCase Cases[] = {
        {48000, 1.0 / 30.0, 300, 480000},
        {48000, 1.0 / 90.0, 900, 480000},
        {48000, 1.0 / 90.0, 7, 3733},
        {48000, 1.0 / 144.0, 1000, 333333},
        {44100, 1.0 / 90.0, 90 * 3600, 158760000},
        {44100, 1.0 / 60.0, 7, 5145},
        {48000, 0.0123, 1000, 590400},
        {22050, 1.0 / 90.0, 1, 245},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(std::to_string(Case.Rate) + " Hz, delta " + std::to_string(Case.Delta));
        FAudioFramePacer Pacer(Case.Rate);
        const double Share = Case.Delta * Case.Rate;
        int64_t Sum = 0;
        for (int64_t F = 0; F < Case.Frames; ++F)
        {
            const int64_t Frames = Pacer.Advance(Case.Delta);
            ASSERT_GE(double(Frames), std::floor(Share) - 1.0);
            ASSERT_LE(double(Frames), std::ceil(Share) + 1.0);
            Sum += Frames;
        }
        EXPECT_EQ(Sum, Case.Expected);
        EXPECT_EQ(Pacer.GetTotalFrames(), Case.Expected);
    }
}

TEST(AudioFramePacer, NewDeltaStartsANewRunAndBadDeltasAreNoFrames)
{
    FAudioFramePacer Pacer(48000);
    for (int F = 0; F < 10; ++F)
    {
        Pacer.Advance(1.0 / 30.0);
    }
    EXPECT_EQ(Pacer.GetTotalFrames(), 16000);
    for (const double Bad :
         {0.0, -1.0 / 30.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
    {
        EXPECT_EQ(Pacer.Advance(Bad), 0);
    }
    for (int F = 0; F < 7; ++F)
    {
        Pacer.Advance(1.0 / 90.0);
    }
    EXPECT_EQ(Pacer.GetTotalFrames(), 16000 + 3733);
    Pacer.Reset();
    EXPECT_EQ(Pacer.GetTotalFrames(), 0);
    EXPECT_EQ(Pacer.Advance(1.0 / 90.0), 533);
}

// Exact rendering ends every mixing step where the call ends: a voice played between calls starts
// on the first frame of the next call, and the recording holds exactly the frames rendered, for
// steps shorter than, equal to and longer than a block.
TEST(AudioMixer, RenderExactStartsVoicesAtTheCallAndRecordsWhatItRenders)
{
    for (const int32_t Step : {1, 100, 511, 512, 513, 1600})
    {
        SCOPED_TRACE(Step);
        FAudioMixer Mixer(48000);
        ASSERT_TRUE(Mixer.StartRecording(1.0f));
        std::vector<float> Out(size_t(Step) * 2);
        std::vector<size_t> Expected;
        int64_t Total = 0;
        for (int32_t Call = 0; Total < 6000; ++Call)
        {
            if (Call == 3 || Call == 7)
            {
                FAudioVoiceParams P;
                P.Wave = MakeFlat(1);
                ASSERT_NE(Mixer.PlayVoice(P), 0u);
                Expected.push_back(size_t(Total));
            }
            Mixer.RenderExact(Out.data(), Step);
            Mixer.Update();
            Total += Step;
        }
        std::vector<float> Recorded;
        ASSERT_TRUE(Mixer.StopRecording(Recorded));
        EXPECT_EQ(int64_t(Recorded.size() / 2), Total);
        EXPECT_EQ(int64_t(Mixer.GetRenderedFrames()), Total);
        EXPECT_EQ(Onsets(Recorded), Expected);
    }
}

// What Render mixed ahead goes out first: nothing is lost or repeated when exact calls follow.
TEST(AudioMixer, RenderExactContinuesAfterRender)
{
    FAudioMixer Mixer(48000);
    FAudioVoiceParams P;
    P.Wave = MakeSine(375.0, 0.1); // 128 frames per period
    Mixer.PlayVoice(P);
    std::vector<float> Out(2000 * 2);
    Mixer.Render(Out.data(), 100);
    Mixer.RenderExact(Out.data() + 200, 700);
    Mixer.RenderExact(Out.data() + 1600, 1200);
    FAudioMixer Reference(48000);
    Reference.PlayVoice(P);
    std::vector<float> Whole(2000 * 2);
    Reference.Render(Whole.data(), 2000);
    for (size_t I = 0; I < Out.size(); ++I)
    {
        ASSERT_FLOAT_EQ(Out[I], Whole[I]) << I;
    }
    EXPECT_EQ(Mixer.GetRenderedFrames(), 512u + 288u + 1200u); // the first block, then exact steps
}

namespace
{
class AudioPaceTest : public FAudioWorldTest
{
protected:
    EAudioDeviceKind GetDeviceKind() const override { return EAudioDeviceKind::Null; }

    // Puts the listener at a known place and returns a point one metre in front of it.
    FVector PlaceListener()
    {
        APlayerController* Player = World->GetFirstPlayerController();
        const FVector Eye(0.0, 0.0, 100.0);
        if (Player != nullptr && Player->PlayerCameraManager != nullptr)
        {
            Player->PlayerCameraManager->SetCameraCache(Eye, FRotator::ZeroRotator, 90.0f);
        }
        return Eye + FVector(100.0, 0.0, 0.0);
    }
};

class AudioPaceTest30 : public AudioPaceTest
{
protected:
    double GetFixedDeltaSeconds() const override { return 1.0 / 30.0; }
};
} // namespace

// 300 frames at 1/30 s run far faster than real time and still record exactly 10 s of sound.
TEST_F(AudioPaceTest30, FixedStepRecordsTheGameTimeOfItsFrames)
{
    FTempDir Dir;
    Loop.Tick();
    ASSERT_TRUE(FAudioDevice::GetMain()->IsPacedByGame());
    ASSERT_TRUE(FAudioStatics::StartRecordingOutput(World, 10.0f));
    const uint64_t Start = Mixer().GetRenderedFrames();
    for (int F = 0; F < 300; ++F)
    {
        Loop.Tick();
        ASSERT_EQ(Mixer().GetRenderedFrames() - Start, uint64_t(F + 1) * 1600u);
    }
    // Between frames the device waits for the game, however long the game takes.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(Mixer().GetRenderedFrames() - Start, 480000u);
    ASSERT_TRUE(FAudioStatics::StopRecordingOutput(World, "Take", Dir.Path));
    auto Wave = FWaveFile::LoadFromFile(Dir.File("Take.wav"));
    ASSERT_TRUE(Wave);
    EXPECT_EQ(Wave->GetNumFrames(), 480000);
}

// With a fractional share per frame (533 1/3 samples at 1/90 s) a positional one-shot started in
// frame k starts at round(k * d * rate) of the run, to the sample, and the recording of the whole
// run holds its rounded total: nothing drifts.
TEST_F(AudioPaceTest, OneShotStartsAtItsFramesSample)
{
    const FVector Where = PlaceListener();
    USoundWave* Click = FSoundAssets::Register("/Game/Tests/Click.Click", MakeFlat(40));
    ASSERT_NE(Click, nullptr);
    const double Delta = 1.0 / 90.0;
    auto RunSamples = [Delta](int64_t Frames) { return size_t(std::llround(double(Frames) * Delta * 48000.0)); };
    Loop.Tick(); // frame 0 of the paced run
    ASSERT_TRUE(FAudioStatics::StartRecordingOutput(World, 10.0f));
    const int StartFrames[] = {1, 2, 9, 100, 451, 899};
    std::vector<size_t> Expected;
    size_t Next = 0;
    for (int F = 1; F <= 900; ++F)
    {
        if (Next < std::size(StartFrames) && StartFrames[Next] == F)
        {
            FAudioStatics::PlaySoundAtLocation(World, Click, Where);
            Expected.push_back(RunSamples(F) - RunSamples(1));
            ++Next;
        }
        Loop.Tick();
    }
    std::vector<float> Recorded;
    ASSERT_TRUE(Mixer().StopRecording(Recorded));
    EXPECT_EQ(Recorded.size() / 2, RunSamples(901) - RunSamples(1));
    EXPECT_EQ(Onsets(Recorded), Expected);
}

// Generators keep running on the device's own thread when it renders per frame.
TEST_F(AudioPaceTest, PacedGeneratorsRunOnTheAudioThread)
{
    auto Generator = std::make_shared<FThreadNotingGenerator>();
    FAudioVoiceParams P;
    P.Generator = Generator;
    ASSERT_NE(Mixer().PlayVoice(P), 0u);
    for (int F = 0; F < 5; ++F)
    {
        Loop.Tick();
    }
    EXPECT_TRUE(FAudioDevice::GetMain()->IsPacedByGame());
    EXPECT_EQ(Generator->Thread.load(), FAudioDevice::GetMain()->GetRenderThreadId());
    EXPECT_NE(Generator->Thread.load(), std::this_thread::get_id());
}

// A variable step puts the null device back on the clock: it renders without frames again, at
// about real-time pace, and a later fixed step paces it by the game once more.
TEST_F(AudioPaceTest, VariableStepRestoresWallClockPace)
{
    Loop.Tick();
    ASSERT_TRUE(FAudioDevice::GetMain()->IsPacedByGame());
    FApp::SetUseFixedTimeStep(false);
    Loop.Tick();
    EXPECT_FALSE(FAudioDevice::GetMain()->IsPacedByGame());
    const auto T0 = FClock::now();
    const uint64_t Start = Mixer().GetRenderedFrames();
    ASSERT_TRUE(WaitFor([&] { return Mixer().GetRenderedFrames() - Start >= 9600; }, 60.0));
    EXPECT_GT(std::chrono::duration<double>(FClock::now() - T0).count(), 0.15); // 0.2 s of sound

    FApp::SetUseFixedTimeStep(true);
    Loop.Tick();
    ASSERT_TRUE(FAudioDevice::GetMain()->IsPacedByGame());
    const uint64_t Paced = Mixer().GetRenderedFrames();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Loop.Tick();
    EXPECT_EQ(Mixer().GetRenderedFrames() - Paced, 534u); // the second frame of a run: 1067 - 533
}

// Devices with no thread of their own (offline) are not driven by the frames.
TEST(AudioDevice, OfflineDeviceIgnoresFrames)
{
    auto Device = FAudioDevice::Create(EAudioDeviceKind::Offline);
    ASSERT_TRUE(Device);
    Device->AdvanceFrame(true, 1.0 / 30.0);
    EXPECT_FALSE(Device->IsPacedByGame());
    EXPECT_EQ(Device->GetMixer().GetRenderedFrames(), 0u);
}
