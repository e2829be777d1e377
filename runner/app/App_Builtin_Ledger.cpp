// The ledger of unbuilt built-ins and the `-builtins FILE` listing.
//
// The catalogue (Builtin_Catalogue.inc) names every built-in function of the design with its
// argument count and section; scripts/builtin-catalogue writes it. The ledger
// (Unbuilt_Builtins.inc) names every catalogued built-in the runner does not register yet: its
// name, its argument count, what it waits for and the work that is to build it. A test keeps both
// true: no listed name may be registered, and every catalogued name and every name of a group's
// order table must be registered or listed. docs/UNBUILT.md's list of what is not built yet is
// made from the ledger (scripts/unbuilt-readme).
#include <cstdio>
#include <iterator>
#include <span>
#include <string>

#include "runner/app/App_Startup.h"
#include "runner/data/Data.h"
#include "runner/script/Script.h"

namespace app {

namespace {

// The ledger's lines, then a closing entry that keeps the table well-formed while the ledger is
// empty; it is not one of the ledger's.
constexpr UnbuiltBuiltin kUnbuiltTable[] = {
#include "runner/app/Unbuilt_Builtins.inc"
    {nullptr, 0, nullptr, nullptr},
};
constexpr std::span<const UnbuiltBuiltin> kUnbuilt =
    std::span(kUnbuiltTable).first(std::size(kUnbuiltTable) - 1);

constexpr CatalogueBuiltin kCatalogue[] = {
#include "runner/app/Builtin_Catalogue.inc"
};

}  // namespace

std::span<const UnbuiltBuiltin> UnbuiltBuiltins() {
  return kUnbuilt;
}

std::span<const CatalogueBuiltin> BuiltinCatalogue() {
  return kCatalogue;
}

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
