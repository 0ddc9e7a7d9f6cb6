#pragma once

#include <cstdint>

struct FDateTime;

// Small number rules shared by the run and the studio.

// Nearest whole number, halves upward (floor of x + 0.5), clamped into the int32 range. For values
// read from the run file and the studio profile.
int32_t RBLRoundHalfUpToInt(double Value);
// Sum clamped into the int32 range.
int32_t RBLAddClamped(int32_t A, int32_t B);
// RoundToInt(Amount x (1 + PerLevel x HeatLevel)), every step in single precision: how heat scales
// the score (PerLevel 0.2) and production points (PerLevel 0.15).
int32_t RBLScaleByHeat(int32_t Amount, float PerLevel, int32_t HeatLevel);
// 1 + PerLevel x HeatLevel in single precision.
float RBLHeatFactor(float PerLevel, int32_t HeatLevel);

// Milliseconds from 0001-01-01 00:00 to the given calendar time (proleptic Gregorian calendar, the
// fields taken as they are).
int64_t RBLMillisecondsSinceYearOne(const FDateTime& Time);
// A run seed from a clock reading: Milliseconds modulo 899,999, plus 100,000 (100000..999998).
int32_t RBLSeedFromClock(int64_t Milliseconds);
