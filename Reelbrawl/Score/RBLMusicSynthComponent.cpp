/*
 * Lets the audio engine pull the score: the component gives each generator it makes a mixer of its
 * own and the same command queue.
 */
#include "Score/RBLMusicSynthComponent.h"

#include "Score/RBLScoreGenerator.h"

#include "Audio/SoundGenerator.h"

namespace
{
// The engine's sound generator around the score mixer.
class FScoreSource final : public ISoundGenerator
{
public:
    // A sample rate of zero or less makes the mixer fall back to 48000.
    FScoreSource(int32_t SampleRate, std::shared_ptr<FRBLScoreQueue> Queue) : Mixer(SampleRate, std::move(Queue)) {}

    int32_t OnGenerateAudio(float* Out, int32_t NumSamples) override { return Mixer.OnGenerateAudio(Out, NumSamples); }
    int32_t GetNumChannels() const override { return Mixer.GetNumChannels(); }

private:
    FRBLScoreGenerator Mixer;
};
} // namespace

URBLMusicSynthComponent::URBLMusicSynthComponent()
{
    SetAutoActivate(false);
    bAllowSpatialization = false;
    bStopWhenOwnerDestroyed = true;
    bIsUISound = false;
    // Must match the mixer, which writes interleaved left and right samples.
    NumChannels = 2;
    PreferredBufferLength = 512;
    Queue = std::make_shared<FRBLScoreQueue>();
}

ISoundGeneratorPtr URBLMusicSynthComponent::CreateSoundGenerator(const FSoundGeneratorInitParams& InParams)
{
    return std::make_shared<FScoreSource>(InParams.SampleRate, Queue);
}
