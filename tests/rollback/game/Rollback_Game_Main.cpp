// A runner carrying the rollback tests' game, written with the facade: o_control (not managed)
// makes an "Instances" layer and creates a rollback game of RB_PLAYERS players, a sync test unless
// RB_SYNC is "0"; each player steers its managed o_ship with the default inputs, scores from the
// random generator and fires managed o_bullet instances that fly off and destroy themselves. With
// RB_PLANT set, player 0's ship keeps the wall clock's time (get_timer, in microseconds: current_time
// counts whole milliseconds and stays the same through a frame and its re-run), which the
// simulation must never read: the planted nondeterminism a sync test reports.
//
// Code indices: 0 o_control Create, 1 o_ship Create, 2 o_ship Step, 3 o_bullet Create,
// 4 o_bullet Step. Objects: 0 o_control, 1 o_ship (managed), 2 o_bullet (managed).

#include "game/tsl/Tsl.h"
#include "tests/support/Test_Game.h"

namespace {

using tsl::Value;

constexpr int32_t kShipObject = 1;
constexpr int32_t kBulletObject = 2;
constexpr int32_t kFireEvery = 23;  // frames between the ships' own shots
constexpr int32_t kBulletLife = 30;

constinit tsl::Variable v_x{"x"};
constinit tsl::Variable v_y{"y"};
constinit tsl::Variable v_player_id{"player_id"};
constinit tsl::Variable v_score{"score"};
constinit tsl::Variable v_ticks{"ticks"};
constinit tsl::Variable v_life{"life"};
constinit tsl::Variable v_noise{"noise"};
constinit tsl::Variable v_planted{"planted"};
constinit tsl::Variable v_left{"left"};
constinit tsl::Variable v_right{"right"};
constinit tsl::Variable v_up{"up"};
constinit tsl::Variable v_down{"down"};
constinit tsl::Variable v_space_pressed{"space_pressed"};
constinit tsl::Function f_env{"environment_get_variable"};
constinit tsl::Function f_real{"real"};
constinit tsl::Function f_layer_create{"layer_create"};
constinit tsl::Function f_define_player{"rollback_define_player"};
constinit tsl::Function f_create_game{"rollback_create_game"};
constinit tsl::Function f_get_input{"rollback_get_input"};
constinit tsl::Function f_irandom{"irandom"};
constinit tsl::Function f_create_layer{"instance_create_layer"};
constinit tsl::Function f_destroy{"instance_destroy"};
constinit tsl::Function f_get_timer{"get_timer"};
script::LinkName* g_variables[] = {
    v_x.Link(),    v_y.Link(),     v_player_id.Link(),     v_score.Link(), v_ticks.Link(),
    v_life.Link(), v_noise.Link(), v_planted.Link(),       v_left.Link(),  v_right.Link(),
    v_up.Link(),   v_down.Link(),  v_space_pressed.Link(), nullptr};
script::LinkName* g_functions[] = {f_env.Link(),
                                   f_real.Link(),
                                   f_layer_create.Link(),
                                   f_define_player.Link(),
                                   f_create_game.Link(),
                                   f_get_input.Link(),
                                   f_irandom.Link(),
                                   f_create_layer.Link(),
                                   f_destroy.Link(),
                                   f_get_timer.Link(),
                                   nullptr};

// A number from the environment, p_default when the variable is unset.
Value EnvNumber(const char* p_name, double p_default) {
  const Value text = f_env(Value(p_name));
  return Value(text).Text().empty() ? Value(p_default) : f_real(text);
}

// Create: the layer, the player object and the game.
void tsl_Object_o_control_Create_0(script::VVObjectBase* p_self, script::VVObjectBase* p_other) {
  TSL_SCOPE(tsl_Object_o_control_Create_0);
  global[v_planted] = EnvNumber("RB_PLANT", 0);
  f_layer_create(0, "Instances"_s);
  f_define_player(kShipObject);
  f_create_game(EnvNumber("RB_PLAYERS", 1), EnvNumber("RB_SYNC", 1) != 0);
}

void tsl_Object_o_ship_Create_0(script::VVObjectBase* p_self, script::VVObjectBase* p_other) {
  TSL_SCOPE(tsl_Object_o_ship_Create_0);
  self[v_x] = 100 + self[v_player_id] * 60;
  self[v_y] = 200;
  self[v_score] = 0;
  self[v_ticks] = 0;
}

// Step: move by the player's input, score from the simulation's random numbers, fire.
void tsl_Object_o_ship_Step_0(script::VVObjectBase* p_self, script::VVObjectBase* p_other) {
  TSL_SCOPE(tsl_Object_o_ship_Step_0);
  const Value input = f_get_input();
  self[v_x] += (input[v_right] - input[v_left]) * 3;
  self[v_y] += (input[v_down] - input[v_up]) * 3;
  self[v_score] += f_irandom(9);
  ++self[v_ticks];
  if (input[v_space_pressed] || self[v_ticks] % kFireEvery == 0)
    f_create_layer(self[v_x], self[v_y], "Instances"_s, kBulletObject);
  if (global[v_planted] && self[v_player_id] == 0) self[v_noise] = f_get_timer();
}

void tsl_Object_o_bullet_Create_0(script::VVObjectBase* p_self, script::VVObjectBase* p_other) {
  TSL_SCOPE(tsl_Object_o_bullet_Create_0);
  self[v_life] = kBulletLife;
}

void tsl_Object_o_bullet_Step_0(script::VVObjectBase* p_self, script::VVObjectBase* p_other) {
  TSL_SCOPE(tsl_Object_o_bullet_Step_0);
  self[v_y] -= 4;
  --self[v_life];
  if (self[v_life] <= 0) f_destroy();
}

script::CallSite g_sites[5] = {
    {"tsl_Object_o_control_Create_0", nullptr, tsl_Object_o_control_Create_0, nullptr},
    {"tsl_Object_o_ship_Create_0", nullptr, tsl_Object_o_ship_Create_0, nullptr},
    {"tsl_Object_o_ship_Step_0", nullptr, tsl_Object_o_ship_Step_0, nullptr},
    {"tsl_Object_o_bullet_Create_0", nullptr, tsl_Object_o_bullet_Create_0, nullptr},
    {"tsl_Object_o_bullet_Step_0", nullptr, tsl_Object_o_bullet_Step_0, nullptr},
};

constexpr testing_support::TestGameCode kGame{g_sites, g_variables, g_functions};

}  // namespace

int main(int argc, char** argv) {
  return testing_support::RunTestGame<kGame>(argc, argv);
}
