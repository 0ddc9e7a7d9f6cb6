#include "Audio/AudioMixer.h"
#include "Audio/SoundStandIn.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

// 64 positional one-shots at different pitches mixed into 48 kHz stereo, one block per
// iteration. "RealTimePercent" is the share of one core the mix needs to keep up with real time
// (goal: under 2).
static void BM_MixSixtyFourPitchedOneShots(benchmark::State& State)
{
    const int32_t Rate = 48000;
    FAudioMixer Mixer(Rate);
    FAudioListener Listener;
    Mixer.SetListener(Listener);

    std::vector<std::shared_ptr<const FSoundWaveData>> Waves;
    const ESoundStandInKind Kinds[] = {ESoundStandInKind::NoiseBurst, ESoundStandInKind::Thump,
                                       ESoundStandInKind::Sweep, ESoundStandInKind::Blip};
    for (int I = 0; I < 4; ++I)
    {
        FSoundStandInDesc Desc;
        Desc.Kind = Kinds[I];
        Desc.Duration = 1.0f;
        Desc.Decay = 1.0f;
        Desc.Seed = uint32_t(I + 1);
        Waves.push_back(FSoundStandIn::Generate(Desc, 44100)); // another rate than the output's
    }
    const int32_t Voices = int32_t(State.range(0));
    for (int32_t I = 0; I < Voices; ++I)
    {
        FAudioVoiceParams P;
        P.Wave = Waves[size_t(I) % Waves.size()];
        P.Pitch = 0.5f + 1.4f * float(I) / float(Voices); // 0.5 .. 1.9, as slow motion and shells use
        P.Volume = 0.2f;
        P.bLooping = true; // keeps all of them sounding for the whole run
        P.bSpatialize = true;
        P.Location = FVector(300.0 + 40.0 * I, -800.0 + 25.0 * I, 50.0);
        Mixer.PlayVoice(P);
    }
    std::vector<float> Out(size_t(FAudioMixer::BlockFrames) * 2);
    Mixer.Render(Out.data(), FAudioMixer::BlockFrames); // takes the start commands
    const auto Start = std::chrono::steady_clock::now();
    for (auto _ : State)
    {
        Mixer.Render(Out.data(), FAudioMixer::BlockFrames);
        benchmark::DoNotOptimize(Out.data());
        benchmark::ClobberMemory();
    }
    const double Elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    const double AudioSeconds = double(State.iterations()) * FAudioMixer::BlockFrames / Rate;
    State.counters["RealTimePercent"] = 100.0 * Elapsed / AudioSeconds;
    State.counters["Voices"] = double(Mixer.GetPlayingVoiceCount());
}
BENCHMARK(BM_MixSixtyFourPitchedOneShots)->Arg(64)->Unit(benchmark::kMicrosecond);
