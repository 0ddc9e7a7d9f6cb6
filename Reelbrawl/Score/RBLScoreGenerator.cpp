#include "Score/RBLScoreGenerator.h"

#include "Score/RBLScoreTempo.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>

namespace
{
// Vectors of the compiler's vector extension (SSE2 on x86-64). Every lane follows the same IEEE
// rules as the scalar code, so they change no result; they only do two or four lanes at once.
typedef float FFloat4 __attribute__((vector_size(16)));
typedef float FFloat2 __attribute__((vector_size(8)));
typedef double FDouble2 __attribute__((vector_size(16)));
typedef int32_t FInt4 __attribute__((vector_size(16)));
typedef int64_t FInt2 __attribute__((vector_size(16)));
typedef int32_t FIndex2 __attribute__((vector_size(8)));
typedef int16_t FShort8 __attribute__((vector_size(16)));

constexpr double SampleScale = 1.0 / 32768.0;
constexpr float SilentGain = 0.00001f;
constexpr int32_t FrameStride = RBLScoreStems * RBLScoreChannels;
constexpr double TwoPi = 6.283185307179586476925;

// The freeze section of each 8-beat phrase of the piece.
constexpr int32_t PhraseMap[16] = {0, 1, 0, 2, 3, 4, 5, 6, 0, 2, 3, 4, 5, 2, 7, 0};

template <typename T> [[gnu::always_inline]] inline T Load(const void* From)
{
    T Value;
    std::memcpy(&Value, From, sizeof Value);
    return Value;
}

template <typename T> [[gnu::always_inline]] inline void Store(void* To, const T& Value)
{
    std::memcpy(To, &Value, sizeof Value);
}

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

// Four slots of a frame as floats, from four 16-bit samples: each doubled into a 32-bit lane and
// shifted down with its sign.
[[gnu::always_inline]] inline FFloat4 WidenLow(FShort8 Samples)
{
    return __builtin_convertvector((FInt4)__builtin_shufflevector(Samples, Samples, 0, 0, 1, 1, 2, 2, 3, 3) >> 16,
                                   FFloat4);
}

[[gnu::always_inline]] inline FFloat4 WidenHigh(FShort8 Samples)
{
    return __builtin_convertvector((FInt4)__builtin_shufflevector(Samples, Samples, 4, 4, 5, 5, 6, 6, 7, 7) >> 16,
                                   FFloat4);
}

// The products of one bank frame's slots and the slot gains (four vectors of four slots), summed in
// four lanes (left, right, left, right) as a tree.
[[gnu::always_inline]] inline FFloat4 SumLanes(const int16_t* Frame, const FFloat4* Gains)
{
    const FShort8 Low = Load<FShort8>(Frame);
    const FShort8 High = Load<FShort8>(Frame + 8);
    return (WidenLow(Low) * Gains[0] + WidenHigh(Low) * Gains[1]) +
           (WidenLow(High) * Gains[2] + WidenHigh(High) * Gains[3]);
}

// One bank frame summed over the stems as a left, right pair: the lanes of each channel added. The
// slot gains carry the samples' scale of 1/32768 (a power of two, so it changes no rounding).
[[gnu::always_inline]] inline FDouble2 SumFrame(const int16_t* Frame, const FFloat4* Gains)
{
    const FFloat4 Lanes = SumLanes(Frame, Gains);
    const FFloat4 Channels = Lanes + __builtin_shufflevector(Lanes, Lanes, 2, 3, 2, 3);
    return __builtin_convertvector(__builtin_shufflevector(Channels, Channels, 0, 1), FDouble2);
}

// Two bank frames summed like SumFrame, their channels added in one go.
[[gnu::always_inline]] inline void SumFramePair(const int16_t* First, const int16_t* Second, const FFloat4* Gains,
                                                FDouble2& OutFirst, FDouble2& OutSecond)
{
    const FFloat4 A = SumLanes(First, Gains);
    const FFloat4 B = SumLanes(Second, Gains);
    const FFloat4 Channels = __builtin_shufflevector(A, B, 0, 1, 4, 5) + __builtin_shufflevector(A, B, 2, 3, 6, 7);
    OutFirst = __builtin_convertvector(__builtin_shufflevector(Channels, Channels, 0, 1), FDouble2);
    OutSecond = __builtin_convertvector(__builtin_shufflevector(Channels, Channels, 2, 3), FDouble2);
}

// Count consecutive bank frames from Frame summed into To, two at a time.
void SumFrames(const int16_t* Frame, int32_t Count, const FFloat4* Gains, FDouble2* To)
{
    int32_t K = 0;
    for (; K + 2 <= Count; K += 2)
    {
        SumFramePair(Frame + size_t(K) * FrameStride, Frame + size_t(K + 1) * FrameStride, Gains, To[K], To[K + 1]);
    }
    if (K < Count)
    {
        To[K] = SumFrame(Frame + size_t(K) * FrameStride, Gains);
    }
}

bool IsUsable(const FRBLScoreBankPtr& Bank)
{
    return Bank && Bank->Frames > 0 && Bank->SampleRate > 0 &&
           Bank->Samples.size() >= size_t(Bank->Frames) * FrameStride;
}
} // namespace

// Bank frames summed at the settled stem gains for the rest of a splice: the frames both read
// positions of a voice reach from where the window was taken to the splice's end.
struct FRBLScoreGenerator::FSpliceWindow
{
    static constexpr int32_t Capacity = 2 * 680; // two reads of 20 ms of a 32 kHz bank, and spare
    uint32_t Splice = 0;                         // the voice's SpliceSerial; 0 for none
    uint32_t GainStamp = 0;
    int32_t EndCounter = 0; // the voice's SpliceCounter up to which it reaches
    int32_t OldBase = 0;    // bank frame of entry OldEntry
    int32_t NewBase = 0;
    int32_t OldEntry = 0;
    int32_t NewEntry = 0;
    FDouble2 Sums[Capacity];
};

// What the frames of one block need between the steps that fill it: the per-frame values (struct of
// arrays), the voices' output and the scratch of their reads.
struct FRBLScoreGenerator::FBlock
{
    static constexpr int32_t Frames = 128;
    // Summed bank frames one read keeps; reads that cover more are split.
    static constexpr int32_t WindowFrames = 2 * Frames + 8;

    double Beat[Frames]; // the clock at the frame, before it steps
    float BankFade[Frames];
    float FreezeMix[Frames];
    float FadeIn[Frames];
    float Volume[Frames];
    std::array<float, 8> SectionGains[Frames]; // while they move
    FDouble2 Freeze[Frames];                   // the freeze bank's sections, summed
    // Every frame of the block without freeze, at full fade-in and at one volume above 0 (bPlain),
    // and at full bank fade (bFadeDone).
    bool bPlain = false;
    bool bFadeDone = false;
    float PlainVolume = 0.0f;
    // Slot gains of each frame while the stems move; the voices use SlotGains once they settle.
    bool bFrameGains = false;
    FFloat4 Gains[Frames][4];
    FDouble2 Voices[2][Frames];  // voice A, voice B
    double SpliceWeight[Frames]; // weight of the position fading in
    int32_t Index[Frames];       // bank frame read
    int32_t Offset[Frames];      // the same frame in the window
    double Fraction[Frames];
    FDouble2 Window[WindowFrames]; // summed bank frames from the first one a read touches
    FSpliceWindow SpliceWindows[2];
    int32_t WindowHorizon = 0; // frames from the block's start a splice window may reach
    // The cue's scale, gain, phase steps and phasor rotations of each frame while it glides.
    double CueScale[Frames];
    double CueGain[Frames];
    FDouble2 CueSteps[Frames];
    FDouble2 CueRotCos[Frames];
    FDouble2 CueRotSin[Frames];
    // The splice search's row of shared positions and their squares.
    static constexpr int32_t SpliceRowFrames = 2048 + 8;
    double SpliceRow[SpliceRowFrames];
    double SpliceSquares[SpliceRowFrames];
};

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
    Block = std::make_unique<FBlock>();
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
        // The largest of a set does not depend on the order it is taken in: four lanes at once.
        const FInt4 SignBits = {INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN};
        FFloat4 Peaks = {0.0f, 0.0f, 0.0f, 0.0f};
        int32_t I = 0;
        for (; I + 4 <= NumSamples; I += 4)
        {
            const FFloat4 Magnitude = (FFloat4)((FInt4)Load<FFloat4>(Out + I) & ~SignBits);
            Peaks = Peaks < Magnitude ? Magnitude : Peaks;
        }
        float Peak = std::max(std::max(Peaks[0], Peaks[1]), std::max(Peaks[2], Peaks[3]));
        for (; I < NumSamples; ++I)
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
        PhasorSin[1] = 0.0;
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
    FBlock& B = *Block;
    // Stems that move at the start of a buffer usually move again at the next one (the scale
    // glides): then a splice window need not reach past this buffer.
    const bool bGainsHeld = bStemsSettled;
    int32_t Done = 0;
    while (Done < Frames)
    {
        B.WindowHorizon = bGainsHeld ? INT32_MAX : Frames - Done;
        const int32_t Count = StepBlock(std::min(Frames - Done, FBlock::Frames));
        RenderVoice(VoiceA, Count, 0);
        // Voice B sounds on the frames whose bank fade is still below 1 (it only rises).
        int32_t Fading = 0;
        while (VoiceB.Bank && !B.bFadeDone && Fading < Count && B.BankFade[Fading] < 1.0f)
        {
            ++Fading;
        }
        RenderVoice(VoiceB, Fading, 1);
        std::fill(B.Voices[1] + Fading, B.Voices[1] + Count, FDouble2{0.0, 0.0});
        MixBlock(Out + 2 * size_t(Done), Count);
        Done += Count;
    }
    if (BankFade >= 1.0f)
    {
        VoiceB.Bank.reset();
    }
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

void FRBLScoreGenerator::MixBlock(float* Out, int32_t Frames)
{
    const FBlock& B = *Block;
    const FDouble2 Zero = {0.0, 0.0};
    if (B.bPlain)
    {
        // Without freeze, at a fade-in of 1 and a volume above 0, the full mix below is exactly the
        // cross-faded voices (a -0 made +0) times the volume; at a bank fade of 1, voice A alone.
        const double Volume = B.PlainVolume;
        const bool bFadeDone = B.bFadeDone;
        for (int32_t Frame = 0; Frame < Frames && bFadeDone; ++Frame)
        {
            Store(Out + 2 * size_t(Frame), __builtin_convertvector((B.Voices[0][Frame] + Zero) * Volume, FFloat2));
        }
        for (int32_t Frame = 0; Frame < Frames && !bFadeDone; ++Frame)
        {
            const double Fade = B.BankFade[Frame];
            const FDouble2 Tempo = (1.0 - Fade) * B.Voices[1][Frame] + Fade * B.Voices[0][Frame];
            Store(Out + 2 * size_t(Frame), __builtin_convertvector((Tempo + Zero) * Volume, FFloat2));
        }
    }
    else
    {
        const FDouble2 Held = {double(HeldFrame[0]), double(HeldFrame[1])};
        for (int32_t Frame = 0; Frame < Frames; ++Frame)
        {
            const double Fade = B.BankFade[Frame];
            const double FreezeMix = B.FreezeMix[Frame];
            const double In = B.FadeIn[Frame];
            const double Volume = B.Volume[Frame];
            const FDouble2 Tempo = (1.0 - Fade) * B.Voices[1][Frame] + Fade * B.Voices[0][Frame];
            const FDouble2 Mixed =
                (Tempo * (1.0 - FreezeMix) + FreezeMix * B.Freeze[Frame]) * In * Volume + (1.0 - In) * Held;
            Store(Out + 2 * size_t(Frame), __builtin_convertvector(Mixed, FFloat2));
        }
    }
    if (Frames > 0)
    {
        LastFrame[0] = Out[2 * size_t(Frames) - 2];
        LastFrame[1] = Out[2 * size_t(Frames) - 1];
    }
}

void FRBLScoreGenerator::RenderVoice(FRBLScoreVoice& Voice, int32_t Count, int32_t Which)
{
    FBlock& B = *Block;
    if (!Voice.Bank)
    {
        std::fill(B.Voices[Which], B.Voices[Which] + Count, FDouble2{0.0, 0.0});
        return;
    }
    const FRBLScoreBank& Bank = *Voice.Bank;
    int32_t Frame = 0;
    while (Frame < Count)
    {
        if (!Voice.bHasPosition || Voice.SpliceCounter >= SpliceFrames)
        {
            FindSpliceOffset(Voice, B.Beat[Frame]);
        }
        // The frames up to the next splice: a raised cosine from 0 to 1 over the splice.
        const int32_t Run = std::min(Count - Frame, SpliceFrames - Voice.SpliceCounter);
        if (RenderSplice(Voice, Frame, Run, Which))
        {
            Frame += Run;
            continue;
        }
        double Cos = Voice.SpliceCos;
        double PrevCos = Voice.SplicePrevCos;
        for (int32_t F = Frame; F < Frame + Run; ++F)
        {
            B.SpliceWeight[F] = 0.5 - 0.5 * Cos;
            const double NextCos = SpliceCosStep * Cos - PrevCos;
            PrevCos = Cos;
            Cos = NextCos;
        }
        Voice.SpliceCos = Cos;
        Voice.SplicePrevCos = PrevCos;
        RenderStream(Bank, Voice.OldPosition, Frame, Run, false, Which);
        RenderStream(Bank, Voice.NewPosition, Frame, Run, true, Which);
        Voice.SpliceCounter += Run;
        Frame += Run;
    }
}

bool FRBLScoreGenerator::TakeSpliceWindow(const FRBLScoreVoice& Voice, int32_t Frames, FSpliceWindow& Window)
{
    const FRBLScoreBank& Bank = *Voice.Bank;
    const double Advance = double(Bank.SampleRate) * InvSampleRate;
    // Both positions stay clear of the bank's end (with frames to spare) for Frames frames, and
    // each covers Span bank frames from the one it starts in.
    const double Reach = double(Frames + 1) * Advance + 2.0;
    const int32_t Span = static_cast<int32_t>(double(Frames) * Advance) + 3;
    if (!(Voice.OldPosition + Reach < Bank.Frames) || !(Voice.NewPosition + Reach < Bank.Frames) ||
        Span > FSpliceWindow::Capacity / 2)
    {
        return false;
    }
    const FFloat4 Gains[4] = {Load<FFloat4>(SlotGains), Load<FFloat4>(SlotGains + 4), Load<FFloat4>(SlotGains + 8),
                              Load<FFloat4>(SlotGains + 12)};
    const int16_t* Data = Bank.Samples.data();
    Window.OldBase = static_cast<int32_t>(Voice.OldPosition);
    Window.NewBase = static_cast<int32_t>(Voice.NewPosition);
    // Each bank frame summed once: one stretch when the two reads overlap.
    const int32_t Low = std::min(Window.OldBase, Window.NewBase);
    const int32_t Gap = std::max(Window.OldBase, Window.NewBase) - Low;
    if (Gap < Span)
    {
        SumFrames(Data + size_t(Low) * FrameStride, Gap + Span, Gains, Window.Sums);
        Window.OldEntry = Window.OldBase - Low;
        Window.NewEntry = Window.NewBase - Low;
    }
    else
    {
        SumFrames(Data + size_t(Window.OldBase) * FrameStride, Span, Gains, Window.Sums);
        SumFrames(Data + size_t(Window.NewBase) * FrameStride, Span, Gains, Window.Sums + Span);
        Window.OldEntry = 0;
        Window.NewEntry = Span;
    }
    Window.GainStamp = GainStamp;
    Window.EndCounter = Voice.SpliceCounter + Frames;
    return true;
}

bool FRBLScoreGenerator::RenderSplice(FRBLScoreVoice& Voice, int32_t First, int32_t Count, int32_t Which)
{
    FBlock& B = *Block;
    if (B.bFrameGains)
    {
        return false;
    }
    // The window this splice took, else a new one up to the splice's end (else up to the block's).
    FSpliceWindow* Window = nullptr;
    for (FSpliceWindow& Taken : B.SpliceWindows)
    {
        if (Taken.Splice != 0 && Taken.Splice == Voice.SpliceSerial && Taken.GainStamp == GainStamp &&
            Voice.SpliceCounter + Count <= Taken.EndCounter)
        {
            Window = &Taken;
        }
    }
    if (!Window)
    {
        const uint32_t Other = (Which == 0 ? VoiceB : VoiceA).SpliceSerial;
        Window = &B.SpliceWindows[B.SpliceWindows[0].Splice == Other && Other != 0 ? 1 : 0];
        Window->Splice = 0;
        if (TakeSpliceWindow(Voice, std::min(SpliceFrames - Voice.SpliceCounter, B.WindowHorizon - First), *Window))
        {
            Window->Splice = Voice.SpliceSerial;
        }
        else if (!TakeSpliceWindow(Voice, Count, *Window))
        {
            return false;
        }
    }
    // Window entries counted from bank frame 0: an entry is found from a position's whole part.
    const FDouble2* Sums = Window->Sums;
    const ptrdiff_t OldShift = ptrdiff_t(Window->OldEntry) - Window->OldBase;
    const ptrdiff_t NewShift = ptrdiff_t(Window->NewEntry) - Window->NewBase;
    const double Advance = double(Voice.Bank->SampleRate) * InvSampleRate;
    const double CosStep = SpliceCosStep;
    FDouble2* Out = B.Voices[Which];
    // The old and the new position in two lanes.
    FDouble2 Positions = {Voice.OldPosition, Voice.NewPosition};
    double Cos = Voice.SpliceCos;
    double PrevCos = Voice.SplicePrevCos;
    for (int32_t Frame = First; Frame < First + Count; ++Frame)
    {
        // Raised cosine from 0 to 1 over the splice.
        const double C = 0.5 - 0.5 * Cos;
        const FIndex2 Indices = __builtin_convertvector(Positions, FIndex2);
        const FDouble2 Fractions = Positions - __builtin_convertvector(Indices, FDouble2);
        const FDouble2* O = Sums + (OldShift + Indices[0]);
        const FDouble2* N = Sums + (NewShift + Indices[1]);
        const FDouble2 OldValue = O[0] + (O[1] - O[0]) * Fractions[0];
        const FDouble2 NewValue = N[0] + (N[1] - N[0]) * Fractions[1];
        Out[Frame] = OldValue * (1.0 - C) + NewValue * C;
        Positions += Advance;
        const double NextCos = CosStep * Cos - PrevCos;
        PrevCos = Cos;
        Cos = NextCos;
    }
    Voice.OldPosition = Positions[0];
    Voice.NewPosition = Positions[1];
    Voice.SpliceCos = Cos;
    Voice.SplicePrevCos = PrevCos;
    Voice.SpliceCounter += Count;
    return true;
}

void FRBLScoreGenerator::RenderStream(const FRBLScoreBank& Bank, double& InOutPosition, int32_t First, int32_t Count,
                                      bool bNew, int32_t Which)
{
    FBlock& B = *Block;
    const int32_t BankFrames = Bank.Frames;
    const double Advance = double(Bank.SampleRate) * InvSampleRate;
    const int16_t* Data = Bank.Samples.data();
    FDouble2* Out = B.Voices[Which];
    double Pos = InOutPosition;
    const int32_t End = First + Count;
    int32_t Frame = First;
    while (Frame < End)
    {
        // The frames whose bank frames fit the window, counted on from the first one read.
        const int32_t Base = std::clamp(static_cast<int32_t>(Pos), 0, BankFrames - 1);
        int32_t Previous = Base;
        int32_t Offset = 0;
        int32_t RunEnd = Frame;
        for (; RunEnd < End; ++RunEnd)
        {
            const int32_t Index = std::clamp(static_cast<int32_t>(Pos), 0, BankFrames - 1);
            const int32_t Step = Index >= Previous ? Index - Previous : Index - Previous + BankFrames;
            if (Step >= FBlock::WindowFrames - 1 - Offset)
            {
                break; // never on the first frame, whose step is 0
            }
            Offset += Step;
            Previous = Index;
            B.Index[RunEnd] = Index;
            B.Offset[RunEnd] = Offset;
            B.Fraction[RunEnd] = Pos - double(Index);
            Pos = WrapFrames(Pos + Advance, BankFrames);
        }

        if (B.bFrameGains)
        {
            // Gains that move every frame: both frames of each pair summed at that frame's gains.
            for (int32_t F = Frame; F < RunEnd; ++F)
            {
                const int32_t Index = B.Index[F];
                const int32_t Next = Index + 1 < BankFrames ? Index + 1 : 0;
                FDouble2 A;
                FDouble2 C;
                SumFramePair(Data + size_t(Index) * FrameStride, Data + size_t(Next) * FrameStride, B.Gains[F], A, C);
                const FDouble2 Value = A + (C - A) * B.Fraction[F];
                Out[F] = bNew ? Out[F] + Value * B.SpliceWeight[F] : Value * (1.0 - B.SpliceWeight[F]);
            }
        }
        else
        {
            // Settled gains: every bank frame the run touches summed once.
            const FFloat4 Gains[4] = {Load<FFloat4>(SlotGains), Load<FFloat4>(SlotGains + 4),
                                      Load<FFloat4>(SlotGains + 8), Load<FFloat4>(SlotGains + 12)};
            int32_t Index = Base;
            for (int32_t K = 0; K <= Offset + 1; ++K)
            {
                B.Window[K] = SumFrame(Data + size_t(Index) * FrameStride, Gains);
                Index = Index + 1 < BankFrames ? Index + 1 : 0;
            }
            for (int32_t F = Frame; F < RunEnd; ++F)
            {
                const FDouble2 A = B.Window[B.Offset[F]];
                const FDouble2 C = B.Window[B.Offset[F] + 1];
                const FDouble2 Value = A + (C - A) * B.Fraction[F];
                Out[F] = bNew ? Out[F] + Value * B.SpliceWeight[F] : Value * (1.0 - B.SpliceWeight[F]);
            }
        }
        Frame = RunEnd;
    }
    InOutPosition = Pos;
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
    Voice.SpliceSerial = NextSpliceSerial;
    NextSpliceSerial = NextSpliceSerial == UINT32_MAX ? 1 : NextSpliceSerial + 1;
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
    constexpr int32_t Lanes = 8; // offsets summed at once
    alignas(16) double SumXY[MaxOffsets + Lanes];
    alignas(16) double SumYY[MaxOffsets + Lanes];
    if (bShared)
    {
        // The row's positions all share one fraction; the row is padded with silence past its end.
        static_assert(MaxShared + Lanes <= FBlock::SpliceRowFrames);
        double* Shared = Block->SpliceRow;
        double* Squares = Block->SpliceSquares;
        const double First = WrapFrames(Anchor - Reach, Bank.Frames);
        const int32_t FirstIndex = std::clamp(static_cast<int32_t>(First), 0, Bank.Frames - 1);
        const double Fraction = First - FirstIndex;
        const int16_t* Data = Bank.Samples.data();
        // The row reaches into bank frames nothing has read yet: ask for them a little ahead.
        constexpr int32_t Ahead = 64; // bank frames
        int32_t Index = FirstIndex;
        for (int32_t N = 0; N < SharedCount; ++N)
        {
            const int32_t Next = Index + 1 < Bank.Frames ? Index + 1 : 0;
            __builtin_prefetch(Data + size_t(std::min(Index + Ahead, Bank.Frames - 1)) * FrameStride);
            const int16_t* A = Data + size_t(Index) * FrameStride;
            const int16_t* B = Data + size_t(Next) * FrameStride;
            // Left channels of stems 0, 1 and 3, summed in that order.
            const FDouble2 A02 = {double(A[0]), double(A[2])};
            const FDouble2 B02 = {double(B[0]), double(B[2])};
            const FDouble2 V02 = (A02 + (B02 - A02) * Fraction) * SampleScale;
            const double V6 = (double(A[6]) + (double(B[6]) - double(A[6])) * Fraction) * SampleScale;
            const double Value = ((0.0 + V02[0]) + V02[1]) + V6;
            Shared[N] = Value;
            Squares[N] = Value * Value;
            Index += 4;
            while (Index >= Bank.Frames)
            {
                Index -= Bank.Frames;
            }
        }
        std::fill(Shared + SharedCount, Shared + SharedCount + Lanes, 0.0);
        std::fill(Squares + SharedCount, Squares + SharedCount + Lanes, 0.0);
        // Eight offsets at a time with the points innermost: each offset still sums its points in
        // order, from the first.
        for (int32_t Group = 0; Group < Offsets; Group += Lanes)
        {
            FDouble2 XY0 = {}, XY1 = {}, XY2 = {}, XY3 = {};
            FDouble2 YY0 = {}, YY1 = {}, YY2 = {}, YY3 = {};
            const double* Row = Shared + Group;
            const double* Square = Squares + Group;
            for (int32_t J = 0; J < Points; ++J)
            {
                const FDouble2 XJ = {X[J], X[J]};
                XY0 += XJ * Load<FDouble2>(Row);
                XY1 += XJ * Load<FDouble2>(Row + 2);
                XY2 += XJ * Load<FDouble2>(Row + 4);
                XY3 += XJ * Load<FDouble2>(Row + 6);
                YY0 += Load<FDouble2>(Square);
                YY1 += Load<FDouble2>(Square + 2);
                YY2 += Load<FDouble2>(Square + 4);
                YY3 += Load<FDouble2>(Square + 6);
                Row += WholeSteps;
                Square += WholeSteps;
            }
            Store(SumXY + Group, XY0);
            Store(SumXY + Group + 2, XY1);
            Store(SumXY + Group + 4, XY2);
            Store(SumXY + Group + 6, XY3);
            Store(SumYY + Group, YY0);
            Store(SumYY + Group + 2, YY1);
            Store(SumYY + Group + 4, YY2);
            Store(SumYY + Group + 6, YY3);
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
