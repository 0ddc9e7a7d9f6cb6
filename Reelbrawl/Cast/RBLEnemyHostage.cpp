// ARBLEnemy: a gunman seizing a bystander as a human shield (the taker's side and the hostage's),
// and the dodge roll of a shot gunman.
#include "Cast/RBLBlendAnimInstance.h"
#include "Cast/RBLEnemy.h"
#include "Cast/RBLEnemyRules.h"
#include "Cast/RBLReactionMesh.h"
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLStatics.h"

#include "Player/RBLPlayerPawn.h"

#include "Anim/AnimSequence.h"

#include "Render/ParticleSystemComponent.h"

#include "World/ActorIterator.h"
#include "World/CapsuleComponent.h"
#include "World/World.h"

#include "Core/CommandLine.h"
#include "Core/Parse.h"

#include <cmath>

namespace
{
const FVector Up(0.0, 0.0, 1.0);

// Radius and half height of the capsule poses: standing, held, cowering.
constexpr float PoseRadius[3] = {38.f, 22.f, 38.f};
// Indexed by the pose number that SetCapsulePose takes. At scale 1 the centre sits 92 above the
// floor standing, 82 held and 75 cowering, so a pose change has to move the actor too.
constexpr float PoseHalfHeight[3] = {92.f, 82.f, 75.f};

bool NoHumanShields()
{
    // The command line is read on the first call and the answer kept for the rest of the run.
    static const bool bOn = FParse::Param(FCommandLine::Get(), "RBLNoHumanShields");
    return bOn;
}

double FlatDistSq(const FVector& A, const FVector& B)
{
    // Height is left out and no root is taken, so limits compared with the result are squares: 64
    // stands for 8 cm, 9801 for 99 cm and 52900 for 230 cm.
    const double X = A.X - B.X;
    const double Y = A.Y - B.Y;
    return X * X + Y * Y;
}

// The floor under Point: a trace down by Depth that hits no more than 12 cm below FeetZ.
bool HasFloor(const UWorld& World, const FVector& Point, double Depth, double FeetZ,
              const FCollisionQueryParams& Params)
{
    FHitResult Hit;
    // Callers pass a depth of half height plus 25, so the ray from the capsule centre reaches 25
    // cm under the feet. A floor 20 cm down is hit but refused as a drop.
    return World.LineTraceSingleByChannel(Hit, Point, Point - Up * Depth, ECC_Visibility, Params) &&
           Hit.ImpactPoint.Z >= FeetZ - 12.0;
}
} // namespace

// ---------------------------------------------------------------------------------------------------
// The taker

bool ARBLEnemy::TryTakeHumanShield()
{
    // These traits rule him out for good: bShieldDone stops UpdateShieldTaking from asking again
    // until ResetShieldState clears it.
    if (NoHumanShields() || bBoss || bArmored || bCivilian || bVIP || bSeated || bPassive || bCloseCombat ||
        bTurncoat || WeaponType == ERBLWeapon::None || WeaponType == ERBLWeapon::Sniper || !RBLNearlyZero(StuntFall) ||
        !ShieldHoldAnim || !HostageHeldAnim)
    {
        bShieldDone = true;
        return false;
    }
    ARBLGameMode* GameMode = GetGameMode();
    UWorld* World = GetWorld();
    // These states can pass, so he is refused without setting bShieldDone and the next check may
    // succeed.
    if (!GameMode || !World || !bAlive || bCut || bWaitingToEnter || bMoving || bOutOfFight || HoldingHand.IsValid() ||
        CurrentGrabMove != ERBLGrabMove::None || RecoverTime > 0.f || KnockdownTime >= 0.f || RollTime >= 0.f ||
        bUnarmed || CurrentTarget.IsValid())
    {
        return false;
    }
    const FVector P = GetActorLocation();
    const FVector T = GameMode->GetLeadTargetPoint();
    const double HalfHeight = Capsule->GetScaledCapsuleHalfHeight();
    ARBLEnemy* Best = nullptr;
    FVector BestStand = FVector::ZeroVector;
    // Starts at 230 cm squared and shrinks to the distance of each accepted bystander, so the loop
    // ends with the nearest one that passes every test.
    double BestDistSq = 52900.0;
    for (TActorIterator<ARBLEnemy> It(World); It; ++It)
    {
        ARBLEnemy* C = *It;
        if (C == this || !C->bCivilian || !C->bAlive || C->bCut || C->IsHidden() || !C->bInPlay ||
            C->SetupIndex != SetupIndex || C->bSeated || C->bWaitingToEnter || C->bRagdoll ||
            C->HoldingHand.IsValid() || C->CurrentGrabMove != ERBLGrabMove::None || C->HostageTaker.IsValid() ||
            C->FreedTime >= 0.f)
        {
            continue;
        }
        const FVector L = C->GetActorLocation();
        const double DistSq = FlatDistSq(L, P);
        // A bystander more than 12 cm higher or lower is on another level, and the walk to him is
        // not considered.
        if (DistSq >= BestDistSq || std::fabs(L.Z - P.Z) > 12.0)
        {
            continue;
        }
        // From the bystander towards the lead. With no horizontal direction there is no "behind
        // him" to stand in, so he is skipped.
        const FVector D = RBLHorizontalUnit(T - L);
        if (RBLNearlyZero(D))
        {
            continue;
        }
        // The reverse of the offset in PlaceHostage: once the taker stands here facing along D,
        // the hostage's held place is where he already is. With the bystander at (100, 0) and D =
        // (1, 0), the taker goes to (62, 16).
        FVector Stand = L - D * 38.0 + FVector(-D.Y, D.X, 0.0) * 16.0;
        Stand.Z = P.Z;
        FCollisionQueryParams Params(FName("RBLShieldWay"), false, this);
        Params.AddIgnoredActor(C);
        // Within 8 cm of the spot there is no walk to test. Otherwise a 30 cm sphere, raised 10 cm
        // off the capsule centre, must reach it without touching anything but the two men.
        if (FlatDistSq(Stand, P) > 64.0)
        {
            FHitResult Hit;
            if (World->SweepSingleByChannel(Hit, P + Up * 10.0, Stand + Up * 10.0, FQuat::Identity, ECC_Visibility,
                                            FCollisionShape::MakeSphere(30.f), Params))
            {
                continue;
            }
        }
        if (!HasFloor(*World, Stand, HalfHeight + 25.0, P.Z - HalfHeight, Params))
        {
            continue;
        }
        Best = C;
        BestStand = Stand;
        BestDistSq = DistSq;
    }
    // bShieldDone stays false here, so the search is repeated as bystanders and gunman move about.
    if (!Best)
    {
        return false;
    }
    // The link is held on both sides. The bystander's half keeps other gunmen from choosing him,
    // and UpdateHumanShield ends everything as soon as it no longer names this taker.
    ShieldHostage = Best;
    Best->HostageTaker = this;
    // ShieldState runs 0 none, 1 walking to the hostage, 2 seizing him, 3 holding him. Queued
    // shots and muzzle flash are dropped because he stops shooting to walk.
    ShieldState = 1;
    ShieldStateTime = 0.f;
    ReturnShotsQueued = 0;
    MuzzleFX->Deactivate();
    MoveTo(BestStand, 300.f);
    return true;
}

// Returns true when a walk has begun or the seizing is under way, and false when he has nothing to
// do for the shield, which includes the finished hold of state 3.
bool ARBLEnemy::UpdateShieldTaking(float DeltaSeconds)
{
    const ARBLGameMode* GameMode = GetGameMode();
    switch (ShieldState)
    {
    case 0:
        if (!bShieldDone && GameMode && GameMode->bActionStarted)
        {
            // The timer is 0 after a reset, so the first search comes on the first call after the
            // action starts, then one every quarter of a second.
            ShieldCheckTimer -= DeltaSeconds;
            if (ShieldCheckTimer <= 0.f)
            {
                ShieldCheckTimer = 0.25f;
                return TryTakeHumanShield();
            }
        }
        return false;
    case 1:
    {
        ARBLEnemy* Hostage = ShieldHostage.Get();
        // State 1 is settled in one call: seize or give up. It must therefore be called only once
        // the walk is over. The planned spot is about 41 cm from the hostage, so the 99 cm limit
        // leaves him room to have shifted.
        if (Hostage && FlatDistSq(Hostage->GetActorLocation(), GetActorLocation()) <= 9801.0)
        {
            ShieldState = 2;
            ShieldStateTime = 0.f;
            Hostage->HostageTaker = this;
            // From here UpdateHostage does nothing but watch for a lost taker. His walk and
            // stagger are cancelled, since PlaceHostage now decides where he is.
            Hostage->bHeldHostage = true;
            Hostage->FreedTime = -1.f;
            Hostage->bMoving = false;
            Hostage->bFollowingPath = false;
            Hostage->MovePath.clear();
            Hostage->StaggerTime = 0.f;
            Hostage->SetCapsulePose(1);
            // With a grab clip the hostage's reaction waits until 0.45 s into the grab, in state
            // 2; without one it starts now.
            if (!ShieldGrabAnim)
            {
                if (Hostage->HostageSeizedAnim)
                {
                    Hostage->PlayAnim(Hostage->HostageSeizedAnim, false, 0.12f);
                }
                else
                {
                    Hostage->PlayAnim(Hostage->HostageHeldAnim, true, 0.3f);
                }
            }
            if (ShieldGrabAnim)
            {
                PlayAnim(ShieldGrabAnim, false, 0.12f);
            }
            else
            {
                PlayAnim(ShieldHoldAnim, true, 0.45f);
            }
            return true;
        }
        EndHumanShield();
        return false;
    }
    case 2:
    {
        const float Before = ShieldStateTime;
        ShieldStateTime += DeltaSeconds;
        ARBLEnemy* Hostage = ShieldHostage.Get();
        // Comparing the clock before and after the step fires this once, in the frame that passes
        // 0.45 s, however long that frame is.
        if (ShieldGrabAnim && Hostage && Before < 0.45f && ShieldStateTime >= 0.45f)
        {
            if (Hostage->HostageSeizedAnim)
            {
                Hostage->PlayAnim(Hostage->HostageSeizedAnim, false, 0.12f);
            }
            else
            {
                Hostage->PlayAnim(Hostage->HostageHeldAnim, true, 0.12f);
            }
        }
        if (GameMode)
        {
            // The hostage's place is worked out from the taker's yaw, so turning to the lead also
            // swings the hostage in between.
            const FVector ToLead = GameMode->GetLeadTargetPoint() - GetActorLocation();
            TurnToward(FRotator(0.0, ToLead.Rotation().Yaw, 0.0), 300.f, DeltaSeconds);
        }
        const float GrabLength = ShieldGrabAnim ? ShieldGrabAnim->GetPlayLength() : 0.45f;
        if (ShieldStateTime < GrabLength)
        {
            return true;
        }
        // The hold begins and he is handed back to shooting with a full burst. The larger value is
        // kept for the timer: 0.2 becomes 0.5, while 0.8 stays.
        ShieldState = 3;
        PlayLoopAnim(ShieldHoldAnim);
        if (Hostage)
        {
            Hostage->PlayLoopAnim(Hostage->HostageHeldAnim);
        }
        bEngaged = true;
        ShotsLeftInBurst = ShotsPerBurst;
        FireTimer = std::max(FireTimer, 0.5f);
        return true;
    }
    default:
        return false;
    }
}

// Tests both men before it places the hostage, so a death, cut, grab or knockdown on either side
// breaks the hold first. During the walk of state 1 the tests still apply but nobody is placed.
void ARBLEnemy::UpdateHumanShield(float DeltaSeconds)
{
    if (ShieldState == 0)
    {
        return;
    }
    ARBLEnemy* Hostage = ShieldHostage.Get();
    // The hostage must still name this taker. A stun ends the hold only while its recovery time is
    // running.
    const bool bEnd = !Hostage || Hostage->HostageTaker.Get() != this || !Hostage->bAlive || Hostage->bRagdoll ||
                      Hostage->bCut || Hostage->HoldingHand.IsValid() ||
                      Hostage->CurrentGrabMove != ERBLGrabMove::None || !bAlive || KnockdownTime >= 0.f || bRagdoll ||
                      bCut || bOutOfFight || HoldingHand.IsValid() || CurrentGrabMove != ERBLGrabMove::None ||
                      bUnarmed || RollTime >= 0.f || (bStunned && RecoverTime > 0.f);
    if (bEnd)
    {
        EndHumanShield();
        return;
    }
    if (ShieldState == 2)
    {
        PlaceHostage(DeltaSeconds);
    }
    else if (ShieldState == 3)
    {
        // A negative time asks PlaceHostage to put him exactly in place; while seizing, the real
        // frame time lets him be drawn in gradually.
        PlaceHostage(-1.f);
    }
}

void ARBLEnemy::PlaceHostage(float DeltaSeconds)
{
    ARBLEnemy* Hostage = ShieldHostage.Get();
    if (!Hostage)
    {
        return;
    }
    // Yaw is turned from degrees to radians to give the taker's forward F and right R. The hostage
    // stands 38 cm in front and 16 cm to the left, which leaves the taker's right side uncovered.
    const double Yaw = GetActorRotation().Yaw * FMath::PI / 180.0;
    const FVector F(std::cos(Yaw), std::sin(Yaw), 0.0);
    const FVector R(-std::sin(Yaw), std::cos(Yaw), 0.0);
    FVector Target = GetActorLocation() + F * 38.0 - R * 16.0;
    // Puts both men's feet at one height although their capsules differ: with the taker's centre
    // at 92 and half height 92, a held hostage of half height 82 gets his centre at 82.
    Target.Z =
        GetActorLocation().Z - Capsule->GetScaledCapsuleHalfHeight() + Hostage->Capsule->GetScaledCapsuleHalfHeight();
    const FRotator TargetRotation(0.0, GetActorRotation().Yaw, 0.0);
    if (DeltaSeconds < 0.f)
    {
        Hostage->SetActorLocationAndRotation(Target, TargetRotation);
        return;
    }
    const FRotator Turned = RBLTurnToward(Hostage->GetActorRotation(), TargetRotation, 620.f * DeltaSeconds);
    const FVector Delta = Target - Hostage->GetActorLocation();
    const double Length = Delta.Size();
    // At most 260 cm a second, and never past the target: a 0.05 s frame moves him up to 13 cm.
    // The length test below avoids dividing by zero when he is already there.
    const double Step = std::min(Length, 260.0 * DeltaSeconds);
    const FVector Moved = Length > 0.0 ? Hostage->GetActorLocation() + Delta / Length * Step : Target;
    Hostage->SetActorLocationAndRotation(Moved, Turned);
}

void ARBLEnemy::EndHumanShield()
{
    // The state and hostage are copied before the fields are cleared, because both are still
    // needed below. bShieldDone makes this his last attempt until a reset.
    const int32_t State = ShieldState;
    ARBLEnemy* Hostage = ShieldHostage.Get();
    bShieldDone = true;
    ShieldState = 0;
    ShieldStateTime = 0.f;
    ShieldHostage.Reset();
    // A hostage who no longer names this man is left alone.
    if (Hostage && Hostage->HostageTaker.Get() == this)
    {
        const bool bWasHeld = Hostage->bHeldHostage;
        Hostage->HostageTaker.Reset();
        Hostage->bHeldHostage = false;
        // A bystander who was only being walked to just loses the link. One who was held stands up
        // again: by capsule alone if he is dead, cut or grabbed, otherwise through FreeHostage,
        // sent the way the taker faces.
        if (bWasHeld && !Hostage->bRagdoll)
        {
            if (!Hostage->bAlive || Hostage->bCut || Hostage->HoldingHand.IsValid() ||
                Hostage->CurrentGrabMove != ERBLGrabMove::None)
            {
                Hostage->SetCapsulePose(0);
            }
            else
            {
                Hostage->FreeHostage(RBLHorizontalUnit(GetActorForwardVector()));
            }
        }
    }
    // The pose loop starts only when nothing else governs his body. Without this a shield broken
    // by a death, knockdown, grab or roll would overwrite that animation.
    if (bAlive && !bRagdoll && !bCut && !bOutOfFight && !HoldingHand.IsValid() &&
        CurrentGrabMove == ERBLGrabMove::None && KnockdownTime < 0.f && RollTime < 0.f &&
        !(bStunned && RecoverTime > 0.f))
    {
        // Only state 1 has a walk in progress; left alone, he would carry on to a spot he no
        // longer needs.
        if (State == 1)
        {
            bMoving = false;
            bFollowingPath = false;
            MovePath.clear();
        }
        PlayPoseLoop();
    }
}

// ---------------------------------------------------------------------------------------------------
// The hostage

void ARBLEnemy::FreeHostage(const FVector& Away)
{
    // Reached from EndHumanShield, or from UpdateHostage when the taker has vanished. Setting
    // FreedTime to 0 starts the clock on which UpdateHostage runs the step and the cower.
    bHeldHostage = false;
    HostageTaker.Reset();
    FreedTime = 0.f;
    FreedDistance = 0.f;
    FreedWay = FVector::ZeroVector;
    // The standing capsule comes back before the tests below, which measure the floor from its
    // half height.
    SetCapsulePose(0);
    const FVector A = RBLHorizontalUnit(Away);
    UWorld* World = GetWorld();
    if (World && !RBLNearlyZero(A))
    {
        FCollisionQueryParams Params(FName("RBLFreedWay"), false, this);
        if (const ARBLGameMode* GameMode = GetGameMode())
        {
            GameMode->ForEachEnemy(Params);
        }
        const FVector L = GetActorLocation();
        const double HalfHeight = Capsule->GetScaledCapsuleHalfHeight();
        FHitResult Hit;
        // The way must be clear for 70 cm, but floor is looked for only 15 cm ahead. If either
        // test fails, FreedWay stays zero and he cowers on the spot.
        const bool bBlocked = World->SweepSingleByChannel(Hit, L + Up * 10.0, L + Up * 10.0 + A * 70.0, FQuat::Identity,
                                                          ECC_Visibility, FCollisionShape::MakeSphere(30.f), Params);
        if (!bBlocked && HasFloor(*World, L + A * 15.0, HalfHeight + 25.0, L.Z - HalfHeight, Params))
        {
            FreedWay = A;
        }
    }
    if (HostageFreedAnim)
    {
        PlayAnim(HostageFreedAnim, false, 0.15f);
    }
    else
    {
        PlayAnim(HostageCowerAnim, false, 0.15f);
    }
}

void ARBLEnemy::UpdateHostage(float DeltaSeconds)
{
    if (bHeldHostage)
    {
        // Covers a taker who is gone without having called EndHumanShield. PlaceHostage kept both
        // men facing the same way, so the hostage's own forward serves as the direction.
        if (!HostageTaker.IsValid())
        {
            FreeHostage(RBLHorizontalUnit(GetActorForwardVector()));
        }
        return;
    }
    // Negative means he has not been freed, so there is no clock to run.
    if (FreedTime < 0.f)
    {
        return;
    }
    const float Before = FreedTime;
    FreedTime += DeltaSeconds;
    if (!RBLNearlyZero(FreedWay) && FreedDistance < 15.f)
    {
        // The first 0.6 s are mapped onto 0 to 10 for RBLFreedStep, so 0.3 s gives 5. X is the
        // whole distance so far and only the difference is moved. FreedDistance advances even if
        // the sweep stops him, so lost ground is not made up.
        const float X = RBLFreedStep(std::clamp(FreedTime / 0.6f, 0.f, 1.f) * 10.f);
        SetActorLocation(GetActorLocation() + FreedWay * (X - FreedDistance), true);
        FreedDistance = X;
    }
    // The capsule drops to the cowering size once, in the frame that passes 0.45 s.
    if (Before < 0.45f && FreedTime >= 0.45f)
    {
        SetCapsulePose(2);
    }
    if (HostageFreedAnim)
    {
        const float Length = HostageFreedAnim->GetPlayLength();
        // Runs once, when the freeing clip has played out, and leaves him in the looping cower.
        if (Before < Length && FreedTime >= Length)
        {
            PlayAnim(HostageCowerAnim, true, 0.3f);
        }
    }
}

void ARBLEnemy::SetCapsulePose(int32_t Pose)
{
    // A pose already taken or outside 0 to 2 changes nothing, so callers may ask for it
    // repeatedly.
    if (Pose == CapsulePose || Pose < 0 || Pose > 2)
    {
        return;
    }
    // Must be read before the resize, since the shift below is the difference between the two
    // heights. Going from 92 to 75 lowers the centre by 17 and the feet stay on the floor.
    const float OldHalf = Capsule->GetUnscaledCapsuleHalfHeight();
    CapsulePose = Pose;
    Capsule->SetCapsuleSize(PoseRadius[Pose], PoseHalfHeight[Pose]);
    AddActorWorldOffset(FVector(0.0, 0.0, PoseHalfHeight[Pose] - OldHalf));
    // The body hangs half a height below the centre so that its origin stays at the feet. A
    // ragdoll's body is left where it is.
    if (!bRagdoll)
    {
        Body->SetRelativeLocation(FVector(0.0, 0.0, -PoseHalfHeight[Pose]));
    }
}

void ARBLEnemy::ResetShieldState()
{
    // Clears his part as taker and as hostage alike. With bShieldDone off again,
    // UpdateShieldTaking can look for a new hostage.
    ShieldHostage.Reset();
    HostageTaker.Reset();
    ShieldState = 0;
    ShieldStateTime = 0.f;
    ShieldCheckTimer = 0.f;
    bShieldDone = false;
    bHeldHostage = false;
    FreedTime = -1.f;
    FreedWay = FVector::ZeroVector;
    FreedDistance = 0.f;
    SetCapsulePose(0);
}

// ---------------------------------------------------------------------------------------------------
// The dodge roll

bool ARBLEnemy::TryDodgeRoll()
{
    const ARBLGameMode* GameMode = GetGameMode();
    if (bRollDecided || RollTime >= 0.f || !GameMode)
    {
        return false;
    }
    if (!IsLivePhase(*GameMode) || !GameMode->bActionStarted || GameMode->TakeEndKind != 0)
    {
        return false;
    }
    if (!bAlive || bCut || bWaitingToEnter || bMoving || bOutOfFight || HoldingHand.IsValid() ||
        CurrentGrabMove != ERBLGrabMove::None || RecoverTime > 0.f || bBoss || bArmored || bCivilian || bVIP ||
        bSeated || bPassive || bCloseCombat || bUnarmed || WeaponType == ERBLWeapon::Sniper ||
        WeaponType == ERBLWeapon::None || !RBLNearlyZero(StuntFall) || !RollAnims[0] || !RollAnims[1] ||
        ShieldState != 0)
    {
        return false;
    }
    // Set only after every test above, so a refusal there keeps the chance for later. From here it
    // is spent, even if the even draw goes against him or both sides are blocked.
    bRollDecided = true;
    if (Random.GetFraction() >= 0.5f)
    {
        return false;
    }
    // A random side is tried first and the opposite one if it has no landing, so he stays put only
    // when both fail.
    const float Side = Random.GetFraction() >= 0.5f ? 1.f : -1.f;
    FVector Landing;
    float Chosen = Side;
    if (!FindRollTarget(Side, Landing))
    {
        Chosen = -Side;
        if (!FindRollTarget(-Side, Landing))
        {
            return false;
        }
    }
    // Positive is his right and uses clip 1; negative is his left and uses clip 0.
    UAnimSequence* Anim = RollAnims[Chosen > 0.f ? 1 : 0];
    RollFrom = GetActorLocation();
    RollTo = Landing;
    // The move takes exactly as long as the clip, so he arrives as the animation ends. RollTime at
    // 0 marks the roll as running.
    RollDuration = Anim->GetPlayLength();
    RollTime = 0.f;
    StaggerTime = 0.f;
    ReturnShotsQueued = 0;
    MuzzleFX->Deactivate();
    PlayAnim(Anim, false, 0.1f);
    return true;
}

bool ARBLEnemy::FindRollTarget(float Side, FVector& OutPoint)
{
    UWorld* World = GetWorld();
    const ARBLGameMode* GameMode = GetGameMode();
    if (!World || !GameMode)
    {
        return false;
    }
    const FVector A = RBLHorizontalUnit(GetActorRightVector()) * Side;
    const FVector L = GetActorLocation();
    const double HalfHeight = Capsule->GetScaledCapsuleHalfHeight();
    const double FeetZ = L.Z - HalfHeight;
    // The way ignores only the roller, so other people can block it. The sight line also leaves
    // out the player's pawn.
    FCollisionQueryParams Way(FName("RBLRollWay"), false, this);
    FCollisionQueryParams Sight(FName("RBLRollSight"), false, this);
    GameMode->ForEachEnemy(Sight);
    Sight.AddIgnoredActor(RBLGetPlayerPawn(this));
    // Longest roll first; the first distance that passes all three tests is taken.
    for (const double H : {300.0, 230.0, 170.0})
    {
        const FVector Q = L + A * H;
        FHitResult Hit;
        // The 38 cm sphere goes 25 cm beyond the landing, so a 300 cm roll needs its centre line
        // clear for 325 cm.
        if (World->SweepSingleByChannel(Hit, L + Up * 10.0, Q + A * 25.0 + Up * 10.0, FQuat::Identity, ECC_Visibility,
                                        FCollisionShape::MakeSphere(38.f), Way))
        {
            continue;
        }
        // Floor is needed half way and at the landing: at 150 and 300 cm for the longest roll.
        if (!HasFloor(*World, L + A * (0.5 * H), HalfHeight + 25.0, FeetZ, Way) ||
            !HasFloor(*World, Q, HalfHeight + 25.0, FeetZ, Way))
        {
            continue;
        }
        // The lead must have a clear line to a point 30 cm above the landing's centre, so he does
        // not roll out of sight behind cover.
        if (World->LineTraceSingleByChannel(Hit, GameMode->GetLeadTargetPoint(), Q + Up * 30.0, ECC_Visibility, Sight))
        {
            continue;
        }
        OutPoint = Q;
        return true;
    }
    return false;
}

void ARBLEnemy::UpdateDodgeRoll(float DeltaSeconds)
{
    const URBLBlendAnimInstance* Anim = GetBlendInstance();
    // Another clip has taken over his body, so the roll is dropped where he is, without starting
    // the pose loop over that clip.
    if (Anim && Anim->Current != RollAnims[0] && Anim->Current != RollAnims[1])
    {
        RollTime = -1.f;
        return;
    }
    RollTime += DeltaSeconds;
    // A clip of practically no length counts as finished, which avoids dividing by zero.
    const float S = RollDuration <= 0.0001f ? 1.f : RollTime / RollDuration;
    // The place is worked out from the two end points, not added up, so frame length causes no
    // drift. It moves without a sweep, relying on the way FindRollTarget tested beforehand.
    SetActorLocation(RollFrom + (RollTo - RollFrom) * RBLRollProgress(std::clamp(S, 0.f, 1.f) * 10.f));
    if (S >= 1.f)
    {
        RollTime = -1.f;
        PlayPoseLoop();
        // Gives him at least 0.45 s before the next shot and keeps a longer wait if one is
        // running.
        FireTimer = std::max(FireTimer, 0.45f);
    }
}
