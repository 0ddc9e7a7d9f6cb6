/*
 * Moves the car one step at a time. PlainDrive slides a plain car along its home direction; Drive
 * works out place, yaw and speed for a kit-built car and passes them to FinishDriveStep, which
 * adds hop, steering and lean and then places body, shadow, wheels and riders. On the route the
 * place is computed afresh from Travelled, while a skid moves on from where the car is and leaves
 * Travelled alone. bStopped and SkidState decide which branch runs, and nothing here clears them:
 * a stopped car stays so until ResetToHome.
 */
#include "Cast/RBLVehicle.h"

#include "Cast/RBLEnemy.h"
#include "SceneFlow/RBLGameMode.h"
#include "Takes/RBLRecordedSound.h"

#include "World/ActorIterator.h"
#include "World/StaticMeshComponent.h"
#include "World/World.h"

#include "Core/MathUtil.h"

#include <cmath>

namespace
{
// In cm/s². From 1000 cm/s a skid lasts about 0.87 s and, with the slide factor below, covers
// about 370 cm.
constexpr float SkidBraking = 1150.f;
constexpr float SkidSlide = 0.85f;
constexpr float StopInsteadOfSkid = 20.f;
// Speed at which the body lean in a bend reaches 3.2 degrees; it does not limit the speed itself.
constexpr float BendSpeedCap = 430.f;
constexpr float HopGravity = 980.f;
constexpr float BendSteer = -30.f;
constexpr float SteerRate = 110.f;
constexpr float LeanRate = 9.f;
constexpr float SqueakSpeed = 200.f;
constexpr double DegToRad = 0.017453292519943295;
} // namespace

bool ARBLVehicle::IsWaitingToStart(const ARBLGameMode* GameMode, float DeltaSeconds)
{
    if (!bStartWhenHot)
    {
        return false;
    }
    if (!GameMode->bActionStarted)
    {
        return true;
    }
    // Counts from the moment the take is hot, so time spent waiting before that does not use up
    // StartDelay.
    StartWait += DeltaSeconds;
    return StartWait < StartDelay;
}

void ARBLVehicle::PlainDrive(float DeltaSeconds, ARBLGameMode* GameMode)
{
    if (bStopped)
    {
        return;
    }
    if (IsWaitingToStart(GameMode, DeltaSeconds))
    {
        return;
    }
    if (bStopsForObstacles)
    {
        const FVector Probe = GetActorLocation() + GetActorForwardVector() * 240.0 + FVector(0.0, 0.0, 60.0);
        // Whatever the non-zero answer, a plain car just stops here; Drive tells the answers
        // apart.
        if (GameMode->TestCarPath(this, Probe) != 0)
        {
            bStopped = true;
            return;
        }
    }
    Travelled += Speed * DeltaSeconds;
    const FVector Ahead = HomeTransform.GetRotation().RotateVector(FVector(1.0, 0.0, 0.0));
    // Measured from home and not from the last place, so rounding does not add up. The last step
    // may run slightly past Distance.
    SetActorLocation(HomeTransform.GetLocation() + Ahead * static_cast<double>(Travelled));
    PlaceOccupants();
    if (Travelled >= Distance)
    {
        bStopped = true;
        // Reported once, since bStopped now ends later calls at the top.
        if (bEscapeFails)
        {
            GameMode->NotifyVipCarThrough(this);
        }
    }
}

void ARBLVehicle::Drive(float DeltaSeconds, ARBLGameMode* GameMode)
{
    const float Dt = DeltaSeconds;
    const double Z0 = HomeTransform.GetLocation().Z;
    FVector Location = GetActorLocation();
    float Yaw = static_cast<float>(GetActorRotation().Yaw);
    bool bMoved = false;
    bool bOnBend = false;

    // Tested before bStopped, because StartSkid sets that flag too and the skid would never run.
    if (SkidState == 1)
    {
        CurrentSpeed = FMath::Max(CurrentSpeed - SkidBraking * Dt, 0.f);
        // Takes at most what is left, keeping its sign, so the turn ends exactly at 0. With -38
        // left, a rate of 100 and a step of 0.1 s, it turns -10 and leaves -28.
        const float Step = FMath::Sign(SkidTurnLeft) * FMath::Min(FMath::Abs(SkidTurnLeft), SkidTurnRate * Dt);
        SkidTurnLeft -= Step;
        Yaw += Step;
        // Slides along the heading held when the skid began, while the body turns independently of
        // it.
        Location += SkidDirection * static_cast<double>(CurrentSpeed * Dt * SkidSlide);
        if (CurrentSpeed <= 0.f)
        {
            SkidState = 2;
        }
        bMoved = true;
    }
    else if (bStopped)
    {
        // Stays where it came to rest; a hop still runs below.
    }
    else if (IsWaitingToStart(GameMode, Dt))
    {
    }
    else
    {
        // Nobody at the wheel: the first occupant in seat order still in the scene is the driver.
        bool bDriverless = false;
        bool bAnyoneAlive = false;
        // A car that never had riders drives by itself; one whose riders have all gone counts as
        // driverless.
        if (!Occupants.empty())
        {
            const ARBLEnemy* Driver = nullptr;
            for (const FRBLCarOccupant& Occupant : Occupants)
            {
                const ARBLEnemy* Enemy = Occupant.Enemy.Get();
                if (!Enemy || Enemy->bCut)
                {
                    continue;
                }
                // The driver is chosen whether alive or dead, so the next rider does not take over
                // from a dead one.
                Driver = Driver ? Driver : Enemy;
                bAnyoneAlive = bAnyoneAlive || Enemy->bAlive;
            }
            bDriverless = !Driver || !Driver->bAlive;
        }
        if (bDriverless)
        {
            if (CurrentSpeed <= StopInsteadOfSkid)
            {
                bStopped = true;
                SkidState = 2;
            }
            else
            {
                // Both skids turn left, the sharper one when nobody in the car is left alive.
                StartSkid(bAnyoneAlive ? -38.f : -55.f);
            }
        }
        else
        {
            const FVector Forward = GetActorForwardVector();
            float Target = Speed;

            if (bStopsForObstacles)
            {
                const double Reach = HalfLength + 30.0;
                // The height comes from home and not from the current location, so a hop does not
                // lift the probe point.
                const FVector Probe(Location.X + Forward.X * Reach, Location.Y + Forward.Y * Reach,
                                    Z0 + Forward.Z * Reach + 60.0);
                const uint8_t Answer = GameMode->TestCarPath(this, Probe);
                // Answer 2 halts the car undamaged with a crash sound, and the step ends without
                // placing it again.
                if (Answer == 2)
                {
                    bStopped = true;
                    SkidState = 2;
                    CurrentSpeed = 0.f;
                    const FVector Nose(Location.X + Forward.X * HalfLength, Location.Y + Forward.Y * HalfLength,
                                       Z0 + Forward.Z * HalfLength);
                    RBLPlaySoundAtLocationRecorded(this, CrashSound, Nose, 0.9f, 1.1f);
                    return;
                }
                if (Answer == 1)
                {
                    if (!bWrecked)
                    {
                        const double Near = HalfLength - 40.0;
                        // Answer 1 wrecks the car with a blast 40 cm behind its own nose. The hop
                        // this starts runs from the next step on.
                        Blast(FVector(Location.X + Forward.X * Near, Location.Y + Forward.Y * Near,
                                      Z0 + Forward.Z * Near));
                    }
                    return;
                }
            }

            bQueued = false;
            const FVector Queue(Location.X + Forward.X * (HalfLength + 130.0),
                                Location.Y + Forward.Y * (HalfLength + 130.0), 0.0);
            for (TActorIterator<ARBLVehicle> It(GetWorld()); It; ++It)
            {
                const ARBLVehicle* Other = *It;
                if (Other == this || !Other->bKitBuilt || Other->bCut || !Other->bInPlay)
                {
                    continue;
                }
                // Flat distance from a point 130 cm ahead of the nose. With both half lengths at
                // 240, that point is 370 cm ahead of the centre and a car within 380 cm of it
                // counts, so one straight ahead is noticed from 750 cm.
                if (FVector::Dist2D(Other->GetActorLocation(), Queue) < Other->HalfLength + 140.0)
                {
                    bQueued = true;
                    break;
                }
            }
            if (bQueued)
            {
                // A target of 0 slows the car through RBLCarApproachSpeed; it picks up again once
                // the way is free.
                Target = 0.f;
            }

            const FRBLCarRoute Route = GetRoute();
            FVector Point;
            float YawOffset = 0.f;
            float Turning = 0.f;
            if (Route.HasCircuit())
            {
                // The route is read at the old distance first, because the target speed depends on
                // whether the car is in a bend. It is read again after Travelled has advanced.
                RBLGetCarRoutePoint(Route, Travelled, Point, YawOffset, Turning);
                Target = FMath::Min(Target, RBLCarTargetSpeed(Route, Speed, Travelled, Turning > 0.f));
            }
            CurrentSpeed = RBLCarApproachSpeed(CurrentSpeed, Target, Dt);

            Travelled += CurrentSpeed * Dt;
            RBLGetCarRoutePoint(Route, Travelled, Point, YawOffset, Turning);
            Location = HomeTransform.TransformPositionNoScale(FVector(Point.X, Point.Y, 0.0));
            Yaw = static_cast<float>(HomeTransform.Rotator().Yaw) + YawOffset;
            bOnBend = Turning > 0.f;
            // A circuit has no end and only counts laps; a straight route finishes at Distance.
            if (Route.HasCircuit())
            {
                LapsDone = FMath::Max(LapsDone, RBLCarLapsAt(Route, Travelled));
            }
            else if (Travelled >= Distance)
            {
                bStopped = true;
                SkidState = 2;
                CurrentSpeed = 0.f;
                if (bEscapeFails)
                {
                    GameMode->NotifyVipCarThrough(this);
                }
            }
            bMoved = true;
        }
    }

    // Reached by stopped and waiting cars too, so that a hop can land and the steering and lean
    // can return to 0.
    FinishDriveStep(Dt, Location, Yaw, bMoved, bOnBend);
}

void ARBLVehicle::FinishDriveStep(float Dt, const FVector& Location, float Yaw, bool bMoved, bool bOnBend)
{
    const double Z0 = HomeTransform.GetLocation().Z;
    if (bHopping)
    {
        HopVelocity -= HopGravity * Dt;
        HopHeight += HopVelocity * Dt;
        if (HopHeight <= 0.f)
        {
            HopHeight = 0.f;
            bHopping = false;
            RBLPlaySoundAtLocationRecorded(this, CrashSound, GetActorLocation(), 1.f, 0.9f);
        }
        bMoved = true;
    }

    // SteerAngle is still 0 when the bend begins and leaves 0 just below, so the squeal sounds on
    // entry and not in each step of the bend.
    if (SkidState == 0 && bOnBend && SteerAngle == 0.f && CurrentSpeed > SqueakSpeed)
    {
        RBLPlaySoundAtLocationRecorded(this, TyreSound, GetActorLocation(), 0.6f, 1.f);
    }

    const bool bSteering = bOnBend && SkidState == 0;
    const float SteerTarget = bSteering ? BendSteer : 0.f;
    // At 430 cm/s the lean is 3.2 degrees; at 600 the factor is capped at 1.2, giving 3.84.
    const float RollTarget = bSteering ? FMath::Min(FMath::Max(CurrentSpeed / BendSpeedCap, 0.f), 1.2f) * 3.2f : 0.f;
    const float NewSteer = RBLCarApproach(SteerAngle, SteerTarget, SteerRate, Dt);
    const float NewRoll = RBLCarApproach(BodyRoll, RollTarget, LeanRate, Dt);
    const bool bTurned = NewSteer != SteerAngle || NewRoll != BodyRoll;
    SteerAngle = NewSteer;
    BodyRoll = NewRoll;
    // With nothing changed, the car, its wheels and its riders are left as they are.
    if (!bMoved && !bTurned)
    {
        return;
    }

    // Distance over radius is the angle in radians, turned into degrees: 350 cm/s on a 35 cm wheel
    // is 10 rad/s, or about 11.5 degrees in 0.02 s. The lower bound on the radius avoids dividing
    // by zero.
    WheelSpin = FMath::Fmod(WheelSpin + Dt * CurrentSpeed / FMath::Max(WheelRadius, 5.f) * 57.29578f, 360.f);
    if (WheelSpin < 0.f)
    {
        WheelSpin += 360.f;
    }

    SetActorLocationAndRotation(FVector(Location.X, Location.Y, Z0 + HopHeight),
                                FRotator(0.0, Yaw, TyreLean + BodyRoll));
    // Set after the actor, which carries the shadow along as its child. World values keep it flat
    // near the ground while the body hops and leans.
    Shadow->SetWorldLocationAndRotation(FVector(Location.X, Location.Y, Z0 + 3.0), FRotator(0.0, Yaw, 0.0));

    const FQuat Roll(FVector(0.0, 1.0, 0.0), WheelSpin * DegToRad);
    const FQuat Steer(FRotator(0.0, SteerAngle, 0.0));
    const FQuat Mirror(FRotator(0.0, 180.0, 0.0));
    for (int32_t I = 0; I < RBLCarWheelCount; ++I)
    {
        FQuat Turn = Roll;
        if (WheelBase[I].Y > 0.0)
        {
            // The right operand acts first: the wheel is turned round, then rolled about the car's
            // axis, so both sides roll the same way. Steering comes last, and for the first two
            // wheels alone.
            Turn = Turn * Mirror;
        }
        if (I < 2)
        {
            Turn = Steer * Turn;
        }
        Wheels[I]->SetRelativeRotation(Turn);
    }

    PlaceOccupants();
}

void ARBLVehicle::StartSkid(float TurnDegrees)
{
    if (SkidState != 0)
    {
        return;
    }
    SkidTurnLeft = TurnDegrees;
    SkidState = 1;
    // Stays set after the skid ends, so the car does not return to its route.
    bStopped = true;
    SkidDirection = GetActorForwardVector().GetSafeNormal2D();
    // Taken from the speed at the start of the skid, so CurrentSpeed must still hold the driving
    // speed here.
    SkidTurnRate = RBLCarSkidTurnRate(TurnDegrees, CurrentSpeed);
    if (CurrentSpeed > 150.f)
    {
        RBLPlaySoundAtLocationRecorded(this, TyreSound, GetActorLocation(), 0.9f, 1.f);
    }
}
