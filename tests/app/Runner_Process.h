#pragma once
// Runs the real runner executable (test_paths::kRunner, from the build), or another runner build,
// as a child process with an argument vector and optional environment entries (NAME=value, replacing
// the inherited ones of that name), its standard output and error captured in one file (or
// standard error in a file of its own when one is named), with the default handling of SIGINT
// and SIGTERM, and waits for it. Unless the entries name TMPDIR, the child's TMPDIR is the output
// file's folder (the test's own scratch folder; not for output sent to /dev), so that the
// temporary folder of a runner killed there goes with the test's folder, not into /tmp. A child that has used
// kHungAfterSeconds of processor time (a busy loop), or has run kWallTimesProcessor times as long on the
// clock (a wait that never ends), is killed and reported as hung (exit code -1, `hung` set), so that a runner
// looping or waiting forever fails its test instead of stalling it. The processor time is what counts first
// because a loaded machine stretches a healthy run's clock time many times over, not the work it does.
//
// Threads: the test's own.

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/support/Test_Paths.h"

namespace app::testing_support {

// The runner's steps a second.
inline constexpr int kFramesPerSecond = 60;
inline constexpr int kHungAfterSeconds = 240;
inline constexpr int kWallTimesProcessor = 6;

struct RunnerRun {
  int exit_code = -1;  // -1: did not exit normally
  bool hung = false;   // killed as hung (see above)
  std::string output;
  std::string errors;  // standard error, when it went to a file of its own
};

// The processor time p_child has used so far, all its threads, in seconds (0 when unreadable).
double ProcessorSeconds(pid_t p_child);

// Waits for p_child; kills it as hung past p_hung_after_seconds of processor time or
// kWallTimesProcessor times that on the clock.
void WaitForChild(pid_t p_child, RunnerRun& r_run, int p_hung_after_seconds = kHungAfterSeconds);

std::string ReadWholeFile(const std::string& p_path);

// Starts p_program with the arguments, its standard output going to p_output_file and its
// standard error there too (or to p_error_file when one is named); the child's process id, or -1
// when it could not be started.
pid_t StartProgram(const std::string& p_program, const std::vector<std::string>& p_arguments,
                   const std::string& p_output_file, const std::vector<std::string>& p_environment = {},
                   const std::string& p_error_file = {});

RunnerRun RunProgram(const std::string& p_program, const std::vector<std::string>& p_arguments,
                     const std::string& p_output_file, const std::vector<std::string>& p_environment = {},
                     const std::string& p_error_file = {});

// The build's runner (test_paths::kRunner) run so.
RunnerRun RunRunner(const std::vector<std::string>& p_arguments, const std::string& p_output_file,
                    const std::vector<std::string>& p_environment = {});

// Reading a run's output: each text appears after the one before it (a test failure naming the
// first missing one otherwise); how many times p_needle appears in p_text.
void ExpectInOrder(const std::string& p_output, const std::vector<std::string>& p_texts);
size_t Occurrences(const std::string& p_text, const std::string& p_needle);

}  // namespace app::testing_support
