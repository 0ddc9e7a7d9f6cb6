#pragma once

#include "Core/Vector.h"

struct FQuat;

// An orientation as three angles in degrees. Yaw turns about Z (90 turns +X into +Y), Pitch about Y
// (positive looks up), Roll about X. Applied roll first, then pitch, then yaw.
struct FRotator
{
    double Pitch = 0.0; // degrees
    double Yaw = 0.0;   // degrees
    double Roll = 0.0;  // degrees

    static const FRotator ZeroRotator;

    constexpr FRotator() = default;
    constexpr FRotator(double InPitch, double InYaw, double InRoll) : Pitch(InPitch), Yaw(InYaw), Roll(InRoll) {}
    constexpr explicit FRotator(double InF) : Pitch(InF), Yaw(InF), Roll(InF) {}
    explicit FRotator(const FQuat& Q);

    constexpr FRotator operator+(const FRotator& R) const { return {Pitch + R.Pitch, Yaw + R.Yaw, Roll + R.Roll}; }
    constexpr FRotator operator-(const FRotator& R) const { return {Pitch - R.Pitch, Yaw - R.Yaw, Roll - R.Roll}; }
    constexpr FRotator operator*(double S) const { return {Pitch * S, Yaw * S, Roll * S}; }
    constexpr bool operator==(const FRotator& R) const { return Pitch == R.Pitch && Yaw == R.Yaw && Roll == R.Roll; }
    constexpr bool operator!=(const FRotator& R) const { return !(*this == R); }

    // Angle brought into [0, 360).
    static double ClampAxis(double Angle);
    // Angle brought into (-180, 180].
    static double NormalizeAxis(double Angle);

    // Every axis within Tolerance of zero, after normalising to (-180, 180].
    bool IsNearlyZero(double Tolerance = FMath::KINDA_SMALL_NUMBER) const;
    constexpr bool IsZero() const { return Pitch == 0.0 && Yaw == 0.0 && Roll == 0.0; }
    // Same angles within Tolerance per axis, modulo 360.
    bool Equals(const FRotator& R, double Tolerance = FMath::KINDA_SMALL_NUMBER) const;
    bool ContainsNaN() const { return !std::isfinite(Pitch) || !std::isfinite(Yaw) || !std::isfinite(Roll); }

    FQuat Quaternion() const;
    // Unit forward vector (the rotated +X).
    FVector Vector() const;
    FVector RotateVector(const FVector& V) const;
    FVector UnrotateVector(const FVector& V) const;
    // Each axis in [0, 360).
    FRotator Clamp() const { return {ClampAxis(Pitch), ClampAxis(Yaw), ClampAxis(Roll)}; }
    // Each axis in (-180, 180].
    FRotator GetNormalized() const { return {NormalizeAxis(Pitch), NormalizeAxis(Yaw), NormalizeAxis(Roll)}; }
    void Normalize()
    {
        Pitch = NormalizeAxis(Pitch);
        Yaw = NormalizeAxis(Yaw);
        Roll = NormalizeAxis(Roll);
    }
    // The rotation that undoes this one.
    FRotator GetInverse() const;
    // Rotator of this rotation's Euler angles (X roll, Y pitch, Z yaw) as a vector.
};

constexpr FRotator operator*(double S, const FRotator& R)
{
    return R * S;
}

inline constexpr FRotator FRotator::ZeroRotator{0.0, 0.0, 0.0};
