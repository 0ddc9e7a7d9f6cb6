// Spawning, names, weak references, destroy, life span, attachment and visibility.
#include "Support/GameTestWorld.h"

#include "World/Actor.h"
#include "World/ActorIterator.h"
#include "World/MapData.h"
#include "World/PropertyJson.h"
#include "World/SceneComponent.h"
#include "World/StaticMeshActor.h"
#include "World/StaticMeshComponent.h"
#include "World/WeakObjectPtr.h"
#include "World/World.h"

#include <cstddef>
#include <new>
#include <string>
#include <vector>

namespace
{
// Exercises actors in a running game world: spawning and naming, weak references, destruction,
// ticking, attachment, visibility, tags and map loading. The small actor and component classes at
// the top are probes that record what the engine did to them, and the tests compare those records
// with what should have happened. FActorTest opens this empty map before each test, so a test
// starts from a world holding none of its own actors. Time moves only when a test calls Step,
// which also frees what was destroyed. The tick log and the fixed storage of ASameAddressActor are
// static, so they outlive a single test and the tests that use them reset them.
FMapData EmptyMap()
{
    FMapData Map;
    Map.PackagePath = "/Game/Test/L_Actors";
    return Map;
}

// Remembers what construction and BeginPlay saw of a property set between spawn and finish.
class ADeferredProbe : public AActor
{
public:
    using Super = AActor;
    // Registers the field under its name, which is what lets SetPropertyValue("Setting", ...)
    // reach it.
    static void DeclareProperties(UClass& Class) { Class.AddProperty("Setting", &ADeferredProbe::Setting); }
    void OnConstruction(const FTransform& Transform) override
    {
        Super::OnConstruction(Transform);
        // Copies the value at this moment, so a property set only after construction would show up
        // as the old value.
        SeenInConstruction = Setting;
    }
    void BeginPlay() override
    {
        Super::BeginPlay();
        SeenInBeginPlay = Setting;
        ++BeginPlayCount;
    }
    int32_t Setting = 0;
    // Starts at -1, while Setting starts at 0, so "never ran" can be told from "ran but saw the
    // default".
    int32_t SeenInConstruction = -1;
    int32_t SeenInBeginPlay = -1;
    int BeginPlayCount = 0;
};

// Always allocated in the same storage, so a new one lands at the address of the last one freed.
class ASameAddressActor : public AActor
{
public:
    using Super = AActor;
    // Hands out the fixed block only while armed, free and large enough; other requests go to the
    // global heap. With one actor alive in the block, a second one would therefore get a heap
    // address.
    static void* operator new(std::size_t Size)
    {
        // The check sits in a function body, where the class is complete; directly at class scope
        // sizeof could not be applied to it. Storage is static and so adds nothing to the object's
        // size.
        static_assert(sizeof(ASameAddressActor) <= sizeof(Storage));
        if (!bArmed || bInUse || Size > sizeof(Storage))
        {
            return ::operator new(Size);
        }
        bInUse = true;
        return Storage;
    }
    // Decides by address and not by bArmed, because an actor made while armed may be freed after
    // the flag is cleared. Passing the block to the global delete would be undefined behaviour, as
    // it never came from the heap.
    static void operator delete(void* Ptr)
    {
        if (Ptr == static_cast<void*>(Storage))
        {
            bInUse = false;
            return;
        }
        ::operator delete(Ptr);
    }
    // A bare char array has alignment 1, so the alignas is needed before an actor can be built in
    // it.
    alignas(std::max_align_t) static inline unsigned char Storage[4096];
    static inline bool bInUse = false;
    static inline bool bArmed = false;
};

// Destroys a target and itself in its own Tick.
class ADestroyerActor : public AActor
{
public:
    using Super = AActor;
    ADestroyerActor() { PrimaryActorTick.bCanEverTick = true; }
    void Tick(float DeltaSeconds) override
    {
        Super::Tick(DeltaSeconds);
        // Get returns null once the target has been destroyed, so Destroy is called on a live
        // target only.
        if (AActor* T = Target.Get())
        {
            T->Destroy();
        }
        // Destroys the actor whose Tick is still running; this works because freeing waits until
        // the end of the frame.
        Destroy();
    }
    TWeakObjectPtr<AActor> Target;
};

class ATickCounter : public AActor
{
public:
    using Super = AActor;
    // The flag is set in the constructor so that it is already in place when the spawned actor's
    // tick is set up.
    ATickCounter() { PrimaryActorTick.bCanEverTick = true; }
    void Tick(float DeltaSeconds) override
    {
        Super::Tick(DeltaSeconds);
        ++Ticks;
    }
    int Ticks = 0;
};

// A component with one socket "Hand" at (0, 10, 0) turned 90 degrees about Z.
class USocketComponent : public USceneComponent
{
public:
    using Super = USceneComponent;
    // Unknown names fall back to the base class. For "Hand" the local transform is applied first
    // and the component's second: with the component at (100, 0, 0) and no rotation, the socket's
    // world location is (100, 10, 0) with yaw 90.
    FTransform GetSocketTransform(FName Name, ERelativeTransformSpace Space) const override
    {
        if (Name != "Hand")
        {
            return Super::GetSocketTransform(Name, Space);
        }
        const FTransform Local(FRotator(0.0, 90.0, 0.0), FVector(0.0, 10.0, 0.0));
        return Space == RTS_Component ? Local : Local * GetComponentTransform();
    }
};

class AComponentHost : public AActor
{
public:
    using Super = AActor;
    // Builds a three-level chain, Root over Child over GrandChild, so tests can tell an effect on
    // direct children from one that reaches the whole subtree.
    AComponentHost()
    {
        Root = CreateDefaultSubobject<USocketComponent>("Root");
        SetRootComponent(Root);
        Child = CreateDefaultSubobject<USceneComponent>("Child");
        Child->SetupAttachment(Root);
        GrandChild = CreateDefaultSubobject<USceneComponent>("GrandChild");
        GrandChild->SetupAttachment(Child);
    }
    USocketComponent* Root = nullptr;
    USceneComponent* Child = nullptr;
    USceneComponent* GrandChild = nullptr;
};

// Logs actor and component ticks into one list.
std::vector<std::string> GTickOrder;
class ULoggingComponent : public UActorComponent
{
public:
    using Super = UActorComponent;
    ULoggingComponent() { PrimaryComponentTick.bCanEverTick = true; }
    void TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction* Fn) override
    {
        Super::TickComponent(DeltaTime, TickType, Fn);
        // Writes the owner's name first, as in "A.Logger", so that entries of two actors with
        // equally named components stay distinct.
        GTickOrder.push_back(GetOwner()->GetName() + "." + GetName());
        LastDelta = DeltaTime;
    }
    // Negative until the first tick, a value that no real frame time can match.
    float LastDelta = -1.f;
};
class ALoggingActor : public AActor
{
public:
    using Super = AActor;
    ALoggingActor()
    {
        PrimaryActorTick.bCanEverTick = true;
        Logger = CreateDefaultSubobject<ULoggingComponent>("Logger");
    }
    void Tick(float DeltaSeconds) override
    {
        Super::Tick(DeltaSeconds);
        GTickOrder.push_back(GetName());
    }
    ULoggingComponent* Logger = nullptr;
};

// A base only its subclasses may be spawned from.
class AAbstractProp : public AActor
{
public:
    using Super = AActor;
    // A pure virtual destructor makes the class abstract without adding a function that subclasses
    // would have to write.
    ~AAbstractProp() override = 0;
};
// The definition is required even though the destructor is pure, because destroying a subclass
// object calls it.
AAbstractProp::~AAbstractProp() = default;

// Its implicit destructor overrides the pure one, which is enough to make this class concrete.
class ACrateProp : public AAbstractProp
{
public:
    using Super = AAbstractProp;
};

class FActorTest : public FGameTestFixture
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, since Game() is used on the next line. A failed ASSERT in
        // SetUp makes the test framework skip the test body.
        FGameTestFixture::SetUp();
        ASSERT_TRUE(Game().OpenMap(EmptyMap()));
    }
};
} // namespace

TEST_F(FActorTest, DeferredSpawnPropertyIsSeenByConstructionAndBeginPlay)
{
    UWorld* World = GetWorld();
    ADeferredProbe* Probe =
        World->SpawnActorDeferred<ADeferredProbe>(StaticClass<ADeferredProbe>(), FTransform::Identity);
    ASSERT_NE(Probe, nullptr);
    EXPECT_FALSE(Probe->HasActorBegunPlay());
    // Falls in the gap between spawn and finish: the actor exists, but neither OnConstruction nor
    // BeginPlay has seen the value yet.
    Probe->Setting = 7;
    Probe->FinishSpawning(FTransform::Identity);
    EXPECT_EQ(Probe->SeenInConstruction, 7);
    EXPECT_EQ(Probe->SeenInBeginPlay, 7);
    EXPECT_TRUE(Probe->HasActorBegunPlay());
    Probe->FinishSpawning(FTransform::Identity);
    EXPECT_EQ(Probe->BeginPlayCount, 1) << "finishing twice does nothing";
}

TEST_F(FActorTest, DeferredSpawnPropertySetByName)
{
    UWorld* World = GetWorld();
    // The class argument is null here, and the template argument decides what is spawned.
    ADeferredProbe* Probe = World->SpawnActorDeferred<ADeferredProbe>(nullptr, FTransform(FVector(10.0, 0.0, 0.0)));
    ASSERT_NE(Probe, nullptr);
    std::string Error;
    ASSERT_TRUE(Probe->SetPropertyValue("Setting", FJson(9), &Error)) << Error;
    // A string does not fit an integer property, so the call fails with an error naming the
    // property. The 9 seen in BeginPlay below shows that the failed write left the earlier value
    // alone.
    EXPECT_FALSE(Probe->SetPropertyValue("Setting", FJson("nine"), &Error));
    EXPECT_NE(Error.find("Setting"), std::string::npos);
    Probe->FinishSpawning(FTransform(FVector(10.0, 0.0, 0.0)));
    EXPECT_EQ(Probe->SeenInBeginPlay, 9);
}

TEST_F(FActorTest, RequestedNamesStayUniqueAndKeepTheirPrefix)
{
    UWorld* World = GetWorld();
    FActorSpawnParameters Params;
    Params.Name = "Gen_L1_S2_Crate";
    std::vector<AActor*> Spawned;
    for (int I = 0; I < 3; ++I)
    {
        // The same Params are passed three times. The first actor gets the exact name; the later
        // ones get a different name that still starts with the requested prefix.
        Spawned.push_back(World->SpawnActor<AActor>(Params));
        ASSERT_NE(Spawned.back(), nullptr);
    }
    EXPECT_EQ(Spawned[0]->GetName(), "Gen_L1_S2_Crate");
    for (AActor* A : Spawned)
    {
        // rfind with start position 0 can only match at the beginning, so a result of 0 means
        // "starts with".
        EXPECT_EQ(A->GetName().rfind("Gen_L1_S2_", 0), 0u) << A->GetName();
    }
    EXPECT_NE(Spawned[0]->GetFName(), Spawned[1]->GetFName());
    EXPECT_NE(Spawned[1]->GetFName(), Spawned[2]->GetFName());
    EXPECT_NE(Spawned[0]->GetFName(), Spawned[2]->GetFName());
    EXPECT_EQ(World->FindActorByName("Gen_L1_S2_Crate"), Spawned[0]);
    EXPECT_EQ(World->FindActorByName("gen_l1_s2_crate"), Spawned[0]) << "names ignore case";

    AActor* Unnamed = World->SpawnActor<AActor>();
    // Without a requested name, the actor is named after its class, with a suffix following
    // "Actor_".
    EXPECT_EQ(Unnamed->GetName().rfind("Actor_", 0), 0u) << Unnamed->GetName();
}

TEST_F(FActorTest, WeakReferenceIsNullAfterDestroyEvenWhenTheAddressIsReused)
{
    UWorld* World = GetWorld();
    // The class default object lives elsewhere; only spawned actors share the storage.
    StaticClass<ASameAddressActor>()->GetDefaultObject();
    // Armed only after the default object exists; otherwise that object could take the block and
    // the spawned actors would land on the heap.
    ASameAddressActor::bArmed = true;
    ASameAddressActor* First = World->SpawnActor<ASameAddressActor>();
    ASSERT_NE(First, nullptr);
    TWeakObjectPtr<ASameAddressActor> Weak(First);
    // Keeps the bare address for a later comparison, as First must not be dereferenced after the
    // step below frees it.
    void* const Address = First;
    ASSERT_TRUE(Weak.IsValid());

    First->Destroy();
    EXPECT_FALSE(Weak.IsValid()) << "null at once, before the actor is freed";
    EXPECT_EQ(Weak.Get(), nullptr);
    // Without this step the first actor would still occupy the block, and the second would be
    // allocated elsewhere.
    Game().Step(1); // freed at the end of the frame

    ASameAddressActor* Second = World->SpawnActor<ASameAddressActor>();
    ASSERT_EQ(static_cast<void*>(Second), Address) << "the test relies on the address being reused";
    EXPECT_EQ(Weak.Get(), nullptr);
    // Separates a reference whose object is gone from one that was never set. The pointer built
    // from Second on the next line does resolve, so the address alone is not what decides.
    EXPECT_TRUE(Weak.IsStale());
    EXPECT_EQ(TWeakObjectPtr<ASameAddressActor>(Second).Get(), Second);
    ASameAddressActor::bArmed = false;
}

TEST_F(FActorTest, DestroyDuringTickIsSafeAndSkipsTheDestroyed)
{
    UWorld* World = GetWorld();
    ADestroyerActor* Destroyer = World->SpawnActor<ADestroyerActor>();
    ATickCounter* Victim = World->SpawnActor<ATickCounter>();
    ATickCounter* Bystander = World->SpawnActor<ATickCounter>();
    Destroyer->Target = Victim;
    // The raw Victim pointer must not be read after the step, because the actor is freed by then;
    // the weak one can still be asked.
    TWeakObjectPtr<ATickCounter> WeakVictim(Victim);

    Game().Step(1);

    EXPECT_FALSE(WeakVictim.IsValid());
    EXPECT_EQ(Bystander->Ticks, 1);
    int Live = 0;
    for (TActorIterator<AActor> It(World); It; ++It)
    {
        EXPECT_NE(*It, static_cast<AActor*>(Destroyer));
        ++Live;
    }
    // Compares the iterator with the world's own count, so the two must agree on which actors are
    // gone.
    EXPECT_EQ(Live, World->GetActorCount());
    Game().Step(1);
    // A second frame shows that removing two actors during the first did not disturb the ticking
    // of the one that remains.
    EXPECT_EQ(Bystander->Ticks, 2);
}

TEST_F(FActorTest, LifeSpanDestroysAfterItsWorldTime)
{
    UWorld* World = GetWorld();
    AActor* Shortlived = World->SpawnActor<AActor>();
    Shortlived->SetLifeSpan(0.1f);
    EXPECT_NEAR(Shortlived->GetLifeSpan(), 0.1f, 1e-5);
    TWeakObjectPtr<AActor> Weak(Shortlived);
    // A step is 1/90 s, so the 0.1 s limit falls right at the ninth step. The test checks after 8
    // and after 10 steps and so does not depend on rounding at the limit.
    Game().Step(8); // 0.0889 s
    ASSERT_TRUE(Weak.IsValid());
    Game().Step(2); // 0.111 s
    EXPECT_FALSE(Weak.IsValid());
}

TEST_F(FActorTest, IterationByClassIsInSpawnOrder)
{
    UWorld* World = GetWorld();
    std::vector<AActor*> Expected;
    for (int I = 0; I < 4; ++I)
    {
        // Plain actors are interleaved with the counters so that the class filter has something to
        // leave out.
        World->SpawnActor<AActor>();
        Expected.push_back(World->SpawnActor<ATickCounter>());
    }
    // No step follows, so the iterator has to pass over an actor that is destroyed but not yet
    // freed. The counters spawned first, third and fourth remain, in that order.
    Expected[1]->Destroy();
    Expected.erase(Expected.begin() + 1);
    std::vector<AActor*> Seen;
    for (TActorIterator<ATickCounter> It(World); It; ++It)
    {
        Seen.push_back(*It);
    }
    EXPECT_EQ(Seen, Expected);
}

TEST_F(FActorTest, ComponentsTickAfterTheirOwnerWithTheOwnersDilation)
{
    // The log is global and may hold entries from an earlier run in the same process.
    GTickOrder.clear();
    UWorld* World = GetWorld();
    FActorSpawnParameters P;
    P.Name = "A";
    ALoggingActor* A = World->SpawnActor<ALoggingActor>(P);
    P.Name = "B";
    World->SpawnActor<ALoggingActor>(P);
    // Set on the actor alone; the check on LastDelta shows that its component receives the halved
    // time too.
    A->CustomTimeDilation = 0.5f;
    Game().Step(1);
    // Each component follows its own owner directly, rather than all actors ticking before all
    // components.
    const std::vector<std::string> Expected = {"A", "A.Logger", "B", "B.Logger"};
    EXPECT_EQ(GTickOrder, Expected);
    EXPECT_FLOAT_EQ(A->Logger->LastDelta, static_cast<float>(Game().GetFixedDeltaSeconds()) * 0.5f);
}

TEST_F(FActorTest, AttachmentRules)
{
    UWorld* World = GetWorld();
    AActor* Parent = World->SpawnActor<AComponentHost>(FVector(100.0, 0.0, 0.0), FRotator(0.0, 90.0, 0.0));
    struct FCase
    {
        const char* Name;
        FAttachmentTransformRules Rules;
        FVector ExpectedWorld;
    };
    const FCase Cases[] = {
        // Child starts at world (0, 50, 0) with relative == world.
        {"keep world", FAttachmentTransformRules::KeepWorldTransform, FVector(0.0, 50.0, 0.0)},
        // Relative (0, 50, 0) under a parent at (100, 0, 0) turned 90 degrees: +Y turns to -X.
        {"keep relative", FAttachmentTransformRules::KeepRelativeTransform, FVector(50.0, 0.0, 0.0)},
        {"snap", FAttachmentTransformRules::SnapToTargetNotIncludingScale, FVector(100.0, 0.0, 0.0)},
    };
    for (const FCase& C : Cases)
    {
        // A fresh child for each case, because attaching changes the relative transform that the
        // next case would start from.
        AComponentHost* Child = World->SpawnActor<AComponentHost>(FVector(0.0, 50.0, 0.0), FRotator(0.0, 0.0, 0.0));
        ASSERT_TRUE(Child->AttachToActor(Parent, C.Rules)) << C.Name;
        EXPECT_TRUE(Child->GetActorLocation().Equals(C.ExpectedWorld, 1e-6))
            << C.Name << ": " << Child->GetActorLocation().X << ", " << Child->GetActorLocation().Y;
        EXPECT_EQ(Child->GetAttachParentActor(), Parent);
        // Moving the parent carries the child.
        Parent->AddActorWorldOffset(FVector(0.0, 0.0, 10.0));
        EXPECT_NEAR(Child->GetActorLocation().Z, C.ExpectedWorld.Z + 10.0, 1e-6) << C.Name;
        // Puts the parent back at its starting place, so the following cases can use the same
        // expected locations.
        Parent->AddActorWorldOffset(FVector(0.0, 0.0, -10.0));
        // Detaching with the world transform kept must leave the child where it was, although its
        // relative transform is now measured from the world.
        Child->DetachFromActor(FDetachmentTransformRules::KeepWorldTransform);
        EXPECT_TRUE(Child->GetActorLocation().Equals(C.ExpectedWorld, 1e-6)) << C.Name;
    }
    AComponentHost* Self = World->SpawnActor<AComponentHost>();
    // GrandChild already hangs below Child, so accepting this would close a loop in the attachment
    // chain.
    EXPECT_FALSE(Self->Child->AttachToComponent(Self->GrandChild, FAttachmentTransformRules::KeepWorldTransform))
        << "a parent below the component is refused";
}

TEST_F(FActorTest, AttachAtSocketAndAbsoluteFlags)
{
    UWorld* World = GetWorld();
    AComponentHost* Host = World->SpawnActor<AComponentHost>(FVector(100.0, 0.0, 0.0), FRotator(0.0, 0.0, 0.0));
    AComponentHost* Item = World->SpawnActor<AComponentHost>();
    // Snapping with a socket name places the item on the socket and not on the component's origin:
    // (100, 0, 0) plus the socket's (0, 10, 0), turned by its 90 degrees.
    ASSERT_TRUE(Item->AttachToComponent(Host->Root, FAttachmentTransformRules::SnapToTargetIncludingScale, "Hand"));
    EXPECT_TRUE(Item->GetActorLocation().Equals(FVector(100.0, 10.0, 0.0), 1e-6));
    EXPECT_NEAR(Item->GetActorRotation().Yaw, 90.0, 1e-6);
    EXPECT_EQ(Item->GetAttachParentSocketName(), FName("Hand"));

    // An absolute-location child stays put when its parent moves but still turns with it.
    USceneComponent* Child = Host->Child;
    // The flags are location, rotation and scale in that order, so only the location stops
    // following the parent.
    Child->SetAbsolute(true, false, false);
    Child->SetWorldLocation(FVector(5.0, 5.0, 5.0));
    Host->SetActorLocationAndRotation(FVector(300.0, 0.0, 0.0), FRotator(0.0, 45.0, 0.0));
    EXPECT_TRUE(Child->GetComponentLocation().Equals(FVector(5.0, 5.0, 5.0), 1e-6));
    EXPECT_NEAR(Child->GetComponentRotation().Yaw, 45.0, 1e-6);
}

TEST_F(FActorTest, VisibilityPropagatesToChildrenWhenAsked)
{
    AComponentHost* Host = GetWorld()->SpawnActor<AComponentHost>();
    // Without the second argument only Root's own flag changes, and IsVisible on GrandChild does
    // not look up the chain.
    Host->Root->SetVisibility(false);
    EXPECT_FALSE(Host->Root->IsVisible());
    EXPECT_TRUE(Host->GrandChild->IsVisible());
    Host->Root->SetVisibility(false, true);
    EXPECT_FALSE(Host->Child->IsVisible());
    EXPECT_FALSE(Host->GrandChild->IsVisible());
    // Propagation runs downwards from Child, so GrandChild is hidden while Root, above it, is not.
    Host->Child->SetHiddenInGame(true, true);
    EXPECT_TRUE(Host->GrandChild->IsHiddenInGame());
    EXPECT_FALSE(Host->Root->IsHiddenInGame());

    // Visibility and hidden-in-game are separate flags, and both must be undone before GrandChild
    // can render again. Only then does the next check show the effect of hiding the actor.
    Host->Root->SetVisibility(true, true);
    Host->Child->SetHiddenInGame(false, true);
    EXPECT_TRUE(Host->GrandChild->ShouldRender());
    Host->SetActorHiddenInGame(true);
    EXPECT_FALSE(Host->GrandChild->ShouldRender()) << "a hidden actor hides its components";
}

TEST_F(FActorTest, TagsOnActorsAndComponents)
{
    AStaticMeshActor* Actor = GetWorld()->SpawnActor<AStaticMeshActor>();
    Actor->Tags.push_back("RBL_Crew");
    Actor->GetStaticMeshComponent()->ComponentTags.push_back("NoEditBounds");
    EXPECT_TRUE(Actor->ActorHasTag("rbl_crew"));
    EXPECT_FALSE(Actor->ActorHasTag("RBL_HISM_Set"));
    // The empty name must not match, even on an actor that does have a tag.
    EXPECT_FALSE(Actor->ActorHasTag(NAME_None));
    // A null class means no filtering by component class, so the tag alone selects.
    EXPECT_EQ(Actor->GetComponentsByTag(nullptr, "NoEditBounds").size(), 1u);
}

TEST_F(FActorTest, DestroyedComponentLeavesItsActor)
{
    AComponentHost* Host = GetWorld()->SpawnActor<AComponentHost>();
    TWeakObjectPtr<USceneComponent> Weak(Host->Child);
    const size_t Before = Host->GetComponents().size();
    Host->Child->DestroyComponent();
    EXPECT_FALSE(Weak.IsValid());
    EXPECT_EQ(Host->GetComponents().size(), Before - 1);
    // The component below the destroyed one is detached, not destroyed with it, which is also why
    // the count drops by exactly one.
    EXPECT_EQ(Host->GrandChild->GetAttachParent(), nullptr);
    Game().Step(1);
    // IsValid is false as soon as the component is destroyed; this call would still return the
    // object until it is actually freed.
    EXPECT_EQ(Weak.GetEvenIfPendingKill(), nullptr) << "freed at the end of the frame";
}

TEST_F(FActorTest, SpawnedHandlerSeesLaterSpawns)
{
    std::vector<AActor*> Seen;
    const FDelegateHandle H = GetWorld()->AddOnActorSpawnedHandler([&](AActor* A) { Seen.push_back(A); });
    AActor* A = GetWorld()->SpawnActor<AActor>();
    ADeferredProbe* D = GetWorld()->SpawnActorDeferred<ADeferredProbe>(nullptr, FTransform::Identity);
    EXPECT_EQ(Seen.size(), 1u) << "a deferred actor is announced when finished";
    D->FinishSpawning(FTransform::Identity);
    // The handler holds a reference to the local Seen, so it has to be removed before the test
    // returns. The spawn after it proves that the removal took effect.
    GetWorld()->RemoveOnActorSpawnedHandler(H);
    GetWorld()->SpawnActor<AActor>();
    const std::vector<AActor*> Expected = {A, D};
    EXPECT_EQ(Seen, Expected);
}

TEST_F(FActorTest, AnAbstractClassIsNotSpawnedButItsSubclassIs)
{
    UWorld* World = GetWorld();
    UClass* Abstract = StaticClass<AAbstractProp>();
    ASSERT_TRUE(Abstract->IsAbstract());
    const int32_t Before = World->GetActorCount();
    // Covers three ways in: a class known only at run time, a template argument, and a deferred
    // spawn whose template type is concrete while the class passed is not.
    EXPECT_EQ(World->SpawnActor(Abstract), nullptr);
    EXPECT_EQ(World->SpawnActor<AAbstractProp>(), nullptr);
    EXPECT_EQ(World->SpawnActorDeferred<AActor>(Abstract, FTransform::Identity), nullptr);
    EXPECT_EQ(World->GetActorCount(), Before) << "a refused spawn leaves nothing behind";

    // The template argument sets the type of the returned pointer; the class argument decides what
    // is created.
    AAbstractProp* Crate = World->SpawnActor<AAbstractProp>(StaticClass<ACrateProp>());
    ASSERT_NE(Crate, nullptr);
    EXPECT_EQ(Crate->GetClass(), StaticClass<ACrateProp>());
}

TEST_F(FActorTest, AMapNamingAnAbstractClassSkipsThatActor)
{
    // The result is dropped on purpose: the call makes the class known before the loader looks it
    // up by its name in the JSON, where the leading A is left out.
    StaticClass<ACrateProp>();
    const char* Json = R"({
        "version": 1,
        "actors": [
            { "class": "AbstractProp", "name": "Ghost" },
            { "class": "CrateProp", "name": "Crate" }
        ]
    })";
    ASSERT_TRUE(Game().OpenMapJson(Json, "/Game/Test/L_Abstract")) << Game().GetLastError();
    // Fetched only after the load, because OpenMapJson has replaced the map that SetUp opened.
    UWorld* World = GetWorld();
    EXPECT_EQ(World->FindActorByName("Ghost"), nullptr);
    EXPECT_NE(World->FindActorByName("Crate"), nullptr);
    const std::vector<std::string>& Skipped = World->GetLoadReport().Skipped;
    // One bad entry costs only that actor; the load as a whole succeeds and the report names the
    // actor and the reason.
    ASSERT_EQ(Skipped.size(), 1u);
    EXPECT_NE(Skipped[0].find("Ghost"), std::string::npos) << Skipped[0];
    EXPECT_NE(Skipped[0].find("not a spawnable actor class"), std::string::npos) << Skipped[0];
}
