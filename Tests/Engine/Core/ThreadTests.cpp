/*
 * Exercises the worker pool, the ticker and the bounded queue, including work that crosses
 * threads. The pool and queue tests use atomics, futures and joins to order events, so their
 * outcomes do not depend on how the threads are scheduled. The ticker tests stay on one thread and
 * mostly pass time in by hand, which makes the due times exact. Many callbacks and tasks capture
 * local variables by reference, so the tests wait for the work or remove the ticker before those
 * variables go away.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "Core/SpscQueue.h"
#include "Core/Ticker.h"
#include "Core/WorkerPool.h"

TEST(WorkerPool, FuturesArePolledWithoutBlocking)
{
    FWorkerPool& Pool = FWorkerPool::Get();
    EXPECT_GE(Pool.GetNumThreads(), 2);

    // The task waits until the poll below has returned: a poll that waited for the task would
    // only return once the watchdog lets the task go, after the task finished.
    std::atomic<bool> bPolled{false};
    std::atomic<bool> bFinished{false};
    TFuture<int> Future = Pool.Launch(
        [&]
        {
            while (!bPolled.load())
                std::this_thread::yield();
            bFinished = true;
            return 42;
        });
    ASSERT_TRUE(Future.IsValid());
    // Limits the damage of a blocking poll: after up to 60000 sleeps of at least 1 ms it sets the
    // flag itself, so the test fails at the checks below and does not hang.
    std::thread Watchdog(
        [&]
        {
            for (int Wait = 0; Wait < 60000 && !bPolled.load(); ++Wait)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            bPolled = true;
        });
    EXPECT_FALSE(Future.IsReady());
    EXPECT_FALSE(bFinished.load()) << "the poll waited for the task";
    // Releases both the task and the watchdog, so it has to come before the join; otherwise the
    // join would wait for the full watchdog time.
    bPolled = true;
    Watchdog.join();
    EXPECT_TRUE(Future.WaitFor(10.0));
    EXPECT_TRUE(Future.IsReady());
    EXPECT_EQ(Future.Get(), 42);

    TFuture<void> Done = Pool.Launch([] {});
    Done.Wait();
    EXPECT_TRUE(Done.IsReady());

    // A task that throws still completes, with a value-initialised result.
    TFuture<std::string> Failed = Pool.Launch([]() -> std::string { throw 1; });
    EXPECT_TRUE(Failed.WaitFor(10.0));
    EXPECT_EQ(Failed.Get(), "");

    // Move-only work fits.
    auto Owned = std::make_unique<int>(7);
    // The lambda owns a unique_ptr and cannot be copied, so Launch has to move the callable all
    // the way to the worker.
    TFuture<int> FromOwned = Pool.Launch([P = std::move(Owned)] { return *P; });
    EXPECT_EQ(FromOwned.Get(), 7);

    TFuture<int> Invalid;
    EXPECT_FALSE(Invalid.IsValid());
    EXPECT_FALSE(Invalid.IsReady());
}

TEST(WorkerPool, RunsEveryTaskAcrossThreads)
{
    // Declared outside the block so that it outlives the pool whose tasks add to it.
    std::atomic<int> Sum{0};
    {
        FWorkerPool Pool(4);
        std::vector<TFuture<void>> Futures;
        for (int I = 1; I <= 1000; ++I)
            Futures.push_back(Pool.Launch([&Sum, I] { Sum += I; }));
        // Waiting on the futures ensures that the additions are done before the sum is read: 1000
        // * 1001 / 2 = 500500.
        for (auto& Future : Futures)
            Future.Wait();
    }
    EXPECT_EQ(Sum.load(), 500500);
}

TEST(Ticker, IntervalsAddAndRemove)
{
    FTicker Ticker;
    std::vector<float> Deltas;
    int Every = 0;
    // The callback receives the time since its last run, not the length of one tick. With ticks of
    // 0.04 it runs on the third, sixth and ninth, with 0.12 each time, and the tenth tick leaves
    // 0.04 waiting.
    FTickerHandle Pump = Ticker.AddTicker(
        [&](float Delta)
        {
            Deltas.push_back(Delta);
            return true;
        },
        0.1f);
    FTickerHandle EachTick = Ticker.AddTicker(
        [&](float)
        {
            ++Every;
            return true;
        });
    int Limited = 0;
    // The return value decides whether the ticker stays: the first run compares 1 < 2 and keeps
    // it, the second compares 2 < 2 and drops it.
    Ticker.AddTicker([&](float) { return ++Limited < 2; }); // removes itself after two runs
    EXPECT_TRUE(Pump.IsValid());
    EXPECT_NE(Pump, EachTick);

    for (int I = 0; I < 10; ++I)
        Ticker.Tick(0.04);
    EXPECT_EQ(Every, 10);
    EXPECT_EQ(Limited, 2);
    // Due at 0.12, 0.24, 0.36 (each after 0.1 s had passed since the last run).
    ASSERT_EQ(Deltas.size(), 3u);
    EXPECT_NEAR(Deltas[0], 0.12f, 1e-5f);
    EXPECT_NEAR(Deltas[1], 0.12f, 1e-5f);

    Ticker.RemoveTicker(Pump);
    Ticker.RemoveTicker(FTickerHandle{}); // ignored
    // A step of 1.0 is well past the 0.1 interval, so the removed ticker would have run here had
    // it still been registered.
    Ticker.Tick(1.0);
    EXPECT_EQ(Deltas.size(), 3u);
    EXPECT_EQ(Ticker.GetNumTickers(), 1);
}

TEST(Ticker, RemoveDuringCallbackIsSafe)
{
    FTicker Ticker;
    int ARuns = 0, BRuns = 0, CRuns = 0, Added = 0;
    // Declared ahead of A so that A's callback can capture it by reference; the handle is filled
    // in before the first Tick.
    FTickerHandle B;
    FTickerHandle A = Ticker.AddTicker(
        [&](float)
        {
            ++ARuns;
            Ticker.RemoveTicker(B); // another's, later in the same Tick: it must not run
            Ticker.RemoveTicker(A); // its own
            Ticker.AddTicker(
                [&](float)
                {
                    ++Added;
                    return true;
                });
            // Asking to stay has no effect once the ticker has removed its own handle, as the
            // unchanged ARuns after the second Tick shows.
            return true;
        });
    B = Ticker.AddTicker(
        [&](float)
        {
            ++BRuns;
            return true;
        });
    Ticker.AddTicker(
        [&](float)
        {
            ++CRuns;
            return true;
        });
    Ticker.Tick(0.016);
    EXPECT_EQ(ARuns, 1);
    EXPECT_EQ(BRuns, 0);
    EXPECT_EQ(CRuns, 1);
    EXPECT_EQ(Added, 0); // added during the Tick: runs from the next one
    Ticker.Tick(0.016);
    EXPECT_EQ(ARuns, 1);
    EXPECT_EQ(Added, 1);
    // The two left are the one counting CRuns and the one added by A, which ran once and so added
    // just one.
    EXPECT_EQ(Ticker.GetNumTickers(), 2);

    FTicker& Core = FTicker::GetCoreTicker();
    int CoreRuns = 0;
    FTickerHandle CoreHandle = Core.AddTicker(
        [&](float)
        {
            ++CoreRuns;
            return true;
        });
    Core.PumpPlatformClock();
    Core.PumpPlatformClock();
    EXPECT_EQ(CoreRuns, 2);
    // The core ticker outlives this test, while the callback refers to the local CoreRuns, so it
    // must be removed before returning.
    Core.RemoveTicker(CoreHandle);
}

TEST(SpscQueue, BoundedPowerOfTwoAcrossThreads)
{
    // The requested 5 is rounded up to the power of two 8, and all eight slots can be filled
    // before Push refuses.
    TSpscQueue<int> Small(5);
    EXPECT_EQ(Small.Capacity(), 8u);
    for (int I = 0; I < 8; ++I)
        EXPECT_TRUE(Small.Push(I));
    EXPECT_FALSE(Small.Push(99));
    int Value = -1;
    EXPECT_TRUE(Small.Pop(Value));
    EXPECT_EQ(Value, 0);
    // The slot freed by Pop can be used again at once, which takes the queue past its first eight
    // positions.
    EXPECT_TRUE(Small.Push(8));
    EXPECT_EQ(Small.Num(), 8u);

    TSpscQueue<uint64_t> Queue(64);
    constexpr uint64_t Count = 200000;
    std::thread Producer(
        [&Queue]
        {
            for (uint64_t I = 1; I <= Count;)
            {
                if (Queue.Push(I))
                    ++I;
                else
                    std::this_thread::yield();
            }
        });
    uint64_t Expected = 1;
    uint64_t Sum = 0;
    while (Expected <= Count)
    {
        uint64_t Item = 0;
        if (!Queue.Pop(Item))
        {
            std::this_thread::yield();
            continue;
        }
        ASSERT_EQ(Item, Expected); // in order, none lost or doubled
        Sum += Item;
        ++Expected;
    }
    // Joining first means that no Push can still be running when the queue is checked for being
    // empty.
    Producer.join();
    EXPECT_EQ(Sum, Count * (Count + 1) / 2);
    EXPECT_TRUE(Queue.IsEmpty());
}
