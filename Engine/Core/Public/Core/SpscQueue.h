#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

// Bounded lock-free queue for exactly one producer thread and one consumer thread (the game
// thread feeding the audio thread). The capacity is rounded up to a power of two; Push fails when
// the queue is full, Pop when it is empty. Neither ever blocks or allocates.
template <typename T> class TSpscQueue
{
public:
    explicit TSpscQueue(size_t InCapacity)
    {
        size_t Capacity = 1;
        while (Capacity < InCapacity)
            Capacity <<= 1;
        Slots.resize(Capacity);
        Mask = Capacity - 1;
    }
    TSpscQueue(const TSpscQueue&) = delete;
    TSpscQueue& operator=(const TSpscQueue&) = delete;

    // Producer side. False when full (the item is not moved from).
    bool Push(const T& Item) { return Emplace(Item); }
    bool Push(T&& Item) { return Emplace(std::move(Item)); }

    // Consumer side. False when empty.
    bool Pop(T& OutItem)
    {
        const size_t Head = HeadIndex.load(std::memory_order_relaxed);
        if (Head == TailIndex.load(std::memory_order_acquire))
            return false;
        OutItem = std::move(Slots[Head & Mask]);
        HeadIndex.store(Head + 1, std::memory_order_release);
        return true;
    }

    // Approximate when read while the other side is working.
    bool IsEmpty() const
    {
        return HeadIndex.load(std::memory_order_acquire) == TailIndex.load(std::memory_order_acquire);
    }
    size_t Num() const { return TailIndex.load(std::memory_order_acquire) - HeadIndex.load(std::memory_order_acquire); }
    size_t Capacity() const { return Mask + 1; }

private:
    template <typename U> bool Emplace(U&& Item)
    {
        const size_t Tail = TailIndex.load(std::memory_order_relaxed);
        if (Tail - HeadIndex.load(std::memory_order_acquire) > Mask)
            return false;
        Slots[Tail & Mask] = std::forward<U>(Item);
        TailIndex.store(Tail + 1, std::memory_order_release);
        return true;
    }

    static constexpr size_t CacheLine = 64;
    std::vector<T> Slots;
    size_t Mask = 0;
    alignas(CacheLine) std::atomic<size_t> HeadIndex{0}; // next slot to pop (consumer)
    alignas(CacheLine) std::atomic<size_t> TailIndex{0}; // next slot to push (producer)
};
