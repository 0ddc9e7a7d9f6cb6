#pragma once

#include <cstdint>
#include <vector>

// Renders the score's stems: the notes of the composition as simple subtractive and noise
// instruments, in seconds at the bank's tempo, with a small room on every stem. Every stem loops:
// tails that run past the end wrap to the start, and the room and echoes are run over the loop
// twice so their tails wrap as well.

// Interleaved float stereo.
struct FRBLStemBuffer
{
    int32_t Frames = 0;
    int32_t SampleRate = 32000;
    std::vector<float> Data; // Frames * 2

    void Reset(int32_t InFrames, int32_t InSampleRate);
};

// Stem 0..7 of the piece at Bpm into Out (which sets the length: 128 beats).
void RBLRenderTempoStem(int32_t Stem, int32_t Bpm, FRBLStemBuffer& Out);

// The freeze loop of a section (0..7): a still, sustained texture on the section's chord with a
// slow heartbeat, seamless over Out's length (2 s).
void RBLRenderFreezeLoop(int32_t Section, FRBLStemBuffer& Out);
