#include "ScoreTestSupport.h"

#include "Score/RBLScoreGenerator.h"
#include "Score/RBLScoreQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace
{
constexpr int32_t OutputRate = 48000;
constexpr int32_t BankRate = 4000; // small banks: the mixer plays any bank rate at its own speed
constexpr double Pi = 3.14159265358979323846;

// Stems 0, 1 and 3 (the ones that sound at every tempo from 72 up) carry a tone of 50 cycles per
// beat, so every tempo bank has the same phase at the same beat.
double ToneSignal(int32_t Stem, int32_t Channel, double Beat)
{
    if (Stem != 0 && Stem != 1 && Stem != 3)
    {
        return 0.0;
    }
    return 0.2 * std::sin(2.0 * Pi * 50.0 * Beat + Stem + 0.3 * Channel);
}

FRBLScoreBankPtr ToneBank(int32_t Bpm)
{
    return MakeMemoryBank(Bpm, BankRate, ToneSignal);
}

// A freeze bank whose section k is the constant 0.1 * (k + 1): the output names the section.
FRBLScoreBankPtr LevelFreezeBank()
{
    return MakeMemoryBank(0, BankRate, [](int32_t Stem, int32_t, double) { return 0.1 * (Stem + 1); });
}

// The mixer pulled offline, fed the way the music subsystem feeds it: one clock command per
// 512-frame buffer with the beat moving at 2.4 beats a second times the scale.
struct FMixerRig
{
    std::shared_ptr<FRBLScoreQueue> Queue = std::make_shared<FRBLScoreQueue>();
    FRBLScoreGenerator Generator{OutputRate, Queue};
    double Beat = 64.0;
    double Scale = 1.0;
    bool bPaused = false;
    float Volume = 1.0f;
    float CueVolume = 0.0f;
    int32_t Jump = 1;
    bool bSendClock = true;
    std::vector<float> Output; // everything rendered, interleaved stereo

    void SendBanks(FRBLScoreBankPtr Tempo, FRBLScoreBankPtr Freeze)
    {
        FRBLScoreCommand Command;
        Command.TempoBank = std::move(Tempo);
        Command.FreezeBank = std::move(Freeze);
        RBLPushScoreCommand(*Queue, std::move(Command));
    }
    void Restart(double NewBeat)
    {
        Beat = NewBeat;
        ++Jump;
    }
    // Renders whole buffers covering Seconds.
    void Render(double Seconds, int32_t Frames = 512)
    {
        const int64_t Buffers = int64_t(std::ceil(Seconds * OutputRate / Frames));
        std::vector<float> Buffer(size_t(Frames) * 2);
        for (int64_t I = 0; I < Buffers; ++I)
        {
            if (bSendClock)
            {
                FRBLScoreCommand Clock;
                Clock.Beat = Beat;
                Clock.Scale = Scale;
                Clock.bPaused = bPaused;
                Clock.Volume = Volume;
                Clock.CueVolume = CueVolume;
                Clock.JumpStamp = Jump;
                Clock.bHasClock = true;
                RBLPushScoreCommand(*Queue, std::move(Clock));
            }
            ASSERT_EQ(Generator.OnGenerateAudio(Buffer.data(), int32_t(Buffer.size())), int32_t(Buffer.size()));
            Output.insert(Output.end(), Buffer.begin(), Buffer.end());
            if (!bPaused)
            {
                Beat = std::fmod(Beat + 2.4 * std::clamp(Scale, 0.0, 2.0) * Frames / OutputRate, 128.0);
            }
        }
    }
    size_t Mark() const { return Output.size(); }
};

// Largest change between consecutive samples of one channel over [From, To) (sample indices).
double MaxStep(const std::vector<float>& Samples, size_t From, size_t To)
{
    double Largest = 0.0;
    for (size_t I = std::max<size_t>(From, 2); I < To; ++I)
    {
        Largest = std::max(Largest, double(std::abs(Samples[I] - Samples[I - 2])));
    }
    return Largest;
}

// Smallest RMS of any 10 ms window of the left channel over [From, To).
double MinWindowRms(const std::vector<float>& Samples, size_t From, size_t To)
{
    const size_t Window = OutputRate / 100;
    double Smallest = std::numeric_limits<double>::max();
    for (size_t Start = From; Start + 2 * Window <= To; Start += Window)
    {
        double Sum = 0.0;
        for (size_t I = 0; I < Window; ++I)
        {
            const double V = Samples[Start + 2 * I];
            Sum += V * V;
        }
        Smallest = std::min(Smallest, std::sqrt(Sum / Window));
    }
    return Smallest;
}

double Rms(const std::vector<float>& Samples, size_t From, size_t To)
{
    double Sum = 0.0;
    for (size_t I = From; I < To; ++I)
    {
        Sum += double(Samples[I]) * Samples[I];
    }
    return std::sqrt(Sum / double(To - From));
}

// Power of the left channel at Hz (Goertzel).
double PowerAt(const std::vector<float>& Samples, size_t From, size_t To, double Hz)
{
    const double Coefficient = 2.0 * std::cos(2.0 * Pi * Hz / OutputRate);
    double S1 = 0.0, S2 = 0.0;
    for (size_t I = From; I < To; I += 2)
    {
        const double S0 = Samples[I] + Coefficient * S1 - S2;
        S2 = S1;
        S1 = S0;
    }
    return S1 * S1 + S2 * S2 - Coefficient * S1 * S2;
}
} // namespace

TEST(ScoreMixer, StartsSilentAndPublishesWhatItRendered)
{
    FMixerRig Rig;
    Rig.bSendClock = false;
    Rig.Render(512.0 / OutputRate);
    EXPECT_TRUE(std::all_of(Rig.Output.begin(), Rig.Output.end(), [](float V) { return V == 0.0f; }));
    EXPECT_EQ(Rig.Queue->FramesRendered.load(), 512);
    EXPECT_FLOAT_EQ(Rig.Queue->FreezeMix.load(), 1.0f);
    EXPECT_FLOAT_EQ(Rig.Queue->Peak.load(), 0.0f);
    EXPECT_TRUE(Rig.Generator.IsSilent());

    Rig.SendBanks(ToneBank(144), nullptr);
    Rig.bSendClock = true;
    Rig.Render(0.5);
    float Peak = 0.0f;
    for (size_t I = Rig.Output.size() - 1024; I < Rig.Output.size(); ++I)
    {
        Peak = std::max(Peak, std::abs(Rig.Output[I]));
    }
    EXPECT_GT(Peak, 0.1f);
    EXPECT_FLOAT_EQ(Rig.Queue->Peak.load(), Peak);
    EXPECT_EQ(Rig.Queue->FramesRendered.load(), int64_t(Rig.Output.size() / 2));
    EXPECT_FLOAT_EQ(Rig.Queue->FreezeMix.load(), 0.0f);
}

TEST(ScoreMixer, SwitchesBanksWithoutAGapOrAClick)
{
    FMixerRig Rig;
    Rig.SendBanks(ToneBank(144), LevelFreezeBank());
    Rig.Render(1.0);
    const size_t SteadyFrom = Rig.Mark();
    Rig.Render(0.5);
    const double SteadyStep = MaxStep(Rig.Output, SteadyFrom, Rig.Mark());
    const double SteadyRms = Rms(Rig.Output, SteadyFrom, Rig.Mark());
    ASSERT_GT(SteadyStep, 0.0);

    // The game slows to half speed: the 144 bank is spliced to the slower clock, then the 72 bank
    // arrives and cross-fades in over 0.2 s; later the game speeds up again and 144 comes back.
    const size_t EventsFrom = Rig.Mark();
    Rig.Scale = 0.5;
    Rig.Render(1.0);
    Rig.SendBanks(ToneBank(72), nullptr);
    Rig.Render(0.1);
    EXPECT_LT(Rig.Generator.GetBankFade(), 1.0f);
    EXPECT_TRUE(Rig.Generator.GetVoiceB().Bank);
    Rig.Render(0.4);
    EXPECT_FLOAT_EQ(Rig.Generator.GetBankFade(), 1.0f);
    EXPECT_FALSE(Rig.Generator.GetVoiceB().Bank); // let go once the cross-fade is complete
    Rig.Scale = 1.0;
    Rig.Render(0.5);
    Rig.SendBanks(ToneBank(144), nullptr);
    Rig.Render(1.0);

    // No sample-to-sample jump beyond the music's own steepest slope (with a little room for the
    // faster 144 BPM tone mixed in), and never a gap.
    EXPECT_LT(MaxStep(Rig.Output, EventsFrom, Rig.Mark()), 1.25 * SteadyStep);
    EXPECT_GT(MinWindowRms(Rig.Output, EventsFrom, Rig.Mark()), 0.3 * SteadyRms);
}

TEST(ScoreMixer, RestartsFadeFromTheHeldFrameWithoutAJump)
{
    FMixerRig Rig;
    Rig.SendBanks(ToneBank(144), nullptr);
    Rig.Render(1.0);
    const size_t SteadyFrom = Rig.Mark();
    Rig.Render(0.5);
    const double SteadyStep = MaxStep(Rig.Output, SteadyFrom, Rig.Mark());

    // Two restarts in a row, 5 ms apart, each to another place in the piece.
    const size_t EventsFrom = Rig.Mark();
    Rig.Restart(10.3);
    Rig.Render(240.0 / OutputRate, 240);
    const float FadeAfterFirst = Rig.Generator.GetFadeIn();
    Rig.Restart(77.7);
    Rig.Render(0.3);
    EXPECT_LT(FadeAfterFirst, 1.0f);
    EXPECT_FLOAT_EQ(Rig.Generator.GetFadeIn(), 1.0f);
    EXPECT_LT(MaxStep(Rig.Output, EventsFrom, Rig.Mark()), 1.05 * SteadyStep);
}

TEST(ScoreMixer, FreezeBankTakesOverWhenTheGameStandsStill)
{
    FMixerRig Rig;
    Rig.SendBanks(ToneBank(144), LevelFreezeBank());
    Rig.Render(1.0);
    EXPECT_FALSE(Rig.Generator.IsSilent());
    EXPECT_FLOAT_EQ(Rig.Generator.GetFreezeMix(), 0.0f);

    // Paused at beat 64 + x: phrase 8 plays section 0 of the freeze bank (level 0.1).
    Rig.bPaused = true;
    Rig.Render(0.2);
    EXPECT_TRUE(Rig.Generator.IsSilent());
    EXPECT_GT(Rig.Generator.GetFreezeMix(), 0.4f);
    EXPECT_LT(Rig.Generator.GetFreezeMix(), 0.7f);
    Rig.Render(0.3);
    EXPECT_FLOAT_EQ(Rig.Generator.GetFreezeMix(), 1.0f);
    EXPECT_FLOAT_EQ(Rig.Queue->FreezeMix.load(), 1.0f);
    for (size_t I = Rig.Output.size() - 1024; I < Rig.Output.size(); ++I)
    {
        EXPECT_NEAR(Rig.Output[I], 0.1f, 1e-3);
    }

    // Nearly still is still: a scale below 0.22 also hands over to the freeze bank.
    Rig.bPaused = false;
    Rig.Scale = 1.0;
    Rig.Render(0.6);
    EXPECT_FLOAT_EQ(Rig.Generator.GetFreezeMix(), 0.0f);
    Rig.Scale = 0.1;
    Rig.Render(0.6);
    EXPECT_FLOAT_EQ(Rig.Generator.GetFreezeMix(), 1.0f);
}

TEST(ScoreMixer, FreezeSectionsFollowThePhraseMapWithSixFromBeat115)
{
    const struct
    {
        double Beat;
        int32_t Section;
    } Rows[] = {{0.0, 0},   {7.9, 0},   {8.0, 1},   {16.0, 0},  {24.0, 2},  {32.0, 3},  {40.0, 4},  {48.0, 5},
                {56.0, 6},  {64.0, 0},  {72.0, 2},  {80.0, 3},  {88.0, 4},  {96.0, 5},  {104.0, 2}, {112.0, 7},
                {114.9, 7}, {115.0, 6}, {119.9, 6}, {120.0, 0}, {127.9, 0}, {128.0, 0}, {-8.0, 0},  {243.0, 6}};
    for (const auto& Row : Rows)
    {
        EXPECT_EQ(FRBLScoreGenerator::GetSectionAtBeat(Row.Beat), Row.Section) << Row.Beat;
    }

    // Heard through the mixer: paused at beat 116 the freeze bank plays section 6 (level 0.7).
    FMixerRig Rig;
    Rig.SendBanks(nullptr, LevelFreezeBank());
    Rig.Beat = 116.0;
    Rig.bPaused = true;
    Rig.Render(0.5);
    EXPECT_FLOAT_EQ(Rig.Generator.GetSectionGains()[6], 1.0f);
    EXPECT_NEAR(Rig.Output.back(), 0.7f, 1e-3);
}

TEST(ScoreMixer, SilentFlagHasHysteresisBetween022And024)
{
    struct FRow
    {
        double Scale;
        bool bPaused;
        bool bFromSilent;
        bool bExpected;
    };
    const FRow Rows[] = {{0.23, false, true, true},  {0.23, false, false, false}, {0.21, false, false, true},
                         {0.25, false, true, false}, {0.5, true, false, true},    {0.22, false, false, false},
                         {0.24, false, true, true},  {2.5, false, true, false}};
    for (const FRow& Row : Rows)
    {
        FRBLScoreGenerator Generator(OutputRate, nullptr);
        Generator.ApplyCommand(64.0, Row.bFromSilent ? 0.0 : 1.0, false, 0.7f, 1);
        ASSERT_EQ(Generator.IsSilent(), Row.bFromSilent);
        Generator.ApplyCommand(64.0, Row.Scale, Row.bPaused, 0.7f, 1);
        EXPECT_EQ(Generator.IsSilent(), Row.bExpected) << Row.Scale << " paused " << Row.bPaused;
    }
}

TEST(ScoreMixer, StemsFollowTheScaleAndStemFiveEntersOnTheNextWholeBeat)
{
    FMixerRig Rig;
    Rig.SendBanks(ToneBank(72), nullptr);
    Rig.Beat = 10.5;
    Rig.Scale = 0.5; // 1.2 beats a second: beat 11 comes after 0.4167 s
    Rig.Render(0.4, 48);
    EXPECT_EQ(Rig.Generator.GetStemGains()[5], 0.0f);
    EXPECT_GT(Rig.Generator.GetStemGains()[0], 0.9f);
    Rig.Render(0.03, 48);
    EXPECT_GT(Rig.Generator.GetStemGains()[5], 0.0f);

    Rig.Render(1.0);
    const std::array<float, 8> Expected = {1.0f, 1.0f, 0.0f, 0.65f, 0.0f, 0.6f, 0.0f, 0.0f};
    for (int32_t K = 0; K < 8; ++K)
    {
        EXPECT_NEAR(Rig.Generator.GetStemGains()[K], Expected[K], 1e-5) << K;
    }

    // Up to 108 BPM: stem 2 rises at once, stem 6 first waits for the next whole beat.
    Rig.Scale = 0.75;
    const double Whole = std::floor(Rig.Generator.GetBeat()) + 1.0;
    Rig.Render(0.05, 48);
    EXPECT_GT(Rig.Generator.GetStemGains()[2], 0.0f);
    ASSERT_LT(Rig.Generator.GetBeat(), Whole);
    EXPECT_EQ(Rig.Generator.GetStemGains()[6], 0.0f);
    Rig.Render(1.5);
    EXPECT_NEAR(Rig.Generator.GetStemGains()[2], 0.85f, 1e-5);
    EXPECT_NEAR(Rig.Generator.GetStemGains()[6], 0.75f, 1e-5);
}

TEST(ScoreMixer, SplicesStraightToTheClockWhenTheBankTempoIsWithinPointThreePercent)
{
    // One buffer of exactly one splice plus a frame: the last frame re-anchors the voice.
    auto RunOneSplice = [](double Scale, FRBLScoreGenerator& Generator, double& OutAnchor)
    {
        Generator.ApplyCommand(20.0, Scale, false, 1.0f, 1);
        const int32_t SpliceFrames = OutputRate / 50;
        std::vector<float> Buffer(size_t(SpliceFrames + 1) * 2);
        Generator.OnGenerateAudio(Buffer.data(), int32_t(Buffer.size()));
        const double BeatAtSplice = 20.0 + SpliceFrames * Scale * 2.4 / OutputRate;
        OutAnchor = BeatAtSplice * Generator.GetVoiceA().Bank->Frames / 128.0;
    };
    const FRBLScoreBankPtr Bank = ToneBank(144);
    const double Step = double(BankRate) / OutputRate;
    {
        auto Queue = std::make_shared<FRBLScoreQueue>();
        FRBLScoreGenerator Generator(OutputRate, Queue);
        FRBLScoreCommand Command;
        Command.TempoBank = Bank;
        RBLPushScoreCommand(*Queue, std::move(Command));
        double Anchor = 0.0;
        RunOneSplice(1.002, Generator, Anchor); // 144.29 BPM: within 0.3 %
        EXPECT_NEAR(Generator.GetVoiceA().NewPosition, Anchor + Step, 1e-6);
    }
    {
        auto Queue = std::make_shared<FRBLScoreQueue>();
        FRBLScoreGenerator Generator(OutputRate, Queue);
        FRBLScoreCommand Command;
        Command.TempoBank = Bank;
        RBLPushScoreCommand(*Queue, std::move(Command));
        double Anchor = 0.0;
        RunOneSplice(1.2, Generator, Anchor); // 172.8 BPM: searched
        const FRBLScoreVoice& Voice = Generator.GetVoiceA();
        const double Offset = Voice.NewPosition - Step - Anchor;
        EXPECT_LE(std::abs(Offset), BankRate / 200.0 + 1e-6);
        EXPECT_NEAR(std::fmod(std::abs(Offset) + 1e-6, 4.0), 0.0, 1e-5) << Offset;
        // The chosen offset lines the new read position up with the running one: the tone has the
        // same phase at both.
        const double OldBeat = (Voice.OldPosition - Step) * 128.0 / Bank->Frames;
        const double NewBeat = (Voice.NewPosition - Step) * 128.0 / Bank->Frames;
        const double PhaseGap = std::remainder(50.0 * (NewBeat - OldBeat), 1.0);
        EXPECT_LT(std::abs(PhaseGap), 0.13) << Offset;
    }
}

TEST(ScoreMixer, CueSoundsOnlyWhenTheGameRunsSlowAndNotPaused)
{
    struct FRow
    {
        double Scale;
        bool bPaused;
        float CueVolume;
        bool bSounds;
    };
    const FRow Rows[] = {{0.5, false, 0.35f, true},  {0.1, false, 0.35f, true},  {0.9, false, 0.35f, true},
                         {0.5, true, 0.35f, false},  {0.0, false, 0.35f, false}, {0.98, false, 0.35f, false},
                         {1.0, false, 0.35f, false}, {1.5, false, 0.35f, false}, {0.5, false, 0.0f, false}};
    for (const FRow& Row : Rows)
    {
        FMixerRig Rig; // no banks: only the cue can sound
        Rig.Scale = Row.Scale;
        Rig.bPaused = Row.bPaused;
        Rig.CueVolume = Row.CueVolume;
        Rig.Render(0.5);
        const bool bAnySound = std::any_of(Rig.Output.begin(), Rig.Output.end(), [](float V) { return V != 0.0f; });
        EXPECT_EQ(bAnySound, Row.bSounds) << Row.Scale << " paused " << Row.bPaused << " cue " << Row.CueVolume;
        if (Row.bSounds)
        {
            const float Peak = Rig.Queue->Peak.load();
            EXPECT_GT(Peak, 0.0005f);
            EXPECT_LT(Peak, 0.35f * 0.03f);
        }
    }
}

TEST(ScoreMixer, CueIsLoudestBelowThreeQuartersAndRisesInPitch)
{
    auto RenderCue = [](double Scale, FMixerRig& Rig)
    {
        Rig.Scale = Scale;
        Rig.CueVolume = 1.0f;
        Rig.Render(1.5);
    };
    FMixerRig Half, ThreeQuarters, Fast;
    RenderCue(0.5, Half);
    RenderCue(0.75, ThreeQuarters);
    RenderCue(0.9, Fast);
    const size_t From = size_t(OutputRate); // after the 0.12 s smoothing has settled
    const double HalfRms = Rms(Half.Output, From, Half.Output.size());
    EXPECT_NEAR(Rms(ThreeQuarters.Output, From, ThreeQuarters.Output.size()) / HalfRms, 1.0, 0.1);
    EXPECT_NEAR(Rms(Fast.Output, From, Fast.Output.size()) / HalfRms, 0.4, 0.05);

    // The tone sits at 220 * scale + 90 Hz: 200 Hz at half speed, 255 Hz at three quarters.
    const size_t To = Half.Output.size();
    EXPECT_GT(PowerAt(Half.Output, From, To, 200.0), 20.0 * PowerAt(Half.Output, From, To, 255.0));
    EXPECT_GT(PowerAt(ThreeQuarters.Output, From, To, 255.0), 20.0 * PowerAt(ThreeQuarters.Output, From, To, 200.0));
}

TEST(ScoreMixer, CueDecaysToExactlyZeroAtFullSpeed)
{
    FMixerRig Rig;
    Rig.Scale = 0.5;
    Rig.CueVolume = 1.0f;
    Rig.Render(0.5);
    Rig.Scale = 1.0;
    Rig.Render(5.0);
    const size_t Last = Rig.Output.size() - 1024;
    EXPECT_TRUE(std::all_of(Rig.Output.begin() + Last, Rig.Output.end(), [](float V) { return V == 0.0f; }));
    EXPECT_EQ(Rig.Generator.GetCueGain(), 0.0);
}

TEST(ScoreMixer, CommandWithoutAFiniteClockKeepsItsBanks)
{
    auto Queue = std::make_shared<FRBLScoreQueue>();
    FRBLScoreGenerator Generator(OutputRate, Queue);
    Generator.ApplyCommand(30.0, 1.0, false, 0.5f, 1);
    FRBLScoreCommand Command;
    Command.TempoBank = ToneBank(288);
    Command.Beat = std::numeric_limits<double>::quiet_NaN();
    Command.Scale = 1.0;
    Command.bHasClock = true;
    Command.bPaused = true;
    RBLPushScoreCommand(*Queue, std::move(Command));
    std::vector<float> Buffer(2);
    Generator.OnGenerateAudio(Buffer.data(), 2);
    EXPECT_TRUE(Generator.GetVoiceA().Bank);
    EXPECT_FALSE(Generator.IsSilent()); // the clock part was ignored: still running at scale 1
    EXPECT_NEAR(Generator.GetBeat(), 30.0 + 2.4 / OutputRate, 1e-12);
}

TEST(ScoreMixer, VolumeFollowsTheCommandClamped)
{
    FMixerRig Loud, Quiet, Muted;
    Loud.Volume = 3.0f; // clamped to 1
    Quiet.Volume = 0.25f;
    Muted.Volume = 0.0f;
    for (FMixerRig* Rig : {&Loud, &Quiet, &Muted})
    {
        Rig->SendBanks(ToneBank(144), nullptr);
        Rig->Render(1.0);
    }
    EXPECT_FLOAT_EQ(Loud.Generator.GetCurrentVolume(), 1.0f);
    EXPECT_FLOAT_EQ(Quiet.Generator.GetCurrentVolume(), 0.25f);
    const size_t From = Loud.Output.size() / 2;
    EXPECT_NEAR(Rms(Quiet.Output, From, Quiet.Output.size()) / Rms(Loud.Output, From, Loud.Output.size()), 0.25, 1e-3);
    EXPECT_TRUE(std::all_of(Muted.Output.begin() + From, Muted.Output.end(), [](float V) { return V == 0.0f; }));
}

TEST(ScoreQueue, DeliversCommandsInOrderAndOnlyOnce)
{
    FRBLScoreQueue Queue;
    FRBLScoreCommand Out;
    EXPECT_FALSE(Queue.Pop(Out));
    for (int32_t I = 0; I < 5; ++I)
    {
        FRBLScoreCommand Command;
        Command.JumpStamp = I;
        ASSERT_TRUE(RBLPushScoreCommand(Queue, std::move(Command)));
    }
    for (int32_t I = 0; I < 5; ++I)
    {
        ASSERT_TRUE(Queue.Pop(Out));
        EXPECT_EQ(Out.JumpStamp, I);
    }
    EXPECT_FALSE(Queue.Pop(Out));
    EXPECT_EQ(Queue.Head, Queue.Tail);

    // Banks travel by reference and are released by the consumer.
    FRBLScoreBankPtr Bank = ToneBank(288);
    FRBLScoreCommand Command;
    Command.TempoBank = Bank;
    RBLPushScoreCommand(Queue, std::move(Command));
    EXPECT_EQ(Bank.use_count(), 2);
    ASSERT_TRUE(Queue.Pop(Out));
    Out = FRBLScoreCommand();
    EXPECT_EQ(Bank.use_count(), 1);
}

TEST(ScoreMixer, OutputDoesNotDependOnTheBufferSize)
{
    // The same commands at the same frames, pulled in buffers of 512 and of 100 frames: the mixer
    // renders block by block once the stems settle and frame by frame while they move, and both
    // must give the same samples.
    auto RenderWith = [](int32_t BufferFrames)
    {
        auto Queue = std::make_shared<FRBLScoreQueue>();
        FRBLScoreGenerator Generator(OutputRate, Queue);
        auto Push = [&](FRBLScoreBankPtr Tempo, double Beat, double Scale, int32_t Jump)
        {
            FRBLScoreCommand Command;
            Command.TempoBank = std::move(Tempo);
            Command.Beat = Beat;
            Command.Scale = Scale;
            Command.bPaused = false;
            Command.Volume = 0.8f;
            Command.CueVolume = 0.35f;
            Command.JumpStamp = Jump;
            Command.bHasClock = true;
            RBLPushScoreCommand(*Queue, std::move(Command));
        };
        static const FRBLScoreBankPtr Bank144 = ToneBank(144);
        static const FRBLScoreBankPtr Bank108 = ToneBank(108);
        std::vector<float> Output;
        std::vector<float> Buffer(size_t(BufferFrames) * 2);
        for (int32_t Frame = 0; Frame < 96000; Frame += BufferFrames)
        {
            if (Frame == 0)
            {
                Push(Bank144, 40.0, 0.8, 1);
            }
            else if (Frame == 38400)
            {
                Push(Bank108, 40.0 + 2.4 * 0.8 * 0.8, 0.8, 1); // the clock where it is: no jump
            }
            Generator.OnGenerateAudio(Buffer.data(), int32_t(Buffer.size()));
            Output.insert(Output.end(), Buffer.begin(), Buffer.end());
        }
        return Output;
    };
    const std::vector<float> Large = RenderWith(512);
    const std::vector<float> Small = RenderWith(100);
    const size_t Common = std::min(Small.size(), Large.size());
    ASSERT_GE(Common, size_t(2 * 96000));
    size_t Differences = 0;
    for (size_t I = 0; I < Common; ++I)
    {
        Differences += Large[I] != Small[I] ? 1 : 0;
    }
    EXPECT_EQ(Differences, 0u);
}

namespace
{
// A bank of any length and rate, filled from Signal(stem, channel, frame) in -1..1.
FRBLScoreBankPtr MakeLoopBank(int32_t Bpm, int32_t Rate, int32_t Frames,
                              const std::function<double(int32_t Stem, int32_t Channel, int32_t Frame)>& Signal)
{
    auto Bank = std::make_shared<FRBLScoreBank>();
    Bank->SampleRate = Rate;
    Bank->Bpm = Bpm;
    Bank->Frames = Frames;
    Bank->Samples.resize(size_t(Frames) * 16);
    for (int32_t Frame = 0; Frame < Frames; ++Frame)
    {
        for (int32_t Slot = 0; Slot < 16; ++Slot)
        {
            const double Value = std::clamp(Signal(Slot / 2, Slot % 2, Frame), -1.0, 1.0);
            Bank->Samples[size_t(Frame) * 16 + size_t(Slot)] = static_cast<int16_t>(std::lround(Value * 32767.0));
        }
    }
    return Bank;
}
} // namespace

TEST(ScoreMixer, OutputDoesNotDependOnWhereBuffersEnd)
{
    // One script of commands at fixed frames, pulled in buffers of many sizes: bank frames are
    // summed into windows that outlive a block and a buffer, blocks end where the stems settle,
    // and reads near a bank's end take another path. None of that may change a sample. The 8 kHz
    // banks play at 48 kHz, so the splice search takes its shared-row path; the clock starts near
    // the end of the piece, and two short banks (one at 48 kHz) loop many times.
    constexpr int32_t Rate = 8000;
    auto Signal = [](int32_t Stem, int32_t Channel, double Beat)
    { return 0.1 * std::sin(2.0 * Pi * (7.0 + 3.0 * Stem) * Beat + Stem + 0.5 * Channel); };
    auto Noise = [](int32_t Stem, int32_t Channel, int32_t Frame)
    {
        const uint32_t Hash = uint32_t(Frame) * 2654435761u ^ uint32_t(2 * Stem + Channel) * 40503u;
        return 0.05 * std::sin(0.02 * Frame * (Stem + 1)) + 0.02 * (double(Hash >> 8) / 16777216.0 - 0.5);
    };
    static const FRBLScoreBankPtr Bank144 = MakeMemoryBank(144, Rate, Signal);
    static const FRBLScoreBankPtr Bank108 = MakeMemoryBank(108, Rate, Signal);
    static const FRBLScoreBankPtr Freeze = MakeMemoryBank(0, Rate, Signal);
    static const FRBLScoreBankPtr Loop = MakeLoopBank(144, Rate, 1999, Noise);
    static const FRBLScoreBankPtr FineLoop = MakeLoopBank(108, OutputRate, 30011, Noise);
    struct FEvent
    {
        int32_t Frame;
        FRBLScoreBankPtr Tempo;
        FRBLScoreBankPtr FreezeBank;
        double Beat;
        double Scale;
        bool bPaused;
        int32_t Jump;
    };
    const std::vector<FEvent> Script = {
        {0, Bank144, Freeze, 127.0, 0.8, false, 1},        // stems rise; the clock wraps
        {24000, nullptr, nullptr, 127.95, 0.62, false, 1}, // stems move
        {43000, Bank108, nullptr, 0.55, 0.7, false, 1},    // cross-fade
        {62500, nullptr, nullptr, 1.3, 0.7, false, 1},     // the game's clock a little off
        {77000, nullptr, nullptr, 113.0, 0.9, false, 2},   // restart, into section 6
        {96000, nullptr, nullptr, 116.0, 0.2, false, 2},   // nearly still: the freeze bank
        {120000, Bank144, nullptr, 117.0, 1.0, false, 2},  // back, cross-fade
        {144000, nullptr, nullptr, 119.0, 1.0, true, 2},   // paused
        {158000, nullptr, nullptr, 119.0, 0.95, false, 2},
        {170000, Loop, nullptr, 119.5, 0.999, false, 2},    // a short loop, on the clock's tempo
        {200000, FineLoop, nullptr, 120.7, 0.66, false, 2}, // a short loop at the output rate
        {215000, nullptr, nullptr, 121.2, 0.8, false, 2},
    };
    constexpr int32_t TotalFrames = 240000;
    auto RenderWith = [&](int32_t BufferFrames)
    {
        auto Queue = std::make_shared<FRBLScoreQueue>();
        FRBLScoreGenerator Generator(OutputRate, Queue);
        std::vector<float> Output;
        std::vector<float> Buffer;
        size_t Next = 0;
        int32_t Frame = 0;
        while (Frame < TotalFrames)
        {
            while (Next < Script.size() && Script[Next].Frame == Frame)
            {
                const FEvent& Event = Script[Next++];
                FRBLScoreCommand Command;
                Command.TempoBank = Event.Tempo;
                Command.FreezeBank = Event.FreezeBank;
                Command.Beat = Event.Beat;
                Command.Scale = Event.Scale;
                Command.bPaused = Event.bPaused;
                Command.Volume = 0.8f;
                Command.CueVolume = 0.35f;
                Command.JumpStamp = Event.Jump;
                Command.bHasClock = true;
                RBLPushScoreCommand(*Queue, std::move(Command));
            }
            // Buffers end on every event's frame.
            const int32_t Until = Next < Script.size() ? Script[Next].Frame : TotalFrames;
            const int32_t Count = std::min(BufferFrames, Until - Frame);
            Buffer.assign(size_t(Count) * 2, 0.0f);
            Generator.OnGenerateAudio(Buffer.data(), int32_t(Buffer.size()));
            Output.insert(Output.end(), Buffer.begin(), Buffer.end());
            Frame += Count;
        }
        return Output;
    };
    const std::vector<float> Reference = RenderWith(512);
    ASSERT_EQ(Reference.size(), size_t(2 * TotalFrames));
    ASSERT_GT(Rms(Reference, 0, Reference.size()), 0.01);
    for (const int32_t BufferFrames : {1, 7, 100, 129, 1000, 4096})
    {
        const std::vector<float> Output = RenderWith(BufferFrames);
        ASSERT_EQ(Output.size(), Reference.size()) << BufferFrames;
        size_t Differences = 0;
        size_t First = Output.size();
        for (size_t I = 0; I < Output.size(); ++I)
        {
            if (Output[I] != Reference[I])
            {
                First = std::min(First, I);
                ++Differences;
            }
        }
        EXPECT_EQ(Differences, 0u) << "buffers of " << BufferFrames << " frames, first at frame " << First / 2;
    }
}

TEST(ScoreMixer, EveryFrameIsTheStemsWeightedByTheirGains)
{
    // Stems of constant levels: once the fades are done every output frame is the sum of the
    // levels weighted by that frame's stem gains (silent stems left out) times the volume, however
    // the splices, windows and cross-fades fall. Small scale changes make a few stems move for a
    // few frames inside a splice; a bank that arrives mid-way cross-fades between equal sums.
    auto Level = [](int32_t Stem, int32_t Channel, int32_t) { return (Channel == 0 ? 0.02 : -0.015) * (Stem + 1); };
    const FRBLScoreBankPtr Bank144 = MakeLoopBank(144, 8000, 4001, Level);
    const FRBLScoreBankPtr Bank108 = MakeLoopBank(108, 8000, 5003, Level);
    double Levels[8][2];
    for (int32_t Slot = 0; Slot < 16; ++Slot)
    {
        Levels[Slot / 2][Slot % 2] = Bank144->Samples[size_t(Slot)] / 32768.0;
    }
    auto Queue = std::make_shared<FRBLScoreQueue>();
    FRBLScoreGenerator Generator(OutputRate, Queue);
    const struct
    {
        int32_t FromFrame;
        double Scale;
    } Scales[] = {{0, 1.0}, {48000, 0.999}, {52000, 1.0}, {60000, 0.995}, {70000, 0.98}, {90000, 0.999}};
    double Beat = 30.0;
    double Scale = 1.0;
    size_t Checked = 0;
    double Largest = 0.0;
    for (int32_t Frame = 0; Frame < 110000; ++Frame)
    {
        if (Frame == 80000)
        {
            FRBLScoreCommand Command;
            Command.TempoBank = Bank108;
            RBLPushScoreCommand(*Queue, std::move(Command));
        }
        if (Frame % 512 == 0)
        {
            for (const auto& Row : Scales)
            {
                Scale = Frame >= Row.FromFrame ? Row.Scale : Scale;
            }
            FRBLScoreCommand Clock;
            Clock.TempoBank = Frame == 0 ? Bank144 : nullptr;
            Clock.Beat = Beat;
            Clock.Scale = Scale;
            Clock.bPaused = false;
            Clock.Volume = 0.8f;
            Clock.CueVolume = 0.0f;
            Clock.JumpStamp = 1;
            Clock.bHasClock = true;
            RBLPushScoreCommand(*Queue, std::move(Clock));
            Beat = std::fmod(Beat + 2.4 * Scale * 512 / OutputRate, 128.0);
        }
        float Out[2];
        Generator.OnGenerateAudio(Out, 2);
        if (Frame < 36000)
        {
            continue; // fades and stems settle
        }
        ASSERT_EQ(Generator.GetFreezeMix(), 0.0f);
        ASSERT_EQ(Generator.GetFadeIn(), 1.0f);
        for (int32_t Channel = 0; Channel < 2; ++Channel)
        {
            double Expected = 0.0;
            for (int32_t Stem = 0; Stem < 8; ++Stem)
            {
                const float Gain = Generator.GetStemGains()[size_t(Stem)];
                Expected += Gain > 0.00001f ? Gain * Levels[Stem][Channel] : 0.0;
            }
            Expected *= Generator.GetCurrentVolume();
            Largest = std::max(Largest, std::abs(Out[Channel] - Expected));
            ++Checked;
        }
    }
    EXPECT_EQ(Checked, size_t(2 * (110000 - 36000)));
    EXPECT_LT(Largest, 1e-5);
}

TEST(ScoreMixer, BanksShorterThanTheSpliceSearchStillMix)
{
    // The splice search reads its row of positions 4 bank frames apart, wrapping at the bank's
    // end; banks of 1 to 3 frames wrap within one step. The game's banks are never that short, but
    // the mixer takes any bank: off the clock's tempo (so the search runs) it must stay finite and
    // give the same samples every time (a sanitizer build sees any read past the bank).
    auto Ramp = [](int32_t Stem, int32_t Channel, int32_t Frame)
    { return 0.1 * (Frame + 1) - 0.05 * (Stem + Channel); };
    for (const int32_t Frames : {1, 2, 3, 5})
    {
        const FRBLScoreBankPtr Bank = MakeLoopBank(108, 32000, Frames, Ramp);
        auto RenderOnce = [&]()
        {
            FMixerRig Rig;
            Rig.Scale = 0.9;
            Rig.SendBanks(Bank, nullptr);
            Rig.Render(0.1);
            return Rig.Output;
        };
        const std::vector<float> First = RenderOnce();
        EXPECT_TRUE(
            std::all_of(First.begin(), First.end(), [](float V) { return std::isfinite(V) && std::abs(V) < 2.0f; }))
            << Frames;
        EXPECT_EQ(First, RenderOnce()) << Frames;
    }
}
