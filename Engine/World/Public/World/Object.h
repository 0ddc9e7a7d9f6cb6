#pragma once

#include "World/Name.h"

#include "Core/JsonFwd.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class UClass;
class UWorld;
class UObject;

// Object flags. PendingKill is set by Destroy / MarkAsGarbage: the object still exists until the
// next collection at the end of the frame, but weak references and IsValid already treat it as gone.
enum class EObjectFlags : uint32_t
{
    None = 0,
    PendingKill = 1u << 0,
    ClassDefaultObject = 1u << 1,
    Transient = 1u << 2,
};
constexpr EObjectFlags operator|(EObjectFlags A, EObjectFlags B)
{
    return static_cast<EObjectFlags>(static_cast<uint32_t>(A) | static_cast<uint32_t>(B));
}
constexpr bool operator&(EObjectFlags A, EObjectFlags B)
{
    return (static_cast<uint32_t>(A) & static_cast<uint32_t>(B)) != 0;
}

// The root of every engine object. Ownership: an object belongs to its outer (components to their
// actor, dynamic materials to whoever created them); the world owns its actors; objects made with
// no outer belong to the transient package. Everyone else holds TWeakObjectPtr handles, which read
// null once the object is pending kill, or TStrongObjectPtr handles, which keep it alive past its
// outer (World/StrongObjectPtr.h). A raw pointer is for the length of one call.
//
// Each class declares `using Super = <its base>;` (the class registry builds the class chain from
// it) and may declare `static void DeclareProperties(UClass& Class)` to list the properties that map
// files may set by name (World/Class.h).
class UObject
{
public:
    using Super = UObject;

    UObject();
    virtual ~UObject();
    UObject(const UObject&) = delete;
    UObject& operator=(const UObject&) = delete;

    // The object's class (registered classes only; null for an unregistered type).
    UClass* GetClass() const;
    FName GetFName() const { return Name; }
    std::string GetName() const { return Name.ToString(); }
    UObject* GetOuter() const { return Outer; }
    // The nearest outer of type T; null when none.
    template <class T> T* GetTypedOuter() const;
    // Outer chain names joined with "." (assets: their object path).
    std::string GetPathName() const;
    // The world this object lives in, found through the outer chain; null when none.
    virtual UWorld* GetWorld() const;

    // True when this object is of class SomeBase or one of its subclasses.
    bool IsA(const UClass* SomeBase) const;
    template <class T> bool IsA() const { return dynamic_cast<const T*>(this) != nullptr; }

    bool HasAnyFlags(EObjectFlags F) const { return Flags & F; }
    bool IsPendingKill() const { return HasAnyFlags(EObjectFlags::PendingKill); }
    bool IsTemplate() const { return HasAnyFlags(EObjectFlags::ClassDefaultObject); }
    // Marks the object pending kill; it and the objects it owns are freed at the next collection.
    // Actors are destroyed with AActor::Destroy instead.
    virtual void MarkAsGarbage();

    // Slot in the global object table and its serial number (weak references use both).
    int32_t GetUniqueID() const { return InternalIndex; }
    uint32_t GetSerialNumber() const;

    // Sets a property listed in the class's property table from a JSON value. False with a
    // sentence in OutError for an unknown name or a value that does not convert.
    [[nodiscard]] bool SetPropertyValue(FName PropertyName, const FJson& Value, std::string* OutError = nullptr);
    // The property's value as JSON; null when there is no such property.
    FJson GetPropertyValue(FName PropertyName) const;

    // Called after construction once outer, name and class are set.
    virtual void PostInitProperties() {}

private:
    friend struct FObjectInternals;

    mutable UClass* Class = nullptr;
    UObject* Outer = nullptr;
    FName Name;
    int32_t InternalIndex = -1;
    EObjectFlags Flags = EObjectFlags::None;
    int32_t GarbageIndex = -1;
    int32_t StrongReferences = 0;
    bool bOutlivedOuter = false; // handed to the transient package while still held
    std::vector<std::unique_ptr<UObject>> OwnedObjects;
};

// Non-null and not pending kill.
bool IsValid(const UObject* Object);

// The package that owns objects made without an outer; emptied by the test reset.
UObject* GetTransientPackage();

// Frees every object marked as garbage (except actors, which their world frees). The engine calls
// it at the end of each frame.
void CollectGarbage();

// Creates an object of Class (a subclass of T; T's class when null) owned by Outer (the transient
// package when null). Name is kept when free among Outer's objects, else made unique with a "_N"
// suffix; an empty name becomes "<ClassName>_N". Null when the class is abstract, not a T, or an
// actor class (actors are spawned by a world).
UObject* StaticConstructObject(UClass* Class, UObject* Outer, FName Name, EObjectFlags Flags = EObjectFlags::None);

template <class T>
T* NewObject(UObject* Outer, UClass* Class, FName Name = NAME_None, EObjectFlags Flags = EObjectFlags::None);
template <class T> T* NewObject(UObject* Outer = nullptr, FName Name = NAME_None);

template <class T> T* UObject::GetTypedOuter() const
{
    for (UObject* O = Outer; O; O = O->Outer)
    {
        if (T* Typed = dynamic_cast<T*>(O))
        {
            return Typed;
        }
    }
    return nullptr;
}

#include "World/Class.h"

template <class T> T* NewObject(UObject* Outer, UClass* Class, FName Name, EObjectFlags Flags)
{
    if (!Class)
    {
        Class = StaticClass<T>();
    }
    if (!Class->template IsChildOf<T>())
    {
        return nullptr;
    }
    return static_cast<T*>(StaticConstructObject(Class, Outer, Name, Flags));
}

template <class T> T* NewObject(UObject* Outer, FName Name)
{
    return NewObject<T>(Outer, StaticClass<T>(), Name);
}
