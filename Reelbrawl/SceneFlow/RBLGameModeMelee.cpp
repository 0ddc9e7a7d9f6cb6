#include "SceneFlow/RBLGameMode.h"

#include "SceneFlow/RBLButton.h"

#include "World/World.h"

// Of the blows the game mode resolves, only the press of a 3D button by a hit is built: swings,
// punches and thrown items come with melee.

void ARBLGameMode::PressButtonByHit(ARBLButton* Button, bool bOnlyWhenLive)
{
    if (bOnlyWhenLive && Phase != ERBLPhase::Action && Phase != ERBLPhase::Practice)
    {
        return;
    }
    const UWorld* World = GetWorld();
    if (!Button || !Button->bEnabled || PendingPress != 0 || !bMenuActive ||
        (World && PressCooldownTime > World->GetTimeSeconds()))
    {
        return;
    }
    Button->Press();
    PendingPress = Button->Id;
    PlayUISound(CutSound, 1.2f);
}
