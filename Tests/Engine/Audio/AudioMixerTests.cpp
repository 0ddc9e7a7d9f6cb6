/*
 * Tests the mixer alone, with no device or world: each test starts voices, renders on its own
 * thread and measures the samples that come out. Output is interleaved stereo, so Channel picks
 * one side before lengths, levels or frequencies are taken. Mixing goes in blocks of BlockFrames,
 * and stops and volume changes are smoothed, so several tests allow a block or two before judging
 * the result. PlayVoice returns an id for later queries, with 0 meaning that the voice was
 * refused.
 */
#include "Audio/AudioMixer.h"
#include "AudioTestUtil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace AudioTest;

namespace
{
// Builds a voice from wave data and leaves the remaining parameters at their defaults; tests
// needing a position or a start time set those afterwards.
FAudioVoiceParams WaveParams(std::shared_ptr<const FSoundWaveData> Wave, float Pitch = 1.0f, float Volume = 1.0f)
{
    FAudioVoiceParams P;
    P.Wave = std::move(Wave);
    P.Pitch = Pitch;
    P.Volume = Volume;
    return P;
}
} // namespace

// Pitch is a playback rate: the sound lasts 1/pitch as long and every frequency is pitch times as high.
TEST(AudioMixer, PitchScalesLengthAndFrequency)
{
    struct FCase
    {
        float Pitch;
        double ExpectedSeconds;
        double ExpectedHz;
    };
    // For pitch 0.5 the 0.25 s tone lasts 0.25 / 0.5 = 0.5 s and its 480 Hz drops to 240 Hz.
    const FCase Cases[] = {{0.5f, 0.5, 240.0}, {1.0f, 0.25, 480.0}, {2.0f, 0.125, 960.0}};
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Pitch);
        FAudioMixer Mixer(48000);
        const FAudioMixer::FVoiceId Id = Mixer.PlayVoice(WaveParams(MakeSine(480.0, 0.25), Case.Pitch));
        ASSERT_NE(Id, 0u);
        // One second is longer than the slowest case, so the voice must have ended by the last
        // check.
        const std::vector<float> Left = Channel(Pull(Mixer, 1.0), 0);
        const size_t Length = AudibleLength(Left);
        const double Seconds = double(Length) / 48000.0;
        EXPECT_NEAR(Seconds, Case.ExpectedSeconds, 0.002);
        // A sine crosses zero twice per period, hence the 2: at pitch 1, about 240 crossings in
        // 0.25 s give 480 Hz.
        const double Hz = ZeroCrossings(Left, Length) / (2.0 * Seconds);
        EXPECT_NEAR(Hz, Case.ExpectedHz, Case.ExpectedHz * 0.01);
        EXPECT_FALSE(Mixer.IsVoicePlaying(Id));
    }
}

TEST(AudioMixer, VoicePlaysUntilItsEnd)
{
    FAudioMixer Mixer(48000);
    const FAudioMixer::FVoiceId Id = Mixer.PlayVoice(WaveParams(MakeSine(480.0, 0.25), 0.5f));
    Pull(Mixer, 0.4);
    EXPECT_TRUE(Mixer.IsVoicePlaying(Id)); // 0.25 s at half speed lasts 0.5 s
    Pull(Mixer, 0.2);
    EXPECT_FALSE(Mixer.IsVoicePlaying(Id));
    EXPECT_EQ(Mixer.GetPlayingVoiceCount(), 0);
}

TEST(AudioMixer, RefusesVoicesWithoutASource)
{
    FAudioMixer Mixer;
    EXPECT_EQ(Mixer.PlayVoice(FAudioVoiceParams()), 0u);
    // Wave data that exists but holds no samples counts as no source, just like a missing pointer.
    auto Empty = std::make_shared<FSoundWaveData>();
    EXPECT_EQ(Mixer.PlayVoice(WaveParams(Empty)), 0u);
    EXPECT_FALSE(Mixer.IsVoicePlaying(0));
}

TEST(AudioMixer, PositionalSoundIsQuieterFarAwayAndPannedToItsSide)
{
    auto Wave = MakeSine(300.0, 0.5);
    // Each measurement gets its own mixer so no earlier voice is mixed in. Location is an offset
    // from the listener, who stands away from the origin, so a mixer that ignored the listener's
    // position would give wrong levels.
    auto Level = [&Wave](const FVector& Location, int ChannelIndex)
    {
        FAudioMixer Mixer(48000);
        FAudioListener Listener;
        Listener.Location = FVector(100.0, 100.0, 0.0);
        Mixer.SetListener(Listener);
        FAudioVoiceParams P = WaveParams(Wave);
        P.bSpatialize = true;
        P.Location = Listener.Location + Location;
        Mixer.PlayVoice(P);
        return Rms(Channel(Pull(Mixer, 0.5), ChannelIndex));
    };
    const double Near = Level(FVector(200.0, 0.0, 0.0), 0);
    const double Mid = Level(FVector(2000.0, 0.0, 0.0), 0);
    // Still faintly audible at 3800, while 5000 must be exactly zero: the sound is cut off
    // somewhere between, not just very quiet.
    const double Far = Level(FVector(3800.0, 0.0, 0.0), 0);
    const double Beyond = Level(FVector(5000.0, 0.0, 0.0), 0);
    EXPECT_GT(Near, 0.3);
    EXPECT_LT(Mid, Near * 0.7);
    EXPECT_LT(Far, Mid * 0.3);
    EXPECT_GT(Far, 0.0);
    EXPECT_EQ(Beyond, 0.0);
    // The same distance either side of the listener: louder on that side.
    EXPECT_GT(Level(FVector(0.0, 300.0, 0.0), 1), Level(FVector(0.0, 300.0, 0.0), 0) * 1.5);
    // With the default listener rotation +Y is the right side, channel 1, and -Y the left, channel
    // 0.
    EXPECT_GT(Level(FVector(0.0, -300.0, 0.0), 0), Level(FVector(0.0, -300.0, 0.0), 1) * 1.5);
}

TEST(AudioMixer, MasterVolumeScalesTheOutput)
{
    auto Wave = MakeSine(300.0, 0.5);
    FAudioMixer Full(48000);
    Full.PlayVoice(WaveParams(Wave));
    FAudioMixer Half(48000);
    Half.SetMasterVolume(0.5f);
    Half.PlayVoice(WaveParams(Wave));
    // A change of master volume ramps over one block; compare after it.
    const std::vector<float> H = Channel(Pull(Half, 0.4), 0);
    const std::vector<float> F = Channel(Pull(Full, 0.4), 0);
    // H and F hold one channel each, so an index is a frame and skipping one block needs no factor
    // of two.
    const size_t Skip = FAudioMixer::BlockFrames;
    EXPECT_NEAR(Rms({H.begin() + Skip, H.end()}), 0.5 * Rms({F.begin() + Skip, F.end()}), 1e-4);
}

TEST(AudioMixer, StoppedVoiceFallsSilentWithinTwoBlocks)
{
    FAudioMixer Mixer(48000);
    const FAudioMixer::FVoiceId Id = Mixer.PlayVoice(WaveParams(MakeSine(300.0, 2.0)));
    Pull(Mixer, 0.1);
    Mixer.StopVoice(Id);
    // The voice reports stopped at once, although its last samples have yet to be rendered.
    EXPECT_FALSE(Mixer.IsVoicePlaying(Id));
    const std::vector<float> After = Channel(Pull(Mixer, 0.2), 0);
    // What was already rendered plays out, then one block fades.
    EXPECT_LE(AudibleLength(After), size_t(2 * FAudioMixer::BlockFrames));
    // The fade-out starts where the sound was: no jump at the first frame.
    EXPECT_LT(std::fabs(After[0]), 0.05f);
}

TEST(AudioMixer, OutputIsClampedAndVoicesSum)
{
    FAudioMixer Mixer(48000);
    auto Loud = std::make_shared<FSoundWaveData>();
    // A flat wave makes every sample predictable. Here 0.6 plus 0.6 at half volume gives 0.9,
    // which passes unchanged; two at full volume would give 1.2, which is clamped to 1.
    Loud->Samples.assign(4800, 0.6f);
    Mixer.PlayVoice(WaveParams(Loud));
    Mixer.PlayVoice(WaveParams(Loud, 1.0f, 0.5f));
    const std::vector<float> Out = Channel(Pull(Mixer, 0.05), 0);
    EXPECT_NEAR(Out[100], 0.9f, 1e-5);
    FAudioMixer Clip(48000);
    Clip.PlayVoice(WaveParams(Loud));
    Clip.PlayVoice(WaveParams(Loud));
    EXPECT_FLOAT_EQ(Channel(Pull(Clip, 0.05), 0)[100], 1.0f);
}

TEST(AudioMixer, StartTimeSkipsIntoTheWave)
{
    FAudioMixer Mixer(48000);
    FAudioVoiceParams P = WaveParams(MakeSine(480.0, 0.5));
    P.StartTime = 0.4f;
    Mixer.PlayVoice(P);
    // Starting 0.4 s into a 0.5 s wave leaves 0.1 s to hear.
    EXPECT_NEAR(AudibleLength(Channel(Pull(Mixer, 0.5), 0)) / 48000.0, 0.1, 0.002);
    P.StartTime = 0.6f; // past the end: nothing plays
    // The returned id is not checked, since what matters is that the voice is silent and no longer
    // playing after a render.
    const FAudioMixer::FVoiceId Late = Mixer.PlayVoice(P);
    EXPECT_EQ(AudibleLength(Channel(Pull(Mixer, 0.1), 0)), 0u);
    EXPECT_FALSE(Mixer.IsVoicePlaying(Late));
}

namespace
{
// Writes a constant level and notes the thread that called it.
class FConstantGenerator : public ISoundGenerator
{
public:
    explicit FConstantGenerator(float InLevel) : Level(InLevel) {}
    // Called with interleaved samples: even indices are left and get +Level, odd ones are right
    // and get -Level, so swapped or merged channels would show up in the output.
    int32_t OnGenerateAudio(float* Out, int32_t NumSamples) override
    {
        Thread.store(std::this_thread::get_id());
        LastNumSamples.store(NumSamples);
        Calls.fetch_add(1);
        for (int32_t I = 0; I < NumSamples; ++I)
        {
            Out[I] = (I % 2 == 0) ? Level : -Level;
        }
        return NumSamples;
    }
    float Level;
    std::atomic<std::thread::id> Thread{};
    std::atomic<int32_t> LastNumSamples{0};
    std::atomic<int32_t> Calls{0};
};
} // namespace

TEST(AudioMixer, GeneratorFillsInterleavedStereoInItsPreferredBlocks)
{
    FAudioMixer Mixer(48000);
    auto Generator = std::make_shared<FConstantGenerator>(0.25f);
    FAudioVoiceParams P;
    P.Generator = Generator;
    P.GeneratorFrames = 512;
    const FAudioMixer::FVoiceId Id = Mixer.PlayVoice(P);
    const std::vector<float> Out = Pull(Mixer, 0.1);
    // The preferred size is in frames but the generator is told samples: 512 frames of stereo are
    // 1024.
    EXPECT_EQ(Generator->LastNumSamples.load(), 1024);
    // Indices 200 and 201 are the left and right samples of frame 100.
    EXPECT_FLOAT_EQ(Out[200], 0.25f);
    EXPECT_FLOAT_EQ(Out[201], -0.25f);
    EXPECT_TRUE(Mixer.IsVoicePlaying(Id));
    Mixer.StopVoice(Id);
    // Lets the stopped voice finish fading before its calls are counted; from then on the mixer
    // must not call the generator again.
    Pull(Mixer, 0.05);
    const int32_t CallsAfterStop = Generator->Calls.load();
    Pull(Mixer, 0.05);
    EXPECT_EQ(Generator->Calls.load(), CallsAfterStop);
}

TEST(AudioMixer, RecordingHoldsWhatWasRendered)
{
    FAudioMixer Mixer(48000);
    std::vector<float> Before(FAudioMixer::BlockFrames * 2);
    // Renders exactly one block before recording starts. Nothing mixed ahead is left over, so the
    // first sample pulled later is also the first one recorded. The buffer is twice BlockFrames
    // because Render counts frames.
    Mixer.Render(Before.data(), FAudioMixer::BlockFrames);
    ASSERT_TRUE(Mixer.StartRecording(0.5f));
    EXPECT_FALSE(Mixer.StartRecording(0.5f));
    Mixer.PlayVoice(WaveParams(MakeSine(480.0, 0.2)));
    const std::vector<float> Heard = Pull(Mixer, 0.5);
    std::vector<float> Recorded;
    ASSERT_TRUE(Mixer.StopRecording(Recorded));
    EXPECT_FALSE(Mixer.IsRecording());
    // The recording may be longer than what was pulled, because it holds whatever was mixed,
    // including the rest of a block not yet handed out.
    ASSERT_GE(Recorded.size(), Heard.size());
    // The odd step makes the check alternate between left and right samples while skipping most of
    // the data.
    for (size_t I = 0; I < Heard.size(); I += 97)
    {
        ASSERT_FLOAT_EQ(Recorded[I], Heard[I]) << I;
    }
    // With no recording running, stopping again fails.
    EXPECT_FALSE(Mixer.StopRecording(Recorded));
}
