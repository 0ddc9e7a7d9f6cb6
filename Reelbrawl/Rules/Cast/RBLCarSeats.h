#pragma once

#include "Core/Vector.h"

#include <cstdint>
#include <string_view>

// The seat table of the built-in car models. Car-local frame: X forward, Y right, Z up, cm, origin on
// the ground under the car's centre. Model names compare without regard to case.

// One row of the seat table: a model and up to four car-local seat points; seat 0 is the driver's.
struct FRBLCarSeats
{
    const char* Model;
    int32_t Count;
    FVector Seats[4];
};

// The seat-table row of a model, or null.
const FRBLCarSeats* RBLFindCarSeats(std::string_view CarName);
// The model's number of seats; 0 for a model not in the table.
int32_t RBLCarSeatCount(std::string_view CarName);
// A car-local seat point of the model; (0, 0, 0) for an unknown model or a seat outside 0..count - 1.
FVector RBLCarSeatLocation(std::string_view CarName, int32_t Seat);
