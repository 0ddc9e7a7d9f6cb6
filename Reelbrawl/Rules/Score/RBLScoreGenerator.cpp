/*
 * Produces the music for each audio buffer. OnGenerateAudio first applies the queued commands,
 * then renders the score in blocks, lays the cue over it and publishes the peak and progress
 * through the queue. Within a block the clock and gains are stepped first, because the voices and
 * the mix read the per-frame values this leaves in the shared scratch block. Commands set targets
 * for stems and volume, which then move by small fixed steps per frame, while a changed jump stamp
 * restarts the score from the last frame sent out.
 */
#include "Score/RBLScoreGeneratorDetail.h"

#include "Score/RBLScoreTempo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>

// The score mixer: its commands, the render of a block and the mix of the voices into the output.

using namespace RBLScoreDetail;

FRBLScoreGenerator::FRBLScoreGenerator(int32_t InSampleRate, std::shared_ptr<FRBLScoreQueue> InQueue)
    : SampleRate(InSampleRate > 0 ? double(InSampleRate) : 48000.0), Queue(std::move(InQueue))
{
    InvSampleRate = 1.0 / SampleRate;
    // 20 ms, or 960 frames at 48,000 Hz; the minimum of 1 keeps the division by SpliceFrames below
    // valid at very low rates.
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
    // Since cos((n + 1)x) = 2 cos(x) cos(nx) - cos((n - 1)x), these two values let a splice step
    // its cosine without further calls to std::cos.
    SpliceCosFirst = std::cos(3.14159265358979323846 / SpliceFrames);
    SpliceCosStep = 2.0 * SpliceCosFirst;
}

// Defined here because deleting Block needs the full FBlock type, which the class header only
// declares.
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
            // Lets go of any bank an ignored command still holds before the record is used again.
            Command = FRBLScoreCommand();
        }
    }

    const int32_t Frames = NumSamples / 2;
    RenderScore(Out, Frames);
    AddCue(Out, Frames);
    // An odd NumSamples leaves one value outside the stereo frames: of 1025 samples, 512 frames
    // fill 1024 and the last is set to 0.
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
            // Clearing the sign bit gives the absolute value. A NaN fails the comparison below, so
            // it never becomes the peak.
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
        // The bank playing until now moves to voice B with its read positions and fades out there;
        // a bank still fading in B is dropped. Without an earlier bank there is nothing to fade
        // from, so BankFade starts at 1.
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
    // A command may carry banks alone, and those have been taken by now. The finite checks matter
    // because std::clamp passes a NaN through.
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
        // The cue gets louder as time slows: scale 0.9 gives 0.4 of CueVolume, and 0.75 or less
        // gives all of it.
        CueTargetGain =
            std::clamp((1.0 - Command.Scale) * 4.0, 0.0, 1.0) * double(ClampOrLow(Command.CueVolume, 0.0f, 1.0f));
    }
    // After a jump the cue starts from silence at its new pitch instead of gliding from the old
    // one, and the noise restarts from the same seed.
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
    // 2.4 beats per second is 144 BPM at scale 1, which at 48,000 Hz makes 0.00005 beats per
    // frame.
    BeatStep = Scale * 2.4 / SampleRate;
    TargetVolume = ClampOrLow(Volume, 0.0f, 1.0f);
    const std::array<float, 8> NewTargets = RBLStemGainsForScale(Scale);
    // Commands that leave the targets unchanged must not clear bStemsSettled, or StepBlock would
    // go back to stepping the gains on every frame.
    if (NewTargets != StemTargets)
    {
        StemTargets = NewTargets;
        bStemsSettled = false;
    }

    if (Jump != LastJump)
    {
        LastJump = Jump;
        // Beat follows every command, but Position is set only here and otherwise runs on
        // unwrapped, so the entry beats of stems 5 and 6 can be compared with it past beat 128.
        Position = Beat;
        VoiceA.bHasPosition = false;
        VoiceB.bHasPosition = false;
        // The mix fades from this held frame to the new position in 20 ms, which avoids a click at
        // the jump.
        HeldFrame[0] = LastFrame[0];
        HeldFrame[1] = LastFrame[1];
        FadeIn = 0.0f;
        StemGains.fill(0.0f);
        StemEntryBeat.fill(-1.0);
        bStemsSettled = false;
    }

    // Between 0.22 and 0.24 the earlier state stays, so a scale hovering around one threshold does
    // not flip the freeze fade back and forth.
    if (bPaused || Scale < 0.22)
    {
        bSilent = true;
    }
    else if (Scale > 0.24)
    {
        bSilent = false;
    }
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
        // Can return fewer frames than asked, as it stops on the frame the stems settle; Done must
        // therefore advance by Count.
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
    // Released only after the last block, since earlier blocks of this buffer may still have
    // played voice B.
    if (BankFade >= 1.0f)
    {
        VoiceB.Bank.reset();
    }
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
            // At a fade-in of 0.25 this is a quarter of the new mix plus three quarters of the
            // held frame. Held is left out of the volume factor because it was taken from finished
            // output.
            const FDouble2 Mixed =
                (Tempo * (1.0 - FreezeMix) + FreezeMix * B.Freeze[Frame]) * In * Volume + (1.0 - In) * Held;
            Store(Out + 2 * size_t(Frame), __builtin_convertvector(Mixed, FFloat2));
        }
    }
    if (Frames > 0)
    {
        // Saved before AddCue runs, so a later jump holds the score without the cue.
        LastFrame[0] = Out[2 * size_t(Frames) - 2];
        LastFrame[1] = Out[2 * size_t(Frames) - 1];
    }
}
