#pragma once

#include <cstddef>
#include <cstdint>

// splitmix64, the fuzz drivers' mutation stream: the same seed gives the same mutations on every
// platform.
struct FFuzzMix
{
    std::uint64_t State;
    std::uint64_t Next()
    {
        std::uint64_t Z = (State += 0x9E3779B97F4A7C15ull);
        Z = (Z ^ (Z >> 30)) * 0xBF58476D1CE4E5B9ull;
        Z = (Z ^ (Z >> 27)) * 0x94D049BB133111EBull;
        return Z ^ (Z >> 31);
    }
    std::size_t Below(std::size_t N) { return N == 0 ? 0 : static_cast<std::size_t>(Next() % N); }
};
