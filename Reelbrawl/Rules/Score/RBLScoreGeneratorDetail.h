#pragma once

#include "Score/RBLScoreBank.h"
#include "Score/RBLScoreGenerator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

// What the score mixer's sources (RBLScoreGenerator*.cpp: the commands and the mix, the clock and
// stems, the splices, the cue) share: the vector types and frame helpers, and the scratch of one
// block. Private to the score folder.

namespace RBLScoreDetail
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

inline constexpr double SampleScale = 1.0 / 32768.0;
inline constexpr float SilentGain = 0.00001f;
inline constexpr int32_t FrameStride = RBLScoreStems * RBLScoreChannels;
inline constexpr double TwoPi = 6.283185307179586476925;

// The freeze section of each 8-beat phrase of the piece.
inline constexpr int32_t PhraseMap[16] = {0, 1, 0, 2, 3, 4, 5, 6, 0, 2, 3, 4, 5, 2, 7, 0};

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

inline double WrapBeat(double Value)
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
template <typename T> inline T ClampOrLow(T Value, T Low, T High)
{
    return Value >= Low ? std::min(Value, High) : Low;
}

inline float MoveToward(float Value, float Target, float RiseStep, float FallStep)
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

inline double Interpolate(const FFramePair& Pair, int32_t Slot)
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
inline void SumFrames(const int16_t* Frame, int32_t Count, const FFloat4* Gains, FDouble2* To)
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

inline bool IsUsable(const FRBLScoreBankPtr& Bank)
{
    return Bank && Bank->Frames > 0 && Bank->SampleRate > 0 &&
           Bank->Samples.size() >= size_t(Bank->Frames) * FrameStride;
}
} // namespace RBLScoreDetail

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
    RBLScoreDetail::FDouble2 Sums[Capacity];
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
    RBLScoreDetail::FDouble2 Freeze[Frames];   // the freeze bank's sections, summed
    // Every frame of the block without freeze, at full fade-in and at one volume above 0 (bPlain),
    // and at full bank fade (bFadeDone).
    bool bPlain = false;
    bool bFadeDone = false;
    float PlainVolume = 0.0f;
    // Slot gains of each frame while the stems move; the voices use SlotGains once they settle.
    bool bFrameGains = false;
    RBLScoreDetail::FFloat4 Gains[Frames][4];
    RBLScoreDetail::FDouble2 Voices[2][Frames]; // voice A, voice B
    double SpliceWeight[Frames];                // weight of the position fading in
    int32_t Index[Frames];                      // bank frame read
    int32_t Offset[Frames];                     // the same frame in the window
    double Fraction[Frames];
    RBLScoreDetail::FDouble2 Window[WindowFrames]; // summed bank frames from the first one a read touches
    FSpliceWindow SpliceWindows[2];
    int32_t WindowHorizon = 0; // frames from the block's start a splice window may reach
    // The cue's scale, gain, phase steps and phasor rotations of each frame while it glides.
    double CueScale[Frames];
    double CueGain[Frames];
    RBLScoreDetail::FDouble2 CueSteps[Frames];
    RBLScoreDetail::FDouble2 CueRotCos[Frames];
    RBLScoreDetail::FDouble2 CueRotSin[Frames];
    // The splice search's row of shared positions and their squares.
    static constexpr int32_t SpliceRowFrames = 2048 + 8;
    double SpliceRow[SpliceRowFrames];
    double SpliceSquares[SpliceRowFrames];
};
