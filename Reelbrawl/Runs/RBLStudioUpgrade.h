#pragma once

#include <cstdint>

// One row of the studio's upgrade table: nine upgrades bought with production points, each up to
// its own maximum level. Costs[n] is the price of reaching level n + 1; entries past MaxLevel are 0.
struct FRBLStudioUpgrade
{
    const char* Id = "";
    const char* Title = "";
    const char* Description = "";
    int32_t MaxLevel = 0;
    int32_t Costs[3] = {0, 0, 0};
};

inline constexpr int32_t RBLStudioUpgradeCount = 9;

// The row at Index clamped to 0..8; never null.
const FRBLStudioUpgrade* RBLGetStudioUpgrade(int32_t Index);
// Index of the row whose id equals Id without regard to case; -1 for none.
int32_t RBLFindStudioUpgrade(const char* Id);
