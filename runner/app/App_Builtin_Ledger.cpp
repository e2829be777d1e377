// The ledger of unbuilt built-ins and the `-builtins FILE` listing.
//
// The ledger (Unbuilt_Builtins.inc) names every built-in function the runner's groups are to
// register and do not yet: its name, its argument count, what it waits for and the work that is
// to build it. A test keeps it true: no listed name may be registered, and every name a group's
// order table holds must be registered or listed. The README's list of what is not built yet is
// made from it (scripts/unbuilt-readme).
#include <cstdio>
#include <string>

#include "runner/app/App_Startup.h"
#include "runner/data/Data.h"
#include "runner/script/Script.h"

namespace app {

namespace {

constexpr UnbuiltBuiltin kUnbuilt[] = {
#include "runner/app/Unbuilt_Builtins.inc"
};

}  // namespace

std::span<const UnbuiltBuiltin> UnbuiltBuiltins() { return kUnbuilt; }

std::string BuiltinListText() {
  std::string text;
  for (int32_t index = 0; index < script::BuiltinFunctionCount(); ++index) {
    const script::BuiltinFunction* entry = script::BuiltinFunctionAt(index);
    text += std::string(entry->name) + " " + std::to_string(entry->argument_count) + "\n";
  }
  for (const UnbuiltBuiltin& entry : kUnbuilt)
    text += std::string(entry.name) + " " + std::to_string(entry.argument_count) + " unbuilt\n";
  return text;
}

bool WriteBuiltinList(const std::string& p_path) {
  const std::string text = BuiltinListText();
  if (data::WriteWholeFileUtf8(p_path.c_str(), text.data(), int32_t(text.size()))) return true;
  std::fprintf(stderr, "The built-in list %s was not written\n", p_path.c_str());
  return false;
}

}  // namespace app
