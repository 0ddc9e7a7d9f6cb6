#pragma once

#include "Audio/SoundGenerator.h"
#include "World/SceneComponent.h"

#include <cstdint>

// A sound source that renders its own samples: Start asks the subclass for a generator
// (CreateSoundGenerator) and the mixer calls the generator's OnGenerateAudio on the audio thread,
// NumChannels interleaved at the device rate, PreferredBufferLength frames per call. Non-positional
// unless bAllowSpatialization.
class USynthComponent : public USceneComponent
{
public:
    using Super = USceneComponent;

    USynthComponent();
    ~USynthComponent() override;

    // Starts the generator; nothing when it already plays, the subclass makes no generator or
    // there is no audio device.
    void Start();
    void Stop();
    bool IsPlaying() const;

    void Activate(bool bReset = false) override;
    void Deactivate() override;
    void EndPlay(EEndPlayReason::Type Reason) override;

    // Once per frame, by the audio module: moves a positional synth with the component. False
    // once it no longer plays.
    bool UpdateAudio();

    int32_t NumChannels = 2;             // 1 or 2
    int32_t PreferredBufferLength = 512; // frames per OnGenerateAudio call
    float VolumeMultiplier = 1.0f;
    bool bAllowSpatialization = false;
    bool bStopWhenOwnerDestroyed = true;
    bool bIsUISound = false;

protected:
    // Called on the game thread by Start with the device's rate; null makes Start do nothing.
    virtual ISoundGeneratorPtr CreateSoundGenerator(const FSoundGeneratorInitParams& InParams);
    void OnUnregister() override;

private:
    ISoundGeneratorPtr Generator;
    uint64_t DeviceId = 0;
    uint32_t VoiceId = 0;
    FVector LastLocation = FVector::ZeroVector;
};
