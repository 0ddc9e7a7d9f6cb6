#pragma once

#include "World/Property.h"
#include "World/WeakObjectPtr.h"

#include <cstddef>
#include <type_traits>

// A handle that keeps its object alive: an object still held when its outer is freed passes to the
// transient package instead of going with it, and is freed at the collection after its last holder
// lets go. Marking the object as garbage still frees it at the next collection; the handle then
// reads null, as it does while the object is pending kill. Game thread only.
class FStrongObjectPtr
{
public:
    FStrongObjectPtr() = default;
    FStrongObjectPtr(const UObject* Object) { *this = Object; }
    FStrongObjectPtr(const FStrongObjectPtr& Other);
    FStrongObjectPtr(FStrongObjectPtr&& Other) noexcept;
    ~FStrongObjectPtr() { Reset(); }
    FStrongObjectPtr& operator=(const FStrongObjectPtr& Other);
    FStrongObjectPtr& operator=(FStrongObjectPtr&& Other) noexcept;
    FStrongObjectPtr& operator=(const UObject* Object);

    // Null when unset, pending kill or freed.
    UObject* Get() const { return Weak.Get(); }
    void Reset();

private:
    FWeakObjectPtr Weak;
};

// Reads as a T* (so a slot of them reads like a slot of pointers) and is set from one.
template <class T> class TStrongObjectPtr
{
public:
    TStrongObjectPtr() = default;
    TStrongObjectPtr(std::nullptr_t) {}
    TStrongObjectPtr(T* Object) : Strong(static_cast<const UObject*>(Object)) {}

    TStrongObjectPtr& operator=(T* Object)
    {
        Strong = static_cast<const UObject*>(Object);
        return *this;
    }
    TStrongObjectPtr& operator=(std::nullptr_t)
    {
        Strong.Reset();
        return *this;
    }

    T* Get() const { return static_cast<T*>(Strong.Get()); }
    operator T*() const { return Get(); }
    T* operator->() const { return Get(); }
    void Reset() { Strong.Reset(); }

private:
    FStrongObjectPtr Strong;
};

template <class T> struct TPropertyTypeOf<TStrongObjectPtr<T>>
{
    static constexpr EPropertyType Type = EPropertyType::Object;
};
