#include "SceneFlow/RBLGameMode.h"

#include "SceneFlow/RBLButton.h"

#include "World/World.h"

// Of the blows the game mode resolves, only the press of a 3D button by a hit is built: swings,
// punches, grab moves and gun snatches come with melee (each refuses until then).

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

bool ARBLGameMode::HandleMeleeSwing(ERBLWeapon Kind, const FVector& Base, const FVector& Tip, const FVector& PrevTip,
                                    const FVector& TipVelocity)
{
    (void)Kind;
    (void)Base;
    (void)Tip;
    (void)PrevTip;
    (void)TipVelocity;
    return false;
}

ERBLGrabMove ARBLGameMode::TryGrabMove(const FVector& HandPoint, const FVector& Facing, ARBLEnemy*& OutEnemy)
{
    (void)HandPoint;
    (void)Facing;
    OutEnemy = nullptr;
    return ERBLGrabMove::None;
}

ARBLEnemy* ARBLGameMode::FindEnemyToGrab(const FVector& Origin, const FVector& Direction, const FVector& HandPoint,
                                         float MaxAngleDeg)
{
    (void)Origin;
    (void)Direction;
    (void)HandPoint;
    (void)MaxAngleDeg;
    return nullptr;
}

ARBLWeaponPickup* ARBLGameMode::TakeEnemyWeapon(ARBLEnemy* Enemy)
{
    (void)Enemy;
    return nullptr;
}
