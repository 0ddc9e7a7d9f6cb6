#pragma once

#include <array>
#include <cstdint>

// How the score follows the time scale: the tempo bank to wish for and the stems that suit it.
// The score runs at 144 BPM at time scale 1, so a scale s asks for 144 * s BPM (36..288).

// The tempo index (0..5) to wish for at Scale while the bank of Current plays: the tempo nearest
// to 144 * Scale in log space, held back by 5 % hysteresis around the geometric mean of the two
// tempos. Current outside 0..5 means no bank yet.
int32_t RBLPickTempoIndex(double Scale, int32_t Current);

// Gains of the eight stems at Scale, interpolated linearly in BPM between the rows of the tempo
// table's stem gain table.
std::array<float, 8> RBLStemGainsForScale(double Scale);
