/*
 * Folds three values into one seed, finalising after the second and again after the third, so the
 * order of the arguments matters.
 */
#include "Locations/RBLSeedHash.h"

namespace
{
constexpr std::uint32_t Golden = 0x9E3779B9u;
} // namespace

std::uint32_t RBLSeedFinalize(std::uint32_t X)
{
    X ^= X >> 16;
    X *= 0x7FEB352Du;
    X ^= X >> 15;
    X *= 0x846CA68Bu;
    X ^= X >> 16;
    return X;
}

std::uint32_t RBLSeedHash(std::uint32_t A, std::uint32_t B, std::uint32_t C)
{
    std::uint32_t H = (A ^ Golden) * 0x85EBCA6Bu;
    H ^= B + (Golden + 101u) + (H << 6) + (H >> 2);
    H = RBLSeedFinalize(H);
    H = (H ^ Golden) * 0x85EBCA6Bu;
    H ^= C + (Golden + 7919u) + (H << 6) + (H >> 2);
    H = RBLSeedFinalize(H);
    // The remainder is 0..0x7FFFFFFD, so adding 1 rules out 0.
    return H % 0x7FFFFFFEu + 1u;
}
