#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One pre-rendered score bank: the 128-beat piece at one tempo in eight stereo stems, or the
// freeze bank (eight short loops, Bpm 0). Immutable once loaded and shared between the game
// thread (score state, pending commands) and the audio thread (voices); freed with its last
// holder.
//
// File "%03d.rblm" (by BPM) or "freeze.rblm", little-endian: "RBLM", version 1, sample rate
// 32000, frames N, stems 8, channels 2, BPM (0 for freeze), beats 128, then N frames of 16 int16
// (stem-major inside the frame, left then right). Exactly 32 + 32 * N bytes.
struct FRBLScoreBank
{
    int32_t SampleRate = 0; // frames per second
    int32_t Frames = 0;
    int32_t Bpm = 0; // 0 for the freeze bank
    // Frames * 16 values; stem s, channel c of a frame at index 2 * s + c.
    std::vector<int16_t> Samples;
};

using FRBLScoreBankPtr = std::shared_ptr<const FRBLScoreBank>;

inline constexpr int32_t RBLScoreTempoCount = 6;
inline constexpr int32_t RBLScoreStems = 8;
inline constexpr int32_t RBLScoreChannels = 2;
inline constexpr int32_t RBLScoreBeats = 128;
inline constexpr int32_t RBLScoreBankRate = 32000;
inline constexpr int32_t RBLScoreFreezeFrames = 64000;
inline constexpr int32_t RBLScoreHeaderBytes = 32;
inline constexpr int32_t RBLScoreTempoIndexAtFullSpeed = 4; // 144 BPM, time scale 1

// BPM of a tempo index 0..5 (36, 48, 72, 108, 144, 288); the index is clamped.
int32_t RBLScoreTempoBpm(int32_t TempoIndex);
// Frames a bank of this BPM must hold: RoundToInt(245,760,000 / Bpm), or 64,000 for Bpm 0.
// 0 for a negative BPM.
int32_t RBLScoreBankFrames(int32_t Bpm);
// "036.rblm" .. "288.rblm" for a tempo BPM, "freeze.rblm" for 0.
std::string RBLScoreBankFileName(int32_t Bpm);

// Reads a bank file and checks every header field and the file size against Bpm (0 asks for the
// freeze bank) before the samples are read. Null on any failure, and for anything but a regular
// file (never waited on).
FRBLScoreBankPtr RBLReadScoreBank(const std::string& Path, int32_t Bpm);

// What a background bank load hands back.
struct FRBLScoreLoadResult
{
    FRBLScoreBankPtr TempoBank;  // null when its load failed
    FRBLScoreBankPtr FreezeBank; // null unless asked for and sound
    int32_t TempoIndex = -1;
};

// The load job's body: the tempo bank of TempoIndex from Folder and, with bWithFreeze, the freeze
// bank. Runs on a pool worker; touches nothing but the files.
FRBLScoreLoadResult RBLLoadScoreBanks(const std::string& Folder, int32_t TempoIndex, bool bWithFreeze);

// The folder the game reads its banks from: the content folder's "RBL/MusicData".
std::string RBLScoreBankFolder();
