#include "Audio/SoundAssets.h"

#include "Audio/SoundBase.h"
#include "Audio/SoundWave.h"
#include "Audio/WaveFile.h"
#include "World/AssetRegistry.h"

USoundWave* FSoundAssets::Register(std::string_view Path, std::shared_ptr<const FSoundWaveData> Wave)
{
    if (!Wave || !Wave->IsValid() || !FAssetRegistry::IsValidPath(Path))
    {
        return nullptr;
    }
    USoundWave* Sound = FAssetRegistry::CreateAsset<USoundWave>(Path);
    if (Sound)
    {
        Sound->SetWaveData(std::move(Wave));
    }
    return Sound;
}

USoundWave* FSoundAssets::RegisterStandIn(std::string_view Path, const FSoundStandInDesc& Desc)
{
    // Register checks the path too; checking it here first saves generating samples for a path it
    // would refuse.
    if (!FAssetRegistry::IsValidPath(Path))
    {
        return nullptr;
    }
    return Register(Path, FSoundStandIn::Generate(Desc));
}

USoundBase* FSoundAssets::Find(std::string_view Path)
{
    return FAssetRegistry::Find<USoundBase>(Path);
}
