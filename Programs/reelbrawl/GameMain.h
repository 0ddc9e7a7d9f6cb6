#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A game switch or option the automation runner passes on ("RBLAutoPlay", "RBLGenSeed=").
struct FGameSwitchInfo
{
    const char* Name; // with a trailing "=" when it takes a value
    const char* Help;
};

// What a program is, for its --help, its --version and the arguments it accepts.
struct FProgramInfo
{
    const char* Name = "reelbrawl";
    const char* Summary = "";
    // The automation runner: --take-cycle is known, the game's own switches reach the game's
    // command line, and a switch that is neither a window switch nor in GameSwitches is refused.
    bool bAutomation = false;
    const FGameSwitchInfo* GameSwitches = nullptr;
    size_t NumGameSwitches = 0;
};

// What a program run was asked for on its own command line (not the game's switches).
struct FGameRunOptions
{
    bool bHelp = false;
    bool bVersion = false;
    bool bHeadless = false;
    // Frames to run; negative runs until the game quits.
    int64_t Frames = -1;
    // Start map (path or short name); empty: the main menu when it exists, else the test stage.
    std::string Map;
    // The arguments left for the game, in order.
    std::vector<std::string> GameArguments;
    // Print a summary of the run to standard output.
    bool bReport = false;
    // Play one scripted take cycle (automation runner only).
    bool bTakeCycle = false;
    // After the cycle: "--export-take", "--scrubber-test" or "--auto-cut-test" (empty: none).
    std::string CuttingRoom;
    // The scrubber self-test's take copy is damaged on disk before it is read back.
    bool bDamageTakeCopy = false;
    // Sentences for what was given but is not read ("unknown switch -bogus ignored").
    std::vector<std::string> Warnings;
    // A generated location to open and play one take on (automation runner only): the run seed
    // (0 none), its theme's name (empty: Warehouse) and depth (0: 1).
    int32_t GenSeed = 0;
    std::string GenTheme;
    int32_t GenDepth = 0;
    // A production run for the run bot (automation runner only): its seed (0 none) and the
    // locations the bot clears before the run movie (0: 2).
    int32_t RunSeed = 0;
    int32_t RunLocations = 0;
    bool bRunNoMovie = false; // the run ends at the bot's last pick, without the run movie
    // The window's render scale given with --render-scale (0: the settings file's, or 1).
    float RenderScale = 0.f;
};

// Reads the program's options ("--help", "--version", "--headless", "--frames N", "--map M",
// "--report", and for the automation runner "--take-cycle" and the cutting-room runs after it);
// every other argument is a game argument. False with a sentence for an unknown "--" option, a
// malformed value or a stray word, and for the automation runner also for a switch that is neither
// a window switch nor a game switch it knows; the game passes such a switch on to its filter with
// a warning.
[[nodiscard]] bool RBLParseRunOptions(int Argc, const char* const* Argv, const FProgramInfo& Program,
                                      FGameRunOptions& OutOptions, std::string& OutError);
// The --help text.
std::string RBLProgramHelp(const FProgramInfo& Program);
// The short names of the maps that can be opened, sorted.
std::vector<std::string> RBLListMaps();
// The map of Maps that Given names: the map itself, or the one map whose name begins with Given
// followed by "_" (with or without the "L_" prefix: "L_Scene02" and "Scene02" name
// "L_Scene02_Warehouse"). Given itself when nothing matches (a /Game/... path, a map built in code);
// empty with a sentence when more than one map matches.
std::string RBLResolveMapName(const std::string& Given, const std::vector<std::string>& Maps, std::string& OutError);

// Hooks the automation runner sets around the loop: called once the modules are up, before the
// first frame (a script registers its frame callback), and asked after the run for the exit code.
struct FGameRunHooks
{
    void (*BeforeLoop)(void* User) = nullptr;
    int (*ExitCode)(void* User, int LoopExitCode) = nullptr;
    void* User = nullptr;
};

// The program's start-up and loop: the options (help, version and errors answered at once), the
// log file and the start-up line, the process command line from argv, the early modules (the
// command-line filter runs then), the engine modules and the game module, then, for the automation
// runner, the game's command line set to the game arguments; the start map; the loop (fixed step
// headless or for a take cycle, real time in a window); shut-down. Returns the process exit code:
// 0, 1 when the game could not start, 2 for a bad command line.
int RBLRunGame(int Argc, const char* const* Argv, const FProgramInfo& Program, const FGameRunHooks& Hooks = {});
