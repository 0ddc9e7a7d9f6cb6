/*
 * Runs an actor's life from spawn to destruction and keeps the list of components it owns.
 * PostSpawnInitialize picks and places the root, registers the components and, unless construction
 * is deferred, goes on to FinishSpawning, which initializes them and dispatches BeginPlay when the
 * world is already playing. Destroy walks back: end of play, detachment, unregistration, the
 * PendingKill flag and last the notice to the world. An actor has no transform of its own here;
 * position, attachment and movement calls go to RootComponent and fall back to a neutral answer
 * without one.
 */
#include "World/Actor.h"
#include "World/PropertyJson.h"

#include "ObjectInternals.h"
#include "World/GameInstance.h"
#include "World/PrimitiveComponent.h"
#include "World/World.h"

#include <algorithm>

void AActor::DeclareProperties(UClass& Class)
{
    Class.AddProperty("Tags", &AActor::Tags);
    Class.AddProperty("bHidden", &AActor::bHidden);
    Class.AddProperty("bActorEnableCollision", &AActor::bActorEnableCollision);
    Class.AddProperty("CustomTimeDilation", &AActor::CustomTimeDilation);
    Class.AddProperty("InitialLifeSpan", &AActor::InitialLifeSpan);
    Class.AddProperty("SpawnCollisionHandlingMethod", &AActor::SpawnCollisionHandlingMethod);
}

// World is looked up once, through the outer chain, and stays null for an actor made outside a
// world. The methods below that need a world test for that.
AActor::AActor()
{
    World = GetTypedOuter<UWorld>();
}

AActor::~AActor() = default;

UGameInstance* AActor::GetGameInstance() const
{
    return World ? World->GetGameInstance() : nullptr;
}

// ---- components ----

bool AActor::SetRootComponent(USceneComponent* NewRoot)
{
    // Null is accepted and leaves the actor without a root; a component of another actor is
    // refused. Only the pointer changes: the old root is neither detached nor attached under the
    // new one.
    if (NewRoot && NewRoot->GetOwner() != this)
    {
        return false;
    }
    RootComponent = NewRoot;
    return true;
}

UActorComponent* AActor::GetComponentByName(FName ComponentName) const
{
    for (UActorComponent* C : OwnedComponents)
    {
        if (C->GetFName() == ComponentName && !C->IsPendingKill())
        {
            return C;
        }
    }
    return nullptr;
}

// A null class matches components of any class. NAME_None as the tag gives an empty result,
// because ComponentHasTag refuses it.
std::vector<UActorComponent*> AActor::GetComponentsByTag(const UClass* ComponentClass, FName Tag) const
{
    std::vector<UActorComponent*> Out;
    for (UActorComponent* C : OwnedComponents)
    {
        if ((!ComponentClass || C->IsA(ComponentClass)) && C->ComponentHasTag(Tag) && !C->IsPendingKill())
        {
            Out.push_back(C);
        }
    }
    return Out;
}

// The UActorComponent constructor calls this, so a component made with the actor in its outer
// chain is listed at once. The search keeps a second add from listing it twice.
void AActor::AddOwnedComponent(UActorComponent* Component)
{
    if (Component && std::find(OwnedComponents.begin(), OwnedComponents.end(), Component) == OwnedComponents.end())
    {
        OwnedComponents.push_back(Component);
        NoteComponentChange();
    }
}

void AActor::RemoveOwnedComponent(UActorComponent* Component)
{
    OwnedComponents.erase(std::remove(OwnedComponents.begin(), OwnedComponents.end(), Component),
                          OwnedComponents.end());
    NoteComponentChange();
    // The root must not outlive its place in the list; afterwards the actor answers transform
    // queries with the neutral values until a new root is set.
    if (RootComponent == Component)
    {
        RootComponent = nullptr;
    }
}

void AActor::AddInstanceComponent(UActorComponent* Component)
{
    if (!Component || Component->GetOwner() != this)
    {
        return;
    }
    AddOwnedComponent(Component);
}

void AActor::RegisterAllComponents()
{
    if (!World)
    {
        return;
    }
    if (RootComponent)
    {
        // The root's world transform is brought up to date before any component registers, because
        // spawning writes the relative fields directly. Teleporting means the move is not treated
        // as motion.
        RootComponent->UpdateComponentToWorld(ETeleportType::TeleportPhysics);
    }
    // Registration runs OnRegister, which may add or remove components, so the loop walks a copy.
    // Components that are already registered are skipped, which lets spawning call this twice.
    const std::vector<UActorComponent*> Components = OwnedComponents;
    for (UActorComponent* C : Components)
    {
        if (!C->IsRegistered() && !C->IsPendingKill())
        {
            C->RegisterComponent();
        }
    }
}

// Goes in reverse order of ownership, so components added later, which may depend on earlier ones,
// are taken down first. The copy keeps the iterators valid if the list changes meanwhile.
void AActor::UnregisterAllComponents()
{
    const std::vector<UActorComponent*> Components = OwnedComponents;
    for (auto It = Components.rbegin(); It != Components.rend(); ++It)
    {
        (*It)->UnregisterComponent();
    }
}

// ---- transform ----

FTransform AActor::GetActorTransform() const
{
    // Without a root the actor counts as standing at the origin, unrotated and at scale one; the
    // getters below follow the same rule.
    return RootComponent ? RootComponent->GetComponentTransform() : FTransform::Identity;
}
FVector AActor::GetActorLocation() const
{
    return RootComponent ? RootComponent->GetComponentLocation() : FVector::ZeroVector;
}
FRotator AActor::GetActorRotation() const
{
    return RootComponent ? RootComponent->GetComponentRotation() : FRotator(0.0, 0.0, 0.0);
}
FQuat AActor::GetActorQuat() const
{
    return RootComponent ? RootComponent->GetComponentQuat() : FQuat::Identity;
}
FVector AActor::GetActorScale3D() const
{
    return RootComponent ? RootComponent->GetComponentScale() : FVector::OneVector;
}
FVector AActor::GetActorForwardVector() const
{
    return RootComponent ? RootComponent->GetForwardVector() : FVector::ForwardVector;
}
FVector AActor::GetActorRightVector() const
{
    return RootComponent ? RootComponent->GetRightVector() : FVector::RightVector;
}
// The result only tells whether there was a root to move. A sweep that stops early still returns
// true, so read OutSweepHitResult to learn about a hit.
bool AActor::SetActorLocation(const FVector& NewLocation, bool bSweep, FHitResult* OutSweepHitResult,
                              ETeleportType Teleport)
{
    if (!RootComponent)
    {
        return false;
    }
    RootComponent->SetWorldLocation(NewLocation, bSweep, OutSweepHitResult, Teleport);
    return true;
}

bool AActor::SetActorRotation(const FRotator& NewRotation, ETeleportType Teleport)
{
    return SetActorRotation(NewRotation.Quaternion(), Teleport);
}

bool AActor::SetActorRotation(const FQuat& NewRotation, ETeleportType Teleport)
{
    if (!RootComponent)
    {
        return false;
    }
    RootComponent->SetWorldRotation(NewRotation, false, nullptr, Teleport);
    return true;
}

bool AActor::SetActorLocationAndRotation(const FVector& NewLocation, const FRotator& NewRotation, bool bSweep,
                                         FHitResult* OutSweepHitResult, ETeleportType Teleport)
{
    return SetActorLocationAndRotation(NewLocation, NewRotation.Quaternion(), bSweep, OutSweepHitResult, Teleport);
}

bool AActor::SetActorLocationAndRotation(const FVector& NewLocation, const FQuat& NewRotation, bool bSweep,
                                         FHitResult* OutSweepHitResult, ETeleportType Teleport)
{
    if (!RootComponent)
    {
        return false;
    }
    RootComponent->SetWorldLocationAndRotation(NewLocation, NewRotation, bSweep, OutSweepHitResult, Teleport);
    return true;
}

bool AActor::SetActorTransform(const FTransform& NewTransform, bool bSweep, FHitResult* OutSweepHitResult,
                               ETeleportType Teleport)
{
    if (!RootComponent)
    {
        return false;
    }
    RootComponent->SetWorldTransform(NewTransform, bSweep, OutSweepHitResult, Teleport);
    return true;
}

void AActor::SetActorScale3D(const FVector& NewScale3D)
{
    if (RootComponent)
    {
        RootComponent->SetWorldScale3D(NewScale3D);
    }
}

void AActor::AddActorWorldOffset(const FVector& DeltaLocation, bool bSweep, FHitResult* OutSweepHitResult,
                                 ETeleportType Teleport)
{
    if (RootComponent)
    {
        RootComponent->AddWorldOffset(DeltaLocation, bSweep, OutSweepHitResult, Teleport);
    }
}

void AActor::AddActorWorldRotation(const FRotator& DeltaRotation, bool bSweep, FHitResult* OutSweepHitResult,
                                   ETeleportType Teleport)
{
    if (RootComponent)
    {
        RootComponent->AddWorldRotation(DeltaRotation, bSweep, OutSweepHitResult, Teleport);
    }
}

// ---- attachment ----

bool AActor::AttachToActor(AActor* ParentActor, const FAttachmentTransformRules& Rules, FName SocketName)
{
    // Both actors need a root, since the attachment is made between the two root components.
    // Attaching an actor to itself is refused here.
    if (!ParentActor || ParentActor == this || !RootComponent || !ParentActor->GetRootComponent())
    {
        return false;
    }
    return RootComponent->AttachToComponent(ParentActor->GetRootComponent(), Rules, SocketName);
}

bool AActor::AttachToComponent(USceneComponent* Parent, const FAttachmentTransformRules& Rules, FName SocketName)
{
    if (!Parent || !RootComponent)
    {
        return false;
    }
    return RootComponent->AttachToComponent(Parent, Rules, SocketName);
}

void AActor::DetachFromActor(const FDetachmentTransformRules& Rules)
{
    if (RootComponent)
    {
        RootComponent->DetachFromComponent(Rules);
    }
}

AActor* AActor::GetAttachParentActor() const
{
    return RootComponent ? RootComponent->GetAttachParentActor() : nullptr;
}

FName AActor::GetAttachParentSocketName() const
{
    return RootComponent ? RootComponent->GetAttachSocketName() : NAME_None;
}

void AActor::GetAttachedActors(std::vector<AActor*>& OutActors, bool bResetArray, bool bRecursive) const
{
    if (bResetArray)
    {
        OutActors.clear();
    }
    // Children may hang on any scene component of this actor, not just on the root, so every owned
    // one is asked.
    for (UActorComponent* C : OwnedComponents)
    {
        const USceneComponent* Scene = dynamic_cast<const USceneComponent*>(C);
        if (!Scene)
        {
            continue;
        }
        for (USceneComponent* Child : Scene->GetAttachChildren())
        {
            // Components attached within the same actor are skipped. An actor already in OutActors
            // is neither added again nor descended into, which also holds for entries the caller
            // left there with bResetArray false.
            AActor* ChildOwner = Child->GetOwner();
            if (ChildOwner && ChildOwner != this &&
                std::find(OutActors.begin(), OutActors.end(), ChildOwner) == OutActors.end())
            {
                OutActors.push_back(ChildOwner);
                if (bRecursive)
                {
                    // The nested call must not reset the array, or it would drop what has been
                    // gathered so far.
                    ChildOwner->GetAttachedActors(OutActors, false, true);
                }
            }
        }
    }
}

// ---- bounds ----

FBox AActor::GetComponentsBoundingBox(bool bNonColliding, bool bIncludeFromChildActors) const
{
    FBox Box;
    for (UActorComponent* C : OwnedComponents)
    {
        const UPrimitiveComponent* P = dynamic_cast<const UPrimitiveComponent*>(C);
        // With bNonColliding true every registered primitive counts; with false only those with
        // collision enabled do.
        if (P && P->IsRegistered() && !P->IsPendingKill() && (bNonColliding || P->IsCollisionEnabled()))
        {
            Box += P->GetWorldBounds();
        }
    }
    if (bIncludeFromChildActors)
    {
        std::vector<AActor*> Children;
        GetAttachedActors(Children, true, true);
        for (AActor* Child : Children)
        {
            // The gathering above was already recursive, so each child adds just its own
            // components; passing true here would visit grandchildren again.
            Box += Child->GetComponentsBoundingBox(bNonColliding, false);
        }
    }
    return Box;
}

void AActor::GetActorBounds(bool bOnlyCollidingComponents, FVector& OutOrigin, FVector& OutBoxExtent,
                            bool bIncludeFromChildActors) const
{
    // The flag is inverted on the way: bOnlyCollidingComponents true becomes bNonColliding false.
    const FBox Box = GetComponentsBoundingBox(!bOnlyCollidingComponents, bIncludeFromChildActors);
    if (Box.IsValid())
    {
        Box.GetCenterAndExtents(OutOrigin, OutBoxExtent);
    }
    else
    {
        // With no primitive to measure, the result is a point at the actor's location, not an
        // invalid box.
        OutOrigin = GetActorLocation();
        OutBoxExtent = FVector::ZeroVector;
    }
}

// ---- flags ----

bool AActor::ActorHasTag(FName Tag) const
{
    return !Tag.IsNone() && std::find(Tags.begin(), Tags.end(), Tag) != Tags.end();
}

void AActor::SetActorHiddenInGame(bool bNewHidden)
{
    // An unchanged value returns early, so calling this each frame does not mark every primitive's
    // render state dirty.
    if (bHidden == bNewHidden)
    {
        return;
    }
    bHidden = bNewHidden;
    for (UActorComponent* C : OwnedComponents)
    {
        if (UPrimitiveComponent* P = dynamic_cast<UPrimitiveComponent*>(C))
        {
            P->MarkRenderStateDirty();
        }
    }
}

void AActor::SetActorEnableCollision(bool bNewActorEnableCollision)
{
    if (bActorEnableCollision == bNewActorEnableCollision)
    {
        return;
    }
    // The new value is stored before the primitives are told, so that an update reading the
    // actor's flag sees the new state.
    bActorEnableCollision = bNewActorEnableCollision;
    for (UActorComponent* C : OwnedComponents)
    {
        if (UPrimitiveComponent* P = dynamic_cast<UPrimitiveComponent*>(C))
        {
            P->UpdateCollisionSettings();
        }
    }
}

void AActor::SetActorTickEnabled(bool bEnabled)
{
    if (!PrimaryActorTick.bCanEverTick)
    {
        return;
    }
    // Before registration, disabling must also clear bStartWithTickEnabled. DispatchBeginPlay
    // enables the tick when either flag is set, so a start flag left at true would undo the call.
    // Enabling needs no such step: with start false and the function enabled, false || true still
    // gives true.
    if (!PrimaryActorTick.IsTickFunctionRegistered() && !bEnabled)
    {
        PrimaryActorTick.bStartWithTickEnabled = false;
    }
    PrimaryActorTick.SetTickFunctionEnable(bEnabled);
}

void AActor::SetTickGroup(ETickingGroup NewGroup)
{
    PrimaryActorTick.TickGroup = NewGroup;
    if (PrimaryActorTick.IsTickFunctionRegistered() && World)
    {
        // A registered function is taken out and put back so that the world takes up the new
        // group; before registration, storing the group is enough.
        World->UnregisterTickFunction(PrimaryActorTick);
        World->RegisterTickFunction(PrimaryActorTick, this, nullptr);
    }
}

// ---- life ----

void AActor::SetLifeSpan(float InLifespan)
{
    // Without a world there is no clock to count from. The value waits in InitialLifeSpan, which
    // FinishSpawning applies if it is above zero.
    if (!World)
    {
        InitialLifeSpan = InLifespan;
        return;
    }
    if (InLifespan > 0.f)
    {
        // The end is kept as an absolute world time: a span of 5 set at second 10 ends at 15, and
        // GetLifeSpan at second 12 gives 3. Calling again replaces the end time. Zero or a
        // negative span cancels a running one.
        LifeSpanEndTime = World->GetTimeSeconds() + InLifespan;
        bLifeSpanSet = true;
        World->SetActorLifeSpan(this, true);
    }
    else if (bLifeSpanSet)
    {
        bLifeSpanSet = false;
        World->SetActorLifeSpan(this, false);
    }
}

// Zero means either that no life span is set or that it has run out; the caller cannot tell the
// two apart.
float AActor::GetLifeSpan() const
{
    if (!bLifeSpanSet || !World)
    {
        return 0.f;
    }
    const double Left = LifeSpanEndTime - World->GetTimeSeconds();
    return Left > 0.0 ? static_cast<float>(Left) : 0.f;
}

bool AActor::Destroy()
{
    // A second call, also one made from EndPlay during the first, returns true without repeating
    // any step.
    if (bActorIsBeingDestroyed || IsPendingKill())
    {
        return true;
    }
    bActorIsBeingDestroyed = true;
    // End of play comes first, while the components are still registered, attached and in the
    // world, so that game code can use them a last time.
    Destroyed();

    std::vector<AActor*> Attached;
    // Actors attached directly to this one survive. They are released with their world transform
    // kept, before the components they hang on are unregistered; their own children stay attached
    // to them.
    GetAttachedActors(Attached);
    for (AActor* Child : Attached)
    {
        Child->DetachFromActor(FDetachmentTransformRules::KeepWorldTransform);
    }
    DetachFromActor(FDetachmentTransformRules::KeepWorldTransform);
    if (World)
    {
        World->UnregisterTickFunction(PrimaryActorTick);
    }
    UnregisterAllComponents();
    if (bLifeSpanSet && World)
    {
        World->SetActorLifeSpan(this, false);
    }
    bLifeSpanSet = false;
    // The flag goes up only after the teardown above, so IsPendingKill is still false during
    // EndPlay and unregistration but true when the world gets its notice.
    FObjectInternals::SetFlag(this, EObjectFlags::PendingKill);
    if (World)
    {
        World->NotifyActorDestroyed(this);
    }
    return true;
}

// ---- spawning ----

void AActor::PostSpawnInitialize(const FTransform& SpawnTransform, AActor* InOwner, APawn* InInstigator,
                                 bool bDeferConstruction)
{
    Owner = InOwner;
    Instigator = InInstigator;
    // When the constructor chose no root, the first owned scene component without an attach parent
    // takes the part. Ownership order decides between several.
    if (!RootComponent)
    {
        for (UActorComponent* C : OwnedComponents)
        {
            USceneComponent* Scene = dynamic_cast<USceneComponent*>(C);
            if (Scene && !Scene->GetAttachParent())
            {
                RootComponent = Scene;
                break;
            }
        }
    }
    if (RootComponent)
    {
        // The root's own relative transform is applied first and the spawn transform on top. A
        // root offset of (0, 0, 50) spawned at (100, 0, 0), unrotated and at scale one, ends at
        // (100, 0, 50).
        const FTransform Final = RootComponent->GetRelativeTransform() * SpawnTransform;
        // The fields are written directly because nothing is registered yet; RegisterAllComponents
        // then computes the world transform from them.
        RootComponent->RelativeLocation = Final.GetTranslation();
        RootComponent->RelativeRotation = Final.Rotator();
        RootComponent->RelativeScale3D = Final.GetScale3D();
    }
    RegisterAllComponents();
    bDeferredConstruction = bDeferConstruction;
    // Registering components can already destroy the actor, hence the second test. A deferred
    // actor stops here until someone calls FinishSpawning.
    if (!bDeferConstruction && !IsPendingKill())
    {
        FinishSpawning(SpawnTransform, true);
    }
}

void AActor::FinishSpawning(const FTransform& Transform, bool bIsDefaultTransform)
{
    // A finished actor ignores further calls, so the construction steps run once.
    if (bActorInitialized || IsPendingKill())
    {
        return;
    }
    bDeferredConstruction = false;
    if (!bIsDefaultTransform && RootComponent)
    {
        // The caller gave a transform other than the one spawned with. The root is set to exactly
        // this world transform, without adding its constructor offset again.
        RootComponent->SetWorldTransform(Transform, false, nullptr, ETeleportType::TeleportPhysics);
    }
    // Components made or changed while deferred get registered now.
    RegisterAllComponents();
    OnConstruction(GetActorTransform());
    // OnConstruction is overridable and may destroy the actor, in which case initialization and
    // BeginPlay must not follow.
    if (IsPendingKill())
    {
        return;
    }
    PreInitializeComponents();
    for (UActorComponent* C : std::vector<UActorComponent*>(OwnedComponents))
    {
        if (C->IsRegistered() && C->bWantsInitializeComponent && !C->HasBeenInitialized())
        {
            C->InitializeComponent();
        }
    }
    PostInitializeComponents();
    // Set here too, so that an override of PostInitializeComponents which leaves out the base call
    // still ends up initialized; DispatchBeginPlay refuses to run otherwise.
    bActorInitialized = true;
    if (IsPendingKill())
    {
        return;
    }
    if (InitialLifeSpan > 0.f)
    {
        SetLifeSpan(InitialLifeSpan);
    }
    // In a world that has not begun play, the actor stays initialized but not playing until
    // DispatchBeginPlay is called for it.
    if (World && World->HasBegunPlay())
    {
        DispatchBeginPlay();
    }
    // Listeners hear of the actor after its BeginPlay, and not at all if it was destroyed on the
    // way.
    if (World && !IsPendingKill())
    {
        World->BroadcastActorSpawned(this);
    }
}

void AActor::PostInitializeComponents()
{
    bActorInitialized = true;
}

void AActor::DispatchBeginPlay()
{
    if (bActorHasBegunPlay || IsPendingKill() || !World)
    {
        return;
    }
    if (!bActorInitialized)
    {
        return; // a deferred spawn begins play when finished
    }
    // Raised before any game code runs, so a nested call returns at the top instead of beginning
    // play twice.
    bActorHasBegunPlay = true;
    if (PrimaryActorTick.bCanEverTick)
    {
        // The tick runs if it was meant to start enabled or was enabled by hand before play. It is
        // registered here and not at spawn, so an actor does not tick before play begins.
        PrimaryActorTick.SetTickFunctionEnable(PrimaryActorTick.bStartWithTickEnabled ||
                                               PrimaryActorTick.IsTickFunctionEnabled());
        World->RegisterTickFunction(PrimaryActorTick, this, nullptr);
    }
    for (UActorComponent* C : std::vector<UActorComponent*>(OwnedComponents))
    {
        // Components that already registered their tick are left alone, so none is entered twice.
        if (C->IsRegistered() && C->PrimaryComponentTick.bCanEverTick &&
            !C->PrimaryComponentTick.IsTickFunctionRegistered())
        {
            C->PrimaryComponentTick.SetTickFunctionEnable(C->PrimaryComponentTick.bStartWithTickEnabled ||
                                                          C->PrimaryComponentTick.IsTickFunctionEnabled());
            World->RegisterTickFunction(C->PrimaryComponentTick, this, C);
        }
    }
    BeginPlay();
}

// Starts the components, so an override that leaves out the base call leaves them without
// BeginPlay. The HasBegunPlay test passes over those that were started earlier.
void AActor::BeginPlay()
{
    for (UActorComponent* C : std::vector<UActorComponent*>(OwnedComponents))
    {
        if (C->IsRegistered() && !C->HasBegunPlay() && !C->IsPendingKill())
        {
            C->BeginPlay();
        }
    }
}

void AActor::RouteEndPlay(EEndPlayReason::Type EndPlayReason)
{
    // Pairs each EndPlay with a BeginPlay: an actor that never began play gets none, and a second
    // route does nothing. The flag falls only after EndPlay returns.
    if (bActorHasBegunPlay)
    {
        EndPlay(EndPlayReason);
        bActorHasBegunPlay = false;
    }
}

void AActor::EndPlay(EEndPlayReason::Type EndPlayReason)
{
    for (UActorComponent* C : std::vector<UActorComponent*>(OwnedComponents))
    {
        if (C->HasBegunPlay())
        {
            C->EndPlay(EndPlayReason);
        }
    }
}

void AActor::Destroyed()
{
    RouteEndPlay(EEndPlayReason::Destroyed);
}

void AActor::Tick(float DeltaSeconds)
{
    (void)DeltaSeconds;
}
