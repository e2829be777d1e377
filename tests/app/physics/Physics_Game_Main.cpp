// A runner carrying the physics test game (Physics_Run_test.cpp): a ball and a floor that make
// their bodies through the fixture built-ins in their Create events, print the contact's values in
// their Collision events, and an object whose Draw event draws the world's debug view. The events
// call the runner's built-ins and variables as compiled code does and print through the release
// console, so the test reads the results from the runner's output.
//
// Code indices (the data file's CODE list): 0 o_ball's Create, 1 o_floor's Create, 2 o_ball's
// Collision with o_floor, 3 o_floor's Collision with o_ball, 4 o_debug's Draw, 5 o_debug's Create.

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "runner/platform/Platform.h"
#include "runner/script/Script.h"
#include "runner/world/World_Host.h"
#include "tests/support/Test_Game.h"

namespace {

// The built-in p_name called with numbers as self's code calls it; its result as a number (0 for
// undefined).
double Call(script::VVObjectBase* p_self, const char* p_name, std::initializer_list<double> p_args) {
  int32_t index = -1;
  if (!script::FindFunctionIndexByName(p_name, &index)) return -1;
  std::vector<script::RValue> args(p_args.size());
  size_t i = 0;
  for (const double value : p_args) script::RValueInitReal(&args[i++], value);
  script::RValue result;
  script::RValueInitUndefined(&result);
  script::BuiltinFunctionAt(index)->function(result, p_self, p_self, int(args.size()), args.data());
  const double number = script::IsUndefined(result) ? 0.0 : script::RValueToReal(result);
  script::RValueFree(&result);
  return number;
}

// A built-in variable of self as a number (-1 for undefined).
double Variable(script::VVObjectBase* p_self, const char* p_name, int32_t p_index) {
  script::RValue value;
  script::RValueInitUndefined(&value);
  (void)script::GetBuiltinVariable(p_self, script::FindBuiltinVariable(p_name), p_index, &value);
  const double number = script::IsUndefined(value) ? -1.0 : script::RValueToReal(value);
  script::RValueFree(&value);
  return number;
}

// A fixture template of the shape made by p_shape, bound to self and deleted.
template <typename Shape>
void Bind(script::VVObjectBase* p_self, double p_density, Shape&& p_shape) {
  const double fixture = Call(p_self, "physics_fixture_create", {});
  p_shape(fixture);
  Call(p_self, "physics_fixture_set_density", {fixture, p_density});
  Call(p_self, "physics_fixture_set_restitution", {fixture, 0});
  Call(p_self, "physics_fixture_bind", {fixture, -1});
  Call(p_self, "physics_fixture_delete", {fixture});
}

void tsl_Object_o_ball_Create_0(script::VVObjectBase* p_self, script::VVObjectBase*) {
  Bind(p_self, 1, [&](double p_fixture) {
    Call(p_self, "physics_fixture_set_circle_shape", {p_fixture, 16});
  });
}

void tsl_Object_o_floor_Create_0(script::VVObjectBase* p_self, script::VVObjectBase*) {
  Bind(p_self, 0, [&](double p_fixture) {
    Call(p_self, "physics_fixture_set_box_shape", {p_fixture, 100, 16});
  });
}

void PrintContact(const char* p_name, script::VVObjectBase* p_self) {
  platform::ReleaseConsole().Output(
      "contact %s points %.0f at %.1f %.1f normal %.2f %.2f y %.1f\n", p_name,
      Variable(p_self, "phy_collision_points", script::kNoElementIndex),
      Variable(p_self, "phy_collision_x", 0), Variable(p_self, "phy_collision_y", 0),
      Variable(p_self, "phy_col_normal_x", 0), Variable(p_self, "phy_col_normal_y", 0),
      double(static_cast<world::CInstance*>(p_self)->y));
}

void tsl_Object_o_ball_Collision_1(script::VVObjectBase* p_self, script::VVObjectBase*) {
  PrintContact("ball", p_self);
}

void tsl_Object_o_floor_Collision_0(script::VVObjectBase* p_self, script::VVObjectBase*) {
  PrintContact("floor", p_self);
}

constexpr double kWall = 4;  // a particle that never moves
constexpr double kViscous = 32;
constexpr double kRed = 0x0000FF;  // a colour word: red in the low byte

// Four particles at y 40 (walls stay there; the others fall onto the floor): a wall of category 1
// at x 40, one without flags at 200 and a viscous one at 100, both of category 1, and a wall of
// category 2 at 280.
void tsl_Object_o_debug_Create_0(script::VVObjectBase* p_self, script::VVObjectBase*) {
  Call(p_self, "physics_particle_set_radius", {2});
  const double particles[4][3] = {{kWall, 40, 1}, {0, 200, 1}, {kViscous, 100, 1}, {kWall, 280, 2}};
  for (const auto& particle : particles)
    Call(p_self, "physics_particle_create", {particle[0], particle[1], 40, 0, 0, kRed, 1, particle[2]});
}

// Shapes, joints and centres of mass; then the wall particles of category 1 (and those without
// flags) with sprite 0, its last frame.
void tsl_Object_o_debug_Draw_0(script::VVObjectBase* p_self, script::VVObjectBase*) {
  Call(p_self, "physics_world_draw_debug", {1 | 2 | 4});
  Call(p_self, "physics_particle_draw", {kWall, 1, 0, -1});
}

script::CallSite g_sites[] = {
    {"tsl_Object_o_ball_Create_0", nullptr, tsl_Object_o_ball_Create_0, nullptr},
    {"tsl_Object_o_floor_Create_0", nullptr, tsl_Object_o_floor_Create_0, nullptr},
    {"tsl_Object_o_ball_Collision_1", nullptr, tsl_Object_o_ball_Collision_1, nullptr},
    {"tsl_Object_o_floor_Collision_0", nullptr, tsl_Object_o_floor_Collision_0, nullptr},
    {"tsl_Object_o_debug_Draw_0", nullptr, tsl_Object_o_debug_Draw_0, nullptr},
    {"tsl_Object_o_debug_Create_0", nullptr, tsl_Object_o_debug_Create_0, nullptr},
};

constexpr testing_support::TestGameCode kGame{g_sites};

}  // namespace

int main(int argc, char** argv) {
  return testing_support::RunTestGame<kGame>(argc, argv);
}
