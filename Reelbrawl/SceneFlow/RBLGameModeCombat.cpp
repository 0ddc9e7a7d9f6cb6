#include "SceneFlow/RBLGameMode.h"

#include "SceneFlow/RBLStatics.h"
#include "SceneFlow/RBLTimeSubsystem.h"

#include "Cast/RBLEnemy.h"
#include "Player/RBLPlayerPawn.h"
#include "Takes/RBLTakeEvent.h"

namespace
{
constexpr float KillHitStopSeconds = 0.16f;
constexpr float KillHitStopScale = 0.02f;
constexpr float KillRumble = 1.f;
constexpr float KillRumbleSeconds = 0.14f;
} // namespace

void ARBLGameMode::NotifyEnemyKilled(ARBLEnemy* Enemy)
{
    ++Kills;
    if (Enemy)
    {
        const FVector Lead = GetLeadTargetPoint();
        const FVector Flat(Enemy->GetActorLocation().X - Lead.X, Enemy->GetActorLocation().Y - Lead.Y, 0.0);
        const double Length = Flat.Size2D();
        const FVector Direction = Length < 0.0001 ? FVector::ZeroVector : Flat / Length;
        LogTakeEvent(static_cast<uint8_t>(ERBLTakeEventKind::Kill), Enemy, Direction, FVector::ZeroVector, 0);
    }
    if (URBLTimeSubsystem* Time = URBLTimeSubsystem::Get(this))
    {
        Time->HitStop(KillHitStopSeconds, KillHitStopScale);
    }
    if (ARBLPlayerPawn* Pawn = RBLGetPlayerPawn(this))
    {
        Pawn->Rumble(KillRumble, KillRumbleSeconds, true, 1);
    }
}

void ARBLGameMode::LoadBlockSounds()
{
    // The block sound banks are not built yet: BlockSounds stay empty and blocks play no sound.
}
