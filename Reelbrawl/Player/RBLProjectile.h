#pragma once

#include "World/Actor.h"
#include "World/PhysicsTypes.h"
#include "World/WeakObjectPtr.h"

#include "Core/Color.h"
#include "Core/Vector.h"

#include <cstdint>
#include <vector>

class UMaterialInstanceDynamic;
class UParticleSystemComponent;
class USoundBase;
class UStaticMeshComponent;
struct FHitResult;

// One visible round in flight: a glowing slug with a tracer of two crossed planes, flown in a
// straight line by its own Tick with line traces on the visibility channel (no physics), handing
// what it hits to that thing's receiver. The game mode owns a pool of them (spawned at scene start
// and registered with the time subsystem, so they fly in the scene's slow motion) and fires the
// first available one; rounds are never spawned per shot.
//
// Each tick traces the whole step from where the round is to where it will be, so no step passes
// through anything however fast the round flies (a sniper round moves about 7 m a frame at full
// speed). Units: cm, cm/s, scaled seconds.
class ARBLProjectile : public AActor
{
public:
    using Super = AActor;

    ARBLProjectile();

    void Tick(float DeltaSeconds) override;

    // Not in flight, in a world, and past the reuse delay of its last hit.
    bool IsAvailable() const;
    // Sends the round from Origin along Direction (any length; a direction shorter than 1e-4 cm
    // gives a round that stands still until it expires).
    void Fire(const FVector& Origin, const FVector& Direction, float Speed, int32_t Damage, AActor* Shooter,
              bool bInFromPlayer, bool bInMissile, bool bSniperRound);
    // Back to the pool: hidden, not ticking. With bStopImpactFX its impact effect stops too and it
    // may be fired again at once.
    void Deactivate(bool bStopImpactFX);
    // Forgets when the last near-miss whoosh of any round played (one value for the process).
    static void ResetLastWhoosh();

    // ---- components and materials ----
    UStaticMeshComponent* Slug = nullptr;
    UStaticMeshComponent* TrailA = nullptr;
    UStaticMeshComponent* TrailB = nullptr;
    UParticleSystemComponent* ImpactFX = nullptr; // placed in world space where the round hits
    UMaterialInstanceDynamic* SlugMID = nullptr;  // made on the first fire
    UMaterialInstanceDynamic* TrailMID = nullptr; // made on the first fire, shared by both trails
    std::vector<USoundBase*> PassSlow;            // near-miss whooshes in slow time
    std::vector<USoundBase*> PassFast;            // ... and at speed

    // ---- runtime state ----
    bool bNearMissDone = false; // the near-miss whoosh is settled (played, skipped or not wanted)
    TWeakObjectPtr<AActor> Instigator;
    FVector Velocity = FVector::ZeroVector; // cm/s
    FLinearColor TracerColor = FLinearColor(1.f, 1.f, 1.f, 1.f);
    float LifeSeconds = 0.f;    // scaled seconds left before it expires
    float ReuseTime = 0.f;      // world time before which it may not be fired again
    float Travelled = 0.f;      // cm flown since it was fired
    float TracerLength = 400.f; // cm, the longest tracer
    float TracerWidth = 3.f;    // cm
    int32_t Damage = 1;
    bool bActive = false;
    bool bFromPlayer = false;
    bool bMissile = false;

private:
    // Gives what was hit to its receiver, shows the impact and retires the round.
    void HandleHit(const FHitResult& Hit);
    void UpdateTracer();
    // The whoosh of an enemy round passing close to the lead's head.
    void CheckNearMiss(const FVector& Position);
    UStaticMeshComponent* CreateTrail(const char* Name, double RollDegrees);
    // Out of flight and hidden; may be fired again ReuseDelay seconds of world time from now.
    void Retire(float ReuseDelay);

    FCollisionQueryParams QueryParams; // reused by every tick's traces
};
