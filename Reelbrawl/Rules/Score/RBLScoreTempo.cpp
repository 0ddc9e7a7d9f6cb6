/*
 * Turns a time scale into the score's tempo index and its stem gains. Both start from the same
 * clamped BPM, but the tempo pick moves in steps and resists flipping back and forth, while the
 * gains change continuously and keep no memory of the current tempo.
 */
#include "Score/RBLScoreTempo.h"

#include "Score/RBLScoreBank.h"

#include <algorithm>
#include <cmath>

namespace
{
// Stem gains by tempo index (36, 48, 72, 108, 144, 288 BPM).
constexpr float StemGainTable[RBLScoreTempoCount][RBLScoreStems] = {
    {1.0f, 0.65f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}, {1.0f, 0.85f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    {1.0f, 1.0f, 0.0f, 0.65f, 0.0f, 0.6f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.85f, 0.85f, 0.0f, 0.85f, 0.75f, 0.0f},
    {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f},  {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f},
};

// 144 * Scale within the tempo range; a scale that is not a number counts as the slowest tempo.
double WishedBpm(double Scale)
{
    const double Bpm = 144.0 * Scale;
    // Written as a negated comparison so that NaN, which fails every ordered comparison, also
    // takes this branch.
    if (!(Bpm >= 36.0))
    {
        return 36.0;
    }
    return std::min(Bpm, 288.0);
}
} // namespace

int32_t RBLPickTempoIndex(double Scale, int32_t Current)
{
    const double B = WishedBpm(Scale);
    int32_t Nearest = 0;
    double NearestDistance = 0.0;
    for (int32_t I = 0; I < RBLScoreTempoCount; ++I)
    {
        const double Distance = std::abs(std::log(B / RBLScoreTempoBpm(I)));
        if (I == 0 || Distance < NearestDistance)
        {
            Nearest = I;
            NearestDistance = Distance;
        }
    }
    if (Current < 0 || Current >= RBLScoreTempoCount || Current == Nearest)
    {
        return Nearest;
    }
    // Between 108 and 144 the mean is about 124.7: going up needs at least 130.9 BPM, going down
    // at most 118.8. At scale 0.85, 122.4 BPM is nearest to 108, yet a current 144 stays.
    const double Mean = std::sqrt(double(RBLScoreTempoBpm(Nearest)) * double(RBLScoreTempoBpm(Current)));
    if (Nearest > Current)
    {
        return B >= 1.05 * Mean ? Nearest : Current;
    }
    return B > Mean / 1.05 ? Current : Nearest;
}

std::array<float, 8> RBLStemGainsForScale(double Scale)
{
    const double B = WishedBpm(Scale);
    int32_t Segment = RBLScoreTempoCount - 2;
    for (int32_t I = 0; I < RBLScoreTempoCount - 1; ++I)
    {
        if (B <= RBLScoreTempoBpm(I + 1))
        {
            Segment = I;
            break;
        }
    }
    const double Low = RBLScoreTempoBpm(Segment);
    const double High = RBLScoreTempoBpm(Segment + 1);
    // At 90 BPM the segment is 72 to 108 and T is 0.5, so stem 2 gets 0.425, halfway from 0 to
    // 0.85.
    const double T = std::clamp((B - Low) / (High - Low), 0.0, 1.0);
    std::array<float, 8> Gains{};
    for (int32_t K = 0; K < RBLScoreStems; ++K)
    {
        const double From = StemGainTable[Segment][K];
        const double To = StemGainTable[Segment + 1][K];
        Gains[K] = static_cast<float>(From + (To - From) * T);
    }
    return Gains;
}
