#pragma once

#include <string>
#include <string_view>

// The early command-line filter. The game keeps only the window, display, XR, sound and renderer
// switches of its command line; everything else (map names, the game's own RBL switches and
// options) is dropped before any reader sees it.

// Replaces the engine's command line (FCommandLine) with its filtered copy.
void RBLFilterCommandLine();

// The filtered copy of Line: every token that passes, each as one space and the token exactly as
// written. Empty when no token passes.
std::string RBLFilterCommandLineText(std::string_view Line);
