// ARBLEnemy: the close-combat loop every close-combat enemy runs (keep the reach, step in or back,
// start a move when the pause is over, run it, pause, choose the next), the armed fighter's moves
// with a katana or bat, his parries, the classic fixed-timing swing and punch, and the steps he
// takes in close combat.
#include "Cast/RBLBlendAnimInstance.h"
#include "Cast/RBLEnemy.h"
#include "Cast/RBLEnemyRules.h"
#include "Cast/RBLMeleeRules.h"
#include "Cast/RBLReactionMesh.h"
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLStatics.h"

#include "Player/RBLPlayerPawn.h"
#include "Player/RBLWeaponTables.h"

#include "Anim/AnimSequence.h"

#include "World/AssetRegistry.h"
#include "World/CapsuleComponent.h"
#include "World/StaticMeshComponent.h"
#include "World/World.h"

#include "Core/CommandLine.h"
#include "Core/MathUtil.h"
#include "Core/Matrix.h"
#include "Core/Parse.h"
#include "Core/StringUtil.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
const FName HandSocket("hand_r");
const FName TagArmed("RBLEnemyArmed");
const FName TagMelee("RBLEnemyMelee");
const FName TagStep("RBLEnemyStep");

std::string ArmedClipPath(const char* Name)
{
    // The name goes in twice because an asset path gives the package and then the object inside
    // it.
    return FStringUtil::Printf("/Game/RBL/Anims/Armed/AS_RBL_Pellix_%s.AS_RBL_Pellix_%s", Name, Name);
}

double SegmentDistance(const FVector& A0, const FVector& A1, const FVector& B0, const FVector& B1)
{
    // P and Q receive the closest points of the two segments; the distance is the gap between
    // them, and is zero where they cross.
    FVector P;
    FVector Q;
    FMath::SegmentDistToSegmentSafe(A0, A1, B0, B1, P, Q);
    return (P - Q).Size();
}

FVector Flat(const FVector& V)
{
    return FVector(V.X, V.Y, 0.0);
}
} // namespace

// ---------------------------------------------------------------------------------------------------
// Kit and queries

void ARBLEnemy::LoadArmedAnims()
{
    std::vector<UStaticMesh*> Items;
    RBLLoadItemMeshes(Items);
    const auto ItemMesh = [&Items](ERBLWeapon Kind)
    {
        const size_t Index = static_cast<size_t>(Kind);
        // A list too short for this weapon gives null, and UpdateMeleeWeapon then leaves the mesh
        // as it is.
        return Index < Items.size() ? Items[Index] : nullptr;
    };
    // The order must match the weapon index from GetMeleeWeaponIndex, which picks from this array.
    ArmsMeshes = {ItemMesh(ERBLWeapon::Katana), ItemMesh(ERBLWeapon::Bat)};
    ArmedLoopAnims = {};
    ArmedStrikeAnims = {};
    bClassicMelee = FParse::Param(FCommandLine::Get(), "RBLClassicMelee");
    // Classic mode leaves both clip arrays empty. HasArmedKit then says no and the guard falls
    // back to the ordinary clips.
    if (bClassicMelee)
    {
        return;
    }
    for (int32_t W = 0; W < RBLMeleeWeaponCount; ++W)
    {
        const FRBLMeleeWeaponDef& Def = RBLGetMeleeWeaponDef(W);
        for (int32_t I = 0; I < 5; ++I)
        {
            // Each weapon has five loop slots in a row and, below, four strike slots: weapon 1 has
            // loop 3 at index 8 and move 2 at index 6.
            ArmedLoopAnims[5 * W + I] = FAssetRegistry::Find<UAnimSequence>(ArmedClipPath(Def.Loops[I]));
        }
        for (int32_t I = 0; I < Def.MoveCount; ++I)
        {
            // Slots past MoveCount stay null, which PickMeleeMove reports as not loaded.
            ArmedStrikeAnims[4 * W + I] = FAssetRegistry::Find<UAnimSequence>(ArmedClipPath(Def.Moves[I].Anim));
        }
    }
}

bool ARBLEnemy::IsClassicMelee() const
{
    return bClassicMelee;
}

int32_t ARBLEnemy::GetMeleeWeaponIndex() const
{
    // The result -1 covers a man outside close combat, one who has lost his weapon and a weapon
    // without a melee entry. The loop treats a negative index as fighting with his hands.
    return bCloseCombat && !bUnarmed ? RBLMeleeWeaponIndexOf(WeaponType) : -1;
}

UAnimSequence* ARBLEnemy::GetArmedLoopAnim(int32_t Index) const
{
    const int32_t W = GetMeleeWeaponIndex();
    if (W < 0 || Index < 0 || Index > 4)
    {
        return nullptr;
    }
    return ArmedLoopAnims[static_cast<size_t>(5 * W + Index)];
}

bool ARBLEnemy::HasArmedKit() const
{
    return GetArmedLoopAnim(0) != nullptr;
}

float ARBLEnemy::GetMeleeStartDistance() const
{
    const int32_t W = GetMeleeWeaponIndex();
    // Without a weapon or chosen move the answer is the 120 cm that TickCloseCombat also falls
    // back on.
    if (W < 0 || MeleeMoveIndex < 0)
    {
        return 120.f;
    }
    return RBLGetMeleeWeaponDef(W).Moves[static_cast<size_t>(MeleeMoveIndex)].StartDistance;
}

UAnimSequence* ARBLEnemy::GetGuardAnim() const
{
    // Loop 3 is the armed guard. Without it the fighting idle is used, and the plain guard last.
    if (UAnimSequence* Armed = GetArmedLoopAnim(3))
    {
        return Armed;
    }
    return FightIdleAnim ? FightIdleAnim : GuardAnim;
}

void ARBLEnemy::PickMeleeMove(float Distance)
{
    // Cleared first, so a man without a melee weapon is left with no move and not with an old
    // index.
    MeleeMoveIndex = -1;
    const int32_t W = GetMeleeWeaponIndex();
    if (W < 0)
    {
        return;
    }
    std::array<bool, 4> Loaded{};
    for (int32_t I = 0; I < 4; ++I)
    {
        Loaded[I] = ArmedStrikeAnims[static_cast<size_t>(4 * W + I)] != nullptr;
    }
    // The choice depends on distance, loaded clips, his seed and the running count. The count is
    // raised before the pick that follows a finished or parried move.
    MeleeMoveIndex = RBLPickMeleeMove(W, Distance, Loaded, GetStreamSeed(), MeleeMoveCount);
}

// ---------------------------------------------------------------------------------------------------
// The weapon in his hand

void ARBLEnemy::UpdateMeleeWeapon()
{
    const int32_t W = GetMeleeWeaponIndex();
    // Nothing below runs for a hidden weapon, so BladeBase and BladeTip keep their last values.
    if (W < 0 || bCut)
    {
        MeleeWeapon->SetHiddenInGame(true);
        return;
    }
    MeleeWeapon->SetHiddenInGame(false);
    UStaticMesh* Mesh = ArmsMeshes[static_cast<size_t>(W)];
    if (Mesh && MeleeWeapon->GetStaticMesh() != Mesh)
    {
        MeleeWeapon->SetStaticMesh(Mesh);
    }
    FTransform Grip;
    float Reach = 0.f;
    RBLComputeItemGrip(Grip, WeaponType, MeleeWeapon->GetStaticMesh(), Reach);
    const FRBLMeleeWeaponDef& Def = RBLGetMeleeWeaponDef(W);
    const FTransform Socket = Body->GetSocketTransform(HandSocket);
    if (!bClassicMelee)
    {
        // Turns the mesh so that its X axis lies along the blade axis in the hand.
        const FQuat Along = FRotationMatrix::MakeFromXZ(RBLBladeAxis, FVector(1.0, 0.0, 0.0)).ToQuat();
        const FTransform& Turn = RBLBladeToHandSocket();
        MeleeWeapon->SetRelativeTransform(Grip * FTransform(Along, RBLBladeGripPoint + RBLBladeAxis * Def.MeshOffset) *
                                          Turn);
        // Both ends go through the same turn as the mesh and then through the hand socket, so the
        // line used for hits and parries follows the weapon that is drawn.
        BladeBase = Socket.TransformPosition(Turn.TransformPosition(RBLBladeGripPoint + RBLBladeAxis * Def.BladeStart));
        BladeTip = Socket.TransformPosition(Turn.TransformPosition(RBLBladeGripPoint + RBLBladeAxis * Def.BladeEnd));
        return;
    }
    // The classic swing ignores the hand's rotation. The pitch falls from 65 to -30 degrees
    // between 0.45 and 0.73 s; at 0.59 s it is half way, at 17.5. Between swings it rests at 35.
    const float Pitch = MeleeClock >= 0.f ? 65.f - 95.f * FMath::Clamp((MeleeClock - 0.45f) / 0.28f, 0.f, 1.f) : 35.f;
    const FRotator Held(Pitch, GetActorRotation().Yaw, 0.0);
    BladeBase = Socket.GetLocation();
    BladeTip = BladeBase + Held.Vector() * 85.0;
    MeleeWeapon->SetWorldTransform(Grip * FTransform(Held, BladeBase));
}

// ---------------------------------------------------------------------------------------------------
// Steps

float ARBLEnemy::SweepStep(const FVector& Delta, FHitResult& OutHit) const
{
    // Returns the share of Delta that is free, from 0 to 1, and moves nothing. MoveStep and
    // StepAround do the moving; CanMoveLunge only asks.
    const UWorld* World = GetWorld();
    if (!World)
    {
        return 1.f;
    }
    const FVector Scale = Capsule->GetComponentScale();
    const float Radius = static_cast<float>(std::min(Scale.X, Scale.Y)) * Capsule->GetUnscaledCapsuleRadius();
    // Six less in half height and six up in the centre keep the top where it was and lift the
    // bottom by 12 cm, so low edges and the floor do not stop him.
    const float HalfHeight = static_cast<float>(Scale.Z) * Capsule->GetUnscaledCapsuleHalfHeight() - 6.f;
    const FVector Start = GetActorLocation() + FVector(0.0, 0.0, 6.0);
    FCollisionQueryParams Params(TagStep, false, this);
    // The player never blocks a step; the distances kept in TickCloseCombat hold the two apart.
    Params.AddIgnoredActor(RBLGetPlayerPawn(this));
    OutHit = FHitResult();
    if (!World->SweepSingleByChannel(OutHit, Start, Start + Delta, FQuat::Identity, ECC_Pawn,
                                     FCollisionShape::MakeCapsule(Radius, HalfHeight), Params))
    {
        return 1.f;
    }
    // When he already overlaps something, a step that leads out of it is allowed in full and any
    // other refused. Otherwise he would be stuck there.
    if (OutHit.bStartPenetrating)
    {
        return FVector::DotProduct(Delta, OutHit.Normal) > 0.0 ? 1.f : 0.f;
    }
    const double Length = Delta.Size();
    if (Length <= 0.0001)
    {
        return 0.f;
    }
    // Stops 1 cm short of contact: with a hit at 11 cm on a 20 cm step the result is 0.5.
    return static_cast<float>(FMath::Clamp((OutHit.Distance - 1.0) / Length, 0.0, 1.0));
}

bool ARBLEnemy::MoveStep(const FVector& Delta, FHitResult* OutHit)
{
    FHitResult Hit;
    // A blocked step is still taken as far as it is free, but true is returned only for the whole
    // of it. StepLunge relies on that.
    const float F = SweepStep(Delta, Hit);
    if (F > 0.f)
    {
        SetActorLocation(GetActorLocation() + Delta * F);
    }
    if (OutHit)
    {
        *OutHit = Hit;
    }
    return F >= 1.f;
}

void ARBLEnemy::StepAround(const FVector& Delta, float DeltaSeconds)
{
    FHitResult Hit;
    const float F = SweepStep(Delta, Hit);
    if (F > 0.f)
    {
        SetActorLocation(GetActorLocation() + Delta * F);
    }
    const UPrimitiveComponent* Blocker = Hit.GetComponent();
    if (F >= 1.f || !Hit.bBlockingHit || !Blocker)
    {
        // The kept side runs out only while the way is clear; each new detour sets it back to a
        // full second.
        SteerHold = std::max(SteerHold - DeltaSeconds, 0.f);
        SteerSide = SteerHold > 0.f ? SteerSide : 0;
        return;
    }
    FVector Side = RBLSteerAround(GetActorLocation(), Delta, Hit.Normal, Blocker->GetWorldBounds());
    if (Side.IsZero())
    {
        return;
    }
    // Once he has gone round one side he keeps to it for a while, so that two things in his way
    // (the table and a man beside it) cannot turn him back and forth.
    const FVector Across(-Delta.Y, Delta.X, 0.0); // to the right of his way
    // A negative product means the suggested side is opposite to the one he is keeping to, so it
    // is turned round.
    if (SteerSide != 0 && FVector::DotProduct(Side, Across) * SteerSide < 0.0)
    {
        Side = -Side;
    }
    // Along the face, a little off it (a capsule touching the face cannot sweep along it); when that
    // side is shut as well, the other one.
    const FVector Off = Flat(Hit.Normal).GetSafeNormal() * 1.5;
    // Only the unused part of the step goes sideways: 4 cm with a quarter already walked leaves 3.
    const FVector Along = Side * (Delta.Size() * (1.0 - F));
    const FVector Before = GetActorLocation();
    MoveStep(Along + Off, nullptr);
    // Less than 0.1 cm of movement counts as shut, and the opposite side is tried with the same
    // length.
    if ((GetActorLocation() - Before).SizeSquared2D() < 0.01)
    {
        Side = -Side;
        MoveStep(Off - Along, nullptr);
    }
    // Taken after the possible change of side, so the side remembered is the one last tried.
    const double Turn = FVector::DotProduct(Side, Across);
    if (Turn != 0.0)
    {
        SteerSide = Turn > 0.0 ? 1 : -1;
        SteerHold = 1.f;
    }
}

bool ARBLEnemy::CanMoveLunge(const FVector& Direction, float Distance) const
{
    // With no armed move chosen there is no lunge to test, so the answer is yes.
    const int32_t W = GetMeleeWeaponIndex();
    if (W < 0 || MeleeMoveIndex < 0)
    {
        return true;
    }
    const FRBLMeleeMove& M = RBLGetMeleeWeaponDef(W).Moves[static_cast<size_t>(MeleeMoveIndex)];
    FHitResult Hit;
    // Only a move that lunges, started beyond its strike distance, needs free ground. From 150 cm
    // with a strike distance of 110, the next 40 cm are swept.
    return !(M.LungeStart >= 0.f && Distance > M.StrikeDistance &&
             SweepStep(Direction * (Distance - M.StrikeDistance), Hit) < 1.f);
}

void ARBLEnemy::StepLunge(float DeltaSeconds, float LungeStart, float HitTime, float StrikeDistance, float& Distance,
                          const FVector& Direction)
{
    // The lunge runs from its start time up to the hit time and ends early once he is at strike
    // distance.
    if (LungeStart < 0.f || MeleeClock < LungeStart || MeleeClock >= HitTime || Distance <= StrikeDistance)
    {
        return;
    }
    const float Left = Distance - StrikeDistance;
    // Spreads what is left over the time left: 30 cm with 0.2 s to go and a 0.05 s frame gives 7.5
    // cm. Using at least one frame as the time left keeps the last step from overshooting.
    const float Step = std::min(Left / std::max(HitTime - MeleeClock, DeltaSeconds) * DeltaSeconds, Left);
    if (MoveStep(Direction * Step, nullptr))
    {
        // Distance belongs to the caller, whose hit test then sees the shorter gap. After a
        // blocked step it stays as it was and is measured afresh next frame.
        Distance -= Step;
    }
}

// ---------------------------------------------------------------------------------------------------
// The loop

void ARBLEnemy::TickCloseCombat(float DeltaSeconds)
{
    // MeleeClock drives the whole loop. Below zero it is a pause counting up, at zero a move may
    // start, and from zero on it is the time into the running move, until the strike code sets it
    // negative again.
    ARBLPlayerPawn* Lead = RBLGetPlayerPawn(this);
    if (!Lead || bPassive)
    {
        return;
    }
    // While a blocked blow is recoiling, that update alone runs: no turning, stepping or striking.
    if (BlockedTime >= 0.f)
    {
        UpdateBlockedRecoil(DeltaSeconds);
        return;
    }
    const FVector ToHead = Flat(Lead->GetHeadLocation() - GetActorLocation());
    float D = static_cast<float>(ToHead.Size());
    const FVector U = D < 0.0001f ? FVector::ZeroVector : ToHead / static_cast<double>(D);
    if (!U.IsZero())
    {
        TurnToward(FRotator(0.0, U.Rotation().Yaw, 0.0), 200.f, DeltaSeconds);
    }

    const int32_t W = GetMeleeWeaponIndex();
    // Three ways to fight follow: a chosen unarmed strike, a chosen armed move, or the classic
    // swing or punch when neither index is set.
    const bool bStrikeMode = W < 0 && StrikeIndex >= 0;
    const bool bMoveMode = W >= 0 && MeleeMoveIndex >= 0;
    const float Reach =
        W < 0 ? (bStrikeMode ? GetStrikeStartDistance() : 68.f) : (bMoveMode ? GetMeleeStartDistance() : 120.f);
    // Must come before the strike updates, which read the blade ends it sets.
    UpdateMeleeWeapon();

    if (MeleeClock >= 0.f)
    {
        MeleeClock += DeltaSeconds;
        if (bStrikeMode)
        {
            UpdateUnarmedStrike(DeltaSeconds, Lead, D, U);
        }
        else if (bMoveMode)
        {
            UpdateArmedStrike(DeltaSeconds, Lead, D, U);
        }
        else
        {
            UpdateClassicStrike(Lead, D, U, Reach);
        }
        return;
    }

    // Capped at exactly zero, which is what makes the equality tests below dependable.
    MeleeClock = std::min(MeleeClock + DeltaSeconds, 0.f);
    if (D > Reach)
    {
        // Closes in at 240 cm a second but not past the reach.
        StepAround(U * std::min(D - Reach, DeltaSeconds * 240.f), DeltaSeconds);
        PlayLoopAnim(GetMoveAnim(240.f));
    }
    else
    {
        // He backs off only when more than 10 cm inside the reach, and more slowly. That band
        // keeps him from shuffling back and forth at the edge.
        if ((bStrikeMode || bMoveMode) && D < Reach - 10.f)
        {
            MoveStep(-U * std::min(Reach - 10.f - D, DeltaSeconds * 95.f), nullptr);
        }
        PlayLoopAnim(GetGuardAnim());
    }
    if (MeleeClock != 0.f)
    {
        return;
    }
    // A gap of up to 8 cm over the reach is accepted. Beyond it the clock goes back 0.05 s, so the
    // start is tried again almost at once.
    if (D > Reach + 8.f)
    {
        MeleeClock = -0.05f;
    }
    else if (bStrikeMode && !CanStrikeLunge(U, D))
    {
        PickStrike(20.f);
        MeleeClock = -0.05f;
    }
    if (MeleeClock == 0.f && bMoveMode && !CanMoveLunge(U, D))
    {
        // The way for this lunge is blocked, so another move is picked as if the lead were 20 cm
        // away. The count is not raised, because no move was made.
        PickMeleeMove(20.f);
        MeleeClock = -0.05f;
    }
    if (MeleeClock != 0.f)
    {
        return;
    }
    // The move starts; its clock counts from the next frame.
    bStrikeResolved = false;
    // Without this the first frame would sweep the blade from where the previous move left it.
    bPrevBladeValid = false;
    bPrevStrikeValid = false;
    UAnimSequence* Clip = bStrikeMode ? StrikeAnims[static_cast<size_t>(StrikeIndex)]
                          : bMoveMode ? ArmedStrikeAnims[static_cast<size_t>(MeleeMoveIndex + 4 * W)]
                          : W < 0     ? PunchAttackAnim
                                      : SwordAttackAnim;
    PlayAnim(Clip, false, 0.08f);
}

void ARBLEnemy::UpdateArmedStrike(float DeltaSeconds, ARBLPlayerPawn* Lead, float Distance, const FVector& Direction)
{
    // Called only with a weapon and a chosen move, so neither index is checked here.
    const int32_t W = GetMeleeWeaponIndex();
    const FRBLMeleeMove& M = RBLGetMeleeWeaponDef(W).Moves[static_cast<size_t>(MeleeMoveIndex)];
    StepLunge(DeltaSeconds, M.LungeStart, M.HitTime, M.StrikeDistance, Distance, Direction);

    // In a move's first frame there is no earlier blade, so the sweep begins and ends at the
    // present one.
    const FVector FromBase = bPrevBladeValid ? PrevBladeBase : BladeBase;
    const FVector FromTip = bPrevBladeValid ? PrevBladeTip : BladeTip;
    PrevBladeBase = BladeBase;
    PrevBladeTip = BladeTip;
    bPrevBladeValid = true;

    ARBLGameMode* GameMode = GetGameMode();
    // The player can parry until 0.2 s after the hit time, as long as the blow has not landed. It
    // is tested before the hit, so a parry wins when both fall in one frame.
    if (!bStrikeResolved && MeleeClock <= M.HitTime + 0.2f && Lead->ParryWithHeldItem(BladeBase, BladeTip))
    {
        bStrikeResolved = true;
        if (GameMode)
        {
            GameMode->PlayBladeImpact((BladeBase + BladeTip) * 0.5, false);
        }
        Lead->StartClashStep(Direction);
        // A parried move is cut short and costs him 1.1 s. The next one is picked now, so the loop
        // already knows what reach to keep in the pause.
        MeleeClock = -1.1f;
        ++MeleeMoveCount;
        bPrevBladeValid = false;
        PickMeleeMove(Distance);
        PlayLoopAnim(GetGuardAnim());
        return;
    }

    // With a hit time of 0.6 s the blade can wound from 0.48 to 0.74 s.
    if (!bStrikeResolved && MeleeClock >= M.HitTime - 0.12f && MeleeClock <= M.HitTime + 0.14f)
    {
        const FVector Head = Lead->GetHeadLocation();
        // The player's body is taken as an upright line from the head to 70 cm below it.
        const FVector Feet = Head - FVector(0.0, 0.0, 70.0);
        double Nearest = 1e30;
        // Tests five positions between the last frame's blade and this one, so a fast swing cannot
        // jump over the body. A tip that moved 80 cm is checked every 20.
        for (const double C : {0.0, 0.25, 0.5, 0.75, 1.0})
        {
            const FVector A = FromBase + (BladeBase - FromBase) * C;
            const FVector B = FromTip + (BladeTip - FromTip) * C;
            Nearest = std::min(Nearest, SegmentDistance(A, B, Head, Feet));
        }
        const float BladeRadius = RBLGetMeleeWeaponDef(W).BladeRadius;
        if (Distance <= M.StrikeDistance + 16.f && Nearest < BladeRadius)
        {
            FCollisionQueryParams Params(TagArmed, false, this);
            Params.AddIgnoredActor(Lead);
            FHitResult Hit;
            // Anything solid between the blade's base and a point 35 cm below the head stops the
            // hit. The blow stays unresolved, so a later frame in the window may still land it.
            if (!GetWorld()->LineTraceSingleByChannel(Hit, BladeBase, Head - FVector(0.0, 0.0, 35.0), ECC_WorldStatic,
                                                      Params))
            {
                bStrikeResolved = true;
                Lead->TakeHit(1, this);
            }
        }
    }

    if (MeleeClock >= M.EndTime)
    {
        // The clock turns into this move's own pause; the next move is picked at its beginning.
        MeleeClock = -M.Recovery;
        ++MeleeMoveCount;
        bPrevBladeValid = false;
        PickMeleeMove(Distance);
        PlayLoopAnim(GetGuardAnim());
    }
}

void ARBLEnemy::UpdateClassicStrike(ARBLPlayerPawn* Lead, float Distance, const FVector& Direction, float Reach)
{
    // One timing serves both the armed swing and the punch; this decides only how contact is
    // measured and whether the player can parry.
    const bool bArmed = GetMeleeWeaponIndex() >= 0;
    ARBLGameMode* GameMode = GetGameMode();
    if (bArmed && !bStrikeResolved && Lead->ParryWithHeldItem(BladeBase, BladeTip))
    {
        MeleeClock = -1.1f;
        bStrikeResolved = true;
        if (GameMode)
        {
            GameMode->PlayBladeImpact(BladeBase, false);
        }
        Lead->StartClashStep(-Direction);
        PlayLoopAnim(GetGuardAnim());
        return;
    }
    // The window almost matches the blade's fall from 0.45 to 0.73 s in UpdateMeleeWeapon.
    if (!bStrikeResolved && MeleeClock >= 0.48f && MeleeClock <= 0.75f)
    {
        const FVector Head = Lead->GetHeadLocation();
        const FVector Chest = Head - FVector(0.0, 0.0, 35.0);
        const FVector Hand = Body->GetSocketLocation(HandSocket);
        // Armed, the nearer of head and chest is measured to the blade; with fists, to the right
        // hand.
        const double Near = bArmed ? std::min(FMath::PointDistToSegment(Chest, BladeBase, BladeTip),
                                              FMath::PointDistToSegment(Head, BladeBase, BladeTip))
                                   : std::min((Head - Hand).Size(), (Chest - Hand).Size());
        // Fists are allowed 30 cm against the blade's 22. The distance test keeps a stray pose
        // from hitting at long range.
        if (Near < (bArmed ? 22.0 : 30.0) && Distance <= Reach + 12.f)
        {
            FCollisionQueryParams Params(TagMelee, false, this);
            Params.AddIgnoredActor(Lead);
            FHitResult Hit;
            if (!GetWorld()->LineTraceSingleByChannel(Hit, Hand, Chest, ECC_WorldStatic, Params))
            {
                bStrikeResolved = true;
                Lead->TakeHit(1, this);
            }
        }
    }
    if (MeleeClock >= 1.f)
    {
        // The classic move ends after one second and is followed by a pause of 0.7 s.
        MeleeClock = -0.7f;
        PlayLoopAnim(GetGuardAnim());
    }
}

bool ARBLEnemy::TryParry(const FVector& BladeStart, const FVector& BladeEnd, ARBLPlayerPawn* Lead)
{
    // Early in a pause he cannot parry; in its last 0.3 s and throughout a move he can. Since a
    // parry sets the clock to -1.1, about 0.8 s pass before the next.
    if (!Lead || GetMeleeWeaponIndex() < 0 || !bAlive || bCut || bOutOfFight || bCivilian || bShutOut || bTurncoat ||
        HoldingHand.IsValid() || MeleeClock < -0.3f)
    {
        return false;
    }
    // Brings his blade up to the present hand pose before the two blades are compared.
    UpdateMeleeWeapon();
    FVector P;
    FVector Q;
    FMath::SegmentDistToSegmentSafe(BladeStart, BladeEnd, BladeBase, BladeTip, P, Q);
    // The blades count as crossed when their closest points are within 9 cm.
    if ((P - Q).Size() > 9.0)
    {
        return false;
    }
    MeleeClock = -1.1f;
    // His own swing ends here too, and marking it resolved keeps it from also wounding the player.
    // The chosen move is kept for after the pause.
    bStrikeResolved = true;
    bPrevBladeValid = false;
    PlayLoopAnim(GetGuardAnim());
    if (ARBLGameMode* GameMode = GetGameMode())
    {
        // The impact is placed midway between the closest points. A parry also counts as the start
        // of the action.
        GameMode->PlayBladeImpact((P + Q) * 0.5, false);
        GameMode->NotifyActionStarted();
    }
    Lead->StartClashStep(RBLHorizontalUnit(Lead->GetHeadLocation() - GetActorLocation()));
    return true;
}
