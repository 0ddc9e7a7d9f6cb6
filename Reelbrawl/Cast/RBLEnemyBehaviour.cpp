// ARBLEnemy: the frame (Tick) and everything a gunman does with a gun: waiting off stage and coming
// in, walking and patrolling, turning to the target, the firing cycle, return shots and the
// sniper's glint.
#include "Cast/RBLBlendAnimInstance.h"
#include "Cast/RBLEnemy.h"
#include "Cast/RBLEnemyRules.h"
#include "Cast/RBLReactionMesh.h"
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLModuleConstants.h"
#include "SceneFlow/RBLTimeSubsystem.h"

#include "Render/ParticleSystemComponent.h"
#include "Render/TextRenderComponent.h"

#include "World/CapsuleComponent.h"
#include "World/StaticMeshComponent.h"
#include "World/World.h"

#include "Core/MathUtil.h"

#include <cmath>

namespace
{
const FVector Up(0.0, 0.0, 1.0);

// Only the yaw is kept, so a target above or below never tips the upright capsule forward or back.
FRotator FacingOf(const FVector& Direction)
{
    return FRotator(0.0, Direction.Rotation().Yaw, 0.0);
}
} // namespace

// The rate becomes a limit for this frame: 220 degrees per second over 0.02 s allows 4.4 degrees.
void ARBLEnemy::TurnToward(const FRotator& Target, float DegreesPerSecond, float DeltaSeconds)
{
    const FRotator Current = GetActorRotation();
    const FRotator Turned = RBLTurnToward(Current, Target, DegreesPerSecond * DeltaSeconds);
    // Already facing it: a turn moves the capsule, the body and everything they carry, so a man
    // standing on his aim moves nothing.
    if (!Turned.Equals(Current, 1e-3))
    {
        SetActorRotation(Turned);
    }
}

// Works as a ladder of states: the first one that applies takes the frame and returns, so the
// timers further down stand still meanwhile. The order is therefore the priority: death before
// grab moves, grab moves before holds, and knockdown, roll and walk before any shooting.
void ARBLEnemy::Tick(float DeltaSeconds)
{
    Super::Tick(DeltaSeconds);
    // These three run ahead of every early return. The glint depends on it: UpdateScopeGlint hides
    // the glint itself once he is ragdolling or no longer hostile, and the returns below would
    // otherwise leave it showing.
    UpdateHeadTurn(DeltaSeconds);
    UpdateScopeGlint();
    UpdateHumanShield(DeltaSeconds);
    ARBLGameMode* GameMode = GetGameMode();
    if (!GameMode || bCut)
    {
        return;
    }
    if (bWaitingToEnter)
    {
        TickEntering(*GameMode, DeltaSeconds);
        return;
    }
    if (bBoss || bVIP)
    {
        const FVector ToLead = GameMode->GetLeadTargetPoint() - GetActorLocation();
        BossBar->SetWorldRotation(FacingOf(ToLead));
    }
    const bool bLive = IsLivePhase(*GameMode);
    if (!bAlive)
    {
        if (bCarried)
        {
            if (HoldingHand.IsValid())
            {
                UpdateHold();
            }
            else
            {
                // The hand is a weak pointer and may vanish while he is carried. Dropping the flag
                // here lets the next frame treat him as an ordinary dead body.
                bCarried = false;
                ClearHold();
            }
            return;
        }
        if (!bRagdoll)
        {
            return;
        }
        // Twitches and body impacts use up their time only in a live phase, so a pause between
        // phases does not eat them.
        if (TwitchTime > 0.f && bLive)
        {
            TwitchTime -= DeltaSeconds;
            TwitchTimer -= DeltaSeconds;
            if (TwitchTimer <= 0.f)
            {
                TwitchTimer = 0.12f;
                if (URBLTimeSubsystem* Time = URBLTimeSubsystem::Get(this))
                {
                    // Seven bones can twitch: a fraction of 0.5 gives index 3, and the min keeps a
                    // fraction that rounds up to 1 from reading past index 6.
                    const int32_t Index = std::min(static_cast<int32_t>(Random.GetFraction() * 7.f), 6);
                    FVector Push = Random.GetUnitVector() * (20.0 + 25.0 * Random.GetFraction());
                    // The upward part is removed so that a twitch, 20 to 45 strong before this,
                    // jerks the body without lifting it off the floor.
                    if (Push.Z > 0.0)
                    {
                        Push.Z = 0.0;
                    }
                    Time->AddImpulse(Body, Push, RBLTwitchBones[Index]);
                }
            }
        }
        if (BodyImpactTime > 0.f && bLive)
        {
            BodyImpactTime -= DeltaSeconds;
            // Reported on each frame while the time lasts, from where the pelvis is now, so the
            // game mode can follow a flying body along its way.
            GameMode->HandleBodyImpact(this, Body->GetSocketLocation("pelvis"), BodyImpactDirection);
        }
        return;
    }
    // A grab move or a holding hand outranks the hostage state, so the lead can take hold of a
    // hostage and the branches below then drive him.
    if ((bHeldHostage || FreedTime >= 0.f) && CurrentGrabMove == ERBLGrabMove::None && !HoldingHand.IsValid())
    {
        UpdateHostage(DeltaSeconds);
        return;
    }
    // The end of a take stops the living where they are, but a grab move already begun runs on
    // until it is resolved.
    if (GameMode->TakeEndKind != 0 && CurrentGrabMove == ERBLGrabMove::None)
    {
        return;
    }
    // Grab moves and holds come before the live-phase check, so they keep going in phases where he
    // would otherwise stand idle.
    if (CurrentGrabMove != ERBLGrabMove::None)
    {
        TurnToward(FRotator(0.0, GrabMoveYaw, 0.0), 620.f, DeltaSeconds);
        GrabMoveTime -= DeltaSeconds;
        // The bone hit comes when 0.3 s of the move are left. The flag keeps it to one, since the
        // time stays under 0.3 for several frames.
        if (CurrentGrabMove == ERBLGrabMove::ArmBar && !bGrabMoveEffectDone && GrabMoveTime <= 0.3f)
        {
            bGrabMoveEffectDone = true;
            GameMode->PlayBoneHit(Body->GetSocketLocation(bGrabMoveLeft ? "lowerarm_l" : "lowerarm_r"));
        }
        if (GrabMoveTime <= 0.f)
        {
            ResolveGrabMove();
        }
        return;
    }
    if (bOutOfFight || HoldingHand.IsValid())
    {
        if (HoldingHand.IsValid())
        {
            UpdateHold();
        }
        return;
    }
    if (!bLive)
    {
        return;
    }
    if (KnockdownTime >= 0.f)
    {
        UpdateKnockdown(DeltaSeconds);
        return;
    }
    if (RollTime >= 0.f)
    {
        UpdateDodgeRoll(DeltaSeconds);
        return;
    }
    if (bMoving)
    {
        StepWalk(*GameMode, DeltaSeconds);
        return;
    }
    const bool bActionStarted = GameMode->bActionStarted;
    // Patrol belongs to the time before the action. When it starts he stays at whatever point of
    // his line he had reached and fights from there.
    if (!RBLNearlyZero(PatrolOffset) && !bActionStarted)
    {
        StepPatrol(DeltaSeconds);
        return;
    }
    if (UpdateShieldTaking(DeltaSeconds))
    {
        return;
    }
    FVector Target;
    if (!ChooseTarget(*GameMode, Target))
    {
        return;
    }
    // While a blocked strike plays out (BlockedTime from 0 up) he keeps his facing.
    if ((bActionStarted || bFacesPlayerWhenCold) && BlockedTime < 0.f)
    {
        TurnToward(FacingOf(Target - GetActorLocation()), 220.f, DeltaSeconds);
    }
    // Placed before recovery and stagger, so a man who was just hit still gets his queued shots
    // off while he reels.
    if (ReturnShotsQueued > 0)
    {
        if (!bActionStarted || bUnarmed || bCloseCombat || bPassive)
        {
            ReturnShotsQueued = 0;
        }
        else
        {
            ReturnShotTimer -= DeltaSeconds;
            if (ReturnShotTimer <= 0.f)
            {
                // At most one return shot leaves per frame, and the timer is set anew rather than
                // added to. With frames of 0.02 s, shots follow each other after six frames, about
                // 0.12 s.
                FireReturnShot();
                --ReturnShotsQueued;
                ReturnShotTimer = 0.11f;
            }
        }
    }
    if (RecoverTime > 0.f)
    {
        RecoverTime -= DeltaSeconds;
        if (RecoverTime > 0.f)
        {
            return;
        }
        bStunned = false;
        if (!LimpBone.IsNone())
        {
            // The limp limb stops simulating and its physics weight goes to 0, which hands it back
            // to the animation. Clearing the name afterwards marks that no limb is limp.
            Body->SetAllBodiesBelowSimulatePhysics(LimpBone, false, true);
            Body->SetAllBodiesBelowPhysicsBlendWeight(LimpBone, 0.f, false, true);
            LimpBone = FName();
        }
        PlayPoseLoop();
        return;
    }
    if (StaggerTime > 0.f)
    {
        StaggerTime -= DeltaSeconds;
        if (StaggerTime <= 0.f)
        {
            PlayPoseLoop();
        }
        // Fighters and unarmed men lose the frame to a stagger. A gunman falls through and keeps
        // firing, with the wider cone that FireAimedShot gives him while StaggerTime runs.
        if (bCloseCombat || bUnarmed || WeaponType == ERBLWeapon::None)
        {
            return;
        }
    }
    if (bCloseCombat)
    {
        TickCloseCombat(DeltaSeconds);
        return;
    }
    if (!bActionStarted || bUnarmed || bPassive)
    {
        return;
    }
    // Range is tested only until he engages. After that he keeps firing however far the target
    // moves, because nothing in this function clears bEngaged.
    if (!bEngaged)
    {
        const FVector Flat(Target.X - GetActorLocation().X, Target.Y - GetActorLocation().Y, 0.0);
        if (Flat.Size() > EngageRange)
        {
            return;
        }
        FireTimer = FirstShotDelay;
        bEngaged = true;
        PlayLoopAnim(GetPoseAnim(true));
    }
    FireTimer -= DeltaSeconds;
    // Intervals are added to the timer, so a late frame's overshoot counts toward the next shot
    // and the rate does not depend on frame length. With ShotsPerBurst 3 and the timer at -0.2 on
    // a fresh burst, two shots leave (-0.2, -0.08, then 0.04). The limit of four keeps one long
    // frame from emptying many bursts; what is still owed stays as a negative timer.
    for (int32_t Shot = 0; Shot < 4 && FireTimer <= 0.f; ++Shot)
    {
        FireAimedShot(Target);
        --ShotsLeftInBurst;
        if (ShotsLeftInBurst < 1)
        {
            ShotsLeftInBurst = ShotsPerBurst;
            FireTimer += BurstInterval;
        }
        else
        {
            FireTimer += ShotInterval;
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// Coming in

void ARBLEnemy::TickEntering(ARBLGameMode& GameMode, float DeltaSeconds)
{
    if (!bAlive || !IsLivePhase(GameMode) || bShutOut || GameMode.TakeEndKind != 0)
    {
        return;
    }
    float Walk = 0.f;
    float Door = 0.f;
    if (CurrentEntrance >= 0)
    {
        GameMode.GetEntranceRecessTimes(CurrentEntrance, Walk, Door);
    }
    // The latch allows one pulse per approach, as the conditions below stay true on every later
    // frame.
    const auto Pulse = [this, &GameMode]
    {
        if (!bEntrancePulsed)
        {
            bEntrancePulsed = true;
            GameMode.PulseEntranceOf(this);
        }
    };
    bool bDue = false;
    if (EntranceDelay >= 0.f)
    {
        EntranceDelay -= DeltaSeconds;
        if (EntranceDelay <= 1.2f)
        {
            Pulse();
        }
        // He sets out early by the time the walk out of the recess takes, so that he appears when
        // the delay ends.
        bDue = EntranceDelay <= Walk;
    }
    else if (EnterOnBossPhase >= 1)
    {
        bDue = GameMode.BossPhase >= EnterOnBossPhase;
    }
    else
    {
        if (!GameMode.bActionStarted)
        {
            return;
        }
        EnterClock += DeltaSeconds;
        // With EnterAfter 10, no extra delay, Door 0.5 and Walk 0.8, Due is 9.5: the pulse comes
        // at 8.3 s and he sets out at 8.7 s.
        const float Due = GameMode.GetEntranceExtraDelay(CurrentEntrance) + EnterAfter - Door;
        if (CurrentEntrance >= 0 && EnterClock >= Due - 1.2f)
        {
            Pulse();
        }
        bDue = EnterClock >= Due - Walk;
    }
    if (!bDue)
    {
        return;
    }
    FVector Offset = EnterFrom;
    if (CurrentEntrance >= 0)
    {
        // The reroute may replace Offset. Result 2 keeps him out, since bShutOut stops this
        // function from then on. Result 1 makes him wait again.
        switch (GameMode.RerouteFromLockedEntrance(this, Offset))
        {
        case 2:
            bShutOut = true;
            return;
        case 1:
            bEntrancePulsed = false;
            // Hands the wait to the EntranceDelay trigger, which is due once the delay falls to
            // Walk: 4 s from now if the recess times stay the same. The cleared latch lets the
            // entrance pulse again.
            EntranceDelay = Walk + 4.f;
            return;
        default:
            break;
        }
    }
    bWaitingToEnter = false;
    const FVector Home = HomeTransform.GetLocation();
    const FVector Entry(Home.X + Offset.X, Home.Y + Offset.Y, Home.Z);
    std::vector<FVector> Path;
    GameMode.GetEntrancePath(CurrentEntrance, Path);
    FVector Recess;
    if (!Path.empty())
    {
        // Path points lie on their floors: the body keeps its height above the floor it stands on.
        const double Lift = Home.Z - FloorHeight;
        const FVector First(Path.front().X, Path.front().Y, Path.front().Z + Lift);
        SetActorLocation(First, false, nullptr, ETeleportType::TeleportPhysics);
        SetSceneActive(true);
        // Must come after he is placed, as MoveTo takes its height from the actor, and before the
        // points are added, as MoveTo empties MovePath. The target is where he already stands, so
        // the first walk step goes straight on to the next point.
        MoveTo(First, 430.f);
        for (size_t I = 1; I < Path.size(); ++I)
        {
            MovePath.emplace_back(Path[I].X, Path[I].Y, Path[I].Z + Lift);
        }
        MovePath.push_back(Entry);
        MovePath.push_back(Home);
        GameMode.NotifyEntranceUsed(this);
    }
    else if (GameMode.GetEntranceRecessPoint(CurrentEntrance, Recess))
    {
        SetActorLocation(FVector(Recess.X, Recess.Y, Home.Z), false, nullptr, ETeleportType::TeleportPhysics);
        SetSceneActive(true);
        MoveTo(Entry, 430.f);
        MovePath.push_back(Home);
        GameMode.NotifyEntranceUsed(this);
    }
    else
    {
        SetActorLocation(Home + Offset, false, nullptr, ETeleportType::TeleportPhysics);
        SetSceneActive(true);
        MoveTo(Home, 430.f);
    }
}

// ---------------------------------------------------------------------------------------------------
// Walking and patrolling

void ARBLEnemy::MoveTo(const FVector& Point, float Speed)
{
    MovePath.clear();
    // The target takes his own height, so a plain walk stays level whatever height Point has.
    MoveTarget = FVector(Point.X, Point.Y, GetActorLocation().Z);
    MoveSpeed = Speed;
    bMoving = true;
    PlayLoopAnim(GetMoveAnim(Speed));
}

void ARBLEnemy::ChargeTo(const FVector& Point)
{
    if (bAlive && !bCut && !bOutOfFight && !HoldingHand.IsValid() && CurrentGrabMove == ERBLGrabMove::None)
    {
        MoveTo(Point, 135.f);
    }
}

void ARBLEnemy::StepWalk(ARBLGameMode& GameMode, float DeltaSeconds)
{
    FVector Offset = MoveTarget - GetActorLocation();
    // Legs of a path keep their height difference, so he can climb or descend along it.
    if (MovePath.empty() && !bFollowingPath)
    {
        Offset.Z = 0.0;
    }
    // With more points ahead he looks where he is going. On the last leg he turns to the lead
    // instead, even if that means walking sideways.
    if (!MovePath.empty())
    {
        TurnToward(FacingOf(Offset), 540.f, DeltaSeconds);
    }
    else
    {
        TurnToward(FacingOf(GameMode.GetLeadTargetPoint() - GetActorLocation()), 300.f, DeltaSeconds);
    }
    const double Length = Offset.Size();
    if (Length >= 3.0)
    {
        // The step is capped at what is left, so he cannot overshoot: 430 cm/s over 0.02 s is 8.6
        // cm, but with 5 cm to go he moves 5.
        const double Step = std::min(static_cast<double>(DeltaSeconds * MoveSpeed), Length);
        SetActorLocation(GetActorLocation() + Offset / Length * Step);
        return;
    }
    if (!MovePath.empty())
    {
        MoveTarget = MovePath.front();
        MovePath.erase(MovePath.begin());
        // Stays set after the last point is taken from the list, so that the final leg still keeps
        // its height.
        bFollowingPath = true;
        return;
    }
    bMoving = false;
    bFollowingPath = false;
    PlayPoseLoop();
}

void ARBLEnemy::StepPatrol(float DeltaSeconds)
{
    // The floor of 1 cm avoids a division by zero for an offset that is purely vertical.
    const double L = std::max(FVector(PatrolOffset.X, PatrolOffset.Y, 0.0).Size(), 1.0);
    const double Before = std::cos(PatrolSpeed * PatrolClock * FMath::PI / L);
    PatrolClock += DeltaSeconds;
    const double After = std::cos(PatrolSpeed * PatrolClock * FMath::PI / L);
    // The place comes from the clock, not from adding steps, so it cannot drift. The cosine eases
    // him in and out at both ends: with a 180 cm offset at 90 cm/s he is halfway after 1 s, at the
    // far end after 2 s and home after 4 s. PatrolSpeed is thus his average speed; he is faster
    // mid-way.
    SetActorLocation(HomeTransform.GetLocation() + PatrolOffset * (0.5 - 0.5 * After));
    FVector Heading(PatrolOffset.X, PatrolOffset.Y, 0.0);
    // A rising cosine means that he is on the way home, so he faces the other way.
    if (Before <= After)
    {
        Heading = -Heading;
    }
    TurnToward(FacingOf(Heading), 260.f, DeltaSeconds);
    if (GetBlendInstance())
    {
        UAnimSequence* Walk = GetArmedLoopAnim(2);
        if (!Walk)
        {
            Walk = WeaponType != ERBLWeapon::None && !bUnarmed ? WalkAnim
                                                               : (UnarmedWalkAnim ? UnarmedWalkAnim : StandAnim);
        }
        // Started only on a change; asking again on each frame would keep restarting the fade.
        if (Walk && GetCurrentAnim() != Walk)
        {
            PlayLoopAnim(Walk);
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// Targets and shots

bool ARBLEnemy::ChooseTarget(ARBLGameMode& GameMode, FVector& OutPoint)
{
    ARBLEnemy* Target = CurrentTarget.Get();
    // Turncoats do not count as active hostiles, so the second half of the test lets the others
    // keep one as their target while he lives and is in the scene.
    if (Target && !Target->IsActiveHostile() && !(Target->bTurncoat && Target->bAlive && !Target->bCut))
    {
        CurrentTarget.Reset();
        Target = nullptr;
    }
    // A turncoat never falls back to the lead: without a fitting enemy he gets no target, and Tick
    // ends his frame there.
    if (bTurncoat && (!Target || Target->bWaitingToEnter))
    {
        Target = GameMode.FindNearestActiveEnemy(this);
        CurrentTarget = Target;
        if (!Target)
        {
            return false;
        }
    }
    OutPoint = Target ? Target->GetActorLocation() + Up * 25.0 : GameMode.GetLeadTargetPoint();
    return true;
}

void ARBLEnemy::FireShot(const FVector& Direction)
{
    ARBLGameMode* GameMode = GetGameMode();
    if (!GameMode)
    {
        return;
    }
    const FVector Muzzle = MuzzleFX->GetComponentLocation();
    const bool bSniper = WeaponType == ERBLWeapon::Sniper;
    // Snipers take their speed from the gun table, so the ProjectileSpeed set on the enemy has no
    // effect for them.
    const float Speed = bSniper ? GetGunSpec(ERBLWeapon::Sniper).ProjectileSpeed : ProjectileSpeed;
    GameMode->FireProjectile(Muzzle, Direction, Speed, BulletDamage, this, false, false, bSniper);
    MuzzleFX->Activate(true);
    if (bSniper)
    {
        GameMode->PlayWeaponShot(Muzzle, WeaponType);
    }
    else
    {
        GameMode->PlayGunshot(Muzzle, false, WeaponType == ERBLWeapon::Rifle);
    }
}

void ARBLEnemy::FireAimedShot(const FVector& Target)
{
    if (!GetGameMode() || bUnarmed)
    {
        return;
    }
    const FVector Muzzle = MuzzleFX->GetComponentLocation();
    const FVector ToTarget = Target - Muzzle;
    const double Length = ToTarget.Size();
    const FVector Direction = Length < 0.0001 ? FVector::ZeroVector : ToTarget / Length;
    // Half angle in degrees. With the default error of 1.6 a staggered man gets 1.6 * 3 + 5 = 9.8,
    // and 11.3 if he is also seizing or holding a hostage.
    const float Cone = (ShieldState > 1 && ShieldHostage.IsValid() ? 1.5f : 0.f) +
                       (StaggerTime > 0.f ? AimErrorDegrees * 3.f + 5.f : AimErrorDegrees);
    // A zero aim has no cone to draw from: it stays zero rather than turning into NaN.
    const FVector Aimed = RBLNearlyZero(Direction)
                              ? Direction
                              : Random.VRandCone(Direction, Cone * static_cast<float>(FMath::PI / 180.0));
    FireShot(Aimed);
}

void ARBLEnemy::FireReturnShot()
{
    if (!GetGameMode() || bUnarmed || !bAlive)
    {
        return;
    }
    // A wild shot that ignores the target: up to 70 degrees to either side of his facing, and from
    // 6 below to 9 above level. Both values come from his seeded stream, so changing the number or
    // order of draws changes the rest of his fight.
    const float Yaw = static_cast<float>(GetActorRotation().Yaw) + Random.GetFraction() * 140.f - 70.f;
    const float Pitch = Random.GetFraction() * 15.f - 6.f;
    FireShot(FRotator(Pitch, Yaw, 0.0).Vector());
}

void ARBLEnemy::UpdateScopeGlint()
{
    const ARBLGameMode* GameMode = GetGameMode();
    // Shows only in the last 1.4 s before his next aimed shot, as a warning to the lead.
    const bool bShow = GameMode && WeaponType == ERBLWeapon::Sniper && bEngaged && !bUnarmed && !bRagdoll &&
                       IsActiveHostile() &&
                       (GameMode->Phase == ERBLPhase::Action || GameMode->Phase == ERBLPhase::Practice) &&
                       GameMode->bActionStarted && FireTimer < 1.4f && RecoverTime <= 0.f;
    if (!bShow)
    {
        if (!ScopeGlint->IsHiddenInGame())
        {
            ScopeGlint->SetHiddenInGame(true);
        }
        return;
    }
    const float F = std::clamp(FireTimer / 1.4f, 0.f, 1.f);
    const FVector Muzzle = MuzzleFX->GetComponentLocation();
    const FVector Lead = GameMode->GetLeadTargetPoint();
    const double Distance = FVector::Dist(Muzzle, Lead);
    // Size grows with distance so that it looks equally large from afar, and swells as the shot
    // nears: at 4000 cm from 20 with 1.4 s left to 56 at the shot. It is never under 10.
    const double Size = std::max(Distance * ((1.0 - F) * 0.009 + 0.005), 10.0);
    ScopeGlint->SetWorldLocation(Muzzle + RBLSafeUnit(Lead - Muzzle) * 25.0);
    ScopeGlint->SetWorldScale3D(FVector(Size * 0.01));
    ScopeGlint->SetHiddenInGame(false);
}

FVector ARBLEnemy::GetHeadTarget() const
{
    FVector Head = Body->GetSocketLocation("head");
    if (ShieldState > 1 && ShieldHostage.IsValid())
    {
        // While he seizes or holds a hostage the point moves 4 cm to his right, level with the
        // floor.
        Head += RBLHorizontalUnit(GetActorRightVector()) * 4.0;
    }
    return Head;
}
