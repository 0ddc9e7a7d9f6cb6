/*
 * Creates, names, owns and frees the world's objects. A thread-local context hands outer, name,
 * class and flags to the UObject constructor, after which the outer's OwnedObjects list holds the
 * object. Each object also takes a slot in a global array, and a weak pointer compares serials
 * with that slot to learn whether its object still lives. MarkAsGarbage only flags and queues;
 * CollectGarbage frees later. Strong pointers count references, which carries an unmarked object
 * past the death of its outer.
 */
#include "World/Object.h"
#include "World/PropertyJson.h"

#include "Core/Json.h"

#include "ObjectInternals.h"
#include "World/Actor.h"
#include "World/Class.h"
#include "World/StrongObjectPtr.h"
#include "World/WeakObjectPtr.h"

#include <algorithm>
#include <cassert>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
// One slot of the object array; a free slot has a null Object and Serial 0.
struct FObjectItem
{
    UObject* Object = nullptr;
    uint32_t Serial = 0;
};

struct FObjectArray
{
    std::vector<FObjectItem> Items;
    std::vector<int32_t> FreeSlots;
    // Starts at 1 because serial 0 stands for a free slot and for an empty weak pointer.
    uint32_t NextSerial = 1;

    int32_t Allocate(UObject* Object)
    {
        int32_t Index;
        if (!FreeSlots.empty())
        {
            // The slot freed last is reused first. Its fresh serial is what separates the new
            // object from the old one.
            Index = FreeSlots.back();
            FreeSlots.pop_back();
        }
        else
        {
            Index = static_cast<int32_t>(Items.size());
            Items.emplace_back();
        }
        Items[Index].Object = Object;
        Items[Index].Serial = NextSerial++;
        // After uint32_t wraps around, 0 is skipped to keep its special meaning.
        if (NextSerial == 0)
        {
            NextSerial = 1;
        }
        return Index;
    }

    void Free(int32_t Index)
    {
        Items[Index].Object = nullptr;
        Items[Index].Serial = 0;
        FreeSlots.push_back(Index);
    }
};

FObjectArray& GetObjectArray()
{
    // Left allocated on purpose of order: objects destroyed during static teardown still need to
    // give back their slots.
    static FObjectArray* Array = new FObjectArray();
    return *Array;
}

std::vector<UObject*>& GetGarbageList()
{
    // Objects waiting for collection. Each stores its position here as GarbageIndex, so a
    // destructor can blank its entry without a search.
    static std::vector<UObject*>* List = new std::vector<UObject*>();
    return *List;
}

// What the next UObject constructor picks up.
struct FConstructContext
{
    bool bActive = false;
    UObject* Outer = nullptr;
    FName Name;
    UClass* Class = nullptr;
    EObjectFlags Flags = EObjectFlags::None;
};
// One per thread, so constructions running on different threads do not pick up each other's
// identity.
thread_local FConstructContext GConstructContext;

class UPackageObject : public UObject
{
public:
    using Super = UObject;
};

UObject*& TransientPackagePtr()
{
    // Gives access without creating the package, so a mere comparison has no side effect; null
    // until GetTransientPackage first runs.
    static UObject* Package = nullptr;
    return Package;
}

std::unordered_map<const UClass*, uint32_t>& GetNameCounters()
{
    static auto* Counters = new std::unordered_map<const UClass*, uint32_t>();
    return *Counters;
}
} // namespace

UObject::UObject()
{
    if (GConstructContext.bActive)
    {
        Outer = GConstructContext.Outer;
        Name = GConstructContext.Name;
        Class = GConstructContext.Class;
        Flags = GConstructContext.Flags;
        // Cleared before any derived constructor body runs, so an object created inside such a
        // body does not inherit this one's identity.
        GConstructContext = FConstructContext();
    }
    InternalIndex = GetObjectArray().Allocate(this);
}

UObject::~UObject()
{
    // Owned objects go first, newest first; one still held by a strong reference outlives this one
    // in the transient package.
    while (!OwnedObjects.empty())
    {
        std::unique_ptr<UObject> Last = std::move(OwnedObjects.back());
        OwnedObjects.pop_back();
        // A child already marked as garbage dies in spite of strong references. The transient
        // package is excluded because handing a child back to the list being emptied would loop
        // forever.
        if (Last->StrongReferences > 0 && !Last->IsPendingKill() && this != TransientPackagePtr())
        {
            // Tells ReleaseStrongReference to mark the object as garbage on the last release, as
            // the outer that would have freed it is gone.
            Last->bOutlivedOuter = true;
            FObjectInternals::Adopt(GetTransientPackage(), std::move(Last));
            continue;
        }
        Last.reset();
    }
    if (GarbageIndex >= 0)
    {
        std::vector<UObject*>& List = GetGarbageList();
        // The entry is blanked, not erased, because CollectGarbage may be walking the list by
        // index and other objects have stored their positions.
        if (GarbageIndex < static_cast<int32_t>(List.size()) && List[GarbageIndex] == this)
        {
            List[GarbageIndex] = nullptr;
        }
    }
    // From here on weak pointers to this object resolve to null, and the slot can be reused.
    GetObjectArray().Free(InternalIndex);
}

UClass* UObject::GetClass() const
{
    if (!Class)
    {
        // Looked up by dynamic type and cached, for objects made without a class in the context.
        // Such an object must be fully constructed first, since typeid inside a constructor sees
        // only the class built so far.
        Class = FClassRegistry::FindClass(typeid(*this));
    }
    return Class;
}

uint32_t UObject::GetSerialNumber() const
{
    return GetObjectArray().Items[InternalIndex].Serial;
}

std::string UObject::GetPathName() const
{
    // An asset reports its asset path. Otherwise the names of the outers are put in front,
    // stopping at either package: Door inside Level gives "Level.Door".
    const std::string Asset = GetAssetPathForProperty(this);
    if (!Asset.empty())
    {
        return Asset;
    }
    std::string Path = GetName();
    for (const UObject* O = Outer; O && O != TransientPackagePtr() && O != FObjectInternals::GetAssetPackage();
         O = O->Outer)
    {
        Path = O->GetName() + "." + Path;
    }
    return Path;
}

UWorld* UObject::GetWorld() const
{
    for (const UObject* O = Outer; O; O = O->Outer)
    {
        if (UWorld* W = O->GetWorld())
        {
            return W;
        }
    }
    return nullptr;
}

bool UObject::IsA(const UClass* SomeBase) const
{
    return SomeBase && SomeBase->IsInstance(this);
}

void UObject::MarkAsGarbage()
{
    // A second mark would queue the object twice and overwrite its index.
    if (IsPendingKill())
    {
        return;
    }
    Flags = Flags | EObjectFlags::PendingKill;
    std::vector<UObject*>& List = GetGarbageList();
    GarbageIndex = static_cast<int32_t>(List.size());
    List.push_back(this);
}

bool UObject::SetPropertyValue(FName PropertyName, const FJson& Value, std::string* OutError)
{
    const UClass* C = GetClass();
    const FProperty* P = C ? C->FindPropertyByName(PropertyName) : nullptr;
    if (!P)
    {
        if (OutError)
        {
            *OutError = "unknown property '" + PropertyName.ToString() + "'";
        }
        return false;
    }
    return P->SetValue(this, Value, OutError);
}

FJson UObject::GetPropertyValue(FName PropertyName) const
{
    const UClass* C = GetClass();
    const FProperty* P = C ? C->FindPropertyByName(PropertyName) : nullptr;
    return P ? P->GetValue(this) : FJson();
}

bool IsValid(const UObject* Object)
{
    return Object && !Object->IsPendingKill();
}

UObject* GetTransientPackage()
{
    // A reference to the static pointer, so the assignment below is what publishes the package.
    UObject*& Package = TransientPackagePtr();
    if (!Package)
    {
        GConstructContext = FConstructContext();
        GConstructContext.bActive = true;
        GConstructContext.Name = FName("Transient");
        GConstructContext.Flags = EObjectFlags::Transient;
        Package = new UPackageObject();
    }
    return Package;
}

UObject* FObjectInternals::GetAssetPackage()
{
    // Built once, on the first call, and kept; CollectGarbage leaves objects below it alone.
    static UObject* Package = []
    {
        GConstructContext = FConstructContext();
        GConstructContext.bActive = true;
        GConstructContext.Name = FName("Assets");
        return static_cast<UObject*>(new UPackageObject());
    }();
    return Package;
}

void FObjectInternals::ResetTransientPackage()
{
    UObject* Package = TransientPackagePtr();
    if (!Package)
    {
        return;
    }
    // Strong references do not protect a child here. If destroying one hands a strongly held
    // grandchild to this package, the loop picks that up too. The package object itself stays, so
    // pointers to it remain usable.
    while (!Package->OwnedObjects.empty())
    {
        std::unique_ptr<UObject> Last = std::move(Package->OwnedObjects.back());
        Package->OwnedObjects.pop_back();
        Last.reset();
    }
}

void FObjectInternals::ResetNameCounters()
{
    GetNameCounters().clear();
}

FName FObjectInternals::MakeUniqueObjectName(UObject* Outer, const UClass* Class, FName Requested)
{
    auto IsTaken = [Outer](FName N)
    {
        if (!Outer)
        {
            return false;
        }
        for (const std::unique_ptr<UObject>& O : Outer->OwnedObjects)
        {
            // An object marked as garbage does not block its name, so a replacement can take it
            // before the next collection.
            if (O->GetFName() == N && !O->IsPendingKill())
            {
                return true;
            }
        }
        return false;
    };
    // In the two packages names are not checked, which permits duplicates there and avoids
    // scanning their lists.
    const bool bCheck = Outer && Outer != TransientPackagePtr() && Outer != GetAssetPackage();
    if (!Requested.IsNone())
    {
        if (!bCheck || !IsTaken(Requested))
        {
            return Requested;
        }
        for (uint32_t Suffix = 1;; ++Suffix)
        {
            // If Crate is taken, Crate_1 is tried, then Crate_2. A request for a taken Crate_2
            // leads to Crate_2_1, since its number becomes part of the text.
            const FName Candidate(Requested, Suffix);
            if (!IsTaken(Candidate))
            {
                return Candidate;
            }
        }
    }
    const FName Base = Class ? Class->GetFName() : FName("Object");
    // Counted per class across all outers. The counter also advances past taken names, so the
    // first unnamed object gets _0 and later ones continue from the last number tried.
    uint32_t& Counter = GetNameCounters()[Class];
    for (;;)
    {
        const FName Candidate(Base, Counter++);
        if (!bCheck || !IsTaken(Candidate))
        {
            return Candidate;
        }
    }
}

std::unique_ptr<UObject> FObjectInternals::Construct(UClass* Class, UObject* Outer, FName Name, EObjectFlags Flags)
{
    if (!Class || Class->IsAbstract())
    {
        return nullptr;
    }
    GConstructContext = FConstructContext();
    GConstructContext.bActive = true;
    GConstructContext.Outer = Outer;
    GConstructContext.Name = Name;
    GConstructContext.Class = Class;
    GConstructContext.Flags = Flags;
    std::unique_ptr<UObject> Object(Class->CreateInstance());
    // Cleared again in case the factory did not run a UObject constructor; a leftover context
    // would give this identity to the next object made on the thread.
    GConstructContext = FConstructContext();
    if (Object)
    {
        // An object whose constructor did not reach UObject's (impossible) or a class factory that
        // made something else keeps the requested identity anyway.
        Object->Outer = Outer;
        Object->Name = Name;
        Object->Class = Class;
    }
    return Object;
}

UObject* FObjectInternals::Adopt(UObject* Outer, std::unique_ptr<UObject> Object)
{
    if (!Object)
    {
        return nullptr;
    }
    if (!Outer)
    {
        Outer = GetTransientPackage();
    }
    Object->Outer = Outer;
    UObject* Raw = Object.get();
    Outer->OwnedObjects.push_back(std::move(Object));
    return Raw;
}

bool FObjectInternals::FreeOwned(UObject* Object)
{
    UObject* Outer = Object ? Object->Outer : nullptr;
    if (!Outer)
    {
        return false;
    }
    auto It = std::find_if(Outer->OwnedObjects.begin(), Outer->OwnedObjects.end(),
                           [Object](const std::unique_ptr<UObject>& O) { return O.get() == Object; });
    if (It == Outer->OwnedObjects.end())
    {
        return false;
    }
    // Taken out of the list before it is destroyed, because its destructor may itself change the
    // outer's list and invalidate It.
    std::unique_ptr<UObject> Owned = std::move(*It);
    Outer->OwnedObjects.erase(It);
    Owned.reset();
    return true;
}

UObject* StaticConstructObject(UClass* Class, UObject* Outer, FName Name, EObjectFlags Flags)
{
    // Actors are refused along with null and abstract classes, so callers must be ready for null.
    if (!Class || Class->IsAbstract() || Class->IsChildOf(StaticClass<AActor>()))
    {
        return nullptr;
    }
    UObject* EffectiveOuter = Outer ? Outer : GetTransientPackage();
    const FName UniqueName = FObjectInternals::MakeUniqueObjectName(EffectiveOuter, Class, Name);
    UObject* Object =
        FObjectInternals::Adopt(EffectiveOuter, FObjectInternals::Construct(Class, EffectiveOuter, UniqueName, Flags));
    if (Object)
    {
        // Runs after adoption, so the object already has its name, its outer and a place in the
        // outer's list.
        Object->PostInitProperties();
    }
    return Object;
}

void CollectGarbage()
{
    std::vector<UObject*>& List = GetGarbageList();
    // Indexed, with the size read on each pass, because destructors can mark further objects and
    // so append to the list.
    for (size_t I = 0; I < List.size(); ++I)
    {
        UObject* Object = List[I];
        if (!Object)
        {
            continue;
        }
        bool bOuterDying = false;
        bool bAsset = false;
        // Checks the whole outer chain. With B inside A and both marked, the list [B, A] skips B;
        // freeing A then destroys B, whose destructor blanks entry 0.
        for (UObject* O = Object->GetOuter(); O; O = O->GetOuter())
        {
            bOuterDying |= O->IsPendingKill();
            bAsset |= O == FObjectInternals::GetAssetPackage();
        }
        if (bAsset || bOuterDying)
        {
            continue; // assets stay for the process; others go with their outer
        }
        // Cleared first so that the destructor leaves the list alone. If no outer owns the object,
        // the entry and its index are put back and it stays queued.
        List[I] = nullptr;
        FObjectInternals::SetGarbageIndex(Object, -1);
        if (!FObjectInternals::FreeOwned(Object))
        {
            List[I] = Object;
            FObjectInternals::SetGarbageIndex(Object, static_cast<int32_t>(I));
        }
    }
    // Closes the gaps in order and renumbers the survivors: [null, X, null, Y] becomes [X, Y] with
    // indices 0 and 1.
    size_t Write = 0;
    for (size_t I = 0; I < List.size(); ++I)
    {
        if (List[I])
        {
            List[Write] = List[I];
            FObjectInternals::SetGarbageIndex(List[Write], static_cast<int32_t>(Write));
            ++Write;
        }
    }
    List.resize(Write);
}

void FObjectInternals::AddStrongReference(UObject* Object)
{
    ++Object->StrongReferences;
}

void FObjectInternals::ReleaseStrongReference(UObject* Object)
{
    // An object whose outer still lives is left alone at count zero, because the outer owns it.
    if (--Object->StrongReferences == 0 && Object->bOutlivedOuter)
    {
        Object->MarkAsGarbage(); // freed at the next collection, not inside the caller's call
    }
}

// ---- strong pointers ----

FStrongObjectPtr::FStrongObjectPtr(const FStrongObjectPtr& Other) : FStrongObjectPtr(Other.Get()) {}

FStrongObjectPtr::FStrongObjectPtr(FStrongObjectPtr&& Other) noexcept : Weak(Other.Weak)
{
    // Clears only the pointer without a release, since the reference already counted passes to
    // this one.
    Other.Weak.Reset();
}

FStrongObjectPtr& FStrongObjectPtr::operator=(const FStrongObjectPtr& Other)
{
    if (this != &Other)
    {
        *this = Other.Get();
    }
    return *this;
}

FStrongObjectPtr& FStrongObjectPtr::operator=(FStrongObjectPtr&& Other) noexcept
{
    if (this != &Other)
    {
        Reset();
        Weak = Other.Weak;
        Other.Weak.Reset();
    }
    return *this;
}

FStrongObjectPtr& FStrongObjectPtr::operator=(const UObject* Object)
{
    // Dropping and retaking the only reference would mark an object that outlived its outer as
    // garbage, so assigning the held object again changes nothing.
    if (Object && FWeakObjectPtr(Object) == Weak)
    {
        return *this;
    }
    Reset();
    if (Object)
    {
        // Object is still alive after Reset, which at most marks an object as garbage and does not
        // free it.
        FObjectInternals::AddStrongReference(const_cast<UObject*>(Object));
        Weak = Object;
    }
    return *this;
}

void FStrongObjectPtr::Reset()
{
    // A freed object (marked as garbage and collected) has no count left to release.
    if (UObject* Object = Weak.GetEvenIfPendingKill())
    {
        FObjectInternals::ReleaseStrongReference(Object);
    }
    Weak.Reset();
}

// ---- weak pointers ----

FWeakObjectPtr& FWeakObjectPtr::operator=(const UObject* Object)
{
    if (Object)
    {
        ObjectIndex = Object->GetUniqueID();
        ObjectSerialNumber = Object->GetSerialNumber();
    }
    else
    {
        Reset();
    }
    return *this;
}

UObject* FWeakObjectPtr::GetEvenIfPendingKill() const
{
    if (ObjectSerialNumber == 0 || ObjectIndex < 0)
    {
        return nullptr;
    }
    const FObjectArray& Array = GetObjectArray();
    if (ObjectIndex >= static_cast<int32_t>(Array.Items.size()))
    {
        return nullptr;
    }
    const FObjectItem& Item = Array.Items[ObjectIndex];
    // The serial detects reuse: a pointer holding slot 5 with serial 12 reads null once slot 5
    // carries serial 40.
    return Item.Serial == ObjectSerialNumber ? Item.Object : nullptr;
}

UObject* FWeakObjectPtr::Get() const
{
    UObject* Object = GetEvenIfPendingKill();
    // An object marked as garbage counts as gone at once, even though its memory stays until
    // collection.
    return Object && !Object->IsPendingKill() ? Object : nullptr;
}
