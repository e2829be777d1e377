// The libFuzzer program: one build serves every target. The program is reached through a link
// named "fuzz_<target>" (the build makes one a line of fuzz/targets), and that name picks the
// target, so that each target's crash reports and reruns name it. Each input runs with a script
// subsystem's owner of its own, so no input sees another's state. The memory manager takes the
// fuzzer's limit on one allocation as its own, so that a script's request past it is the script
// error a machine of that size gives, and a block of the runner's own past it still stops the run.

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "fuzz/Fuzz_Entries.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"

namespace {

constexpr std::string_view kProgramPrefix = "fuzz_";

const fuzz::Target* g_target = nullptr;

// libFuzzer's limits in MiB: one allocation may take less than the malloc limit, which is the
// memory limit unless set (0: none).
constexpr uint64_t kDefaultRssLimitMb = 2048;
constexpr std::string_view kRssFlag = "-rss_limit_mb=";
constexpr std::string_view kMallocFlag = "-malloc_limit_mb=";

// The value of the last flag p_flag among the arguments, or p_fallback.
uint64_t FlagValue(int p_argc, char** p_argv, std::string_view p_flag, uint64_t p_fallback) {
  uint64_t value = p_fallback;
  for (int i = 1; i < p_argc; ++i) {
    std::string_view argument = p_argv[i];
    if (!argument.starts_with(p_flag)) continue;
    argument.remove_prefix(p_flag.size());
    uint64_t parsed = 0;
    auto [end, error] = std::from_chars(argument.data(), argument.data() + argument.size(), parsed);
    if (error == std::errc() && end == argument.data() + argument.size()) value = parsed;
  }
  return value;
}

// Gives the memory manager the largest block the fuzzer lets one allocation take (the heap block's
// header included).
void TakeTheFuzzersLimit(int p_argc, char** p_argv) {
  const uint64_t rss_mb = FlagValue(p_argc, p_argv, kRssFlag, kDefaultRssLimitMb);
  const uint64_t malloc_mb = FlagValue(p_argc, p_argv, kMallocFlag, 0);
  const uint64_t limit_mb = malloc_mb ? malloc_mb : rss_mb;
  if (limit_mb == 0) return;
  script::SetLargestAllocation((limit_mb << 20) - script::kGuardHeaderSize - 1);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* p_argc, char*** p_argv) {
  std::string_view program = (*p_argv)[0];
  if (const size_t slash = program.rfind('/'); slash != std::string_view::npos)
    program.remove_prefix(slash + 1);
  if (program.starts_with(kProgramPrefix)) g_target = fuzz::FindTarget(program.substr(kProgramPrefix.size()));
  if (!g_target) {
    std::fprintf(stderr, "fuzz: no target is named by the program name '%.*s' (run it as fuzz_<target>)\n",
                 static_cast<int>(program.size()), program.data());
    std::exit(2);
  }
  TakeTheFuzzersLimit(*p_argc, *p_argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* p_data, size_t p_size) {
  const platform::ConsoleOwner console_owner;
  const script::ScriptSystem script_owner;
  (void)g_target->entry(std::span<const uint8_t>(p_data, p_size));
  return 0;
}
