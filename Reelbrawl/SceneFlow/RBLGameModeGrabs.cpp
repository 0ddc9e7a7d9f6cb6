// The game mode's side of grab moves: choosing the enemy and the move for a closing hand, the
// feedback of a move (its title, snap, bone and pain sounds, hit-stop and time pulse), finding and
// taking an enemy's gun, and what a body flung by the lead strikes on its way.
#include "SceneFlow/RBLGameMode.h"

#include "SceneFlow/RBLStatics.h"
#include "SceneFlow/RBLTimeSubsystem.h"

#include "Cast/RBLDojoTrainer.h"
#include "Cast/RBLEnemy.h"
#include "Cast/RBLEnemyRules.h"
#include "Locations/RBLRunRules.h"
#include "Player/RBLPlayerPawn.h"
#include "Player/RBLWeaponPickup.h"
#include "SetPieces/RBLBarrel.h"
#include "SetPieces/RBLProp.h"
#include "Takes/RBLRecordedSound.h"

#include "World/World.h"

#include "Core/MathUtil.h"

#include <cmath>

namespace
{
// Passed to each enemy's FindGrabMoveAt, which decides what lies within it; TryGrabMove then ranks
// the offers by true distance.
constexpr float GrabRadius = 24.f;               // cm around the hand point
constexpr double GunNearReach = 28.0;            // cm: nearer than this the angle does not matter
constexpr double GunConeCosine = 0.70710678;     // 45 degrees
// Compared with a squared length, so the horizontal test in HandleBodyImpact needs no square root;
// the height limit below is checked on its own.
constexpr double BodyReachSquared = 95.0 * 95.0; // horizontally, for enemies
constexpr double BodyReachUp = 150.0;
constexpr double BarrelReach = 90.0;
constexpr double PropMargin = 35.0;

const FColor Amber(255, 176, 32, 255);

// Outside these two phases TryGrabMove and TakeEnemyWeapon refuse to act, and NotifyGrabMove shows
// no title.
bool IsLive(ERBLPhase Phase)
{
    return Phase == ERBLPhase::Action || Phase == ERBLPhase::Practice;
}

// One row of feedback per move. A move without the whoosh gets the snap sound instead, so one of
// the two is played for each row.
struct FMoveFeedback
{
    const char* Title;
    bool bWhoosh;
    float BonePitch; // 0: no bone sound
    bool bPain;
};

// The enum's number is the row index, so the rows must stay in the order of ERBLGrabMove; a move
// inserted in the enum without its row here shifts the titles and sounds of those after it.
const FMoveFeedback& FeedbackOf(ERBLGrabMove Move)
{
    static const FMoveFeedback Rows[] = {
        {"", false, 0.f, true},                         // None
        {"FINGER SNAP!", false, 1.05f, true},           // FingerSnap
        {"WRIST THROW!", true, 0.f, true},              // WristThrow
        {"ARM BAR!", false, 0.f, true},                 // ArmBar
        {"HIP TOSS!", true, 0.f, true},                 // HipToss
        {"NECK SNAP!", false, 0.85f, false},            // NeckSnap
        {"HEAD LOCK - human shield", false, 0.f, true}, // HeadLock
        {"TACKLE!", true, 0.f, true},                   // Tackle
        {"LEG BAR!", false, 1.05f, true},               // LegBar
        {"FOOT SWEEP!", true, 0.f, true},               // FootSweep
    };
    const size_t Index = static_cast<size_t>(Move);
    // Ten rows cover the values 0 to 9; a larger value falls back to row 0, with its empty title,
    // rather than reading past the table.
    return Rows[Index < std::size(Rows) ? Index : 0];
}
} // namespace

// Picks the nearest move offered by any enemy, starts it and reports it. On None, OutEnemy is
// null; otherwise it is the enemy to whom the returned move belongs. The caller has to look at the
// move, because a head lock or wrist throw is returned without having been started on the enemy.
ERBLGrabMove ARBLGameMode::TryGrabMove(const FVector& HandPoint, const FVector& Facing, ARBLEnemy*& OutEnemy)
{
    OutEnemy = nullptr;
    if (!IsLive(Phase))
    {
        return ERBLGrabMove::None;
    }
    ERBLGrabMove Move = ERBLGrabMove::None;
    double Best = 0.0;
    for (const TWeakObjectPtr<ARBLEnemy>& Weak : Enemies)
    {
        ARBLEnemy* Enemy = Weak.Get();
        FVector GrabPoint;
        const ERBLGrabMove Offered =
            Enemy ? Enemy->FindGrabMoveAt(HandPoint, GrabRadius, GrabPoint) : ERBLGrabMove::None;
        if (Offered == ERBLGrabMove::None)
        {
            continue;
        }
        const double ToGrab = (HandPoint - GrabPoint).Size();
        // A hand nearer his gun goes for the gun.
        if (Enemy->bAlive && !Enemy->bUnarmed && (Enemy->GetWeaponLocation() - HandPoint).Size() < ToGrab)
        {
            // Only this enemy is passed over, and another may still win. With the grab point at 12
            // cm and his gun at 9 cm he is skipped; at equal distances the grab stands, as the
            // test is strict.
            continue;
        }
        // Best starts at 0, so the first candidate must be let in by the null test; after that
        // only a strictly nearer one replaces it, and a tie keeps the earlier enemy.
        if (!OutEnemy || ToGrab < Best)
        {
            OutEnemy = Enemy;
            Move = Offered;
            Best = ToGrab;
        }
    }
    if (!OutEnemy)
    {
        return ERBLGrabMove::None;
    }
    ARBLEnemy* Enemy = OutEnemy;
    const FVector Lead = GetLeadTargetPoint();
    const FVector Away = RBLHorizontalUnit(Enemy->GetActorLocation() - Lead);
    if (Move != ERBLGrabMove::HeadLock && Move != ERBLGrabMove::WristThrow)
    {
        // The side is true when the hand is nearer the arm bar point fetched with true. The arm
        // bar points settle it whatever the chosen move is.
        const bool bSide = (HandPoint - Enemy->GetGrabMoveBoneLocation(ERBLGrabMove::ArmBar, true)).SizeSquared() <
                           (HandPoint - Enemy->GetGrabMoveBoneLocation(ERBLGrabMove::ArmBar, false)).SizeSquared();
        Enemy->StartGrabMove(Move, Away, Facing, bSide);
    }
    // Logged for the wrist and head locks too, although StartGrabMove was not called for them.
    LogTakeEvent(4, Enemy, Away, Facing, static_cast<int32_t>(Move));
    if (Move == ERBLGrabMove::WristThrow)
    {
        // The lock is judged here; the throw that ends it titles the move but is not judged again.
        if (ARBLDojoTrainer* Trainer = DojoTrainer.Get())
        {
            Trainer->OnGrabMove(ERBLGrabMove::WristThrow, Enemy);
        }
        ShowMessage("WRIST LOCK - hold GRIP; extend sideways to throw", 1.5f, Amber);
    }
    else
    {
        NotifyGrabMove(Move, Enemy);
    }
    return Move;
}

// Gives a move its title, sounds, time effects and rumble. TryGrabMove calls it for every move but
// the wrist throw, whose lock it has already reported to the trainer; hence the exception below,
// which keeps one throw from being judged twice.
void ARBLGameMode::NotifyGrabMove(ERBLGrabMove Move, ARBLEnemy* Enemy)
{
    if (ARBLDojoTrainer* Trainer = DojoTrainer.Get(); Trainer && Move != ERBLGrabMove::WristThrow)
    {
        Trainer->OnGrabMove(Move, Enemy);
    }
    const FMoveFeedback& Feedback = FeedbackOf(Move);
    // Only the title depends on the phase; the sounds, hit-stop and rumble below run in any phase.
    if (IsLive(Phase))
    {
        ShowMessage(Feedback.Title, 1.1f, Amber);
    }
    // Enemy may be null here, and the sounds then play at the world's origin.
    const FVector At = Enemy ? Enemy->GetActorLocation() : FVector::ZeroVector;
    RBLPlaySoundAtLocationRecorded(this, Feedback.bWhoosh ? WhooshSound : SnapSound, At, 1.f, 1.f);
    if (Feedback.BonePitch > 0.f)
    {
        RBLPlaySoundAtLocationRecorded(this, BoneSound, At, 1.f, Feedback.BonePitch);
    }
    if (Feedback.bPain)
    {
        // The four sounds are used in turn: the counter keeps rising and its remainder picks the
        // slot, so a count of 5 plays slot 1.
        USoundBase* Pain = PainSounds[static_cast<size_t>(PainSoundIndex % 4)];
        ++PainSoundIndex;
        RBLPlaySoundAtLocationRecorded(this, Pain, At, 1.f, RBLSlowMotionPitch(this));
    }
    if (URBLTimeSubsystem* Time = URBLTimeSubsystem::Get(this))
    {
        Time->HitStop(0.12f, 0.03f);
        Time->PulseMotion(0.7f, 0.65f);
    }
    if (ARBLPlayerPawn* Pawn = RBLGetPlayerPawn(this))
    {
        Pawn->Rumble(1.f, 0.16f, true);
    }
}

// Finds the enemy whose gun the hand can take, without taking it; TakeEnemyWeapon does that.
// Unlike the taking, the search also runs during playback. Dir must have unit length, or the dot
// product below is no cosine.
ARBLEnemy* ARBLGameMode::FindEnemyToGrab(const FVector& Origin, const FVector& Dir, const FVector& HandPoint,
                                         float MaxDistance) const
{
    if (!IsLive(Phase) && !bPlaybackOn)
    {
        return nullptr;
    }
    const uint8_t OnlyWeapon = GetSetupOnlyWeapon();
    ARBLEnemy* Best = nullptr;
    double BestDistance = 0.0;
    for (const TWeakObjectPtr<ARBLEnemy>& Weak : Enemies)
    {
        ARBLEnemy* Enemy = Weak.Get();
        if (!Enemy || !Enemy->IsActiveHostile() || Enemy->bUnarmed || Enemy->WeaponType == ERBLWeapon::None ||
            !RBLWeaponFitsOnly(static_cast<ERBLWeapon>(OnlyWeapon), Enemy->WeaponType))
        {
            continue;
        }
        const FVector W = Enemy->GetWeaponLocation();
        const double M = (W - HandPoint).Size();
        if (M > MaxDistance)
        {
            continue;
        }
        // Close to the hand a few centimetres swing the angle widely, so the cone applies only
        // beyond 28 cm. Distance is measured from HandPoint but the angle from Origin: a gun 40 cm
        // from the hand and 50 degrees off Dir has a cosine of 0.643 and is dropped, while at 20
        // cm it would be kept.
        if (M > GunNearReach)
        {
            const double Cosine = FMath::Clamp(FVector::DotProduct(Dir, (W - Origin).GetSafeNormal()), -1.0, 1.0);
            if (Cosine < GunConeCosine)
            {
                continue;
            }
        }
        // The gun nearest the hand wins, not the one best centred in the cone.
        if (!Best || M < BestDistance)
        {
            Best = Enemy;
            BestDistance = M;
        }
    }
    return Best;
}

ARBLWeaponPickup* ARBLGameMode::TakeEnemyWeapon(ARBLEnemy* Enemy)
{
    if (!Enemy || !IsLive(Phase))
    {
        return nullptr;
    }
    ARBLWeaponPickup* Item = Enemy->Disarm();
    if (!Item)
    {
        return nullptr;
    }
    // Reached only once Disarm has yielded an item, so a failed take leaves no event, hit-stop or
    // sound.
    LogTakeEvent(3, Enemy, FVector::ZeroVector, FVector::ZeroVector, 0);
    if (URBLTimeSubsystem* Time = URBLTimeSubsystem::Get(this))
    {
        Time->HitStop(0.1f, 0.05f);
    }
    PlayUISound(PistolGrabSound, 0.9f);
    return Item;
}

// Strikes everything in reach rather than the nearest thing: neither loop stops at its first hit.
void ARBLGameMode::HandleBodyImpact(AActor* Body, const FVector& Location, const FVector& Direction)
{
    for (const TWeakObjectPtr<ARBLEnemy>& Weak : Enemies)
    {
        ARBLEnemy* Enemy = Weak.Get();
        // Skipping Body keeps a flung enemy from pushing himself.
        if (!Enemy || Enemy == Body || !Enemy->bAlive || Enemy->bCut)
        {
            continue;
        }
        const FVector D = Enemy->GetActorLocation() - Location;
        // An enemy 60 cm off in X and 70 cm in Y gives 3600 + 4900 = 8500, below 9025, and is
        // pushed if the height differs by less than 150 cm.
        if (D.X * D.X + D.Y * D.Y < BodyReachSquared && std::fabs(D.Z) < BodyReachUp)
        {
            Enemy->PushBody(Direction);
            RBLPlaySoundAtLocationRecorded(this, PunchSound, Location, 1.f, 0.75f);
        }
    }
    for (const TWeakObjectPtr<ARBLSceneActor>& Weak : SceneActors)
    {
        ARBLSceneActor* Actor = Weak.Get();
        if (!Actor || Actor->bCut)
        {
            continue;
        }
        if (ARBLBarrel* Barrel = Cast<ARBLBarrel>(Actor))
        {
            if (!Barrel->bExploded && (Barrel->GetActorLocation() - Location).Size() < BarrelReach)
            {
                Barrel->Explode();
            }
        }
        else if (ARBLProp* Prop = Cast<ARBLProp>(Actor))
        {
            // A prop is tested by its box, not its centre, so a long one can be struck anywhere
            // along it. With its edge at X = 100 the grown box reaches 135, and an impact at X =
            // 130 counts if Y and Z are inside as well.
            const FBox Bounds = Prop->GetEditBounds().ExpandBy(PropMargin);
            if (Prop->bBreakable && !Prop->bBroken && Bounds.IsValid() && Location.X > Bounds.Min.X &&
                Location.X < Bounds.Max.X && Location.Y > Bounds.Min.Y && Location.Y < Bounds.Max.Y &&
                Location.Z > Bounds.Min.Z && Location.Z < Bounds.Max.Z)
            {
                Prop->Break(Location, Direction);
            }
        }
    }
}
