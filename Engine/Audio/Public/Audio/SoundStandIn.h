#pragma once

#include "Audio/SoundWaveData.h"

#include <cstdint>
#include <memory>

// Synthesised stand-ins for sounds the game names but we do not have: short, plain and honest
// (noise bursts for shots and breaks, thumps for blows, sweeps for whooshes, clicks for mechanisms,
// blips for interface cues). The same description always gives the same samples.
enum class ESoundStandInKind : uint8_t
{
    NoiseBurst, // white noise, low-passed by Brightness, decaying
    Thump,      // a sine falling from StartHz to EndHz, decaying fast
    Sweep,      // a sine gliding from StartHz to EndHz with a soft start and end, mixed with noise
    Click,      // a few milliseconds of bright noise
    Blip,       // a short tone at StartHz
};

struct FSoundStandInDesc
{
    ESoundStandInKind Kind = ESoundStandInKind::Blip;
    float Duration = 0.2f; // seconds, clamped to 0.005..10
    float StartHz = 440.0f;
    float EndHz = 220.0f;
    float Decay = 12.0f;     // exponential decay rate, 1/s
    float Brightness = 0.5f; // 0 dull .. 1 bright (noise kinds)
    float Volume = 0.7f;     // peak level, 0..1
    uint32_t Seed = 1;
};

struct FSoundStandIn
{
    // A mono wave at SampleRate; never null.
    static std::shared_ptr<FSoundWaveData> Generate(const FSoundStandInDesc& Desc, int32_t SampleRate = 48000);
};
