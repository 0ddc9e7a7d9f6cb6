#pragma once

#include "World/EngineTypes.h"
#include "World/Object.h"

#include <vector>

class AActor;
class UWorld;

// A piece of behaviour or data owned by an actor. Made in the actor's constructor with
// CreateDefaultSubobject (registered when the actor is spawned) or at run time with
// NewObject<T>(Actor) followed by RegisterComponent. Ticks after its owner in the owner's frame,
// with the owner's dilated delta.
class UActorComponent : public UObject
{
public:
    using Super = UObject;

    UActorComponent();
    ~UActorComponent() override;

    AActor* GetOwner() const { return Owner; }
    template <class T> T* GetOwner() const { return dynamic_cast<T*>(Owner); }
    UWorld* GetWorld() const override;

    // ---- registration ----
    // Registers with the owner's world (physics body, render state, tick). False without a world.
    bool RegisterComponent();
    void UnregisterComponent();
    bool IsRegistered() const { return bRegistered; }
    // Unregisters, removes from the owner and frees the component at the end of the frame.
    virtual void DestroyComponent(bool bPromoteChildren = false);
    bool IsBeingDestroyed() const { return bIsBeingDestroyed; }
    void MarkAsGarbage() override;

    // ---- activation ----
    virtual void Activate(bool bReset = false);
    virtual void Deactivate();
    bool IsActive() const { return bIsActive; }
    void SetAutoActivate(bool bNew) { bAutoActivate = bNew; }

    // ---- tick ----
    void SetComponentTickEnabled(bool bEnabled);
    bool IsComponentTickEnabled() const { return PrimaryComponentTick.IsTickFunctionEnabled(); }
    virtual void TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction);

    // ---- tags ----
    bool ComponentHasTag(FName Tag) const;

    // ---- play ----
    bool HasBegunPlay() const { return bHasBegunPlay; }
    // Called by the owner's BeginPlay / EndPlay.
    virtual void BeginPlay();
    virtual void EndPlay(EEndPlayReason::Type Reason);
    // Called once after the owner's components are made, when bWantsInitializeComponent.
    virtual void InitializeComponent() { bHasBeenInitialized = true; }
    virtual void UninitializeComponent() { bHasBeenInitialized = false; }
    bool HasBeenInitialized() const { return bHasBeenInitialized; }

    FActorComponentTickFunction PrimaryComponentTick;
    std::vector<FName> ComponentTags;
    bool bAutoActivate = true;
    bool bWantsInitializeComponent = false;

protected:
    // Hooks around registration: create or free world state (physics bodies, render data).
    virtual void OnRegister();
    virtual void OnUnregister();
    // Tells the owner that this component changed what it shows (see AActor::GetComponentsRevision).
    void NoteChangeToOwner();
    // Called when the component becomes registered and its owner has begun play, or the reverse.
    virtual void OnComponentDestroyed(bool bDestroyingHierarchy) { (void)bDestroyingHierarchy; }

private:
    friend class AActor;
    friend class UWorld;
    friend struct FWorldInternals;

    AActor* Owner = nullptr;
    bool bRegistered = false;
    bool bIsActive = false;
    bool bHasBegunPlay = false;
    bool bHasBeenInitialized = false;
    bool bIsBeingDestroyed = false;
};
