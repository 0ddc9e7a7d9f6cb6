// ARBLEnemy: the unarmed brawler's strikes (jabs, crosses, hooks and kicks from the strike table),
// their hit, the lead's block of them and the recoil after a block.
#include "Cast/RBLBlendAnimInstance.h"
#include "Cast/RBLEnemy.h"
#include "Cast/RBLEnemyRules.h"
#include "Cast/RBLMeleeRules.h"
#include "Cast/RBLReactionMesh.h"
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLStatics.h"

#include "Player/RBLPlayerPawn.h"

#include "Anim/AnimSequence.h"

#include "World/AssetRegistry.h"
#include "World/CapsuleComponent.h"
#include "World/World.h"

#include "Core/CommandLine.h"
#include "Core/MathUtil.h"
#include "Core/Parse.h"

#include <algorithm>
#include <string>

namespace
{
// Passed to the collision query of the strike's line of sight trace.
const FName TagStrike("RBLEnemyStrike");
const FName TagBlockedFloor("RBLBlockedFloor");
// Slot 0 is the punch and slot 1 the kick, the same order that UpdateBlockedRecoil uses when it
// indexes BlockedAnims with bBlockedKick.
constexpr const char* BlockedPackages[2] = {"/Game/RBL/Anims/Pellix/AS_RBL_Pellix_BlockedPunch",
                                            "/Game/RBL/Anims/Pellix/AS_RBL_Pellix_BlockedKick"};
} // namespace

// Empties both slots first, so a clip that is switched off or whose package is absent stays null.
// UpdateBlockedRecoil takes a null slot as the cue to use the guard pose with a computed recoil.
void ARBLEnemy::LoadBlockClips()
{
    BlockedAnims = {};
    if (!bCloseCombat || FParse::Param(FCommandLine::Get(), "RBLNoBlockClips"))
    {
        return;
    }
    for (size_t I = 0; I < 2; ++I)
    {
        const std::string Package = BlockedPackages[I];
        if (!FAssetRegistry::DoesPackageExist(Package))
        {
            continue;
        }
        // An asset path is the package path, a dot and the asset name, so the last path part is
        // repeated: ".../AS_X" becomes ".../AS_X.AS_X".
        const std::string Short = Package.substr(Package.rfind('/') + 1);
        BlockedAnims[I] = FAssetRegistry::Find<UAnimSequence>(Package + "." + Short);
    }
}

// Tells the picker which of the six strike clips are present. The rest of the class treats a
// negative StrikeIndex as no strike, so check for it before using the strike table.
void ARBLEnemy::PickStrike(float Distance)
{
    std::array<bool, 6> Loaded{};
    for (size_t I = 0; I < Loaded.size(); ++I)
    {
        Loaded[I] = StrikeAnims[I] != nullptr;
    }
    StrikeIndex = RBLPickStrike(Distance, Loaded, GetStreamSeed(), StrikeCount);
}

float ARBLEnemy::GetStrikeStartDistance() const
{
    return StrikeIndex >= 0 ? RBLGetStrikeDef(StrikeIndex).StartDistance : 68.f;
}

// Without a picked strike the right forearm and hand stand in, so callers get usable bone names in
// both cases.
void ARBLEnemy::GetStrikeBones(FName& OutLimb, FName& OutStrike) const
{
    if (StrikeIndex < 0)
    {
        OutLimb = FName("lowerarm_r");
        OutStrike = FName("hand_r");
        return;
    }
    const char* Strike = RBLGetStrikeDef(StrikeIndex).StrikeBone;
    OutLimb = FName(RBLStrikeLimbBone(Strike));
    OutStrike = FName(Strike);
}

// Sweeps only the ground the lunge must cover: from 120 away with a StrikeDistance of 80 it tests
// a step of 40. A strike with a negative LungeStart, or a target already within reach, needs no
// sweep and passes.
bool ARBLEnemy::CanStrikeLunge(const FVector& Direction, float Distance) const
{
    if (StrikeIndex < 0)
    {
        return true;
    }
    const FRBLStrikeDef& S = RBLGetStrikeDef(StrikeIndex);
    FHitResult Hit;
    return !(S.LungeStart >= 0.f && Distance > S.StrikeDistance &&
             SweepStep(Direction * (Distance - S.StrikeDistance), Hit) < 1.f);
}

// Both block paths, the lead's guard in UpdateUnarmedStrike and the swept fist in TryBlockPunch,
// depend on this test. A strike already resolved or in recoil fails it, so one strike can't be
// blocked twice.
bool ARBLEnemy::IsStrikeBlockable() const
{
    if (!bAlive || bCut || bOutOfFight || bCivilian || bShutOut || bTurncoat || !bCloseCombat || bPassive || bRagdoll ||
        StrikeIndex < 0 || GetMeleeWeaponIndex() != -1 || bStrikeResolved || BlockedTime >= 0.f || RecoverTime > 0.f ||
        StaggerTime > 0.f || HoldingHand.IsValid() || CurrentGrabMove != ERBLGrabMove::None || KnockdownTime >= 0.f)
    {
        return false;
    }
    const FRBLStrikeDef& S = RBLGetStrikeDef(StrikeIndex);
    // With a HitTime of 0.5 the block window runs from 0.2 to 0.64. It opens earlier than the hit
    // window in UpdateUnarmedStrike, which starts at 0.42, and both close together.
    return MeleeClock >= S.HitTime - 0.3f && MeleeClock <= S.HitTime + 0.14f;
}

// Needs a picked strike, since the table is read without a check. The order matters: the lunge
// moves the body, the bones are read, a block is tried, and only then may the hit land.
void ARBLEnemy::UpdateUnarmedStrike(float DeltaSeconds, ARBLPlayerPawn* Lead, float Distance, const FVector& Direction)
{
    const FRBLStrikeDef& S = RBLGetStrikeDef(StrikeIndex);
    StepLunge(DeltaSeconds, S.LungeStart, S.HitTime, S.StrikeDistance, Distance, Direction);

    FName LimbBone;
    FName StrikeBone;
    GetStrikeBones(LimbBone, StrikeBone);
    const FVector Limb = Body->GetSocketLocation(LimbBone);
    const FVector Strike = Body->GetSocketLocation(StrikeBone);
    // On the first frame of a strike there is no earlier sample, so the limb counts as unmoved
    // instead of sweeping from where the last strike left it.
    const FVector PrevLimb = bPrevStrikeValid ? PrevLimbLocation : Limb;
    const FVector PrevStrike = bPrevStrikeValid ? PrevStrikeLocation : Strike;
    PrevLimbLocation = Limb;
    PrevStrikeLocation = Strike;
    bPrevStrikeValid = true;

    const FVector Head = Lead->GetHeadLocation();
    const FVector AimEnd = Head - FVector(0.0, 0.0, S.AimDrop);
    // The target is an upright line from the head down by AimDrop, so a low strike is measured
    // against the torso as well as the head.
    const double Gap = FMath::PointDistToSegment(Strike, Head, AimEnd);
    bool bWouldHit = false;
    if (!bStrikeResolved && MeleeClock >= S.HitTime - 0.08f && MeleeClock <= S.HitTime + 0.14f &&
        Distance <= S.StrikeDistance + 14.f && Gap < 30.0)
    {
        FCollisionQueryParams Params(TagStrike, false, this);
        Params.AddIgnoredActor(Lead);
        FHitResult Hit;
        // A wall between fist and target stops the hit. The lead is ignored by the trace, and the
        // end point drops at most 35 below the head even when AimDrop is larger.
        bWouldHit = !GetWorld()->LineTraceSingleByChannel(
            Hit, Strike, Head - FVector(0.0, 0.0, std::min(S.AimDrop, 35.f)), ECC_WorldStatic, Params);
    }
    if (IsStrikeBlockable())
    {
        FVector Point;
        int32_t Hand = -1;
        // Tested before the damage, so a block made on the very frame of contact spares the lead.
        // The early return leaves the rest of the strike to the blocked recoil.
        if (Lead->BlockStrike(PrevLimb, Limb, PrevStrike, Strike, bWouldHit, Point, Hand))
        {
            StartBlockedStrike(Point);
            return;
        }
    }
    if (bWouldHit)
    {
        // The hit window spans several frames. This flag lets only the first of them do damage,
        // and it also ends the chance to block.
        bStrikeResolved = true;
        Lead->TakeHit(1, this);
    }
    if (MeleeClock >= S.EndTime)
    {
        ++StrikeCount;
        // The clock restarts below zero to hold the pause: a Recovery of 0.6 sets it to -0.6, so
        // the next strike's times are reached that much later.
        MeleeClock = -S.Recovery;
        bPrevStrikeValid = false;
        // Picked after StrikeCount went up, so the picker sees the new count.
        PickStrike(Distance);
        PlayLoopAnim(GetGuardAnim());
    }
}

bool ARBLEnemy::TryBlockPunch(const FVector& From, const FVector& To, float Radius, int32_t Hand)
{
    (void)Hand;
    if (!IsStrikeBlockable())
    {
        return false;
    }
    FName LimbBone;
    FName StrikeBone;
    GetStrikeBones(LimbBone, StrikeBone);
    const FVector Limb = Body->GetSocketLocation(LimbBone);
    const FVector Strike = Body->GetSocketLocation(StrikeBone);
    // The bone sits at the wrist or ankle end, so the segment is carried 6 further along the limb
    // to cover the fist or foot.
    const FVector End = Strike + RBLSafeUnit(Strike - Limb) * 6.0;
    FVector P;
    FVector Q;
    FMath::SegmentDistToSegmentSafe(From, To, Limb, End, P, Q);
    // The limb counts as 5 thick: a fist of radius 6 blocks when the two segments come within 11
    // of each other.
    if ((P - Q).Size() > Radius + 5.0)
    {
        return false;
    }
    StartBlockedStrike((P + Q) * 0.5);
    return true;
}

// Setting BlockedTime to zero starts the recoil and makes IsStrikeBlockable fail until
// EndBlockedStrike sets it negative again. RecoilOffset must start at zero because the recoil
// moves by differences from it.
void ARBLEnemy::StartBlockedStrike(const FVector& Point)
{
    bStrikeResolved = true;
    bPrevStrikeValid = false;
    bBlockedKick = StrikeIndex >= 0 && RBLIsKickBone(RBLGetStrikeDef(StrikeIndex).StrikeBone);
    bRecoilStarted = false;
    BlockedTime = 0.f;
    RecoilOffset = FVector::ZeroVector;
    const ARBLPlayerPawn* Lead = RBLGetPlayerPawn(this);
    RecoilDirection = Lead ? RBLHorizontalUnit(GetActorLocation() - Lead->GetHeadLocation()) : FVector::ZeroVector;
    // With no lead, or the lead's head straight above or below, there is no level direction away
    // from him, so the brawler recoils backwards from his own facing.
    if (RecoilDirection.IsZero())
    {
        RecoilDirection = -RBLHorizontalUnit(GetActorForwardVector());
    }
    if (URBLBlendAnimInstance* Anim = GetBlendInstance())
    {
        if (Anim->ConsumeTime(0.2f))
        {
            Body->TickComponent(0.f, LEVELTICK_All, nullptr);
        }
    }
    if (ARBLGameMode* GameMode = GetGameMode())
    {
        GameMode->PlayBlockSound(this, Point, bBlockedKick ? 1 : 0);
    }
}

// Ends the recoil and readies the next strike after a fixed pause of 0.35 in place of the strike's
// own Recovery. It starts no animation: when another clip has cut in, that clip must go on
// playing.
void ARBLEnemy::EndBlockedStrike()
{
    BlockedTime = -1.f;
    bRecoilStarted = false;
    MeleeClock = -0.35f;
    ++StrikeCount;
    const ARBLPlayerPawn* Lead = RBLGetPlayerPawn(this);
    const FVector ToLead = Lead ? Lead->GetHeadLocation() - GetActorLocation() : FVector::ZeroVector;
    // Only level distance counts for the pick, and 100 stands in when there is no lead.
    PickStrike(Lead ? static_cast<float>(FVector(ToLead.X, ToLead.Y, 0.0).Size()) : 100.f);
}

// Runs in two stages: for the first 0.1 s the strike clip stays on as the moment of contact, then
// the recoil clip, or the guard pose with a computed push, takes over until its length is spent.
void ARBLEnemy::UpdateBlockedRecoil(float DeltaSeconds)
{
    UAnimSequence* Clip = BlockedAnims[bBlockedKick ? 1 : 0];
    if (const URBLBlendAnimInstance* Anim = GetBlendInstance())
    {
        UAnimSequence* Expected = !bRecoilStarted
                                      ? (StrikeIndex >= 0 ? StrikeAnims[static_cast<size_t>(StrikeIndex)] : nullptr)
                                      : (Clip ? Clip : GetGuardAnim());
        // A clip other than the one this stage started means something else, such as a hit
        // reaction, took over the body, so the recoil gives way without touching the animation.
        if (Anim->Current != Expected)
        {
            EndBlockedStrike();
            return;
        }
    }
    BlockedTime += DeltaSeconds;
    if (BlockedTime < 0.1f)
    {
        return;
    }
    if (!bRecoilStarted)
    {
        bRecoilStarted = true;
        if (Clip)
        {
            PlayAnim(Clip, false, 0.12f);
        }
        else
        {
            PlayLoopAnim(GetGuardAnim());
            FName LimbBone;
            FName StrikeBone;
            GetStrikeBones(LimbBone, StrikeBone);
            Body->BuildHitReaction(StrikeBone, RecoilDirection, 1.f);
        }
        if (ARBLGameMode* GameMode = GetGameMode())
        {
            GameMode->PlayEnemyGrunt(this);
        }
    }
    const float T = BlockedTime - 0.1f;
    const float Length = Clip ? Clip->GetPlayLength() : 0.85f;
    FVector Offset;
    if (Clip)
    {
        // The curve takes a share of the clip from 0 to 1: 0.3 s into a clip of 1.2 s gives 0.25.
        // The floor of 0.1 keeps a clip of no length from dividing by zero.
        const FVector Curve = RBLRecoilCurve(bBlockedKick, FMath::Clamp(T / std::max(0.1f, Length), 0.f, 1.f));
        // The recoil direction turned a quarter in the level plane: (1, 0) gives (0, 1).
        const FVector Side(-RecoilDirection.Y, RecoilDirection.X, 0.0);
        Offset = RecoilDirection * Curve.X + Side * Curve.Y;
        Offset.Z = Curve.X * RecoilDirection.Z;
    }
    else
    {
        Offset = RecoilDirection * RBLProceduralRecoil(bBlockedKick, T);
    }
    // Offset is the whole way since the block, so only the part not yet taken is moved: 12 now
    // after 9 before is a step of 3.
    const FVector Delta = Offset - RecoilOffset;
    // Smaller changes are skipped without updating RecoilOffset, so they add up until they are
    // worth a step.
    if (std::fabs(Delta.X) > 0.01 || std::fabs(Delta.Y) > 0.01 || std::fabs(Delta.Z) > 0.01)
    {
        const double Drop = Capsule->GetScaledCapsuleHalfHeight() + 25.0;
        const FVector From = GetActorLocation() + Delta;
        const double Feet = GetActorLocation().Z - Capsule->GetScaledCapsuleHalfHeight();
        FCollisionQueryParams Params(TagBlockedFloor, false, this);
        FHitResult Floor;
        // Looks for ground under the place he would step to and accepts it down to 12 below his
        // feet. With feet at 0, ground at -10 is taken and at -15 refused, which keeps him from
        // being knocked off a ledge.
        if (GetWorld()->LineTraceSingleByChannel(Floor, From, From - FVector(0.0, 0.0, Drop), ECC_Visibility, Params) &&
            Floor.ImpactPoint.Z >= Feet - 12.0)
        {
            MoveStep(Delta, nullptr);
        }
        // Recorded even when the step was refused, so lost ground is not made up later in one
        // jump.
        RecoilOffset = Offset;
    }
    if (T >= Length)
    {
        EndBlockedStrike();
        PlayLoopAnim(GetGuardAnim());
    }
}
