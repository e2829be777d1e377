// One libFuzzer program: the target FUZZ_TARGET names (the build defines it for each program).
// Each input runs with a script subsystem's owner of its own, so no input sees another's state.

#include <cstdlib>

#include "fuzz/Fuzz_Entries.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* p_data, size_t p_size) {
  static const fuzz::Target* target = fuzz::FindTarget(FUZZ_TARGET);
  if (!target) std::abort();
  const script::ScriptSystem script_owner;
  (void)target->entry(std::span<const uint8_t>(p_data, p_size));
  return 0;
}
