// A runner carrying the real game, except that the logo screen hands over to the title with the
// transition effect named by the environment variable TRANSITION_EFFECT (an effect object's name)
// once the logo has shown for a moment. It lets the tests watch, in the real runner loop between
// two rooms, the effects that the game's own rooms never start.
//
// Threads: main thread only.

#include <cstdlib>
#include <string_view>

#include "game/Game_Names.h"
#include "game/Name_Table.h"
#include "runner/app/App_Main.h"

namespace {

constexpr int32_t kLogoWait = 30;  // frames the logo shows before the hand-over
constexpr int32_t kWhite = 16777215;

struct Effect {
  std::string_view name;
  int32_t object;
};
constexpr Effect kEffects[] = {
    {"o_transition_none", o_transition_none},     {"o_transition_fade", o_transition_fade},
    {"o_transition_circle", o_transition_circle}, {"o_transition_circle_end", o_transition_circle_end},
    {"o_transition_square", o_transition_square},
};

// The effect of the hand-over; the fade, as the game's own, when the environment names none.
int32_t g_effect = o_transition_fade;

}  // namespace

// The logo screen's Draw GUI: the logo in the middle, and after its wait the way on to the title
// behind the effect under test.
TSL_EVENT(o_logo_hand_over, Draw, 64) {
  const Value scale = global[v_ui_scale];
  f_draw_sprite_ext(self[v_logos][self[v_logo]], 0, global[v_ui_width] / 2, global[v_ui_height] / 2, scale, scale, 0,
                    kWhite, 1);
  if (global[v_transitioning]) return;
  self[v_delay_logo] += 1;
  if (self[v_delay_logo] < kLogoWait) return;
  room_transition(rm_title, g_effect);
  self[v_delay_logo] = 0;
}

namespace {

// The game's link record with the logo's Draw GUI swapped for the hand-over above.
void FillLinkRecord(script::CompiledCodeLinkRecord* r_record) {
  game::FillLinkRecord(r_record);
  for (int32_t i = 0; i < r_record->code_count; ++i)
    if (std::string_view(r_record->call_sites[i].name) == "tsl_Object_o_logo_Draw_64")
      r_record->call_sites[i].event_function = tsl_Object_o_logo_hand_over_Draw_64;
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* named = std::getenv("TRANSITION_EFFECT"))
    for (const Effect& effect : kEffects)
      if (effect.name == named) g_effect = effect.object;
  return app::RunnerMain(argc, argv, app::CompiledGame{&FillLinkRecord});
}
