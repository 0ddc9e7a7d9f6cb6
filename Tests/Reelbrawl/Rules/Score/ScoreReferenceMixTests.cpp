/*
 * Drives the score generator and an independent frame-by-frame mixer with the same commands and
 * requires their stereo output to agree within 1e-6. For each buffer the test builds one command
 * from its own clock, applies it to the plain mixer, moves it into the generator's queue and lets
 * both produce 512 frames. The plain mixer keeps two tempo-bank voices for cross-fades, a looping
 * freeze bank for near standstill, and a synthesized cue added on top. Commands set targets and
 * the clock; rendering then moves gains, positions and fades one frame at a time, so a command
 * must be applied before the buffer it governs.
 */
#include "ScoreTestSupport.h"

#include "Score/RBLScoreGenerator.h"
#include "Score/RBLScoreQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{
constexpr double Pi = 3.14159265358979323846;

// The score's mix as a plain loop over frames, written straight from the rules with none of the
// mixer's shortcuts (no blocks, no settled stems, no phasors): the mixer must sound the same.
class FPlainScoreMix
{
public:
    // At 48000 Hz a splice lasts 960 frames. The minimum of 1 keeps the later division by
    // SpliceFrames valid at tiny rates.
    explicit FPlainScoreMix(double InRate) : SR(InRate), SpliceFrames(std::max(1, int32_t(InRate * 0.02))) {}

    void Command(const FRBLScoreCommand& C)
    {
        // The playing voice moves to B with its positions intact, so it carries on unbroken while
        // A starts afresh from the clock. With no earlier bank there is nothing to fade from, so
        // the fade starts finished.
        if (C.TempoBank)
        {
            B = A;
            A.Bank = C.TempoBank;
            A.SpliceCounter = 0;
            A.bHasPosition = false;
            BankFade = B.Bank ? 0.0f : 1.0f;
        }
        if (C.FreezeBank)
        {
            Freeze = C.FreezeBank;
        }
        // Banks are taken before this check, so a command without a usable clock can still deliver
        // them while the clock, targets and cue stay as they were.
        if (!C.bHasClock || !std::isfinite(C.Beat) || !std::isfinite(C.Scale))
        {
            return;
        }
        Beat = std::fmod(C.Beat, 128.0);
        bPaused = C.bPaused;
        Scale = std::clamp(C.Scale, 0.0, 2.0);
        TargetVolume = std::clamp(C.Volume, 0.0f, 1.0f);
        StemTargets = StemGainsAt(Scale);
        // A new stamp means the clock jumped. The last output is held and faded out under the new
        // sound to avoid a click, stem gains restart from zero, and both voices forget their place
        // so that they pick up the new beat directly.
        if (C.JumpStamp != LastJump)
        {
            LastJump = C.JumpStamp;
            Position = Beat;
            A.bHasPosition = false;
            B.bHasPosition = false;
            Held[0] = Last[0];
            Held[1] = Last[1];
            FadeIn = 0.0f;
            StemGains.fill(0.0f);
            StemEntryBeat.fill(-1.0);
        }
        // The gap between 0.22 and 0.24 stops the freeze bank flickering in and out: at 0.23 the
        // earlier state stands, so coming up from 0.15 stays silent until the scale passes 0.24.
        if (bPaused || Scale < 0.22)
        {
            bSilent = true;
        }
        else if (Scale > 0.24)
        {
            bSilent = false;
        }
        CueTargetScale = std::clamp(C.Scale, 0.0, 1.0);
        // The cue grows as play slows and is full from a scale of 0.75 down. A scale of 0.9 with
        // cue volume 0.5 gives 0.1 * 4 * 0.5 = 0.2; a pause, or 0.98 and above, gives none.
        CueTargetGain = (C.bPaused || !(C.Scale > 0.0) || C.Scale >= 0.98)
                            ? 0.0
                            : std::clamp((1.0 - C.Scale) * 4.0, 0.0, 1.0) * std::clamp(double(C.CueVolume), 0.0, 1.0);
        // On a jump the cue's pitch snaps to its target instead of gliding, while its gain rises
        // again from zero. Resetting the phases and the seed makes the cue repeatable from that
        // point.
        if (C.JumpStamp != CueJump)
        {
            CueScale = CueTargetScale;
            CueJump = C.JumpStamp;
            TonePhase = LfoPhase = CueGain = NoiseLow = 0.0;
            NoiseSeed = 0x52424C;
        }
    }

    // Out holds 2 * Frames interleaved samples. The cue is the same in both channels and joins
    // after the mix, so it never enters the level held over a jump.
    void Render(float* Out, int32_t Frames)
    {
        for (int32_t F = 0; F < Frames; ++F)
        {
            float Frame[2];
            MixFrame(Frame);
            const double Cue = NextCue();
            Out[2 * F] = float(Frame[0] + Cue);
            Out[2 * F + 1] = float(Frame[1] + Cue);
        }
        // Voice B is read only while BankFade is below 1, so its bank can be let go here.
        if (BankFade >= 1.0f)
        {
            B.Bank.reset();
        }
    }

private:
    // Old and New are read positions in bank frames; the voice fades from Old to New over one
    // splice, then picks a new pair. A false bHasPosition makes the next read start from the
    // clock.
    struct FVoice
    {
        FRBLScoreBankPtr Bank;
        double Old = 0.0;
        double New = 0.0;
        int32_t SpliceCounter = 0;
        bool bHasPosition = false;
    };

    static std::array<float, 8> StemGainsAt(double InScale)
    {
        static const double Bpm[6] = {36, 48, 72, 108, 144, 288};
        static const float Rows[6][8] = {
            {1, 0.65f, 0, 0, 0, 0, 0, 0},    {1, 0.85f, 0, 0, 0, 0, 0, 0},
            {1, 1, 0, 0.65f, 0, 0.6f, 0, 0}, {1, 1, 0.85f, 0.85f, 0, 0.85f, 0.75f, 0},
            {1, 1, 1, 1, 1, 1, 1, 1},        {1, 1, 1, 1, 1, 1, 1, 1},
        };
        const double BeatsPerMinute = std::clamp(144.0 * InScale, 36.0, 288.0);
        int32_t I = 0;
        // Stopping at 4 keeps row I + 1 inside the table. A scale of 0.6 is 86.4 BPM, which lands
        // between 72 and 108 with T = 0.4, so stem 2 gets 0.85 * 0.4 = 0.34.
        while (I < 4 && BeatsPerMinute > Bpm[I + 1])
        {
            ++I;
        }
        const double T = std::clamp((BeatsPerMinute - Bpm[I]) / (Bpm[I + 1] - Bpm[I]), 0.0, 1.0);
        std::array<float, 8> Gains{};
        for (int32_t K = 0; K < 8; ++K)
        {
            Gains[size_t(K)] = float(Rows[I][K] + (Rows[I + 1][K] - Rows[I][K]) * T);
        }
        return Gains;
    }

    static double Sample(const FRBLScoreBank& Bank, int32_t Stem, int32_t Channel, double At)
    {
        const double Whole = std::floor(At);
        const double Fraction = At - Whole;
        // Adding Frames before the second remainder wraps negative places, which the splice search
        // can reach near the bank's start. At -0.25 the read blends the last frame at 0.25 with
        // frame 0 at 0.75.
        const int64_t I0 = ((int64_t(Whole) % Bank.Frames) + Bank.Frames) % Bank.Frames;
        const int64_t I1 = (I0 + 1) % Bank.Frames;
        const double S0 = Bank.Samples[size_t(I0 * 16 + 2 * Stem + Channel)] / 32768.0;
        const double S1 = Bank.Samples[size_t(I1 * 16 + 2 * Stem + Channel)] / 32768.0;
        return S0 * (1.0 - Fraction) + S1 * Fraction;
    }

    static double SpliceSignal(const FRBLScoreBank& Bank, double At)
    {
        // Stem gains are left out, so the chosen splice does not depend on the current mix.
        return Sample(Bank, 0, 0, At) + Sample(Bank, 1, 0, At) + Sample(Bank, 3, 0, At);
    }

    void FindSpliceOffset(FVoice& V) const
    {
        const FRBLScoreBank& Bank = *V.Bank;
        // The whole bank spans 128 beats, so beat 113 of an 8000-frame bank is frame 7062.5.
        const double Target = std::fmod(Beat, 128.0) * Bank.Frames / 128.0;
        if (!V.bHasPosition)
        {
            V.Old = V.New = Target;
            V.bHasPosition = true;
        }
        else
        {
            // The segment that was fading in becomes the one fading out, continuing from where it
            // had got to, so the sound is continuous across the change.
            V.Old = V.New;
            V.New = Target;
            // Within 0.3% of the bank's tempo the clock's place is used as it is. Scale 0.75 on
            // the 108 bank matches exactly and skips the search; 0.6 is 20% slow and runs it.
            if (std::abs(144.0 * Scale / Bank.Bpm - 1.0) > 0.003)
            {
                // Offsets reach 5 ms each way, and the comparison covers one splice at every 24th
                // output frame. With a 4000 Hz bank and 48000 Hz output that is -20 to 20 in steps
                // of 4, with 40 points spaced 2 bank frames apart.
                const int32_t Reach = Bank.SampleRate / 200;
                const int32_t Points = (SpliceFrames - 1) / 24 + 1;
                const double Spacing = 24.0 * Bank.SampleRate / SR;
                double Best = -1e30;
                int32_t BestOffset = 0;
                for (int32_t O = -Reach; O <= Reach; O += 4)
                {
                    double XY = 0.0, XX = 0.0, YY = 0.0;
                    for (int32_t J = 0; J < Points; ++J)
                    {
                        const double X = SpliceSignal(Bank, V.Old + J * Spacing);
                        const double Y = SpliceSignal(Bank, Target + O + J * Spacing);
                        XY += X * Y;
                        XX += X * X;
                        YY += Y * Y;
                    }
                    // Dividing by both energies compares shape rather than loudness. The small
                    // constants avoid dividing by zero in silence, where every score is then just
                    // the penalty and offset 0 wins.
                    const double Score = XY / std::sqrt((XX + 1e-12) * (YY + 1e-12)) - std::abs(O) * 1e-7;
                    // The strict comparison keeps the earlier, more negative offset when two score
                    // the same.
                    if (Score > Best)
                    {
                        Best = Score;
                        BestOffset = O;
                    }
                }
                V.New = Target + BestOffset;
            }
        }
        V.SpliceCounter = 0;
    }

    void Voice(FVoice& V, double Out[2]) const
    {
        Out[0] = Out[1] = 0.0;
        if (!V.Bank)
        {
            return;
        }
        // Runs on the first read and again after each SpliceFrames frames, pulling the voice back
        // to the clock.
        if (!V.bHasPosition || V.SpliceCounter >= SpliceFrames)
        {
            FindSpliceOffset(V);
        }
        // The weight rises along a half cosine from 0 to 1, reaching 0.5 midway; the two weights
        // sum to 1.
        const double C = 0.5 - 0.5 * std::cos(Pi * V.SpliceCounter / SpliceFrames);
        for (int32_t K = 0; K < 8; ++K)
        {
            if (StemGains[size_t(K)] > 0.00001f)
            {
                for (int32_t Ch = 0; Ch < 2; ++Ch)
                {
                    Out[Ch] += (Sample(*V.Bank, K, Ch, V.Old) * (1.0 - C) + Sample(*V.Bank, K, Ch, V.New) * C) *
                               StemGains[size_t(K)];
                }
            }
        }
        // The step ignores Scale, so pitch stays the same at every speed and the regular splices
        // alone follow the tempo. Positions may run past the bank's end because Sample wraps them.
        const double Step = double(V.Bank->SampleRate) / SR;
        V.Old += Step;
        V.New += Step;
        ++V.SpliceCounter;
    }

    static void Toward(float& Value, float Target, float Rise, float Fall)
    {
        // Moves by at most one step and stops exactly at the target, so gains can reach a true 0,
        // which the stem entry test relies on.
        Value = Target > Value ? std::min(Target, Value + Rise) : std::max(Target, Value - Fall);
    }

    void MixFrame(float Frame[2])
    {
        for (int32_t K = 0; K < 8; ++K)
        {
            float Target = StemTargets[size_t(K)];
            // Stems 5 and 6 may start from silence only on a whole beat. At position 20.3 the
            // entry is set to 21 and the target stays 0 until then; starting exactly on 20 also
            // waits for 21. Once the gain has left 0, or the target is 0, the entry is cleared for
            // next time.
            if ((K == 5 || K == 6) && StemGains[size_t(K)] == 0.0f && Target > 0.0f)
            {
                if (StemEntryBeat[size_t(K)] == -1.0)
                {
                    StemEntryBeat[size_t(K)] = std::floor(Position) + 1.0;
                }
                if (StemEntryBeat[size_t(K)] > Position)
                {
                    Target = 0.0f;
                }
            }
            else
            {
                StemEntryBeat[size_t(K)] = -1.0;
            }
            // A full rise takes 0.35 s and a full fall 0.15 s.
            Toward(StemGains[size_t(K)], Target, float(1.0 / (0.35 * SR)), float(1.0 / (0.15 * SR)));
        }
        const float FreezeStep = float(1.0 / (0.35 * SR));
        Toward(FreezeMix, bSilent ? 1.0f : 0.0f, FreezeStep, FreezeStep);
        // These fades step before they are used, so the first frame after a jump already has
        // FadeIn at 1/960 at 48000 Hz. From end to end the bank fade takes 0.2 s, the jump fade 20
        // ms and the volume 50 ms.
        BankFade = std::min(1.0f, BankFade + float(5.0 / SR));
        FadeIn = std::min(1.0f, FadeIn + float(50.0 / SR));
        Toward(Volume, TargetVolume, float(20.0 / SR), float(20.0 / SR));

        double VA[2], VB[2] = {0.0, 0.0};
        Voice(A, VA);
        if (BankFade < 1.0f)
        {
            Voice(B, VB);
        }

        const double P = std::fmod(Beat, 128.0);
        static const int32_t PhraseMap[16] = {0, 1, 0, 2, 3, 4, 5, 6, 0, 2, 3, 4, 5, 2, 7, 0};
        // Sections follow 8-beat phrases, except that beats 115 to 120 force section 6. Beat 113
        // is phrase 14 and gives section 7, 115 switches to 6, and 120 moves on to phrase 15 and
        // section 0.
        const int32_t Section = (P >= 115.0 && P < 120.0) ? 6 : PhraseMap[int32_t(P / 8.0)];
        for (int32_t K = 0; K < 8; ++K)
        {
            Toward(SectionGains[size_t(K)], K == Section ? 1.0f : 0.0f, float(10.0 / SR), float(10.0 / SR));
        }

        for (int32_t Ch = 0; Ch < 2; ++Ch)
        {
            double FreezeSum = 0.0;
            if (Freeze)
            {
                for (int32_t K = 0; K < 8; ++K)
                {
                    if (SectionGains[size_t(K)] > 0.00001f)
                    {
                        FreezeSum += SectionGains[size_t(K)] * Sample(*Freeze, K, Ch, FreezePosition);
                    }
                }
            }
            const double Tempo = (1.0 - BankFade) * VB[Ch] + BankFade * VA[Ch];
            // Held was taken from finished output that already carries the volume, so it is added
            // outside the Volume factor.
            const double Mixed =
                (Tempo * (1.0 - FreezeMix) + FreezeMix * FreezeSum) * FadeIn * Volume + (1.0 - FadeIn) * Held[Ch];
            Frame[Ch] = float(Mixed);
            Last[Ch] = Frame[Ch];
        }

        if (Freeze)
        {
            // The freeze bank keeps turning while paused or unheard, and jumps do not reset it, so
            // its place depends only on the frames rendered since it arrived.
            FreezePosition = std::fmod(FreezePosition + double(Freeze->SampleRate) / SR, double(Freeze->Frames));
        }
        if (!bPaused)
        {
            // 144 BPM is 2.4 beats per second at scale 1.
            const double Step = Scale * 2.4 / SR;
            Position += Step;
            Beat = std::fmod(Beat + Step, 128.0);
        }
    }

    double NextCue()
    {
        // Smoothing with a time constant of 0.12 s, whatever the output rate.
        const double D = std::exp(-8.333333333333334 / SR);
        CueScale += (CueTargetScale - CueScale) * (1.0 - D);
        CueGain += (CueTargetGain - CueGain) * (1.0 - D);
        // CueScale moves the tone between 90 and 310 Hz and the wobble between 0.65 and 5.65 Hz.
        // Both phases count in turns and wrap to stay below 1.
        TonePhase = TonePhase + (220.0 * CueScale + 90.0) / SR;
        TonePhase -= std::floor(TonePhase);
        LfoPhase = LfoPhase + (5.0 * CueScale + 0.65) / SR;
        LfoPhase -= std::floor(LfoPhase);
        // Unsigned overflow is intended here. The top 24 bits become noise from -1 up to just
        // under 1, which the next step low-passes.
        NoiseSeed = NoiseSeed * 1664525u + 1013904223u;
        const double Noise = double(NoiseSeed >> 8) * std::ldexp(1.0, -23) - 1.0;
        NoiseLow += (Noise - NoiseLow) * 0.025;
        const double L = std::cos(2.0 * Pi * LfoPhase);
        return std::sin(2.0 * Pi * TonePhase) * (0.015 + 0.00375 * L) * CueGain +
               std::sin(4.0 * Pi * TonePhase) * (0.003 + 0.00075 * L) * CueGain +
               (0.005 + 0.00125 * L) * CueGain * NoiseLow;
    }

    double SR;
    int32_t SpliceFrames;
    double Beat = 0.0;
    // Unlike Beat, this never wraps at 128, so a pending stem entry on a later beat is still
    // reached.
    double Position = 0.0;
    double Scale = 0.0;
    double FreezePosition = 0.0;
    // Starting at 0 means a first command stamped 0 would not count as a jump; the test starts its
    // stamps at 1.
    int32_t LastJump = 0;
    bool bPaused = true;
    bool bSilent = true;
    float TargetVolume = 0.7f;
    float Volume = 0.0f;
    float FadeIn = 0.0f;
    // Play begins on the freeze bank and fades to the tempo bank once the scale is high enough.
    float FreezeMix = 1.0f;
    float BankFade = 1.0f;
    std::array<float, 8> StemTargets{};
    std::array<float, 8> StemGains{};
    std::array<float, 8> SectionGains{};
    float Held[2] = {0.0f, 0.0f};
    float Last[2] = {0.0f, 0.0f};
    std::array<double, 8> StemEntryBeat{-1, -1, -1, -1, -1, -1, -1, -1};
    FVoice A;
    FVoice B;
    FRBLScoreBankPtr Freeze;
    double CueTargetScale = 0.0, CueScale = 0.0, CueTargetGain = 0.0, CueGain = 0.0;
    double TonePhase = 0.0, LfoPhase = 0.0, NoiseLow = 0.0;
    uint32_t NoiseSeed = 0x52424C;
    int32_t CueJump = 0;
};

// A tempo bank of Frames frames at Rate, sample by sample from Signal(stem, channel, frame).
FRBLScoreBankPtr MakeFrameBank(int32_t Bpm, int32_t Rate, int32_t Frames, double (*Signal)(int32_t, int32_t, int32_t))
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
            // Slots pair left and right for each stem, the same layout Sample reads. Clamping
            // first keeps the result within 16 bits.
            Bank->Samples[size_t(Frame) * 16 + size_t(Slot)] =
                int16_t(std::lround(std::clamp(Signal(Slot / 2, Slot % 2, Frame), -1.0, 1.0) * 32767.0));
        }
    }
    return Bank;
}

// Every stem a different mixture of tones, so a stem with the wrong gain or a read at the wrong
// place shows. The left channels of stems 0, 1 and 3, which the splice search listens to, repeat
// every 8 frames: offsets 8 frames apart match equally well, and only the penalty on the offset's
// size picks the one nearest the clock.
double StemSignal(int32_t Stem, int32_t Channel, int32_t Frame)
{
    if (Channel == 0 && (Stem == 0 || Stem == 1 || Stem == 3))
    {
        static const double Pattern[8] = {0.1, 0.06, -0.02, -0.09, 0.03, 0.08, -0.05, -0.11};
        // The bank lengths used here are multiples of 8, so the pattern also runs unbroken across
        // the loop point.
        return Pattern[(Frame + Stem) % 8];
    }
    return 0.05 * std::sin(2.0 * Pi * Frame * (Stem + 1.0 + 0.5 * Channel) / 997.0) +
           0.02 * std::sin(2.0 * Pi * Frame * (2.0 * Stem + 3.0) / 131.0);
}

double FreezeSignal(int32_t Stem, int32_t Channel, double Beat)
{
    // Peaks grow from 0.04 for stem 0 to 0.32 for stem 7, so a wrong section shows in the level,
    // and the channel shifts the phase so swapped sides show too.
    return 0.04 * (Stem + 1) * std::sin(2.0 * Pi * 7.0 * Beat + Channel);
}
} // namespace

// A few seconds of play: full speed, then off the bank's tempo (the splice search runs), a new
// bank cross-fading in, the slow stems entering on their beats, the freeze bank taking over near
// standing still with its sections changing at beat 115, a restart and a pause; with the cue on.
TEST(ScoreReferenceMix, TheMixerSoundsAsThePlainRulesSay)
{
    constexpr int32_t Rate = 48000;
    constexpr int32_t BankRate = 4000;
    const FRBLScoreBankPtr Bank144 = MakeFrameBank(144, BankRate, 8000, StemSignal);
    const FRBLScoreBankPtr Bank108 = MakeFrameBank(108, BankRate, 8800, StemSignal);
    const FRBLScoreBankPtr Bank72 = MakeFrameBank(72, BankRate, 9600, StemSignal);
    const FRBLScoreBankPtr FreezeBank = MakeMemoryBank(0, BankRate, FreezeSignal);

    struct FEvent
    {
        double Seconds;
        FRBLScoreBankPtr Tempo;
        double Scale;
        double RestartBeat; // negative: no restart
        bool bPaused;
    };
    // Events must be in time order, since the loop below stops at the first one still to come. A
    // null bank keeps the current one.
    const std::vector<FEvent> Script = {
        {0.0, Bank144, 1.0, -1.0, false},  {0.6, nullptr, 0.9, -1.0, false}, {1.0, Bank108, 0.75, -1.0, false},
        {1.4, nullptr, 0.6, -1.0, false},  {1.8, Bank72, 0.45, -1.0, false}, {2.3, nullptr, 0.15, -1.0, false},
        {2.8, nullptr, 0.23, -1.0, false}, {3.1, nullptr, 0.3, -1.0, false}, {3.4, nullptr, 1.0, 20.0, false},
        {3.8, nullptr, 1.0, -1.0, true},   {4.0, nullptr, 0.5, -1.0, false},
    };

    auto Queue = std::make_shared<FRBLScoreQueue>();
    FRBLScoreGenerator Mixer(Rate, Queue);
    FPlainScoreMix Plain(Rate);
    // The freeze bank is first heard in section 7; by the slowdown at 2.3 s the clock is near beat
    // 117, so section 6 sounds then.
    double Beat = 113.0;
    double Scale = 1.0;
    bool bPaused = false;
    int32_t Jump = 1;
    size_t Next = 0;
    std::vector<float> Got(1024), Want(1024);
    double Largest = 0.0;
    double Loudest = 0.0;
    int64_t FirstBad = -1;
    const int32_t Buffers = int32_t(4.3 * Rate / 512);
    for (int32_t Buffer = 0; Buffer < Buffers; ++Buffer)
    {
        const double Now = Buffer * 512.0 / Rate;
        FRBLScoreCommand Command;
        Command.FreezeBank = Buffer == 0 ? FreezeBank : nullptr;
        while (Next < Script.size() && Script[Next].Seconds <= Now)
        {
            const FEvent& Event = Script[Next++];
            // Falling back to the command's own bank keeps one set by an earlier event in the same
            // buffer.
            Command.TempoBank = Event.Tempo ? Event.Tempo : Command.TempoBank;
            Scale = Event.Scale;
            bPaused = Event.bPaused;
            if (Event.RestartBeat >= 0.0)
            {
                Beat = Event.RestartBeat;
                ++Jump;
            }
        }
        Command.Beat = Beat;
        Command.Scale = Scale;
        Command.bPaused = bPaused;
        Command.Volume = 0.8f;
        Command.CueVolume = 0.5f;
        Command.JumpStamp = Jump;
        Command.bHasClock = true;
        // The plain mixer must take the command first, because the next line moves it away.
        Plain.Command(Command);
        RBLPushScoreCommand(*Queue, std::move(Command));
        Mixer.OnGenerateAudio(Got.data(), 1024);
        Plain.Render(Want.data(), 512);
        for (size_t I = 0; I < Got.size(); ++I)
        {
            const double Difference = std::abs(double(Got[I]) - Want[I]);
            if (Difference > 1e-6 && FirstBad < 0)
            {
                FirstBad = int64_t(Buffer) * 512 + int64_t(I / 2);
            }
            Largest = std::max(Largest, Difference);
            Loudest = std::max(Loudest, double(std::abs(Want[I])));
        }
        if (!bPaused)
        {
            // Advances by the same rule as MixFrame, 0.0256 beats per buffer at full speed, so the
            // next command carries on from where the mixers are and causes no unplanned step.
            Beat = std::fmod(Beat + 2.4 * Scale * 512 / Rate, 128.0);
        }
    }
    // Without this, two silent outputs would agree and pass.
    EXPECT_GT(Loudest, 0.1) << "the score sounded";
    EXPECT_LT(Largest, 1e-6) << "first differing frame " << FirstBad << " (" << FirstBad / double(Rate) << " s)";
}
