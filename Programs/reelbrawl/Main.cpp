// The game: the engine with every module, the main menu, until the player quits.
#include "GameMain.h"

int main(int Argc, char** Argv)
{
    return RBLRunGame(Argc, Argv, "reelbrawl", false);
}
