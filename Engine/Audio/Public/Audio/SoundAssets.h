#pragma once

#include "Audio/SoundStandIn.h"
#include "Audio/SoundWaveData.h"

#include <memory>
#include <string>
#include <string_view>

class USoundBase;
class USoundWave;

// Sound assets in the asset registry, under the object paths the game names.
struct FSoundAssets
{
    // Makes (or replaces) the sound wave at Path with Wave. Null when the path is refused or the
    // data is not a valid wave.
    static USoundWave* Register(std::string_view Path, std::shared_ptr<const FSoundWaveData> Wave);
    // A synthesised stand-in (FSoundStandIn) registered at Path. Null when the path is refused.
    static USoundWave* RegisterStandIn(std::string_view Path, const FSoundStandInDesc& Desc);
    // The sound at Path; null (quietly) when none is registered or the asset is no sound.
    static USoundBase* Find(std::string_view Path);
    static bool Exists(std::string_view Path) { return Find(Path) != nullptr; }
};
