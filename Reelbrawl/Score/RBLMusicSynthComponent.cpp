#include "Score/RBLMusicSynthComponent.h"

#include "Score/RBLScoreGenerator.h"

URBLMusicSynthComponent::URBLMusicSynthComponent()
{
    SetAutoActivate(false);
    bAllowSpatialization = false;
    bStopWhenOwnerDestroyed = true;
    bIsUISound = false;
    NumChannels = 2;
    PreferredBufferLength = 512;
    Queue = std::make_shared<FRBLScoreQueue>();
}

ISoundGeneratorPtr URBLMusicSynthComponent::CreateSoundGenerator(const FSoundGeneratorInitParams& InParams)
{
    return std::make_shared<FRBLScoreGenerator>(InParams.SampleRate, Queue);
}
