// The busy frame as the cast grows: frame_bench's busy take with 10, 20, 40 and 80 cast members
// (five of them falling, the rest firing). BM_CastSize/N: the whole game thread of one frame as the
// engine runs it headless; physics_us: one more physics step after each frame, measured alone in
// the thread's processor time (compare the frames' CPU column, not their wall time, on a loaded machine).
// Goal: physics grows no faster than the cast (its ratio to 20 members at most N / 20 at 40 and 80).
//
// Each size opens its own stage (one at a time). The machine may be shared: compare sizes within one
// run, and each figure is the median of the repetitions.
#include "Common/BusyFrameStage.h"

#include "World/PhysicsScene.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>

namespace
{
using namespace RBLBusyFrame;

// This thread's processor time: a shared machine's load leaves it nearly alone.
double ThreadSeconds()
{
    timespec Now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &Now);
    return static_cast<double>(Now.tv_sec) + static_cast<double>(Now.tv_nsec) * 1e-9;
}

void BM_CastSize(benchmark::State& State)
{
    auto T = std::make_unique<FBusyTake>(static_cast<int>(State.range(0)));
    double PhysicsSeconds = 0.0;
    for (auto _ : State)
    {
        State.PauseTiming();
        T->KeepBusy();
        State.ResumeTiming();
        T->Loop.Tick();
        State.PauseTiming();
        const double Start = ThreadSeconds();
        T->World->GetPhysicsScene()->Step(FrameSeconds);
        PhysicsSeconds += ThreadSeconds() - Start;
        State.ResumeTiming();
    }
    State.counters["physics_us"] = benchmark::Counter(PhysicsSeconds * 1e6, benchmark::Counter::kAvgIterations);
    State.counters["rounds"] = T->RoundsInFlight();
    T->Loop.Exit();
}
BENCHMARK(BM_CastSize)
    ->Arg(10)
    ->Arg(20)
    ->Arg(40)
    ->Arg(80)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(600)
    ->Repetitions(5)
    ->ReportAggregatesOnly(false);
} // namespace
