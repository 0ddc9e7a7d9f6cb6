#pragma once

#include "Core/Rotator.h"
#include "Core/Vector.h"

#include <string_view>

class UAudioComponent;
class UObject;
class USoundBase;

// The engine's sound calls for game code. Each takes an object of the world as context and does
// nothing (null, false) without a world, a sound or the main audio device.
struct FAudioStatics
{
    // Fire and forget: plays Sound at Location with the default attenuation.
    static void PlaySoundAtLocation(const UObject* WorldContextObject, USoundBase* Sound, const FVector& Location,
                                    const FRotator& Rotation = FRotator::ZeroRotator, float VolumeMultiplier = 1.0f,
                                    float PitchMultiplier = 1.0f, float StartTime = 0.0f);
    // Plays Sound at Location through a new audio component (no owner) and returns it; the
    // component frees itself when the sound ends if bAutoDestroy.
    static UAudioComponent* SpawnSoundAtLocation(const UObject* WorldContextObject, USoundBase* Sound,
                                                 const FVector& Location,
                                                 const FRotator& Rotation = FRotator::ZeroRotator,
                                                 float VolumeMultiplier = 1.0f, float PitchMultiplier = 1.0f,
                                                 float StartTime = 0.0f, bool bAutoDestroy = true);
    // Fire and forget, not positional (interface cues).
    static void PlaySound2D(const UObject* WorldContextObject, USoundBase* Sound, float VolumeMultiplier = 1.0f,
                            float PitchMultiplier = 1.0f, float StartTime = 0.0f, bool bIsUISound = true);
    static UAudioComponent* SpawnSound2D(const UObject* WorldContextObject, USoundBase* Sound,
                                         float VolumeMultiplier = 1.0f, float PitchMultiplier = 1.0f,
                                         float StartTime = 0.0f, bool bAutoDestroy = true);

    // The volume the whole output is scaled by (the player's option), 0..4.
    static void SetTransientMasterVolume(const UObject* WorldContextObject, float Volume);
    static float GetTransientMasterVolume(const UObject* WorldContextObject);

    // Records the main output; ExpectedSeconds reserves room (the recording may run longer).
    // False without a device or while a recording runs.
    static bool StartRecordingOutput(const UObject* WorldContextObject, float ExpectedSeconds);
    // Ends the recording and writes it as Path + "/" + FileName + ".wav" (16-bit stereo at the
    // device rate). False when no recording ran or the file cannot be written (the recording is
    // gone then), or when FileName is empty or holds a path separator or Path is empty (the
    // recording goes on).
    static bool StopRecordingOutput(const UObject* WorldContextObject, std::string_view FileName,
                                    std::string_view Path);
};
