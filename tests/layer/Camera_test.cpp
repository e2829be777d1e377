/*
 * Drives cameras through following, slot handling, saving, matrix building and the events and
 * scripts that depend on them, comparing the results with figures worked out by hand. Cameras live
 * in one shared manager and are named by slot id, so a test keeps ids across calls that may
 * destroy a camera and looks them up again. Fields are written directly, and the matrices catch up
 * when Update, Rebuild or Apply runs. The room tests start or switch rooms first, because a
 * running room works on camera copies and not on the cameras of its definition. Tests that hand
 * matrices or ports to graphics create a headless renderer before doing so.
 */
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "runner/data/Data.h"
#include "runner/graphics/Graphics_Host.h"
#include "runner/world/World_Host.h"
#include "tests/layer/Camera_Fixture.h"

namespace layer_test {
namespace {

using graphics::Matrix44;
using layer::CCamera;
using script::RValue;
using world::StepStatus;
using world::testing_support::kMover;

// A camera following p_target, its view at (p_view_x, 0) 640 x 480 in the fixture's 640 x 480
// room unless the case widens it.
struct FollowCase {
  const char* what;
  // Kept free on both sides of the view: with 32, a view at 100 that is 640 wide lets the target
  // stand from 132 to 708 without moving.
  float border;
  // Largest move in one update; -1 sets no limit and 0 allows no move.
  float speed;
  float view_x;
  float view_width;
  float instance_x;
  // Position after a single Update, with the clamp to the room already applied.
  float expected_view_x;
};

TEST_F(CameraTest, FollowingKeepsTheTargetInsideTheBordersAtTheGivenSpeed) {
  // In a room 640 wide, a 640 wide view would be clamped to 0 and nearly every case would read the
  // same.
  m_room.width = 2000;
  // Right border: 720 + 32 - 640 = 112. Speed 4: the target at 900 asks for 292, but 100 may only
  // become 104. Left edge: 10 - 32 = -22 is clamped to 0. Wide view: the target at 1000 needs no
  // move, yet the right edge is held to the room, 2000 - 2100 = -100, so the right clamp has the
  // last word over the left one.
  const FollowCase cases[] = {
      {"inside the borders: still", 32, -1, 100, 640, 500, 100},
      {"just inside the left border: still", 32, -1, 100, 640, 132, 100},
      {"past the left border: 32 inside", 32, -1, 100, 640, 120, 88},
      {"past the right border: 32 inside", 32, -1, 100, 640, 720, 112},
      {"border at half the width: centred", 320, -1, 100, 640, 500, 180},
      {"speed 4 limits the move", 32, 4, 100, 640, 900, 104},
      {"speed 0 keeps the view still", 32, 0, 100, 640, 900, 100},
      {"left edge of the room", 32, -1, 100, 640, 10, 0},
      {"view wider than the room ends at a negative x", 32, -1, 0, 2100, 1000, -100},
  };
  world::CInstance* target = Spawn(kMover, 0, 100);
  for (const FollowCase& c : cases) {
    // A new camera for each case, so no position or matrix carries over from the case before; only
    // the target instance is shared.
    CCamera* camera = Cameras().CreateCamera();
    camera->view_x = c.view_x;
    camera->view_width = c.view_width;
    camera->view_height = 480;
    camera->border_x = c.border;
    camera->speed_x = c.speed;
    // Here the target is an instance id; the next test puts an object index in the same field.
    camera->target = target->id;
    target->x = c.instance_x;
    // Moves the view and also brings the matrices up to date, which is why no Rebuild comes before
    // the matrix check below.
    camera->Update();
    EXPECT_FLOAT_EQ(camera->view_x, c.expected_view_x) << c.what;
    // The matrices follow the new position: the view centre maps to the origin.
    const float centre[4] = {camera->view_x + c.view_width / 2, 240, 0, 1};
    float moved[4];
    graphics::TransformRow(camera->GetViewMatrix(), centre, moved);
    EXPECT_NEAR(moved[0], 0, 1e-3) << c.what;
  }
}

TEST_F(CameraTest, FollowingAnObjectTakesItsFirstLiveInstanceAndAnUpdateScriptReplacesIt) {
  // Spawned first, so it would be the one chosen if deactivated instances counted. It would pull
  // the view to the room's right end, 640 - 100 = 540.
  world::CInstance* gone = Spawn(kMover, 900, 0);
  gone->flags |= world::kInstanceDeactivated;
  Spawn(kMover, 300, 0);
  CCamera* camera = Cameras().CreateCamera();
  camera->view_width = 100;
  camera->view_height = 100;
  camera->border_x = 10;
  camera->speed_x = -1;
  camera->target = kMover;
  camera->Update();
  // The second instance gives 300 + 10 - 100 = 210, short of the clamp at 540, so the figure comes
  // from following alone.
  EXPECT_FLOAT_EQ(camera->view_x, 210) << "the deactivated instance is skipped";

  CCamera* scripted = Cameras().CreateCamera();
  scripted->view_width = 100;
  scripted->border_x = 10;
  scripted->speed_x = -1;
  scripted->target = kMover;
  // Apart from the script, the horizontal setup equals that of the first camera, so following
  // would again give 210.
  CCamera::SetScriptValue(scripted, layer::CameraScript::Update, Num(3));
  scripted->Update();
  EXPECT_FLOAT_EQ(scripted->view_x, 0) << "a camera with an update script does not follow";
}

TEST_F(CameraTest, IdsAreSlotsAndAFreedSlotIsTakenAgainFirst) {
  const int32_t first = Cameras().CreateCamera()->id;
  const int32_t second = Cameras().CreateCamera()->id;
  const int32_t third = Cameras().CreateCamera()->id;
  EXPECT_EQ(second, first + 1);
  EXPECT_EQ(third, second + 1);
  // Made active before it is destroyed, to show that the manager does not go on handing out a
  // camera that is gone.
  Cameras().SetActiveCamera(second);
  Cameras().DestroyCamera(second);
  EXPECT_EQ(Cameras().FindCamera(second), nullptr);
  EXPECT_EQ(Cameras().GetActiveCamera(), nullptr) << "the active camera is forgotten with it";
  EXPECT_EQ(Cameras().FindCamera(-1), nullptr);
  // The gap is filled before the table's end is used: the freed middle slot comes back first, and
  // only the next camera gets third + 1.
  EXPECT_EQ(Cameras().CreateCamera()->id, second);
  EXPECT_EQ(Cameras().CreateCamera()->id, third + 1);
  Cameras().DestroyCamera(12345);  // unknown: nothing
  EXPECT_NE(Cameras().FindCamera(third), nullptr);
}

TEST_F(CameraTest, InsertAtGrowsTheTableAndReplacesTheSlotsCamera) {
  const int32_t id = Cameras().CreateCamera()->id;
  auto record = std::make_unique<CCamera>();
  record->view_x = 7;
  // The manager takes ownership of the record, and the camera that held the slot is replaced, so
  // pointers to the old one must not be used after this.
  Cameras().InsertAt(std::move(record), id);
  EXPECT_FLOAT_EQ(Cameras().FindCamera(id)->view_x, 7);
  Cameras().InsertAt(std::make_unique<CCamera>(), 40);
  EXPECT_GE(Cameras().SlotCount(), 56) << "twice the table or the id plus 16";
  // The record was made without an id; inserting it gives it the id of its slot.
  EXPECT_EQ(Cameras().FindCamera(40)->id, 40);
}

// A saved camera block holds each camera under the slot it was in. A record whose id is not the
// slot it is under is damaged data: the block is refused whole, and the table keeps its size.
TEST_F(CameraTest, ASavedCameraWhoseIdIsNoSlotOfItsBlockIsRefused) {
  const struct {
    const char* what;
    // The last case, 0, lies within the block but names the empty slot, so a range check alone
    // would let it through. The id has to equal the slot being read, which is 1.
    int32_t id;
  } cases[] = {{"far past the block", 1 << 22},
               {"one past the block", 2},
               {"negative", -7},
               {"another slot of the block", 0}};
  const int32_t kept = Cameras().CreateCamera()->id;
  // Taken before reading: an id of 1 << 22 used as a slot would grow the table to over four
  // million entries.
  const int32_t slots = Cameras().SlotCount();
  for (const auto& c : cases) {
    // Starts at 64 bytes and has to grow: the block takes 16 bytes up to the id, 420 of floats and
    // 24 of trailing integers, 460 in all.
    data::Buffer_Standard buffer(64, data::BufferKind::Grow, 1);
    buffer.WriteS32(2);  // slots
    buffer.WriteS32(0);  // slot 0 empty
    buffer.WriteS32(1);  // slot 1 holds a camera
    buffer.WriteS32(c.id);
    // Six matrices of 16 floats, then nine single floats. The count must match what the reader
    // takes for a camera, or the integers after it would be read from the wrong place.
    for (int32_t i = 0; i < 6 * 16 + 9; ++i) buffer.WriteF32(0);
    for (int32_t value : {-1, -1, -1, -1, 1, 0}) buffer.WriteS32(value);  // target, scripts, flags
    for (const bool apply : {false, true}) {
      // Reading moves the position, so each of the two passes has to start again from the slot
      // count.
      buffer.Seek(size_t(0));
      EXPECT_FALSE(layer::ReadCamerasFromBuffer(buffer, apply)) << c.what;
    }
    EXPECT_EQ(Cameras().SlotCount(), slots) << c.what;
    EXPECT_NE(Cameras().FindCamera(kept), nullptr) << c.what << ": the cameras stay";
  }
}

TEST_F(CameraTest, ApplyHandsTheRendererTheViewAndTheProjectionTurnedOver) {
  gal_test::Renderer renderer("null");
  ASSERT_NE(renderer.graphics->Device(), nullptr);
  CCamera* camera = Cameras().CreateCamera();
  camera->view_x = 10;
  camera->view_y = 20;
  camera->view_width = 64;
  camera->view_height = 32;
  // The view fields were written directly, so the flag tells the camera that its matrices no
  // longer match them.
  camera->needs_rebuild = true;
  camera->Apply();
  EXPECT_FALSE(camera->HasAutoView());
  const graphics::RenderTargets& targets = renderer.graphics->targets;
  EXPECT_EQ(targets.GetMatrix(graphics::kMatrixView), camera->GetViewMatrix());
  EXPECT_EQ(targets.GetMatrix(graphics::kMatrixProjection), camera->GetFlippedProjMatrix());
  // For a view 32 high the vertical scale is 2 / 32 = 0.0625. Only the copy given to the renderer
  // has the sign changed, so code reading the camera's own projection must not expect the flipped
  // one.
  EXPECT_FLOAT_EQ(camera->GetProjMatrix().m[5], 2.0f / 32) << "the stored projection keeps its sign";
  EXPECT_FLOAT_EQ(targets.GetMatrix(graphics::kMatrixProjection).m[5], -2.0f / 32);
  const graphics::ViewArea& area = renderer.graphics->view_area;
  EXPECT_NEAR(area.x, 10, 1e-3);
  EXPECT_NEAR(area.y, 20, 1e-3);
  EXPECT_NEAR(area.width, 64, 1e-3);
  EXPECT_NEAR(area.height, 32, 1e-3);
  EXPECT_NEAR(area.angle, 0, 1e-3);
}

TEST_F(CameraTest, ARebuildKeepsAPerspectiveProjection) {
  CCamera* camera = Cameras().CreateCamera();
  camera->view_width = 200;
  camera->view_height = 100;
  // 100, 50 is the centre of the 200 x 100 view at the origin.
  camera->BuildPerspective(100, 50);
  EXPECT_FALSE(camera->IsOrthographic());
  EXPECT_FALSE(camera->IsSimple2D());
  camera->view_x = 50;
  // Has to pick up the new view_x without falling back to an orthographic projection: the centre
  // moves to x = 150 and the right edge to 50 + 200 = 250, the point tested below.
  camera->Rebuild();
  EXPECT_FALSE(camera->IsOrthographic());
  // A point of the view's right edge on z = 0 reaches the right of clip space.
  const float edge[4] = {250, 50, 0, 1};
  float clip[4];
  graphics::TransformRow(camera->GetViewProjMatrix(), edge, clip);
  // With a perspective projection w is not fixed at 1, so x must be divided by it before it is
  // compared with the clip edge.
  EXPECT_NEAR(clip[0] / clip[3], 1, 1e-4);
  // An orthographic rebuild is simple 2D.
  CCamera* flat = Cameras().CreateCamera();
  flat->view_width = 200;
  flat->view_height = 100;
  flat->Rebuild();
  EXPECT_TRUE(flat->IsOrthographic());
  EXPECT_TRUE(flat->IsSimple2D());
}

TEST_F(CameraTest, PortCamerasComeFromTheCacheWhenThePortRepeats) {
  gal_test::Renderer renderer("null");
  CCamera* camera = Cameras().CreateCamera();
  // Port position, size and angle overwrite the camera's view, and the matrices built for them are
  // also stored in the first cache entry.
  layer::ApplyCameraToPort(0, 0, 64, 32, 0, camera);
  EXPECT_FLOAT_EQ(camera->view_width, 64);
  // A reference into the cache, so the later comparison reads what the entry holds by then. A
  // stamp of -1 marks an entry not yet used.
  const layer::PortCameraEntry& cached = Cameras().port_cache.entries[0];
  EXPECT_NE(cached.stamp, -1);
  EXPECT_FLOAT_EQ(cached.view_width, 64);
  layer::ApplyCameraToPort(5, 5, 10, 10, 30, camera);
  EXPECT_FLOAT_EQ(Cameras().port_cache.entries[1].angle, 30);
  // Copied by value, because the next call replaces the matrices in the camera itself.
  const Matrix44 turned = camera->GetViewMatrix();
  layer::ApplyCameraToPort(0, 0, 64, 32, 0, camera);
  EXPECT_EQ(camera->GetViewMatrix(), cached.matrices[size_t(layer::CameraMatrix::View)]);
  EXPECT_NE(camera->GetViewMatrix(), turned);
  EXPECT_EQ(Cameras().port_cache.entries[2].stamp, -1) << "a repeated port takes no new entry";
  layer::ApplyCameraToPort(0, 0, 64, 32, 0, nullptr);  // no camera: nothing

  CCamera* deep = Cameras().CreateCamera();
  deep->view_width = 10;
  deep->view_height = 10;
  // A perspective camera must stay perspective when applied to a port, while the view area still
  // becomes the port's rectangle, 100, 200, 40 x 20.
  deep->BuildPerspective(5, 5);
  layer::ApplyCameraToPort(100, 200, 40, 20, 0, deep);
  EXPECT_FALSE(deep->IsOrthographic());
  EXPECT_FLOAT_EQ(renderer.graphics->view_area.x, 100);
  EXPECT_FLOAT_EQ(renderer.graphics->view_area.height, 20);
}

TEST_F(CameraTest, ViewSpaceDrawingShowsTheCurrentPortAtTheOriginAndGivesTheViewBack) {
  gal_test::Renderer renderer("null");
  graphics::Graphics& graphics = *renderer.graphics;
  ASSERT_EQ(world::StartRoom(0, true), StepStatus::Continue);
  world::GetGameState().view_current = 1;  // port 320, 0, 320 x 240
  graphics.SetViewport(1, 2, 30, 40);
  CCamera* camera = layer::ViewCamera(1);  // view 100, 50, 200 x 100
  Cameras().SetActiveCamera(camera->id);
  std::array<int32_t, 4> saved_viewport{};
  std::array<float, 4> saved_view{};
  // Stores the viewport and the active camera's view in the two arrays, then sets the scaled port.
  // Horizontally 0.5 turns x 320 into 160 and width 320 into 160; the vertical scale of 1 leaves 0
  // and 240.
  layer::BeginViewSpaceDraw(saved_viewport, saved_view, 0.5f, 1.0f);
  EXPECT_EQ(saved_viewport, (std::array<int32_t, 4>{1, 2, 30, 40}));
  EXPECT_EQ(saved_view, (std::array<float, 4>{100, 50, 200, 100}));
  // A reference to the live record, so the same name shows the viewport after Begin and again
  // after End.
  const graphics::ViewportRecord& port = graphics.viewport_record;
  EXPECT_EQ((std::array<int32_t, 4>{port.x, port.y, port.width, port.height}),
            (std::array<int32_t, 4>{160, 0, 160, 240}))
      << "the port times the scales";
  // Only the view's position goes to the origin; its size stays 200 x 100 and is not replaced by
  // the port's.
  EXPECT_EQ((std::array<float, 4>{camera->view_x, camera->view_y, camera->view_width, camera->view_height}),
            (std::array<float, 4>{0, 0, 200, 100}));
  // Needs the arrays exactly as Begin filled them, so each End must be paired with its own Begin.
  layer::EndViewSpaceDraw(saved_viewport, saved_view);
  EXPECT_EQ((std::array<int32_t, 4>{port.x, port.y, port.width, port.height}), saved_viewport);
  EXPECT_EQ((std::array<float, 4>{camera->view_x, camera->view_y, camera->view_width, camera->view_height}),
            saved_view);

  // Without a camera the port's size is the view.
  Cameras().SetActiveCamera(-1);
  layer::BeginViewSpaceDraw(saved_viewport, saved_view, 1.0f, 1.0f);
  EXPECT_EQ(port.x, 320);
  layer::EndViewSpaceDraw(saved_viewport, saved_view);
  world::GetGameState().view_current = 0;
}

TEST_F(CameraTest, RoomViewsGetCamerasWhenReadAndCopiesWhileTheRoomRuns) {
  const world::CRoom* definition = world::RoomGet(0);
  const int32_t defined = definition->views[1].camera_id;
  const CCamera* source = Cameras().FindCamera(defined);
  ASSERT_NE(source, nullptr);
  EXPECT_FLOAT_EQ(source->view_x, 100);
  EXPECT_FLOAT_EQ(source->view_height, 100);
  // The room data sets neither speed nor border for this view, so -1 and 32 are the defaults of
  // the view description.
  EXPECT_FLOAT_EQ(source->speed_x, -1);
  EXPECT_FLOAT_EQ(source->border_x, 32);
  EXPECT_EQ(definition->views[3].camera_id, -1) << "a view the data does not list has no camera";
  EXPECT_EQ(Cameras().FindCamera(definition->views[0].camera_id)->target, kMover);
  ASSERT_NE(Cameras().FindCamera(Cameras().DefaultCameraId()), nullptr) << "made once the rooms are read";

  ASSERT_EQ(world::StartRoom(0, true), StepStatus::Continue);
  const int32_t copied = world::CurrentRoom()->views[1].camera_id;
  const CCamera* copy = layer::ViewCamera(1);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copied, defined);
  // Marks a camera that belongs to the running room and ends with it; cameras of definitions have
  // to outlive it.
  EXPECT_TRUE(copy->room_copy);
  EXPECT_EQ(copy->GetViewMatrix(), source->GetViewMatrix());
  EXPECT_NE(Cameras().ScriptInstance(), nullptr);

  ASSERT_EQ(world::SwitchRoom(2), StepStatus::Continue);
  EXPECT_EQ(Cameras().FindCamera(copied), nullptr) << "room copies end with their room";
  EXPECT_NE(Cameras().FindCamera(defined), nullptr) << "the definitions' cameras stay";
  // Room 2 is persistent, so this id must survive the visit to room 1 and be found again, not
  // replaced by a new copy.
  const int32_t kept = world::CurrentRoom()->views[0].camera_id;
  ASSERT_EQ(world::SwitchRoom(1), StepStatus::Continue);
  ASSERT_NE(Cameras().FindCamera(kept), nullptr) << "a persistent room keeps its view cameras";
  ASSERT_EQ(world::SwitchRoom(2), StepStatus::Continue);
  EXPECT_EQ(world::CurrentRoom()->views[0].camera_id, kept) << "and finds them when it wakes";
}

// A room made by room_duplicate or room_assign is a definition: its views' copied cameras stay
// past the ends of rooms, and entering it gives its live copy cameras of its own. (The room that
// runs between has no views, so that no new camera takes the id of one destroyed.)
TEST_F(CameraTest, ADuplicatedOrAssignedRoomKeepsItsViewCamerasPastTheNextRoomEnd) {
  ASSERT_EQ(world::StartRoom(1, true), StepStatus::Continue);
  const int32_t duplicate = world::RoomDuplicate(0);
  ASSERT_GE(duplicate, 0);
  const int32_t copied = world::RoomGet(duplicate)->views[1].camera_id;
  ASSERT_NE(Cameras().FindCamera(copied), nullptr);
  EXPECT_NE(copied, world::RoomGet(0)->views[1].camera_id) << "a camera of its own";
  // Switching to the room already running still ends it, and that is when room copies are
  // destroyed.
  ASSERT_EQ(world::SwitchRoom(1), StepStatus::Continue);
  ASSERT_NE(Cameras().FindCamera(copied), nullptr) << "not destroyed with the room that was running";
  ASSERT_EQ(world::SwitchRoom(duplicate), StepStatus::Continue);
  const int32_t live = world::CurrentRoom()->views[1].camera_id;
  EXPECT_NE(live, copied);
  ASSERT_EQ(world::SwitchRoom(1), StepStatus::Continue);
  EXPECT_EQ(Cameras().FindCamera(live), nullptr) << "the live copy's camera ends with it";
  EXPECT_NE(Cameras().FindCamera(copied), nullptr);
  // room_assign's copy is a definition too.
  ASSERT_TRUE(world::RoomAssign(2, 0));
  // Room 2 had a single view before the assignment, so a camera at view 1 can only have come from
  // room 0.
  const int32_t assigned = world::RoomGet(2)->views[1].camera_id;
  ASSERT_EQ(world::SwitchRoom(1), StepStatus::Continue);
  EXPECT_NE(Cameras().FindCamera(assigned), nullptr) << "the assigned room keeps its cameras";
}

TEST_F(CameraTest, TheViewUpdateMovesTheCamerasOfVisibleViews) {
  ASSERT_EQ(world::StartRoom(0, true), StepStatus::Continue);
  world::CRoom& room = *world::CurrentRoom();
  room.views[2].visible = false;
  room.CreateInstance(600, 400, kMover);
  layer::UpdateViewCameras();
  // 600 + 32 - 320 = 312, within the clamp at 800 - 320 = 480, and reached at once because the
  // speed is -1.
  EXPECT_FLOAT_EQ(layer::ViewCamera(0)->view_x, 600 + 32 - 320);
  EXPECT_FLOAT_EQ(layer::ViewCamera(0)->view_y, 400 + 32 - 240);
  // This view follows the same object as view 0, so nothing but its visibility keeps it at 0.
  EXPECT_FLOAT_EQ(layer::ViewCamera(2)->view_x, 0) << "the hidden view's camera stays";
  EXPECT_EQ(world::GetGameState().view_current, 0);
  room.views_enabled = false;
  // Moved away from 312 on purpose: if the update still ran, it would pull the view back there.
  layer::ViewCamera(0)->view_x = 0;
  layer::UpdateViewCameras();
  EXPECT_FLOAT_EQ(layer::ViewCamera(0)->view_x, 0) << "nothing while the room's views are off";
}

TEST_F(CameraTest, ViewEventsSeeTheViewThroughItsCameraTurnedOrNot) {
  ASSERT_EQ(world::StartRoom(0, true), StepStatus::Continue);
  world::CRoom& room = *world::CurrentRoom();
  room.views[1].visible = false;
  world::CInstance* viewer = room.CreateInstance(100, 100, kViewer);
  viewer->flags |= world::kInstanceCreateStarted;
  // A log entry reads event kind, subtype, then instance id; subtype 40 is Outside View 0 and 50
  // is Boundary View 0.
  const std::string outside = "E7.40#" + std::to_string(viewer->id);
  const std::string crossing = "E7.50#" + std::to_string(viewer->id);
  CCamera* camera = layer::ViewCamera(0);  // 0, 0, 320 x 240
  struct Place {
    float angle, x, y;
    std::vector<std::string> events;
  };
  // Unturned, the 16 wide box at x 310 spans the right edge at 320, so it crosses. At 45 degrees
  // the view's bounds reach about 198 from the centre 160, 120, that is to x 358 and y -78. The
  // box at 340, -40 lies inside them, but along one of the view's own axes it is about 240 from
  // the centre, beyond either half size, 160 or 120.
  const Place places[] = {
      {0, 100, 100, {}},
      {0, 310, 100, {crossing}},
      {0, 400, 100, {outside}},
      // Turned a quarter: 240 x 320 around the same centre, x from 40 to 280.
      {90, 300, 100, {outside}},
      {90, 272, 100, {crossing}},
      // Turned an eighth: inside the bounds of the turned view, outside the view itself.
      {45, 340, -40, {outside}},
      {45, 150, 110, {}},
  };
  // Drops whatever starting the room logged, so the first place is compared with its own events
  // only.
  TakeLog();
  for (const Place& place : places) {
    camera->SetAngle(place.angle);
    camera->needs_rebuild = true;
    viewer->x = place.x;
    viewer->y = place.y;
    // The position was written directly, so the stored bounding box would still be that of the
    // previous place.
    viewer->InvalidateBBox();
    world::OutsideAndBoundaryEvents();
    EXPECT_EQ(TakeLog(), place.events) << place.angle << " at " << place.x << ", " << place.y;
  }
}

// What the last camera script saw.
struct ScriptRun {
  int32_t runs = 0;
  script::VVObjectBase* self = nullptr;
  script::VVObjectBase* other = nullptr;
  // Starts at a value that is neither a camera id, nor -1, nor the 5 the test sets, so a script
  // that never ran cannot look like a match.
  int32_t event_object = -2;
};
// Global because the script is a plain function pointer and has no way to reach the test's own
// members.
ScriptRun g_script_run;

RValue& RecordCameraScript(script::VVObjectBase* p_self, script::VVObjectBase* p_other, RValue& r_result, int,
                           RValue**) {
  ++g_script_run.runs;
  g_script_run.self = p_self;
  g_script_run.other = p_other;
  g_script_run.event_object = world::EventObject();
  return r_result;
}

TEST_F(CameraTest, ScriptsRunAsTheCameraScriptInstanceWithTheCameraAsEventObject) {
  // Script 0 of the game is a compiled function at the game-end call site.
  m_sites[world::testing_support::kSiteGameEnd] = {"tsl_Script_camera", RecordCameraScript, nullptr, nullptr};
  wad::WadWriter writer(17);
  wad::AddScripts(writer,
                  {wad::ScriptDesc{"tsl_Script_camera", uint32_t(world::testing_support::kSiteGameEnd)}});
  const wad::WadFile file = writer.Finish();
  const wad::ChunkPlace& chunk = file.chunks.front();
  ASSERT_TRUE(script::ScriptTableLoad(file.bytes.data() + chunk.offset + 8, chunk.size, file.bytes.data(),
                                      file.bytes.size()));
  // The table must be loaded first; after this, index 0 leads to RecordCameraScript through the
  // site set above.
  ASSERT_TRUE(script::Script_Prepare(nullptr, 0));
  ASSERT_EQ(world::StartRoom(0, true), StepStatus::Continue);
  // Cleared after the room has started, so the run counts below begin at zero whatever happened
  // earlier.
  g_script_run = ScriptRun{};

  const int32_t id = int32_t(Real(Call("camera_create")));
  CCamera* camera = Cameras().FindCamera(id);
  Call("camera_set_begin_script", {Num(id), Num(0)});
  // A known outer value: the script must see the camera's id in its place, and 5 must be back
  // after the call.
  world::EventObject() = 5;
  EXPECT_TRUE(camera->RunBeginScript());
  EXPECT_EQ(g_script_run.runs, 1);
  EXPECT_EQ(g_script_run.self, Cameras().ScriptInstance());
  EXPECT_EQ(g_script_run.other, Cameras().ScriptInstance());
  EXPECT_EQ(g_script_run.event_object, id);
  EXPECT_EQ(world::EventObject(), 5) << "restored afterwards";
  EXPECT_FALSE(camera->RunEndScript()) << "-1: no script";

  camera->view_width = 100;
  camera->border_x = 10;
  camera->speed_x = -1;
  camera->target = kMover;
  // Following would move the view to 500 + 10 - 100 = 410, so the 0 expected below shows that it
  // did not happen.
  world::CurrentRoom()->CreateInstance(500, 0, kMover);
  Call("camera_set_update_script", {Num(id), Num(0)});
  camera->Update();
  EXPECT_EQ(g_script_run.runs, 2);
  EXPECT_FLOAT_EQ(camera->view_x, 0) << "the script replaces following";
  script::Script_Free();
}

TEST_F(CameraTest, AMethodInAScriptSlotLivesAsLongAsTheCamera) {
  CCamera* camera = Cameras().CreateCamera();
  {
    RValue method;
    script::RValueInitEmptyMethod(&method);
    CCamera::SetScriptValue(camera, layer::CameraScript::Begin, method);
    // Gives up the test's own hold on the method, leaving the camera as the one that must keep it
    // alive.
    script::RValueFree(&method);
  }
  ASSERT_NE(camera->proxy, nullptr);
  // Two full collections, so a method that merely outlives a single pass would not be enough.
  script::GCCollectAll();
  script::GCCollectAll();
  const RValue& kept = camera->Script(layer::CameraScript::Begin);
  ASSERT_TRUE(script::IsKind(kept, script::ValueKind::Object));
  EXPECT_EQ(kept.pObj->m_kind, script::ObjectKind::ScriptRef);
  EXPECT_TRUE(camera->RunBeginScript()) << "an empty method runs and does nothing";
  Cameras().DestroyCamera(camera->id);
  // Nothing is compared here: the collection just has to get through after the camera and its
  // script slot are gone.
  script::GCCollectAll();
}

TEST_F(CameraTest, ColourHelpers) {
  // 0.5 * 255 = 127.5 is cut to 127, not rounded; values outside 0 to 1 are clamped.
  EXPECT_EQ(layer::AlphaToByte(0.5f), 127);
  EXPECT_EQ(layer::AlphaToByte(2.0f), 255);
  EXPECT_EQ(layer::AlphaToByte(-1.0f), 0);
  // Each byte is blended on its own: 0x0A gives 5, 0x14 gives 10, and 0x01 gives 0.5, which goes
  // to the even 0.
  EXPECT_EQ(layer::ColourLerp(0x000000, 0x0A1401, 0.5f), 0x050A00u) << "halves round to even";
  EXPECT_EQ(layer::ColourLerp(0xFF102030, 0xFF102030, 0.25f), 0x102030u) << "no top byte";
  // The given alpha replaces the top byte already there, 0xAB, and is not combined with it.
  EXPECT_EQ(layer::PackColourAlpha(0xAB123456, 0x80), 0x80123456u);
}

}  // namespace
}  // namespace layer_test
