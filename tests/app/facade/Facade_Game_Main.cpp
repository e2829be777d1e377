// A runner carrying a one-object test game written with the facade, for the tests that run the
// real executable on a wad-built file. The object prints what its events saw through the "$PRINT"
// built-in, so the test reads the results from the runner's output.
//
// Code indices (the data file's CODE list): 0 Create, 1 Step, 2 scr_heal, 3 scr_fail.

#include <string>
#include <vector>

#include "game/tsl/Tsl.h"
#include "runner/app/App_Main.h"
#include "runner/script/Code_StackTrace.h"
#include "runner/script/GC_Collector.h"
#include "runner/script/Object_Base.h"
#include "runner/script/Script_Exception.h"
#include "runner/script/String_Record.h"

namespace {

using tsl::Value;

tsl::Variable v_hp{"hp"};
tsl::Variable v_spawned{"spawned"};
tsl::Variable v_steps{"steps"};
tsl::Builtin b_print{"$PRINT"};

void Print(script::VVObjectBase* self, script::VVObjectBase* other, const std::string& p_text) {
  tsl::Call(b_print, self, other, Value(p_text));
}

// function scr_heal(amount) { hp += amount; return hp; }
script::RValue& tsl_Script_scr_heal(script::VVObjectBase* self, script::VVObjectBase*, script::RValue& result,
                                    int argc, script::RValue** args) {
  tsl::Scope scope("tsl_Script_scr_heal", 1);
  tsl::Arguments arguments(argc, args, 1);
  tsl::Self me(self);
  me[v_hp] += arguments[0];
  return tsl::Return(result, me[v_hp]);
}

// function scr_fail() { throw "failed at " + string(hp); }
script::RValue& tsl_Script_scr_fail(script::VVObjectBase* self, script::VVObjectBase*, script::RValue&, int,
                                    script::RValue**) {
  tsl::Scope scope("tsl_Script_scr_fail", 1);
  tsl::Self me(self);
  tsl::Throw(Value(std::string("failed at ") + Value(me[v_hp]).Text()));
}

// Create: hp = 10; global.spawned = hp / 10; steps = 0;
void tsl_Object_o_facade_Create_0(script::VVObjectBase* self, script::VVObjectBase* other) {
  tsl::Scope scope("tsl_Object_o_facade_Create_0", 1);
  tsl::Self me(self);
  me[v_hp] = 10;
  tsl::Global()[v_spawned] = Value(me[v_hp]) / Value(10);
  me[v_steps] = 0;
  Print(self, other, "create hp=" + Value(me[v_hp]).Text() + " spawned=" + Value(tsl::Global()[v_spawned]).Text());
}

// Step: steps += 1; scr_heal(5); then a throw from a script, caught here.
void tsl_Object_o_facade_Step_0(script::VVObjectBase* self, script::VVObjectBase* other) {
  tsl::Scope scope("tsl_Object_o_facade_Step_0", 1);
  tsl::Self me(self);
  me[v_steps] += 1;
  Print(self, other, "recycled before step " + Value(me[v_steps]).Text() + "=" +
                         std::to_string(script::RecycledObjectCount()));
  Value healed = tsl::CallScript(tsl_Script_scr_heal, self, other, 5);
  Print(self, other, "step " + Value(me[v_steps]).Text() + " hp=" + healed.Text());

  Value kept("kept");
  int32_t count_before = kept.pString->m_count.load();
  script::StackTraceFrame* frames_before = script::StackTraceInnermost();
  int32_t depth_before = script::GCContextStackDepth();
  std::string caught;
  try {
    tsl::Scope inner("facade_probe", 1);
    Value copy = kept;
    tsl::CallScript(tsl_Script_scr_fail, self, other);
  } catch (const script::VVTSLException& p_exception) {
    caught = script::StringText(p_exception.Value());
  }
  bool restored = script::StackTraceInnermost() == frames_before && script::GCContextStackDepth() == depth_before &&
                  kept.pString->m_count.load() == count_before;
  Print(self, other, "caught '" + caught + "' restored=" + (restored ? "yes" : "no"));

  // Structs freed outside the collector wait on the recycled lists for the frame's spare time.
  if (Value(me[v_steps]) == Value(1)) {
    std::vector<script::VVObjectBase*> structs;
    for (int i = 0; i < 20; ++i)
      structs.push_back(script::VVObjectBase::AllocFromPool(0, uint32_t(script::ValueKind::Unset),
                                                            script::ObjectKind::Struct, false));
    for (script::VVObjectBase* object : structs) script::VVObjectBase::FreeAndRecycle(object, false);
    Print(self, other, "recycled after step 1=" + std::to_string(script::RecycledObjectCount()));
  }
}

script::CallSiteTarget g_targets[2] = {{"scr_heal", -1}, {"scr_fail", -1}};
script::CallSite g_sites[4] = {
    {"tsl_Object_o_facade_Create_0", nullptr, tsl_Object_o_facade_Create_0, nullptr},
    {"tsl_Object_o_facade_Step_0", nullptr, tsl_Object_o_facade_Step_0, nullptr},
    {"tsl_Script_scr_heal", tsl_Script_scr_heal, nullptr, &g_targets[0]},
    {"tsl_Script_scr_fail", tsl_Script_scr_fail, nullptr, &g_targets[1]},
};

void FillLinkRecord(script::CompiledCodeLinkRecord* r_record) {
  for (script::CallSiteTarget& target : g_targets) target.index = -1;
  *r_record = {};
  r_record->code_count = 4;
  r_record->variable_table = tsl::VariableTable();
  r_record->function_table = tsl::FunctionTable();
  r_record->call_sites = g_sites;
}

}  // namespace

int main(int argc, char** argv) {
  return app::RunnerMain(argc, argv, app::CompiledGame{&FillLinkRecord});
}
