#pragma once

#include "World/Object.h"

#include <cstddef>
#include <cstdint>
#include <functional>

// A handle to an object that reads null once the object is pending kill or freed. It keeps the
// object's slot in the global object table and the slot's serial number, so an object that later
// takes the same address or the same slot is never mistaken for the old one. Game thread only.
struct FWeakObjectPtr
{
    int32_t ObjectIndex = -1;
    uint32_t ObjectSerialNumber = 0;

    FWeakObjectPtr() = default;
    FWeakObjectPtr(const UObject* Object) { *this = Object; }
    FWeakObjectPtr& operator=(const UObject* Object);

    // Null when unset, pending kill or freed.
    UObject* Get() const;
    // Also returns an object that is pending kill but not yet freed.
    UObject* GetEvenIfPendingKill() const;
    bool IsValid() const { return Get() != nullptr; }
    // Was set once but the object is gone.
    bool IsStale() const { return ObjectSerialNumber != 0 && Get() == nullptr; }
    void Reset()
    {
        ObjectIndex = -1;
        ObjectSerialNumber = 0;
    }

    bool operator==(const FWeakObjectPtr& O) const
    {
        return ObjectIndex == O.ObjectIndex && ObjectSerialNumber == O.ObjectSerialNumber;
    }
    bool operator!=(const FWeakObjectPtr& O) const { return !(*this == O); }
};

template <class T> class TWeakObjectPtr
{
public:
    TWeakObjectPtr() = default;
    TWeakObjectPtr(std::nullptr_t) {}
    TWeakObjectPtr(const T* Object) : Weak(static_cast<const UObject*>(Object)) {}
    template <class U>
    requires std::is_base_of_v<T, U> TWeakObjectPtr(const TWeakObjectPtr<U>& Other) : Weak(Other.GetWeakPtr()) {}

    TWeakObjectPtr& operator=(const T* Object)
    {
        Weak = static_cast<const UObject*>(Object);
        return *this;
    }
    TWeakObjectPtr& operator=(std::nullptr_t)
    {
        Weak.Reset();
        return *this;
    }

    T* Get() const { return static_cast<T*>(Weak.Get()); }
    T* GetEvenIfPendingKill() const { return static_cast<T*>(Weak.GetEvenIfPendingKill()); }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    bool IsValid() const { return Weak.IsValid(); }
    bool IsStale() const { return Weak.IsStale(); }
    explicit operator bool() const { return IsValid(); }
    void Reset() { Weak.Reset(); }
    const FWeakObjectPtr& GetWeakPtr() const { return Weak; }

    bool operator==(const TWeakObjectPtr& O) const { return Weak == O.Weak; }
    bool operator!=(const TWeakObjectPtr& O) const { return Weak != O.Weak; }
    bool operator==(std::nullptr_t) const { return !IsValid(); }

private:
    FWeakObjectPtr Weak;
};

template <class T> TWeakObjectPtr<T> MakeWeakObjectPtr(T* Object)
{
    return TWeakObjectPtr<T>(Object);
}

template <> struct std::hash<FWeakObjectPtr>
{
    std::size_t operator()(const FWeakObjectPtr& W) const noexcept
    {
        return std::hash<uint64_t>()((uint64_t(uint32_t(W.ObjectIndex)) << 32) | W.ObjectSerialNumber);
    }
};
template <class T> struct std::hash<TWeakObjectPtr<T>>
{
    std::size_t operator()(const TWeakObjectPtr<T>& W) const noexcept
    {
        return std::hash<FWeakObjectPtr>()(W.GetWeakPtr());
    }
};
