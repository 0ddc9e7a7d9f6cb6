#pragma once

#include "Core/Vector.h"

// The route and speed rules of a kit-built car, in the car's home frame (cm, cm/s, degrees). A route
// is a straight lead-in of LeadIn cm and, with a circuit (Width > 0), a stadium-shaped loop after it:
// a first straight of s = max(Distance - LeadIn, 100), a half-circle bend of radius Width / 2 toward
// -Y, a back straight Width to the left of the first, and a second bend back, lap after lap.
struct FRBLCarRoute
{
    float Width = 0.f;    // between the two straights; 0 or less: a straight route
    float LeadIn = 0.f;   // straight distance before the circuit starts
    float Distance = 0.f; // the straight route's length; with a circuit the end of the first straight

    bool HasCircuit() const { return Width > 0.f; }
    // The first straight of the circuit: max(Distance - LeadIn, 100).
    double GetStraight() const;
    // One lap: 2 s + pi Width.
    double GetLapLength() const;
};

// Where the route is at distance D: the local point (Z 0), the yaw offset from the home yaw and 1 on
// a bend (else 0).
void RBLGetCarRoutePoint(const FRBLCarRoute& Route, float D, FVector& OutLocal, float& OutYaw, float& OutTurning);

// The distance from Travelled to the next bend on a straight of a circuit (on the lead-in to the first
// bend itself, LeadIn + s - Travelled); 0 on a bend and without a circuit.
double RBLCarDistanceToBend(const FRBLCarRoute& Route, float Travelled);

// The speed the car aims for: Speed, capped on a bend at min(Speed, 430) and on a straight so that
// braking at 1750 cm/s2 per cm brings it to that cap at the bend. Without a circuit: Speed.
float RBLCarTargetSpeed(const FRBLCarRoute& Route, float Speed, float Travelled, bool bOnBend);

// Current moved toward Target by at most 620 cm/s2 (speeding up) or 1250 cm/s2 (slowing down) times
// DeltaSeconds; it snaps when closer, and a difference below 0.0001 counts as none.
float RBLCarApproachSpeed(float Current, float Target, float DeltaSeconds);

// Value moved toward Target by at most Rate * DeltaSeconds; snaps when closer, and a squared
// difference below 1e-8 counts as none.
float RBLCarApproach(float Value, float Target, float Rate, float DeltaSeconds);

// Whole laps of the circuit after Travelled cm (0 on the lead-in and without a circuit).
int32_t RBLCarLapsAt(const FRBLCarRoute& Route, float Travelled);

// Time the skid's turn takes: |Turn| over max(Speed / 1150, 0.25) seconds, as degrees per second.
float RBLCarSkidTurnRate(float TurnDegrees, float Speed);
