/*
 * Holds the life cycle of a component: joining its owner, registering with the world,
 * initializing, playing, ticking and being destroyed. A component registered before its actor is
 * ready only registers, and the actor runs the later steps for the whole group; one registered
 * late catches up on the missed steps by itself. Changes of registration are reported to the owner
 * through NoteChangeToOwner.
 */
#include "World/ActorComponent.h"

#include "World/Actor.h"
#include "World/World.h"

#include <algorithm>

UActorComponent::UActorComponent()
{
    Owner = GetTypedOuter<AActor>();
    if (Owner)
    {
        Owner->AddOwnedComponent(this);
    }
}

UActorComponent::~UActorComponent() = default;

UWorld* UActorComponent::GetWorld() const
{
    return Owner ? Owner->GetWorld() : UObject::GetWorld();
}

// Returns true when the component is registered afterwards, also if it was before. Without a
// world, while being destroyed, or on a template actor it stays unregistered and returns false.
bool UActorComponent::RegisterComponent()
{
    if (bRegistered)
    {
        return true;
    }
    UWorld* World = GetWorld();
    if (!World || IsPendingKill() || bIsBeingDestroyed || (Owner && Owner->IsTemplate()))
    {
        return false;
    }
    // The flag is set before OnRegister and Activate, so a nested call returns at once.
    bRegistered = true;
    NoteChangeToOwner();
    OnRegister();
    if (bAutoActivate && !bIsActive)
    {
        Activate(true);
    }
    // These two blocks are the catching up: initialization if the actor has been through it, then
    // tick and BeginPlay if it is playing. The order matches that of a normal spawn.
    if (Owner && Owner->IsActorInitialized() && bWantsInitializeComponent && !bHasBeenInitialized)
    {
        InitializeComponent();
    }
    if (Owner && Owner->HasActorBegunPlay())
    {
        if (PrimaryComponentTick.bCanEverTick && !PrimaryComponentTick.IsTickFunctionRegistered())
        {
            PrimaryComponentTick.SetTickFunctionEnable(PrimaryComponentTick.bStartWithTickEnabled ||
                                                       PrimaryComponentTick.IsTickFunctionEnabled());
            World->RegisterTickFunction(PrimaryComponentTick, Owner, this);
        }
        if (!bHasBegunPlay)
        {
            BeginPlay();
        }
    }
    return true;
}

void UActorComponent::UnregisterComponent()
{
    if (!bRegistered)
    {
        return;
    }
    // The tick leaves the world before OnUnregister takes things apart. Play is not ended here:
    // bHasBegunPlay stays set, so registering again does not call BeginPlay a second time.
    if (UWorld* World = GetWorld())
    {
        World->UnregisterTickFunction(PrimaryComponentTick);
    }
    OnUnregister();
    bRegistered = false;
    NoteChangeToOwner();
}

void UActorComponent::MarkAsGarbage()
{
    // The owner is told only on the first marking; a repeated call changes nothing for it.
    if (!IsPendingKill())
    {
        NoteChangeToOwner();
    }
    Super::MarkAsGarbage();
}

void UActorComponent::NoteChangeToOwner()
{
    if (Owner)
    {
        Owner->NoteComponentChange();
    }
}

void UActorComponent::OnRegister() {}

void UActorComponent::OnUnregister() {}

void UActorComponent::DestroyComponent(bool bPromoteChildren)
{
    if (bIsBeingDestroyed)
    {
        return;
    }
    // Set first, so that a call from EndPlay or another hook returns early and RegisterComponent
    // refuses the component from now on.
    bIsBeingDestroyed = true;
    if (bHasBegunPlay)
    {
        EndPlay(EEndPlayReason::Destroyed);
    }
    if (bHasBeenInitialized)
    {
        UninitializeComponent();
    }
    // Subclasses are told while the component is still registered and owned; leaving the owner's
    // list and being marked as garbage come last.
    OnComponentDestroyed(bPromoteChildren);
    UnregisterComponent();
    if (Owner)
    {
        Owner->RemoveOwnedComponent(this);
    }
    MarkAsGarbage();
}

void UActorComponent::Activate(bool bReset)
{
    if (bReset || !bIsActive)
    {
        bIsActive = true;
        SetComponentTickEnabled(true);
    }
}

void UActorComponent::Deactivate()
{
    if (bIsActive)
    {
        bIsActive = false;
        SetComponentTickEnabled(false);
    }
}

void UActorComponent::SetComponentTickEnabled(bool bEnabled)
{
    if (!PrimaryComponentTick.bCanEverTick)
    {
        return;
    }
    // Before registration the start flag must fall as well, because the tick is later enabled when
    // either flag is set.
    if (!PrimaryComponentTick.IsTickFunctionRegistered() && !bEnabled)
    {
        PrimaryComponentTick.bStartWithTickEnabled = false;
    }
    PrimaryComponentTick.SetTickFunctionEnable(bEnabled);
}

void UActorComponent::TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction)
{
    (void)DeltaTime;
    (void)TickType;
    (void)ThisTickFunction;
}

bool UActorComponent::ComponentHasTag(FName Tag) const
{
    return !Tag.IsNone() && std::find(ComponentTags.begin(), ComponentTags.end(), Tag) != ComponentTags.end();
}

void UActorComponent::BeginPlay()
{
    bHasBegunPlay = true;
}

void UActorComponent::EndPlay(EEndPlayReason::Type Reason)
{
    (void)Reason;
    bHasBegunPlay = false;
}
