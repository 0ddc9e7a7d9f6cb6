/*
 * Tests sounds as game code starts them: registered under object paths, then played as one-shots,
 * through audio components or from a synth component. Most tests pull audio from the world's mixer
 * themselves and measure its length or level, running Loop.Tick() where the world must react to a
 * moved camera, a finished sound or a destroyed actor. The synth tests use a device that renders
 * on its own thread, so they wait on atomic counters instead of pulling.
 */
#include "Audio/AudioComponent.h"
#include "Audio/AudioStatics.h"
#include "Audio/SoundAssets.h"
#include "Audio/SoundWave.h"
#include "Audio/SynthComponent.h"
#include "Audio/WaveFile.h"
#include "AudioTestUtil.h"
#include "AudioWorldTestUtil.h"
#include "World/Actor.h"
#include "World/Pawn.h"
#include "World/PlayerCameraManager.h"
#include "World/PlayerController.h"
#include "World/WeakObjectPtr.h"

#include <atomic>
#include <chrono>
#include <thread>

using namespace AudioTest;

namespace
{
// An object path is the package path, a dot and the object name; lookups below also use the
// package part alone.
constexpr const char* ClapPath = "/Game/RBL/Audio/SW_RBL_Clap.SW_RBL_Clap";

USoundWave* RegisterTone(const char* Path, double Seconds = 0.2)
{
    return FSoundAssets::Register(Path, MakeSine(500.0, Seconds));
}

class AudioComponentTest : public FAudioWorldTest
{
};
} // namespace

TEST_F(AudioComponentTest, SoundsLiveUnderTheirObjectPaths)
{
    FSoundStandInDesc Desc;
    Desc.Kind = ESoundStandInKind::Click;
    USoundWave* Clap = FSoundAssets::RegisterStandIn(ClapPath, Desc);
    ASSERT_NE(Clap, nullptr);
    EXPECT_TRUE(FSoundAssets::Exists(ClapPath));
    EXPECT_EQ(FSoundAssets::Find("/Game/RBL/Audio/SW_RBL_Clap"), Clap);
    EXPECT_EQ(LoadObject<USoundBase>(nullptr, ClapPath), Clap);
    EXPECT_TRUE(FPackageName::DoesPackageExist("/Game/RBL/Audio/SW_RBL_Clap"));
    EXPECT_FALSE(FPackageName::DoesPackageExist("/Game/RBL/Audio/SW_RBL_BlockPunch_0"));
    EXPECT_FALSE(FSoundAssets::Exists("/Game/RBL/Audio/SW_RBL_BlockPunch_0.SW_RBL_BlockPunch_0"));
    // A path that climbs with ".." is refused, and so is wave data without samples on the next
    // line; both return null instead of registering anything.
    EXPECT_EQ(FSoundAssets::RegisterStandIn("/Game/RBL/../Audio/X.X", Desc), nullptr);
    EXPECT_EQ(FSoundAssets::Register("/Game/RBL/Audio/Empty.Empty", std::make_shared<FSoundWaveData>()), nullptr);
    EXPECT_GT(Clap->GetDuration(), 0.0f);
}

TEST_F(AudioComponentTest, OneShotsNeedAWorldAndASound)
{
    USoundWave* Tone = RegisterTone("/Game/Tests/Tone.Tone");
    // Calls lacking a world or a sound must do nothing, which the silent pull below confirms for
    // all of them together.
    FAudioStatics::PlaySoundAtLocation(nullptr, Tone, FVector::ZeroVector);
    FAudioStatics::PlaySoundAtLocation(World, nullptr, FVector::ZeroVector);
    FAudioStatics::PlaySound2D(nullptr, Tone);
    EXPECT_EQ(FAudioStatics::SpawnSoundAtLocation(nullptr, Tone, FVector::ZeroVector), nullptr);
    EXPECT_EQ(AudibleLength(Channel(Pull(Mixer(), 0.3), 0)), 0u);

    FAudioStatics::PlaySound2D(World, Tone, 0.8f, 0.5f);
    const std::vector<float> Left = Channel(Pull(Mixer(), 0.6), 0);
    // Measured from the first audible sample, so silence before the sound starts does not count
    // toward its length.
    EXPECT_NEAR((AudibleLength(Left) - AudibleStart(Left)) / 48000.0, 0.4, 0.003); // 0.2 s at half speed
}

// The listener is the player's view: a sound beside the camera is louder than one far away, and
// one on the camera's right is louder on the right.
TEST_F(AudioComponentTest, ListenerFollowsThePlayersView)
{
    APlayerController* Player = World->GetFirstPlayerController();
    ASSERT_NE(Player, nullptr);
    ASSERT_NE(Player->PlayerCameraManager, nullptr);
    // Looking along +Y: the camera's right is -X.
    const FVector Eye(5000.0, 0.0, 100.0);
    Player->PlayerCameraManager->SetCameraCache(Eye, FRotator(0.0, 90.0, 0.0), 90.0f);
    USoundWave* Tone = RegisterTone("/Game/Tests/Tone.Tone");
    // Plays the tone at a point and returns the left and right RMS. The 0.3 s pull outlasts the
    // 0.2 s tone, so one measurement does not leak into the next.
    auto Levels = [&](const FVector& Where)
    {
        FAudioStatics::PlaySoundAtLocation(World, Tone, Where);
        const std::vector<float> Out = Pull(Mixer(), 0.3);
        return std::make_pair(Rms(Channel(Out, 0)), Rms(Channel(Out, 1)));
    };
    // One frame runs between placing the camera and the first sound, so the listener can take up
    // the new view.
    Loop.Tick();
    const auto Near = Levels(Eye + FVector(0.0, 100.0, 0.0));
    const auto Far = Levels(Eye + FVector(0.0, 3000.0, 0.0));
    const auto Right = Levels(Eye + FVector(-300.0, 0.0, 0.0));
    EXPECT_GT(Near.first, 0.2);
    EXPECT_LT(Far.first, Near.first * 0.5);
    EXPECT_GT(Right.second, Right.first * 1.5);
    EXPECT_EQ(Levels(FVector::ZeroVector).first, 0.0); // 50 m from the camera: out of hearing
}

TEST_F(AudioComponentTest, SpawnedSoundPlaysThenFreesItself)
{
    USoundWave* Tone = RegisterTone("/Game/Tests/Tone.Tone", 0.1);
    UAudioComponent* Sound = FAudioStatics::SpawnSoundAtLocation(World, Tone, FVector(100.0, 0.0, 0.0));
    ASSERT_NE(Sound, nullptr);
    // Weak pointers show whether the components still exist without keeping them alive.
    const TWeakObjectPtr<UAudioComponent> Weak(Sound);
    // The closing false turns off self-destruction, so this component outlives its sound and can
    // be played again.
    UAudioComponent* Kept = FAudioStatics::SpawnSoundAtLocation(World, Tone, FVector(100.0, 0.0, 0.0),
                                                                FRotator::ZeroRotator, 1.0f, 1.0f, 0.0f, false);
    const TWeakObjectPtr<UAudioComponent> WeakKept(Kept);
    EXPECT_TRUE(Sound->IsPlaying());
    Loop.Tick();
    EXPECT_TRUE(Weak.IsValid());
    // Pulling 0.2 s runs past the 0.1 s tone. IsPlaying turns false without a tick, but freeing
    // the component is left to the frames that follow.
    Pull(Mixer(), 0.2);
    EXPECT_FALSE(Sound->IsPlaying());
    Loop.Tick();
    Loop.Tick();
    EXPECT_FALSE(Weak.IsValid());
    ASSERT_TRUE(WeakKept.IsValid());
    EXPECT_FALSE(Kept->IsPlaying());
    Kept->Play();
    EXPECT_TRUE(Kept->IsPlaying());
}

TEST_F(AudioComponentTest, StopEndsTheSoundAtOnce)
{
    USoundWave* Tone = RegisterTone("/Game/Tests/Tone.Tone", 2.0);
    // Self-destruction is off here too, because the test still reads Sound after stopping it.
    UAudioComponent* Sound = FAudioStatics::SpawnSound2D(World, Tone, 1.0f, 1.0f, 0.0f, false);
    ASSERT_NE(Sound, nullptr);
    Pull(Mixer(), 0.1);
    EXPECT_TRUE(Sound->IsPlaying());
    Sound->Stop();
    EXPECT_FALSE(Sound->IsPlaying());
    // Discards what was already mixed and the fade-out. The 2 s tone would still be sounding in
    // the next pull if Stop had not worked.
    Pull(Mixer(), 0.05);
    EXPECT_EQ(AudibleLength(Channel(Pull(Mixer(), 0.1), 0)), 0u);
}

TEST_F(AudioComponentTest, OwnedComponentStopsWithItsActor)
{
    USoundWave* Tone = RegisterTone("/Game/Tests/Tone.Tone", 5.0);
    AActor* Owner = World->SpawnActor<AActor>(FVector::ZeroVector, FRotator::ZeroRotator);
    ASSERT_NE(Owner, nullptr);
    UAudioComponent* Sound = NewObject<UAudioComponent>(Owner);
    // Set before registration, so that the explicit Play below is what starts the sound.
    Sound->bAutoActivate = false;
    Owner->AddInstanceComponent(Sound);
    Sound->RegisterComponent();
    Sound->SetSound(Tone);
    Sound->Play();
    EXPECT_TRUE(Sound->IsPlaying());
    Owner->Destroy();
    Loop.Tick();
    Pull(Mixer(), 0.05);
    EXPECT_EQ(AudibleLength(Channel(Pull(Mixer(), 0.1), 0)), 0u);
}

TEST_F(AudioComponentTest, MasterVolumeThroughTheStatics)
{
    FAudioStatics::SetTransientMasterVolume(World, 0.25f);
    EXPECT_FLOAT_EQ(FAudioStatics::GetTransientMasterVolume(World), 0.25f);
    // Without a world the getter reports 0, not full volume.
    EXPECT_FLOAT_EQ(FAudioStatics::GetTransientMasterVolume(nullptr), 0.0f);
}

namespace
{
// Renders a constant level and notes the calls it gets.
class FSteadyGenerator : public ISoundGenerator
{
public:
    explicit FSteadyGenerator(int32_t InRate) : Rate(InRate) {}
    // Runs on the audio thread while the test reads the fields, hence the atomics. Calls is raised
    // after Thread and Samples are stored, so a test that has seen a call counted can rely on
    // both. NumSamples counts both channels: 512 stereo frames arrive as 1024.
    int32_t OnGenerateAudio(float* Out, int32_t NumSamples) override
    {
        Thread.store(std::this_thread::get_id());
        Samples.store(NumSamples);
        Calls.fetch_add(1);
        for (int32_t I = 0; I < NumSamples; ++I)
        {
            Out[I] = 0.3f;
        }
        return NumSamples;
    }
    int32_t Rate;
    std::atomic<std::thread::id> Thread{};
    std::atomic<int32_t> Samples{0};
    std::atomic<int32_t> Calls{0};
};

class UTestSynthComponent : public USynthComponent
{
public:
    using Super = USynthComponent;
    UTestSynthComponent()
    {
        bAutoActivate = false;
        NumChannels = 2;
        PreferredBufferLength = 512;
    }
    // Shared with the caller of CreateSoundGenerator so the test can inspect the generator; null
    // until the synth has asked for one.
    std::shared_ptr<FSteadyGenerator> Made;

protected:
    ISoundGeneratorPtr CreateSoundGenerator(const FSoundGeneratorInitParams& InParams) override
    {
        Made = std::make_shared<FSteadyGenerator>(InParams.SampleRate);
        return Made;
    }
};

class SynthComponentTest : public FAudioWorldTest
{
protected:
    // The null device renders on its own thread at its clock's pace, which these tests need to
    // observe calls from another thread.
    EAudioDeviceKind GetDeviceKind() const override { return EAudioDeviceKind::Null; }

    // Attaches the synth to a new actor and registers it without starting it. The actor is kept in
    // Holder so a test can destroy it.
    UTestSynthComponent* MakeSynth()
    {
        Holder = World->SpawnActor<AActor>(FVector::ZeroVector, FRotator::ZeroRotator);
        UTestSynthComponent* Synth = NewObject<UTestSynthComponent>(Holder);
        Holder->AddInstanceComponent(Synth);
        Holder->SetRootComponent(Synth);
        Synth->RegisterComponent();
        return Synth;
    }

    AActor* Holder = nullptr;
};
} // namespace

// The generator is made on the game thread with the device rate, called on the audio thread in
// 512-frame stereo blocks, and what it renders is in the WAV the recording writes.
TEST_F(SynthComponentTest, GeneratorRunsOnTheAudioThreadIntoTheRecording)
{
    FTempDir Dir;
    UTestSynthComponent* Synth = MakeSynth();
    EXPECT_FALSE(Synth->IsPlaying());
    ASSERT_TRUE(FAudioStatics::StartRecordingOutput(World, 0.5f));
    // Only one recording can run at a time; a second start is refused and leaves the first going.
    EXPECT_FALSE(FAudioStatics::StartRecordingOutput(World, 0.5f));
    Synth->Start();
    ASSERT_TRUE(Synth->IsPlaying());
    ASSERT_TRUE(Synth->Made);
    EXPECT_EQ(Synth->Made->Rate, 48000);
    // Ten blocks of 512 frames make 5120 frames, about 0.11 s, enough for the check below that the
    // file holds more than 4096.
    ASSERT_TRUE(WaitFor([&] { return Synth->Made->Calls.load() >= 10; }, 5.0));
    EXPECT_EQ(Synth->Made->Thread.load(), FAudioDevice::GetMain()->GetRenderThreadId());
    EXPECT_NE(Synth->Made->Thread.load(), std::this_thread::get_id());
    EXPECT_EQ(Synth->Made->Samples.load(), 1024);

    // A name containing a slash is refused without ending the recording, so the next call can
    // still save it.
    EXPECT_FALSE(FAudioStatics::StopRecordingOutput(World, "bad/name", Dir.Path));
    ASSERT_TRUE(FAudioStatics::StopRecordingOutput(World, "Reelbrawl_Sound", Dir.Path));
    auto Wave = FWaveFile::LoadFromFile(Dir.File("Reelbrawl_Sound.wav"));
    ASSERT_TRUE(Wave);
    const std::vector<float> Left = Channel(Wave->Samples, 0);
    ASSERT_GT(Left.size(), 4096u);
    // Read near the end because the recording began before the synth, so its opening may be
    // silent.
    EXPECT_NEAR(Left[Left.size() - 100], 0.3f, 1e-3f);
    EXPECT_FALSE(FAudioStatics::StopRecordingOutput(World, "Reelbrawl_Sound", Dir.Path));
    // When sox is installed, a separate reader confirms the header's rate, channels and frame
    // count. Error output is merged in, so a failed command shows up in the comparison.
    if (HasSox())
    {
        const std::string File = "'" + Dir.File("Reelbrawl_Sound.wav") + "'";
        EXPECT_EQ(FirstLine("sox --i -r " + File + " 2>&1"), "48000");
        EXPECT_EQ(FirstLine("sox --i -c " + File + " 2>&1"), "2");
        EXPECT_EQ(FirstLine("sox --i -s " + File + " 2>&1"), std::to_string(Wave->GetNumFrames()));
    }
}

TEST_F(SynthComponentTest, StopsWhenItsOwnerIsDestroyed)
{
    UTestSynthComponent* Synth = MakeSynth();
    Synth->Start();
    ASSERT_TRUE(WaitFor([&] { return Synth->Made->Calls.load() >= 2; }, 5.0));
    // This extra reference keeps the generator alive after its synth is gone, so its counter can
    // still be read.
    const std::shared_ptr<FSteadyGenerator> Generator = Synth->Made;
    Holder->Destroy();
    Loop.Tick();
    // The first wait lets blocks in progress finish. A block lasts about 10.7 ms, so a generator
    // still running would be called around five more times during the second wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    const int32_t Calls = Generator->Calls.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(Generator->Calls.load(), Calls);
}
