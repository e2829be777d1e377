#pragma once
// Cameras for layer tests: the world's room fixture with the camera hooks installed and the
// camera and view built-ins callable by name, the view variables registered, and a headless
// renderer that keeps the matrices it is handed.
//
// Objects: the room fixture's, and 8 o_viewer (16 x 16 box; its Outside View 0 and Boundary
// View 0 events are logged).
// Rooms (read again after the hooks are in, so their views get cameras): 0 rm_views (800 x 600,
// views enabled; view 0 visible 0,0 320x240 following o_mover with border 32; view 1 visible,
// 100,50 200x100, port 320,0 320x240; view 2 not visible), 1 rm_plain (no views), 2 rm_keep
// (persistent, one visible view). Room order 0, 1, 2.

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "runner/layer/Layer_Host.h"
#include "runner/world/World.h"
#include "runner/world/World_Builtins.h"
#include "tests/gal/Gal_Fixture.h"
#include "tests/support/Builtin_Call.h"
#include "tests/world/Room_Fixture.h"

namespace layer_test {

inline constexpr int32_t kViewer = 8;

class CameraTest : public ::testing_support::BuiltinCallTestOn<world::testing_support::RoomTest> {
 protected:
  void SetUp() override {
    BuiltinCallTestOn::SetUp();
    script::ResetBuiltinVariableTable();
    world::RegisterInstanceVariables();
    script::MarkBuiltinInstanceVariablesEnd();
    world::RegisterRoomVariables();
    layer::RegisterCameraBuiltins();
    layer::InstallRoomCameras();
    std::vector<std::optional<wad::ObjectDesc>> objects = Objects();
    wad::ObjectDesc viewer = Named("o_viewer");
    viewer.sprite = m_box_sprite;
    for (uint32_t subtype : {40u, 50u})
      viewer.events.push_back({world::EventKind::Other, subtype, world::testing_support::kSiteEvent});
    objects.push_back(std::nullopt);  // the first load's internal object keeps index 7
    objects.push_back(viewer);
    ASSERT_TRUE(LoadObjects(objects));
    world::RoomModuleFree();
    world::RoomModuleInit();
    ASSERT_TRUE(LoadRooms(ViewRooms())) << m_error;
    const int32_t order[] = {0, 1, 2};
    world::RoomOrderSet(order);
    world::ObjectListsBuild();
    world::SetCurrentRoom(&m_room);
  }
  void TearDown() override {
    world::FreeLiveRooms();
    world::SetCurrentRoom(&m_room);
    Cameras().Clear();
    layer::RemoveRoomCameras();
    script::ClearBuiltinVariables();
    BuiltinCallTestOn::TearDown();
  }

  static layer::CCameraManager& Cameras() { return layer::CCameraManager::Get(); }

  static std::vector<std::optional<wad::RoomDesc>> ViewRooms() {
    wad::RoomDesc views;
    views.name = "rm_views";
    views.width = 800;
    views.height = 600;
    views.flags = wad::kRoomFlagViewsEnabled;
    wad::RoomViewDesc follow;
    follow.visible = true;
    follow.view_width = 320;
    follow.view_height = 240;
    follow.port_width = 320;
    follow.port_height = 240;
    follow.object = world::testing_support::kMover;
    wad::RoomViewDesc second;
    second.visible = true;
    second.view_x = 100;
    second.view_y = 50;
    second.view_width = 200;
    second.view_height = 100;
    second.port_x = 320;
    second.port_width = 320;
    second.port_height = 240;
    wad::RoomViewDesc hidden;
    hidden.object = world::testing_support::kMover;
    views.views = {follow, second, hidden};
    wad::RoomDesc plain;
    plain.name = "rm_plain";
    wad::RoomDesc keep;
    keep.name = "rm_keep";
    keep.persistent = true;
    keep.flags = wad::kRoomFlagViewsEnabled;
    keep.views = {follow};
    return {views, plain, keep};
  }
  layer::CameraSystem m_cameras;  // an empty camera table for each test
};

}  // namespace layer_test
