#pragma once

#include <string>

// The outside encoder: the full path of "ffmpeg" beside the game's executable when that file is
// there, otherwise the bare name "ffmpeg" (found on the search path when a child starts). Never empty.
std::string RBLFindFfmpeg();
