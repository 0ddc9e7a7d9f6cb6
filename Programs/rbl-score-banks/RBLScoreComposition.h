#pragma once

#include <array>
#include <cstdint>
#include <vector>

// The score's one piece: 128 beats (32 bars of 4/4) in D minor, written in beats so that every
// tempo renders the same music. Sixteen 8-beat phrases follow the phrase map of the freeze bank:
// each phrase belongs to one of eight sections, and a section always carries the same harmony.
//
// Stems, as the mixer brings them in with the time scale:
//   0 bed (low pad with a pulse on every beat)   1 bass ostinato   2 drums   3 string ostinato
//   4 brass stabs and swells   5 lead melody   6 percussion   7 fx (ticking clock, risers, impacts)

enum class ERBLScoreSound : uint8_t
{
    Pad,
    Sub,
    Bass,
    Kick,
    Snare,
    Strings,
    Brass,
    Lead,
    ClosedHat,
    OpenHat,
    Shaker,
    Tom,
    Taiko,
    Tick,
    Riser,
    Impact,
};

struct FRBLScoreNote
{
    double Beat = 0.0;   // start, 0..128
    double Length = 1.0; // beats
    int32_t Midi = 60;   // pitch (ignored by unpitched sounds)
    float Velocity = 1.0f;
    float Pan = 0.0f; // -1 left .. 1 right
    ERBLScoreSound Sound = ERBLScoreSound::Pad;
};

inline constexpr int32_t RBLScorePhrases = 16;
inline constexpr int32_t RBLScorePhraseBeats = 8;

// The section (0..7) of each phrase; the mixer's freeze bank follows the same map.
inline constexpr std::array<int32_t, RBLScorePhrases> RBLScorePhraseSections = {0, 1, 0, 2, 3, 4, 5, 6,
                                                                                0, 2, 3, 4, 5, 2, 7, 0};

// A chord as pitch classes (0 = C): root, third, fifth.
struct FRBLScoreChord
{
    int32_t Root = 2;
    int32_t Third = 5;
    int32_t Fifth = 9;
};

// The chord that sounds at a beat of the piece.
FRBLScoreChord RBLScoreChordAt(double Beat);
// The first chord of a section (the harmony its freeze loop holds).
FRBLScoreChord RBLScoreSectionChord(int32_t Section);

// Every note of one tempo stem (0..7).
std::vector<FRBLScoreNote> RBLComposeStem(int32_t Stem);
