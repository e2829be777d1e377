// The particle built-ins called through the built-in table: their order, handles and errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/world/World_Host.h"
#include "tests/layer/Particle_Fixture.h"

namespace layer {
namespace {

using testing_support::ParticleTest;

// Calls the particle built-ins by name, as a script would, and compares their answers with the
// particle systems and types they act on. NewSystem and NewType make an object through its
// built-in and keep only the bare index, which opens the runner's own accessors; SystemRef,
// TypeRef and EmitterRef turn an index back into the tagged handle that the built-ins take. Errors
// are caught as text through Raised, so the exact wording and the argument numbers are part of
// what is checked. Several expected messages and indices count on a test starting with no systems
// or types.
class ParticleBuiltinTest : public ParticleTest {
 protected:
  // The message p_work raised, from the first line naming a built-in; "" for none.
  template <typename Work>
  std::string Raised(Work&& p_work) {
    return LastError(std::forward<Work>(p_work));
  }
  int32_t NewSystem() { return script::RefIndex(Call("part_system_create")); }
  int32_t NewType() { return script::RefIndex(Call("part_type_create")); }
};

TEST_F(ParticleBuiltinTest, ParticleBuiltins_RegisteredInTheGroupsOrder) {
  // The position in this list is what is compared: entry i must stand i places after
  // part_type_create in the table. A built-in added, removed or moved within the group has to be
  // changed here at the same place.
  const char* const kOrder[] = {"part_type_create",
                                "part_type_destroy",
                                "part_type_exists",
                                "part_type_clear",
                                "part_type_shape",
                                "part_type_sprite",
                                "part_type_subimage",
                                "part_type_size",
                                "part_type_size_x",
                                "part_type_size_y",
                                "part_type_scale",
                                "part_type_life",
                                "part_type_step",
                                "part_type_death",
                                "part_type_speed",
                                "part_type_direction",
                                "part_type_orientation",
                                "part_type_gravity",
                                "part_type_color_mix",
                                "part_type_color_rgb",
                                "part_type_color_hsv",
                                "part_type_color1",
                                "part_type_color2",
                                "part_type_color3",
                                "part_type_colour_mix",
                                "part_type_colour_rgb",
                                "part_type_colour_hsv",
                                "part_type_colour1",
                                "part_type_colour2",
                                "part_type_colour3",
                                "part_type_alpha1",
                                "part_type_alpha2",
                                "part_type_alpha3",
                                "part_type_blend",
                                "particle_get_info",
                                "particle_exists",
                                "part_system_create",
                                "part_system_destroy",
                                "part_system_exists",
                                "part_system_clear",
                                "part_system_draw_order",
                                "part_system_depth",
                                "part_system_color",
                                "part_system_colour",
                                "part_system_position",
                                "part_system_angle",
                                "part_system_automatic_update",
                                "part_system_automatic_draw",
                                "part_system_update",
                                "part_system_drawit",
                                "part_system_create_layer",
                                "part_system_get_layer",
                                "part_system_layer",
                                "part_system_global_space",
                                "part_system_get_info",
                                "part_particles_create",
                                "part_particles_create_color",
                                "part_particles_create_colour",
                                "part_particles_burst",
                                "part_particles_clear",
                                "part_particles_count",
                                "part_emitter_create",
                                "part_emitter_destroy",
                                "part_emitter_destroy_all",
                                "part_emitter_enable",
                                "part_emitter_exists",
                                "part_emitter_clear",
                                "part_emitter_region",
                                "part_emitter_burst",
                                "part_emitter_stream",
                                "part_emitter_delay",
                                "part_emitter_interval",
                                "part_emitter_relative",
                                "effect_create_below",
                                "effect_create_above",
                                "effect_create_layer",
                                "effect_create_depth",
                                "effect_clear"};
  int32_t first = -1;
  // The group's start is looked up instead of written as a number, so built-ins registered ahead
  // of it do not disturb the test.
  ASSERT_TRUE(script::FindFunctionIndexByName("part_type_create", &first));
  for (size_t i = 0; i < std::size(kOrder); ++i) {
    const script::BuiltinFunction* entry = script::BuiltinFunctionAt(first + int32_t(i));
    // Fatal, because the next line reads through the pointer.
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->name, kOrder[i]);
  }
  // The group must also be the last in the table: anything registered after effect_clear makes the
  // count larger than this sum.
  EXPECT_EQ(script::BuiltinFunctionCount(), first + int32_t(std::size(kOrder)));
  // The two spellings are one function.
  int32_t color = -1, colour = -1;
  ASSERT_TRUE(script::FindFunctionIndexByName("part_type_color2", &color));
  ASSERT_TRUE(script::FindFunctionIndexByName("part_type_colour2", &colour));
  // Comparing the function pointers shows that both names lead to the same code, not to two copies
  // that could drift apart.
  EXPECT_EQ(script::BuiltinFunctionAt(color)->function, script::BuiltinFunctionAt(colour)->function);
}

TEST_F(ParticleBuiltinTest, ParticleBuiltins_HandlesAreTaggedReferences) {
  const RValue& system = Call("part_system_create");
  // The tag tells the three kinds of handle apart; the index alone could not, as a system, a type
  // and an emitter can share the same number.
  EXPECT_EQ(script::RefTag(system), kRefTagParticleSystem);
  EXPECT_EQ(script::RefTag(Call("part_type_create")), kRefTagParticleType);
  EXPECT_EQ(script::RefTag(Call("part_emitter_create", {system})), kRefTagParticleEmitter);
  EXPECT_EQ(Real(Call("part_system_exists", {system})), 1);
  EXPECT_EQ(Real(Call("part_particles_count", {system})), 0);
}

TEST_F(ParticleBuiltinTest, ParticleBuiltins_StreamNumbersAreCutToWholeNumbers) {
  const int32_t system = NewSystem();
  const int32_t type = NewType();
  const RValue& emitter = Call("part_emitter_create", {SystemRef(system)});
  Call("part_emitter_stream", {SystemRef(system), emitter, TypeRef(type), Num(2.9)});
  // 2.9 is cut to 2, where rounding would have given 3.
  EXPECT_EQ(ParticleSystemGet(system)->emitters[0]->number, 2);
  // One update lets the stream emit once, and the count of 2 shows that the cut number is the one
  // used.
  Call("part_system_update", {SystemRef(system)});
  EXPECT_EQ(Real(Call("part_particles_count", {SystemRef(system)})), 2);
  Call("part_emitter_stream", {SystemRef(system), emitter, TypeRef(type), Num(-3)});
  // A negative number is stored as given, neither refused nor raised to 0.
  EXPECT_EQ(ParticleSystemGet(system)->emitters[0]->number, -3);
}

TEST_F(ParticleBuiltinTest, ParticleBuiltins_ArgumentErrors) {
  // The system and the type made here both get index 0. The requested and max numbers in the
  // messages below depend on exactly these objects being made.
  const int32_t system = NewSystem();
  (void)NewType();
  const RValue& emitter = Call("part_emitter_create", {SystemRef(system)});
  struct Case {
    const char* name;
    std::vector<RValue> args;
    const char* expected;
  };
  // The second system takes index 1 and is destroyed at once. Its slot still counts, so the
  // message for it says max is 2 although one system is left.
  Call("part_system_destroy", {SystemRef(NewSystem())});
  const int32_t destroyed = 1;
  // Arguments are numbered from 1 in the messages. The first case passes 2 as its fifth argument,
  // which is no time source unit; the last one asks for emitter 3 of a system that has a single
  // emitter, hence max is 1.
  const Case cases[] = {
      {"part_emitter_delay",
       {SystemRef(system), emitter, Num(1), Num(2), Num(2)},
       "part_emitter_delay invalid argument 5 expecting a time source unit"},
      {"part_system_clear",
       {SystemRef(destroyed)},
       "part_system_clear argument 1 invalid reference to (particle_system_instance) - requested 1 max is 2"},
      {"part_system_create_layer",
       {Str("NoSuchLayer")},
       "part_system_create_layer invalid argument 1 layer name (NoSuchLayer) does not exist"},
      {"part_system_create", {AssetRef(5)}, "part_system_create particle system resource 5 does not exist"},
      {"part_type_shape",
       {TypeRef(40), Num(1)},
       "part_type_shape argument 1 invalid reference to (particle_type) - requested 40 max is 1"},
      {"part_emitter_burst",
       {SystemRef(system), EmitterRef(3), TypeRef(0), Num(1)},
       "part_emitter_burst argument 2 invalid reference to (particle_emitter) - requested 3 max is 1"},
  };
  for (const Case& c : cases) {
    const std::string error = Raised([&] { CallWith(nullptr, nullptr, c.name, c.args); });
    // The expected text is searched for within the error, since the message may carry more around
    // it.
    EXPECT_NE(error.find(c.expected), std::string::npos) << c.name << ": " << error;
  }
  // The unchecked ones answer without an error.
  EXPECT_EQ(Raised([&] { EXPECT_EQ(Real(Call("part_system_exists", {SystemRef(destroyed)})), 0); }), "");
  // Destroying a handle that was never given out raises nothing, unlike part_system_clear on a
  // destroyed system above.
  EXPECT_EQ(Raised([&] { Call("part_system_destroy", {SystemRef(77)}); }), "");
  // An asset index with nothing behind it is answered with false, while part_system_create raises
  // an error for one.
  EXPECT_EQ(Raised([&] { EXPECT_FALSE(Call("particle_exists", {AssetRef(3)}).val != 0); }), "");
}

TEST_F(ParticleBuiltinTest, ParticleBuiltins_SystemOnANamedLayer) {
  // The layer is named because the first call below finds it by name; the second passes a
  // reference to the same layer, so both forms of the argument are covered.
  const int32_t layer = MakeLayer(250, "Sparks");
  const RValue& system = Call("part_system_create_layer", {Str("Sparks")});
  EXPECT_EQ(Real(Call("part_system_get_layer", {system})), layer);
  EXPECT_TRUE(ParticleSystemGet(script::RefIndex(system))->not_persistent) << "one argument: not persistent";
  // The flag on the system is the reverse of the argument: passing 1 for persistent leaves
  // not_persistent false.
  const RValue& kept = Call("part_system_create_layer", {LayerRef(layer), Num(1)});
  EXPECT_FALSE(ParticleSystemGet(script::RefIndex(kept))->not_persistent);
  const int32_t other = MakeLayer(-5);
  // A system can be moved after creation, and part_system_get_layer must then answer the new layer
  // instead of the one it was made on.
  Call("part_system_layer", {kept, LayerRef(other)});
  EXPECT_EQ(Real(Call("part_system_get_layer", {kept})), other);
}

TEST_F(ParticleBuiltinTest, ParticleBuiltins_TypeSettersReachTheType) {
  // This is the only type the test makes, so the type 9 handed to part_type_step below does not
  // exist.
  const int32_t type = NewType();
  const RValue t = TypeRef(type);
  Call("part_type_colour_rgb", {t, Num(1), Num(2), Num(3), Num(4), Num(5), Num(6)});
  Call("part_type_orientation", {t, Num(10), Num(20), Num(1), Num(2), Num(1)});
  // Only the index inside the reference is stored. The type need not exist when the setter runs,
  // so code that later uses step_type cannot take it for granted.
  Call("part_type_step", {t, Num(-2), TypeRef(9)});
  Call("part_type_alpha2", {t, Num(1), Num(0)});
  Call("part_type_blend", {t, Num(1)});
  // Read after all the setters have run, and not used again once the type is destroyed further
  // down.
  const CParticleType& set = *ParticleTypeGet(type);
  EXPECT_EQ(set.colour_mode, ParticleColourMode::kRgb);
  // The six values must land in the order they were passed; the distinct numbers 1 to 6 would show
  // any swap.
  EXPECT_EQ(set.colours, (std::array<int32_t, 6>{1, 2, 3, 4, 5, 6}));
  // The second argument is the upper angle, and the last one, 1, makes the angle relative.
  EXPECT_EQ(set.angle_max, 20);
  EXPECT_TRUE(set.angle_relative);
  EXPECT_EQ(set.step_type, 9) << "the step type is taken unchecked";
  // With two alphas given, the middle one is filled in halfway between them: (1 + 0) / 2 = 0.5.
  EXPECT_EQ(set.alphas[1], 0.5f);
  EXPECT_TRUE(set.additive);
  EXPECT_EQ(Real(Call("part_type_exists", {t})), 1);
  Call("part_type_destroy", {t});
  // The old handle can still be asked about after the destroy call; it answers 0 and raises no
  // error.
  EXPECT_EQ(Real(Call("part_type_exists", {t})), 0);
}

TEST_F(ParticleBuiltinTest, ParticleBuiltins_InfoOfALiveSystem) {
  const int32_t system = NewSystem();
  const RValue& emitter = Call("part_emitter_create", {SystemRef(system)});
  // After the system and the emitter come the x bounds 1 and 2, the y bounds 3 and 4, then the
  // shape and the distribution. The checks below pick out ymax as 4 and distribution as 2.
  Call("part_emitter_region", {SystemRef(system), emitter, Num(1), Num(2), Num(3), Num(4), Num(1), Num(2)});
  // The position set here comes back as the origin in the description: xorigin is 7.
  Call("part_system_position", {SystemRef(system), Num(7), Num(8)});
  const RValue& info = Call("part_system_get_info", {SystemRef(system)});
  ASSERT_TRUE(script::IsKind(info, script::ValueKind::Object));
  EXPECT_EQ(Text(*info.pObj->FindVariableByName("name")), "") << "made from no asset";
  EXPECT_EQ(info.pObj->FindVariableByName("xorigin")->val, 7);
  const RValue& emitters = *info.pObj->FindVariableByName("emitters");
  // Fatal, because the next line takes the first element of the array.
  ASSERT_EQ(script::ArrayLength(emitters), 1);
  script::VVObjectBase* first = emitters.pArray->m_elements[0].pObj;
  EXPECT_EQ(first->FindVariableByName("ymax")->val, 4);
  EXPECT_EQ(first->FindVariableByName("distribution")->val, 2);
  EXPECT_TRUE(first->FindVariableByName("enabled")->val != 0);
  // No type is made or streamed in this test, yet the description still holds an object for the
  // emitter's type, so a reader of it can go on to its fields.
  EXPECT_TRUE(script::IsKind(*first->FindVariableByName("parttype"), script::ValueKind::Object));
  // The same through particle_get_info with a system handle.
  const RValue& again = Call("particle_get_info", {SystemRef(system)});
  EXPECT_TRUE(script::IsKind(again, script::ValueKind::Object));
}

TEST_F(ParticleBuiltinTest, ParticleBuiltins_EffectOnAMissingLayerIsAnError) {
  // The layer error, then (as it returned) the effect's own.
  const std::string printed = Printed([&] {
    ::testing_support::ShowEveryError show;
    // The message about the layer does not end the call's work: the effect goes on and reports its
    // own error, so two messages must be printed.
    Call("effect_create_layer", {Str("Nowhere"), Num(0), Num(1), Num(2), Num(1), Num(0xFFFFFF)});
  });
  const size_t layer_error =
      printed.find("effect_create_layer invalid argument 1 layer name (Nowhere) does not exist");
  ASSERT_NE(layer_error, std::string::npos) << printed;
  // The search starts at the first message, so this also proves the order; the second text
  // standing earlier in the output would not be accepted.
  EXPECT_NE(printed.find("Specified layer does not exist", layer_error), std::string::npos) << printed;
  Call("effect_create_below", {Num(6), Num(1), Num(2), Num(1), Num(0xFF)});
  // The effect goes into the system kept in the shared effects state, not into one made by the
  // test, and adds exactly one particle there.
  EXPECT_EQ(ParticleSystemCountParticles(Particles::State().effects.below), 1);
  Call("effect_clear");
  // The same shared system is counted again, so the clear must have removed the particle made just
  // above.
  EXPECT_EQ(ParticleSystemCountParticles(Particles::State().effects.below), 0);
}

}  // namespace
}  // namespace layer
