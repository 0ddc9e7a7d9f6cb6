#pragma once

#include "World/Name.h"
#include "World/TickableWorldSubsystem.h"
#include "World/WeakObjectPtr.h"

#include "Core/Vector.h"

#include <cstdint>
#include <vector>

class AActor;
class UActorComponent;
class UPrimitiveComponent;

// The single authority over how fast a scene runs, one per game or play-in-editor world. Scene time
// runs at IdleTimeScale while the player stands still and rises towards full speed as the player
// moves (Motion, written by the pawn every frame); hit-stops hold the scale down, motion pulses
// count as motion for a moment, between takes the scene is frozen almost still, the cutting room
// forces a scale while it replays a take, and practice levels run at full speed.
//
// Every frame, after the actors have ticked, it sets the time dilation of the registered actors
// (which slows their ticks from the next frame on), rescales the physics of the registered
// components and advances the score clock. The player pawn and the game mode are not registered
// and keep real time. Both lists hold weak references; dead entries drop out in Tick.
class URBLTimeSubsystem : public UTickableWorldSubsystem
{
public:
    using Super = UTickableWorldSubsystem;

    URBLTimeSubsystem() = default;

    static void DeclareProperties(UClass& Class);

    // The world's instance; null for a null context, an object without a world, or a world that is
    // neither a game nor a play-in-editor world.
    static URBLTimeSubsystem* Get(const UObject* WorldContext);

    bool DoesSupportWorldType(EWorldType::Type WorldType) const override;
    void Tick(float DeltaTime) override;
    // Adds the actor (once) and sets its CustomTimeDilation to TimeScale at once. Null is ignored.
    void RegisterActor(AActor* Actor);
    // Adds the component (once) and switches its engine gravity off: gravity is applied here.
    void RegisterComponent(UPrimitiveComponent* Component);
    // Removes every entry of the component and every dead entry; engine gravity stays off.
    void UnregisterComponent(const UPrimitiveComponent* Component);
    // The longest request decides how long; the latest request's cap holds.
    void HitStop(float Seconds, float MaxScale);
    // The longest duration and the largest motion win.
    void PulseMotion(float Seconds, float MinMotion);
    // With bSnap the eased scale jumps to FrozenTimeScale (freezing) or IdleTimeScale (unfreezing).
    void SetFrozen(bool bNewFrozen, bool bSnap);
    // Impulse times PhysicsScale as a velocity change, so pushes match the slowed velocities.
    void AddImpulse(UPrimitiveComponent* Component, const FVector& Impulse, FName BoneName);

    // ---- tunables ----
    float IdleTimeScale = 0.02f;
    float FrozenTimeScale = 0.0005f;
    float SpeedUpRate = 14.f; // 1/s, when the target lies above the eased scale
    float SlowDownRate = 7.f; // 1/s, when the target lies at or below it
    float MinPhysicsScale = 0.01f;

    // ---- runtime state (read and written directly by the game) ----
    std::vector<TWeakObjectPtr<AActor>> Actors;
    std::vector<TWeakObjectPtr<UPrimitiveComponent>> Components;
    float Motion = 0.f;            // the player's motion 0..1, written by the pawn
    float TimeScale = 0.0005f;     // this frame's scale after hit-stop, forced scale and practice
    float SmoothedScale = 0.0005f; // the eased scale; hit-stop leaves it alone
    float PhysicsScale = 0.01f;    // the scale applied to physics this frame
    bool bFrozen = true;
    float ForcedTimeScale = -1.f; // negative: none
    float HitStopTime = 0.f;      // s
    float HitStopCap = 0.04f;
    float PulseTime = 0.f; // s
    float PulseMinMotion = 0.f;

private:
    void UpdateScale(float DeltaTime);
    void AdvanceScoreClock(float DeltaTime);
    void DilateActors();
    void ScalePhysics();

    // Each registered actor's particle systems (by its place in Actors), found again only when the
    // actor's components change.
    struct FActorParticles
    {
        TWeakObjectPtr<AActor> Actor;
        std::vector<UActorComponent*> Components;
        std::vector<std::uint32_t> Serials; // the components' serial numbers (an address may be reused)
        std::vector<class UParticleSystemComponent*> Particles;
    };
    std::vector<FActorParticles> ActorParticles;
};
