#pragma once

#include <string>

// True when Path is a full path inside the game's saved-data folder (after folding "." and ".."
// and following links of the folders that exist), so files a job names can neither be read nor
// written anywhere else.
bool RBLIsSavedDataPath(const std::string& Path);
