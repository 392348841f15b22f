/*
 * Measures clsRC4::EncryptByte on buffers of 4 KB, 1 MB and 16 MB.
 */
#include "clsRC4.h"

#include <benchmark/benchmark.h>

static void EncryptByte(benchmark::State& state)
{
    clsRC4 rc4;
    QByteArray data(static_cast<qsizetype>(state.range(0)), 'x');
    for (auto _ : state) {
        rc4.EncryptByte(data, "benchmark key");
        benchmark::DoNotOptimize(data.data());
    }
    // Each iteration counts range(0) bytes; 1 << 20 gives 1048576.
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(EncryptByte)->Arg(4096)->Arg(1 << 20)->Arg(16 << 20);
