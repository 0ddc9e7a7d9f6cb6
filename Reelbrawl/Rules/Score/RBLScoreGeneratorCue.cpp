#include "Score/RBLScoreGeneratorDetail.h"

#include "Score/RBLScoreTempo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>

// The time-speed cue: a quiet tone whose pitch and loudness tell how slow time runs.

using namespace RBLScoreDetail;

namespace
{
// cos and sin of two small angles (below 0.5 rad) by their series, exact to double precision.
[[gnu::always_inline]] inline void SmallAngles(FDouble2 Angle, FDouble2& OutCos, FDouble2& OutSin)
{
    const FDouble2 A2 = Angle * Angle;
    OutCos = 1.0 - A2 / 2.0 * (1.0 - A2 / 12.0 * (1.0 - A2 / 30.0 * (1.0 - A2 / 56.0 * (1.0 - A2 / 90.0))));
    OutSin = Angle * (1.0 - A2 / 6.0 * (1.0 - A2 / 20.0 * (1.0 - A2 / 42.0 * (1.0 - A2 / 72.0 * (1.0 - A2 / 110.0)))));
}
} // namespace

void FRBLScoreGenerator::ResyncCuePhasors()
{
    PhasorCos[0] = std::cos(TwoPi * TonePhase);
    PhasorSin[0] = std::sin(TwoPi * TonePhase);
    PhasorCos[1] = std::cos(TwoPi * LfoPhase);
    FramesSinceResync = 0;
}

namespace
{
// The phase steps of the tone and the tremolo at a cue scale, in cycles per frame. Both are far
// below a cycle, so a phase's fraction is one subtraction.
[[gnu::always_inline]] inline FDouble2 CueSteps(double Scale, double SampleRate)
{
    return (FDouble2{220.0, 5.0} * Scale + FDouble2{90.0, 0.65}) / SampleRate;
}
} // namespace

void FRBLScoreGenerator::SetCueRotation()
{
    RotationScale = CueScale;
    const FDouble2 Steps = CueSteps(CueScale, SampleRate);
    FDouble2 Cos;
    FDouble2 Sin;
    SmallAngles(TwoPi * Steps, Cos, Sin);
    Store(PhaseSteps, Steps);
    Store(RotationCos, Cos);
    Store(RotationSin, Sin);
}

void FRBLScoreGenerator::AddCue(float* Out, int32_t Frames)
{
    // The steps change only while the cue's scale glides; a settled cue skips the smoothing.
    if (CueScale != RotationScale)
    {
        SetCueRotation();
    }
    // The state in locals for the loops (Out may not hold it, but the compiler cannot know).
    double Scale = CueScale;
    double Gain = CueGain;
    const double TargetScale = CueTargetScale;
    const double TargetGain = CueTargetGain;
    uint32_t Seed = NoiseSeed;
    double Low = NoiseLow;
    int32_t SinceResync = FramesSinceResync;
    bool bGliding = Scale != TargetScale || Gain != TargetGain;
    const FDouble2 One = {1.0, 1.0};
    // Tone, then tremolo, in two lanes.
    FDouble2 Phase = {TonePhase, LfoPhase};
    FDouble2 Steps = Load<FDouble2>(PhaseSteps);
    FDouble2 RotCos = Load<FDouble2>(RotationCos);
    FDouble2 RotSin = Load<FDouble2>(RotationSin);
    FDouble2 Cos = Load<FDouble2>(PhasorCos);
    FDouble2 Sin = Load<FDouble2>(PhasorSin);
    FBlock& B = *Block;
    for (int32_t Done = 0; Done < Frames; Done += FBlock::Frames)
    {
        const int32_t Count = std::min(Frames - Done, FBlock::Frames);
        const bool bGlides = bGliding;
        if (bGlides)
        {
            // While the cue glides: its scale and gain frame by frame, then each frame's steps and
            // rotations (a function of the scale alone, so they are taken where they are used: on
            // every frame the scale moved, and for the rotations only where the cue sounds).
            for (int32_t Frame = 0; Frame < Count; ++Frame)
            {
                if (bGliding)
                {
                    Scale += (TargetScale - Scale) * CueSmoothing;
                    Gain += (TargetGain - Gain) * CueSmoothing;
                    // Settle exactly once far below hearing, so a decayed cue adds zero (and never
                    // denormals).
                    if (std::abs(TargetScale - Scale) < 1e-12)
                    {
                        Scale = TargetScale;
                    }
                    if (std::abs(TargetGain - Gain) < 1e-12)
                    {
                        Gain = TargetGain;
                    }
                    bGliding = Scale != TargetScale || Gain != TargetGain;
                }
                B.CueScale[Frame] = Scale;
                B.CueGain[Frame] = Gain;
            }
            double StepScale = RotationScale;
            double RotScale = RotationScale;
            for (int32_t Frame = 0; Frame < Count; ++Frame)
            {
                const double At = B.CueScale[Frame];
                if (At != StepScale)
                {
                    StepScale = At;
                    Steps = CueSteps(At, SampleRate);
                }
                if (At != RotScale && B.CueGain[Frame] != 0.0)
                {
                    RotScale = At;
                    SmallAngles(TwoPi * Steps, RotCos, RotSin);
                }
                B.CueSteps[Frame] = Steps;
                B.CueRotCos[Frame] = RotCos;
                B.CueRotSin[Frame] = RotSin;
            }
            if (RotScale != StepScale)
            {
                SmallAngles(TwoPi * Steps, RotCos, RotSin);
            }
            RotationScale = StepScale;
        }
        // The cue itself, frame by frame (from the block's values while it glides; a loop of its
        // own for each case).
        auto Render = [&](auto bFromBlock)
        {
            float* Samples = Out + 2 * size_t(Done);
            for (int32_t Frame = 0; Frame < Count; ++Frame)
            {
                const FDouble2 FrameSteps = bFromBlock ? B.CueSteps[Frame] : Steps;
                const double FrameGain = bFromBlock ? B.CueGain[Frame] : Gain;
                // Less a whole cycle once past it (less 0 leaves a phase as it is).
                Phase += FrameSteps;
                Phase -= (FDouble2)((FInt2)(Phase >= One) & (FInt2)One);
                Seed = Seed * 1664525u + 1013904223u;
                const double Noise = double(Seed >> 8) * (1.0 / 8388608.0) - 1.0;
                Low += (Noise - Low) * 0.025;

                // A silent cue needs no sines; they are taken afresh from the phases when it sounds
                // again.
                if (FrameGain == 0.0)
                {
                    SinceResync = 4096;
                    continue;
                }

                // sin and cos of 2 pi TonePhase and cos of 2 pi LfoPhase, stepped by rotation and
                // taken afresh from the phases every few thousand frames (so they never drift), or
                // always when a step of half a radian or more is too coarse to rotate by.
                if (++SinceResync >= 4096 || !(TwoPi * FrameSteps[0] < 0.5))
                {
                    SinceResync = 0;
                    Cos = FDouble2{std::cos(TwoPi * Phase[0]), std::cos(TwoPi * Phase[1])};
                    Sin = FDouble2{std::sin(TwoPi * Phase[0]), std::sin(TwoPi * Phase[1])};
                }
                else
                {
                    const FDouble2 FrameCos = bFromBlock ? B.CueRotCos[Frame] : RotCos;
                    const FDouble2 FrameSin = bFromBlock ? B.CueRotSin[Frame] : RotSin;
                    const FDouble2 NextCos = Cos * FrameCos - Sin * FrameSin;
                    Sin = Sin * FrameCos + Cos * FrameSin;
                    Cos = NextCos;
                }
                // The tone and its octave (sin(4 pi TonePhase)) in two lanes, each with its tremolo,
                // then the noise.
                const double ToneSin = Sin[0];
                const double L = Cos[1];
                const FDouble2 Tones = FDouble2{ToneSin, 2.0 * ToneSin * Cos[0]} *
                                       (FDouble2{0.015, 0.003} + FDouble2{0.00375, 0.00075} * L) * FrameGain;
                const double X = (Tones[0] + Tones[1]) + (0.005 + 0.00125 * L) * FrameGain * Low;
                const FDouble2 Sample = __builtin_convertvector(Load<FFloat2>(Samples + 2 * Frame), FDouble2) + X;
                Store(Samples + 2 * Frame, __builtin_convertvector(Sample, FFloat2));
            }
        };
        if (bGlides)
        {
            Render(std::true_type{});
        }
        else
        {
            Render(std::false_type{});
        }
    }
    CueScale = Scale;
    CueGain = Gain;
    Store(PhaseSteps, Steps);
    Store(RotationCos, RotCos);
    Store(RotationSin, RotSin);
    NoiseSeed = Seed;
    NoiseLow = Low;
    FramesSinceResync = SinceResync;
    TonePhase = Phase[0];
    LfoPhase = Phase[1];
    Store(PhasorCos, Cos);
    Store(PhasorSin, Sin);
}
