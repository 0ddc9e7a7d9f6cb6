// ARBLEnemy: hits of every kind, armour and boss damage, death and the ragdoll, the knockdown of a
// shot gunman and his get-up, the head turn of a punched head, and the body queries.
#include "Cast/RBLBlendAnimInstance.h"
#include "Cast/RBLEnemy.h"
#include "Cast/RBLEnemyRules.h"
#include "Cast/RBLReactionMesh.h"
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLModuleConstants.h"
#include "SceneFlow/RBLTimeSubsystem.h"
#include "SetPieces/RBLProp.h"
#include "SetPieces/RBLSliceDebris.h"

#include "Player/RBLWeaponPickup.h"

#include "Anim/AnimPose.h"
#include "Anim/AnimSequence.h"

#include "Render/ParticleSystemComponent.h"
#include "Render/TextRenderComponent.h"

#include "Physics/PhysicsAsset.h"
#include "World/CapsuleComponent.h"
#include "World/SkeletalMesh.h"
#include "World/StaticMeshComponent.h"
#include "World/World.h"

#include "Core/CommandLine.h"
#include "Core/MathUtil.h"
#include "Core/Parse.h"
#include "Core/StringUtil.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
const FVector Up(0.0, 0.0, 1.0);
const FName NameHead("head");
const FName NameNeck("neck_01");
const FName NameSpine01("spine_01");
const FName NameSpine02("spine_02");
const FName NameSpine03("spine_03");
const FName NamePelvis("pelvis");

// The body's capsules for swept fists: from bone, to bone, reported bone, radius (cm).
struct FSegment
{
    // The same bone in From and To makes the capsule a sphere. Reported is the name that TakePunch
    // later sorts by body part, so its text must keep matching the tests there.
    const char* From;
    const char* To;
    const char* Reported;
    float Radius;
};
// TraceBodySegments walks this in order and keeps the earlier entry on a tie. The head must stay
// first, because its uppercut case returns at once, before the chest can claim the fist.
const FSegment Segments[] = {
    {"head", "head", "head", 10.f},
    {"spine_03", "spine_03", "spine_03", 10.f},
    {"pelvis", "spine_01", "spine_01", 13.f},
    {"upperarm_l", "lowerarm_l", "upperarm_l", 6.f},
    {"lowerarm_l", "hand_l", "lowerarm_l", 6.f},
    {"upperarm_r", "lowerarm_r", "upperarm_r", 6.f},
    {"lowerarm_r", "hand_r", "lowerarm_r", 6.f},
    {"thigh_l", "calf_l", "thigh_l", 8.f},
    {"calf_l", "foot_l", "calf_l", 7.f},
    {"thigh_r", "calf_r", "thigh_r", 8.f},
    {"calf_r", "foot_r", "calf_r", 7.f},
};

// Eases from 0 to 1 with a flat start and end: 0.25 gives about 0.16 and 0.5 gives 0.5. The input
// must already lie in 0 to 1, so callers clamp it.
float SmoothStep(float X)
{
    return X * X * (3.f - 2.f * X);
}

bool Switch(const char* Name)
{
    return FParse::Param(FCommandLine::Get(), Name);
}

// Read once per process, the first time they are needed.
bool KnockdownAnyHit()
{
    static const bool bOn = Switch("RBLKnockdownAnyHit");
    return bOn;
}

bool KnockdownQuick()
{
    static const bool bOn = Switch("RBLKnockdownQuick");
    return bOn;
}

// Velocities set straight on the body are multiplied by this to suit the current physics scale.
// Without the time subsystem the factor is 1.
float PhysicsScaleOf(const UObject* Context)
{
    const URBLTimeSubsystem* Time = URBLTimeSubsystem::Get(Context);
    return Time ? Time->PhysicsScale : 1.f;
}
} // namespace

// ---------------------------------------------------------------------------------------------------
// Bullets, armour and bosses

bool ARBLEnemy::TakeBulletHit(int32_t Damage, const FHitResult& Hit, const FVector& Direction, ARBLEnemy* Shooter)
{
    // A null Shooter stands for a shot that is not an enemy's: only then is the action started and
    // the hit reported. The result tells whether the body took the bullet, which a dead body that
    // is neither carried nor a ragdoll does not.
    ARBLGameMode* GameMode = GetGameMode();
    if (!Shooter && GameMode)
    {
        GameMode->NotifyActionStarted();
    }
    const FName Bone = Hit.BoneName.IsNone() ? FindNearestBone(Hit.ImpactPoint) : Hit.BoneName;
    if (!bAlive)
    {
        // A carried body stops the bullet but gets no push.
        if (bCarried)
        {
            return true;
        }
        if (!bRagdoll)
        {
            return false;
        }
        FVector Push = RBLSafeUnit(Direction) * 35.0;
        // The upward part is removed, so shots from below can't lift a lying body. A level or
        // downward push is kept.
        Push.Z = std::min(Push.Z, 0.0);
        AddBodyImpulse(Push, Bone);
        if (!Shooter && GameMode)
        {
            GameMode->NotifyBodyShot(this);
        }
        return true;
    }
    // Friendly fire can turn enemies on each other: a man with no target yet takes the shooter as
    // his, surely if the shooter is a turncoat, otherwise seven times in ten. The bullet's damage
    // below applies either way.
    if (Shooter && Shooter != this && !bTurncoat && (Shooter->IsActiveHostile() || Shooter->bTurncoat) &&
        !CurrentTarget.IsValid())
    {
        if (Shooter->bTurncoat || Random.GetFraction() < 0.7f)
        {
            CurrentTarget = Shooter;
            bEngaged = true;
            FireTimer = std::min(FireTimer, 0.35f);
            if (GameMode)
            {
                GameMode->NotifyFriendlyFire(Shooter, this);
            }
        }
    }
    if (bArmored)
    {
        return TakeArmoredHit(Damage, Direction, Bone);
    }
    if (bBoss)
    {
        // Height is passed beside the bone, so the boss damage rule can tell a high hit even when
        // the bone name is not the head's.
        const bool bAboveNeck = Hit.ImpactPoint.Z > Body->GetBoneLocation(NameNeck).Z;
        TakeBossDamage(RBLBossBulletDamage(Damage, Bone, bAboveNeck), Direction, Bone);
        return true;
    }
    Health -= Damage;
    if (Health <= 0)
    {
        // The last argument is false for an enemy's bullet, so a bystander killed by one is not
        // reported as hit.
        Die(Direction, 85.f, Bone, false, 0.f, Shooter == nullptr);
        return true;
    }
    // While he is down or getting up a bullet only costs health. A hit clip here would break the
    // ragdoll or the get-up in progress.
    if (KnockdownTime < 0.f)
    {
        if (!HitAnims.empty())
        {
            // The clamp covers a fraction of exactly 1: with three clips 0.5 picks index 1, while
            // 1.0 would give 3 and is held to 2.
            const int32_t Index = std::min(static_cast<int32_t>(Random.GetFraction() * HitAnims.size()),
                                           static_cast<int32_t>(HitAnims.size()) - 1);
            PlayAnim(HitAnims[Index], false, 0.06f);
            StaggerTime = std::min(HitAnims[Index]->GetPlayLength(), 0.45f);
        }
        Body->BuildHitReaction(Bone, Direction, 1.f);
        // The answers are tried in order and the first that works is the only one: fall, roll
        // aside, or shoot back.
        if (!TryKnockdown(Direction, Bone) && !TryDodgeRoll())
        {
            QueueReturnFire();
        }
    }
    if (!Shooter && GameMode)
    {
        GameMode->NotifyEnemyHit(this);
    }
    return true;
}

// Armour brings each melee source down to one point, but no hit costs less than one. The reaction
// is milder than an ordinary one and ends in return fire, with no knockdown or dodge.
bool ARBLEnemy::TakeArmoredHit(int32_t Damage, const FVector& Direction, FName Bone)
{
    if (!bAlive || bCut)
    {
        return false;
    }
    Health -= std::max(Damage, 1);
    if (Health <= 0)
    {
        Die(Direction, 85.f, Bone, false, 0.f, true);
        return true;
    }
    if (ARBLGameMode* GameMode = GetGameMode())
    {
        GameMode->NotifyEnemyHit(this);
        GameMode->NotifyArmorHit(this);
    }
    if (!HitAnims.empty())
    {
        PlayAnim(HitAnims.front(), false, 0.06f);
        // A short fixed stagger, whatever the clip's length.
        StaggerTime = 0.2f;
    }
    Body->BuildHitReaction(Bone, Direction, 0.6f);
    QueueReturnFire();
    return true;
}

// The result is true only when this damage killed the boss. The health bar is refreshed before the
// death test, and Die does the kill report, so NotifyEnemyHit is for survivors.
bool ARBLEnemy::TakeBossDamage(int32_t Damage, const FVector& Direction, FName Bone)
{
    Health -= Damage;
    UpdateBossBar();
    if (Health <= 0)
    {
        BossBar->SetHiddenInGame(true, true);
        Die(Direction, 160.f, Bone, false, 0.f, true);
        return true;
    }
    ARBLGameMode* GameMode = GetGameMode();
    if (GameMode)
    {
        GameMode->NotifyEnemyHit(this);
    }
    const int32_t Phase = RBLBossPhaseFor(Health, MaxHealth);
    // Phases only move forward. One heavy hit may skip a phase, and then just the phase reached is
    // announced and acted on.
    if (Phase > BossPhase)
    {
        BossPhase = Phase;
        if (GameMode)
        {
            GameMode->SetBossCall(Phase);
        }
        // Spots are offsets from his home position and phase 1 uses entry 0. A phase without an
        // entry leaves him where he is.
        if (Phase - 1 < static_cast<int32_t>(BossSpots.size()))
        {
            MoveTo(HomeTransform.GetLocation() + BossSpots[Phase - 1], 520.f);
        }
        FireTimer = std::min(FireTimer, 0.6f);
    }
    return false;
}

// Answers a hit with a quick shot or two, but only from a gunman already in a running fight. The
// early returns keep melee fighters, bystanders and disarmed men from queueing shots.
void ARBLEnemy::QueueReturnFire()
{
    const ARBLGameMode* GameMode = GetGameMode();
    if (!GameMode || !GameMode->bActionStarted || !bAlive || bWaitingToEnter || bCloseCombat || bPassive || bCivilian ||
        bUnarmed || WeaponType == ERBLWeapon::None)
    {
        return;
    }
    if (Random.GetFraction() >= 0.65f)
    {
        return;
    }
    // After the 65 percent gate, about 42 in 100 hits queue one shot and 23 queue two; a sniper
    // gets one at most.
    const int32_t Count = WeaponType == ERBLWeapon::Sniper ? 1 : (Random.GetFraction() < 0.35f ? 2 : 1);
    // Hits in quick succession don't pile up: one waiting shot plus two new ones still makes two.
    // The delay is then drawn again, between 0.05 and 0.16 s.
    ReturnShotsQueued = std::min(ReturnShotsQueued + Count, 2);
    ReturnShotTimer = 0.05f + 0.11f * Random.GetFraction();
}

// ---------------------------------------------------------------------------------------------------
// Blades, blunt weapons, fists, tasers, blasts

bool ARBLEnemy::TakeMeleeHit(ERBLWeapon Kind, const FVector& Point, const FVector& Velocity, const FVector& BladeAxis)
{
    // Sorts a weapon blow by kind: a katana cuts, a bat or bottle goes through the punch rules,
    // and the others stab, which kills anyone without armour or boss health.
    if (bCut)
    {
        return false;
    }
    const FVector D = RBLSafeUnit(Velocity);
    if (Kind == ERBLWeapon::Katana)
    {
        // The cut plane holds both the blade and its path, so its normal is their cross product. A
        // blade moving along its own length gives no plane, and a level cut is used.
        FVector Normal = RBLSafeUnit(FVector::CrossProduct(RBLSafeUnit(BladeAxis), D));
        if (RBLNearlyZero(Normal))
        {
            Normal = Up;
        }
        return TakeBladeCut(Point, Normal, Velocity);
    }
    if (bAlive && (Kind == ERBLWeapon::Bat || Kind == ERBLWeapon::Bottle))
    {
        // The swing counts 1.4 times its speed, but only the bat is heavy, which matters for the
        // arm and belly results in TakePunch.
        return TakePunch(Point, Velocity * 1.4, Kind == ERBLWeapon::Bat, FName());
    }
    if (bAlive)
    {
        if (ARBLGameMode* GameMode = GetGameMode())
        {
            GameMode->NotifyActionStarted();
        }
        const FName Bone = FindNearestBone(Point);
        if (bBoss)
        {
            TakeBossDamage(Kind == ERBLWeapon::Spear ? 4 : 2, D, Bone);
        }
        else if (bArmored)
        {
            return TakeArmoredHit(1, D, Bone);
        }
        else
        {
            Die(D, Kind == ERBLWeapon::Spear ? 190.f : 130.f, Bone, false, 0.f, true);
        }
        return true;
    }
    if (bRagdoll)
    {
        FVector Push = D * 75.0;
        // As with bullets, a dead body can be shoved sideways or down but not thrown up.
        Push.Z = std::min(Push.Z, 0.0);
        AddBodyImpulse(Push, FindNearestBone(Point));
    }
    // For a dead body the blow counts only if there is a ragdoll to push.
    return bRagdoll;
}

// Armour and a healthy boss are dealt with first, since slicing would end them at once. Whoever is
// left is cut in two, or simply dies if the mesh can't be cut.
bool ARBLEnemy::TakeBladeCut(const FVector& Point, const FVector& PlaneNormal, const FVector& Velocity)
{
    if (bCut || bSliced)
    {
        return false;
    }
    if (ARBLGameMode* GameMode = GetGameMode())
    {
        GameMode->NotifyActionStarted();
    }
    if (bAlive && bArmored)
    {
        return TakeArmoredHit(1, RBLSafeUnit(Velocity), FindNearestBone(Point));
    }
    // A boss with 5 health loses 4 and stands; with 4 or less he falls through to the cut below.
    if (bAlive && bBoss && Health > 4)
    {
        TakeBossDamage(4, Velocity, FindNearestBone(Point));
        return true;
    }
    // The pieces are made from the body as it is posed now, before Die turns it into a ragdoll and
    // before it is hidden.
    if (ARBLSliceDebris::SpawnFromSkinnedMesh(Body, Point, PlaneNormal, Velocity, FleshMaterial))
    {
        if (bAlive)
        {
            // Die still runs for its bookkeeping: the weapon drops and the kill is reported. Its
            // strength is zero because the pieces, not this body, will be seen.
            Die(Velocity, 0.f, NameSpine03, false, 0.f, true);
        }
        // Die puts a held man back in the hand as a carried body, so the hold is released after
        // it. Otherwise the hand would keep a hidden body.
        ClearHold();
        bCarried = false;
        StopRagdoll();
        Body->SetVisibility(false, true);
        Body->SetCollisionEnabled(ECollisionEnabled::NoCollision);
        bSliced = true;
    }
    else if (bAlive)
    {
        Die(Velocity, 100.f, FindNearestBone(Point), false, 0.f, true);
    }
    else
    {
        return false; // a body that would not cut took nothing
    }
    return true;
}

// The bone struck and the direction decide the outcome. Boss and armour take flat damage first;
// then head, leg and remaining hits kill, while arm and belly hits can leave him standing.
bool ARBLEnemy::TakePunch(const FVector& Point, const FVector& Velocity, bool bHeavy, FName InBone)
{
    if (!bAlive || bCut)
    {
        return false;
    }
    ARBLGameMode* GameMode = GetGameMode();
    if (GameMode)
    {
        GameMode->NotifyActionStarted();
    }
    if (bBoss)
    {
        TakeBossDamage(2, Velocity, FindNearestBone(Point));
        return true;
    }
    if (bArmored)
    {
        return TakeArmoredHit(1, RBLSafeUnit(Velocity), FindNearestBone(Point));
    }
    // A bone given by the caller wins. Otherwise the nearest one to the contact point is used.
    const FName Bone = InBone.IsNone() ? FindNearestBone(Point) : InBone;
    const std::string BoneText = Bone.ToString();
    const float Strength = RBLPunchStrength(Velocity, bHeavy);
    const float R = PhysicsScaleOf(this);
    const FVector D = RBLSafeUnit(Velocity);
    // The level direction from the lead to the chest, so that pushes along it send the body away
    // from him.
    const FVector A = GameMode ? RBLHorizontalUnit(Body->GetBoneLocation(NameSpine03) - GameMode->GetLeadTargetPoint())
                               : -GetActorForwardVector();
    const FVector Right = GetActorRightVector();
    const FVector Dh = RBLHorizontalUnit(D);
    // Strips any pull towards the lead and adds a push away. With A (1, 0, 0) and D (-0.6, 0.8, 0)
    // the sum is (0.45, 0.8, 0), so a hooking punch never drags the body onto him.
    const FVector S = RBLSafeUnit(Dh - A * std::min(FVector::DotProduct(D, A), 0.0) + A * 0.45);
    // Height counts as a head hit only when no bone was given, so a known arm bone raised to head
    // level stays an arm.
    const bool bHeadHit = Bone == NameHead || (InBone.IsNone() && Point.Z > Body->GetBoneLocation(NameNeck).Z - 4.0);
    if (GameMode && !bHeavy)
    {
        GameMode->NotifyTrainerStrike(RBLStrikeKind(bHeadHit, D, Right, Bone), this);
    }
    // Must be read before Die, which clears the alive and stunned flags that IsDoubledOver looks
    // at.
    const bool bOpening = IsDoubledOver();
    // Tested before the hook, so a punch that is both rising and sideways is an uppercut.
    if (bHeadHit && D.Z > 0.45)
    {
        // Uppercut: the head flies up and back.
        Die(A, 0.f, NameSpine03, true, 0.f, true);
        // Die has just set a twitch of 0.22 s. It is cancelled here because this branch sets the
        // motion of the whole body itself.
        TwitchTime = 0.f;
        // A man caught bent over flies about twice as far: the factor is 0.95 instead of 0.45.
        const double K = bOpening ? 0.95 : 0.45;
        Body->SetAllPhysicsLinearVelocity((A * Strength * K + Up * 220.0) * R);
        Body->SetAllPhysicsAngularVelocityInRadians(FVector::CrossProduct(Up, A) * 1.2 * R);
        AddBodyImpulse(A * 60.0 + Up * 20.0, NameHead);
        StartHeadTilt();
    }
    else if (bHeadHit && std::fabs(FVector::DotProduct(Right, D)) > 0.5)
    {
        // Hook: the body spins round the pelvis.
        const FVector H = RBLSafeUnit(Dh - A * std::min(FVector::DotProduct(Dh, A), 0.0));
        const FVector F = GetActorForwardVector();
        // The sign of this cross product tells to which side of his facing the blow goes: facing
        // (1, 0) and hit (0, 1) gives 1, the reverse gives -1, and so the spin follows the punch.
        const double Cross = F.X * H.Y - F.Y * H.X;
        const double Side = Cross > 0.0 ? 1.0 : (Cross < 0.0 ? -1.0 : 0.0);
        Die(H, 0.f, NameSpine03, true, 0.f, true);
        TwitchTime = 0.f;
        const FVector W = FVector::CrossProduct(Up, H) * 0.8 + Up * 1.8 * Side;
        const FVector V0 = H * Strength * 1.45 + A * 45.0;
        const FVector Pelvis = Body->GetBoneLocation(NamePelvis);
        if (const UPhysicsAsset* Asset = Body->GetPhysicsAsset())
        {
            // Each body gets the common velocity plus the spin times its distance from the pelvis,
            // so the limbs set off as one turning figure. Giving all the same velocity would lose
            // the swing of head and feet.
            for (const FPhysicsAssetBody& B : Asset->Bodies)
            {
                if (Body->IsSimulatingPhysics(B.BoneName))
                {
                    const FVector Offset = Body->GetBoneLocation(B.BoneName) - Pelvis;
                    Body->SetPhysicsLinearVelocity((V0 + FVector::CrossProduct(W, Offset)) * R, false, B.BoneName);
                }
            }
        }
        Body->SetAllPhysicsAngularVelocityInRadians(W * R);
        StartHeadSnap(H);
    }
    else if (bHeadHit)
    {
        Die(S, Strength, NameHead, true, 0.f, true);
        TwitchTime = 0.f;
        Body->SetAllPhysicsLinearVelocity(S * Strength * 0.65 * R);
        Body->SetAllPhysicsAngularVelocityInRadians(FVector::CrossProduct(Up, S) * 1.2 * R);
    }
    else if (FStringUtil::Contains(BoneText, "arm", true))
    {
        const bool bRight = FStringUtil::EndsWith(BoneText, "_r", true);
        // Read before the weapon is flung, because DropWeapon marks him unarmed.
        const bool bWasArmed = bAlive && !bUnarmed;
        if (bRight)
        {
            FlingWeapon(true, FVector::ZeroVector);
        }
        if (GuardAnim && !bRagdoll)
        {
            PlayAnim(GuardAnim, true, 0.2f);
        }
        bStunned = false;
        LimpBone = bRight ? FName("upperarm_r") : FName("upperarm_l");
        Body->SetCollisionEnabled(ECollisionEnabled::QueryAndPhysics);
        // Only the arm from the shoulder down goes limp. The rest of the body stays animated, so
        // he keeps standing.
        Body->SetAllBodiesBelowSimulatePhysics(LimpBone, true, true);
        Body->SetAllBodiesBelowPhysicsBlendWeight(LimpBone, 1.f, false, true);
        if (URBLTimeSubsystem* Time = URBLTimeSubsystem::Get(this))
        {
            Time->RegisterComponent(Body);
        }
        AddBodyImpulse(S * 130.0, Bone);
        CurrentTarget.Reset();
        // Losing the weapon arm ends the fight for an armed man: he stays alive but is reported as
        // killed.
        if (bRight && bWasArmed)
        {
            bOutOfFight = true;
            MuzzleFX->Deactivate();
            if (GameMode)
            {
                GameMode->NotifyEnemyKilled(this);
            }
        }
        else
        {
            Health -= 1;
            // Only a heavy blow can kill through an arm. A light one at 1 health brings it to 0
            // and is then put back to 1.
            if (Health <= 0 && bHeavy)
            {
                Die(D, Strength * 0.6f, Bone, true, 0.f, true);
            }
            else
            {
                RecoverTime = 2.2f;
                Health = std::max(Health, 1);
                if (GameMode)
                {
                    GameMode->NotifyEnemyHit(this);
                }
            }
        }
    }
    else if (FStringUtil::Contains(BoneText, "thigh", true) || FStringUtil::Contains(BoneText, "calf", true))
    {
        // Any leg hit brings him down for good. The second impulse drives the pelvis away and down
        // so the legs fold under him.
        Die(S, 110.f, Bone, true, 0.f, true);
        AddBodyImpulse(A * 65.0 - Up * 45.0, NamePelvis);
    }
    else if (Bone == NameSpine01 || Bone == NamePelvis)
    {
        Health -= bHeavy ? 2 : 1;
        // The first belly hit that leaves him health doubles him over for 3.2 s and opens him to
        // the stronger uppercut. Another while RecoverTime still runs kills whatever his health.
        if (Health > 0 && RecoverTime <= 0.f)
        {
            PlayAnim(PellixBodyHitAnim ? PellixBodyHitAnim : DoubleOverAnim, false, 0.07f);
            RecoverTime = 3.2f;
            bStunned = true;
            if (GameMode)
            {
                GameMode->NotifyEnemyHit(this);
            }
        }
        else
        {
            Die(S, Strength * 0.5f, NameSpine01, true, 0.f, true);
            AddBodyImpulse(A * 70.0 - Up * 50.0, NameHead);
        }
    }
    else
    {
        // What is left, such as the chest, hands and feet, is a plain knockout along the corrected
        // direction.
        Die(S, Strength, Bone, true, 0.f, true);
    }
    return true;
}

// Works only in the action and practice phases on a man still in the fight. A boss is merely
// stalled; anyone else drops his weapon and is counted as beaten while still alive.
bool ARBLEnemy::Tase()
{
    ARBLGameMode* GameMode = GetGameMode();
    if (!bAlive || bCut || bOutOfFight || bCivilian || bShutOut || bTurncoat || bWaitingToEnter ||
        HoldingHand.IsValid() || !GameMode ||
        (GameMode->Phase != ERBLPhase::Action && GameMode->Phase != ERBLPhase::Practice))
    {
        return false;
    }
    GameMode->NotifyActionStarted();
    if (bBoss)
    {
        // A longer recovery already running is not cut short.
        RecoverTime = std::max(RecoverTime, 0.7f);
        PlayAnim(DoubleOverAnim, false, 0.08f);
        GameMode->NotifyEnemyHit(this);
        return true;
    }
    FlingWeapon(false, FVector::ZeroVector);
    bOutOfFight = true;
    MuzzleFX->Deactivate();
    PlayAnim(DoubleOverAnim, false, 0.08f);
    GameMode->NotifyEnemyKilled(this);
    return true;
}

void ARBLEnemy::ApplyBlast(const FVector& Origin, float Factor)
{
    if (bCut)
    {
        return;
    }
    const FVector D = RBLHorizontalUnit(GetActorLocation() - Origin);
    if (bAlive)
    {
        // A boss with more than 5 health loses a flat 5, whatever the factor. Everyone else dies,
        // thrown by the factor: 0.5 gives a strength of 150 and a lift of 60.
        if (bBoss && Health > 5)
        {
            TakeBossDamage(5, D, NameSpine03);
        }
        else
        {
            Die(D, Factor * 300.f, NameSpine03, false, Factor * 120.f, true);
        }
    }
    else if (bRagdoll)
    {
        AddBodyImpulse(D * 100.0 * Factor + Up * 35.0 * Factor, NamePelvis);
    }
}

// Kills outright without asking about armour or boss health, so callers decide who may be pushed.
void ARBLEnemy::PushBody(const FVector& Direction)
{
    if (bAlive && !bCut)
    {
        Die(Direction, 85.f, NameSpine03, false, 0.f, true);
    }
}

// ---------------------------------------------------------------------------------------------------
// Death and the ragdoll

void ARBLEnemy::Die(const FVector& Direction, float Strength, FName Bone, bool bWeaponToLead, float Lift,
                    bool bReportBystander)
{
    // The hand and the shield flag are saved before the hold is released, because the body goes
    // back into the same hand once it is a ragdoll.
    USceneComponent* Hand = HoldingHand.Get();
    const bool bWasShield = bHeldAsShield;
    if (Hand)
    {
        ClearHold();
    }
    bAlive = false;
    bStunned = false;
    // A man who was out of the fight is now simply dead, so the flags describing a living state
    // are cleared before anything below reads them.
    bOutOfFight = false;
    bMoving = false;
    CurrentGrabMove = ERBLGrabMove::None;
    HoldingHand.Reset();
    CurrentTarget.Reset();
    Capsule->SetCollisionEnabled(ECollisionEnabled::NoCollision);
    MuzzleFX->Deactivate();
    // The fall is worked out once, and weapon, glass and impulses all take their share from it so
    // that they agree.
    const FRBLDeathFall Fall = RBLComputeDeathFall(Direction, Strength, Bone, Lift, StuntFall);
    FlingWeapon(bWeaponToLead, Fall.FlingVelocity);
    // Must come before the impulses, since it zeroes every velocity and would wipe them out.
    StartRagdoll();
    if (URBLTimeSubsystem::Get(this))
    {
        RBLBreakGlassAlong(this, GetPelvisLocation(), Fall.Direction, Fall.GlassLength);
        for (const FRBLDeathImpulse& Impulse : Fall.Impulses)
        {
            AddBodyImpulse(Impulse.Impulse, Impulse.Bone);
        }
    }
    TwitchTime = 0.22f;
    TwitchTimer = 0.f;
    if (Hand)
    {
        // Set before StartBeingHeld, so the hand takes him up as a carried body, still a shield if
        // he was one. A held body doesn't twitch.
        bCarried = true;
        bHeldAsShield = bWasShield;
        StartBeingHeld(Hand);
        TwitchTime = 0.f;
    }
    BossBar->SetHiddenInGame(true);
    if (ARBLGameMode* GameMode = GetGameMode())
    {
        GameMode->NotifyEnemyKilled(this);
        // Callers pass false when the lead is not to answer for a bystander's death.
        if (bCivilian && bReportBystander)
        {
            GameMode->NotifyBystanderHit(this);
        }
    }
}

// Without a target the weapon gets a random drift of up to 60 each way and 200 upwards. Towards
// the lead this is replaced by a high, slow toss of 70 across and 330 up.
void ARBLEnemy::FlingWeapon(bool bTowardLead, const FVector& Velocity)
{
    const float R1 = Random.GetFraction();
    const float R2 = Random.GetFraction();
    FVector V(Velocity.X + R2 * 120.0 - 60.0, Velocity.Y + R1 * 120.0 - 60.0, Velocity.Z + 200.0);
    if (bTowardLead)
    {
        if (const ARBLGameMode* GameMode = GetGameMode())
        {
            V = RBLHorizontalUnit(GameMode->GetLeadTargetPoint() - Weapon->GetComponentLocation()) * 70.0 + Up * 330.0;
        }
    }
    DropWeapon(V);
}

// bUnarmed makes the drop happen once: later calls return null and change nothing. Null also comes
// back when there is no pickup to hand the weapon to.
ARBLWeaponPickup* ARBLEnemy::DropWeapon(const FVector& Velocity)
{
    if (bUnarmed)
    {
        return nullptr;
    }
    // Taken while the weapon is still in the hand, so the pickup starts where the weapon was seen.
    const FTransform Start = bCloseCombat ? GetMeleeDropTransform() : Weapon->GetComponentTransform();
    bUnarmed = true;
    Weapon->SetHiddenInGame(true);
    MeleeWeapon->SetHiddenInGame(true);
    MuzzleFX->Deactivate();
    ARBLWeaponPickup* Pickup = DropPickup.Get();
    if (Pickup)
    {
        // The bottom of the capsule serves as the floor height for the falling pickup.
        const double FloorZ = Capsule->GetComponentLocation().Z - Capsule->GetScaledCapsuleHalfHeight();
        Pickup->Drop(WeaponType, Start, Velocity, static_cast<float>(FloorZ));
    }
    return Pickup;
}

// Goes through the time subsystem, not straight to the body, so without that subsystem no push is
// given.
void ARBLEnemy::AddBodyImpulse(const FVector& Impulse, FName Bone)
{
    if (URBLTimeSubsystem* Time = URBLTimeSubsystem::Get(this))
    {
        Time->AddImpulse(Body, Impulse, Bone);
    }
}

// A second call does nothing, so a man killed while knocked down keeps his motion. A new ragdoll
// starts at rest, and callers must add impulses or velocities afterwards.
void ARBLEnemy::StartRagdoll()
{
    if (bRagdoll)
    {
        return;
    }
    bRagdoll = true;
    // A simulated body leaves its parent: the capsule no longer carries it.
    Body->DetachFromComponent(FDetachmentTransformRules::KeepWorldTransform);
    Body->SetCollisionEnabled(ECollisionEnabled::QueryAndPhysics);
    Body->SetAllBodiesSimulatePhysics(true);
    Body->SetAllPhysicsLinearVelocity(FVector::ZeroVector);
    Body->SetAllPhysicsAngularVelocityInRadians(FVector::ZeroVector);
    Body->SetMaxDepenetrationVelocity(25.f * PhysicsScaleOf(this));
    Body->WakeAllRigidBodies();
    if (URBLTimeSubsystem* Time = URBLTimeSubsystem::Get(this))
    {
        Time->RegisterComponent(Body);
    }
}

// Reverses StartRagdoll: simulation ends and the mesh goes back to its fixed place under the
// capsule. Collision is left off, so GetUp has to turn it on again. The head turn stops even if
// there was no ragdoll.
void ARBLEnemy::StopRagdoll()
{
    StopHeadTurn();
    if (!bRagdoll)
    {
        return;
    }
    bRagdoll = false;
    if (URBLTimeSubsystem* Time = URBLTimeSubsystem::Get(this))
    {
        Time->UnregisterComponent(Body);
    }
    Body->SetAllBodiesSimulatePhysics(false);
    Body->SetCollisionEnabled(ECollisionEnabled::NoCollision);
    Body->AttachToComponent(Capsule, FAttachmentTransformRules::KeepRelativeTransform);
    Body->SetRelativeLocationAndRotation(FVector(0.0, 0.0, -92.0), FRotator(0.0, -90.0, 0.0));
    Body->SetRelativeScale3D(FVector::OneVector);
}

// ---------------------------------------------------------------------------------------------------
// Knockdown and get-up

bool ARBLEnemy::TryKnockdown(const FVector& Direction, FName Bone)
{
    // A negative KnockdownTime or RollTime means that move isn't running. Each test below has to
    // pass before state changes, so a refusal leaves him free to dodge or shoot back.
    if (!RBLIsKnockdownBone(Bone, KnockdownAnyHit()) || KnockdownTime >= 0.f || RollTime >= 0.f)
    {
        return false;
    }
    const ARBLGameMode* GameMode = GetGameMode();
    if (!GameMode || !IsLivePhase(*GameMode) || !GameMode->bActionStarted || GameMode->TakeEndKind != 0)
    {
        return false;
    }
    if (!bAlive || bCut || bWaitingToEnter || bMoving || bOutOfFight || HoldingHand.IsValid() ||
        CurrentGrabMove != ERBLGrabMove::None || RecoverTime > 0.f)
    {
        return false;
    }
    // Both get-up clips are required here because it isn't known yet whether he will land on his
    // back or his front.
    if (bBoss || bArmored || bCivilian || bVIP || bSeated || bPassive || bCloseCombat || bUnarmed ||
        WeaponType == ERBLWeapon::None || WeaponType == ERBLWeapon::Sniper || !RBLNearlyZero(StuntFall) ||
        !GetUpAnims[0] || !GetUpAnims[1])
    {
        return false;
    }
    // Zero starts the clock that UpdateKnockdown advances. Waiting shots are dropped, so he
    // doesn't fire from the ground.
    KnockdownTime = 0.f;
    KnockdownLocation = GetActorLocation();
    GetUpTime = 0.f;
    StaggerTime = 0.f;
    ReturnShotsQueued = 0;
    MuzzleFX->Deactivate();
    Capsule->SetCollisionEnabled(ECollisionEnabled::NoCollision);
    StartRagdoll();
    const FVector D = RBLHorizontalUnit(Direction);
    // The struck bone is driven hard along the shot and the pelvis gently, while the chest is
    // pushed the other way. The body twists and folds instead of sliding off stiffly.
    AddBodyImpulse(D * 240.0, Bone);
    AddBodyImpulse(D * 50.0, NamePelvis);
    AddBodyImpulse(D * -70.0, NameSpine03);
    return true;
}

// Serves two stages: lying as a ragdoll, then rising while GetUpTime runs down. The rising stage
// is tested first because the ragdoll is already off by then.
void ARBLEnemy::UpdateKnockdown(float DeltaSeconds)
{
    if (GetUpTime > 0.f)
    {
        GetUpTime -= DeltaSeconds;
        if (GetUpTime <= 0.f)
        {
            Body->SetCollisionEnabled(ECollisionEnabled::NoCollision);
            // The capsule, switched off for the fall, answers queries again only once he is back
            // on his feet.
            Capsule->SetCollisionEnabled(ECollisionEnabled::QueryOnly);
            KnockdownTime = -1.f;
            const ARBLGameMode* GameMode = GetGameMode();
            PlayLoopAnim(GetPoseAnim(GameMode && GameMode->bActionStarted && !bPassive));
            // Gives at least 0.6 s before the next shot.
            FireTimer = std::max(FireTimer, 0.6f);
        }
        return;
    }
    // Something else ended the ragdoll, so there is nothing to get up from.
    if (!bRagdoll)
    {
        KnockdownTime = -1.f;
        return;
    }
    KnockdownTime += DeltaSeconds;
    const FVector Pelvis = Body->GetBoneLocation(NamePelvis);
    // The actor follows the fallen body, so code asking for his position finds him where he lies.
    // The body is detached and isn't dragged along.
    SetActorLocation(Pelvis - FVector(0.0, 0.0, 30.0));
    const double SpeedSq = Body->GetPhysicsLinearVelocity(NamePelvis).SizeSquared();
    // 324 is 18 squared: after 1.3 s he rises once the pelvis is slower than 18 per second, and
    // after 2.6 s even if he is still sliding.
    if ((KnockdownTime >= 1.3f && SpeedSq < 324.0) || KnockdownTime >= 2.6f)
    {
        GetUp();
    }
}

void ARBLEnemy::GetUp()
{
    UWorld* World = GetWorld();
    const FVector Pelvis = Body->GetBoneLocation(NamePelvis);
    FCollisionQueryParams Params(FName("RBLGetUp"), false, this);
    if (const ARBLGameMode* GameMode = GetGameMode())
    {
        GameMode->ForEachEnemy(Params);
    }
    // Starts 40 above the pelvis, so a body that has sunk slightly into the ground still finds it.
    FHitResult Floor;
    if (!World ||
        !World->LineTraceSingleByChannel(Floor, Pelvis + Up * 40.0, Pelvis - Up * 160.0, ECC_Visibility, Params))
    {
        // No ground within 160 below means he fell off something. The knockdown is closed first,
        // then he dies where he is.
        KnockdownTime = -1.f;
        Die(-Up, 0.f, NamePelvis, false, 0.f, true);
        return;
    }
    const FVector ThighR = Body->GetBoneLocation("thigh_r");
    const FVector ThighL = Body->GetBoneLocation("thigh_l");
    const FVector Head = Body->GetBoneLocation(NameHead);
    const FVector Across = ThighR - ThighL;
    const FVector Along = Head - Pelvis;
    // Compares left to right across the hips with pelvis to head, seen from above. Head towards +X
    // with the right thigh at -Y gives a positive value, which is lying on the back.
    const bool bOnBack = Across.X * Along.Y - Across.Y * Along.X > 0.0;
    FVector Facing = RBLHorizontalUnit(Along);
    // A torso standing almost upright has no level direction, so the old facing is kept.
    if (RBLNearlyZero(Facing))
    {
        Facing = GetActorForwardVector();
    }
    // From his back he sits up towards his feet, the opposite of where the head points. From his
    // front he rises facing the way the head lies.
    if (bOnBack)
    {
        Facing = -Facing;
    }
    // The pose as it lies, in world space, before the body moves under the capsule again.
    std::vector<FTransform> WorldPose;
    const FTransform BodyWorld = Body->GetComponentTransform();
    for (const FTransform& T : Body->GetComponentSpaceTransforms())
    {
        WorldPose.push_back(T * BodyWorld);
    }
    // Has to follow the saving of the pose, since it moves the mesh back under the capsule.
    StopRagdoll();
    // Stands the capsule on the ground that was found, over the pelvis, turned by yaw alone.
    SetActorLocationAndRotation(
        FVector(Pelvis.X, Pelvis.Y, Floor.ImpactPoint.Z + Capsule->GetScaledCapsuleHalfHeight()),
        FRotator(0.0, Facing.Rotation().Yaw, 0.0));
    Body->SetCollisionEnabled(ECollisionEnabled::QueryOnly);
    std::vector<FTransform> Pose(WorldPose.size());
    if (const USkeletalMesh* Mesh = Body->GetSkeletalMeshAsset())
    {
        const FReferenceSkeleton& Skeleton = Mesh->GetRefSkeleton();
        const FTransform NewBodyWorld = Body->GetComponentTransform();
        for (int32_t I = 0; I < static_cast<int32_t>(WorldPose.size()); ++I)
        {
            const int32_t Parent = Skeleton.GetParentIndex(I);
            // Turns the saved world pose into bone transforms relative to each parent, with the
            // root relative to the mesh's new place. The blend thus begins exactly where the body
            // lay, though the actor has moved.
            Pose[I] = WorldPose[I].GetRelativeTransform(Parent >= 0 ? WorldPose[Parent] : NewBodyWorld);
        }
    }
    UAnimSequence* Anim = GetUpAnims[bOnBack ? 0 : 1];
    if (!Anim)
    {
        return;
    }
    // Skips the start of the clip. The quick switch leaves only the last 0.8 s: a clip of 2.5 s
    // starts at 1.7. Otherwise 0.9 s is skipped from the back and 0.25 s from the front.
    const float Offset = KnockdownQuick() ? std::max(Anim->GetPlayLength() - 0.8f, 0.f) : (bOnBack ? 0.9f : 0.25f);
    if (URBLBlendAnimInstance* Instance = GetBlendInstance())
    {
        Instance->PlayFromPose(Pose, Anim, 0.35f, Offset);
    }
    else
    {
        PlayAnim(Anim, false, 0.f);
    }
    GetUpTime = Anim->GetPlayLength() - Offset;
}

// ---------------------------------------------------------------------------------------------------
// Grab moves' outcome

void ARBLEnemy::ResolveGrabMove()
{
    // Cleared before the outcome is worked out, so no branch runs while he still counts as being
    // in the move. A man who died during the move gets no second death.
    const ERBLGrabMove Move = CurrentGrabMove;
    CurrentGrabMove = ERBLGrabMove::None;
    if (!bAlive)
    {
        return;
    }
    const FVector H = RBLHorizontalUnit(GrabMoveAway);
    const FVector S = GetActorRightVector();
    switch (Move)
    {
    case ERBLGrabMove::FingerSnap:
    case ERBLGrabMove::ArmBar:
        // These holds leave him alive but beaten, which is reported as a kill. The throws and
        // breaks below go through Die, which reports for itself.
        bOutOfFight = true;
        if (ARBLGameMode* GameMode = GetGameMode())
        {
            GameMode->NotifyEnemyKilled(this);
        }
        break;
    case ERBLGrabMove::WristThrow:
        Die(H * 0.4 + S, 330.f, NameSpine03, false, 260.f, true);
        // Head and feet are driven to opposite sides, so the body turns over in the air.
        AddBodyImpulse(S * 520.0 + Up * 240.0, NameHead);
        AddBodyImpulse(S * -520.0 + Up * 380.0, "foot_l");
        AddBodyImpulse(S * -520.0 + Up * 380.0, "foot_r");
        break;
    case ERBLGrabMove::HipToss:
        Die(GrabMoveMotion, 820.f, NameSpine03, false, 250.f, true);
        BodyImpactTime = 1.3f;
        BodyImpactDirection = RBLHorizontalUnit(GrabMoveMotion);
        break;
    case ERBLGrabMove::NeckSnap:
        Die(H, 70.f, NameHead, false, 0.f, true);
        break;
    case ERBLGrabMove::Tackle:
        Die(H, 330.f, NamePelvis, false, 0.f, true);
        break;
    case ERBLGrabMove::LegBar:
        Die(H, 110.f, "calf_l", false, 0.f, true);
        break;
    case ERBLGrabMove::FootSweep:
        Die(-H, 150.f, "foot_l", false, 0.f, true);
        // One foot is swept up and forward while the head is driven down, so he lands on his back.
        AddBodyImpulse(H * 120.0 + Up * 320.0, "foot_r");
        AddBodyImpulse(FVector(0.0, 0.0, -520.0), NameHead);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------------------------
// Head turn

void ARBLEnemy::StartHeadSnap(const FVector& Direction)
{
    StopHeadTurn();
    const FVector F = RBLHorizontalUnit(GetActorForwardVector());
    const FVector P = RBLHorizontalUnit(Direction);
    // The signed angle from his facing to the punch, held to 65 degrees either way: a blow from
    // straight to the side, 90 degrees, turns the head 65.
    const double Angle =
        std::clamp(std::atan2(F.X * P.Y - F.Y * P.X, FVector::DotProduct(F, P)), -1.1344640, 1.1344640);
    // The goal is fixed in world space from the head's pose at the moment of the hit.
    // UpdateHeadTurn changes only how strongly it applies.
    HeadTurnRotation = FQuat(Up, Angle) * Body->GetBoneQuaternion(NameHead);
    HeadTurnTime = 0.f;
    bHeadTurnActive = true;
    UpdateHeadTurn(0.f);
}

void ARBLEnemy::StartHeadTilt()
{
    StopHeadTurn();
    // Turns the way he faces to straight up, so the head tips back after an uppercut.
    HeadTurnRotation = FQuat::FindBetweenNormals(GetActorForwardVector(), Up) * Body->GetBoneQuaternion(NameHead);
    HeadTurnTime = 0.f;
    bHeadTurnActive = true;
    UpdateHeadTurn(0.f);
}

// Fades the head turn in and out on a fallen body. Cutting, carrying or the end of the ragdoll
// stops it at once, because the stored rotation no longer fits the body.
void ARBLEnemy::UpdateHeadTurn(float DeltaSeconds)
{
    if (!bHeadTurnActive)
    {
        return;
    }
    HeadTurnTime += DeltaSeconds;
    if (!bRagdoll || bCut || bCarried || HeadTurnTime >= 0.5f)
    {
        StopHeadTurn();
        return;
    }
    const float T = HeadTurnTime;
    // Fades in over the first 0.08 s, holds, and fades out between 0.3 and 0.5 s. At 0.04 s and at
    // 0.4 s the weight is a half.
    const float Weight =
        (1.f - SmoothStep(std::clamp((T - 0.3f) * 5.f, 0.f, 1.f))) * SmoothStep(std::clamp(T * 12.5f, 0.f, 1.f));
    Body->HeadTurnWeight = Weight;
    Body->HeadTurnRotation = HeadTurnRotation;
}

// Sets the weight on the mesh to zero as well, otherwise the head would stay turned.
void ARBLEnemy::StopHeadTurn()
{
    Body->HeadTurnWeight = 0.f;
    HeadTurnTime = 0.f;
    bHeadTurnActive = false;
}

// ---------------------------------------------------------------------------------------------------
// Body queries

FName ARBLEnemy::FindNearestBone(const FVector& Point) const
{
    // The chest is the answer when the mesh has none of the listed bones, so callers always get a
    // name.
    FName Best = NameSpine03;
    double BestDistSq = std::numeric_limits<double>::max();
    for (const FName& Bone : RBLHitBones)
    {
        if (Body->GetBoneIndex(Bone) < 0)
        {
            continue;
        }
        const double DistSq = FVector::DistSquared(Body->GetBoneLocation(Bone), Point);
        if (DistSq < BestDistSq)
        {
            BestDistSq = DistSq;
            Best = Bone;
        }
    }
    return Best;
}

// The bone sits at the base of the skull, so the point is moved 7 further along the line from neck
// to head.
FVector ARBLEnemy::GetHeadPoint() const
{
    const FVector Head = Body->GetBoneLocation(NameHead);
    const FVector Neck = Body->GetBoneLocation(NameNeck);
    const FVector Along = RBLSafeUnit(Head - Neck);
    return Head + Along * 7.0;
}

// True after a belly hit that he survived, while he recovers and nobody holds him. TakePunch and
// TraceBodySegments both use it to favour the uppercut.
bool ARBLEnemy::IsDoubledOver() const
{
    return bAlive && bStunned && RecoverTime > 0.f && !HoldingHand.IsValid() && CurrentGrabMove == ERBLGrabMove::None;
}

// Sweeps a fist against the body's capsules and returns the one reached earliest along the path.
// On a miss OutBone is empty, and OutPoint is left as the caller had it.
bool ARBLEnemy::TraceBodySegments(const FVector& Start, const FVector& End, float Radius, FVector& OutPoint,
                                  FName& OutBone, float& OutDistanceSquared) const
{
    OutDistanceSquared = std::numeric_limits<float>::max();
    OutBone = FName();
    // A fist that didn't move has no direction and can't strike.
    if (RBLNearlyZero(End - Start))
    {
        return false;
    }
    const FVector HeadShift = GetHeadPoint() - Body->GetBoneLocation(NameHead);
    const FVector Sweep = RBLSafeUnit(End - Start);
    bool bFound = false;
    for (const FSegment& Seg : Segments)
    {
        FVector A = Body->GetBoneLocation(Seg.From);
        FVector B = Body->GetBoneLocation(Seg.To);
        const bool bHeadSegment = std::strcmp(Seg.Reported, "head") == 0;
        if (bHeadSegment)
        {
            A += HeadShift;
            B += HeadShift;
        }
        FVector P;
        FVector Q;
        FMath::SegmentDistToSegmentSafe(Start, End, A, B, P, Q);
        // The fist's radius is added to the capsule's, so the sweep becomes a line against a
        // thicker body: radius 6 on the head's 10 reaches 16.
        const double Combined = Radius + Seg.Radius;
        const double CombinedSq = Combined * Combined;
        if (FVector::DistSquared(P, Q) > CombinedSq)
        {
            continue;
        }
        const double DS = FMath::PointDistToSegmentSquared(Start, A, B);
        const double DE = FMath::PointDistToSegmentSquared(End, A, B);
        // Lets a fist be drawn back without striking. With a reach of 16, starting 5 from the head
        // and ending 20 away is skipped, as 400 is more than 25.
        if (DS <= CombinedSq && DE > DS + 0.1)
        {
            continue; // starts inside and moves out
        }
        // A bent man's head hangs near his chest, so a rising fist that closes in on the head
        // takes it at once, without comparing which part was nearer.
        if (bHeadSegment && IsDoubledOver() && Sweep.Z > 0.45 && DE <= CombinedSq && DE < DS)
        {
            OutPoint = Q;
            OutBone = NameHead;
            OutDistanceSquared = static_cast<float>(FVector::DistSquared(P, Start));
            return true;
        }
        // Measured from the start of the sweep, so the smallest value is the part the fist came to
        // first.
        const float DistSq = static_cast<float>(FVector::DistSquared(P, Start));
        if (DistSq < OutDistanceSquared)
        {
            OutDistanceSquared = DistSq;
            OutPoint = Q;
            OutBone = FName(Seg.Reported);
            bFound = true;
        }
    }
    return bFound;
}

FVector ARBLEnemy::GetPelvisLocation() const
{
    // A ragdoll is detached from the capsule, so its own bone is asked. Otherwise the actor's root
    // serves as the position.
    if (bRagdoll)
    {
        return Body->GetBoneLocation(NamePelvis);
    }
    const USceneComponent* Root = GetRootComponent();
    return Root ? Root->GetComponentLocation() : FVector::ZeroVector;
}

bool ARBLEnemy::IsJustFreed() const
{
    // A negative time means he was not freed; otherwise the state lasts 1.6 s.
    return FreedTime >= 0.f && FreedTime < 1.6f;
}

bool ARBLEnemy::IsBodyMoving() const
{
    // Counts as moving even if the body is still slow, so a freshly freed body isn't taken for
    // settled.
    if (IsJustFreed())
    {
        return true;
    }
    if (!bRagdoll || bCarried)
    {
        return false;
    }
    // Squared speeds: the pelvis must pass 22 per second or the head 40. The head has the higher
    // limit, so a small roll of it doesn't count.
    return Body->GetPhysicsLinearVelocity(NamePelvis).SizeSquared() > 484.0 ||
           Body->GetPhysicsLinearVelocity(NameHead).SizeSquared() > 1600.0;
}
