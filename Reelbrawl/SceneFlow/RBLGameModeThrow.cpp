// Throwing: the lead's thrown items and arrows fly as the game mode's pooled items; a free item is
// taken round-robin and the aim assist bends a throw onto the best target in its path.

#include "SceneFlow/RBLGameMode.h"

#include "SceneFlow/RBLStatics.h"

#include "Cast/RBLEnemy.h"
#include "Player/RBLPlayerPawn.h"
#include "Player/RBLWeaponPickup.h"
#include "Player/RBLWeaponTables.h"
#include "SetPieces/RBLProp.h"
#include "Takes/RBLRecordedSound.h"

#include "World/PhysicsTypes.h"

#include "Core/MathUtil.h"

namespace
{
// Enemies and props between these two distances, ends included, can attract a throw; nearer or
// farther ones are ignored.
constexpr double AssistNear = 120.0;       // cm
constexpr double AssistFar = 2600.0;       // cm
// A larger cosine means a smaller angle, so a target has to beat this value to lie inside the
// cone.
constexpr double AssistCosine = 0.9702957; // 14 degrees
constexpr double EnemyAimLift = 25.0;      // cm above an enemy's location
constexpr float LimitMessageSeconds = 3.f;

// Either flag keeps an item out of the rotation, so an armed one is not taken again even when it
// is not marked as thrown.
bool IsBusy(const ARBLWeaponPickup* Item)
{
    return Item->bArmed || Item->bThrown;
}

// An enemy the assist may bend a throw onto: a standing hostile (never a bystander, VIP or turncoat,
// whose hit would cut the take).
bool IsAssistTarget(const ARBLEnemy& Enemy)
{
    return Enemy.bAlive && !Enemy.bCut && !Enemy.bCivilian && !Enemy.bVIP && !Enemy.bTurncoat;
}
} // namespace

// Returns false when the pool is empty, when every item is busy or gone, or when the item refuses
// the launch. The action notice and the sound come only after a launch that worked.
bool ARBLGameMode::ThrowItem(ERBLWeapon Kind, const FTransform& From, const FVector& Velocity, bool bAimAssist)
{
    const int32_t Size = static_cast<int32_t>(ThrowPool.size());
    if (Size == 0)
    {
        return false;
    }
    ARBLWeaponPickup* Item = nullptr;
    // Looks at each slot at most once. The cursor moves on past busy slots too, so with 4 items
    // and the cursor at 6 the order is 2, 3, 0, 1.
    for (int32_t Try = 0; Try < Size && !Item; ++Try)
    {
        ARBLWeaponPickup* Candidate = ThrowPool[static_cast<size_t>(ThrowCursor % Size)].Get();
        ++ThrowCursor;
        if (Candidate && !IsBusy(Candidate))
        {
            Item = Candidate;
        }
    }
    if (!Item)
    {
        ShowMessage("Too many items in flight. Wait before throwing again.", LimitMessageSeconds,
                    FColor(255, 255, 255, 255));
        return false;
    }

    const ARBLPlayerPawn* Pawn = RBLGetPlayerPawn(this);
    // Without a pawn the height of the start mark stands in for the floor.
    const float Floor = Pawn ? Pawn->GetFloorZ() : static_cast<float>(StartMark.GetLocation().Z);
    FVector Launch = Velocity;
    // Explosives keep the velocity they were given, even when the caller asks for the assist.
    if (bAimAssist && !RBLIsExplosive(Kind))
    {
        // 980 is gravity in cm/s², scaled by the weapon's own factor so that the assist allows for
        // the drop of this kind of item.
        Launch = AimAssistThrow(From.GetLocation(), Velocity, 980.f * RBLThrowGravityScale(Kind));
    }
    // The rotation comes from the bent velocity, so the item points along the path it really
    // takes.
    const FTransform At(Launch.Rotation(), From.GetLocation());
    if (!Item->Launch(Kind, At, Launch, Floor))
    {
        return false;
    }
    NotifyActionStarted();
    // Steps through the three sounds in turn: 0, 1, 2, then 0 again.
    USoundBase* Swoosh = SwooshSounds[static_cast<size_t>(BladeSoundIndex % 3)];
    ++BladeSoundIndex;
    RBLPlaySoundAtLocationRecorded(this, Swoosh, From.GetLocation(), 0.7f, RBLSlowMotionPitch(this));
    return true;
}

// Turns the velocity towards the best target but keeps its speed. With no target in the cone the
// velocity comes back unchanged.
FVector ARBLGameMode::AimAssistThrow(const FVector& Origin, const FVector& Velocity, float Gravity) const
{
    const double Speed = Velocity.Size();
    // A throw this slow has no reliable direction, and the division below would fail at zero
    // speed.
    if (Speed < 1.0)
    {
        return Velocity;
    }
    const FVector U = Velocity / Speed;
    // Starting from the cone's edge lets one comparison test both the cone and the best target so
    // far. The target closest to the throw line wins, not the nearest one, and the first of two
    // equals stays.
    double Best = AssistCosine;
    bool bFound = false;
    FVector Target = FVector::ZeroVector;
    auto Consider = [&](const FVector& Point)
    {
        const double D = FVector::Dist(Origin, Point);
        // The near limit also keeps the division by D away from zero.
        if (D < AssistNear || D > AssistFar)
        {
            return;
        }
        const double C = FVector::DotProduct(U, Point - Origin) / D;
        if (C > Best)
        {
            Best = C;
            Target = Point;
            bFound = true;
        }
    };
    for (const TWeakObjectPtr<ARBLEnemy>& Weak : Enemies)
    {
        const ARBLEnemy* Enemy = Weak.Get();
        if (Enemy && IsAssistTarget(*Enemy))
        {
            Consider(Enemy->GetActorLocation() + FVector(0.0, 0.0, EnemyAimLift));
        }
    }
    for (const TWeakObjectPtr<ARBLSceneActor>& Weak : SceneActors)
    {
        const ARBLProp* Prop = Cast<ARBLProp>(Weak.Get());
        if (Prop && Prop->bBreakable && !Prop->bBroken && !Prop->bCut)
        {
            Consider(Prop->GetEditBounds().GetCenter());
        }
    }
    if (!bFound)
    {
        return Velocity;
    }
    // Flight time along the straight line at full speed. Lift adds the fall over that time: a
    // level target 1000 cm away at 2000 cm/s under 980 gravity gives T = 0.5 s and 122.5 cm of
    // lift.
    const double T = FVector::Dist(Target, Origin) / Speed;
    const double Lift = (Target.Z - Origin.Z) + 0.5 * Gravity * T * T;
    return FVector(Target.X - Origin.X, Target.Y - Origin.Y, Lift).GetSafeNormal() * Speed;
}
