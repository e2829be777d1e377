/*
 * Runs the layer built-ins by name through the fixture's Call and checks them from three sides:
 * the value a script gets back, the state of the room and its instances, and the text printed for
 * bad arguments. Layers are made with MakeLayer in the target room, which is m_room until a test
 * changes it. Layers can be given as a reference or as a name, and the tests mix both on purpose.
 * Tests that read instance variables fill the built-in variable table first and clear it at the
 * end.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "runner/world/World_Builtins.h"
#include "runner/world/World_Host.h"
#include "tests/layer/Layer_Fixture.h"

namespace layer {
namespace {

using script::testing_support::Bool;
using script::testing_support::Ref;
using ::testing::HasSubstr;
using world::testing_support::kChild;
using world::testing_support::kPlain;

// The first two helpers read through the built-ins and so see what a script sees, in whichever
// room is the target. Layer() looks straight into m_room and also finds the runner's own layers,
// which the script lists leave out.
class LayerBuiltinsTest : public testing_support::LayerTest {
 protected:
  // Keeps the order of the returned array, because the tests compare it: lower depth comes first,
  // so layers at -50 and 100 are listed in that order whichever was made first.
  std::vector<int32_t> AllLayers() {
    const RValue& all = Call("layer_get_all");
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < script::ArrayLength(all); ++i)
      ids.push_back(LayerIdOf(all.pArray->m_elements[i]));
    return ids;
  }
  // Element ids come back as doubles and are not instance ids; layer_instance_get_instance leads
  // from one to the other.
  std::vector<double> Elements(int32_t p_layer) {
    return Contents(Call("layer_get_all_elements", {LayerRef(p_layer)}));
  }
  world::CLayer* Layer(int32_t p_id) { return world::CRoom::FindLayerById(&m_room, p_id); }
};

TEST_F(LayerBuiltinsTest, LayersAreMadeFoundMovedHiddenAndDestroyed) {
  const int32_t back = MakeLayer(100);
  const int32_t front = MakeLayer(-50, "Front");
  char made_name[32];
  // A layer made without a name is named after its own id in lowercase hexadecimal: id 26 would
  // give "_layer_1a". The longest result is 15 characters, so the buffer is ample.
  std::snprintf(made_name, sizeof(made_name), "_layer_%x", unsigned(back));
  EXPECT_EQ(Text(Call("layer_get_name", {LayerRef(back)})), made_name);
  EXPECT_EQ(LayerIdOf(Call("layer_get_id", {Str("FRONT")})), front) << "names compare without case";
  EXPECT_EQ(LayerIdOf(Call("layer_get_id", {Str("nothing")})), -1);
  EXPECT_EQ(Real(Call("layer_exists", {Str("front")})), 1);
  EXPECT_EQ(Real(Call("layer_get_depth", {LayerRef(front)})), -50);
  EXPECT_EQ(Real(Call("layer_get_type", {LayerRef(front)})), 1);
  EXPECT_EQ(AllLayers(), (std::vector<int32_t>{front, back}));

  // Moves the layer from -50 past the other one at 100, so the list has to be put in order again
  // for the next check to hold.
  Call("layer_depth", {Str("front"), Num(200)});
  EXPECT_EQ(AllLayers(), (std::vector<int32_t>{back, front})) << "the deeper layer comes last";
  const RValue& at_depth = Call("layer_get_id_at_depth", {Num(200)});
  ASSERT_EQ(script::ArrayLength(at_depth), 1);
  EXPECT_EQ(LayerIdOf(at_depth.pArray->m_elements[0]), front);
  // A depth with no layer gives an array holding a single -1, not an empty array, so a script can
  // read element 0 without checking the length.
  const RValue& none = Call("layer_get_id_at_depth", {Num(7)});
  ASSERT_EQ(script::ArrayLength(none), 1);
  EXPECT_EQ(LayerIdOf(none.pArray->m_elements[0]), -1);

  Call("layer_set_visible", {LayerRef(front), Bool(false)});
  EXPECT_EQ(Real(Call("layer_get_visible", {Str("Front")})), 0);
  // Both 12.5 and -3 are exact in binary floating point, so the equality checks below hold without
  // a tolerance.
  Call("layer_x", {LayerRef(front), Num(12.5)});
  Call("layer_vspeed", {LayerRef(front), Num(-3)});
  EXPECT_EQ(Real(Call("layer_get_x", {LayerRef(front)})), 12.5);
  EXPECT_EQ(Real(Call("layer_get_vspeed", {LayerRef(front)})), -3);

  Call("layer_destroy", {LayerRef(front)});
  EXPECT_EQ(Real(Call("layer_exists", {LayerRef(front)})), 0);
  EXPECT_EQ(AllLayers(), std::vector<int32_t>{back});
}

TEST_F(LayerBuiltinsTest, UiLayersByNameAndDynamicLayersStayOutOfTheLists) {
  const int32_t ui = MakeLayer(10, "menu_gui_layer");
  // This name also ends in "_gui_layer", the ending that gives type 2 above. The longer ending has
  // to win for the type to be 4.
  const int32_t gui = MakeLayer(10, "hud_gui_gui_layer");
  EXPECT_EQ(Real(Call("layer_get_type", {LayerRef(ui)})), 2);
  EXPECT_EQ(Real(Call("layer_get_type", {LayerRef(gui)})), 4);
  // Placed at the same depth as the two named layers, so that the lookup by depth would return
  // three entries if it did not leave this one out.
  world::CLayer* dynamic = world::CRoom::CreateDynamicLayer(&m_room, 10);
  ASSERT_NE(dynamic, nullptr);
  EXPECT_EQ(AllLayers().size(), 2u) << "the runner's own layer is not listed";
  EXPECT_EQ(Contents(Call("layer_get_id_at_depth", {Num(10)})).size(), 2u);
}

TEST_F(LayerBuiltinsTest, BadIdsAndCountsReportTheirTexts) {
  // A layer that exists lets rows with a bad second argument get past the layer lookup and reach
  // the later check, as with instance 123456.
  const int32_t layer = MakeLayer(0, "L");
  struct Case {
    const char* name;
    std::vector<RValue> args;
    const char* text;
  };
  // The rows rely on no layer or element having id 999. A newline at the end of a text is part of
  // the match; where a text has none, whatever follows it goes unchecked. The last row passes a
  // reference of another kind, which must be refused for its tag and not read as a layer id.
  const Case cases[] = {
      {"layer_create", {}, "layer_create() - must have at least 1 argument"},
      {"layer_destroy", {LayerRef(999)}, "layer_destroy() - layer not found in current room\n"},
      {"layer_get_depth", {Str("none")}, "layer_get_depth() - layer not found in current room\n"},
      {"layer_depth", {LayerRef(999), Num(3)}, "layer_depth() - can't find specified layer\n"},
      {"layer_depth", {LayerRef(layer)}, "layer_depth() - wrong number of parameters"},
      {"layer_get_visible",
       {LayerRef(999)},
       "layer_get_visible() - could not find specified layer in current room\n"},
      {"layer_set_visible",
       {Str("none"), Num(1)},
       "layer_set_visible() - could not find specified layer in current room\n"},
      {"layer_get_all", {Num(1)}, "layer_get_all() - doesn't take any arguments"},
      {"layer_get_name", {}, "layer_get_name() - takes a layer name or ID"},
      {"layer_exists", {}, "layer_exists() - wrong number of arguments"},
      {"layer_add_instance",
       {LayerRef(999), Num(100001)},
       "layer_add_instance() - could not find specified layer in current room"},
      {"layer_add_instance",
       {LayerRef(layer), Num(123456)},
       "layer_add_instance() - could not find specified instance"},
      {"layer_destroy_instances", {Str("none")}, "layer_destroy_instances() - can't find specified layer\n"},
      {"layer_get_all_elements", {LayerRef(999)}, "layer_get_all_elements() - can't find specified layer\n"},
      {"layer_element_move",
       {Num(999), LayerRef(layer)},
       "layer_element_move() - can't find specified element\n"},
      {"layer_get_element_type", {Num(999)}, "layer_get_element_type() - can't find specified element\n"},
      {"layer_tilemap_create",
       {Str("none"), Num(0), Num(0), Num(0), Num(2), Num(2)},
       "layer_tilemap_create() - could not find specified layer in current room\n"},
      {"layer_force_draw_depth", {Num(1)}, "layer_force_draw_depth() - takes two parameters"},
      {"layer_x", {Undefined(), Num(1)}, "layer_x argument 1 incorrect type (undefined)"},
      {"layer_x", {Ref(script::kRefTagInstance, 100001), Num(1)}, "layer_x argument 1 incorrect type"},
  };
  for (const Case& test : cases) {
    const std::string printed = Printed([&] { CallWith(nullptr, nullptr, test.name, test.args); });
    EXPECT_THAT(printed, HasSubstr(test.text)) << test.name;
  }
  // Compares the whole output with an empty string, since a substring match could not show that
  // nothing was printed.
  EXPECT_EQ(Printed([&] { Call("layer_exists", {LayerRef(999)}); }), "") << "a missing layer is silent here";
  EXPECT_EQ(Printed([&] { Call("layer_get_name", {LayerRef(999)}); }), "");
}

TEST_F(LayerBuiltinsTest, DepthChangesMoveInstancesToTheMatchingLayer) {
  // The table must be filled before FindBuiltinVariable can look up "depth". It is cleared again
  // at the end of the test.
  script::ResetBuiltinVariableTable();
  world::RegisterInstanceVariables();
  const int32_t near = MakeLayer(0, "near");
  const int32_t far = MakeLayer(100, "far");
  world::CInstance* mover = SpawnOnLayer(kPlain, 0);
  Call("layer_add_instance", {Str("near"), Num(mover->id)});
  EXPECT_EQ(mover->layer, near);
  const script::BuiltinVariable* depth = script::BuiltinVariableAt(script::FindBuiltinVariable("depth"));
  ASSERT_NE(depth, nullptr);
  const RValue deeper = Num(100);
  // Sets the variable as a script assignment would. The layer is checked only after
  // ApplyLayerMoves, which carries out the move.
  ASSERT_TRUE(depth->setter(mover, script::kNoElementIndex, &deeper));
  world::ApplyLayerMoves(&m_room);
  EXPECT_FALSE(Call("layer_has_instance", {Str("near"), Num(mover->id)}).val);
  EXPECT_NE(mover->layer, far) << "a named layer of that depth is not taken";
  // Two layers now have depth 100: "far", and the one the instance was moved to.
  EXPECT_EQ(Real(Call("layer_get_depth", {LayerRef(mover->layer)})), 100);

  // The instances of a layer take the depth the layer moves to, and stay on it.
  Call("layer_add_instance", {LayerRef(far), Num(mover->id)});
  // The instance's depth follows at once, before ApplyLayerMoves runs. The pass after it must then
  // find nothing to move, or the instance would lose its place on "far".
  Call("layer_depth", {LayerRef(far), Num(-20)});
  EXPECT_EQ(mover->depth, -20);
  world::ApplyLayerMoves(&m_room);
  EXPECT_EQ(mover->layer, far);
  // Only the two named layers are listed, -20 before 0; the layer that took the instance at depth
  // 100 does not appear.
  EXPECT_EQ(AllLayers(), (std::vector<int32_t>{far, near}));
  script::ClearBuiltinVariables();
}

// Covers the three states an instance can be in: on a named layer, on a dynamic one, and on none.
// The last two both read as -1, although the dynamic case has a real id in its layer field.
TEST_F(LayerBuiltinsTest, LayerVariableNamesOnlyTheRoomsOwnLayers) {
  script::ResetBuiltinVariableTable();
  world::RegisterInstanceVariables();
  const int32_t named = MakeLayer(10, "named");
  world::CInstance* on_named = SpawnOnLayer(kPlain, 0);
  Call("layer_add_instance", {Str("named"), Num(on_named->id)});
  world::CInstance* by_depth = SpawnOnLayer(kPlain, 40);  // on the runner's own layer for its depth
  // These two checks secure the premise: without a dynamic layer under the instance, the -1
  // expected below would prove nothing about hiding it.
  ASSERT_TRUE(by_depth->flags & world::kInstanceOnLayer);
  ASSERT_TRUE(Layer(by_depth->layer)->dynamic);
  world::CInstance* nowhere = Spawn(kPlain);
  // Takes the instance off whatever layer spawning may have given it.
  world::CRoom::RemoveInstanceFromLayer(&m_room, nowhere);
  const script::BuiltinVariable* layer = script::BuiltinVariableAt(script::FindBuiltinVariable("layer"));
  ASSERT_NE(layer, nullptr);
  struct Case {
    world::CInstance* instance;
    int32_t id;
  };
  for (const Case& test : {Case{on_named, named}, Case{by_depth, -1}, Case{nowhere, -1}}) {
    RValue out;
    script::RValueInitUnset(&out);
    ASSERT_TRUE(layer->getter(test.instance, script::kNoElementIndex, &out));
    EXPECT_EQ(LayerIdOf(out), test.id) << "instance " << test.instance->id;
  }
  script::ClearBuiltinVariables();
}

TEST_F(LayerBuiltinsTest, InstancesAreAddedFoundDeactivatedAndDestroyedByLayer) {
  const int32_t layer = MakeLayer(5, "crowd");
  const int32_t other = MakeLayer(6, "other");
  world::CInstance* child = SpawnOnLayer(kChild, 6);
  world::CInstance* plain = SpawnOnLayer(kPlain, 6);
  Call("layer_add_instance", {LayerRef(layer), Num(child->id)});
  Call("layer_add_instance", {LayerRef(layer), Num(plain->id)});
  EXPECT_EQ(child->layer, layer);
  EXPECT_TRUE(Call("layer_has_instance", {LayerRef(layer), Num(kPlain)}).val) << "a child object counts";
  // Both instances were spawned at depth 6, the depth of this layer, yet sharing a depth does not
  // make them members of it.
  EXPECT_FALSE(Call("layer_has_instance", {LayerRef(other), Num(kPlain)}).val);
  EXPECT_EQ(Elements(layer).size(), 2u);
  // Asks each element for its instance to find the child's element. Starting from -1 makes the
  // assertion after the loop fail if none matches.
  int32_t child_element = -1;
  for (double element : Elements(layer))
    if (script::RefIndex(Call("layer_instance_get_instance", {Num(element)})) == child->id)
      child_element = int32_t(element);
  ASSERT_GE(child_element, 0);
  EXPECT_EQ(Real(Call("layer_get_element_type", {Num(child_element)})), 2);
  EXPECT_EQ(Real(Call("layer_get_element_layer", {Num(child_element)})), layer);

  Call("instance_deactivate_layer", {LayerRef(layer)});
  EXPECT_TRUE(child->flags & world::kInstanceDeactivated);
  EXPECT_TRUE(plain->flags & world::kInstanceDeactivated);
  Call("instance_activate_layer", {LayerRef(layer)});
  EXPECT_FALSE(child->flags & world::kInstanceDeactivated);
  EXPECT_FALSE(plain->flags & world::kInstanceDeactivated);

  // Only the flag is set and nothing is destroyed, so the drop from two elements to one comes from
  // the listing itself. The flag is taken off again so that the rest of the test has an ordinary
  // instance.
  plain->flags |= world::kInstanceManagedDestroyPending;
  EXPECT_EQ(Elements(layer).size(), 1u) << "an instance about to go is left out";
  plain->flags &= ~world::kInstanceManagedDestroyPending;

  // Moving the element takes the instance along to the other layer but leaves its depth alone: 5,
  // while that layer is at 6.
  Call("layer_element_move", {Num(child_element), LayerRef(other)});
  EXPECT_EQ(child->layer, other);
  EXPECT_EQ(child->depth, 5) << "the depth stays that of the first layer";
  // Empties the log so that the next TakeLog holds just the events of the destruction.
  TakeLog();
  Call("layer_destroy_instances", {LayerRef(layer)});
  const std::string id = std::to_string(plain->id);
  // Both entries belong to the plain instance, in this order. The child has none because it left
  // the layer before.
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"E1.0#" + id, "E12.0#" + id}));
  EXPECT_EQ(Real(Call("layer_exists", {LayerRef(layer)})), 1) << "the emptied layer stays";
}

TEST_F(LayerBuiltinsTest, ScriptsShaderAndForcedDepth) {
  const int32_t layer = MakeLayer(0);
  EXPECT_EQ(Real(Call("layer_get_script_begin", {LayerRef(layer)})), -1);
  // Even for a missing layer the result is a script reference, with index -1, and not a bare
  // number.
  const RValue& missing = Call("layer_get_script_end", {LayerRef(999)});
  EXPECT_EQ(script::RefTag(missing), script::kRefTagScript);
  EXPECT_EQ(script::RefIndex(missing), -1);
  EXPECT_THAT(Printed([&] {
                Call("layer_script_begin", {LayerRef(layer), Str("x")});
              }),
              HasSubstr("layer_script_begin :: invalid script reference"));

  // The shader goes in as a plain number and comes back as a reference tagged as a shader with the
  // same index.
  Call("layer_shader", {LayerRef(layer), Num(3)});
  const RValue& shader = Call("layer_get_shader", {LayerRef(layer)});
  EXPECT_EQ(script::RefTag(shader), kRefTagShader);
  EXPECT_EQ(script::RefIndex(shader), 3);

  struct DepthCase {
    double asked;
    float stored;
  };
  // The depth is held within -16000 and 16000 and loses its fraction: 20000 becomes 16000, -30000
  // becomes -16000 and 12.7 becomes 12.
  for (const DepthCase& test : {DepthCase{20000, 16000}, DepthCase{-30000, -16000}, DepthCase{12.7, 12}}) {
    Call("layer_force_draw_depth", {Bool(true), Num(test.asked)});
    EXPECT_EQ(Real(Call("layer_get_forced_depth")), test.stored) << test.asked;
  }
  EXPECT_EQ(Real(Call("layer_is_draw_depth_forced")), 1);
}

// With a target room that is not the current one, the built-ins change that room's definition;
// its elements are set up when it starts.
TEST_F(LayerBuiltinsTest, TargetRoomChangesTheDefinition) {
  world::CRoom* second = world::RoomGet(1);
  ASSERT_NE(second, nullptr);
  Call("layer_set_target_room", {Num(1)});
  EXPECT_EQ(Real(Call("layer_get_target_room")), 1);
  const int32_t layer = MakeLayer(50, "Later");
  EXPECT_NE(world::CRoom::FindLayerById(second, layer), nullptr);
  EXPECT_EQ(world::CRoom::FindLayerById(&m_room, layer), nullptr);
  // The name "later" is looked up in the target room, again without regard to case; m_room has no
  // such layer.
  const double sprite = Real(Call("layer_sprite_create", {Str("later"), Num(1), Num(2), Num(0)}));
  const world::CLayerElement* element = world::CRoom::FindElementById(second, int32_t(sprite));
  ASSERT_NE(element, nullptr);
  EXPECT_FALSE(element->runtime_ready) << "set up only when that room starts";
  Call("layer_add_instance", {Str("later"), Num(100003)});
  // One element is the sprite and the other stands for instance 100003, which this test never
  // spawns.
  EXPECT_EQ(Elements(layer).size(), 2u) << "a placeholder for the instance";
  Call("layer_reset_target_room");
  // The id is unchanged, but lookups are back in the current room, where that layer was never
  // made.
  EXPECT_EQ(Real(Call("layer_exists", {LayerRef(layer)})), 0);
  // The reset leaves the second room's definition changed, so its layers are taken down here.
  TakeDownLayers(second);
}

}  // namespace
}  // namespace layer
