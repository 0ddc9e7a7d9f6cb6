#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLStatics.h"

#include "Player/RBLPlayerPawn.h"
#include "Runs/RBLGameOptions.h"

bool ARBLGameMode::OnOptionButton(int32_t ButtonId)
{
    if (!RBLChangeGameOption(ButtonId, RBLGetGameOptions()))
    {
        return false;
    }
    // A failed write leaves the change in the running game; the next change writes it again.
    (void)RBLSaveGameOptions();
    if (ARBLPlayerPawn* Pawn = RBLGetPlayerPawn(this))
    {
        Pawn->ApplyOptions();
    }
    BuildMainMenu();
    return true;
}
