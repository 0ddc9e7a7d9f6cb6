// The automation runner: starts like the game (the early filter runs), then gives the game its own
// arguments as the command line, so RBL switches reach unattended play, self-tests and tools.
//
// "--take-cycle" plays one scripted cycle of takes on the test stage (another "--map" is refused
// with exit code 2), prints what the player reads, and exits 1 when the cycle did not play through.
// "--seed N" (with "--theme" and "--depth") opens a generated location and plays one scripted take
// on its first setup, exiting 1 when the take did not wrap.
// "--export-take", "--scrubber-test" and "--auto-cut-test" play the cycle and go on into the
// cutting room: the export of the AUTO edit, or one of its two self-tests.
// "--run SEED" (with "--locations N" and "--no-movie") starts a production run of that seed and lets the run bot
// play it to the run movie, exiting 1 when the bot stops early or no movie is made.
#include "AutoSwitches.h"
#include "GameMain.h"
#include "GeneratedTakeScript.h"
#include "RunScript.h"
#include "TakeCycleScript.h"

#include <cstdio>
#include <memory>

namespace
{
struct FTakeCycle
{
    bool bWanted = false;
    bool bGenerated = false;
    ERBLCycleTail Tail = ERBLCycleTail::None;
    bool bDamageTakeCopy = false;
    std::unique_ptr<FRBLTakeCycleScript> Script;
    std::unique_ptr<FRBLGeneratedTakeScript> GeneratedScript;
    int32_t RunSeed = 0;
    int32_t RunLocations = 2;
    bool bRunMovie = true;
    std::unique_ptr<FRBLRunScript> RunScript;
};

ERBLCycleTail TailOf(const std::string& Option)
{
    if (Option == "--export-take")
    {
        return ERBLCycleTail::ExportTake;
    }
    if (Option == "--scrubber-test")
    {
        return ERBLCycleTail::ScrubberTest;
    }
    return Option == "--auto-cut-test" ? ERBLCycleTail::AutoCutTest : ERBLCycleTail::None;
}
} // namespace

int main(int Argc, char** Argv)
{
    FProgramInfo Program;
    Program.Name = "reelbrawl-auto";
    Program.Summary = "The automation runner: starts the game like reelbrawl, then hands the game its own\n"
                      "switches (listed below), for unattended play, self-tests and tools. Prints a report\n"
                      "of the run at the end.";
    Program.bAutomation = true;
    Program.GameSwitches = RBLGetAutomationSwitches(Program.NumGameSwitches);

    FGameRunOptions Options;
    std::string Error;
    FTakeCycle TakeCycle;
    const bool bParsed = RBLParseRunOptions(Argc, Argv, Program, Options, Error) && !Options.bHelp && !Options.bVersion;
    TakeCycle.bWanted = bParsed && Options.bTakeCycle;
    TakeCycle.bGenerated = bParsed && Options.GenSeed > 0;
    TakeCycle.Tail = TailOf(Options.CuttingRoom);
    TakeCycle.bDamageTakeCopy = Options.bDamageTakeCopy;
    TakeCycle.RunSeed = bParsed ? Options.RunSeed : 0;
    TakeCycle.RunLocations = Options.RunLocations > 0 ? Options.RunLocations : 2;
    TakeCycle.bRunMovie = !Options.bRunNoMovie;
    if (TakeCycle.bWanted && !FRBLTakeCycleScript::PlaysOn(Options.Map))
    {
        std::fprintf(stderr, "%s: --take-cycle plays only on the test stage (L_TestStage), not on '%s'\n", Program.Name,
                     Options.Map.c_str());
        return 2;
    }
    FGameRunHooks Hooks;
    Hooks.User = &TakeCycle;
    Hooks.BeforeLoop = [](void* User)
    {
        auto* Cycle = static_cast<FTakeCycle*>(User);
        if (Cycle->bWanted)
        {
            Cycle->Script = std::make_unique<FRBLTakeCycleScript>(Cycle->Tail, Cycle->bDamageTakeCopy);
        }
        if (Cycle->bGenerated)
        {
            Cycle->GeneratedScript = std::make_unique<FRBLGeneratedTakeScript>();
        }
        if (Cycle->RunSeed > 0)
        {
            Cycle->RunScript = std::make_unique<FRBLRunScript>(Cycle->RunSeed, Cycle->RunLocations, Cycle->bRunMovie);
        }
    };
    Hooks.ExitCode = [](void* User, int LoopExitCode)
    {
        auto* Cycle = static_cast<FTakeCycle*>(User);
        if (LoopExitCode != 0 || (!Cycle->Script && !Cycle->GeneratedScript && !Cycle->RunScript))
        {
            return LoopExitCode;
        }
        const bool bPlayed = Cycle->Script            ? Cycle->Script->Succeeded()
                             : Cycle->GeneratedScript ? Cycle->GeneratedScript->Succeeded()
                                                      : Cycle->RunScript->Succeeded();
        return bPlayed ? 0 : 1;
    };
    return RBLRunGame(Argc, Argv, Program, Hooks);
}
