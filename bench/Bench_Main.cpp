// The entry of the Google Benchmark programs: the benchmarks run inside a scratch home, so that
// nothing they run writes into the real home folder, with the script subsystem's owner held for
// the whole run, as the runner's entry holds it.

#include <benchmark/benchmark.h>

#include "bench/Scratch_Home.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"

int main(int argc, char** argv) {
  bench::ScratchHome home;
  script::ScriptSystem script_owner;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
