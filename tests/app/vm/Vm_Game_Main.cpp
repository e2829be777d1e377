// A runner carrying the compiled half of the interpreter's test game (Vm_Run_test.cpp), whose
// objects' events and most scripts are bytecode in the data file: two compiled scripts that
// bytecode calls and that call bytecode back.
//
// Code indices (the data file's CODE list): 0 tsl_Script_native_double, which returns bc_inc of
// twice its argument; 1 tsl_Script_native_pass, which runs the bytecode script bc_fail and lets
// what it throws pass. The bytecode entries follow from code index 2.

#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"
#include "tests/support/Test_Game.h"

namespace {

script::RValue& CallByName(const char* p_name, script::VVObjectBase* p_self, script::VVObjectBase* p_other,
                           script::RValue& r_result, int p_argc, script::RValue* p_args) {
  int32_t index = -1;
  if (script::FindFunctionIndexByName(p_name, &index))
    script::CallFunctionByIndex(index, p_self, p_other, p_argc, &r_result, p_args);
  return r_result;
}

script::RValue& tsl_Script_native_double(script::VVObjectBase* p_self, script::VVObjectBase* p_other,
                                         script::RValue& r_result, int p_argc, script::RValue** p_args) {
  script::RValue doubled;
  script::RValueInitReal(&doubled, p_argc > 0 ? script::RValueToReal(*p_args[0]) * 2 : 0);
  return CallByName("bc_inc", p_self, p_other, r_result, 1, &doubled);
}

script::RValue& tsl_Script_native_pass(script::VVObjectBase* p_self, script::VVObjectBase* p_other,
                                       script::RValue& r_result, int, script::RValue**) {
  script::CodeFrameScope frame("tsl_Script_native_pass", 1);
  return CallByName("bc_fail", p_self, p_other, r_result, 0, nullptr);
}

script::CallSite g_sites[] = {
    {"tsl_Script_native_double", tsl_Script_native_double, nullptr, nullptr},
    {"tsl_Script_native_pass", tsl_Script_native_pass, nullptr, nullptr},
};

constexpr testing_support::TestGameCode kGame{g_sites};

}  // namespace

int main(int argc, char** argv) {
  return testing_support::RunTestGame<kGame>(argc, argv);
}
