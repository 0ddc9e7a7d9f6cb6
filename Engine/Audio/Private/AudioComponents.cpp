/*
 * Ties audio and synth components to voices in the main device's mixer. Starting a component
 * creates a voice, stores the device and voice ids, and puts the component on a tracked list. Each
 * update pass then sends changed locations to the mixer and drops components whose voice has
 * ended. Mixer access after the start goes through GetMixerForDevice, so a component that outlives
 * its device simply counts as not playing.
 */
#include "Audio/AudioComponent.h"
#include "Audio/AudioDevice.h"
#include "Audio/SoundBase.h"
#include "Audio/SynthComponent.h"
#include "AudioComponentTracker.h"
#include "World/WeakObjectPtr.h"

#include <algorithm>
#include <vector>

namespace
{
// The list holds weak pointers, so tracking doesn't keep a component alive.
std::vector<TWeakObjectPtr<UAudioComponent>>& TrackedAudio()
{
    static std::vector<TWeakObjectPtr<UAudioComponent>> List;
    return List;
}

std::vector<TWeakObjectPtr<USynthComponent>>& TrackedSynths()
{
    static std::vector<TWeakObjectPtr<USynthComponent>> List;
    return List;
}

template <class T> void Track(std::vector<TWeakObjectPtr<T>>& List, T* Component)
{
    const TWeakObjectPtr<T> Weak(Component);
    // A component restarted while still listed must not be entered twice, or it would be updated
    // twice per pass.
    if (std::find(List.begin(), List.end(), Weak) == List.end())
    {
        List.push_back(Weak);
    }
}

template <class T> void Update(std::vector<TWeakObjectPtr<T>>& List)
{
    // A copy: an update may free a component, and a freed one must not be updated again.
    const std::vector<TWeakObjectPtr<T>> Current = List;
    // Emptied before the loop, so a component that starts playing during another's update lands in
    // the new list and is kept for the next pass.
    List.clear();
    for (const TWeakObjectPtr<T>& Weak : Current)
    {
        T* Component = Weak.Get();
        if (Component != nullptr && Component->UpdateAudio())
        {
            Track(List, Component);
        }
    }
}

// Frees a component that has no more use: through its owner when it has one.
void ReleaseComponent(UActorComponent* Component)
{
    if (Component->GetOwner() != nullptr)
    {
        Component->DestroyComponent();
    }
    else
    {
        Component->MarkAsGarbage();
    }
}
} // namespace

void TrackAudioComponent(UAudioComponent* Component)
{
    Track(TrackedAudio(), Component);
}

void TrackSynthComponent(USynthComponent* Component)
{
    Track(TrackedSynths(), Component);
}

void UpdateTrackedAudioComponents()
{
    Update(TrackedAudio());
    Update(TrackedSynths());
}

void ClearTrackedAudioComponents()
{
    TrackedAudio().clear();
    TrackedSynths().clear();
}

FAudioMixer* GetMixerForDevice(uint64_t DeviceId)
{
    FAudioDevice* Device = FAudioDevice::GetMain();
    // Voice ids are counted per mixer, so an id from an earlier device could match an unrelated
    // voice in the current one; comparing device ids prevents that.
    return (Device != nullptr && Device->GetDeviceId() == DeviceId) ? &Device->GetMixer() : nullptr;
}

// ---- UAudioComponent ----

UAudioComponent::UAudioComponent() = default;

UAudioComponent::~UAudioComponent()
{
    if (FAudioMixer* Mixer = GetMixerForDevice(DeviceId))
    {
        Mixer->StopVoice(VoiceId);
    }
}

void UAudioComponent::SetSound(USoundBase* NewSound)
{
    // Has to be read before Stop, which clears the voice id that IsPlaying looks at.
    const bool bWasPlaying = IsPlaying();
    Stop();
    Sound = NewSound;
    if (bWasPlaying)
    {
        Play();
    }
}

void UAudioComponent::Play(float StartTime)
{
    // Ends the previous voice first, so a component has at most one voice it can control.
    Stop();
    bPlayRequested = true;
    // Tracked even if no voice can be made below: the next update then finds it not playing and
    // can still release an auto-destroy component.
    TrackAudioComponent(this);
    FAudioDevice* Device = FAudioDevice::GetMain();
    const std::shared_ptr<const FSoundWaveData> Wave = Sound ? Sound->GetWaveData() : nullptr;
    if (Device == nullptr || !Wave)
    {
        return;
    }
    FAudioVoiceParams Params;
    Params.Wave = Wave;
    Params.Volume = VolumeMultiplier;
    Params.Pitch = PitchMultiplier;
    Params.StartTime = StartTime;
    Params.bLooping = Sound->IsLooping();
    Params.bSpatialize = bAllowSpatialization && !bIsUISound;
    Params.Location = GetComponentLocation();
    // Remembered so that the first update sends a location only if the component has moved since.
    LastLocation = Params.Location;
    DeviceId = Device->GetDeviceId();
    // The mixer returns 0 when it refuses a voice, and IsPlaying reads 0 as not playing.
    VoiceId = Device->GetMixer().PlayVoice(Params);
}

void UAudioComponent::Stop()
{
    if (FAudioMixer* Mixer = GetMixerForDevice(DeviceId))
    {
        Mixer->StopVoice(VoiceId);
    }
    // bPlayRequested stays set, so an auto-destroy component that is stopped while tracked is
    // released at the next update.
    VoiceId = 0;
}

bool UAudioComponent::IsPlaying() const
{
    const FAudioMixer* Mixer = GetMixerForDevice(DeviceId);
    return Mixer != nullptr && VoiceId != 0 && Mixer->IsVoicePlaying(VoiceId);
}

void UAudioComponent::Activate(bool bReset)
{
    Super::Activate(bReset);
    // A reset restarts a sound that is already playing; without one it is left to run on.
    if (Sound != nullptr && (bReset || !IsPlaying()))
    {
        Play();
    }
}

void UAudioComponent::Deactivate()
{
    Stop();
    Super::Deactivate();
}

void UAudioComponent::EndPlay(EEndPlayReason::Type Reason)
{
    // Without the flag the voice plays on after the owner's end, until the sound finishes or the
    // component's destructor stops it.
    if (bStopWhenOwnerDestroyed)
    {
        Stop();
    }
    Super::EndPlay(Reason);
}

void UAudioComponent::OnUnregister()
{
    if (bStopWhenOwnerDestroyed)
    {
        Stop();
    }
    Super::OnUnregister();
}

bool UAudioComponent::UpdateAudio()
{
    if (IsPlaying())
    {
        const FVector Location = GetComponentLocation();
        if (bAllowSpatialization && !bIsUISound && Location != LastLocation)
        {
            LastLocation = Location;
            // The mixer can't be null here, because IsPlaying has just found it.
            GetMixerForDevice(DeviceId)->SetVoiceLocation(VoiceId, Location);
        }
        return true;
    }
    VoiceId = 0;
    if (bPlayRequested && bAutoDestroy && !IsPendingKill())
    {
        // Cleared before the release so one play request frees the component at most once; nothing
        // after the release touches the component.
        bPlayRequested = false;
        ReleaseComponent(this);
    }
    return false;
}

// ---- USynthComponent ----

USynthComponent::USynthComponent() = default;

USynthComponent::~USynthComponent()
{
    if (FAudioMixer* Mixer = GetMixerForDevice(DeviceId))
    {
        Mixer->StopVoice(VoiceId);
    }
}

ISoundGeneratorPtr USynthComponent::CreateSoundGenerator(const FSoundGeneratorInitParams& InParams)
{
    (void)InParams;
    // The base class has no generator, so Start makes no voice unless a subclass overrides this.
    return nullptr;
}

void USynthComponent::Start()
{
    // Starting again is a no-op while the voice runs, unlike Play on an audio component, which
    // restarts.
    if (IsPlaying())
    {
        return;
    }
    FAudioDevice* Device = FAudioDevice::GetMain();
    if (Device == nullptr)
    {
        return;
    }
    FSoundGeneratorInitParams Init;
    Init.SampleRate = Device->GetSampleRate();
    // The generator is created with the clamped values, and the same ones go to the mixer below,
    // so both agree on the buffer layout.
    Init.NumChannels = std::clamp(NumChannels, 1, 2);
    Init.NumFramesPerCallback = std::clamp(PreferredBufferLength, 16, 16384);
    ISoundGeneratorPtr NewGenerator = CreateSoundGenerator(Init);
    if (!NewGenerator)
    {
        return;
    }
    FAudioVoiceParams Params;
    Params.Generator = NewGenerator;
    Params.GeneratorChannels = Init.NumChannels;
    Params.GeneratorFrames = Init.NumFramesPerCallback;
    Params.Volume = VolumeMultiplier;
    Params.bSpatialize = bAllowSpatialization && !bIsUISound;
    Params.Location = GetComponentLocation();
    LastLocation = Params.Location;
    DeviceId = Device->GetDeviceId();
    VoiceId = Device->GetMixer().PlayVoice(Params);
    // The voice parameters already hold their own reference to the generator; this one belongs to
    // the component.
    Generator = std::move(NewGenerator);
    TrackSynthComponent(this);
}

void USynthComponent::Stop()
{
    if (FAudioMixer* Mixer = GetMixerForDevice(DeviceId))
    {
        Mixer->StopVoice(VoiceId);
    }
    VoiceId = 0;
    // Drops the component's reference alone. The voice in the mixer keeps its own, which it needs
    // to fade the sound out.
    Generator.reset();
}

bool USynthComponent::IsPlaying() const
{
    const FAudioMixer* Mixer = GetMixerForDevice(DeviceId);
    return Mixer != nullptr && VoiceId != 0 && Mixer->IsVoicePlaying(VoiceId);
}

void USynthComponent::Activate(bool bReset)
{
    Super::Activate(bReset);
    Start();
}

void USynthComponent::Deactivate()
{
    Stop();
    Super::Deactivate();
}

void USynthComponent::EndPlay(EEndPlayReason::Type Reason)
{
    if (bStopWhenOwnerDestroyed)
    {
        Stop();
    }
    Super::EndPlay(Reason);
}

void USynthComponent::OnUnregister()
{
    // Stops regardless of bStopWhenOwnerDestroyed, unlike the audio component.
    Stop();
    Super::OnUnregister();
}

bool USynthComponent::UpdateAudio()
{
    if (!IsPlaying())
    {
        VoiceId = 0;
        Generator.reset();
        return false;
    }
    const FVector Location = GetComponentLocation();
    if (bAllowSpatialization && !bIsUISound && Location != LastLocation)
    {
        LastLocation = Location;
        GetMixerForDevice(DeviceId)->SetVoiceLocation(VoiceId, Location);
    }
    return true;
}
