#pragma once
// Layer built-ins called through the built-in table on the world's room fixture: the layer group
// registered, the target room and the forced draw depth back at their defaults.

#include <string>

#include "runner/layer/Layer_Builtin_Args.h"
#include "runner/layer/Layer_Host.h"
#include "tests/script/Value_Test_Support.h"
#include "tests/support/Builtin_Call.h"
#include "tests/world/Room_Fixture.h"

namespace layer::testing_support {

class LayerTest : public ::testing_support::BuiltinCallTestOn<world::testing_support::RoomTest> {
 protected:
  void SetUp() override {
    BuiltinCallTestOn::SetUp();
    world::InitLayerPools();
    world::SetLayerTargetRoomIndex(-1);
    GetForcedDrawDepth() = {};
    RegisterLayerBuiltins();
  }
  void TearDown() override {
    world::SetLayerTargetRoomIndex(-1);
    GetForcedDrawDepth() = {};
    BuiltinCallTestOn::TearDown();
  }

  // Empties p_room of layers without destroying the instances on them.
  static void TakeDownLayers(world::CRoom* p_room) {
    while (world::CLayer* layer = p_room->layer_state.layers.first) {
      while (world::CLayerElement* element = layer->elements.first)
        world::CRoom::RemoveElement(p_room, layer, element, false);
      world::CRoom::DestroyLayer(p_room, layer->id);
    }
  }

  // A layer made by layer_create; its id.
  int32_t MakeLayer(int32_t p_depth, const char* p_name = nullptr) {
    const RValue& made =
        p_name ? Call("layer_create", {Num(p_depth), Str(p_name)}) : Call("layer_create", {Num(p_depth)});
    return LayerIdOf(made);
  }
  static int32_t LayerIdOf(const RValue& p_value) {
    EXPECT_EQ(script::RefTag(p_value), kRefTagLayer);
    return script::RefIndex(p_value);
  }
  static RValue LayerRef(int32_t p_id) { return script::testing_support::Ref(kRefTagLayer, p_id); }

  // An instance of p_object in the fixture's room at p_depth, on the layer of its depth.
  world::CInstance* SpawnOnLayer(int32_t p_object, float p_depth) {
    world::CInstance* instance = Spawn(p_object);
    instance->depth = p_depth;
    world::CRoom::PlaceInstanceOnLayer(&m_room, instance);
    return instance;
  }

  // What p_work printed: shown errors and debug console lines.
  template <typename Work>
  static std::string Printed(Work&& p_work) {
    return script::testing_support::CapturedOutput(p_work);
  }
  layer::CameraSystem m_cameras;  // an empty camera table for each test
};

}  // namespace layer::testing_support
