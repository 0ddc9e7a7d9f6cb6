#pragma once

#include "Score/RBLScoreBank.h"
#include "Score/RBLScoreQueue.h"

#include "Audio/SoundGenerator.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// The two bank frames around a read position, each already summed over the stems at the current
// stem gains (left and right), kept between output frames: the position moves by less than a bank
// frame per output frame, so most frames reuse them.
struct FRBLScoreFramePair
{
    const FRBLScoreBank* Bank = nullptr;
    int32_t Index = -1;     // the first frame; the second is the next one, wrapping
    uint32_t GainStamp = 0; // the stem gains the sums were taken with
    double Sums[4] = {};    // first frame left, right, second frame left, right
};

// One tempo bank being played: a running read position that fades out and the position it is
// spliced to, re-anchored to the score clock every splice (20 ms).
struct FRBLScoreVoice
{
    FRBLScoreBankPtr Bank;
    double OldPosition = 0.0;  // bank frames, fading out
    double NewPosition = 0.0;  // bank frames, fading in
    int32_t SpliceCounter = 0; // frames into the current splice
    bool bHasPosition = false;
    // cos(pi * SpliceCounter / SpliceFrames) and its value a frame earlier, stepped by recurrence.
    double SpliceCos = 1.0;
    double SplicePrevCos = 1.0;
    FRBLScoreFramePair OldFrames;
    FRBLScoreFramePair NewFrames;
};

// The score mixer, run by the engine on its audio render thread. It drains the score subsystem's
// commands, plays the current tempo bank with the stems that suit the time scale, keeps the
// playhead on the score clock by short cross-correlated splices, cross-fades a newly arrived bank
// over 0.2 s, fades over to the freeze bank when the game is nearly still or paused, and adds the
// time-speed cue: a quiet tone whose pitch and loudness tell how slow time runs. Output is
// interleaved float stereo at SampleRate. A plain class: tests and benchmarks pull it offline.
class FRBLScoreGenerator : public ISoundGenerator
{
public:
    FRBLScoreGenerator(int32_t InSampleRate, std::shared_ptr<FRBLScoreQueue> InQueue);
    ~FRBLScoreGenerator() override;

    // Fills Out with NumSamples / 2 stereo frames (left, right); returns NumSamples.
    int32_t OnGenerateAudio(float* Out, int32_t NumSamples) override;
    int32_t GetNumChannels() const override { return 2; }

    // The clock part of a command; ignored whole when Beat or InScale is not a finite number.
    void ApplyCommand(double InBeat, double InScale, bool bInPaused, float Volume, int32_t Jump);

    // Queries (audio thread, or a test pulling offline).
    double GetBeat() const { return Beat; }
    bool IsSilent() const { return bSilent; }
    float GetFreezeMix() const { return FreezeMixNow; }
    float GetBankFade() const { return BankFade; }
    float GetFadeIn() const { return FadeIn; }
    float GetCurrentVolume() const { return CurrentVolume; }
    const std::array<float, 8>& GetStemGains() const { return StemGains; }
    const std::array<float, 8>& GetSectionGains() const { return SectionGains; }
    double GetCueGain() const { return CueGain; }
    const FRBLScoreVoice& GetVoiceA() const { return VoiceA; }
    const FRBLScoreVoice& GetVoiceB() const { return VoiceB; }

    // The freeze section (0..7) that sounds at a beat: the phrase map's entry for its 8-beat
    // phrase, except section 6 from beat 115 to 120.
    static int32_t GetSectionAtBeat(double InBeat);

private:
    // What one output frame needs besides the voices, taken before the clock steps on.
    struct FFrameScalars
    {
        double Beat = 0.0;
        float BankFade = 1.0f;
        float FreezeMix = 1.0f;
        float FadeIn = 1.0f;
        float Volume = 0.0f;
        double Freeze[2] = {0.0, 0.0}; // the freeze bank's sections, summed
    };
    static constexpr int32_t BlockFrames = 512;

    void ApplyQueuedCommand(FRBLScoreCommand& Command);
    void RenderScore(float* Out, int32_t Frames);
    // Frame by frame while the stem gains move; a block at a time once they are settled.
    void RenderFramewise(float* Out, int32_t Frames);
    void RenderBlock(float* Out, int32_t Frames);
    // One frame's stem gains (and SlotGains).
    void StepStems();
    // One frame's freeze mix, fades, volume, freeze sections and clock step.
    FFrameScalars StepScalars();
    void MixFrame(const FFrameScalars& Frame, const double A[2], const double B[2], float* Out);
    // Writes Count frames of the voice at the stem gains (SlotGains) into Out (stereo pairs),
    // re-anchoring at each frame's beat when a splice is due. Nothing without a bank.
    void RenderVoice(FRBLScoreVoice& Voice, const FFrameScalars* Frames, int32_t Count, double* Out);
    void FindSpliceOffset(FRBLScoreVoice& Voice, double AtBeat);
    void StartSplice(FRBLScoreVoice& Voice) const;
    void AddCue(float* Out, int32_t Frames);
    void ResyncCuePhasors();
    // Sum of the left channels of stems 0, 1 and 3 at a bank position (for the splice search).
    static double SpliceSignal(const FRBLScoreBank& Bank, double Position);

    double SampleRate;
    double Beat = 0.0;           // score clock 0..128 as the audio thread runs it
    double Position = 0.0;       // beats since the last jump, not wrapped
    double Scale = 0.0;          // 0..2
    double FreezePosition = 0.0; // freeze bank frames
    int32_t SpliceFrames = 1;    // 20 ms of output frames
    int32_t LastJump = 0;
    bool bPaused = true;
    bool bSilent = true;
    float TargetVolume = 0.7f;
    float CurrentVolume = 0.0f;
    float FadeIn = 0.0f;       // 0..1 from the held frame to the mix
    float FreezeMixNow = 1.0f; // 0 tempo banks only .. 1 freeze bank only
    float BankFade = 1.0f;     // 0..1 from voice B to voice A
    std::array<float, 8> StemTargets{};
    std::array<float, 8> StemGains{};
    std::array<float, 8> SectionGains{};
    float HeldFrame[2] = {0.0f, 0.0f};
    float LastFrame[2] = {0.0f, 0.0f};
    std::array<double, 8> StemEntryBeat{-1.0, -1.0, -1.0, -1.0, -1.0, -1.0, -1.0, -1.0};
    FRBLScoreVoice VoiceA;
    FRBLScoreVoice VoiceB;
    FRBLScoreBankPtr Freeze;
    double CueTargetScale = 0.0; // 0..1
    double CueScale = 0.0;
    double CueTargetGain = 0.0;
    double CueGain = 0.0;
    double TonePhase = 0.0; // cycles 0..1
    double LfoPhase = 0.0;
    double NoiseLow = 0.0;
    uint32_t NoiseSeed = NoiseSeedStart;
    int32_t CueJump = 0;
    std::shared_ptr<FRBLScoreQueue> Queue;

    // Skips of the per-frame gain steps while nothing moves: every stem at its target (SlotGains
    // then holds the stem gains per channel slot, 0 for silent stems), and the freeze sections
    // settled on SettledSection.
    bool bStemsSettled = false;
    int32_t SettledSection = -1;
    alignas(16) float SlotGains[16] = {};
    uint32_t GainStamp = 1; // raised whenever SlotGains may have changed
    // Scratch of the block renderer, sized once (no allocation on the audio thread).
    std::vector<FFrameScalars> BlockScalars;
    std::vector<double> BlockVoiceA;
    std::vector<double> BlockVoiceB;

    // Per-frame steps, fixed by the rate.
    float StemRiseStep = 0.0f;
    float StemFallStep = 0.0f;
    float FreezeStep = 0.0f;
    float BankFadeStep = 0.0f;
    float FadeInStep = 0.0f;
    float VolumeStep = 0.0f;
    float SectionStep = 0.0f;
    double CueSmoothing = 0.0; // 1 - exp(-8.333... / SR)
    double InvSampleRate = 1.0 / 48000.0;
    // The cue's sines as rotating phasors: cos and sin of 2 pi TonePhase, of 2 pi LfoPhase, and the
    // rotation of one frame at RotationScale.
    double ToneCos = 1.0, ToneSin = 0.0, LfoCos = 1.0, LfoSin = 0.0;
    double ToneRotCos = 1.0, ToneRotSin = 0.0, LfoRotCos = 1.0, LfoRotSin = 0.0;
    double RotationScale = -1.0;
    double ToneStep = 0.0; // cycles per frame at RotationScale
    double LfoStep = 0.0;
    double BeatStep = 0.0; // beats per frame at Scale
    int32_t FramesSinceResync = 0;
    double SpliceCosStep = 2.0;  // 2 cos(pi / SpliceFrames)
    double SpliceCosFirst = 1.0; // cos(pi / SpliceFrames)

    static constexpr uint32_t NoiseSeedStart = 0x52424C; // "RBL"
};
