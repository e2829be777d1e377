// The libFuzzer program: one build serves every target. The program is reached through a link
// named "fuzz_<target>" (the build makes one a line of fuzz/targets), and that name picks the
// target, so that each target's crash reports and reruns name it. Each input runs with a script
// subsystem's owner of its own, so no input sees another's state.

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "fuzz/Fuzz_Entries.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"

namespace {

constexpr std::string_view kProgramPrefix = "fuzz_";

const fuzz::Target* g_target = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*p_argc*/, char*** p_argv) {
  std::string_view program = (*p_argv)[0];
  if (const size_t slash = program.rfind('/'); slash != std::string_view::npos)
    program.remove_prefix(slash + 1);
  if (program.starts_with(kProgramPrefix)) g_target = fuzz::FindTarget(program.substr(kProgramPrefix.size()));
  if (!g_target) {
    std::fprintf(stderr, "fuzz: no target is named by the program name '%.*s' (run it as fuzz_<target>)\n",
                 static_cast<int>(program.size()), program.data());
    std::exit(2);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* p_data, size_t p_size) {
  const script::ScriptSystem script_owner;
  (void)g_target->entry(std::span<const uint8_t>(p_data, p_size));
  return 0;
}
