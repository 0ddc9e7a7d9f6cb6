#pragma once

#include "SceneFlow/RBLSceneActor.h"

#include <array>

class USphereComponent;
class UStaticMeshComponent;

// The attack quadcopter of a scene: once a take runs and its launch delay has passed it flies
// straight at the lead (sliding along what blocks it, climbing when pressed head-on against it)
// and explodes like a grenade when it reaches him; two hits bring it down in mid-air, where it
// explodes just the same. Flies only in live play or while a take is played back; its times are
// scene time.
class ARBLDrone : public ARBLSceneActor
{
public:
    using Super = ARBLSceneActor;

    ARBLDrone();

    static void DeclareProperties(UClass& Class);

    void BeginPlay() override;
    void Tick(float DeltaSeconds) override;
    // Back home for a take: flying again with full health and straight rotors.
    void ResetToHome() override;
    // Shown and touchable only while flying.
    void SetSceneActive(bool bActive) override;

    // A flying drone in the scene loses max(Hits, 1) health; at none it comes down.
    void TakeHits(int32_t Hits);
    // Its end: hidden, an explosion where it is, a kill for the take. Once per take.
    void BringDown();

    // ---- properties ----
    float LaunchDelay = 1.f;   // s of flight time before it moves
    float FlightSpeed = 240.f; // cm/s
    int32_t MaxHealth = 2;
    USphereComponent* Collision = nullptr; // root, radius 26
    UStaticMeshComponent* Hull = nullptr;
    std::array<UStaticMeshComponent*, 4> Rotors{};

    // ---- runtime state ----
    bool bFlying = true;
    float FlightTime = 0.f; // s of scene time since the reset while it may fly
    int32_t Health = 2;
};
