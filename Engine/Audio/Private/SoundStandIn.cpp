/*
 * Synthesises short mono sounds from a description. Generate first forces the parameters into
 * usable ranges, then builds each sample from seeded noise, a running oscillator phase or both,
 * and shapes it with an envelope and edge fades. A last pass over the finished buffer sets its
 * peak. The noise depends on the seed alone, so a description gives the same noise each time.
 */
#include "Audio/SoundStandIn.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double TwoPi = 6.283185307179586;

float SafeHz(float Hz, int32_t SampleRate)
{
    if (!std::isfinite(Hz))
    {
        return 440.0f;
    }
    // The upper bound stays below half the sample rate, above which a tone would alias. Rates
    // start at 8000, so it is at least 3600 and never falls under the lower bound.
    return std::clamp(Hz, 10.0f, 0.45f * float(SampleRate));
}

float SafeValue(float Value, float Lo, float Hi, float Fallback)
{
    // std::clamp would let a NaN through, hence the finite test before it.
    return std::isfinite(Value) ? std::clamp(Value, Lo, Hi) : Fallback;
}
} // namespace

std::shared_ptr<FSoundWaveData> FSoundStandIn::Generate(const FSoundStandInDesc& Desc, int32_t SampleRate)
{
    SampleRate = std::clamp(SampleRate, 8000, 192000);
    const double Duration = SafeValue(Desc.Duration, 0.005f, 10.0f, 0.2f);
    const double Decay = SafeValue(Desc.Decay, 0.0f, 1000.0f, 12.0f);
    const double Brightness = SafeValue(Desc.Brightness, 0.0f, 1.0f, 0.5f);
    const double Volume = SafeValue(Desc.Volume, 0.0f, 1.0f, 0.7f);
    const double StartHz = SafeHz(Desc.StartHz, SampleRate);
    const double EndHz = SafeHz(Desc.EndHz, SampleRate);

    auto Wave = std::make_shared<FSoundWaveData>();
    Wave->SampleRate = SampleRate;
    Wave->NumChannels = 1;
    const int32_t Frames = std::max(1, int32_t(Duration * SampleRate));
    Wave->Samples.resize(size_t(Frames));

    uint32_t Noise = Desc.Seed * 747796405u + 2891336453u;
    auto NextNoise = [&Noise]()
    {
        Noise = Noise * 1664525u + 1013904223u;
        // The top 24 bits fit a float exactly; 0..16777215 maps to -1 up to just under 1.
        return float(Noise >> 8) * (1.0f / 8388608.0f) - 1.0f;
    };
    // One-pole low-pass coefficient from the brightness: 1 passes everything.
    const double LowPass = 0.02 + 0.98 * Brightness * Brightness;
    double Filtered = 0.0;
    double Phase = 0.0;
    // A 2 ms attack keeps every stand-in free of a click at its start (the Click kind excepted).
    const double Attack = 0.002 * SampleRate;
    // At most half the sound: one of 5 ms fades over its last 2.5 ms instead of the full 10.
    const double Release = std::min(0.01 * SampleRate, Frames * 0.5);

    for (int32_t F = 0; F < Frames; ++F)
    {
        const double T = double(F) / SampleRate;
        const double U = double(F) / Frames; // 0..1 through the sound
        const double Env = std::exp(-Decay * T);
        double Edge = 1.0;
        if (Desc.Kind != ESoundStandInKind::Click && F < Attack)
        {
            Edge = F / Attack;
        }
        if (Frames - F < Release)
        {
            Edge = std::min(Edge, (Frames - F) / Release);
        }
        double V = 0.0;
        switch (Desc.Kind)
        {
        case ESoundStandInKind::NoiseBurst:
            Filtered += (NextNoise() - Filtered) * LowPass;
            V = Filtered * Env;
            break;
        case ESoundStandInKind::Thump:
        {
            // The pitch drops quickly towards EndHz: after 0.1 s about 5% of the gap is left.
            const double Hz = EndHz + (StartHz - EndHz) * std::exp(-30.0 * T);
            // Adding up phase per sample keeps the waveform continuous while Hz changes; computing
            // it from Hz * T would make it jump.
            Phase += Hz / SampleRate;
            V = std::sin(TwoPi * Phase) * Env;
            break;
        }
        case ESoundStandInKind::Sweep:
        {
            // Equal times give equal pitch ratios: from 400 to 100 Hz the midpoint is 200 Hz, not
            // 250.
            const double Hz = StartHz * std::pow(EndHz / StartHz, U);
            Phase += Hz / SampleRate;
            Filtered += (NextNoise() - Filtered) * LowPass;
            V = (0.6 * std::sin(TwoPi * Phase) + 0.4 * Filtered) * std::sin(3.141592653589793 * U);
            break;
        }
        case ESoundStandInKind::Click:
            // A decay of at least 400 makes the click fall to about a third within 2.5 ms,
            // whatever the description asks.
            V = NextNoise() * std::exp(-std::max(Decay, 400.0) * T);
            break;
        case ESoundStandInKind::Blip:
            Phase += StartHz / SampleRate;
            V = std::sin(TwoPi * Phase) * Env;
            break;
        }
        // Only the fraction matters to the sine, and dropping whole turns keeps the phase small
        // and precise.
        Phase -= std::floor(Phase);
        Wave->Samples[size_t(F)] = float(V * Edge);
    }

    // Normalise to the asked peak so every kind comes out at a predictable level.
    float Peak = 0.0f;
    for (float S : Wave->Samples)
    {
        Peak = std::max(Peak, std::fabs(S));
    }
    // A practically silent buffer is left as it is, since dividing by its peak would blow up or
    // amplify residue.
    if (Peak > 1e-6f)
    {
        const float Scale = float(Volume) / Peak;
        for (float& S : Wave->Samples)
        {
            S *= Scale;
        }
    }
    return Wave;
}
