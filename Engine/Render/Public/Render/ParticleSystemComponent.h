#pragma once

#include "Render/ParticleEmitterInstance.h"

#include "World/PrimitiveComponent.h"

#include "Core/Rotator.h"
#include "Core/Vector.h"

#include <memory>
#include <vector>

class UParticleSystem;
class UWorld;

// Plays a particle system template: one emitter instance per emitter of the template, ticked
// with the owner's dilated delta times CustomTimeDilation. Activation starts spawning;
// deactivation stops it and lets the live particles finish; a finished system (every emitter
// done and no particle left) turns inactive and, with bAutoDestroy, destroys itself (and the
// emitter actor made for it by SpawnEmitterAtLocation).
class UParticleSystemComponent : public UPrimitiveComponent
{
public:
    using Super = UPrimitiveComponent;

    UParticleSystemComponent();
    ~UParticleSystemComponent() override;

    static void DeclareProperties(UClass& Class);

    // Changes the template; the emitter instances are made again (and the system restarts when
    // it was active).
    void SetTemplate(UParticleSystem* NewTemplate);
    UParticleSystem* GetTemplate() const { return Template; }

    // Starts (or with bReset restarts) the system: instances made when missing, emitters rewound
    // when finished or reset.
    void Activate(bool bReset = false) override;
    // Stops spawning; live particles finish (killed at once by emitters that kill on deactivate).
    void Deactivate() override;
    void ActivateSystem(bool bFlagAsJustAttached = false)
    {
        (void)bFlagAsJustAttached;
        Activate(true);
    }
    void DeactivateSystem() { Deactivate(); }
    // Removes every particle now (the system stays active or inactive as it is).
    void KillParticlesForced();
    // Kills the particles and rewinds every emitter; with bEmptyInstances the instances go too.
    void ResetParticles(bool bEmptyInstances = false);
    // Advances by DeltaTime times CustomTimeDilation (also when called directly).
    void TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction) override;

    // Every emitter done and no particle alive (true for a component that never ran).
    bool HasCompleted() const;
    int32_t GetNumActiveParticles() const;

    FBoxSphereBounds CalcLocalBounds() const override;
    FBox GetWorldBounds() const override;

    UParticleSystem* Template = nullptr;
    // Destroy the component when the system finishes.
    bool bAutoDestroy = false;
    // Factor on the owner's delta for this system only.
    float CustomTimeDilation = 1.f;
    // Seed of the emitters' random streams (each emitter derives its own).
    uint32_t RandomSeed = 0;
    // Set by SpawnEmitterAtLocation: the owner actor goes with the component.
    bool bDestroyOwnerWithSystem = false;

    std::vector<std::unique_ptr<FParticleEmitterInstance>> EmitterInstances;

protected:
    void OnRegister() override;
    void OnUnregister() override;

private:
    void InitializeSystem();
    void OnSystemFinished();

    int32_t LODLevel = 0;
    bool bWasCompleted = true;
    bool bWasDeactivated = false;
};

// Spawning effects that play once at a point or on a component.
struct FParticleSpawn
{
    // An emitter actor at Location playing Template; with bAutoDestroy the actor goes when the
    // system finishes. Null without a world or template.
    static UParticleSystemComponent* SpawnEmitterAtLocation(const UObject* WorldContextObject,
                                                            UParticleSystem* Template, const FVector& Location,
                                                            const FRotator& Rotation = FRotator(0.0, 0.0, 0.0),
                                                            const FVector& Scale = FVector::OneVector,
                                                            bool bAutoDestroy = true);
};
