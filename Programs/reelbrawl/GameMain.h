#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What a program run was asked for on its own command line (not the game's switches).
struct FGameRunOptions
{
    bool bHeadless = false;
    // Frames to run; negative runs until the game quits.
    int64_t Frames = -1;
    // Start map (path or short name); empty: the main menu when it exists, else the demo map.
    std::string Map;
    // The arguments left for the game (everything but the options above), in order.
    std::vector<std::string> GameArguments;
    // Print a summary of the run to standard output.
    bool bReport = false;
};

// Reads "--headless", "--frames N", "--map M" and "--report"; everything else is a game argument.
// False with a sentence for a malformed option ("--frames" without a whole number).
bool RBLParseRunOptions(int Argc, const char* const* Argv, FGameRunOptions& OutOptions, std::string& OutError);

// The program's start-up and loop: the process command line from argv, the early modules (the
// command-line filter runs then), the engine modules and the game module, then, for the automation
// runner (bSetGameCommandLine), the game's command line set to the game arguments; the start map;
// the loop (fixed step headless, real time in a window); shut-down. Returns the process exit code.
int RBLRunGame(int Argc, const char* const* Argv, const char* ProgramName, bool bSetGameCommandLine);
