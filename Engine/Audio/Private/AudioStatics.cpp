/*
 * Turns gameplay calls that carry a world context into work for the main audio device. Sounds take
 * one of two paths: the Play functions send a voice straight to the mixer and return nothing,
 * while the Spawn functions create a component the caller can keep. Both paths share one helper
 * for positional and flat sound, told apart by a flag. Master volume and recording go directly to
 * the mixer. Without a world or a device, each call does nothing and returns null, zero or false
 * where it has a result.
 */
#include "Audio/AudioStatics.h"

#include "Audio/AudioComponent.h"
#include "Audio/AudioDevice.h"
#include "Audio/SoundBase.h"
#include "World/Object.h"
#include "World/World.h"

#include <string>

namespace
{
// The device when the context belongs to a world.
FAudioDevice* DeviceFor(const UObject* WorldContextObject)
{
    // The world only gates the call: the result is the one main device, whichever world the
    // context belongs to. That device may itself be null, so callers cover both cases with a
    // single pointer test.
    if (WorldContextObject == nullptr || WorldContextObject->GetWorld() == nullptr)
    {
        return nullptr;
    }
    return FAudioDevice::GetMain();
}

// Packs the sound's wave data and the caller's settings into one parameter set for the mixer. No
// handle to the voice is kept, so a caller who needs to reach the sound later, for instance to end
// a looping one, has to use the component path instead.
void PlayOneShot(const UObject* WorldContextObject, USoundBase* Sound, bool bPositional, const FVector& Location,
                 float Volume, float Pitch, float StartTime)
{
    FAudioDevice* Device = DeviceFor(WorldContextObject);
    if (Device == nullptr || Sound == nullptr)
    {
        return;
    }
    FAudioVoiceParams Params;
    Params.Wave = Sound->GetWaveData();
    // A sound that yields no wave data is dropped silently here, before any voice is requested.
    if (!Params.Wave)
    {
        return;
    }
    Params.Volume = Volume;
    Params.Pitch = Pitch;
    Params.StartTime = StartTime;
    Params.bLooping = Sound->IsLooping();
    Params.bSpatialize = bPositional;
    Params.Location = Location;
    Device->GetMixer().PlayVoice(Params);
}

// Creates a component and starts it at once. Unlike PlayOneShot it does not look at the wave data,
// so a non-null result means the component was created, not that something is audible.
UAudioComponent* SpawnComponent(const UObject* WorldContextObject, USoundBase* Sound, bool bPositional,
                                const FVector& Location, const FRotator& Rotation, float Volume, float Pitch,
                                float StartTime, bool bAutoDestroy)
{
    if (DeviceFor(WorldContextObject) == nullptr || Sound == nullptr)
    {
        return nullptr;
    }
    // Owned by the world, so it goes with the world at the latest.
    UAudioComponent* Component = NewObject<UAudioComponent>(WorldContextObject->GetWorld());
    if (Component == nullptr)
    {
        return nullptr;
    }
    // Placement and settings all come before Play, so that playback begins with the caller's
    // values instead of the component's defaults.
    Component->SetWorldLocationAndRotation(Location, Rotation);
    Component->Sound = Sound;
    Component->VolumeMultiplier = Volume;
    Component->PitchMultiplier = Pitch;
    Component->bAllowSpatialization = bPositional;
    // Derived from the same flag as spatialization: a 2D spawn is marked as interface sound and a
    // spawn at a location is not.
    Component->bIsUISound = !bPositional;
    Component->bAutoDestroy = bAutoDestroy;
    Component->Play(StartTime);
    return Component;
}
} // namespace

void FAudioStatics::PlaySoundAtLocation(const UObject* WorldContextObject, USoundBase* Sound, const FVector& Location,
                                        const FRotator& Rotation, float VolumeMultiplier, float PitchMultiplier,
                                        float StartTime)
{
    (void)Rotation; // sources are points: the rotation does not change what is heard
    PlayOneShot(WorldContextObject, Sound, true, Location, VolumeMultiplier, PitchMultiplier, StartTime);
}

UAudioComponent* FAudioStatics::SpawnSoundAtLocation(const UObject* WorldContextObject, USoundBase* Sound,
                                                     const FVector& Location, const FRotator& Rotation,
                                                     float VolumeMultiplier, float PitchMultiplier, float StartTime,
                                                     bool bAutoDestroy)
{
    return SpawnComponent(WorldContextObject, Sound, true, Location, Rotation, VolumeMultiplier, PitchMultiplier,
                          StartTime, bAutoDestroy);
}

void FAudioStatics::PlaySound2D(const UObject* WorldContextObject, USoundBase* Sound, float VolumeMultiplier,
                                float PitchMultiplier, float StartTime, bool bIsUISound)
{
    (void)bIsUISound; // nothing pauses the game's sounds, so interface sounds need no exception
    PlayOneShot(WorldContextObject, Sound, false, FVector::ZeroVector, VolumeMultiplier, PitchMultiplier, StartTime);
}

UAudioComponent* FAudioStatics::SpawnSound2D(const UObject* WorldContextObject, USoundBase* Sound,
                                             float VolumeMultiplier, float PitchMultiplier, float StartTime,
                                             bool bAutoDestroy)
{
    return SpawnComponent(WorldContextObject, Sound, false, FVector::ZeroVector, FRotator::ZeroRotator,
                          VolumeMultiplier, PitchMultiplier, StartTime, bAutoDestroy);
}

// The volume belongs to the shared device's mixer, so setting it through one world changes what
// every other world using that device plays.
void FAudioStatics::SetTransientMasterVolume(const UObject* WorldContextObject, float Volume)
{
    if (FAudioDevice* Device = DeviceFor(WorldContextObject))
    {
        Device->GetMixer().SetMasterVolume(Volume);
    }
}

float FAudioStatics::GetTransientMasterVolume(const UObject* WorldContextObject)
{
    FAudioDevice* Device = DeviceFor(WorldContextObject);
    // Zero stands for a missing device as well as for a muted one, so the value alone cannot tell
    // them apart.
    return Device ? Device->GetMixer().GetMasterVolume() : 0.0f;
}

bool FAudioStatics::StartRecordingOutput(const UObject* WorldContextObject, float ExpectedSeconds)
{
    FAudioDevice* Device = DeviceFor(WorldContextObject);
    // False covers both a missing device and a mixer that declines to start.
    return Device != nullptr && Device->GetMixer().StartRecording(ExpectedSeconds);
}

bool FAudioStatics::StopRecordingOutput(const UObject* WorldContextObject, std::string_view FileName,
                                        std::string_view Path)
{
    FAudioDevice* Device = DeviceFor(WorldContextObject);
    // Checked before the names, so false is returned when nothing is being recorded, however good
    // the file name is.
    if (Device == nullptr || !Device->GetMixer().IsRecording())
    {
        return false;
    }
    // The name must be a single path component: "takes/one" is refused because of its separator,
    // and "." and ".." because they name directories. The folder belongs in Path, which may
    // contain separators but may not be empty.
    const bool bBadName = FileName.empty() || FileName == std::string_view(".") || FileName == std::string_view("..") ||
                          FileName.find_first_of("/\\") != std::string_view::npos;
    if (bBadName || Path.empty())
    {
        return false; // the recording goes on, so nothing is lost
    }
    // Path "out" and name "take1" give "out/take1.wav", and "out/" gives the same because the
    // slash is added only when absent. The extension is always appended, so "take1.wav" becomes
    // "take1.wav.wav".
    std::string Target(Path);
    if (Target.back() != '/')
    {
        Target += '/';
    }
    Target.append(FileName);
    Target += ".wav";
    return Device->GetMixer().StopRecording(Target);
}
