/*
 * Plays a positional sound and, during a recorded Action phase, first notes it in the take so that
 * a replay can repeat it.
 */
#include "Takes/RBLRecordedSound.h"

#include "SceneFlow/RBLGameMode.h"
#include "Takes/RBLTakeCache.h"
#include "Takes/RBLTakeData.h"

#include "Audio/AudioStatics.h"
#include "Audio/SoundBase.h"

#include "World/World.h"

#include <algorithm>

void RBLPlaySoundAtLocationRecorded(const UObject* WorldContext, USoundBase* Sound, const FVector& Location,
                                    float Volume, float Pitch)
{
    UWorld* World = WorldContext ? WorldContext->GetWorld() : nullptr;
    ARBLGameMode* GameMode = World ? World->GetAuthGameMode<ARBLGameMode>() : nullptr;
    ARBLTakeCache* Cache = GameMode ? GameMode->TakeCache.Get() : nullptr;
    // Cache is non-null only when GameMode is, so testing it first makes the GameMode reads safe.
    // Outside recording the sound is played but not noted.
    if (Sound && Cache && GameMode->Phase == ERBLPhase::Action && Cache->GetTakeData().bRecording)
    {
        FRBLTakeSound Noted;
        Noted.Time = GameMode->FilmTime;
        Noted.Sound = Sound;
        Noted.Location = Location;
        Noted.Volume = Volume;
        Noted.Pitch = Pitch;
        Cache->GetTakeData().Sounds.push_back(Noted);
        // The note holds a plain pointer, so the sound is also listed in Retained, once however
        // often it plays.
        if (std::find(Cache->Retained.begin(), Cache->Retained.end(), Sound) == Cache->Retained.end())
        {
            Cache->Retained.push_back(Sound);
        }
    }
    FAudioStatics::PlaySoundAtLocation(WorldContext, Sound, Location, FRotator::ZeroRotator, Volume, Pitch, 0.f);
}
