#pragma once

// An axis-aligned floor rectangle in plan space (cm, x along the set, y across it).
struct FRBLFloorBox
{
    float MinX = 0.0f;
    float MinY = 0.0f;
    float MaxX = 0.0f;
    float MaxY = 0.0f;

    // Every side moved outwards by Amount.
    FRBLFloorBox Grown(float Amount) const { return {MinX - Amount, MinY - Amount, MaxX + Amount, MaxY + Amount}; }
    // Strict overlap on both axes: boxes that only touch do not overlap.
    bool Overlaps(const FRBLFloorBox& O) const
    {
        return MaxX > O.MinX && O.MaxX > MinX && MaxY > O.MinY && O.MaxY > MinY;
    }
    bool operator==(const FRBLFloorBox& O) const = default;
};
