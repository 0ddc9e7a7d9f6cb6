#pragma once

#include "Core/Color.h"

#include <cstdint>
#include <vector>

// PNG files of 8-bit colour arrays (rows top first).
struct FImageUtils
{
    // Compresses Width x Height pixels (alpha kept); false (OutPng empty) for a size that does not
    // match the array.
    static bool PNGCompressImageArray(int32_t Width, int32_t Height, const std::vector<FColor>& Pixels,
                                      std::vector<uint8_t>& OutPng);
    // Decodes a PNG of any 8-bit layout into colours; false for anything that is not a readable PNG.
    static bool DecompressPNG(const std::vector<uint8_t>& Png, int32_t& OutWidth, int32_t& OutHeight,
                              std::vector<FColor>& OutPixels);
};
