#pragma once

#include "Locations/RBLGenParams.h"

#include <string_view>

// The generator parameters of a generated level played outside a run: from the switches
// "RBLGenSeed=", "RBLGenDepth=", "RBLGenHeat=", "RBLGenUnlocks=", "RBLGenRun=", "RBLGenShape=",
// "RBLGenTheme=" and "RBLGenLocation=" and the level's URL options "Run", "Unlocks", "Seed",
// "Depth", "Heat", "Theme" and "Location" (an option read after a switch replaces it). Numbers are
// whole decimal numbers (other text reads 0); the seed is at least 1, the depth 1..5, the location
// depth - 1 unless given (then 0..4), the heat and unlock bits masked, the run level the run number
// less one (not below 0), the theme a theme name or number, the shape a set shape's name (-1 none).
FRBLGenParams RBLGenParamsFromCommandLine(std::string_view CommandLine, std::string_view UrlOptions);
