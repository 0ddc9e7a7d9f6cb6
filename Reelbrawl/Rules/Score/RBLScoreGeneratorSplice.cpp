#include "Score/RBLScoreGeneratorDetail.h"

#include "Score/RBLScoreTempo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>

// The voices: their read positions, and the splices that keep them on the score clock.

using namespace RBLScoreDetail;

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
