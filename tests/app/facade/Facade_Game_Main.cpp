// A runner carrying a one-object test game written with the facade, for the tests that run the
// real executable on a wad-built file. The object prints what its events saw through the "$PRINT"
// built-in, so the test reads the results from the runner's output.
//
// Code indices (the data file's CODE list): 0 Create, 1 Step, 2 scr_heal, 3 scr_fail.

#include <string>
#include <vector>

#include "game/tsl/Tsl.h"
#include "runner/script/Script_Exception.h"
#include "tests/support/Test_Game.h"

namespace {

using tsl::Value;

// The game's names, declared here as the generated names unit declares a game's.
constinit tsl::Variable v_hp{"hp"};
constinit tsl::Variable v_spawned{"spawned"};
constinit tsl::Variable v_steps{"steps"};
constinit tsl::Function f_print{"$PRINT"};
script::LinkName* g_variables[] = {v_hp.Link(), v_spawned.Link(), v_steps.Link(), nullptr};
script::LinkName* g_functions[] = {f_print.Link(), nullptr};

// function scr_heal(amount) { hp += amount; return hp; }
script::RValue& tsl_Script_scr_heal(script::VVObjectBase* p_self, script::VVObjectBase* p_other,
                                    script::RValue& r_result, int p_argc, script::RValue** p_args) {
  TSL_SCRIPT_SCOPE(tsl_Script_scr_heal, 1);
  self[v_hp] += arguments[0];
  return tsl::Return(r_result, self[v_hp]);
}

// function scr_fail() { throw "failed at " + string(hp); }
script::RValue& tsl_Script_scr_fail(script::VVObjectBase* p_self, script::VVObjectBase* p_other,
                                    script::RValue&, int, script::RValue**) {
  TSL_SCOPE(tsl_Script_scr_fail);
  tsl::Throw("failed at " + Value(self[v_hp]).Text());
}

// Create: hp = 10; global.spawned = hp / 10; steps = 0;
void tsl_Object_o_facade_Create_0(script::VVObjectBase* p_self, script::VVObjectBase* p_other) {
  TSL_SCOPE(tsl_Object_o_facade_Create_0);
  self[v_hp] = 10;
  global[v_spawned] = self[v_hp] / 10;
  self[v_steps] = 0;
  f_print("create hp=" + Value(self[v_hp]).Text() + " spawned=" + Value(global[v_spawned]).Text());
}

// Step: ++steps; scr_heal(5); then a throw from a script, caught here.
void tsl_Object_o_facade_Step_0(script::VVObjectBase* p_self, script::VVObjectBase* p_other) {
  TSL_SCOPE(tsl_Object_o_facade_Step_0);
  ++self[v_steps];
  f_print("recycled before step " + Value(self[v_steps]).Text() + "=" +
          std::to_string(script::RecycledObjectCount()));
  Value healed = tsl::Call(tsl_Script_scr_heal, 5);
  f_print("step " + Value(self[v_steps]).Text() + " hp=" + healed.Text());

  Value kept("kept");
  int32_t count_before = kept.pString->m_count.load();
  script::StackTraceFrame* frames_before = script::StackTraceInnermost();
  int32_t depth_before = script::GCContextStackDepth();
  tsl::Context* context_before = tsl::Context::Innermost();
  std::string caught;
  try {
    tsl::Context inner("facade_probe", p_self, p_other);
    Value copy = kept;
    tsl::Call(tsl_Script_scr_fail);
  } catch (const script::VVTSLException& p_exception) {
    caught = script::StringText(p_exception.Value());
  }
  bool restored = script::StackTraceInnermost() == frames_before &&
                  script::GCContextStackDepth() == depth_before &&
                  tsl::Context::Innermost() == context_before && kept.pString->m_count.load() == count_before;
  f_print("caught '" + caught + "' restored=" + (restored ? "yes" : "no"));

  // Structs freed outside the collector wait on the recycled lists for the frame's spare time.
  if (self[v_steps] == 1) {
    std::vector<script::VVObjectBase*> structs;
    for (int i = 0; i < 20; ++i)
      structs.push_back(script::VVObjectBase::AllocFromPool(0, uint32_t(script::ValueKind::Unset),
                                                            script::ObjectKind::Struct, false));
    for (script::VVObjectBase* object : structs) script::VVObjectBase::FreeAndRecycle(object, false);
    f_print("recycled after step 1=" + std::to_string(script::RecycledObjectCount()));
  }
}

script::CallSiteTarget g_targets[2] = {{"scr_heal", -1}, {"scr_fail", -1}};
script::CallSite g_sites[4] = {
    {"tsl_Object_o_facade_Create_0", nullptr, tsl_Object_o_facade_Create_0, nullptr},
    {"tsl_Object_o_facade_Step_0", nullptr, tsl_Object_o_facade_Step_0, nullptr},
    {"tsl_Script_scr_heal", tsl_Script_scr_heal, nullptr, &g_targets[0]},
    {"tsl_Script_scr_fail", tsl_Script_scr_fail, nullptr, &g_targets[1]},
};

constexpr testing_support::TestGameCode kGame{g_sites, g_variables, g_functions};

}  // namespace

int main(int argc, char** argv) {
  return testing_support::RunTestGame<kGame>(argc, argv);
}
