/*
 * Runs a particle system on a component by keeping one emitter instance per emitter of the
 * template, in the same order. Activate builds or rewinds the instances, TickComponent advances
 * them, and OnSystemFinished ends the run once all have completed, destroying the component or its
 * owner if asked. bWasCompleted marks a finished run and stops further ticks until the next
 * Activate. SpawnEmitterAtLocation wraps this in a new actor.
 */
#include "Render/ParticleSystemComponent.h"

#include "Render/Emitter.h"
#include "Render/ParticleEmitter.h"
#include "Render/ParticleSystem.h"

#include "World/Actor.h"
#include "World/PropertyJson.h"
#include "World/World.h"

#include <algorithm>

UParticleSystemComponent::UParticleSystemComponent()
{
    PrimaryComponentTick.bCanEverTick = true;
    PrimaryComponentTick.TickGroup = TG_DuringPhysics;
    SetCollisionEnabled(ECollisionEnabled::NoCollision);
    CastShadow = false;
}

UParticleSystemComponent::~UParticleSystemComponent() = default;

void UParticleSystemComponent::DeclareProperties(UClass& Class)
{
    Class.AddProperty("Template", &UParticleSystemComponent::Template);
    Class.AddProperty("bAutoDestroy", &UParticleSystemComponent::bAutoDestroy);
    Class.AddProperty("bAutoActivate", &UParticleSystemComponent::bAutoActivate);
    Class.AddProperty("CustomTimeDilation", &UParticleSystemComponent::CustomTimeDilation);
}

void UParticleSystemComponent::OnRegister()
{
    Super::OnRegister();
    // The activity check keeps a component that is registered again while running from restarting.
    if (bAutoActivate && Template && !IsActive())
    {
        Activate(true);
    }
}

void UParticleSystemComponent::OnUnregister()
{
    Super::OnUnregister();
}

// Discards the old instances together with their live particles. Without a template the list stays
// empty, and TickComponent then does nothing.
void UParticleSystemComponent::InitializeSystem()
{
    EmitterInstances.clear();
    if (!Template)
    {
        return;
    }
    for (size_t Index = 0; Index < Template->Emitters.size(); ++Index)
    {
        auto Instance =
            std::make_unique<FParticleEmitterInstance>(this, Template->Emitters[Index], static_cast<int32_t>(Index));
        // Instances start on level 0, and an emitter that lacks the wanted level stays there.
        if (LODLevel != 0)
        {
            Instance->SetCurrentLODIndex(LODLevel);
        }
        EmitterInstances.push_back(std::move(Instance));
    }
}

void UParticleSystemComponent::SetTemplate(UParticleSystem* NewTemplate)
{
    const bool bWasActive = IsActive();
    Template = NewTemplate;
    InitializeSystem();
    // A component that was idle counts as completed, so the new instances do not tick until
    // Activate clears the flag.
    bWasCompleted = !bWasActive;
    MarkRenderStateDirty();
    if (bWasActive && Template)
    {
        Activate(true);
    }
}

// Does nothing without a template. Instances are rebuilt only if their number no longer matches
// the template; otherwise they are reused, and their live particles stay even on a reset. Without
// bReset, an emitter still under way in an unfinished run keeps its clock and loop count.
void UParticleSystemComponent::Activate(bool bReset)
{
    if (!Template)
    {
        return;
    }
    if (EmitterInstances.size() != Template->Emitters.size())
    {
        InitializeSystem();
    }
    else
    {
        for (auto& Instance : EmitterInstances)
        {
            if (bReset || bWasCompleted || Instance->HasCompleted())
            {
                Instance->Rewind();
            }
            Instance->ResumeSpawning();
        }
    }
    bWasCompleted = false;
    bWasDeactivated = false;
    Super::Activate(bReset);
    SetComponentTickEnabled(true);
    MarkRenderStateDirty();
}

void UParticleSystemComponent::Deactivate()
{
    bWasDeactivated = true;
    for (auto& Instance : EmitterInstances)
    {
        Instance->HaltSpawning();
        const UParticleModuleRequired* Required =
            Instance->CurrentLODLevel ? Instance->CurrentLODLevel->RequiredModule : nullptr;
        if (Required && Required->bKillOnDeactivate)
        {
            Instance->KillParticles();
        }
    }
    Super::Deactivate();
    // Live particles finish their lives: the component keeps ticking until they are gone.
    SetComponentTickEnabled(true);
    if (GetNumActiveParticles() == 0)
    {
        // This can destroy the component or its owner, so it has to remain the last step here and
        // in TickComponent.
        OnSystemFinished();
    }
}

// Emitter clocks and spawning are untouched, so an active system fills up again on later ticks.
void UParticleSystemComponent::KillParticlesForced()
{
    for (auto& Instance : EmitterInstances)
    {
        Instance->KillParticles();
    }
    MarkRenderStateDirty();
}

// With bEmptyInstances the instances go too, and the next Activate rebuilds them because their
// number differs from the template's.
void UParticleSystemComponent::ResetParticles(bool bEmptyInstances)
{
    for (auto& Instance : EmitterInstances)
    {
        Instance->KillParticles();
        Instance->Rewind();
    }
    if (bEmptyInstances)
    {
        EmitterInstances.clear();
    }
    MarkRenderStateDirty();
}

void UParticleSystemComponent::TickComponent(float DeltaTime, ELevelTick TickType,
                                             FActorComponentTickFunction* ThisTickFunction)
{
    (void)TickType;
    (void)ThisTickFunction;
    if (EmitterInstances.empty() || bWasCompleted)
    {
        return;
    }
    // A negative dilation stops the system instead of running it backwards.
    const float Delta = std::max(DeltaTime * CustomTimeDilation, 0.f);
    for (auto& Instance : EmitterInstances)
    {
        // An inactive component still ticks so that its live particles can age and die, but it
        // spawns no new ones.
        Instance->Tick(Delta, !IsActive());
    }
    MarkRenderStateDirty();
    bool bAllDone = true;
    for (const auto& Instance : EmitterInstances)
    {
        if (!Instance->HasCompleted())
        {
            bAllDone = false;
            break;
        }
    }
    if (bAllDone)
    {
        OnSystemFinished();
    }
}

void UParticleSystemComponent::OnSystemFinished()
{
    if (bWasCompleted)
    {
        return;
    }
    // Set before anything below can call back into this component, so a nested call returns at
    // once and the destruction is not asked for twice.
    bWasCompleted = true;
    if (IsActive())
    {
        // Calls the base version directly, because this class's Deactivate would halt the emitters
        // and come back here.
        Super::Deactivate();
    }
    SetComponentTickEnabled(false);
    if (bAutoDestroy && !IsBeingDestroyed())
    {
        AActor* OwnerActor = GetOwner();
        if (bDestroyOwnerWithSystem && OwnerActor)
        {
            OwnerActor->Destroy();
        }
        else
        {
            DestroyComponent();
        }
    }
}

// Asks the instances themselves instead of reading bWasCompleted, and returns true when there are
// none.
bool UParticleSystemComponent::HasCompleted() const
{
    for (const auto& Instance : EmitterInstances)
    {
        if (!Instance->HasCompleted())
        {
            return false;
        }
    }
    return true;
}

int32_t UParticleSystemComponent::GetNumActiveParticles() const
{
    int32_t Count = 0;
    for (const auto& Instance : EmitterInstances)
    {
        Count += Instance->ActiveParticles;
    }
    return Count;
}

// Joins the boxes left by the last tick of each instance. With no live particles it returns a box
// of zero size at the component, so callers still get a valid position.
FBox UParticleSystemComponent::GetWorldBounds() const
{
    FBox Box;
    for (const auto& Instance : EmitterInstances)
    {
        if (Instance->ActiveParticles > 0)
        {
            Box += Instance->ParticleBounds;
        }
    }
    return Box.IsValid() ? Box : FBox(GetComponentLocation(), GetComponentLocation());
}

// The instances keep their bounds in world space, so these are brought back by the inverse of the
// component transform.
FBoxSphereBounds UParticleSystemComponent::CalcLocalBounds() const
{
    const FBox World = GetWorldBounds();
    return FBoxSphereBounds(World).TransformBy(GetComponentTransform().Inverse());
}

AEmitter::AEmitter()
{
    ParticleSystemComponent = CreateDefaultSubobject<UParticleSystemComponent>(FName("ParticleSystemComponent0"));
    SetRootComponent(ParticleSystemComponent);
}

// Returns null without a world, a template or a spawned actor. With bAutoDestroy the actor goes
// when the system finishes, so the returned pointer should not be kept beyond that.
UParticleSystemComponent* FParticleSpawn::SpawnEmitterAtLocation(const UObject* WorldContextObject,
                                                                 UParticleSystem* Template, const FVector& Location,
                                                                 const FRotator& Rotation, const FVector& Scale,
                                                                 bool bAutoDestroy)
{
    UWorld* World = WorldContextObject ? WorldContextObject->GetWorld() : nullptr;
    if (!World || !Template)
    {
        return nullptr;
    }
    AEmitter* Actor =
        World->SpawnActorDeferred<AEmitter>(StaticClass<AEmitter>(), FTransform(Rotation, Location, Scale), nullptr,
                                            nullptr, ESpawnActorCollisionHandlingMethod::AlwaysSpawn);
    if (!Actor)
    {
        return nullptr;
    }
    UParticleSystemComponent* Component = Actor->ParticleSystemComponent;
    // Set between the deferred spawn and FinishSpawning so that registration does not start the
    // system; the explicit Activate below starts it once, with everything in place.
    Component->bAutoActivate = false;
    Component->bAutoDestroy = bAutoDestroy;
    Component->bDestroyOwnerWithSystem = bAutoDestroy;
    Component->Template = Template;
    Actor->FinishSpawning(FTransform(Rotation, Location, Scale));
    Component->Activate(true);
    return Component;
}
