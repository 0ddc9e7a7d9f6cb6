#pragma once

#include <cstdint>
#include <string>

// The running engine's version, written "major.minor.patch-changelist" and "+branch" when the branch
// is not empty.
struct FEngineVersion
{
    uint16_t Major = 0;
    uint16_t Minor = 0;
    uint16_t Patch = 0;
    uint32_t Changelist = 0;
    std::string Branch;

    static const FEngineVersion& Current();
    std::string ToString() const;
};
