// The automation runner: starts like the game (the early filter runs), then gives the game its own
// arguments as the command line, so RBL switches reach unattended play, self-tests and tools.
//
// "--take-cycle" plays one scripted cycle of takes (on the test stage unless "--map" names another
// level), prints what the player reads, and exits 1 when the cycle did not play through.
#include "GameMain.h"
#include "TakeCycleScript.h"

#include <memory>
#include <string_view>
#include <vector>

int main(int Argc, char** Argv)
{
    std::vector<const char*> Args;
    bool bTakeCycle = false;
    bool bHasMap = false;
    for (int I = 0; I < Argc; ++I)
    {
        const std::string_view Arg = Argv[I] ? Argv[I] : "";
        if (I > 0 && Arg == "--take-cycle")
        {
            bTakeCycle = true;
            continue;
        }
        bHasMap = bHasMap || Arg == "--map";
        Args.push_back(Argv[I]);
    }
    if (!bTakeCycle)
    {
        return RBLRunGame(Argc, Argv, "reelbrawl-auto", true);
    }
    if (!bHasMap)
    {
        Args.push_back("--map");
        Args.push_back("/Game/RBL/Maps/L_TestStage");
    }
    const auto Script = std::make_unique<FRBLTakeCycleScript>();
    const int ExitCode = RBLRunGame(static_cast<int>(Args.size()), Args.data(), "reelbrawl-auto", true);
    return ExitCode != 0 ? ExitCode : (Script->Succeeded() ? 0 : 1);
}
