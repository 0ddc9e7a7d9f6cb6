#include "Score/RBLScoreGenerator.h"

#include "Score/RBLScoreTempo.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
constexpr double SampleScale = 1.0 / 32768.0;
constexpr float SilentGain = 0.00001f;
constexpr int32_t FrameStride = RBLScoreStems * RBLScoreChannels;

// The freeze section of each 8-beat phrase of the piece.
constexpr int32_t PhraseMap[16] = {0, 1, 0, 2, 3, 4, 5, 6, 0, 2, 3, 4, 5, 2, 7, 0};

double WrapBeat(double Value)
{
    return Value - 128.0 * std::floor(Value / 128.0);
}

// Into 0..Frames (Frames > 0).
double WrapFrames(double Value, int32_t Frames)
{
    if (Value >= 0.0 && Value < Frames)
    {
        return Value;
    }
    const double Wrapped = Value - double(Frames) * std::floor(Value / double(Frames));
    return Wrapped < double(Frames) ? Wrapped : 0.0;
}

// A value clamped to Low..High; a value that is not a number gives Low.
template <typename T> T ClampOrLow(T Value, T Low, T High)
{
    return Value >= Low ? std::min(Value, High) : Low;
}

float MoveToward(float Value, float Target, float RiseStep, float FallStep)
{
    if (Value < Target)
    {
        return std::min(Value + RiseStep, Target);
    }
    if (Value > Target)
    {
        return std::max(Value - FallStep, Target);
    }
    return Value;
}

// The two frames around a bank position and the weight of the second.
struct FFramePair
{
    const int16_t* First;
    const int16_t* Second;
    double Fraction;
};

// Position must lie in 0..Frames.
FFramePair FramesAt(const FRBLScoreBank& Bank, double Position)
{
    int32_t Index = static_cast<int32_t>(Position);
    Index = std::clamp(Index, 0, Bank.Frames - 1);
    const int32_t Next = Index + 1 < Bank.Frames ? Index + 1 : 0;
    const int16_t* Data = Bank.Samples.data();
    return {Data + size_t(Index) * FrameStride, Data + size_t(Next) * FrameStride, Position - double(Index)};
}

double Interpolate(const FFramePair& Pair, int32_t Slot)
{
    const double A = Pair.First[Slot];
    const double B = Pair.Second[Slot];
    return (A + (B - A) * Pair.Fraction) * SampleScale;
}

bool IsUsable(const FRBLScoreBankPtr& Bank)
{
    return Bank && Bank->Frames > 0 && Bank->SampleRate > 0 &&
           Bank->Samples.size() >= size_t(Bank->Frames) * FrameStride;
}
} // namespace

FRBLScoreGenerator::FRBLScoreGenerator(int32_t InSampleRate, std::shared_ptr<FRBLScoreQueue> InQueue)
    : SampleRate(InSampleRate > 0 ? double(InSampleRate) : 48000.0), Queue(std::move(InQueue))
{
    SpliceFrames = std::max(1, static_cast<int32_t>(SampleRate * 0.02));
    StemRiseStep = static_cast<float>(1.0 / (0.35 * SampleRate));
    StemFallStep = static_cast<float>(1.0 / (0.15 * SampleRate));
    FreezeStep = static_cast<float>(1.0 / (0.35 * SampleRate));
    BankFadeStep = static_cast<float>(5.0 / SampleRate);
    FadeInStep = static_cast<float>(50.0 / SampleRate);
    VolumeStep = static_cast<float>(20.0 / SampleRate);
    SectionStep = static_cast<float>(10.0 / SampleRate);
    CueSmoothing = 1.0 - std::exp(-8.333333333333334 / SampleRate);
}

FRBLScoreGenerator::~FRBLScoreGenerator() = default;

int32_t FRBLScoreGenerator::OnGenerateAudio(float* Out, int32_t NumSamples)
{
    if (!Out || NumSamples <= 0)
    {
        return 0;
    }
    if (Queue)
    {
        FRBLScoreCommand Command;
        while (Queue->Pop(Command))
        {
            ApplyQueuedCommand(Command);
            Command = FRBLScoreCommand();
        }
    }

    const int32_t Frames = NumSamples / 2;
    RenderScore(Out, Frames);
    AddCue(Out, Frames);
    for (int32_t I = Frames * 2; I < NumSamples; ++I)
    {
        Out[I] = 0.0f;
    }

    if (Queue)
    {
        float Peak = 0.0f;
        for (int32_t I = 0; I < NumSamples; ++I)
        {
            Peak = std::max(Peak, std::abs(Out[I]));
        }
        Queue->Peak.store(Peak, std::memory_order_relaxed);
        Queue->FreezeMix.store(FreezeMixNow, std::memory_order_relaxed);
        Queue->FramesRendered.fetch_add(Frames, std::memory_order_relaxed);
    }
    return NumSamples;
}

void FRBLScoreGenerator::ApplyQueuedCommand(FRBLScoreCommand& Command)
{
    if (IsUsable(Command.TempoBank))
    {
        VoiceB = VoiceA;
        VoiceA.Bank = std::move(Command.TempoBank);
        VoiceA.SpliceCounter = 0;
        VoiceA.bHasPosition = false;
        BankFade = VoiceB.Bank ? 0.0f : 1.0f;
    }
    if (IsUsable(Command.FreezeBank))
    {
        Freeze = std::move(Command.FreezeBank);
    }
    if (!Command.bHasClock || !std::isfinite(Command.Beat) || !std::isfinite(Command.Scale))
    {
        return;
    }
    ApplyCommand(Command.Beat, Command.Scale, Command.bPaused, Command.Volume, Command.JumpStamp);

    CueTargetScale = std::clamp(Command.Scale, 0.0, 1.0);
    if (Command.bPaused || !(Command.Scale > 0.0) || Command.Scale >= 0.98)
    {
        CueTargetGain = 0.0;
    }
    else
    {
        CueTargetGain =
            std::clamp((1.0 - Command.Scale) * 4.0, 0.0, 1.0) * double(ClampOrLow(Command.CueVolume, 0.0f, 1.0f));
    }
    if (Command.JumpStamp != CueJump)
    {
        CueScale = CueTargetScale;
        CueJump = Command.JumpStamp;
        TonePhase = 0.0;
        LfoPhase = 0.0;
        CueGain = 0.0;
        NoiseLow = 0.0;
        NoiseSeed = NoiseSeedStart;
    }
}

void FRBLScoreGenerator::ApplyCommand(double InBeat, double InScale, bool bInPaused, float Volume, int32_t Jump)
{
    if (!std::isfinite(InBeat) || !std::isfinite(InScale))
    {
        return;
    }
    Beat = WrapBeat(InBeat);
    bPaused = bInPaused;
    Scale = std::clamp(InScale, 0.0, 2.0);
    TargetVolume = ClampOrLow(Volume, 0.0f, 1.0f);
    StemTargets = RBLStemGainsForScale(Scale);

    if (Jump != LastJump)
    {
        LastJump = Jump;
        Position = Beat;
        VoiceA.bHasPosition = false;
        VoiceB.bHasPosition = false;
        HeldFrame[0] = LastFrame[0];
        HeldFrame[1] = LastFrame[1];
        FadeIn = 0.0f;
        StemGains.fill(0.0f);
        StemEntryBeat.fill(-1.0);
    }

    if (bPaused || Scale < 0.22)
    {
        bSilent = true;
    }
    else if (Scale > 0.24)
    {
        bSilent = false;
    }
}

int32_t FRBLScoreGenerator::GetSectionAtBeat(double InBeat)
{
    const double P = WrapBeat(InBeat);
    if (P >= 115.0 && P < 120.0)
    {
        return 6;
    }
    return PhraseMap[std::clamp(static_cast<int32_t>(P / 8.0), 0, 15)];
}

void FRBLScoreGenerator::RenderScore(float* Out, int32_t Frames)
{
    const bool bHasFreeze = Freeze != nullptr;
    const double FreezeAdvance = bHasFreeze ? double(Freeze->SampleRate) / SampleRate : 0.0;
    for (int32_t Frame = 0; Frame < Frames; ++Frame)
    {
        // 1. Stem gains; stems 5 and 6 rise from silence only on a whole beat.
        for (int32_t K = 0; K < RBLScoreStems; ++K)
        {
            float Target = StemTargets[K];
            if ((K == 5 || K == 6) && StemGains[K] == 0.0f && Target > 0.0f)
            {
                if (StemEntryBeat[K] == -1.0)
                {
                    StemEntryBeat[K] = std::floor(Position) + 1.0;
                }
                if (StemEntryBeat[K] > Position)
                {
                    Target = 0.0f;
                }
            }
            else
            {
                StemEntryBeat[K] = -1.0;
            }
            StemGains[K] = MoveToward(StemGains[K], Target, StemRiseStep, StemFallStep);
        }

        // 2, 3. Freeze mix, bank cross-fade, jump fade-in and volume.
        FreezeMixNow = MoveToward(FreezeMixNow, bSilent ? 1.0f : 0.0f, FreezeStep, FreezeStep);
        BankFade = std::min(BankFade + BankFadeStep, 1.0f);
        FadeIn = std::min(FadeIn + FadeInStep, 1.0f);
        CurrentVolume = MoveToward(CurrentVolume, TargetVolume, VolumeStep, VolumeStep);

        // 4. The two voices.
        double A[2] = {0.0, 0.0};
        double B[2] = {0.0, 0.0};
        UpdateVoice(VoiceA, A);
        if (BankFade < 1.0f)
        {
            UpdateVoice(VoiceB, B);
        }

        // 5. Freeze sections follow the phrase map.
        const int32_t Section = GetSectionAtBeat(Beat);
        for (int32_t K = 0; K < RBLScoreStems; ++K)
        {
            SectionGains[K] = MoveToward(SectionGains[K], K == Section ? 1.0f : 0.0f, SectionStep, SectionStep);
        }

        // 6. Mix.
        double FreezeOut[2] = {0.0, 0.0};
        if (bHasFreeze)
        {
            const FFramePair Pair = FramesAt(*Freeze, WrapFrames(FreezePosition, Freeze->Frames));
            for (int32_t K = 0; K < RBLScoreStems; ++K)
            {
                if (SectionGains[K] > SilentGain)
                {
                    FreezeOut[0] += double(SectionGains[K]) * Interpolate(Pair, 2 * K);
                    FreezeOut[1] += double(SectionGains[K]) * Interpolate(Pair, 2 * K + 1);
                }
            }
        }
        const double Fade = BankFade;
        const double FreezeMix = FreezeMixNow;
        const double In = FadeIn;
        const double Volume = CurrentVolume;
        for (int32_t C = 0; C < 2; ++C)
        {
            const double Tempo = (1.0 - Fade) * B[C] + Fade * A[C];
            const double Mixed = (Tempo * (1.0 - FreezeMix) + FreezeMix * FreezeOut[C]) * In * Volume +
                                 (1.0 - In) * double(HeldFrame[C]);
            Out[2 * Frame + C] = static_cast<float>(Mixed);
            LastFrame[C] = static_cast<float>(Mixed);
        }

        // 7, 8. Freeze read position and the clock.
        if (bHasFreeze)
        {
            FreezePosition = WrapFrames(FreezePosition + FreezeAdvance, Freeze->Frames);
        }
        if (!bPaused)
        {
            const double Step = Scale * 2.4 / SampleRate;
            Position += Step;
            Beat = WrapBeat(Beat + Step);
        }
    }
    if (BankFade >= 1.0f)
    {
        VoiceB.Bank.reset();
    }
}

void FRBLScoreGenerator::UpdateVoice(FRBLScoreVoice& Voice, double OutPair[2])
{
    if (!Voice.Bank)
    {
        return;
    }
    if (!Voice.bHasPosition || Voice.SpliceCounter >= SpliceFrames)
    {
        FindSpliceOffset(Voice);
    }
    const FRBLScoreBank& Bank = *Voice.Bank;
    const double C = 0.5 - 0.5 * std::cos(3.14159265358979323846 * double(Voice.SpliceCounter) / double(SpliceFrames));
    const FFramePair Old = FramesAt(Bank, Voice.OldPosition);
    const FFramePair New = FramesAt(Bank, Voice.NewPosition);
    for (int32_t K = 0; K < RBLScoreStems; ++K)
    {
        const float Gain = StemGains[K];
        if (Gain > SilentGain)
        {
            for (int32_t Channel = 0; Channel < 2; ++Channel)
            {
                const int32_t Slot = 2 * K + Channel;
                OutPair[Channel] += (Interpolate(Old, Slot) * (1.0 - C) + Interpolate(New, Slot) * C) * double(Gain);
            }
        }
    }
    const double Advance = double(Bank.SampleRate) / SampleRate;
    Voice.OldPosition = WrapFrames(Voice.OldPosition + Advance, Bank.Frames);
    Voice.NewPosition = WrapFrames(Voice.NewPosition + Advance, Bank.Frames);
    ++Voice.SpliceCounter;
}

double FRBLScoreGenerator::SpliceSignal(const FRBLScoreBank& Bank, double InPosition)
{
    const FFramePair Pair = FramesAt(Bank, WrapFrames(InPosition, Bank.Frames));
    return Interpolate(Pair, 0) + Interpolate(Pair, 2) + Interpolate(Pair, 6);
}

void FRBLScoreGenerator::FindSpliceOffset(FRBLScoreVoice& Voice)
{
    const FRBLScoreBank& Bank = *Voice.Bank;
    const double Anchor = WrapFrames(WrapBeat(Beat) * double(Bank.Frames) / 128.0, Bank.Frames);
    if (!Voice.bHasPosition)
    {
        Voice.OldPosition = Anchor;
        Voice.NewPosition = Anchor;
        Voice.bHasPosition = true;
        Voice.SpliceCounter = 0;
        return;
    }
    Voice.OldPosition = Voice.NewPosition;
    Voice.NewPosition = Anchor;
    if (Bank.Bpm > 0 && std::abs(144.0 * Scale / double(Bank.Bpm) - 1.0) > 0.003)
    {
        const int32_t Reach = Bank.SampleRate / 200;
        const int32_t Points = (SpliceFrames - 1) / 24 + 1;
        const double Spacing = 24.0 * double(Bank.SampleRate) / SampleRate;
        // The running signal does not depend on the offset.
        constexpr int32_t MaxPoints = 64;
        double X[MaxPoints];
        const int32_t Used = std::min(Points, MaxPoints);
        double SumXX = 0.0;
        for (int32_t J = 0; J < Used; ++J)
        {
            X[J] = SpliceSignal(Bank, Voice.OldPosition + J * Spacing);
            SumXX += X[J] * X[J];
        }
        double BestScore = -1e30;
        int32_t BestOffset = 0;
        for (int32_t Offset = -Reach; Offset <= Reach; Offset += 4)
        {
            double SumXY = 0.0;
            double SumYY = 0.0;
            for (int32_t J = 0; J < Used; ++J)
            {
                const double Y = SpliceSignal(Bank, Anchor + Offset + J * Spacing);
                SumXY += X[J] * Y;
                SumYY += Y * Y;
            }
            const double Score = SumXY / std::sqrt((SumXX + 1e-12) * (SumYY + 1e-12)) - std::abs(Offset) * 1e-7;
            if (Score > BestScore)
            {
                BestScore = Score;
                BestOffset = Offset;
            }
        }
        Voice.NewPosition = WrapFrames(Anchor + BestOffset, Bank.Frames);
    }
    Voice.SpliceCounter = 0;
}

void FRBLScoreGenerator::AddCue(float* Out, int32_t Frames)
{
    constexpr double TwoPi = 6.283185307179586476925;
    for (int32_t Frame = 0; Frame < Frames; ++Frame)
    {
        CueScale += (CueTargetScale - CueScale) * CueSmoothing;
        CueGain += (CueTargetGain - CueGain) * CueSmoothing;
        // Settle exactly once far below hearing, so a decayed cue adds zero (and never denormals).
        if (std::abs(CueTargetScale - CueScale) < 1e-12)
        {
            CueScale = CueTargetScale;
        }
        if (std::abs(CueTargetGain - CueGain) < 1e-12)
        {
            CueGain = CueTargetGain;
        }
        TonePhase += (220.0 * CueScale + 90.0) / SampleRate;
        TonePhase -= std::floor(TonePhase);
        LfoPhase += (5.0 * CueScale + 0.65) / SampleRate;
        LfoPhase -= std::floor(LfoPhase);
        NoiseSeed = NoiseSeed * 1664525u + 1013904223u;
        const double Noise = double(NoiseSeed >> 8) * (1.0 / 8388608.0) - 1.0;
        NoiseLow += (Noise - NoiseLow) * 0.025;
        if (CueGain == 0.0)
        {
            continue;
        }
        const double L = std::cos(TwoPi * LfoPhase);
        const double X = std::sin(TwoPi * TonePhase) * (0.015 + 0.00375 * L) * CueGain +
                         std::sin(2.0 * TwoPi * TonePhase) * (0.003 + 0.00075 * L) * CueGain +
                         (0.005 + 0.00125 * L) * CueGain * NoiseLow;
        Out[2 * Frame] = static_cast<float>(double(Out[2 * Frame]) + X);
        Out[2 * Frame + 1] = static_cast<float>(double(Out[2 * Frame + 1]) + X);
    }
}
