#pragma once

#include <cstdint>
#include <vector>

// The seeded choice of a draft card among its candidates.

// The card's fraction in [0, 1): one draw of the engine stream seeded with
// RBLSeedHash(RunSeed, Location + 9000, Card).
float RBLDraftFraction(int32_t RunSeed, int32_t Location, int32_t Card);
// Weight of a candidate: 30 when it suits one of the next location's gags, else 10.
int32_t RBLDraftWeight(uint8_t ItemId, uint32_t GagMask);
// The candidate the fraction lands on: target = trunc(Fraction x total weight), candidates walked
// in order subtracting their weights, the first that takes the target below 0 wins (the last one
// when rounding leaves none). Candidates must not be empty.
uint8_t RBLPickDraftCandidate(const std::vector<uint8_t>& Candidates, uint32_t GagMask, float Fraction);
