#pragma once

#include "Core/Color.h"

#include <cstdint>
#include <string>
#include <vector>

// The icon atlas of the sign plate: 8 x 8 cells of pictograms, cell i at column i % 8 and row
// i / 8 (rows top first), white with the picture in the alpha channel.
constexpr int32_t RBLSignIconCellsPerRow = 8;
constexpr int32_t RBLSignIconCellPixels = 64;
constexpr int32_t RBLSignIconAtlasPixels = RBLSignIconCellsPerRow * RBLSignIconCellPixels;

// The icon cell a button shows for its id (-1 none); the label only matters for id 20 (PLAY or
// PAUSE).
int32_t RBLButtonIconForId(int32_t Id, const std::string& Label);

// Draws the atlas (RBLSignIconAtlasPixels squared texels, rows top first).
std::vector<FColor> RBLDrawSignIconAtlas();
