#pragma once

#include "Core/RandomStream.h"

#include <cstdint>
#include <utility>
#include <vector>

// Seeded randomness of generation and set dressing. Every decision family draws from its own
// stream seeded with RBLSeedHash(a run or plan seed, a purpose key with an index folded in, a
// further value or 0), so adding draws to one family never shifts another. The draws of a
// family happen in a fixed order, which is part of the behaviour.

// Mixes three values into a seed in 1..0x7FFFFFFE (positive as int32, never 0).
std::uint32_t RBLSeedHash(std::uint32_t A, std::uint32_t B, std::uint32_t C);
// The hash's finaliser (xor-shift and multiply rounds), also used by the set dressing's pick hashes.
std::uint32_t RBLSeedFinalize(std::uint32_t X);

// A fresh stream seeded with RBLSeedHash(A, B, C).
inline FRandomStream RBLMakeStream(std::uint32_t A, std::uint32_t B, std::uint32_t C)
{
    return FRandomStream(static_cast<std::int32_t>(RBLSeedHash(A, B, C)));
}

// In place from the back: for i = n-1 down to 1, swap entries i and RandHelper(i + 1).
// n - 1 draws; a list of 0 or 1 entries draws nothing.
template <typename T> void RBLShuffle(const FRandomStream& Stream, std::vector<T>& List)
{
    for (std::int32_t I = static_cast<std::int32_t>(List.size()) - 1; I >= 1; --I)
    {
        const std::int32_t J = Stream.RandHelper(I + 1);
        if (J != I)
        {
            std::swap(List[I], List[J]);
        }
    }
}

// List[RandHelper(n)]; the list must not be empty.
template <typename T> const T& RBLPick(const FRandomStream& Stream, const std::vector<T>& List)
{
    return List[Stream.RandHelper(static_cast<std::int32_t>(List.size()))];
}
