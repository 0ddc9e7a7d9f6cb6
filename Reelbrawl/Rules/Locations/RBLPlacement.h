#pragma once

#include "Locations/RBLFloorBox.h"

#include "Core/Vector.h"

#include <cstdint>
#include <string_view>

// Geometric tests of plan placement, in plan space (cm; "2D" is the x-y floor plane).

// Floor box of a piece centred on At: half sizes at yaw 0 (mod 180), swapped at 90, the half
// diagonal on both axes at any other yaw.
FRBLFloorBox RBLFootprintBox(const FVector& At, const FVector& Size, std::int32_t Yaw);

// Whether the 2D segment A-B meets the box; a segment that only grazes an edge or a corner meets it.
bool RBLSegmentHitsBox(const FVector& A, const FVector& B, const FRBLFloorBox& Box);

// Whether the 3D segment A-B meets a piece's box (half sizes less Inset, never below 0; x and y
// swapped at yaw 90 mod 180, any other yaw taken as 0); touching counts.
bool RBLSegmentHitsPieceBox(const FVector& A, const FVector& B, const FVector& Center, const FVector& Size,
                            std::int32_t Yaw, float Inset);

// 2D distance from P to the segment A-B (to A when A and B are within 1 cm).
float RBLDistanceToSegment(const FVector& P, const FVector& A, const FVector& B);

// 2D distance from P to the nearest point of the box, 0 inside.
float RBLFloorBoxDistance(const FVector& P, const FRBLFloorBox& Box);

// Doorway size of an entrance kind (cm), without regard to case; 170 x 230 for kinds not in the table.
std::int32_t RBLDoorWidth(std::string_view Kind);
std::int32_t RBLDoorHeight(std::string_view Kind);
