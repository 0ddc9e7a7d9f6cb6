#include "Score/RBLScoreGeneratorDetail.h"

#include "Score/RBLScoreTempo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>

// The score clock, the stems and the freeze sections, stepped frame by frame through a block.

using namespace RBLScoreDetail;

namespace
{
// The section at a beat already in 0..128.
int32_t SectionAtWrappedBeat(double P)
{
    if (P >= 115.0 && P < 120.0)
    {
        return 6;
    }
    return PhraseMap[std::clamp(static_cast<int32_t>(P * 0.125), 0, 15)];
}
} // namespace

int32_t FRBLScoreGenerator::GetSectionAtBeat(double InBeat)
{
    return SectionAtWrappedBeat(WrapBeat(InBeat));
}

int32_t FRBLScoreGenerator::StepBlock(int32_t Frames)
{
    FBlock& B = *Block;
    // While stems move the gains change every frame; the block ends on the frame they settle, and
    // from then on the voices sum each bank frame once per splice.
    int32_t Count = Frames;
    B.bFrameGains = !bStemsSettled;
    if (B.bFrameGains)
    {
        double At = Position; // the clock's position at each frame, before it steps
        for (int32_t Frame = 0; Frame < Frames; ++Frame)
        {
            StepStems(At);
            std::memcpy(B.Gains[Frame], SlotGains, sizeof SlotGains);
            if (bStemsSettled)
            {
                Count = Frame + 1;
                break;
            }
            At += bPaused ? 0.0 : BeatStep;
        }
    }

    // The clock, the freeze mix, bank cross-fade, jump fade-in and volume, each fade stepped only
    // until it reaches its target, and the freeze bank's read position while it is silent: one
    // loop, so that their chains of steps overlap.
    const float FreezeTarget = bSilent ? 1.0f : 0.0f;
    const bool bFreezeSettled = FreezeMixNow == FreezeTarget;
    const bool bFadeDone = BankFade >= 1.0f;
    const bool bInDone = FadeIn >= 1.0f;
    const bool bVolumeSettled = CurrentVolume == TargetVolume;
    const bool bFreezeSounds = Freeze && !(bFreezeSettled && FreezeTarget == 0.0f);
    const bool bFreezeRuns = Freeze && !bFreezeSounds;
    const int32_t FreezeFrames = Freeze ? Freeze->Frames : 1;
    const double FreezeAdvance = Freeze ? double(Freeze->SampleRate) * InvSampleRate : 0.0;
    const double Step = bPaused ? 0.0 : BeatStep;
    double NowBeat = Beat;
    double NowPosition = Position;
    float FreezeMix = FreezeMixNow;
    float Fade = BankFade;
    float In = FadeIn;
    float Volume = CurrentVolume;
    const float VolumeTarget = TargetVolume;
    double FreezeAt = FreezePosition;
    for (int32_t Frame = 0; Frame < Count; ++Frame)
    {
        B.Beat[Frame] = NowBeat;
        if (!bPaused)
        {
            NowPosition += Step;
            NowBeat += Step;
            if (NowBeat >= 128.0)
            {
                NowBeat -= 128.0; // Beat stays in 0..128 and a step is far below a beat
            }
        }
        if (!bFreezeSettled)
        {
            FreezeMix = MoveToward(FreezeMix, FreezeTarget, FreezeStep, FreezeStep);
            B.FreezeMix[Frame] = FreezeMix;
        }
        if (!bFadeDone)
        {
            Fade = std::min(Fade + BankFadeStep, 1.0f);
            B.BankFade[Frame] = Fade;
        }
        if (!bInDone)
        {
            In = std::min(In + FadeInStep, 1.0f);
            B.FadeIn[Frame] = In;
        }
        if (!bVolumeSettled)
        {
            Volume = MoveToward(Volume, VolumeTarget, VolumeStep, VolumeStep);
            B.Volume[Frame] = Volume;
        }
        if (bFreezeRuns)
        {
            FreezeAt = WrapFrames(FreezeAt + FreezeAdvance, FreezeFrames);
        }
    }
    Beat = NowBeat;
    Position = NowPosition;
    FreezeMixNow = FreezeMix;
    BankFade = Fade;
    FadeIn = In;
    CurrentVolume = Volume;
    FreezePosition = FreezeAt;
    B.bFadeDone = bFadeDone;
    B.bPlain = bFreezeSettled && FreezeTarget == 0.0f && bInDone && bVolumeSettled && CurrentVolume > 0.0f;
    B.PlainVolume = CurrentVolume;
    // The plain mix reads none of these; the full one reads them all.
    if (!B.bPlain)
    {
        std::fill(B.FreezeMix, B.FreezeMix + (bFreezeSettled ? Count : 0), FreezeMixNow);
        std::fill(B.BankFade, B.BankFade + (bFadeDone ? Count : 0), BankFade);
        std::fill(B.FadeIn, B.FadeIn + (bInDone ? Count : 0), FadeIn);
        std::fill(B.Volume, B.Volume + (bVolumeSettled ? Count : 0), CurrentVolume);
    }

    // Freeze sections follow the phrase map. The steps are skipped while the sections are settled
    // on the section of every frame of the block (a clock that cannot wrap, both ends in one
    // stretch of the map).
    const double First = B.Beat[0];
    const double Last = B.Beat[Count - 1];
    auto Stretch = [](double P) { return P >= 115.0 && P < 120.0 ? -1 : static_cast<int32_t>(P * 0.125); };
    const bool bSectionsSettled = SettledSection >= 0 && (bPaused || double(Count) * BeatStep < 1.0) && Last >= First &&
                                  Stretch(First) == Stretch(Last) && SectionAtWrappedBeat(First) == SettledSection;
    for (int32_t Frame = 0; Frame < Count && !bSectionsSettled; ++Frame)
    {
        const int32_t Section = SectionAtWrappedBeat(B.Beat[Frame]);
        if (Section != SettledSection)
        {
            bool bAllAtTarget = true;
            for (int32_t K = 0; K < RBLScoreStems; ++K)
            {
                const float Target = K == Section ? 1.0f : 0.0f;
                SectionGains[K] = MoveToward(SectionGains[K], Target, SectionStep, SectionStep);
                bAllAtTarget = bAllAtTarget && SectionGains[K] == Target;
            }
            SettledSection = bAllAtTarget ? Section : -1;
        }
        B.SectionGains[Frame] = SectionGains;
    }

    // The freeze bank under the mix, where it sounds; at a freeze mix of 0 it adds exactly nothing.
    std::fill(B.Freeze, B.Freeze + (bFreezeSounds || B.bPlain ? 0 : Count), FDouble2{0.0, 0.0});
    if (bFreezeSounds)
    {
        const FRBLScoreBank& Bank = *Freeze;
        double At = FreezePosition;
        for (int32_t Frame = 0; Frame < Count; ++Frame)
        {
            double Sections[2] = {0.0, 0.0};
            if (B.FreezeMix[Frame] > 0.0f)
            {
                const std::array<float, 8>& Gains = bSectionsSettled ? SectionGains : B.SectionGains[Frame];
                const FFramePair Pair = FramesAt(Bank, WrapFrames(At, Bank.Frames));
                for (int32_t K = 0; K < RBLScoreStems; ++K)
                {
                    if (Gains[K] > SilentGain)
                    {
                        Sections[0] += double(Gains[K]) * Interpolate(Pair, 2 * K);
                        Sections[1] += double(Gains[K]) * Interpolate(Pair, 2 * K + 1);
                    }
                }
            }
            B.Freeze[Frame] = FDouble2{Sections[0], Sections[1]};
            At = WrapFrames(At + FreezeAdvance, Bank.Frames);
        }
        FreezePosition = At;
    }
    return Count;
}

void FRBLScoreGenerator::StepStems(double AtPosition)
{
    // Stems 5 and 6 rise from silence only on a whole beat.
    alignas(16) float Targets[RBLScoreStems];
    std::memcpy(Targets, StemTargets.data(), sizeof Targets);
    for (int32_t K : {5, 6})
    {
        if (StemGains[K] == 0.0f && Targets[K] > 0.0f)
        {
            if (StemEntryBeat[K] == -1.0)
            {
                StemEntryBeat[K] = std::floor(AtPosition) + 1.0;
            }
            if (StemEntryBeat[K] > AtPosition)
            {
                Targets[K] = 0.0f;
            }
        }
        else
        {
            StemEntryBeat[K] = -1.0;
        }
    }
    // Each gain moves toward its target (MoveToward in four lanes).
    const FFloat4 Zero = {0.0f, 0.0f, 0.0f, 0.0f};
    const FFloat4 Silent = Zero + SilentGain;
    FInt4 AtTarget = {-1, -1, -1, -1};
    for (int32_t Half = 0; Half < 2; ++Half)
    {
        const FFloat4 Value = Load<FFloat4>(StemGains.data() + 4 * Half);
        const FFloat4 Target = Load<FFloat4>(Targets + 4 * Half);
        const FFloat4 Up = Value + StemRiseStep;
        const FFloat4 Down = Value - StemFallStep;
        const FFloat4 Risen = Target < Up ? Target : Up;
        const FFloat4 Fallen = Down < Target ? Target : Down;
        const FFloat4 Moved = Value < Target ? Risen : (Value > Target ? Fallen : Value);
        Store(StemGains.data() + 4 * Half, Moved);
        AtTarget &= Moved == Load<FFloat4>(StemTargets.data() + 4 * Half);
        // Silent stems are skipped (gain 0 in the mix); each gain serves both channel slots and
        // carries the samples' scale.
        const FFloat4 Gain = Moved > Silent ? Moved * float(SampleScale) : Zero;
        Store(SlotGains + 8 * Half, __builtin_shufflevector(Gain, Gain, 0, 0, 1, 1));
        Store(SlotGains + 8 * Half + 4, __builtin_shufflevector(Gain, Gain, 2, 2, 3, 3));
    }
    bStemsSettled = (AtTarget[0] & AtTarget[1] & AtTarget[2] & AtTarget[3]) != 0;
    ++GainStamp;
}
