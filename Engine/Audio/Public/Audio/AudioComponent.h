#pragma once

#include "World/SceneComponent.h"

#include <cstdint>

class USoundBase;

// Plays a sound asset at the component's location (or two-dimensionally) through the main audio
// device. Made by an actor, or by the spawn calls of FAudioStatics without an owner (then freed
// when its sound ends, with bAutoDestroy). A positional sound follows the component as it moves.
class UAudioComponent : public USceneComponent
{
public:
    using Super = USceneComponent;

    UAudioComponent();
    ~UAudioComponent() override;

    void SetSound(USoundBase* NewSound);
    // Starts the sound from StartTime seconds (restarting it when it plays). Nothing without a
    // sound with samples or without an audio device.
    void Play(float StartTime = 0.0f);
    void Stop();
    // True from Play until the sound ends or is stopped.
    bool IsPlaying() const;

    void Activate(bool bReset = false) override;
    void Deactivate() override;
    void EndPlay(EEndPlayReason::Type Reason) override;

    // Once per frame, by the audio module: moves a positional sound with the component and, when
    // the sound has ended, frees an auto-destroying component. False once nothing is left to do.
    bool UpdateAudio();

    USoundBase* Sound = nullptr;
    float VolumeMultiplier = 1.0f;
    float PitchMultiplier = 1.0f;
    bool bAutoDestroy = false;
    bool bAllowSpatialization = true;
    bool bIsUISound = false;
    bool bStopWhenOwnerDestroyed = true;

protected:
    void OnUnregister() override;

private:
    uint64_t DeviceId = 0;
    uint32_t VoiceId = 0;
    FVector LastLocation = FVector::ZeroVector;
    bool bPlayRequested = false; // Play ran: an auto-destroying component goes once it has ended
};
