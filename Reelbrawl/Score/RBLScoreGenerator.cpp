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
[[gnu::always_inline]] inline double WrapFrames(double Value, int32_t Frames)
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
[[gnu::always_inline]] inline FFramePair FramesAt(const FRBLScoreBank& Bank, double Position)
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

// One bank frame summed over the stems at the slot gains, per channel, as -1..1 values.
[[gnu::always_inline]] inline void SumFrame(const int16_t* Frame, const float* Gains, double* OutSum)
{
    // Widen first, then weight in four lanes (left, right, left, right): both steps vectorise.
    alignas(16) float Values[FrameStride];
    for (int32_t Slot = 0; Slot < FrameStride; ++Slot)
    {
        Values[Slot] = Frame[Slot];
    }
    alignas(16) float Lanes[4];
    for (int32_t Lane = 0; Lane < 4; ++Lane)
    {
        // A tree of sums: no chain through memory.
        Lanes[Lane] = (Values[Lane] * Gains[Lane] + Values[4 + Lane] * Gains[4 + Lane]) +
                      (Values[8 + Lane] * Gains[8 + Lane] + Values[12 + Lane] * Gains[12 + Lane]);
    }
    OutSum[0] = double(Lanes[0] + Lanes[2]) * SampleScale;
    OutSum[1] = double(Lanes[1] + Lanes[3]) * SampleScale;
}

// Forgets the cached frames when they belong to another bank or were summed at other gains
// (Index -1 matches no position).
[[gnu::always_inline]] inline void CheckFramePair(FRBLScoreFramePair& Pair, const FRBLScoreBank& Bank,
                                                  uint32_t GainStamp)
{
    if (Pair.Bank != &Bank || Pair.GainStamp != GainStamp)
    {
        Pair.Bank = &Bank;
        Pair.GainStamp = GainStamp;
        Pair.Index = -1;
    }
}

// The summed frames around Position (in 0..Frames), taken afresh only when the read position has
// moved on. The pair must have been checked against the bank and gains (CheckFramePair).
[[gnu::always_inline]] inline const FRBLScoreFramePair& FramePairAt(FRBLScoreFramePair& Pair, const FRBLScoreBank& Bank,
                                                                    double Position, const float* Gains,
                                                                    double& OutFraction)
{
    const int32_t Index = std::clamp(static_cast<int32_t>(Position), 0, Bank.Frames - 1);
    OutFraction = Position - double(Index);
    if (Pair.Index == Index)
    {
        return Pair;
    }
    const int16_t* Data = Bank.Samples.data();
    const int32_t Next = Index + 1 < Bank.Frames ? Index + 1 : 0;
    if (Pair.Index >= 0 && (Pair.Index + 1 == Index || (Index == 0 && Pair.Index == Bank.Frames - 1)))
    {
        Pair.Sums[0] = Pair.Sums[2]; // the old second frame is the new first
        Pair.Sums[1] = Pair.Sums[3];
    }
    else
    {
        SumFrame(Data + size_t(Index) * FrameStride, Gains, Pair.Sums);
    }
    SumFrame(Data + size_t(Next) * FrameStride, Gains, Pair.Sums + 2);
    Pair.Index = Index;
    return Pair;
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
    InvSampleRate = 1.0 / SampleRate;
    SpliceFrames = std::max(1, static_cast<int32_t>(SampleRate * 0.02));
    StemRiseStep = static_cast<float>(1.0 / (0.35 * SampleRate));
    StemFallStep = static_cast<float>(1.0 / (0.15 * SampleRate));
    FreezeStep = static_cast<float>(1.0 / (0.35 * SampleRate));
    BankFadeStep = static_cast<float>(5.0 / SampleRate);
    FadeInStep = static_cast<float>(50.0 / SampleRate);
    VolumeStep = static_cast<float>(20.0 / SampleRate);
    SectionStep = static_cast<float>(10.0 / SampleRate);
    CueSmoothing = 1.0 - std::exp(-8.333333333333334 / SampleRate);
    BlockScalars.resize(size_t(BlockFrames));
    BlockVoiceA.resize(2 * size_t(BlockFrames));
    BlockVoiceB.resize(2 * size_t(BlockFrames));
    SpliceCosFirst = std::cos(3.14159265358979323846 / SpliceFrames);
    SpliceCosStep = 2.0 * SpliceCosFirst;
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
        VoiceA.OldFrames.Bank = nullptr;
        VoiceA.NewFrames.Bank = nullptr;
        StartSplice(VoiceA);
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
        ResyncCuePhasors();
        LfoSin = 0.0;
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
    BeatStep = Scale * 2.4 / SampleRate;
    TargetVolume = ClampOrLow(Volume, 0.0f, 1.0f);
    const std::array<float, 8> NewTargets = RBLStemGainsForScale(Scale);
    if (NewTargets != StemTargets)
    {
        StemTargets = NewTargets;
        bStemsSettled = false;
    }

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
        bStemsSettled = false;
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

void FRBLScoreGenerator::RenderScore(float* Out, int32_t Frames)
{
    int32_t Done = 0;
    while (Done < Frames)
    {
        const int32_t Count = std::min(Frames - Done, BlockFrames);
        // While stems move the gains change every frame; once they are settled the voices are
        // rendered a block at a time with the same result.
        if (bStemsSettled)
        {
            RenderBlock(Out + 2 * size_t(Done), Count);
        }
        else
        {
            RenderFramewise(Out + 2 * size_t(Done), Count);
        }
        Done += Count;
    }
    if (BankFade >= 1.0f)
    {
        VoiceB.Bank.reset();
    }
}

void FRBLScoreGenerator::StepStems()
{
    // Stems 5 and 6 rise from silence only on a whole beat.
    bool bAllAtTarget = true;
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
        bAllAtTarget = bAllAtTarget && StemGains[K] == StemTargets[K];
        // Silent stems are skipped (gain 0 in the mix).
        const float Gain = StemGains[K] > SilentGain ? StemGains[K] : 0.0f;
        SlotGains[2 * K] = Gain;
        SlotGains[2 * K + 1] = Gain;
    }
    ++GainStamp;
    bStemsSettled = bAllAtTarget;
}

[[gnu::always_inline]] inline FRBLScoreGenerator::FFrameScalars FRBLScoreGenerator::StepScalars()
{
    FFrameScalars Frame;
    // Freeze mix, bank cross-fade, jump fade-in and volume.
    FreezeMixNow = MoveToward(FreezeMixNow, bSilent ? 1.0f : 0.0f, FreezeStep, FreezeStep);
    BankFade = std::min(BankFade + BankFadeStep, 1.0f);
    FadeIn = std::min(FadeIn + FadeInStep, 1.0f);
    CurrentVolume = MoveToward(CurrentVolume, TargetVolume, VolumeStep, VolumeStep);
    Frame.Beat = Beat;
    Frame.BankFade = BankFade;
    Frame.FreezeMix = FreezeMixNow;
    Frame.FadeIn = FadeIn;
    Frame.Volume = CurrentVolume;

    // Freeze sections follow the phrase map.
    const int32_t Section = SectionAtWrappedBeat(Beat);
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
    if (Freeze)
    {
        // At a freeze mix of 0 the freeze bank adds exactly nothing.
        if (FreezeMixNow > 0.0f)
        {
            const FFramePair Pair = FramesAt(*Freeze, WrapFrames(FreezePosition, Freeze->Frames));
            for (int32_t K = 0; K < RBLScoreStems; ++K)
            {
                if (SectionGains[K] > SilentGain)
                {
                    Frame.Freeze[0] += double(SectionGains[K]) * Interpolate(Pair, 2 * K);
                    Frame.Freeze[1] += double(SectionGains[K]) * Interpolate(Pair, 2 * K + 1);
                }
            }
        }
        FreezePosition = WrapFrames(FreezePosition + double(Freeze->SampleRate) * InvSampleRate, Freeze->Frames);
    }

    // The clock.
    if (!bPaused)
    {
        const double Step = BeatStep;
        Position += Step;
        Beat += Step;
        if (Beat >= 128.0)
        {
            Beat -= 128.0; // Beat stays in 0..128 and a step is far below a beat
        }
    }
    return Frame;
}

[[gnu::always_inline]] inline void FRBLScoreGenerator::MixFrame(const FFrameScalars& Frame, const double A[2],
                                                                const double B[2], float* Out)
{
    const double Fade = Frame.BankFade;
    const double FreezeMix = Frame.FreezeMix;
    const double In = Frame.FadeIn;
    const double Volume = Frame.Volume;
    for (int32_t C = 0; C < 2; ++C)
    {
        const double Tempo = (1.0 - Fade) * B[C] + Fade * A[C];
        const double Mixed =
            (Tempo * (1.0 - FreezeMix) + FreezeMix * Frame.Freeze[C]) * In * Volume + (1.0 - In) * double(HeldFrame[C]);
        Out[C] = static_cast<float>(Mixed);
        LastFrame[C] = static_cast<float>(Mixed);
    }
}

void FRBLScoreGenerator::RenderFramewise(float* Out, int32_t Frames)
{
    for (int32_t Frame = 0; Frame < Frames; ++Frame)
    {
        StepStems();
        const FFrameScalars Scalars = StepScalars();
        double A[2] = {0.0, 0.0};
        double B[2] = {0.0, 0.0};
        RenderVoice(VoiceA, &Scalars, 1, A);
        if (Scalars.BankFade < 1.0f)
        {
            RenderVoice(VoiceB, &Scalars, 1, B);
        }
        MixFrame(Scalars, A, B, Out + 2 * size_t(Frame));
    }
}

void FRBLScoreGenerator::RenderBlock(float* Out, int32_t Frames)
{
    FFrameScalars* Scalars = BlockScalars.data();
    int32_t FadingFrames = 0; // voice B sounds on the frames whose bank fade is still below 1
    for (int32_t Frame = 0; Frame < Frames; ++Frame)
    {
        Scalars[Frame] = StepScalars();
        if (Scalars[Frame].BankFade < 1.0f)
        {
            FadingFrames = Frame + 1;
        }
    }
    double* A = BlockVoiceA.data();
    double* B = BlockVoiceB.data();
    if (!VoiceA.Bank)
    {
        std::fill(A, A + 2 * size_t(Frames), 0.0);
    }
    RenderVoice(VoiceA, Scalars, Frames, A);
    const int32_t FromB = VoiceB.Bank ? FadingFrames : 0;
    std::fill(B + 2 * size_t(FromB), B + 2 * size_t(Frames), 0.0);
    RenderVoice(VoiceB, Scalars, FromB, B);
    for (int32_t Frame = 0; Frame < Frames; ++Frame)
    {
        MixFrame(Scalars[Frame], A + 2 * size_t(Frame), B + 2 * size_t(Frame), Out + 2 * size_t(Frame));
    }
}

void FRBLScoreGenerator::RenderVoice(FRBLScoreVoice& Voice, const FFrameScalars* Frames, int32_t Count, double* Out)
{
    if (!Voice.Bank || Count <= 0)
    {
        return;
    }
    const FRBLScoreBank& Bank = *Voice.Bank;
    const double Advance = double(Bank.SampleRate) * InvSampleRate;
    const int32_t BankFrames = Bank.Frames;
    const float* __restrict Gains = SlotGains;
    double OldPosition = Voice.OldPosition;
    double NewPosition = Voice.NewPosition;
    double Cos = Voice.SpliceCos;
    double PrevCos = Voice.SplicePrevCos;
    int32_t Counter = Voice.SpliceCounter;
    CheckFramePair(Voice.OldFrames, Bank, GainStamp);
    CheckFramePair(Voice.NewFrames, Bank, GainStamp);
    for (int32_t Frame = 0; Frame < Count; ++Frame)
    {
        if (!Voice.bHasPosition || Counter >= SpliceFrames)
        {
            Voice.OldPosition = OldPosition;
            Voice.NewPosition = NewPosition;
            FindSpliceOffset(Voice, Frames[Frame].Beat);
            OldPosition = Voice.OldPosition;
            NewPosition = Voice.NewPosition;
            Cos = Voice.SpliceCos;
            PrevCos = Voice.SplicePrevCos;
            Counter = Voice.SpliceCounter;
        }
        // Raised cosine from 0 to 1 over the splice.
        const double C = 0.5 - 0.5 * Cos;
        double OldFraction = 0.0;
        double NewFraction = 0.0;
        const FRBLScoreFramePair& Old = FramePairAt(Voice.OldFrames, Bank, OldPosition, Gains, OldFraction);
        const FRBLScoreFramePair& New = FramePairAt(Voice.NewFrames, Bank, NewPosition, Gains, NewFraction);
        const double OldWeight = 1.0 - C;
        const double* O = Old.Sums;
        const double* N = New.Sums;
        Out[2 * size_t(Frame)] =
            (O[0] + (O[2] - O[0]) * OldFraction) * OldWeight + (N[0] + (N[2] - N[0]) * NewFraction) * C;
        Out[2 * size_t(Frame) + 1] =
            (O[1] + (O[3] - O[1]) * OldFraction) * OldWeight + (N[1] + (N[3] - N[1]) * NewFraction) * C;

        OldPosition = WrapFrames(OldPosition + Advance, BankFrames);
        NewPosition = WrapFrames(NewPosition + Advance, BankFrames);
        ++Counter;
        const double NextCos = SpliceCosStep * Cos - PrevCos;
        PrevCos = Cos;
        Cos = NextCos;
    }
    Voice.OldPosition = OldPosition;
    Voice.NewPosition = NewPosition;
    Voice.SpliceCos = Cos;
    Voice.SplicePrevCos = PrevCos;
    Voice.SpliceCounter = Counter;
}

void FRBLScoreGenerator::StartSplice(FRBLScoreVoice& Voice) const
{
    Voice.SpliceCounter = 0;
    Voice.SpliceCos = 1.0;
    Voice.SplicePrevCos = SpliceCosFirst; // cos(-pi / SpliceFrames)
}

double FRBLScoreGenerator::SpliceSignal(const FRBLScoreBank& Bank, double InPosition)
{
    const FFramePair Pair = FramesAt(Bank, WrapFrames(InPosition, Bank.Frames));
    return Interpolate(Pair, 0) + Interpolate(Pair, 2) + Interpolate(Pair, 6);
}

void FRBLScoreGenerator::FindSpliceOffset(FRBLScoreVoice& Voice, double AtBeat)
{
    const FRBLScoreBank& Bank = *Voice.Bank;
    const double Anchor = WrapFrames(WrapBeat(AtBeat) * double(Bank.Frames) / 128.0, Bank.Frames);
    StartSplice(Voice);
    if (!Voice.bHasPosition)
    {
        Voice.OldPosition = Anchor;
        Voice.NewPosition = Anchor;
        Voice.bHasPosition = true;
        return;
    }
    Voice.OldPosition = Voice.NewPosition;
    Voice.NewPosition = Anchor;
    if (Bank.Bpm <= 0 || std::abs(144.0 * Scale / double(Bank.Bpm) - 1.0) <= 0.003)
    {
        return; // on the clock's tempo: straight to the clock position
    }

    // Cross-correlate the running signal with the clock's signal at offsets around the anchor.
    const int32_t Reach = Bank.SampleRate / 200;
    const int32_t Offsets = 2 * Reach / 4 + 1;
    constexpr int32_t MaxPoints = 256;
    const int32_t Points = std::min((SpliceFrames - 1) / 24 + 1, MaxPoints);
    const double Spacing = 24.0 * double(Bank.SampleRate) / SampleRate;
    double X[MaxPoints];
    double SumXX = 0.0;
    for (int32_t J = 0; J < Points; ++J)
    {
        X[J] = SpliceSignal(Bank, Voice.OldPosition + J * Spacing);
        SumXX += X[J] * X[J];
    }

    // When the points lie a whole number of offset steps apart (48 kHz out, 32 kHz banks), every
    // point of every offset is one of a row of positions 4 frames apart, read once and shared.
    constexpr int32_t MaxOffsets = 512;
    constexpr int32_t MaxShared = 2048;
    const double StepsPerPoint = Spacing / 4.0;
    const int32_t WholeSteps = static_cast<int32_t>(std::lround(StepsPerPoint));
    const int32_t SharedCount = Offsets + (Points - 1) * WholeSteps;
    const bool bShared = std::abs(StepsPerPoint - WholeSteps) < 1e-9 && WholeSteps > 0 && Offsets <= MaxOffsets - 4 &&
                         SharedCount <= MaxShared - 8;
    double SumXY[MaxOffsets];
    double SumYY[MaxOffsets];
    if (bShared)
    {
        // The row's positions all share one fraction.
        double Shared[MaxShared];
        const double First = WrapFrames(Anchor - Reach, Bank.Frames);
        const int32_t FirstIndex = std::clamp(static_cast<int32_t>(First), 0, Bank.Frames - 1);
        const double Fraction = First - FirstIndex;
        const int16_t* Data = Bank.Samples.data();
        int32_t Index = FirstIndex;
        for (int32_t N = 0; N < SharedCount; ++N)
        {
            const int32_t Next = Index + 1 < Bank.Frames ? Index + 1 : 0;
            const int16_t* A = Data + size_t(Index) * FrameStride;
            const int16_t* B = Data + size_t(Next) * FrameStride;
            double Value = 0.0;
            for (int32_t Slot : {0, 2, 6}) // left channels of stems 0, 1 and 3
            {
                Value += (double(A[Slot]) + (double(B[Slot]) - double(A[Slot])) * Fraction) * SampleScale;
            }
            Shared[N] = Value;
            Index += 4;
            if (Index >= Bank.Frames)
            {
                Index -= Bank.Frames;
            }
        }
        // Offsets in groups of four (the group loop vectorises); the row is padded past the end.
        const int32_t Groups = (Offsets + 3) / 4;
        for (int32_t N = SharedCount; N < SharedCount + 4; ++N)
        {
            Shared[N] = 0.0;
        }
        std::fill(SumXY, SumXY + 4 * Groups, 0.0);
        std::fill(SumYY, SumYY + 4 * Groups, 0.0);
        for (int32_t J = 0; J < Points; ++J)
        {
            const double XJ = X[J];
            const double* Row = Shared + size_t(J) * size_t(WholeSteps);
            for (int32_t G = 0; G < Groups; ++G)
            {
                for (int32_t Lane = 0; Lane < 4; ++Lane)
                {
                    const double Y = Row[4 * G + Lane];
                    SumXY[4 * G + Lane] += XJ * Y;
                    SumYY[4 * G + Lane] += Y * Y;
                }
            }
        }
    }

    double BestScore = -1e30;
    int32_t BestOffset = 0;
    for (int32_t I = 0; I < Offsets; ++I)
    {
        const int32_t Offset = -Reach + 4 * I;
        double XY = 0.0;
        double YY = 0.0;
        if (bShared)
        {
            XY = SumXY[I];
            YY = SumYY[I];
        }
        else
        {
            for (int32_t J = 0; J < Points; ++J)
            {
                const double Y = SpliceSignal(Bank, Anchor + Offset + J * Spacing);
                XY += X[J] * Y;
                YY += Y * Y;
            }
        }
        const double Score = XY / std::sqrt((SumXX + 1e-12) * (YY + 1e-12)) - std::abs(Offset) * 1e-7;
        if (Score > BestScore)
        {
            BestScore = Score;
            BestOffset = Offset;
        }
    }
    Voice.NewPosition = WrapFrames(Anchor + BestOffset, Bank.Frames);
}

namespace
{
// cos and sin of a small angle (below 0.5 rad) by their series, exact to double precision.
void SmallAngle(double Angle, double& OutCos, double& OutSin)
{
    const double A2 = Angle * Angle;
    OutCos = 1.0 - A2 / 2.0 * (1.0 - A2 / 12.0 * (1.0 - A2 / 30.0 * (1.0 - A2 / 56.0 * (1.0 - A2 / 90.0))));
    OutSin = Angle * (1.0 - A2 / 6.0 * (1.0 - A2 / 20.0 * (1.0 - A2 / 42.0 * (1.0 - A2 / 72.0 * (1.0 - A2 / 110.0)))));
}
} // namespace

void FRBLScoreGenerator::ResyncCuePhasors()
{
    constexpr double TwoPi = 6.283185307179586476925;
    ToneCos = std::cos(TwoPi * TonePhase);
    ToneSin = std::sin(TwoPi * TonePhase);
    LfoCos = std::cos(TwoPi * LfoPhase);
    FramesSinceResync = 0;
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
        // Both steps are far below a cycle, so the fraction is one subtraction. They change only
        // while the cue's scale glides.
        if (CueScale != RotationScale)
        {
            RotationScale = CueScale;
            ToneStep = (220.0 * CueScale + 90.0) / SampleRate;
            LfoStep = (5.0 * CueScale + 0.65) / SampleRate;
            SmallAngle(TwoPi * ToneStep, ToneRotCos, ToneRotSin);
            SmallAngle(TwoPi * LfoStep, LfoRotCos, LfoRotSin);
        }
        TonePhase += ToneStep;
        if (TonePhase >= 1.0)
        {
            TonePhase -= 1.0;
        }
        LfoPhase += LfoStep;
        if (LfoPhase >= 1.0)
        {
            LfoPhase -= 1.0;
        }
        NoiseSeed = NoiseSeed * 1664525u + 1013904223u;
        const double Noise = double(NoiseSeed >> 8) * (1.0 / 8388608.0) - 1.0;
        NoiseLow += (Noise - NoiseLow) * 0.025;

        // A silent cue needs no sines; they are taken afresh from the phases when it sounds again.
        if (CueGain == 0.0)
        {
            FramesSinceResync = 4096;
            continue;
        }

        // sin and cos of 2 pi TonePhase and cos of 2 pi LfoPhase, stepped by rotation and taken
        // afresh from the phases every few thousand frames (so they never drift).
        if (++FramesSinceResync >= 4096 || !(TwoPi * ToneStep < 0.5))
        {
            ResyncCuePhasors();
            LfoSin = std::sin(TwoPi * LfoPhase);
        }
        else
        {
            const double NextToneCos = ToneCos * ToneRotCos - ToneSin * ToneRotSin;
            ToneSin = ToneSin * ToneRotCos + ToneCos * ToneRotSin;
            ToneCos = NextToneCos;
            const double NextLfoCos = LfoCos * LfoRotCos - LfoSin * LfoRotSin;
            LfoSin = LfoSin * LfoRotCos + LfoCos * LfoRotSin;
            LfoCos = NextLfoCos;
        }
        const double L = LfoCos;
        const double Octave = 2.0 * ToneSin * ToneCos; // sin(4 pi TonePhase)
        const double X = ToneSin * (0.015 + 0.00375 * L) * CueGain + Octave * (0.003 + 0.00075 * L) * CueGain +
                         (0.005 + 0.00125 * L) * CueGain * NoiseLow;
        Out[2 * Frame] = static_cast<float>(double(Out[2 * Frame]) + X);
        Out[2 * Frame + 1] = static_cast<float>(double(Out[2 * Frame + 1]) + X);
    }
}
