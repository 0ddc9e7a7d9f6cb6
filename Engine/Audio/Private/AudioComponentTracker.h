#pragma once

#include <cstdint>

class FAudioMixer;
class UAudioComponent;
class USynthComponent;

// Components with a live voice, updated once per frame by the audio module.
void TrackAudioComponent(UAudioComponent* Component);
void TrackSynthComponent(USynthComponent* Component);
void UpdateTrackedAudioComponents();
void ClearTrackedAudioComponents();

// The main device's mixer when it is still the device with DeviceId; null otherwise.
FAudioMixer* GetMixerForDevice(uint64_t DeviceId);
