// parameter_count, parameter_string and environment_get_variable.
#include "runner/host/Command_Line_Builtins.h"

#include <string>
#include <vector>

#include "runner/data/Data.h"
#include "runner/host/Host_Options.h"
#include "runner/script/Script.h"

namespace host {

namespace {

using script::RValue;
using script::VVObjectBase;

// parameter_count (): the number of command-line tokens, the program included.
void ParameterCount(RValue& r_result, VVObjectBase*, VVObjectBase*, int, RValue*) {
  script::RValueSetReal(&r_result, double(ParameterList().size()));
}

// parameter_string (index): the token at the index (0 is the program); "" outside the list.
void ParameterString(RValue& r_result, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  const std::vector<std::string>& parameters = ParameterList();
  const int64_t index = script::ArgumentToInt64(p_args, 0);
  const bool inside = index >= 0 && index < int64_t(parameters.size());
  script::RValueSetStringCopy(&r_result, inside ? parameters[size_t(index)].c_str() : "");
}

// environment_get_variable (name): the variable's value, "" when it is not set.
void EnvironmentGetVariable(RValue& r_result, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  char* value = data::GetEnvironmentVariableUTF8(script::ArgumentToString(p_args, 0));
  script::RValueSetStringCopy(&r_result, value ? value : "");
  script::MemFree(value);
}

}  // namespace

void RegisterCommandLineBuiltins() {
  script::RegisterBuiltinFunction("parameter_count", ParameterCount, 0);
  script::RegisterBuiltinFunction("parameter_string", ParameterString, 1);
  script::RegisterBuiltinFunction("environment_get_variable", EnvironmentGetVariable, 1);
}

}  // namespace host
