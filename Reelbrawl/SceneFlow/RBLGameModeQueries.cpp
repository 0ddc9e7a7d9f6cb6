/*
 * Answers questions put to the game mode while a scene runs: which item a hand should take, where
 * the lead can be aimed at, and which set pieces are still whole. It also hands out projectiles
 * and shells from pools that were filled when the scene started. The lookups walk the game mode's
 * lists of weak pointers, whose order decides ties and first matches. The queries change nothing,
 * but FireProjectile also marks the action as started, which the VIP clock waits for.
 */
#include "SceneFlow/RBLGameMode.h"

#include "SceneFlow/RBLGameModeRules.h"
#include "SceneFlow/RBLStatics.h"
#include "SceneFlow/RBLTimeSubsystem.h"

#include "Cast/RBLEnemy.h"
#include "Locations/RBLRunRules.h"
#include "Player/RBLPlayerPawn.h"
#include "Player/RBLProjectile.h"
#include "Player/RBLShellPool.h"
#include "Player/RBLWeaponPickup.h"
#include "SetPieces/RBLBarrel.h"
#include "SetPieces/RBLProp.h"
#include "Takes/RBLLeadDouble.h"

#include "Render/ScreenshotRequest.h"

#include "World/PhysicsTypes.h"
#include "World/PlayerController.h"
#include "World/World.h"

#include "Core/CommandLine.h"
#include "Core/MathUtil.h"
#include "Core/Parse.h"
#include "Core/StringUtil.h"

#include <cmath>

namespace
{
constexpr float TouchRadius = 20.f;   // cm: items this close to the hand always win
constexpr float MaxHandReach = 300.f; // cm
constexpr float MaxHandCone = 20.f;   // degrees
constexpr double LeadAimDrop = 28.0;  // cm below the head
} // namespace

// Two tiers share one scale. An item 5 cm from the hand scores -995, while a cone score is never
// negative, so a touched item beats every item that is merely pointed at.
bool RBLScoreHandTarget(const FVector& Origin, const FVector& Dir, const FVector& HandPoint, float MaxAngleDeg,
                        float MaxDistance, const FVector& ItemLocation, float& OutScore)
{
    const double FromHand = FVector::Dist(ItemLocation, HandPoint);
    // Reach is tested from the hand here and from Origin further down. The touch branch returns
    // between the two, so an item at the hand counts however far it is from Origin.
    if (FromHand > MaxDistance)
    {
        return false;
    }
    if (FromHand <= TouchRadius)
    {
        OutScore = static_cast<float>(FromHand) - 1000.f;
        return true;
    }
    const FVector ToItem = ItemLocation - Origin;
    const double T = ToItem.Size();
    // The lower bound keeps the division by T below from dividing by zero.
    if (T > MaxDistance || T < 0.0001)
    {
        return false;
    }
    // Rounding can push the dot product just past 1, where acos gives NaN. NaN would slip through
    // the angle test, hence the clamp.
    const double Cosine = FMath::Clamp(FVector::DotProduct(Dir.GetSafeNormal(), ToItem / T), -1.0, 1.0);
    const double AngleDeg = std::acos(Cosine) * (180.0 / FMath::PI);
    if (AngleDeg > MaxAngleDeg)
    {
        return false;
    }
    // Angle outweighs distance, one degree costing as much as 500 cm: 200 cm away at 5 degrees
    // scores 5.4 and beats 100 cm away at 6 degrees, which scores 6.2.
    OutScore = static_cast<float>(0.002 * T + AngleDeg);
    return true;
}

// Gives null when any link is absent: context, world, controller, or a pawn of this class. Callers
// have to check.
ARBLPlayerPawn* RBLGetPlayerPawn(const UObject* WorldContext)
{
    const UWorld* World = WorldContext ? WorldContext->GetWorld() : nullptr;
    const APlayerController* Controller = World ? World->GetFirstPlayerController() : nullptr;
    return Controller ? Cast<ARBLPlayerPawn>(Controller->GetPawn()) : nullptr;
}

// Maps a time scale of 0 to 1 onto a pitch of 0.5 to 1, so quarter speed gives 0.625. Without a
// time subsystem the pitch is 1.
float RBLSlowMotionPitch(const UObject* WorldContext)
{
    const URBLTimeSubsystem* Time = URBLTimeSubsystem::Get(WorldContext);
    const float Scale = FMath::Clamp(Time ? Time->TimeScale : 1.f, 0.f, 1.f);
    return (Scale + 1.f) / 2.f;
}

void RBLTakeTestScreenshot(const char* Name)
{
    if (FParse::Param(FCommandLine::Get(), "RBLPerfTest"))
    {
        return;
    }
    FScreenshotRequest::RequestScreenshot(FStringUtil::Printf("RBL_%s.png", Name ? Name : ""), true, false);
}

// Returns null when nothing qualifies. On equal scores the item listed earlier in Pickups stays,
// because the comparison is strict.
ARBLWeaponPickup* ARBLGameMode::FindPickupForHand(const FVector& Origin, const FVector& Dir, const FVector& HandPoint,
                                                  float MaxAngleDeg, float MaxDistance, ARBLWeaponPickup* Exclude) const
{
    const uint8_t OnlyKind = GetSetupOnlyWeapon();
    // RBLScoreHandTarget expects limits that are already clamped: a request for 500 cm becomes
    // 300, and a negative one becomes 0.
    const float Distance = FMath::Clamp(MaxDistance, 0.f, MaxHandReach);
    const float Angle = FMath::Clamp(MaxAngleDeg, 0.f, MaxHandCone);

    ARBLWeaponPickup* Best = nullptr;
    float BestScore = 0.f;
    for (const TWeakObjectPtr<ARBLWeaponPickup>& Weak : Pickups)
    {
        ARBLWeaponPickup* Pickup = Weak.Get();
        if (!Pickup || Pickup == Exclude || !Pickup->CanBeGrabbed() ||
            !RBLWeaponFitsOnly(static_cast<ERBLWeapon>(OnlyKind), Pickup->WeaponType))
        {
            continue;
        }
        float Score = 0.f;
        if (!RBLScoreHandTarget(Origin, Dir, HandPoint, Angle, Distance, Pickup->GetItemLocation(), Score))
        {
            continue;
        }
        // The test for an empty Best lets the first candidate in. Cone scores are positive and
        // could not beat the initial 0.
        if (!Best || Score < BestScore)
        {
            Best = Pickup;
            BestScore = Score;
        }
    }
    return Best;
}

// Fires the first available projectile in the pool. When all are busy it returns false and spawns
// nothing, so the pool size caps the shots in flight.
bool ARBLGameMode::FireProjectile(const FVector& Origin, const FVector& Dir, float Speed, int32_t Damage,
                                  AActor* Shooter, bool bFromPlayer, bool bMissile, bool bSniper)
{
    for (const TWeakObjectPtr<ARBLProjectile>& Weak : Projectiles)
    {
        ARBLProjectile* Projectile = Weak.Get();
        if (!Projectile || !Projectile->IsAvailable())
        {
            continue;
        }
        Projectile->Fire(Origin, Dir, Speed, Damage, Shooter, bFromPlayer, bMissile, bSniper);
        // Only a shot by the player counts as the start of the action. During a take this lets
        // VipClock run in CheckVipRules; StartTake clears the flag again.
        if (bFromPlayer && (Phase == ERBLPhase::Action || Phase == ERBLPhase::Practice || bPlaybackOn))
        {
            bActionStarted = true;
        }
        return true;
    }
    return false;
}

void ARBLGameMode::EjectShell(const FVector& Location, const FVector& Velocity, bool bRifle, float FloorZ)
{
    if (ARBLShellPool* Pool = ShellPool.Get())
    {
        Pool->Eject(Location, Velocity, bRifle, FloorZ);
    }
}

// During playback the double stands in for the lead. If there is no double the live pawn is used,
// and with neither the result is the world origin.
FVector ARBLGameMode::GetLeadTargetPoint() const
{
    if (bPlaybackOn)
    {
        if (const ARBLLeadDouble* Double = LeadDouble.Get())
        {
            return Double->GetHeadLocation() - FVector(0.0, 0.0, LeadAimDrop);
        }
    }
    if (const ARBLPlayerPawn* Pawn = RBLGetPlayerPawn(this))
    {
        return Pawn->GetTargetPoint();
    }
    return FVector::ZeroVector;
}

// Runs no callback: it adds the listed enemies to the ignored actors of Params, so a trace made
// with them passes through enemies.
void ARBLGameMode::ForEachEnemy(FCollisionQueryParams& Params) const
{
    for (const TWeakObjectPtr<ARBLEnemy>& Weak : Enemies)
    {
        Params.AddIgnoredActor(Weak.Get());
    }
}

// Gives the first match in SceneActors order, not the nearest one.
ARBLBarrel* ARBLGameMode::FindIntactBarrel() const
{
    for (const TWeakObjectPtr<ARBLSceneActor>& Weak : SceneActors)
    {
        ARBLBarrel* Barrel = Cast<ARBLBarrel>(Weak.Get());
        if (Barrel && !Barrel->bCut && !Barrel->bExploded)
        {
            return Barrel;
        }
    }
    return nullptr;
}

ARBLProp* ARBLGameMode::FindIntactGlassProp() const
{
    for (const TWeakObjectPtr<ARBLSceneActor>& Weak : SceneActors)
    {
        ARBLProp* Prop = Cast<ARBLProp>(Weak.Get());
        // The flags alone decide what qualifies: the prop must be both cuttable and breakable, and
        // neither broken nor cut yet.
        if (Prop && Prop->bCuttable && Prop->bBreakable && !Prop->bBroken && !Prop->bCut)
        {
            return Prop;
        }
    }
    return nullptr;
}
