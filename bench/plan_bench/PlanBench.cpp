#include <benchmark/benchmark.h>

#include "Locations/RBLPlanGeneration.h"
#include "Locations/RBLPlanJson.h"
#include "Locations/RBLPlanValidator.h"

#include <string>
#include <vector>

// Time to a validated plan: RBLGeneratePlan runs attempts until the validator passes. Each
// iteration takes the next of sixteen parameter sets (seeds and themes vary), so the median of
// the repetitions is the median over ordinary locations of that depth.
namespace
{
FRBLGenParams ParamsFor(int Index, int Depth)
{
    FRBLGenParams Params;
    Params.seed = 1 + Index * 7919;
    Params.theme = static_cast<ERBLTheme>(Index % 7);
    Params.depth = Depth;
    Params.location = Depth - 1;
    return Params;
}

void BM_ValidatedPlan(benchmark::State& State)
{
    const int Depth = static_cast<int>(State.range(0));
    FRBLLocationPlan Plan;
    int Index = 0;
    for (auto _ : State)
    {
        RBLGeneratePlan(Plan, ParamsFor(Index++ % 16, Depth));
        benchmark::DoNotOptimize(Plan.setups.data());
    }
}
BENCHMARK(BM_ValidatedPlan)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_ValidatePlan(benchmark::State& State)
{
    FRBLLocationPlan Plan;
    RBLGeneratePlan(Plan, ParamsFor(3, 5));
    std::vector<std::string> Errors;
    for (auto _ : State)
    {
        Errors.clear();
        benchmark::DoNotOptimize(RBLValidatePlan(Plan, Errors));
    }
}
BENCHMARK(BM_ValidatePlan)->Unit(benchmark::kMicrosecond);

void BM_PlanJsonRoundTrip(benchmark::State& State)
{
    FRBLLocationPlan Plan;
    RBLGeneratePlan(Plan, ParamsFor(3, 5));
    FRBLLocationPlan Back;
    for (auto _ : State)
    {
        const std::string Json = RBLPlanToJson(Plan);
        benchmark::DoNotOptimize(RBLPlanFromJson(Back, Json));
    }
}
BENCHMARK(BM_PlanJsonRoundTrip)->Unit(benchmark::kMillisecond);
} // namespace
