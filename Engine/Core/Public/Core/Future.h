#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

// The result of work done elsewhere (a pool task). The game thread polls IsReady, which never
// blocks, and calls Get once it is ready. A default-constructed future is invalid.
template <typename T> class TFuture;
template <typename T> class TPromise;

namespace RBLFutureDetail
{
template <typename T> struct TState
{
    std::mutex Lock;
    std::condition_variable Done;
    std::atomic<bool> bReady{false};
    std::optional<T> Value;
};
template <> struct TState<void>
{
    std::mutex Lock;
    std::condition_variable Done;
    std::atomic<bool> bReady{false};
};
} // namespace RBLFutureDetail

template <typename T> class TFuture
{
public:
    TFuture() = default;

    bool IsValid() const { return State != nullptr; }
    // True once the result is set. Never blocks; false for an invalid future.
    bool IsReady() const { return State && State->bReady.load(std::memory_order_acquire); }
    // Blocks until ready (nothing for an invalid future).
    void Wait() const
    {
        if (!State)
            return;
        std::unique_lock<std::mutex> Guard(State->Lock);
        State->Done.wait(Guard, [this] { return State->bReady.load(); });
    }
    // Blocks at most Seconds; true when ready.
    bool WaitFor(double Seconds) const
    {
        if (!State)
            return false;
        std::unique_lock<std::mutex> Guard(State->Lock);
        return State->Done.wait_for(Guard, std::chrono::duration<double>(Seconds),
                                    [this] { return State->bReady.load(); });
    }
    // The result, waiting for it when not ready yet. A task that failed (threw) leaves a
    // value-initialised result. Must not be called on an invalid future.
    decltype(auto) Get() const
    {
        Wait();
        if constexpr (!std::is_void_v<T>)
        {
            if constexpr (std::is_default_constructible_v<T>)
            {
                if (!State->Value)
                    State->Value.emplace();
            }
            return static_cast<T&>(*State->Value);
        }
    }
    void Reset() { State.reset(); }

private:
    friend class TPromise<T>;
    explicit TFuture(std::shared_ptr<RBLFutureDetail::TState<T>> InState) : State(std::move(InState)) {}
    std::shared_ptr<RBLFutureDetail::TState<T>> State;
};

// The writing side of a future. Set the value once; later sets are ignored.
template <typename T> class TPromise
{
public:
    TPromise() : State(std::make_shared<RBLFutureDetail::TState<T>>()) {}

    TFuture<T> GetFuture() const { return TFuture<T>(State); }

    template <typename... ArgTypes> void SetValue(ArgTypes&&... Args)
    {
        {
            std::lock_guard<std::mutex> Guard(State->Lock);
            if (State->bReady.load())
                return;
            if constexpr (!std::is_void_v<T>)
            {
                if constexpr (sizeof...(ArgTypes) > 0)
                    State->Value.emplace(std::forward<ArgTypes>(Args)...);
            }
            State->bReady.store(true, std::memory_order_release);
        }
        State->Done.notify_all();
    }

private:
    std::shared_ptr<RBLFutureDetail::TState<T>> State;
};
