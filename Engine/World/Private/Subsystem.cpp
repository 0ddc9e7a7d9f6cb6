/*
 * Creates one instance of each concrete subsystem class that agrees to exist under an owner, and
 * hands them out by class. Initialize walks the registered classes and passes each to
 * InitializeDependency, which a subsystem can also call from its own Initialize to have another
 * one ready first. Ordered records the order in which subsystems finished and so fixes the reverse
 * order of shutdown, while Lookup only caches answers. The game instance drives such a collection
 * from Init and Shutdown.
 */
#include "World/Subsystem.h"
#include "Core/Check.h"

#include "World/GameInstance.h"
#include "World/GameInstanceSubsystem.h"
#include "World/World.h"
#include "World/WorldSubsystem.h"

#include <algorithm>

USubsystem* FSubsystemCollectionBase::InitializeDependency(UClass* SubsystemClass)
{
    if (!Outer || !SubsystemClass || !SubsystemClass->IsChildOf(BaseClass) || SubsystemClass->IsAbstract())
    {
        return nullptr;
    }
    // The match is on the exact class, so a class and its subclass each get their own instance.
    for (USubsystem* Existing : Ordered)
    {
        if (Existing->GetClass() == SubsystemClass)
        {
            return Existing;
        }
    }
    if (std::find(InProgress.begin(), InProgress.end(), SubsystemClass) != InProgress.end())
    {
        return nullptr; // a dependency cycle
    }
    const USubsystem* Default = SubsystemClass->GetDefaultObject<USubsystem>();
    if (!Default || !Default->ShouldCreateSubsystem(Outer))
    {
        return nullptr;
    }
    USubsystem* Subsystem = NewObject<USubsystem>(Outer, SubsystemClass);
    if (!Subsystem)
    {
        return nullptr;
    }
    InProgress.push_back(SubsystemClass);
    Subsystem->Initialize(*this);
    InProgress.pop_back();
    // Added only after Initialize returns, so anything it asked for already sits earlier. If A
    // requests B, the order is B, A and shutdown runs A, B.
    Ordered.push_back(Subsystem);
    // A cached answer may be a subclass found through IsA, and the new subsystem could be the
    // exact match.
    Lookup.clear();
    return Subsystem;
}

USubsystem* FSubsystemCollectionBase::GetSubsystem(const UClass* SubsystemClass) const
{
    RBL_CHECK(SubsystemClass);
    for (const auto& [Class, Subsystem] : Lookup)
    {
        if (Class == SubsystemClass)
        {
            return Subsystem;
        }
    }
    USubsystem* Found = nullptr;
    // An exact match wins over a subclass, even one created earlier. Misses are not cached.
    for (USubsystem* S : Ordered)
    {
        if (S->GetClass() == SubsystemClass)
        {
            Found = S;
            break;
        }
    }
    if (!Found)
    {
        for (USubsystem* S : Ordered)
        {
            if (S->IsA(SubsystemClass))
            {
                Found = S;
                break;
            }
        }
    }
    if (Found)
    {
        Lookup.emplace_back(SubsystemClass, Found);
    }
    return Found;
}

void FSubsystemCollectionBase::Initialize(UObject* InOuter, UClass* InBaseClass)
{
    if (Outer)
    {
        return;
    }
    Outer = InOuter;
    BaseClass = InBaseClass;
    for (UClass* Class : FClassRegistry::GetDerivedClasses(BaseClass))
    {
        if (!Class->IsAbstract())
        {
            InitializeDependency(Class);
        }
    }
}

void FSubsystemCollectionBase::Deinitialize()
{
    const std::vector<USubsystem*> Subsystems = Ordered;
    for (auto It = Subsystems.rbegin(); It != Subsystems.rend(); ++It)
    {
        (*It)->Deinitialize();
    }
    // Marking waits until every Deinitialize has run, so subsystems can still reach each other
    // while shutting down.
    for (USubsystem* S : Subsystems)
    {
        S->MarkAsGarbage();
    }
    Ordered.clear();
    Lookup.clear();
    // A null Outer lets Initialize run again and makes InitializeDependency refuse new requests.
    Outer = nullptr;
}

UGameInstance* UGameInstanceSubsystem::GetGameInstance() const
{
    return GetTypedOuter<UGameInstance>();
}

UWorld* UGameInstanceSubsystem::GetWorld() const
{
    const UGameInstance* GI = GetGameInstance();
    return GI ? GI->GetWorld() : nullptr;
}

UWorld* UWorldSubsystem::GetWorld() const
{
    return GetTypedOuter<UWorld>();
}

bool UWorldSubsystem::ShouldCreateSubsystem(UObject* Outer) const
{
    // A null or non-world outer fails the cast, so no subsystem is created for it.
    const UWorld* World = dynamic_cast<const UWorld*>(Outer);
    return World && DoesSupportWorldType(World->WorldType);
}

bool UWorldSubsystem::DoesSupportWorldType(EWorldType::Type WorldType) const
{
    return WorldType == EWorldType::Game || WorldType == EWorldType::Editor || WorldType == EWorldType::PIE;
}

UGameInstance::UGameInstance() = default;

UGameInstance::~UGameInstance()
{
    if (bInitialized)
    {
        Shutdown();
    }
}

void UGameInstance::Init()
{
    if (bInitialized)
    {
        return;
    }
    bInitialized = true;
    Subsystems.Initialize(this, StaticClass<UGameInstanceSubsystem>());
}

void UGameInstance::Shutdown()
{
    if (!bInitialized)
    {
        return;
    }
    bInitialized = false;
    Subsystems.Deinitialize();
}
