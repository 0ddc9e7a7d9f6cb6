#pragma once

#include "Score/RBLScoreQueue.h"

#include "Audio/SynthComponent.h"

#include <memory>

// The synth component that plays the score: a non-positional stereo source whose generator is the
// score mixer (FRBLScoreGenerator), fed by the music subsystem through Queue.
class URBLMusicSynthComponent : public USynthComponent
{
public:
    using Super = USynthComponent;

    URBLMusicSynthComponent();

    // The command channel to the mixer; made with the component, shared with every generator.
    std::shared_ptr<FRBLScoreQueue> Queue;

protected:
    ISoundGeneratorPtr CreateSoundGenerator(const FSoundGeneratorInitParams& InParams) override;
};
