#pragma once

#include <cstdint>

// The cutting room's lenses in cycle order: WIDE 78, NORMAL 62, PORTRAIT 40 and TELEPHOTO 24
// degrees, then AUTO ZOOM (14..80 degrees on a 62 degree lens).
inline constexpr float RBLLensFovs[4] = {78.f, 62.f, 40.f, 24.f};
inline constexpr const char* RBLLensNames[4] = {"WIDE", "NORMAL", "PORTRAIT", "TELEPHOTO"};
inline constexpr const char* RBLAutoZoomName = "AUTO ZOOM";
inline constexpr float RBLAutoZoomMin = 14.f;
inline constexpr float RBLAutoZoomMax = 80.f;
inline constexpr float RBLAutoZoomLens = 62.f;

// The nearest lens to a field of view, 0..3; a tie goes to the wider lens.
std::int32_t RBLLensIndexOf(float FieldOfView);
