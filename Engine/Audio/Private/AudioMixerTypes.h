#pragma once

#include "Audio/AudioMixer.h"

#include <atomic>
#include <mutex>

// What the game thread and the audio thread share about one voice.
struct FAudioVoiceStatus
{
    std::atomic<bool> bFinished{false};
};

enum class EAudioMixerOp : uint8_t
{
    None,
    Play,
    Stop,
    SetLocation,
    SetListener,
    SetMasterVolume,
};

struct FAudioMixerCommand
{
    EAudioMixerOp Op = EAudioMixerOp::None;
    FAudioMixer::FVoiceId Id = 0;
    std::shared_ptr<FAudioVoiceStatus> Status;
    FAudioVoiceParams Params;
    std::vector<float> GeneratorBuffer; // made on the game thread so the audio thread never allocates
    float Value = 0.0f;
    FVector Vector = FVector::ZeroVector;
    FAudioListener Listener;
};

// One voice as the audio thread renders it.
struct FAudioActiveVoice
{
    FAudioMixer::FVoiceId Id = 0;
    std::shared_ptr<FAudioVoiceStatus> Status;
    FAudioVoiceParams Params;
    uint64_t Position = 0; // source frames of a wave, 32.32 fixed point
    float GainLeft = 0.0f;
    float GainRight = 0.0f;
    bool bStarted = false;  // gains have been applied once (no ramp on the first block)
    bool bStopping = false; // fades to silence over this block, then ends
    std::vector<float> GeneratorBuffer;
    int32_t GeneratorRead = 0;
    int32_t GeneratorAvailable = 0;
};

struct FAudioRenderState
{
    std::vector<FAudioActiveVoice> Voices;
    std::vector<float> Block;
    int32_t BlockRead = 0;
    FAudioListener Listener;
    float MasterTarget = 1.0f;
    float MasterCurrent = 1.0f;

    // The recording tap. The game thread holds the lock only to start or take a recording; the
    // audio thread only tries it, so it never waits.
    std::mutex RecordLock;
    std::vector<float> Recording;
    bool bRecording = false;
};
