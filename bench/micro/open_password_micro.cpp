#include "OpenPassword.h"

#include <benchmark/benchmark.h>

// One unlock of a packaged document at the cost Deploy writes: what the user waits for once, and what every
// guess at the password costs. The target is 0.2 to 0.5 s per iteration on the machine the cost was set on.
static void UnlockAtShippedCost(benchmark::State& state)
{
    const OpenPassword::Sealed sealed = OpenPassword::seal(QStringLiteral("open password"));
    for (auto _ : state)
        benchmark::DoNotOptimize(OpenPassword::unlock(sealed.stored, QStringLiteral("open password")));
    state.counters["cost"] = OpenPassword::kCost;
}
BENCHMARK(UnlockAtShippedCost)->Unit(benchmark::kMillisecond)->Iterations(5);
