#pragma once

#include <cstdint>
#include <string>
#include <vector>

// PNG files of 8-bit RGBA pixels, rows top to bottom (libpng, fast compression).
bool RBLEncodePngRGBA(int Width, int Height, const uint8_t* Rgba, std::vector<uint8_t>& OutBytes);
// Decodes any 8-bit PNG into RGBA; false for anything that is not a readable PNG.
bool RBLDecodePngRGBA(const std::vector<uint8_t>& Bytes, int& OutWidth, int& OutHeight, std::vector<uint8_t>& OutRgba);
