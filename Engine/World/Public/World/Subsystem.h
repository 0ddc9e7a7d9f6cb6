#pragma once

#include "World/Object.h"

#include <memory>
#include <vector>

class USubsystem;

// The set of subsystems of one owner (a game instance or a world). Subsystems are made for every
// registered, non-abstract subclass of the collection's base class, in class registration order;
// one that needs another calls InitializeDependency in its Initialize, so the other is ready first.
class FSubsystemCollectionBase
{
public:
    // Makes and initialises the subsystem of Class (if not yet) and returns it; null when the class
    // is not a subsystem of this collection or declines to be created.
    USubsystem* InitializeDependency(UClass* SubsystemClass);
    template <class T> T* InitializeDependency() { return static_cast<T*>(InitializeDependency(StaticClass<T>())); }

    // Exact class first, then the first subsystem that is a T. Null when none.
    USubsystem* GetSubsystem(const UClass* SubsystemClass) const;
    template <class T> T* GetSubsystem() const;
    // In initialisation order.
    const std::vector<USubsystem*>& GetSubsystems() const { return Ordered; }

    // Internal: owner side.
    void Initialize(UObject* InOuter, UClass* InBaseClass);
    void Deinitialize();

private:
    UObject* Outer = nullptr;
    UClass* BaseClass = nullptr;
    std::vector<USubsystem*> Ordered;
    std::vector<UClass*> InProgress;
    mutable std::vector<std::pair<const UClass*, USubsystem*>> Lookup;
};

// Base of game-instance and world subsystems. Made by the engine, never by hand.
class USubsystem : public UObject
{
public:
    using Super = UObject;

protected:
    // Only subclasses are made (this class itself is never created as a subsystem).
    USubsystem() = default;

public:
    // Asked on the class default object before one is made for Outer.
    virtual bool ShouldCreateSubsystem(UObject* Outer) const
    {
        (void)Outer;
        return true;
    }
    virtual void Initialize(FSubsystemCollectionBase& Collection) { (void)Collection; }
    virtual void Deinitialize() {}
};

template <class T> T* FSubsystemCollectionBase::GetSubsystem() const
{
    return static_cast<T*>(GetSubsystem(StaticClass<T>()));
}
