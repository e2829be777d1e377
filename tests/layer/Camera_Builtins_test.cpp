/*
 * Calls the camera and view built-ins by name, as a script would, and compares their results with
 * the objects behind them. Num, Str and Numbers wrap the arguments, Real unwraps a numeric result,
 * and Raised returns the error text of the calls made inside it, or an empty string if there was
 * none. Ids returned by the built-ins are looked up in the shared table behind Cameras(), so a
 * test can set a value through a script call and read it from the camera itself. The view
 * built-ins work on the fixture's room, which has to be the current room for that.
 */
#include <string>

#include "runner/world/World_Host.h"
#include "tests/layer/Camera_Fixture.h"

namespace layer_test {
namespace {

using layer::CCamera;
using script::RValue;

class CameraBuiltinsTest : public CameraTest {
 protected:
  // The built-in returns the new id as a script number, so it is converted back to the integer
  // that the camera table is searched with.
  int32_t Create() { return int32_t(Real(Call("camera_create"))); }
};

TEST_F(CameraBuiltinsTest, ArgumentCountsAndBadCamerasAreRefusedAsTheTableSays) {
  const int32_t slots = Cameras().SlotCount();
  // Ids are handed out one after another, so a camera made here tells which id would come next. If
  // the refused call below created one after all, it would be found under that id. The id before
  // it, next - 1, names an existing camera.
  const int32_t next = Cameras().CreateCamera()->id + 1;
  // The inner check runs inside the call to Raised, so both the result of -1 and the message are
  // tested for the same call.
  EXPECT_EQ(Raised([&] { EXPECT_EQ(Real(Call("camera_create", {Num(1)})), -1); }),
            "camera_create() - doesn't take any arguments");
  EXPECT_EQ(Cameras().FindCamera(next), nullptr) << "nothing was created";
  EXPECT_EQ(Raised([&] {
              Call("camera_create_view", {Num(0), Num(0), Num(10)});
            }),
            "camera_create_view() - must have at least 4 arguments");
  EXPECT_EQ(Raised([&] { Call("camera_apply", {}); }), "camera_apply() - wrong number of arguments");
  EXPECT_EQ(Raised([&] {
              Call("camera_set_view_pos", {Num(next - 1), Num(1)});
            }),
            "camera_set_view_pos() - wrong number of arguments");
  // An id that names no camera: the default result and no message.
  for (const char* getter : {"camera_get_view_x", "camera_get_view_angle", "camera_get_view_target",
                             "camera_get_view_mat", "camera_get_begin_script"}) {
    EXPECT_EQ(Raised([&] { EXPECT_EQ(Real(Call(getter, {Num(999)})), -1) << getter; }), "") << getter;
  }
  // A setter given an unknown id does nothing and stays silent, in contrast to a wrong argument
  // count, which raises a message.
  EXPECT_EQ(Raised([&] { Call("camera_set_view_pos", {Num(999), Num(1), Num(2)}); }), "");
  EXPECT_GE(Cameras().SlotCount(), slots);
}

TEST_F(CameraBuiltinsTest, CreateViewTakesItsOptionalArgumentsInOrder) {
  // With just the four required arguments the camera has no target, speeds of -1 and no border.
  // The projection is already built at this point: its first element is 2 divided by the width of
  // 300.
  const int32_t plain = int32_t(Real(Call("camera_create_view", {Num(10), Num(20), Num(300), Num(200)})));
  const CCamera* made = Cameras().FindCamera(plain);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->target, -1);
  EXPECT_FLOAT_EQ(made->speed_x, -1);
  EXPECT_FLOAT_EQ(made->speed_y, -1);
  EXPECT_FLOAT_EQ(made->border_x, 0);
  EXPECT_TRUE(made->IsOrthographic());
  EXPECT_FLOAT_EQ(made->GetProjMatrix().m[0], 2.0f / 300);

  // Each value differs from the others, so a swapped pair would show. After position and size come
  // the angle 45, the target 7, the speeds 5 and 6 and the borders 8 and 9.
  const int32_t full = int32_t(Real(Call("camera_create_view", {Num(1), Num(2), Num(3), Num(4), Num(45),
                                                                Num(7), Num(5), Num(6), Num(8), Num(9)})));
  EXPECT_EQ(Real(Call("camera_get_view_angle", {Num(full)})), 45);
  EXPECT_EQ(Cameras().FindCamera(full)->target, 7);
  EXPECT_EQ(Real(Call("camera_get_view_speed_x", {Num(full)})), 5);
  EXPECT_EQ(Real(Call("camera_get_view_speed_y", {Num(full)})), 6);
  EXPECT_EQ(Real(Call("camera_get_view_border_x", {Num(full)})), 8);
  EXPECT_EQ(Real(Call("camera_get_view_border_y", {Num(full)})), 9);

  // Created plainly: no target, speeds 0.
  const int32_t bare = Create();
  EXPECT_EQ(Real(Call("camera_get_view_target", {Num(bare)})), -1);
  // The speed default depends on how the camera was made: 0 here, but -1 from camera_create_view.
  EXPECT_EQ(Real(Call("camera_get_view_speed_x", {Num(bare)})), 0);
}

TEST_F(CameraBuiltinsTest, PositionChangesRebuildTheMatricesBeforeTheyAreRead) {
  const int32_t moved = Create();
  Call("camera_set_view_size", {Num(moved), Num(64), Num(32)});
  Call("camera_set_view_pos", {Num(moved), Num(100), Num(50)});
  EXPECT_TRUE(Cameras().FindCamera(moved)->HasAutoView());
  // Nothing rebuilds the matrices explicitly between the setters and this call, so matching values
  // show that they are up to date when a script reads them.
  const RValue& view = Call("camera_get_view_mat", {Num(moved)});
  // A separate camera with the same position and size, rebuilt by hand, supplies the expected
  // elements.
  CCamera expected;
  expected.view_x = 100;
  expected.view_y = 50;
  expected.view_width = 64;
  expected.view_height = 32;
  expected.Rebuild();
  ASSERT_EQ(script::ArrayLength(view), 16);
  for (int32_t i = 0; i < 16; ++i)
    EXPECT_FLOAT_EQ(float(view.pArray->m_elements[i].val), expected.GetViewMatrix().m[size_t(i)]);
  const RValue& projection = Call("camera_get_proj_mat", {Num(moved)});
  // The script's copy has the sign of the y scale changed, while the camera keeps its own matrix
  // as it was: -2/32 in the array against 2/32 in the object.
  EXPECT_FLOAT_EQ(float(projection.pArray->m_elements[5].val), -2.0f / 32)
      << "y turned over, as drawing gets it";
  EXPECT_FLOAT_EQ(Cameras().FindCamera(moved)->GetProjMatrix().m[5], 2.0f / 32);

  Call("camera_set_view_angle", {Num(moved), Num(90)});
  // Setting the angle keeps the view automatic, as setting the position did.
  EXPECT_TRUE(Cameras().FindCamera(moved)->HasAutoView());
  Call("camera_set_view_speed", {Num(moved), Num(3), Num(4)});
  Call("camera_set_view_border", {Num(moved), Num(5), Num(6)});
  EXPECT_EQ(Real(Call("camera_get_view_border_y", {Num(moved)})), 6);
}

TEST_F(CameraBuiltinsTest, MatricesComeFromArraysOfSixteen) {
  const int32_t camera = Create();
  // The matrix scales x and y by 2 and has its translation, 5 and 6, in elements 12 and 13. The
  // inverse must therefore begin with 0.5.
  const RValue scaled = Numbers({2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 5, 6, 0, 1});
  Call("camera_set_view_mat", {Num(camera), scaled});
  EXPECT_FLOAT_EQ(Cameras().FindCamera(camera)->GetViewMatrix().m[12], 5);
  EXPECT_FLOAT_EQ(Cameras().FindCamera(camera)->Matrix(layer::CameraMatrix::InverseView).m[0], 0.5f);
  Call("camera_set_proj_mat", {Num(camera), scaled});
  // View and projection are now the same matrix, so the first element of their product is 2 * 2.
  // This also shows that setting either one updates the combined matrix.
  EXPECT_FLOAT_EQ(Cameras().FindCamera(camera)->GetViewProjMatrix().m[0], 4);
  // Two mistakes are told apart: a value that is no array at all, and an array with the wrong
  // number of entries.
  EXPECT_EQ(Raised([&] {
              Call("camera_set_view_mat", {Num(camera), Num(1)});
            }),
            "camera_set_view_mat() - array invalid (has it been created properly?)");
  EXPECT_EQ(Raised([&] {
              Call("camera_set_proj_mat", {Num(camera), Numbers({1, 2, 3})});
            }),
            "camera_set_proj_mat() - must be 16 entries in array");
}

TEST_F(CameraBuiltinsTest, CopyTransformsNeedsTwoDifferentCameras) {
  const int32_t source =
      int32_t(Real(Call("camera_create_view", {Num(10), Num(20), Num(300), Num(200), Num(15)})));
  const int32_t destination = Create();
  // The target is set before the copy; otherwise the check at the end could not tell a target left
  // alone from one that was overwritten.
  Call("camera_set_view_target", {Num(destination), Num(4)});
  Call("camera_copy_transforms", {Num(destination), Num(source)});
  const CCamera* copy = Cameras().FindCamera(destination);
  EXPECT_FLOAT_EQ(copy->view_width, 300);
  EXPECT_FLOAT_EQ(copy->angle, 15);
  EXPECT_EQ(copy->GetViewMatrix(), Cameras().FindCamera(source)->GetViewMatrix());
  EXPECT_EQ(copy->target, 4) << "the target stays";
  // The first two rows each have one id that names no camera. The last uses an existing camera for
  // both, so sameness is the sole reason for its refusal.
  const struct {
    int32_t to, from;
    const char* error;
  } refused[] = {
      {999, source, "camera_copy_transforms() - camera to copy to doesn't exist"},
      {destination, 999, "camera_copy_transforms() - camera to copy from doesn't exist"},
      {source, source, "camera_copy_transforms() - source and destination cameras are the same"},
  };
  for (const auto& c : refused)
    EXPECT_EQ(Raised([&] { Call("camera_copy_transforms", {Num(c.to), Num(c.from)}); }), c.error);
}

TEST_F(CameraBuiltinsTest, ActiveAndDefaultCameras) {
  const int32_t camera = Create();
  // Creating a camera does not make it the active one, and -1 stands for none.
  EXPECT_EQ(Real(Call("camera_get_active")), -1);
  Cameras().SetActiveCamera(camera);
  EXPECT_EQ(Real(Call("camera_get_active")), camera);
  Call("camera_destroy", {Num(camera)});
  EXPECT_EQ(Real(Call("camera_get_active")), -1) << "destroying the active camera leaves none";

  const double before = Real(Call("camera_get_default"));
  Call("camera_set_default", {Num(777)});
  // Comparing with the id read beforehand avoids assuming which camera is the default at the
  // start.
  EXPECT_EQ(Real(Call("camera_get_default")), before) << "an unknown id changes nothing";
  const int32_t other = Create();
  Call("camera_set_default", {Num(other)});
  EXPECT_EQ(Real(Call("camera_get_default")), other);
}

TEST_F(CameraBuiltinsTest, ScriptSlotsTakeOnlyScriptReferences) {
  const int32_t camera = Create();
  // A plain number is accepted as a script index and reads back as 12.
  Call("camera_set_update_script", {Num(camera), Num(12)});
  EXPECT_EQ(Real(Call("camera_get_update_script", {Num(camera)})), 12);
  EXPECT_EQ(Raised([&] {
              Call("camera_set_begin_script", {Num(camera), Str("nope")});
            }),
            "camera_set_begin_script :: invalid script reference");
  // The refused string leaves the slot at -1, the value for no script, so the check comes before
  // any script has been stored there.
  EXPECT_EQ(Real(Call("camera_get_begin_script", {Num(camera)})), -1) << "the slot keeps its value";
  RValue script_ref;
  script::RValueInitRef(&script_ref, script::kRefTagScript, 2);
  Call("camera_set_end_script", {Num(camera), script_ref});
  // A script given as a reference comes back as a reference with the same index, and is not
  // reduced to a number.
  const RValue& end = Call("camera_get_end_script", {Num(camera)});
  EXPECT_TRUE(script::IsKind(end, script::ValueKind::Ref));
  EXPECT_EQ(script::RefIndex(end), 2);
}

TEST_F(CameraBuiltinsTest, TheTargetComesBackAsAnInstanceReference) {
  const int32_t camera = Create();
  Call("camera_set_view_target", {Num(camera), Num(3)});
  const RValue& target = Call("camera_get_view_target", {Num(camera)});
  // The target went in as the plain number 3, but the getter adds the instance tag, so a script
  // gets a typed reference back.
  ASSERT_TRUE(script::IsKind(target, script::ValueKind::Ref));
  EXPECT_EQ(script::RefTag(target), script::kRefTagInstance);
  EXPECT_EQ(script::RefIndex(target), 3);
}

TEST_F(CameraBuiltinsTest, ViewBuiltinsReadAndWriteTheRoomsViews) {
  // The two views get different values, so the reads below show which view an index ended up at:
  // 55 for view 5, and 11 for the fallback to view 0.
  m_room.views[0].port_x = 11;
  m_room.views[5].port_x = 55;
  EXPECT_EQ(Real(Call("view_get_xport", {Num(5)})), 55);
  EXPECT_EQ(Real(Call("view_get_xport", {Num(9)})), 11) << "other indices read view 0";
  EXPECT_EQ(Real(Call("view_get_xport", {Num(-1)})), 11);
  Call("view_set_visible", {Num(2), Num(0.5)});
  EXPECT_FALSE(m_room.views[2].visible) << "0.5 rounds to 0";
  Call("view_set_visible", {Num(2), Num(0.6)});
  EXPECT_TRUE(m_room.views[2].visible);
  // A half goes to the nearest even number, so 2.5 becomes 2 where rounding half up would give 3.
  // The 0.5 above becomes 0 by the same rule.
  Call("view_set_wport", {Num(3), Num(2.5)});
  EXPECT_EQ(m_room.views[3].port_width, 2) << "ties to even";
  Call("view_set_camera", {Num(1), Num(4)});
  EXPECT_EQ(Real(Call("view_get_camera", {Num(1)})), 4);
  Call("view_set_surface_id", {Num(1), Num(6)});
  const RValue& surface = Call("view_get_surface_id", {Num(1)});
  ASSERT_TRUE(script::IsKind(surface, script::ValueKind::Ref));
  EXPECT_EQ(script::RefIndex(surface), 6);

  world::SetCurrentRoom(nullptr);
  // Without a current room the default depends on the getter: 0 for the camera but -1 for the port
  // height.
  EXPECT_EQ(Real(Call("view_get_camera", {Num(0)})), 0);
  EXPECT_EQ(Real(Call("view_get_hport", {Num(0)})), -1);
  Call("view_set_xport", {Num(0), Num(99)});
  // The room is made current again before the check, which then shows that the 99 written in
  // between was dropped and not stored for later.
  world::SetCurrentRoom(&m_room);
  EXPECT_EQ(m_room.views[0].port_x, 11) << "nothing is stored without a room";
}

}  // namespace
}  // namespace layer_test
