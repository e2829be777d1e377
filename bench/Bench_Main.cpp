// The entry of the Google Benchmark programs: the benchmarks run inside a scratch home, so that
// nothing they run writes into the real home folder, with the owners that the runner's entry
// holds for its whole run held for the program's (the script, data and input subsystems', made in
// that order and freed in the reverse). The owners that the runner makes for each start-up cycle
// (the renderer, the sprites, the world) are made by each benchmark's scene (Bench_World.h,
// Bench_Renderer.h) and freed when it returns.
//
// The program fails (exit status 1) when it ran no benchmark or when a benchmark stopped with an
// error (SkipWithError: no device, a file it cannot read), so that CI's short run of every
// benchmark (bench/README.md) catches a benchmark that no longer measures anything. Results are
// printed in the console's form; --benchmark_out=FILE --benchmark_out_format=json writes them as
// JSON as well.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "bench/Scratch_Home.h"
#include "runner/data/Data.h"
#include "runner/input/Input.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"

namespace {

// The console's report, counting the runs that ended in an error.
class CheckedReporter final : public benchmark::ConsoleReporter {
 public:
  CheckedReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Color : OO_None) {}
  void ReportRuns(const std::vector<Run>& p_runs) override {
    for (const Run& run : p_runs)
      if (run.error_occurred) ++m_errors;
    ConsoleReporter::ReportRuns(p_runs);
  }
  [[nodiscard]] int Errors() const { return m_errors; }

 private:
  int m_errors = 0;
};

}  // namespace

int main(int argc, char** argv) {
  platform::ConsoleOwner console_owner;  // first and last
  bench::ScratchHome home;
  script::ScriptSystem script_owner;
  data::DataSystem data_owner;
  input::InputSystem input_owner;  // outlives every world, which takes its input events back
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  CheckedReporter reporter;
  const size_t ran = benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  if (ran == 0) {
    std::fprintf(stderr, "bench: no benchmark ran\n");
    return 1;
  }
  if (reporter.Errors() > 0) {
    std::fprintf(stderr, "bench: %d benchmark run(s) stopped with an error\n", reporter.Errors());
    return 1;
  }
  return 0;
}
