/*
 * Runs queued tasks on a fixed set of threads, starting them in the order they were queued. Lock
 * guards the queue, the stop flag and the running count, and WorkReady wakes workers that wait for
 * a change in them.
 */
#include "Core/WorkerPool.h"

FWorkerPool& FWorkerPool::Get()
{
    static FWorkerPool Pool(
        []
        {
            const int32_t Cores = static_cast<int32_t>(std::thread::hardware_concurrency());
            // The core count may be reported as 0, so at least two workers are kept; 8 cores give
            // 7.
            return Cores - 1 < 2 ? 2 : Cores - 1;
        }());
    return Pool;
}

FWorkerPool::FWorkerPool(int32_t NumThreads)
{
    if (NumThreads < 1)
        NumThreads = 1;
    Threads.reserve(static_cast<size_t>(NumThreads));
    for (int32_t I = 0; I < NumThreads; ++I)
        Threads.emplace_back([this] { WorkerMain(); });
}

FWorkerPool::~FWorkerPool()
{
    {
        // Released before the joins, since a worker needs Lock to see the flag and leave its wait.
        std::lock_guard<std::mutex> Guard(Lock);
        bStopping = true;
    }
    WorkReady.notify_all();
    for (std::thread& Thread : Threads)
    {
        if (Thread.joinable())
            Thread.join();
    }
}

void FWorkerPool::Enqueue(std::function<void()> Task)
{
    if (!Task)
        return;
    {
        std::lock_guard<std::mutex> Guard(Lock);
        if (!bStopping)
        {
            Queue.push_back(std::move(Task));
            WorkReady.notify_one();
            return;
        }
    }
    // Once stopping, the task runs on the caller's thread, outside Lock, and its exceptions reach
    // the caller.
    Task();
}

void FWorkerPool::WorkerMain()
{
    while (true)
    {
        std::function<void()> Task;
        {
            std::unique_lock<std::mutex> Guard(Lock);
            WorkReady.wait(Guard, [this] { return bStopping || !Queue.empty(); });
            if (Queue.empty())
                return; // stopping and drained
            Task = std::move(Queue.front());
            Queue.pop_front();
            ++Running;
        }
        // Lock is not held here, so a task may itself call Enqueue.
        try
        {
            Task();
        }
        catch (...)
        {
            // A task's failure stays with the task; the worker goes on.
        }
        std::lock_guard<std::mutex> Guard(Lock);
        --Running;
    }
}
