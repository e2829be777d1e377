// A runner carrying the test game of the game's cycles: the load a saved game's room change asks
// for, the instances a restart keeps and the pads it tells the new game of, and a second run of
// the game after -exit. Each wad-built file places the objects its test needs; every object
// prints what it saw through "$PRINT".
//
// Code indices (the data file's CODE list): 0 o_reload Create, 1 o_reload Step, 2 o_nameless
// Step, 3 o_keeper Create, 4 o_keeper Step, 5 o_panel Step, 6 o_cycle Create, 7 o_cycle Step,
// 8 o_padwatch Async System.

#include <string>
#include <vector>

#include "game/tsl/Tsl.h"
#include "runner/host/Host.h"
#include "tests/support/Test_Game.h"

namespace {

using tsl::Value;

constexpr int kGrowBuffer = 1;
constexpr int kS32Type = 6;
constexpr int kSavedGameBytes = 1024;
constexpr int kPendingChangeOffset = 12;  // after the tag, the game id and the room
constexpr int kLoadSavedGame = -300;

constinit tsl::Variable v_steps{"steps"};
constinit tsl::Variable v_mark{"mark"};
constinit tsl::Variable v_score{"score"};
constinit tsl::Variable v_caption_score{"caption_score"};
constinit tsl::Variable v_async_load{"async_load"};
constinit tsl::Function f_print{"$PRINT"};
constinit tsl::Function f_game_save{"game_save"};
constinit tsl::Function f_game_save_buffer{"game_save_buffer"};
constinit tsl::Function f_game_load_buffer{"game_load_buffer"};
constinit tsl::Function f_game_restart{"game_restart"};
constinit tsl::Function f_buffer_create{"buffer_create"};
constinit tsl::Function f_buffer_poke{"buffer_poke"};
constinit tsl::Function f_ds_map_find_value{"ds_map_find_value"};
script::LinkName* g_variables[] = {v_steps.Link(),         v_mark.Link(),       v_score.Link(),
                                   v_caption_score.Link(), v_async_load.Link(), nullptr};
script::LinkName* g_functions[] = {f_print.Link(),
                                   f_game_save.Link(),
                                   f_game_save_buffer.Link(),
                                   f_game_load_buffer.Link(),
                                   f_game_restart.Link(),
                                   f_buffer_create.Link(),
                                   f_buffer_poke.Link(),
                                   f_ds_map_find_value.Link(),
                                   nullptr};

int g_step_calls = 0;  // Step events run in this process, whatever a load restores

// Queues the load of the game as it is now, its pending room change set to "load the saved game".
void LoadThisGameAskingForTheSavedOne() {
  Value buffer = f_buffer_create(kSavedGameBytes, kGrowBuffer, 1);
  f_game_save_buffer(buffer);
  f_buffer_poke(buffer, kPendingChangeOffset, kS32Type, kLoadSavedGame);
  f_game_load_buffer(buffer);
}

// Create: steps = 0; global.mark = 0;
void tsl_Object_o_reload_Create_0(script::VVObjectBase* p_self, script::VVObjectBase* p_other) {
  TSL_SCOPE(tsl_Object_o_reload_Create_0);
  self[v_steps] = 0;
  global[v_mark] = 0;
}

// Step: the first saves "first.sav" with mark 5; the second sets mark 9 and loads the game as it
// is, asking for the saved game: the file's state comes back a frame later.
void tsl_Object_o_reload_Step_0(script::VVObjectBase* p_self, script::VVObjectBase* p_other) {
  TSL_SCOPE(tsl_Object_o_reload_Step_0);
  ++self[v_steps];
  f_print("reload call " + std::to_string(++g_step_calls) + " steps=" + Value(self[v_steps]).Text() +
          " mark=" + Value(global[v_mark]).Text());
  if (self[v_steps] == 1) {
    global[v_mark] = 5;
    f_game_save("first.sav");
  } else if (self[v_steps] == 2) {
    global[v_mark] = 9;
    LoadThisGameAskingForTheSavedOne();
  }
}

// Step: once, the same load in a game that never named a saved game.
void tsl_Object_o_nameless_Step_0(script::VVObjectBase* p_self, script::VVObjectBase* p_other) {
  TSL_SCOPE(tsl_Object_o_nameless_Step_0);
  f_print("nameless call " + std::to_string(++g_step_calls));
  if (g_step_calls == 1) LoadThisGameAskingForTheSavedOne();
}

// o_keeper (persistent) and o_panel (on a UI layer, whose instances start without a Create event):
// each counts its steps; the keeper restarts the game in its second.
void tsl_Object_o_keeper_Create_0(script::VVObjectBase* p_self, script::VVObjectBase* p_other) {
  TSL_SCOPE(tsl_Object_o_keeper_Create_0);
  self[v_steps] = 0;
  f_print("keeper create");
}
void tsl_Object_o_keeper_Step_0(script::VVObjectBase* p_self, script::VVObjectBase* p_other) {
  TSL_SCOPE(tsl_Object_o_keeper_Step_0);
  ++self[v_steps];
  f_print("keeper step " + Value(self[v_steps]).Text());
  if (self[v_steps] == 2) f_game_restart();
}
void tsl_Object_o_panel_Step_0(script::VVObjectBase* p_self, script::VVObjectBase* p_other) {
  TSL_SCOPE(tsl_Object_o_panel_Step_0);
  if (Value(self[v_steps]).IsUndefined()) {
    self[v_steps] = 0;
    f_print("panel first step");
  }
  ++self[v_steps];
  f_print("panel step " + Value(self[v_steps]).Text());
}

// Create: what the run holds as the game starts. Step: changes it (the score, its caption, and
// structs freed outside the collector in every step, the last one's left to the cycle's end).
void tsl_Object_o_cycle_Create_0(script::VVObjectBase* p_self, script::VVObjectBase* p_other) {
  TSL_SCOPE(tsl_Object_o_cycle_Create_0);
  f_print("cycle create score=" + Value(self[v_score]).Text() +
          " caption=" + Value(self[v_caption_score]).Text() +
          " drawn=" + std::to_string(host::GetFrameCounts().frames_drawn) +
          " recycled=" + std::to_string(script::RecycledObjectCount()));
}
void tsl_Object_o_cycle_Step_0(script::VVObjectBase* p_self, script::VVObjectBase* p_other) {
  TSL_SCOPE(tsl_Object_o_cycle_Step_0);
  self[v_score] = 42;
  self[v_caption_score] = "Points: ";
  std::vector<script::VVObjectBase*> structs;
  for (int i = 0; i < 20; ++i)
    structs.push_back(script::VVObjectBase::AllocFromPool(0, uint32_t(script::ValueKind::Unset),
                                                          script::ObjectKind::Struct, false));
  for (script::VVObjectBase* object : structs) script::VVObjectBase::FreeAndRecycle(object, false);
  f_print("cycle step recycled=" + std::to_string(script::RecycledObjectCount()));
}

// Async System: each system event, as "system event TYPE pad N".
void tsl_Object_o_padwatch_Async_0(script::VVObjectBase* p_self, script::VVObjectBase* p_other) {
  TSL_SCOPE(tsl_Object_o_padwatch_Async_0);
  f_print("system event " + Value(f_ds_map_find_value(self[v_async_load], "event_type")).Text() + " pad " +
          Value(f_ds_map_find_value(self[v_async_load], "pad_index")).Text());
}

script::CallSite g_sites[9] = {
    {"tsl_Object_o_reload_Create_0", nullptr, tsl_Object_o_reload_Create_0, nullptr},
    {"tsl_Object_o_reload_Step_0", nullptr, tsl_Object_o_reload_Step_0, nullptr},
    {"tsl_Object_o_nameless_Step_0", nullptr, tsl_Object_o_nameless_Step_0, nullptr},
    {"tsl_Object_o_keeper_Create_0", nullptr, tsl_Object_o_keeper_Create_0, nullptr},
    {"tsl_Object_o_keeper_Step_0", nullptr, tsl_Object_o_keeper_Step_0, nullptr},
    {"tsl_Object_o_panel_Step_0", nullptr, tsl_Object_o_panel_Step_0, nullptr},
    {"tsl_Object_o_cycle_Create_0", nullptr, tsl_Object_o_cycle_Create_0, nullptr},
    {"tsl_Object_o_cycle_Step_0", nullptr, tsl_Object_o_cycle_Step_0, nullptr},
    {"tsl_Object_o_padwatch_Async_0", nullptr, tsl_Object_o_padwatch_Async_0, nullptr},
};

constexpr testing_support::TestGameCode kGame{g_sites, g_variables, g_functions};

}  // namespace

int main(int argc, char** argv) {
  return testing_support::RunTestGame<kGame>(argc, argv);
}
