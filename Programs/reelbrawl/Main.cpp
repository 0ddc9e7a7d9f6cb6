// The game: the engine with every module, the main menu, until
// the player quits.
#include "GameMain.h"

int main(int Argc, char** Argv)
{
    FProgramInfo Program;
    Program.Name = "reelbrawl";
    Program.Summary = "Reelbrawl, the action film you play: the stunt lead and the director in one.\n"
                      "Opens the main menu in a window. Mouse: look and point;\n"
                      "left button: trigger; right button or X: grip; Space, Enter or Tab: start; Z or\n"
                      "Backspace: lower button (undo); R: reset; C or left Ctrl: crouch; Escape: free the\n"
                      "mouse; close the window to quit.";
    return RBLRunGame(Argc, Argv, Program);
}
