// The entry of the Google Benchmark programs: the benchmarks run inside a scratch home, so that
// nothing they run writes into the real home folder.

#include <benchmark/benchmark.h>

#include "bench/Scratch_Home.h"

int main(int argc, char** argv) {
  bench::ScratchHome home;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
