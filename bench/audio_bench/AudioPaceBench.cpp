#include "Audio/AudioDevice.h"
#include "Audio/SoundStandIn.h"

#include <benchmark/benchmark.h>

// One fixed-step frame of a headless run on the null device: the frame's 533 or 534 sample frames
// rendered on the audio thread while the game thread waits, with Arg(0) looping voices. Measures
// what the wait adds to a frame (goal: well under a millisecond with 16 voices, so a headless run
// stays many times faster than real time).
static void BM_NullDevicePacedFrame(benchmark::State& State)
{
    auto Device = FAudioDevice::Create(EAudioDeviceKind::Null);
    FAudioMixer& Mixer = Device->GetMixer();
    FSoundStandInDesc Desc;
    Desc.Kind = ESoundStandInKind::NoiseBurst;
    Desc.Duration = 1.0f;
    const auto Wave = FSoundStandIn::Generate(Desc, 48000);
    for (int64_t I = 0; I < State.range(0); ++I)
    {
        FAudioVoiceParams P;
        P.Wave = Wave;
        P.bLooping = true;
        P.Volume = 0.1f;
        Mixer.PlayVoice(P);
    }
    Device->AdvanceFrame(true, 1.0 / 90.0);
    for (auto _ : State)
    {
        Mixer.Update();
        Device->AdvanceFrame(true, 1.0 / 90.0);
    }
}
BENCHMARK(BM_NullDevicePacedFrame)->Arg(0)->Arg(16)->Unit(benchmark::kMicrosecond);
