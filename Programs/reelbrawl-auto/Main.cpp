// The automation runner: starts like the game (the early filter runs), then gives the game its own
// arguments as the command line, so RBL switches reach unattended play, self-tests and tools.
#include "GameMain.h"

int main(int Argc, char** Argv)
{
    return RBLRunGame(Argc, Argv, "reelbrawl-auto", true);
}
