/*
 * Looks up seat points in a constant table by model name; the count and location queries both go
 * through RBLFindCarSeats, whose result points into that table and must not be freed.
 */
#include "Cast/RBLCarSeats.h"

#include "Core/StringUtil.h"

namespace
{
constexpr FRBLCarSeats SeatTable[] = {
    {"Sedan",
     4,
     {FVector(-12.0, -38.0, 30.0), FVector(-12.0, 38.0, 30.0), FVector(-100.0, 38.0, 30.0),
      FVector(-100.0, -38.0, 30.0)}},
    {"Suv",
     4,
     {FVector(-10.0, -40.0, 42.0), FVector(-10.0, 40.0, 42.0), FVector(-100.0, 40.0, 42.0),
      FVector(-100.0, -40.0, 42.0)}},
    {"Hatch", 2, {FVector(-25.0, -36.0, 30.0), FVector(-25.0, 36.0, 30.0), FVector(0.0), FVector(0.0)}},
};
} // namespace

const FRBLCarSeats* RBLFindCarSeats(std::string_view CarName)
{
    for (const FRBLCarSeats& Row : SeatTable)
    {
        if (FStringUtil::EqualsIgnoreCase(CarName, Row.Model))
        {
            return &Row;
        }
    }
    return nullptr;
}

int32_t RBLCarSeatCount(std::string_view CarName)
{
    const FRBLCarSeats* Row = RBLFindCarSeats(CarName);
    return Row ? Row->Count : 0;
}

FVector RBLCarSeatLocation(std::string_view CarName, int32_t Seat)
{
    const FRBLCarSeats* Row = RBLFindCarSeats(CarName);
    // The row's count is the limit, not the array size, because the Hatch row pads its unused
    // seats 2 and 3 with zeros.
    if (!Row || Seat < 0 || Seat >= Row->Count)
    {
        return FVector(0.0, 0.0, 0.0);
    }
    return Row->Seats[Seat];
}
