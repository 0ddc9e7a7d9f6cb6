#pragma once

#include <cstdint>
#include <memory>

// What the mixer tells a generator when it is created: the output rate it renders at and the
// block it will be asked for.
struct FSoundGeneratorInitParams
{
    int32_t SampleRate = 48000; // output frames per second (the device rate)
    int32_t NumChannels = 2;    // channels the owner asked for
    int32_t NumFramesPerCallback = 512;
};

// A source that renders its own samples on the audio thread (synth components make one). The
// mixer calls OnGenerateAudio from its render thread only; everything a generator shares with the
// game thread must be lock-free.
class ISoundGenerator
{
public:
    virtual ~ISoundGenerator() = default;

    // Fills OutAudio with NumSamples floats (NumSamples / channels interleaved frames) and returns
    // the number of samples written; anything short of NumSamples is treated as silence.
    virtual int32_t OnGenerateAudio(float* OutAudio, int32_t NumSamples) = 0;

    // Called on the audio thread before the first and after the last OnGenerateAudio.
    virtual void OnBeginGenerate() {}
    virtual void OnEndGenerate() {}
    // The channels the generator renders; its owner's channel count is what the mixer asks for.
    virtual int32_t GetNumChannels() const { return 2; }
};

using ISoundGeneratorPtr = std::shared_ptr<ISoundGenerator>;
