#pragma once

#include "World/ActorComponent.h"
#include "World/EngineTypes.h"
#include "World/Object.h"
#include "World/SceneComponent.h"

#include "Core/Box.h"
#include "Core/Quat.h"
#include "Core/Rotator.h"
#include "Core/Transform.h"
#include "Core/Vector.h"

#include <vector>

class APawn;
class UGameInstance;
class UWorld;
struct FHitResult;

// Something placed in a world: a transform (its root component's), an ordered list of components,
// tags and the play lifecycle. Lifecycle: constructor (components made with CreateDefaultSubobject)
// -> spawned into a world -> OnConstruction -> PostInitializeComponents -> BeginPlay (at once when the
// world has begun play, else with the world) -> Tick each frame -> Destroy: Destroyed, EndPlay, then
// freed at the end of the frame. Destroy is safe during iteration and during the actor's own Tick.
//
// Time: Tick gets the world delta times CustomTimeDilation (0 still ticks, with a delta of 0).
class AActor : public UObject
{
public:
    using Super = UObject;

    AActor();
    ~AActor() override;

    static void DeclareProperties(UClass& Class);

    UWorld* GetWorld() const override { return World; }
    UGameInstance* GetGameInstance() const;

    // ---- components ----
    USceneComponent* GetRootComponent() const { return RootComponent; }
    bool SetRootComponent(USceneComponent* NewRoot);
    // Makes a component owned by this actor; for use in constructors. The name is kept within
    // the actor or made unique.
    template <class T> T* CreateDefaultSubobject(FName SubobjectName);
    // Components in creation order.
    const std::vector<UActorComponent*>& GetComponents() const { return OwnedComponents; }
    template <class T> void GetComponents(std::vector<T*>& OutComponents, bool bIncludeFromChildActors = false) const;
    template <class T> T* FindComponentByClass() const;
    template <class T> T* GetComponentByClass() const { return FindComponentByClass<T>(); }
    UActorComponent* GetComponentByName(FName ComponentName) const;
    std::vector<UActorComponent*> GetComponentsByTag(const UClass* ComponentClass, FName Tag) const;
    // Registers a component made at run time (NewObject<T>(Actor)); keeps it in the components list.
    void AddInstanceComponent(UActorComponent* Component);
    void RegisterAllComponents();
    void UnregisterAllComponents();
    // Changes whenever a component is added, removed, registered, unregistered or marked as garbage,
    // and whenever a primitive component's revision changes: an actor whose count is unchanged has
    // the same components showing what they showed.
    uint32_t GetComponentsRevision() const { return ComponentsRevision; }
    // Called by the components on those changes.
    void NoteComponentChange() { ++ComponentsRevision; }

    // ---- transform (the root component's; identity and no-ops without a root) ----
    FTransform GetActorTransform() const;
    FVector GetActorLocation() const;
    FRotator GetActorRotation() const;
    FQuat GetActorQuat() const;
    FVector GetActorScale3D() const;
    FVector GetActorForwardVector() const;
    FVector GetActorRightVector() const;
    bool SetActorLocation(const FVector& NewLocation, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr,
                          ETeleportType Teleport = ETeleportType::None);
    bool SetActorRotation(const FRotator& NewRotation, ETeleportType Teleport = ETeleportType::None);
    bool SetActorRotation(const FQuat& NewRotation, ETeleportType Teleport = ETeleportType::None);
    bool SetActorLocationAndRotation(const FVector& NewLocation, const FRotator& NewRotation, bool bSweep = false,
                                     FHitResult* OutSweepHitResult = nullptr,
                                     ETeleportType Teleport = ETeleportType::None);
    bool SetActorLocationAndRotation(const FVector& NewLocation, const FQuat& NewRotation, bool bSweep = false,
                                     FHitResult* OutSweepHitResult = nullptr,
                                     ETeleportType Teleport = ETeleportType::None);
    bool SetActorTransform(const FTransform& NewTransform, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr,
                           ETeleportType Teleport = ETeleportType::None);
    void SetActorScale3D(const FVector& NewScale3D);
    void AddActorWorldOffset(const FVector& DeltaLocation, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr,
                             ETeleportType Teleport = ETeleportType::None);
    void AddActorWorldRotation(const FRotator& DeltaRotation, bool bSweep = false,
                               FHitResult* OutSweepHitResult = nullptr, ETeleportType Teleport = ETeleportType::None);

    // ---- attachment ----
    // Attaches this actor's root to Parent's root (or socket). False without both roots.
    bool AttachToActor(AActor* ParentActor, const FAttachmentTransformRules& Rules, FName SocketName = NAME_None);
    bool AttachToComponent(USceneComponent* Parent, const FAttachmentTransformRules& Rules,
                           FName SocketName = NAME_None);
    void DetachFromActor(const FDetachmentTransformRules& Rules);
    AActor* GetAttachParentActor() const;
    FName GetAttachParentSocketName() const;
    // Actors whose roots are attached below this actor's components.
    void GetAttachedActors(std::vector<AActor*>& OutActors, bool bResetArray = true, bool bRecursive = false) const;

    // ---- bounds ----
    // Union of the registered primitive components' world bounds (colliding ones only when asked).
    void GetActorBounds(bool bOnlyCollidingComponents, FVector& OutOrigin, FVector& OutBoxExtent,
                        bool bIncludeFromChildActors = false) const;
    FBox GetComponentsBoundingBox(bool bNonColliding = false, bool bIncludeFromChildActors = false) const;

    // ---- flags ----
    bool ActorHasTag(FName Tag) const;
    bool IsHidden() const { return bHidden; }
    virtual void SetActorHiddenInGame(bool bNewHidden);
    void SetActorEnableCollision(bool bNewActorEnableCollision);
    bool GetActorEnableCollision() const { return bActorEnableCollision; }
    void SetActorTickEnabled(bool bEnabled);
    bool IsActorTickEnabled() const { return PrimaryActorTick.IsTickFunctionEnabled(); }
    void SetTickGroup(ETickingGroup NewGroup);

    // ---- owner and instigator ----
    AActor* GetOwner() const { return Owner; }

    // ---- life ----
    // Destroys the actor after Seconds of world time (0 clears a pending life span).
    virtual void SetLifeSpan(float InLifespan);
    // Seconds left of the life span; 0 when none is set.
    float GetLifeSpan() const;
    // Destroys the actor: Destroyed, EndPlay, detach; freed at the end of the frame. True when the
    // actor is now being destroyed (also when it already was).
    bool Destroy();
    bool IsActorBeingDestroyed() const { return bActorIsBeingDestroyed; }
    bool HasActorBegunPlay() const { return bActorHasBegunPlay; }
    bool IsActorInitialized() const { return bActorInitialized; }

    // ---- deferred spawn ----
    // Finishes an actor spawned with SpawnActorDeferred: construction, initialisation, BeginPlay.
    void FinishSpawning(const FTransform& Transform, bool bIsDefaultTransform = false);

    // ---- overridable lifecycle ----
    virtual void OnConstruction(const FTransform& Transform) { (void)Transform; }
    virtual void PreInitializeComponents() {}
    virtual void PostInitializeComponents();
    virtual void BeginPlay();
    virtual void EndPlay(EEndPlayReason::Type EndPlayReason);
    // Called by Destroy before EndPlay; the base routes EndPlay.
    virtual void Destroyed();
    virtual void Tick(float DeltaSeconds);
    // Called when the life span runs out; the base destroys the actor.
    virtual void LifeSpanExpired() { Destroy(); }

    // ---- public state (the engine's reflected defaults) ----
    FActorTickFunction PrimaryActorTick;
    std::vector<FName> Tags;
    float CustomTimeDilation = 1.f;
    float InitialLifeSpan = 0.f;
    ESpawnActorCollisionHandlingMethod SpawnCollisionHandlingMethod = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;

    // Internal: called by the world.
    void DispatchBeginPlay();
    void RouteEndPlay(EEndPlayReason::Type EndPlayReason);
    void AddOwnedComponent(UActorComponent* Component);
    void RemoveOwnedComponent(UActorComponent* Component);

protected:
    bool bHidden = false;
    bool bActorEnableCollision = true;

private:
    friend class UWorld;
    friend struct FWorldInternals;

    void PostSpawnInitialize(const FTransform& SpawnTransform, AActor* InOwner, APawn* InInstigator,
                             bool bDeferConstruction);

    UWorld* World = nullptr;
    USceneComponent* RootComponent = nullptr;
    std::vector<UActorComponent*> OwnedComponents;
    uint32_t ComponentsRevision = 0;
    AActor* Owner = nullptr;
    APawn* Instigator = nullptr;
    double LifeSpanEndTime = 0.0;
    bool bLifeSpanSet = false;
    bool bActorIsBeingDestroyed = false;
    bool bActorHasBegunPlay = false;
    bool bActorInitialized = false;
    bool bDeferredConstruction = false;
};

template <class T> T* AActor::CreateDefaultSubobject(FName SubobjectName)
{
    return NewObject<T>(this, StaticClass<T>(), SubobjectName);
}

template <class T> void AActor::GetComponents(std::vector<T*>& OutComponents, bool bIncludeFromChildActors) const
{
    (void)bIncludeFromChildActors;
    OutComponents.clear();
    for (UActorComponent* C : OwnedComponents)
    {
        if (T* Typed = dynamic_cast<T*>(C); Typed && !C->IsPendingKill())
        {
            OutComponents.push_back(Typed);
        }
    }
}

template <class T> T* AActor::FindComponentByClass() const
{
    for (UActorComponent* C : OwnedComponents)
    {
        if (T* Typed = dynamic_cast<T*>(C); Typed && !C->IsPendingKill())
        {
            return Typed;
        }
    }
    return nullptr;
}
