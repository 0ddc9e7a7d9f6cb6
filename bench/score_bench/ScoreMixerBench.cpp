// The score mixer's cost per 512-frame buffer at 48 kHz, as a share of real time on one core
// (RealTimeShare: seconds of CPU per second of audio; the goal is under 0.01).

#include "Score/RBLScoreBank.h"
#include "Score/RBLScoreGenerator.h"
#include "Score/RBLScoreQueue.h"

#include <benchmark/benchmark.h>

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
