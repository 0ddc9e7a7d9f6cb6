#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "Core/Future.h"

// A pool of worker threads running tasks in the order they were queued. The process-wide pool
// (Get) has one thread per core less one, at least two. Tasks must not touch game-thread state;
// results come back through futures the game thread polls.
class FWorkerPool
{
public:
    static FWorkerPool& Get();

    explicit FWorkerPool(int32_t NumThreads);
    // Runs the tasks still queued, then joins the threads.
    ~FWorkerPool();
    FWorkerPool(const FWorkerPool&) = delete;
    FWorkerPool& operator=(const FWorkerPool&) = delete;

    // Queues Func and returns the future of its result. An exception thrown by Func is caught;
    // the future then becomes ready with a value-initialised result.
    template <typename FuncType> auto Launch(FuncType&& Func) -> TFuture<std::invoke_result_t<std::decay_t<FuncType>>>
    {
        using ResultType = std::invoke_result_t<std::decay_t<FuncType>>;
        TPromise<ResultType> Promise;
        TFuture<ResultType> Future = Promise.GetFuture();
        // Held by pointer so move-only callables fit in a std::function.
        auto Task = std::make_shared<std::decay_t<FuncType>>(std::forward<FuncType>(Func));
        Enqueue(
            [Promise, Task]() mutable
            {
                try
                {
                    if constexpr (std::is_void_v<ResultType>)
                    {
                        (*Task)();
                        Promise.SetValue();
                    }
                    else
                    {
                        Promise.SetValue((*Task)());
                    }
                }
                catch (...)
                {
                    Promise.SetValue();
                }
            });
        return Future;
    }

    // Queues a task without a result. Tasks queued after shut-down began run on the caller.
    void Enqueue(std::function<void()> Task);
    int32_t GetNumThreads() const { return static_cast<int32_t>(Threads.size()); }

private:
    void WorkerMain();

    std::vector<std::thread> Threads;
    mutable std::mutex Lock;
    std::condition_variable WorkReady;
    std::deque<std::function<void()>> Queue;
    int32_t Running = 0;
    bool bStopping = false;
};
