/*
 * Cuts a scene into clips by finding the cheapest chain of cut points. Shot starts become
 * candidate points, shots longer than a clip get extra points inside, and a dynamic program prices
 * the chains from frame 0 to the scene's end. If no chain meets the length limits, an equal split
 * takes over.
 */
#include "Cinema/RBLCinemaClips.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{
struct FPoint
{
    int32_t Frame = 0;
    bool bInside = false; // a split point inside a shot
};
} // namespace

void RBLSplitSceneIntoClips(const FRBLCinemaScene& Scene, const FRBLServiceLimits& Limits,
                            std::vector<FRBLClipSpan>& OutSpans)
{
    OutSpans.clear();
    const int32_t N = Scene.frames;
    if (N < 1)
    {
        return;
    }
    const int32_t Fps = std::max(1, Scene.fps);
    const float F = static_cast<float>(Fps);
    const int32_t MaxFrames = std::max(1, static_cast<int32_t>(std::floor(F * Limits.MaxClipSeconds)));
    // Capped at MaxFrames so that the accepted range of lengths is never empty.
    const int32_t MinFrames =
        std::max(1, std::min(MaxFrames, static_cast<int32_t>(std::ceil(F * Limits.MinClipSeconds))));
    if (N <= MaxFrames)
    {
        OutSpans.push_back({0, N, false});
        return;
    }

    std::vector<int32_t> Bounds;
    Bounds.push_back(0);
    std::vector<int32_t> Starts;
    for (const FRBLCinemaShot& Shot : Scene.shots)
    {
        if (Shot.first > 0 && Shot.first < N)
        {
            Starts.push_back(Shot.first);
        }
    }
    // Sorted, unique starts keep the points strictly rising, which the early break and the binary
    // search below rely on.
    std::sort(Starts.begin(), Starts.end());
    Starts.erase(std::unique(Starts.begin(), Starts.end()), Starts.end());
    Bounds.insert(Bounds.end(), Starts.begin(), Starts.end());
    Bounds.push_back(N);

    std::vector<FPoint> Points;
    for (size_t I = 0; I + 1 < Bounds.size(); ++I)
    {
        const int32_t Gap = Bounds[I + 1] - Bounds[I];
        Points.push_back({Bounds[I], false});
        // The fewest pieces that fit: a gap of 500 with MaxFrames 240 gives 3, split at offsets
        // 166 and 333.
        const int32_t K = (Gap + MaxFrames - 1) / MaxFrames;
        for (int32_t J = 1; J < K; ++J)
        {
            Points.push_back({Bounds[I] + static_cast<int32_t>((static_cast<int64_t>(J) * Gap) / K), true});
        }
    }
    Points.push_back({N, false});

    const size_t M = Points.size();
    // Cost[T] is the lowest price of a chain ending at point T, FLT_MAX while none reaches it;
    // Prev[T] is the point before it on that chain.
    std::vector<float> Cost(M, FLT_MAX);
    std::vector<int32_t> Prev(M, -1);
    Cost[0] = 0.0f;
    for (size_t T = 1; T < M; ++T)
    {
        for (size_t S = T; S-- > 0;)
        {
            const int32_t L = Points[T].Frame - Points[S].Frame;
            if (L > MaxFrames)
            {
                break;
            }
            if (L < MinFrames || Cost[S] == FLT_MAX)
            {
                continue;
            }
            const float Seconds = static_cast<float>(L) / F;
            // One unit per clip favours fewer clips. A clip 2 s under the preferred band adds 0.5
            // * 2 * 2 = 2, while ending inside a shot adds 60, so a shot start wins unless the
            // lengths miss badly.
            float Price = 1.0f;
            if (Seconds < Limits.PreferredMinSeconds)
            {
                const float D = Limits.PreferredMinSeconds - Seconds;
                Price += 0.5f * D * D;
            }
            if (Seconds > Limits.PreferredMaxSeconds)
            {
                const float D = Seconds - Limits.PreferredMaxSeconds;
                Price += 0.5f * D * D;
            }
            if (Points[T].bInside)
            {
                Price += 60.0f;
            }
            if (Cost[S] + Price < Cost[T])
            {
                Cost[T] = Cost[S] + Price;
                Prev[T] = static_cast<int32_t>(S);
            }
        }
    }

    if (Cost[M - 1] != FLT_MAX)
    {
        for (int32_t T = static_cast<int32_t>(M - 1); T > 0; T = Prev[T])
        {
            const FPoint& Start = Points[Prev[T]];
            OutSpans.push_back({Start.Frame, Points[T].Frame, Start.bInside});
        }
        std::reverse(OutSpans.begin(), OutSpans.end());
        return;
    }

    // Only the maximum length is kept here; pieces may fall below MinFrames. Each end equals the
    // next piece's start, so no frame is lost.
    const int32_t Count = (N + MaxFrames - 1) / MaxFrames;
    for (int32_t J = 0; J < Count; ++J)
    {
        const int32_t First = static_cast<int32_t>((static_cast<int64_t>(J) * N) / Count);
        const int32_t End = static_cast<int32_t>((static_cast<int64_t>(J + 1) * N) / Count);
        const bool bMid = J > 0 && !std::binary_search(Bounds.begin(), Bounds.end(), First);
        OutSpans.push_back({First, End, bMid});
    }
}
