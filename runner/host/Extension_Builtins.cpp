// The script built-ins of extensions: the package queries and the external function calls.
#include "runner/host/Extension_Builtins.h"

#include <optional>
#include <string>

#include "runner/host/Extension_Bind.h"
#include "runner/host/Extension_Package.h"
#include "runner/host/Game_Header.h"
#include "runner/host/Host_Options.h"
#include "runner/script/Script.h"

namespace host {

namespace {

using script::RValue;
using script::VVObjectBase;

// Argument types of external_define.
constexpr int32_t kExternalText = 1;
constexpr int32_t kExternalFixedArguments = 5;

#define EXTENSION_BUILTIN(name) \
  void name(RValue& r_result, VVObjectBase* p_self, VVObjectBase* p_other, int p_argc, RValue* p_args)

// The package named by argument 0, or none after the runtime error for a wrong argument count.
std::optional<int32_t> PackageArgument(int p_argc, int p_wanted, const RValue* p_args,
                                       const char* p_count_message) {
  if (p_argc != p_wanted) {
    script::ReportRuntimeError("%s", p_count_message);
    return std::nullopt;
  }
  return ExtensionFindPackage(script::ArgumentToString(p_args, 0));
}

EXTENSION_BUILTIN(ExtensionExists) {
  std::optional<int32_t> package =
      PackageArgument(p_argc, 1, p_args, "extension_exists() - requires one argument to be passed in");
  if (package) script::RValueSetReal(&r_result, *package >= 0 ? 1.0 : 0.0);
}

EXTENSION_BUILTIN(ExtensionVersion) {
  std::optional<int32_t> package =
      PackageArgument(p_argc, 1, p_args, "extension_get_version() - requires one argument to be passed in");
  if (package) ExtensionGetVersion(*package, &r_result);
}

EXTENSION_BUILTIN(ExtensionOptions) {
  std::optional<int32_t> package =
      PackageArgument(p_argc, 1, p_args, "extension_get_options() - requires one argument to be passed in");
  if (package) ExtensionGetOptions(*package, &r_result);
}

EXTENSION_BUILTIN(ExtensionOptionCount) {
  std::optional<int32_t> package = PackageArgument(
      p_argc, 1, p_args, "extension_get_option_count() - requires one argument to be passed in");
  if (package) ExtensionGetOptionCount(*package, &r_result);
}

EXTENSION_BUILTIN(ExtensionOptionNames) {
  std::optional<int32_t> package = PackageArgument(
      p_argc, 1, p_args, "extension_get_option_names() - requires one argument to be passed in");
  if (package) ExtensionGetOptionNames(*package, &r_result);
}

EXTENSION_BUILTIN(ExtensionOptionValue) {
  std::optional<int32_t> package = PackageArgument(
      p_argc, 2, p_args, "extension_get_option_value() - requires two arguments to be passed in");
  if (package) ExtensionGetOptionValue(*package, script::ArgumentToString(p_args, 1), &r_result);
}

// external_define(library, function, call type, result type, count, type0, ...).
EXTENSION_BUILTIN(ExternalDefine) {
  script::RValueSetReal(&r_result, -1.0);
  if (p_argc < kExternalFixedArguments) {
    script::ReportRuntimeError("Wrong number of arguments to external_define()");
    return;
  }
  const std::string library = script::ArgumentToString(p_args, 0);
  const std::string function = script::ArgumentToString(p_args, 1);
  static_cast<void>(script::ArgumentToInt32(p_args, 2));  // the calling convention has no effect
  const int32_t result_type = script::ArgumentToInt32(p_args, 3);
  const int32_t count = script::ArgumentToInt32(p_args, 4);
  if (count < 0 || p_argc - kExternalFixedArguments != count) {  // any count read, without overflow
    script::ReportRuntimeError("Wrong number of arguments to external_define()");
    return;
  }
  if (count > kExtensionArgumentLimit) {
    script::ReportRuntimeError("DLL functions can have at most 16 arguments");
    return;
  }
  uint32_t text_flags = 0;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t type = script::ArgumentToInt32(p_args, kExternalFixedArguments + i);
    if (count > 4 && type != 0) {
      script::ReportRuntimeError("DLL functions with more than 4 arguments cannot have string arguments");
      return;
    }
    if (type == kExternalText) text_flags |= 1u << i;
  }
  const int32_t index =
      DefineExternalFunction(library, function, count, text_flags, result_type == kExternalText);
  if (index < 0) script::ReportRuntimeError("Error defining an external function.");
  script::RValueSetReal(&r_result, double(index));
}

// external_call(id, arguments...).
EXTENSION_BUILTIN(ExternalCall) {
  if (p_argc < 1) return;
  const int32_t index = script::ArgumentToInt32(p_args, 0);
  if (index < 0) {
    script::RValueSetReal(&r_result, -1.0);
    return;
  }
  CallDLLFunction(p_self, p_other, index, p_argc - 1, p_args + 1, &r_result);
}

EXTENSION_BUILTIN(ExternalFree) {
  FreeExternalLibrary(script::ArgumentToString(p_args, 0));
}

struct ExtensionRow {
  const char* name;
  int32_t argument_count;
  script::BuiltinRoutine function;
  bool calls_libraries_by_hand = false;  // left out when external calls are off
};

constexpr ExtensionRow kExtensionBuiltins[] = {
    {"extension_exists", 1, ExtensionExists},
    {"extension_get_version", 1, ExtensionVersion},
    {"extension_get_option_count", 1, ExtensionOptionCount},
    {"extension_get_option_names", 1, ExtensionOptionNames},
    {"extension_get_options", 1, ExtensionOptions},
    {"extension_get_option_value", 2, ExtensionOptionValue},
    {"external_define", -1, ExternalDefine, true},
    {"external_call", -1, ExternalCall, true},
    {"external_free", 1, ExternalFree, true},
};

}  // namespace

void RegisterExtensionBuiltins() {
  // -steam or the general settings' flag turn the external calls off: the game cannot name them.
  const bool external_calls_off = GetHostOptions().steam || GetGeneralSettings().external_calls_off;
  for (const ExtensionRow& row : kExtensionBuiltins) {
    if (row.calls_libraries_by_hand && external_calls_off) continue;
    script::RegisterBuiltinFunction(row.name, row.function, row.argument_count);
  }
}

}  // namespace host
