#pragma once

#include "SceneFlow/RBLSceneActor.h"

#include "Core/Vector.h"

#include <cstdint>
#include <string_view>

struct FHitResult;

// The drive-by car. For now only its seat table, which the location generator reads to seat the
// riders of a car (seat positions are local to the car, cm, before its yaw; seat 0 is the
// driver's), and the motion query a take's wind-down waits on.
class ARBLVehicle : public ARBLSceneActor
{
public:
    using Super = ARBLSceneActor;

    ARBLVehicle();

    // Seats listed for a car model ("Sedan", "Suv", "Hatch", without regard to case); 0 when unknown.
    static std::int32_t GetKitWheelCount(std::string_view ModelName);
    // Local position of a seat of a model; the zero vector for an unknown model or seat.
    static FVector GetKitWheelLocation(std::string_view ModelName, std::int32_t Index);

    // Still in motion off its normal drive (skidding, hopping, parts or glass in flight); always
    // false for a plain car, and every car is plain until the car kit is built.
    bool IsDisturbed() const;
    // Whether a round passes on through the part it hit (a lead's round through a window pane, a
    // rider's own round). Until the car kit is built: false, the round stops.
    bool HandleBulletTrace(const FHitResult& Hit, const FVector& Direction, bool bFromPlayer, AActor* Shooter);
    // A round strikes a body panel or a wheel. Until the car kit is built: nothing.
    // A blast at Origin wrecks the car. Until cars are built: nothing.
    void Blast(const FVector& Origin);
    void TakeProjectileHit(const FHitResult& Hit, const FVector& Direction, std::int32_t Damage, bool bFromPlayer);
};
