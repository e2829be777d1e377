// A runner carrying the real game, except that the logo screen hands over to the title with the
// transition effect named by the environment variable TRANSITION_EFFECT (an effect object's name)
// once the logo has shown for a moment. It lets the tests watch, in the real runner loop between
// two rooms, the effects that the game's own rooms never start.
//
// With TRANSITION_FROM_ISLAND set, the logo cuts to the island instead, and once the island has
// run for a moment the controller's End Step hands over from there: to the title behind the
// effect, or, for the submarine's effects, the way the game itself goes: the hub submarine's
// confirmed departure to the first dive behind its travel effect, and for the leave effect, once
// the dive has run for a moment too, the dive's leave button back to the island.
//
// Threads: main thread only.

#include <cstdlib>
#include <string_view>
#include <vector>

#include "game/Game_Names.h"
#include "game/Name_Table.h"
#include "runner/app/App.h"
#include "tests/app/transition/Scene_Probe.h"

namespace {

constexpr int32_t kLogoWait = 30;  // frames the logo shows before the hand-over
constexpr int32_t kRoomWait = 30;  // End Steps a room runs before the hand-over from it
constexpr int32_t kWhite = 16777215;

struct Effect {
  std::string_view name;
  int32_t object;
};
constexpr Effect kEffects[] = {
    {"o_transition_none", o_transition_none},
    {"o_transition_fade", o_transition_fade},
    {"o_transition_circle", o_transition_circle},
    {"o_transition_circle_end", o_transition_circle_end},
    {"o_transition_square", o_transition_square},
    {"o_transition_submarine_travel", o_transition_submarine_travel},
    {"o_transition_submarine_leave", o_transition_submarine_leave},
};

// The effect of the hand-over; the fade, as the game's own, when the environment names none.
int32_t g_effect = o_transition_fade;
// Whether the hand-over starts from the island, the room in which the controller's End Steps are
// counted, their count there, and whether the island has been left.
bool g_from_island = false;
int32_t g_room_counted = -1;
int32_t g_steps_in_room = 0;
bool g_left_island = false;

}  // namespace

// The logo screen's Draw GUI: the logo in the middle, and after its wait the way on to the title
// behind the effect under test, or the cut to the island to hand over from.
TSL_EVENT(o_logo_hand_over, Draw, 64) {
  const Value scale = global[v_ui_scale];
  f_draw_sprite_ext(self[v_logos][self[v_logo]], 0, global[v_ui_width] / 2, global[v_ui_height] / 2, scale,
                    scale, 0, kWhite, 1);
  if (global[v_transitioning]) return;
  self[v_delay_logo] += 1;
  if (self[v_delay_logo] < kLogoWait) return;
  if (g_from_island)
    room_transition(rm_main_island, o_transition_none);
  else
    room_transition(rm_title, g_effect);
  self[v_delay_logo] = 0;
}

// After the controller's End Step, once a room has run kRoomWait End Steps without a transition:
// from the island, the way on behind the effect (the hub submarine's confirmed departure for the
// submarine's effects, which sets off to the first depth of the first biome); from the dive
// reached so, for the leave effect, the dive's leave button.
TSL_EVENT(o_control_hand_over, Step, 2) {
  if (!g_from_island || global[v_transitioning]) return;
  const int32_t room = int32_t(Value(global[v_room]).Int64());
  if (room != g_room_counted) {
    g_room_counted = room;
    g_steps_in_room = 0;
  }
  if (++g_steps_in_room != kRoomWait) return;
  const bool submarine =
      g_effect == o_transition_submarine_travel || g_effect == o_transition_submarine_leave;
  if (room == rm_main_island && !g_left_island) {
    g_left_island = true;
    if (submarine)
      tsl::With(o_submarine_travel, [&] { self[v_confirm_button][v_action](); });
    else
      room_transition(rm_title, g_effect);
  } else if (room != rm_main_island && g_effect == o_transition_submarine_leave) {
    tsl::With(o_level_setup, [&] { self[v_leave_button][v_action](); });
  }
}

namespace {

void ControlEndStep(script::VVObjectBase* p_self, script::VVObjectBase* p_other) {
  tsl_Object_o_control_Step_2(p_self, p_other);
  tsl_Object_o_control_hand_over_Step_2(p_self, p_other);
  scene_probe::EndStep();
}

void CursorDrawGuiEnd(script::VVObjectBase* p_self, script::VVObjectBase* p_other) {
  scene_probe::DrawGui();
  tsl_Object_o_cursor_Draw_75(p_self, p_other);
}

// The game's link record with the logo's Draw GUI swapped for the hand-over above, the
// controller's End Step followed by the hand-over from another room and the scene probe, the
// cursor's Draw GUI End preceded by the probe's, and the probe's own built-ins added to the game's.
void FillLinkRecord(script::CompiledCodeLinkRecord* r_record) {
  game::FillLinkRecord(r_record);
  static std::vector<script::LinkName*> functions;
  functions.clear();
  for (script::LinkName** name = r_record->function_table; *name != nullptr; ++name)
    functions.push_back(*name);
  scene_probe::AddFunctionLinks(functions);
  functions.push_back(nullptr);
  r_record->function_table = functions.data();
  for (int32_t i = 0; i < r_record->code_count; ++i) {
    const std::string_view name = r_record->call_sites[i].name;
    if (name == "tsl_Object_o_logo_Draw_64")
      r_record->call_sites[i].event_function = tsl_Object_o_logo_hand_over_Draw_64;
    if (name == "tsl_Object_o_control_Step_2") r_record->call_sites[i].event_function = ControlEndStep;
    if (name == "tsl_Object_o_cursor_Draw_75") r_record->call_sites[i].event_function = CursorDrawGuiEnd;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* named = std::getenv("TRANSITION_EFFECT"))
    for (const Effect& effect : kEffects)
      if (effect.name == named) g_effect = effect.object;
  g_from_island = std::getenv("TRANSITION_FROM_ISLAND") != nullptr;
  scene_probe::Configure();
  return app::RunnerMain(argc, argv, app::CompiledGame{&FillLinkRecord});
}
