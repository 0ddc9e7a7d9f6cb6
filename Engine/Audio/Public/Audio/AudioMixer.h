#pragma once

#include "Audio/AudioListener.h"
#include "Audio/SoundAttenuation.h"
#include "Audio/SoundGenerator.h"
#include "Audio/SoundWaveData.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct FAudioMixerCommand;
struct FAudioVoiceStatus;
struct FAudioRenderState;
template <typename T> class TSpscQueue;

// A voice to start: either a sound wave or a generator.
struct FAudioVoiceParams
{
    std::shared_ptr<const FSoundWaveData> Wave;
    ISoundGeneratorPtr Generator;
    float Volume = 1.0f;
    float Pitch = 1.0f;       // playback rate of a wave (0.5 = an octave lower, twice as long)
    float StartTime = 0.0f;   // seconds into a wave
    bool bLooping = false;    // a wave starts again at its end
    bool bSpatialize = false; // attenuated and panned from Location
    FVector Location = FVector::ZeroVector;
    FSoundAttenuationSettings Attenuation;
    int32_t GeneratorChannels = 2; // 1 or 2
    int32_t GeneratorFrames = 512; // frames asked of a generator per call
};

// The software mixer: sums voices into interleaved float stereo at one sample rate. The game
// thread starts, changes and stops voices (commands reach the audio thread through a lock-free
// queue); Render runs on the audio thread (a device callback, the null device's thread, or a test
// pulling offline). Output is clamped to -1..1 after the master volume; the recording tap sees
// exactly what the device gets.
class FAudioMixer
{
public:
    using FVoiceId = uint32_t; // 0 is no voice

    static constexpr int32_t NumOutputChannels = 2;
    static constexpr int32_t BlockFrames = 512; // frames per mixing step (RenderExact may end one early)
    static constexpr int32_t MaxVoices = 256;   // voices beyond this are not started
    static constexpr float MinPitch = 0.125f;
    static constexpr float MaxPitch = 8.0f;

    explicit FAudioMixer(int32_t InSampleRate = 48000);
    ~FAudioMixer();
    FAudioMixer(const FAudioMixer&) = delete;
    FAudioMixer& operator=(const FAudioMixer&) = delete;

    int32_t GetSampleRate() const { return SampleRate; }

    // ---- game thread ----
    // Starts a voice; 0 when the parameters name no valid wave or generator.
    FVoiceId PlayVoice(const FAudioVoiceParams& Params);
    // Fades the voice out over one block and drops it. Unknown ids are ignored.
    void StopVoice(FVoiceId Id);
    // True from PlayVoice until the voice has ended or been stopped.
    bool IsVoicePlaying(FVoiceId Id) const;
    void SetVoiceLocation(FVoiceId Id, const FVector& Location);
    int32_t GetPlayingVoiceCount() const;

    void SetListener(const FAudioListener& InListener);
    // Scales the whole output; clamped to 0..4.
    void SetMasterVolume(float Volume);
    float GetMasterVolume() const { return MasterVolume; }

    // Starts recording the main output, reserving room for ExpectedSeconds (it may run longer).
    // False when a recording is already running.
    bool StartRecording(float ExpectedSeconds);
    bool IsRecording() const { return bRecordingOn; }
    // Ends the recording and writes it as a 16-bit stereo WAV at the mixer rate. False when no
    // recording ran or the file could not be written (the recording is dropped either way).
    bool StopRecording(const std::string& WavPath);
    // Ends the recording and hands back the interleaved stereo samples. False when none ran.
    bool StopRecording(std::vector<float>& OutSamples);

    // Once per game frame: forgets ended voices and sends commands that found the queue full.
    void Update();

    // ---- audio thread ----
    // Renders NumFrames interleaved stereo frames into Out.
    void Render(float* Out, int32_t NumFrames);
    // Renders NumFrames frames in mixing steps that end exactly at the last one (a block left over
    // from Render goes out first), so commands sent before the call start at its first new step
    // and the recording holds exactly what was rendered. For a device paced by game frames.
    void RenderExact(float* Out, int32_t NumFrames);
    // Frames rendered since the mixer was made (any thread).
    uint64_t GetRenderedFrames() const { return RenderedFrames.load(std::memory_order_acquire); }

private:
    void Send(FAudioMixerCommand&& Command);
    bool FlushPending();
    void RenderFrames(float* Out, int32_t NumFrames, bool bExact);
    void RenderBlock(int32_t Frames);
    void ApplyCommand(FAudioMixerCommand& Command);

    int32_t SampleRate;
    FVoiceId NextVoiceId = 1;
    FAudioListener Listener;
    float MasterVolume = 1.0f;
    bool bRecordingOn = false;
    std::unordered_map<FVoiceId, std::shared_ptr<FAudioVoiceStatus>> Voices; // game thread's view
    std::vector<FAudioMixerCommand> Pending; // commands waiting for room in the queue, oldest first
    std::unique_ptr<TSpscQueue<FAudioMixerCommand>> Commands;
    std::unique_ptr<FAudioRenderState> State; // audio thread only (and the recording, under its lock)
    std::atomic<uint64_t> RenderedFrames{0};
};
