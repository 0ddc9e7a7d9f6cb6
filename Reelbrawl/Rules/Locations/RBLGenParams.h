#pragma once

#include "Locations/RBLPlanEnums.h"

#include <cstdint>

// The eight generator parameters of one location, one 32-bit slot each, in this order. The same
// parameters always give the same plan, so runs and film clips keep only these.
struct FRBLGenParams
{
    std::int32_t seed = 1;                  // run seed
    std::int32_t location = 0;              // index of the location in the run, 0..4
    ERBLTheme theme = ERBLTheme::Warehouse; // low byte of the third slot
    std::int32_t depth = 1;                 // difficulty 1..5
    std::int32_t heat = 0;                  // heat bits; the generator keeps the low six
    std::int32_t unlocks = 0;               // studio unlock bits; the generator keeps the low three
    std::int32_t runLevel = 0;              // clamped to 0..6 by the generator
    std::int32_t shape = -1;                // an ERBLSetShape forced on every setup, -1 for none
};
static_assert(sizeof(FRBLGenParams) == 32, "eight 32-bit slots");
