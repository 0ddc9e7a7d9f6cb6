/*
 * Works out one time scale per tick and passes it on to registered actors, their particles,
 * physics bodies and the music clock. UpdateScale has to run first in Tick, because the other
 * steps read the TimeScale and SmoothedScale it leaves. Freezing, hit stops and motion pulses only
 * store state that the next tick turns into a scale. Actors and components are held weakly, and
 * the per-tick passes drop those that are gone.
 */
#include "SceneFlow/RBLTimeSubsystem.h"

#include "SceneFlow/RBLBodyTimeScale.h"
#include "SceneFlow/RBLGameMode.h"

#include "Score/RBLMusicSubsystem.h"

#include "Render/ParticleSystemComponent.h"

#include "World/Actor.h"
#include "World/PrimitiveComponent.h"
#include "World/PropertyJson.h"
#include "World/SkeletalMeshComponent.h"
#include "World/World.h"

#include "Core/MathUtil.h"

#include <algorithm>

void URBLTimeSubsystem::DeclareProperties(UClass& Class)
{
    Class.AddProperty("IdleTimeScale", &URBLTimeSubsystem::IdleTimeScale);
    Class.AddProperty("FrozenTimeScale", &URBLTimeSubsystem::FrozenTimeScale);
    Class.AddProperty("SpeedUpRate", &URBLTimeSubsystem::SpeedUpRate);
    Class.AddProperty("SlowDownRate", &URBLTimeSubsystem::SlowDownRate);
    Class.AddProperty("MinPhysicsScale", &URBLTimeSubsystem::MinPhysicsScale);
}

URBLTimeSubsystem* URBLTimeSubsystem::Get(const UObject* WorldContext)
{
    const UWorld* World = WorldContext ? WorldContext->GetWorld() : nullptr;
    return World ? World->GetSubsystem<URBLTimeSubsystem>() : nullptr;
}

bool URBLTimeSubsystem::DoesSupportWorldType(EWorldType::Type WorldType) const
{
    return WorldType == EWorldType::Game || WorldType == EWorldType::PIE;
}

void URBLTimeSubsystem::RegisterActor(AActor* Actor)
{
    if (!Actor)
    {
        return;
    }
    const bool bKnown = std::any_of(Actors.begin(), Actors.end(),
                                    [Actor](const TWeakObjectPtr<AActor>& Entry) { return Entry == Actor; });
    if (!bKnown)
    {
        Actors.emplace_back(Actor);
    }
    // Set at once, also for a known actor, so a newcomer does not spend its first frame at full
    // speed.
    Actor->CustomTimeDilation = TimeScale;
}

void URBLTimeSubsystem::RegisterComponent(UPrimitiveComponent* Component)
{
    if (!Component)
    {
        return;
    }
    const bool bKnown =
        std::any_of(Components.begin(), Components.end(),
                    [Component](const TWeakObjectPtr<UPrimitiveComponent>& Entry) { return Entry == Component; });
    if (!bKnown)
    {
        Components.emplace_back(Component);
    }
    // ScalePhysics hands simulating bodies a gravity scaled to the current time, so the engine's
    // own must not be added to it.
    Component->SetEnableGravity(false);
}

void URBLTimeSubsystem::UnregisterComponent(const UPrimitiveComponent* Component)
{
    std::erase_if(Components,
                  [Component](const TWeakObjectPtr<UPrimitiveComponent>& Entry)
                  {
                      // Entries whose component is gone are swept out along the way.
                      const UPrimitiveComponent* Live = Entry.Get();
                      return !Live || Live == Component;
                  });
}

void URBLTimeSubsystem::HitStop(float Seconds, float MaxScale)
{
    // A second stop never shortens the first, but its cap replaces the earlier one.
    HitStopTime = FMath::Max(HitStopTime, Seconds);
    HitStopCap = MaxScale;
}

void URBLTimeSubsystem::PulseMotion(float Seconds, float MinMotion)
{
    PulseTime = FMath::Max(PulseTime, Seconds);
    PulseMinMotion = FMath::Max(PulseMinMotion, MinMotion);
}

void URBLTimeSubsystem::SetFrozen(bool bNewFrozen, bool bSnap)
{
    bFrozen = bNewFrozen;
    if (bSnap)
    {
        // Skips the easing; TimeScale itself follows in the next UpdateScale.
        SmoothedScale = bNewFrozen ? FrozenTimeScale : IdleTimeScale;
    }
}

void URBLTimeSubsystem::AddImpulse(UPrimitiveComponent* Component, const FVector& Impulse, FName BoneName)
{
    if (Component)
    {
        // Bodies move at scaled speeds, so pushes shrink alike: at a scale of 0.2 an impulse of
        // 500 becomes 100.
        Component->AddImpulse(Impulse * PhysicsScale, BoneName, true);
    }
}

void URBLTimeSubsystem::Tick(float DeltaTime)
{
    UpdateScale(DeltaTime);
    AdvanceScoreClock(DeltaTime);
    DilateActors();
    ScalePhysics();
}

void URBLTimeSubsystem::UpdateScale(float DeltaTime)
{
    // Motion pulse: the frame in which it runs out still uses it.
    float M = Motion;
    if (PulseTime > 0.f)
    {
        M = FMath::Max(M, PulseMinMotion);
        PulseTime -= DeltaTime;
        if (!(PulseTime > 0.f))
        {
            // PulseMotion keeps the larger minimum, so without this reset a later, weaker pulse
            // would inherit the old strength.
            PulseMinMotion = 0.f;
        }
    }

    float Target = 0.f;
    float Rate = 0.f;
    if (bFrozen)
    {
        Target = FrozenTimeScale;
        Rate = 20.f;
    }
    else
    {
        // Motion blends from idle to full speed: an idle scale of 0.1 and a motion of 0.5 aim at
        // 0.55.
        Target = IdleTimeScale + (1.f - IdleTimeScale) * M;
        Rate = Target > SmoothedScale ? SpeedUpRate : SlowDownRate;
    }
    // A rate of zero or less means no easing at all.
    if (!(Rate > 0.f))
    {
        SmoothedScale = Target;
    }
    else
    {
        const float Delta = Target - SmoothedScale;
        // Easing by a share of the gap only creeps closer, so a gap under 0.0001 is closed
        // outright.
        if (Delta * Delta < 1e-8f)
        {
            SmoothedScale = Target;
        }
        else
        {
            // The clamp keeps a long frame from overshooting: a rate of 10 over 0.2 s would be 2
            // and is held to 1, landing on the target.
            SmoothedScale += Delta * FMath::Clamp(Rate * DeltaTime, 0.f, 1.f);
        }
    }

    TimeScale = SmoothedScale;
    if (HitStopTime > 0.f)
    {
        HitStopTime -= DeltaTime;
        // Only TimeScale is capped. SmoothedScale keeps easing underneath, so time resumes without
        // a new ramp once the stop ends.
        TimeScale = FMath::Min(HitStopCap, SmoothedScale);
    }
    // Zero or more forces the scale, overriding freeze and hit stop because it comes after them. A
    // forced 2 leaves SmoothedScale at 1, where easing starts once the force is lifted.
    if (ForcedTimeScale >= 0.f)
    {
        TimeScale = ForcedTimeScale;
        SmoothedScale = FMath::Min(ForcedTimeScale, 1.f);
    }

    // Practice levels run at full speed unless the cutting room plays a take back.
    const ARBLGameMode* GameMode = GetWorld() ? GetWorld()->GetAuthGameMode<ARBLGameMode>() : nullptr;
    if (GameMode && !GameMode->bPlaybackOn &&
        (GameMode->LevelKind == ERBLLevelKind::Dojo || GameMode->LevelKind == ERBLLevelKind::ShootingRange ||
         GameMode->LevelKind == ERBLLevelKind::BattingCage))
    {
        // Coming last, this beats even a forced scale. Clearing the timers keeps a stop or pulse
        // from lingering.
        TimeScale = SmoothedScale = bFrozen ? FrozenTimeScale : 1.f;
        HitStopTime = 0.f;
        PulseTime = 0.f;
        PulseMinMotion = 0.f;
    }
}

void URBLTimeSubsystem::AdvanceScoreClock(float DeltaTime)
{
    URBLMusicSubsystem* Music = URBLMusicSubsystem::Get(this);
    if (!Music)
    {
        return;
    }
    float Speed = TimeScale;
    bool bPaused = bFrozen;
    const ARBLGameMode* GameMode = GetWorld() ? GetWorld()->GetAuthGameMode<ARBLGameMode>() : nullptr;
    if (GameMode && GameMode->bPlaybackOn)
    {
        // During playback the music follows the take's speed at the playhead, not TimeScale, and
        // stands still while paused or while a seek is pending.
        const bool bHeld = GameMode->bPaused || GameMode->SeekTarget >= 0.f;
        Speed = bHeld ? 0.f : GameMode->GetSpeedAt(GameMode->Playhead);
        bPaused = bFrozen || Speed == 0.f;
    }
    Music->Advance(DeltaTime, Speed, bPaused);
}

void URBLTimeSubsystem::DilateActors()
{
    // Keeps TimeScale times this dilation at 0.4 or more for scales from 0.0001 up: a scale of 0.1
    // gives 4, and from 0.4 on it stays 1.
    const float ParticleDilation = FMath::Max(1.f, 0.4f / FMath::Max(TimeScale, 0.0001f));
    // ActorParticles runs parallel to Actors, so new actors get an empty record here and each
    // removal below is made in both lists.
    ActorParticles.resize(Actors.size());
    // Going backwards, the last entry that fills a hole has already been handled.
    for (size_t Index = Actors.size(); Index-- > 0;)
    {
        AActor* Actor = Actors[Index].Get();
        if (!Actor)
        {
            Actors[Index] = Actors.back();
            Actors.pop_back();
            ActorParticles[Index] = std::move(ActorParticles.back());
            ActorParticles.pop_back();
            continue;
        }
        Actor->CustomTimeDilation = TimeScale;
        FActorParticles& Known = ActorParticles[Index];
        const std::vector<UActorComponent*>& Owned = Actor->GetComponents();
        // The particle list is reused while the actor's components are unchanged. Serial numbers
        // are compared too, since a new component may sit at the address of a destroyed one. Equal
        // component lists also ensure that Serials is long enough to index.
        bool bSame = Known.Actor.Get() == Actor && Known.Components == Owned;
        for (size_t Slot = 0; bSame && Slot < Owned.size(); ++Slot)
        {
            bSame = !Owned[Slot] || Owned[Slot]->GetSerialNumber() == Known.Serials[Slot];
        }
        if (!bSame)
        {
            Known.Actor = Actor;
            Known.Components = Owned;
            Known.Serials.resize(Owned.size());
            for (size_t Slot = 0; Slot < Owned.size(); ++Slot)
            {
                Known.Serials[Slot] = Owned[Slot] ? Owned[Slot]->GetSerialNumber() : 0;
            }
            Actor->GetComponents(Known.Particles);
        }
        for (UParticleSystemComponent* Particle : Known.Particles)
        {
            if (!Particle->IsPendingKill())
            {
                Particle->CustomTimeDilation = ParticleDilation;
            }
        }
    }
}

void URBLTimeSubsystem::ScalePhysics()
{
    const float OldScale = PhysicsScale;
    // SmoothedScale leaves hit stops out, so they do not slow the bodies. A forced scale is read
    // from TimeScale, because SmoothedScale is held to 1 there.
    const float Source = ForcedTimeScale >= 0.f ? TimeScale : SmoothedScale;
    PhysicsScale = FMath::Max(Source, MinPhysicsScale);

    const UWorld* World = GetWorld();
    const double GravityZ = World ? World->GetGravityZ() : -980.0;
    FRBLBodyTimeScale Step;
    Step.Ratio = PhysicsScale / FMath::Max(OldScale, 0.0001f);
    // Distance fallen grows with the square of time, so gravity takes the scale squared: at 0.5,
    // -980 becomes -245, while Ratio carries only the change since the last tick.
    Step.Gravity = FVector(0.0, 0.0, GravityZ * PhysicsScale * PhysicsScale);
    Step.Scale = PhysicsScale;

    const auto StepBody = [&Step](FPhysicsBody& Body)
    {
        if (Body.IsValid() && Body.IsSimulatingPhysics())
        {
            Step.Apply(Body);
        }
    };
    for (size_t Index = Components.size(); Index-- > 0;)
    {
        UPrimitiveComponent* Component = Components[Index].Get();
        if (!Component)
        {
            Components[Index] = Components.back();
            Components.pop_back();
            continue;
        }
        Step.bRagdoll = Cast<USkeletalMeshComponent>(Component) != nullptr;
        // A skeletal mesh may have many bodies, and each needs the step; other components have it
        // applied to their single body.
        if (Step.bRagdoll)
        {
            Component->ForEachBody(StepBody);
        }
        else
        {
            FPhysicsBody Body = Component->GetBody();
            StepBody(Body);
        }
    }
}
