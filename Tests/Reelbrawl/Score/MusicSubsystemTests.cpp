/*
 * Runs the music subsystem inside a headless game and checks it from bank loading to rendered
 * sound. Each test opens a stage, which brings the subsystem and its synth to life, then steps
 * frames so that finished loads, console variables and options take effect. The subsystem and the
 * synth share one command queue, and the synth's counters on that queue show what was really
 * rendered. Bank files have to be written before the stage opens, because the first load starts
 * with it; tests that write none check behaviour that needs no bank.
 */
#include "ScoreCVarScope.h"
#include "ScoreTestSupport.h"

#include "Score/RBLMusicSubsystem.h"
#include "Score/RBLMusicSynthComponent.h"

#include "Runs/RBLGameOptions.h"
#include "SceneFlow/RBLConsoleVariables.h"
#include "SceneFlow/RBLGameModule.h"

#include "Audio/AudioDevice.h"
#include "Audio/AudioModule.h"
#include "Core/FileUtil.h"
#include "Core/Paths.h"
#include "Physics/PhysicsModule.h"
#include "Support/GameTestWorld.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace
{
// A headless game on the offline audio device (the test pulls the mixer), reading its banks from a
// temporary content folder.
class FMusicSubsystemTest : public FGameTestFixture
{
protected:
    // Declared before ContentEnv, whose initializer reads its path. Members are destroyed in
    // reverse order, so the variable is restored while this object still exists.
    FCoreTestTemp Content;
    FScopedEnv ContentEnv{"RBL_CONTENT_DIR", Content.Get()};

    FGameTestOptions MakeOptions() const override
    {
        FGameTestOptions Options;
        Options.CommandLine = "-RBLNoLogos";
        // Audio is listed ahead of the game module. The lambda is there to pass the device kind,
        // since the list's entries are called without arguments.
        Options.ModuleStartups = {&FPhysicsModule::Startup, [] { FAudioModule::Startup(EAudioDeviceKind::Offline); },
                                  &FReelbrawlModule::Startup};
        return Options;
    }

    // The base teardown runs first, while the audio device still exists; the audio module is shut
    // down only afterwards.
    void TearDown() override
    {
        FGameTestFixture::TearDown();
        FAudioModule::Shutdown();
    }

    std::string BankFolder() const { return FPaths::Combine(Content.Get(), "RBL/MusicData"); }

    // The file name selects the bank and the second argument is its BPM, with 0 for the freeze
    // bank. A failed ASSERT returns from this helper, not from the test that called it.
    void WriteBanks(bool bTempo, bool bFreeze)
    {
        ASSERT_TRUE(FFileUtil::MakeDirectory(BankFolder()));
        if (bTempo)
        {
            ASSERT_TRUE(WriteSoundTestBank(FPaths::Combine(BankFolder(), "144.rblm"), 144));
        }
        if (bFreeze)
        {
            ASSERT_TRUE(WriteSoundTestBank(FPaths::Combine(BankFolder(), "freeze.rblm"), 0));
        }
    }

    // The scene flow's test stage, opened as a scene level of its own name.
    void OpenStage()
    {
        // The map comes from the source tree through a compile-time path, so the redirected
        // content folder needs to hold nothing but banks.
        std::string Json;
        ASSERT_TRUE(FFileUtil::LoadFileToString(RBL_SOURCE_DIR "/Content/Maps/L_TestStage.json", Json));
        ASSERT_TRUE(Game().OpenMapJson(Json, "/Game/Test/L_ScoreStage")) << Game().GetLastError();
    }

    URBLMusicSubsystem* Music() const { return URBLMusicSubsystem::Get(GetWorld()); }

    // Steps frames until the first bank load has been taken up (the load runs on a worker).
    void WaitForFirstLoad()
    {
        // The sleep gives the worker time and the step lets the subsystem poll its future. 600
        // rounds of 5 ms bound the sleeping at about 3 seconds, so a stuck load fails the
        // assertion below instead of hanging the run.
        for (int32_t I = 0; I < 600 && Music()->GetState()->PendingLoad.IsValid(); ++I)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            Game().Step();
        }
        ASSERT_FALSE(Music()->GetState()->PendingLoad.IsValid());
    }

    std::vector<float> Pull(int32_t Blocks)
    {
        // Each block is 512 frames of two floats, hence 1024 values and the same stride in the
        // loop.
        std::vector<float> Samples(1024 * size_t(Blocks));
        for (int32_t I = 0; I < Blocks; ++I)
        {
            FAudioDevice::GetMain()->GetMixer().Render(Samples.data() + 1024 * size_t(I), 512);
        }
        return Samples;
    }
};
} // namespace

TEST_F(FMusicSubsystemTest, BeginPlaySpawnsTheSynthAndLoadsTheFullSpeedBankWithTheFreezeBank)
{
    WriteBanks(true, true);
    OpenStage();
    URBLMusicSubsystem* Subsystem = Music();
    ASSERT_NE(Subsystem, nullptr);
    EXPECT_EQ(URBLMusicSubsystem::Get(nullptr), nullptr);
    ASSERT_NE(Subsystem->GetAudioOwner(), nullptr);
    URBLMusicSynthComponent* Synth = Subsystem->GetSynth();
    ASSERT_NE(Synth, nullptr);
    EXPECT_EQ(Subsystem->GetAudioOwner()->GetRootComponent(), Synth);
    EXPECT_TRUE(Synth->IsPlaying());
    EXPECT_FALSE(Synth->bAllowSpatialization);
    EXPECT_EQ(Synth->PreferredBufferLength, 512);
    // Both sides must hold the very same queue object, or commands pushed by the subsystem would
    // not reach the synth.
    ASSERT_EQ(Subsystem->GetState()->Queue, Synth->Queue);

    WaitForFirstLoad();
    const FRBLScoreState& State = *Subsystem->GetState();
    // Index 4 is the 144 BPM bank, the one that matches full speed.
    EXPECT_EQ(State.CurrentTempo, 4);
    ASSERT_TRUE(State.CurrentBank);
    EXPECT_EQ(State.CurrentBank->Bpm, 144);
    ASSERT_TRUE(State.FreezeBank);

    // The mixer plays what the subsystem sent: the scene starts frozen, so the freeze bank sounds.
    Game().Step(2);
    // With the offline device nothing renders until the test pulls. 80 blocks give 40960 frames,
    // and the checks read the synth's counters, not the samples.
    const std::vector<float> Samples = Pull(80);
    EXPECT_GT(Synth->Queue->FramesRendered.load(), 0);
    EXPECT_GT(Synth->Queue->Peak.load(), 0.0f);
    EXPECT_FLOAT_EQ(Synth->Queue->FreezeMix.load(), 1.0f);
}

TEST_F(FMusicSubsystemTest, AMissingTempoBankIsMarkedFailedAndTheFreezeBankStillArrives)
{
    WriteBanks(false, true);
    OpenStage();
    WaitForFirstLoad();
    const FRBLScoreState& State = *Music()->GetState();
    // The missing 144.rblm marks slot 4 as failed and leaves the current tempo at -1, meaning
    // none. The freeze bank travels in the same load result and is taken up regardless.
    EXPECT_TRUE(State.bFailed[4]);
    EXPECT_EQ(State.CurrentTempo, -1);
    EXPECT_FALSE(State.CurrentBank);
    EXPECT_TRUE(State.FreezeBank);
}

// No banks are written, as the cue volume does not depend on them. The volume is worked out per
// frame, so a step follows each change before it is read.
TEST_F(FMusicSubsystemTest, TimeCueVolumeFollowsTheLevelTheOptionAndTheFrozenFlag)
{
    OpenStage();
    Game().Step(2);
    URBLMusicSubsystem* Subsystem = Music();
    EXPECT_FLOAT_EQ(Subsystem->GetLastCueVolume(), 0.35f);
    {
        FScopedCVar Cue(RBLCVar::TimeSoundVolume, 0.8f);
        Game().Step();
        EXPECT_FLOAT_EQ(Subsystem->GetLastCueVolume(), 0.8f);
    }
    // The options object outlives this test, so the old setting is kept and put back by hand.
    const bool bWasOn = RBLGetGameOptions().bTimeSound;
    RBLGetGameOptions().bTimeSound = false;
    Game().Step();
    EXPECT_FLOAT_EQ(Subsystem->GetLastCueVolume(), 0.0f);
    RBLGetGameOptions().bTimeSound = bWasOn;
    Game().Step();
    EXPECT_FLOAT_EQ(Subsystem->GetLastCueVolume(), 0.35f);
    // The option is on again and the level is back at 0.35 here, so the zero that follows comes
    // from the frozen flag alone.
    Subsystem->SetFrozen(true);
    Game().Step();
    EXPECT_FLOAT_EQ(Subsystem->GetLastCueVolume(), 0.0f);
    EXPECT_TRUE(Subsystem->GetState()->bFrozen);
}

TEST_F(FMusicSubsystemTest, HeldClockFollowsOnlySetClockWhileFramesRun)
{
    OpenStage();
    URBLMusicSubsystem* Subsystem = Music();
    // True holds the clock: the beat goes to its start at 64 and 30 running frames leave it there.
    Subsystem->RestartScore(true);
    Game().Step(30);
    EXPECT_DOUBLE_EQ(Subsystem->GetState()->Beat, 64.0);
    // The position is counted from beat 64 at 2.4 beats per second: 64 + 10 * 2.4 = 88.
    Subsystem->SetClock(10.0, 1.0f);
    Game().Step(5);
    // Held: the time subsystem's Advance still sets the scale every frame but moves no beat.
    EXPECT_DOUBLE_EQ(Subsystem->GetState()->Beat, 88.0);
}
