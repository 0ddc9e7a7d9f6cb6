// The score mixer's cost per 512-frame buffer at 48 kHz, as a share of real time on one core
// (RealTimeShare: seconds of CPU per second of audio; the goal is under 0.01).

#include "Score/RBLScoreBank.h"
#include "Score/RBLScoreGenerator.h"
#include "Score/RBLScoreQueue.h"
#include "Score/RBLScoreTempo.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{
constexpr int32_t OutputRate = 48000;
constexpr int32_t BufferFrames = 512;

// A full-size bank at 32 kHz with a different triangle tone in every stem and channel.
FRBLScoreBankPtr MakeBank(int32_t Bpm)
{
    auto Bank = std::make_shared<FRBLScoreBank>();
    Bank->SampleRate = RBLScoreBankRate;
    Bank->Bpm = Bpm;
    Bank->Frames = RBLScoreBankFrames(Bpm);
    Bank->Samples.resize(size_t(Bank->Frames) * 16);
    for (size_t Frame = 0; Frame < size_t(Bank->Frames); ++Frame)
    {
        for (size_t Slot = 0; Slot < 16; ++Slot)
        {
            const int32_t Period = 61 + int32_t(Slot) * 17;
            const int32_t Phase = int32_t((Frame + Slot * 5) % size_t(Period));
            const int32_t Triangle = std::abs(2 * Phase - Period) - Period / 2; // -P/2 .. P/2
            Bank->Samples[Frame * 16 + Slot] = static_cast<int16_t>(Triangle * 3000 / Period);
        }
    }
    return Bank;
}

const FRBLScoreBankPtr& Bank144()
{
    static const FRBLScoreBankPtr Bank = MakeBank(144);
    return Bank;
}

const FRBLScoreBankPtr& Bank108()
{
    static const FRBLScoreBankPtr Bank = MakeBank(108);
    return Bank;
}

const FRBLScoreBankPtr& FreezeBank()
{
    static const FRBLScoreBankPtr Bank = MakeBank(0);
    return Bank;
}

void PushClock(FRBLScoreQueue& Queue, double Beat, double Scale, float CueVolume)
{
    FRBLScoreCommand Clock;
    Clock.Beat = Beat;
    Clock.Scale = Scale;
    Clock.bPaused = false;
    Clock.Volume = 0.7f;
    Clock.CueVolume = CueVolume;
    Clock.JumpStamp = 1;
    Clock.bHasClock = true;
    RBLPushScoreCommand(Queue, std::move(Clock));
}

void PushBank(FRBLScoreQueue& Queue, const FRBLScoreBankPtr& Bank, const FRBLScoreBankPtr& Freeze = nullptr)
{
    FRBLScoreCommand Command;
    Command.TempoBank = Bank;
    Command.FreezeBank = Freeze;
    RBLPushScoreCommand(Queue, std::move(Command));
}

void ReportShare(benchmark::State& State)
{
    State.counters["RealTimeShare"] = benchmark::Counter(
        double(BufferFrames) / OutputRate, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
} // namespace

// Worst case: two banks cross-fading all the time (a new bank arrives whenever the last fade ends),
// both off the clock's tempo so both splice-search every 20 ms, all eight stems up, the cue on.
static void BM_ScoreMixerCrossFadeWithCue(benchmark::State& State)
{
    auto Queue = std::make_shared<FRBLScoreQueue>();
    FRBLScoreGenerator Generator(OutputRate, Queue);
    const double Scale = 0.9; // 129.6 BPM: neither 108 nor 144; the cue sounds at 0.4 of its volume
    double Beat = 10.0;
    PushBank(*Queue, Bank144(), FreezeBank());
    PushClock(*Queue, Beat, Scale, 0.35f);
    std::vector<float> Buffer(size_t(BufferFrames) * 2);
    Generator.OnGenerateAudio(Buffer.data(), int32_t(Buffer.size()));
    PushBank(*Queue, Bank108());
    bool bNext144 = true;
    for (auto _ : State)
    {
        if (Generator.GetBankFade() >= 0.95f)
        {
            PushBank(*Queue, bNext144 ? Bank144() : Bank108());
            bNext144 = !bNext144;
        }
        Beat += 2.4 * Scale * BufferFrames / OutputRate;
        PushClock(*Queue, Beat, Scale, 0.35f);
        Generator.OnGenerateAudio(Buffer.data(), int32_t(Buffer.size()));
        benchmark::DoNotOptimize(Buffer.data());
    }
    ReportShare(State);
}
BENCHMARK(BM_ScoreMixerCrossFadeWithCue);

// The common case: one bank on the clock's tempo at full speed, no cross-fade, no cue.
static void BM_ScoreMixerSteadyFullSpeed(benchmark::State& State)
{
    auto Queue = std::make_shared<FRBLScoreQueue>();
    FRBLScoreGenerator Generator(OutputRate, Queue);
    double Beat = 10.0;
    PushBank(*Queue, Bank144(), FreezeBank());
    std::vector<float> Buffer(size_t(BufferFrames) * 2);
    for (auto _ : State)
    {
        Beat += 2.4 * BufferFrames / OutputRate;
        PushClock(*Queue, Beat, 1.0, 0.35f);
        Generator.OnGenerateAudio(Buffer.data(), int32_t(Buffer.size()));
        benchmark::DoNotOptimize(Buffer.data());
    }
    ReportShare(State);
}
BENCHMARK(BM_ScoreMixerSteadyFullSpeed);

// Play as the game drives it: the time scale glides (0.65 to 0.95 and back every 6 s), so the stems
// move, the cue sounds and glides, and the tempo bank follows the scale with the score subsystem's
// holds (a wish stable for 0.25 s, at most one switch a second) between 108 and 144 BPM.
static void BM_ScoreMixerGlidingScale(benchmark::State& State)
{
    auto Queue = std::make_shared<FRBLScoreQueue>();
    FRBLScoreGenerator Generator(OutputRate, Queue);
    constexpr double BufferSeconds = double(BufferFrames) / OutputRate;
    double Beat = 10.0;
    double Seconds = 0.0;
    int32_t Tempo = RBLScoreTempoIndexAtFullSpeed;
    int32_t Wished = Tempo;
    double WishStable = 0.0;
    double SinceSwitch = 0.0;
    PushBank(*Queue, Bank144(), FreezeBank());
    std::vector<float> Buffer(size_t(BufferFrames) * 2);
    for (auto _ : State)
    {
        const double Scale = 0.8 + 0.15 * std::sin(2.0 * 3.14159265358979323846 * Seconds / 6.0);
        const int32_t Wish = RBLPickTempoIndex(Scale, Tempo);
        WishStable = Wish == Wished ? WishStable + BufferSeconds : 0.0;
        Wished = Wish;
        SinceSwitch += BufferSeconds;
        if (Wish != Tempo && WishStable >= 0.25 && SinceSwitch >= 1.0)
        {
            Tempo = Wish;
            SinceSwitch = 0.0;
            PushBank(*Queue, RBLScoreTempoBpm(Tempo) == 108 ? Bank108() : Bank144());
        }
        Beat += 2.4 * Scale * BufferSeconds;
        Seconds += BufferSeconds;
        PushClock(*Queue, Beat, Scale, 0.35f);
        Generator.OnGenerateAudio(Buffer.data(), int32_t(Buffer.size()));
        benchmark::DoNotOptimize(Buffer.data());
    }
    ReportShare(State);
}
BENCHMARK(BM_ScoreMixerGlidingScale);
