/*
 * Times the conversions between rotators and quaternions, transform composition, a point's trip
 * through a transform and back, and draws from the random stream. The conversion and composition
 * benchmarks prepare tables of 1024 inputs from fixed seeds before the loop, then cycle through
 * them, so the work isn't one constant case. The remaining ones feed a single value or stream
 * forward from iteration to iteration. One iteration counts as one item, so items per second is
 * the rate of the loop body.
 */
#include "Core/RandomStream.h"
#include "Core/Rotator.h"
#include "Core/Transform.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
std::vector<FRotator> MakeRotators(int Count)
{
    FRandomStream S(17);
    std::vector<FRotator> Out;
    Out.reserve(Count);
    for (int I = 0; I < Count; ++I)
    {
        Out.emplace_back(S.FRandRange(-90.0, 90.0), S.FRandRange(-180.0, 180.0), S.FRandRange(-180.0, 180.0));
    }
    return Out;
}
} // namespace

static void BM_RotatorToQuat(benchmark::State& State)
{
    const std::vector<FRotator> Rotators = MakeRotators(1024);
    size_t I = 0;
    for (auto _ : State)
    {
        // Masking with 1023 is a cheap modulo that works because 1024 is a power of two; the table
        // size and the mask have to change together.
        benchmark::DoNotOptimize(Rotators[I++ & 1023].Quaternion());
    }
    State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_RotatorToQuat);

static void BM_QuatToRotator(benchmark::State& State)
{
    std::vector<FQuat> Quats;
    for (const FRotator& R : MakeRotators(1024))
    {
        Quats.push_back(R.Quaternion());
    }
    size_t I = 0;
    for (auto _ : State)
    {
        benchmark::DoNotOptimize(Quats[I++ & 1023].Rotator());
    }
    State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_QuatToRotator);

static void BM_TransformCompose(benchmark::State& State)
{
    std::vector<FTransform> Transforms;
    FRandomStream S(5);
    for (const FRotator& R : MakeRotators(1024))
    {
        // One random factor scales all three axes, from 0.5 to 2, so these transforms have
        // uniform, positive scale.
        Transforms.emplace_back(R, S.GetUnitVector() * 100.0, FVector(S.FRandRange(0.5, 2.0)));
    }
    size_t I = 0;
    for (auto _ : State)
    {
        benchmark::DoNotOptimize(Transforms[I & 1023] * Transforms[(I + 1) & 1023]);
        ++I;
    }
    State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_TransformCompose);

static void BM_TransformComposeMirrored(benchmark::State& State)
{
    std::vector<FTransform> Transforms;
    FRandomStream S(6);
    for (const FRotator& R : MakeRotators(1024))
    {
        // A single negative axis mirrors the space, which a rotation alone can't express, so
        // composition meets a case the previous benchmark leaves out.
        Transforms.emplace_back(R, S.GetUnitVector() * 100.0, FVector(-1.0, 1.0, 1.0));
    }
    size_t I = 0;
    for (auto _ : State)
    {
        benchmark::DoNotOptimize(Transforms[I & 1023] * Transforms[(I + 1) & 1023]);
        ++I;
    }
    State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_TransformComposeMirrored);

static void BM_TransformPosition(benchmark::State& State)
{
    const FTransform T(FRotator(10, 20, 30), FVector(1, 2, 3), FVector(2, 2, 2));
    FVector P(1, 2, 3);
    for (auto _ : State)
    {
        // Going out and back keeps P near (1, 2, 3) however long the loop runs. Each pass needs
        // the previous result, and one item covers both transforms.
        P = T.InverseTransformPosition(T.TransformPosition(P));
        benchmark::DoNotOptimize(P);
    }
    State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_TransformPosition);

static void BM_RandomStreamFraction(benchmark::State& State)
{
    FRandomStream S(1);
    for (auto _ : State)
    {
        benchmark::DoNotOptimize(S.GetFraction());
    }
    State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_RandomStreamFraction);

static void BM_RandomStreamUnitVector(benchmark::State& State)
{
    FRandomStream S(1);
    for (auto _ : State)
    {
        benchmark::DoNotOptimize(S.GetUnitVector());
    }
    State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_RandomStreamUnitVector);

static void BM_RandomStreamCone(benchmark::State& State)
{
    FRandomStream S(1);
    // Its length is about 0.88, so the cone draw is given a direction that isn't normalised.
    const FVector Dir(0.3, -0.8, 0.2);
    for (auto _ : State)
    {
        benchmark::DoNotOptimize(S.VRandCone(Dir, 0.1f));
    }
    State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_RandomStreamCone);
