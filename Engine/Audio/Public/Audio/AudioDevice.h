#pragma once

#include "Audio/AudioFramePacer.h"
#include "Audio/AudioMixer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <thread>

class IAudioOutput;

enum class EAudioDeviceKind : uint8_t
{
    Auto,     // the sound card, or the null device with -nosound or when none opens
    Platform, // the sound card (SDL2)
    Null,     // no sound card: a thread consumes the output in real time, or per frame of a fixed step
    Offline,  // no thread at all: the caller pulls GetMixer().Render
};

// The audio output: a mixer and the backend that drives its Render. One main device per process,
// made by the audio module's start-up and reached with GetMain. The engine tells it about every
// frame: with a fixed time step the null device renders exactly each frame's game time of sound
// (a headless run goes faster than real time and its recording still matches its frames).
class FAudioDevice
{
public:
    static constexpr int32_t DefaultSampleRate = 48000;

    // Null only for Platform when no sound card opens (GetLastOpenError says why).
    static std::unique_ptr<FAudioDevice> Create(EAudioDeviceKind Kind, int32_t SampleRate = DefaultSampleRate);
    // Why the last sound card did not open; empty when none failed.
    static const std::string& GetLastOpenError();
    ~FAudioDevice();
    FAudioDevice(const FAudioDevice&) = delete;
    FAudioDevice& operator=(const FAudioDevice&) = delete;

    FAudioMixer& GetMixer() { return *Mixer; }
    const FAudioMixer& GetMixer() const { return *Mixer; }
    int32_t GetSampleRate() const { return Mixer->GetSampleRate(); }
    // Platform, Null or Offline: what was actually opened.
    EAudioDeviceKind GetKind() const { return Kind; }
    // For people: the card's driver and rate ("pulseaudio, 48000 Hz"), "silent" or "offline".
    const std::string& GetDescription() const { return Description; }
    // The thread that runs Render (default id for an offline device, or before the first block).
    std::thread::id GetRenderThreadId() const;
    // Unique for every device the process makes (a replaced main device never matches an old id).
    uint64_t GetDeviceId() const { return DeviceId; }

    // End of an engine frame of DeltaSeconds (s). Null device with a fixed step: renders the frame's
    // sample frames on its thread and returns when they are done; from the first such frame on it
    // renders only per frame. A variable step puts it back on the clock. Nothing on other devices.
    void AdvanceFrame(bool bFixedStep, double DeltaSeconds);
    // True while the device renders per game frame.
    bool IsPacedByGame() const { return bPacedByGame; }

    // The process's main device; null before the module's start-up and after its shut-down.
    static FAudioDevice* GetMain();
    // Replaces the main device (null closes it).
    static void SetMain(std::unique_ptr<FAudioDevice> Device);

private:
    FAudioDevice(EAudioDeviceKind InKind, int32_t SampleRate);

    EAudioDeviceKind Kind;
    uint64_t DeviceId;
    std::string Description;
    std::unique_ptr<FAudioMixer> Mixer;
    std::unique_ptr<IAudioOutput> Output; // after Mixer: stopped before the mixer goes
    FAudioFramePacer Pacer;               // at the mixer's rate
    bool bPacedByGame = false;
};
