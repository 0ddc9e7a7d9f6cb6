#pragma once

#include "Score/RBLScoreBank.h"
#include "Score/RBLScoreQueue.h"

#include <array>
#include <cstdint>
#include <memory>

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
    uint32_t SpliceSerial = 0; // names the current splice (never 0 once spliced)
};

// The score mixer, run by the engine on its audio render thread. It drains the score subsystem's
// commands, plays the current tempo bank with the stems that suit the time scale, keeps the
// playhead on the score clock by short cross-correlated splices, cross-fades a newly arrived bank
// over 0.2 s, fades over to the freeze bank when the game is nearly still or paused, and adds the
// time-speed cue: a quiet tone whose pitch and loudness tell how slow time runs. Output is
// interleaved float stereo at SampleRate. A plain class: the music synth component wraps it in the
// engine's sound generator; tests and benchmarks pull it offline.
class FRBLScoreGenerator
{
public:
    FRBLScoreGenerator(int32_t InSampleRate, std::shared_ptr<FRBLScoreQueue> InQueue);
    ~FRBLScoreGenerator();

    // Fills Out with NumSamples / 2 stereo frames (left, right); returns NumSamples.
    int32_t OnGenerateAudio(float* Out, int32_t NumSamples);
    int32_t GetNumChannels() const { return 2; }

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
    // Scratch of one block of frames (struct of arrays), made once by the constructor, and the
    // summed bank frames a splice keeps.
    struct FBlock;
    struct FSpliceWindow;

    void ApplyQueuedCommand(FRBLScoreCommand& Command);
    void RenderScore(float* Out, int32_t Frames);
    // Steps the clock, stems, fades and freeze sections frame by frame into the block, for at most
    // Frames frames; stops early on the frame the stems settle. Returns the frames stepped.
    int32_t StepBlock(int32_t Frames);
    // One frame's stem gains (and SlotGains) at the clock's position then.
    void StepStems(double AtPosition);
    // Writes Count frames of the voice into the block's output Which (0 voice A, 1 voice B),
    // re-anchoring at each frame's beat when a splice is due. Silence without a bank.
    void RenderVoice(FRBLScoreVoice& Voice, int32_t Count, int32_t Which);
    // Both read positions of a voice over Count frames from block frame First in one pass, when
    // the stems are settled and neither position reaches the end of the bank; false otherwise.
    bool RenderSplice(FRBLScoreVoice& Voice, int32_t First, int32_t Count, int32_t Which);
    // Sums the bank frames both read positions of the voice reach over the next Frames frames
    // into the window; false when a position would reach the bank's end or the window is too small.
    bool TakeSpliceWindow(const FRBLScoreVoice& Voice, int32_t Frames, FSpliceWindow& Window);
    // One read position of a voice over Count frames from block frame First: weighted by the
    // splice, written (the old position) or added (bNew) to the block's output Which.
    void RenderStream(const FRBLScoreBank& Bank, double& InOutPosition, int32_t First, int32_t Count, bool bNew,
                      int32_t Which);
    // The block's frames mixed into Out (interleaved stereo).
    void MixBlock(float* Out, int32_t Frames);
    void FindSpliceOffset(FRBLScoreVoice& Voice, double AtBeat);
    void StartSplice(FRBLScoreVoice& Voice) const;
    void AddCue(float* Out, int32_t Frames);
    void ResyncCuePhasors();
    // Phase steps and phasor rotations at the cue's current scale.
    void SetCueRotation();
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
    alignas(16) float SlotGains[16] = {}; // times the samples' scale of 1/32768
    uint32_t GainStamp = 0;               // raised whenever SlotGains may have changed
    uint32_t NextSpliceSerial = 1;
    std::unique_ptr<FBlock> Block;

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
    // The cue's sines as rotating phasors, tone then tremolo: cos and sin of 2 pi TonePhase and of
    // 2 pi LfoPhase, and the rotation of one frame at RotationScale.
    alignas(16) double PhasorCos[2] = {1.0, 1.0};
    alignas(16) double PhasorSin[2] = {0.0, 0.0};
    alignas(16) double RotationCos[2] = {1.0, 1.0};
    alignas(16) double RotationSin[2] = {0.0, 0.0};
    alignas(16) double PhaseSteps[2] = {0.0, 0.0}; // cycles per frame at RotationScale
    double RotationScale = -1.0;
    double BeatStep = 0.0; // beats per frame at Scale
    int32_t FramesSinceResync = 0;
    double SpliceCosStep = 2.0;  // 2 cos(pi / SpliceFrames)
    double SpliceCosFirst = 1.0; // cos(pi / SpliceFrames)

    static constexpr uint32_t NoiseSeedStart = 0x52424C; // "RBL"
};
