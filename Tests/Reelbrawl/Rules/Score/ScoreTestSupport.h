#pragma once

#include "Score/RBLScoreBank.h"

#include "Support/CoreTestTemp.h"

#include <cstdint>
#include <functional>
#include <string>

// The header fields of a bank file, written as given (so tests can write wrong ones).
struct FTestBankHeader
{
    char Magic[4] = {'R', 'B', 'L', 'M'};
    uint32_t Version = 1;
    uint32_t SampleRate = 32000;
    uint32_t Frames = 0;
    uint32_t Stems = 8;
    uint32_t Channels = 2;
    uint32_t Bpm = 0;
    uint32_t Beats = 128;
};

// The header a sound bank of this BPM carries.
FTestBankHeader MakeTestHeader(int32_t Bpm);

// Writes the header and DataBytes bytes of samples; sample i (an int16) holds i % 30011 - 15000.
// False when the file cannot be written.
bool WriteTestBankFile(const std::string& Path, const FTestBankHeader& Header, int64_t DataBytes);
// A sound file for this BPM (32 + 32 * N bytes).
bool WriteSoundTestBank(const std::string& Path, int32_t Bpm);

// A bank in memory at any rate, filled from Signal(stem, channel, beat) in -1..1. Frames cover
// 128 beats at Bpm (64,000 frames at 32 kHz scaled to Rate for Bpm 0).
FRBLScoreBankPtr MakeMemoryBank(int32_t Bpm, int32_t Rate,
                                const std::function<double(int32_t Stem, int32_t Channel, double Beat)>& Signal);
