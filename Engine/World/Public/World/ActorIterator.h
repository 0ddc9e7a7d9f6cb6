#pragma once

#include "World/Actor.h"
#include "World/World.h"

#include <cstddef>

// Iterates the live actors of a world that are a T (or of Class), in spawn order. Actors spawned
// during the iteration are visited too; destroyed ones are skipped.
//   for (TActorIterator<APlayerStart> It(World); It; ++It) { APlayerStart* Start = *It; }
template <class T> class TActorIterator
{
public:
    explicit TActorIterator(const UWorld* InWorld, UClass* InClass = nullptr) : World(InWorld), Class(InClass)
    {
        Advance();
    }

    explicit operator bool() const { return Current != nullptr; }
    T* operator*() const { return Current; }
    T* operator->() const { return Current; }
    TActorIterator& operator++()
    {
        ++Index;
        Advance();
        return *this;
    }

private:
    void Advance()
    {
        Current = nullptr;
        if (!World)
        {
            return;
        }
        const std::vector<AActor*>& Actors = World->GetActorList();
        for (; Index < Actors.size(); ++Index)
        {
            AActor* A = Actors[Index];
            if (!A || A->IsPendingKill())
            {
                continue;
            }
            if (Class && !A->IsA(Class))
            {
                continue;
            }
            if (T* Typed = dynamic_cast<T*>(A))
            {
                Current = Typed;
                return;
            }
        }
    }

    const UWorld* World = nullptr;
    UClass* Class = nullptr;
    std::size_t Index = 0;
    T* Current = nullptr;
};

// Every live actor of the world that is a T, in spawn order.
template <class T> std::vector<T*> GetAllActorsOfClass(const UWorld* World)
{
    std::vector<T*> Out;
    for (TActorIterator<T> It(World); It; ++It)
    {
        Out.push_back(*It);
    }
    return Out;
}
