// The instance built-ins (finding, counting, creating, copying, changing and destroying
// instances), the geometry tests on plain numbers, and the registration of the world's group.
#include <cmath>

#include "runner/script/Script.h"
#include "runner/world/Event_Dispatch.h"
#include "runner/world/Instance_Class.h"
#include "runner/world/Instance_Commands.h"
#include "runner/world/Instance_Iterator.h"
#include "runner/world/Object_Class.h"
#include "runner/world/Room_Main.h"
#include "runner/world/Room_Table.h"
#include "runner/world/World_Builtins.h"

namespace world {

namespace {

using script::RValue;
using script::VVObjectBase;

// The tag carried by a reference to an object, kept here so that instance_exists can accept such a
// reference beside an instance's own.
constexpr uint32_t kInstanceRefTagObject = script::AssetTag(script::AssetKind::Object);

// Frees the old value before writing, because the result slot may already hold something that owns
// memory. The id is stored as given, so -1 becomes an instance reference with index -1 rather than
// a plain number.
void SetInstanceIdResult(RValue& r_result, int32_t p_id) {
  script::RValueFree(&r_result);
  script::RValueInitRef(&r_result, script::kRefTagInstance, p_id);
}
// Replaces the result with a number, freeing the old value first. The bool results of the geometry
// tests pass through here too and arrive as 1.0 or 0.0.
void SetReal(RValue& r_result, double p_value) {
  script::RValueFree(&r_result);
  script::RValueInitReal(&r_result, p_value);
}

// False for null and for a self or other that is not an instance, such as a struct, so callers can
// pass either without testing it first.
bool IsLiveInstance(VVObjectBase* p_object) {
  const CInstance* instance = AsInstance(p_object);
  return instance && instance->IsLive();
}

// --- Finding and counting ------------------------------------------------------------------------

void InstanceExistsBuiltin(RValue& r_result, VVObjectBase* p_self, VVObjectBase* p_other, int,
                           RValue* p_args) {
  // The kind of the argument is looked at before any conversion: a reference is judged by its tag,
  // undefined and arrays give false, and only what remains is converted to a number.
  const RValue& target = p_args[0];
  bool exists = false;
  if (script::IsKind(target, script::ValueKind::Ref)) {
    const uint32_t tag = script::RefTag(target);
    // The tag has to match because only the index is passed on. Without the test, a reference to
    // another kind of asset with index 5 would be answered as if object 5 had been asked for.
    if (tag == script::kRefTagInstance || tag == kInstanceRefTagObject)
      exists = InstanceNumber(script::RefIndex(target)) > 0;
  } else if (!script::IsUndefined(target) && !script::IsKind(target, script::ValueKind::Array)) {
    const int32_t index = script::RValueToInt32(target);
    // -1 means the caller itself and -2 the other instance. They are answered from p_self and
    // p_other, which InstanceNumber does not receive.
    if (index == -1)
      exists = IsLiveInstance(p_self);
    else if (index == -2)
      exists = IsLiveInstance(p_other);
    else
      exists = InstanceNumber(index) > 0;
  }
  script::RValueFree(&r_result);
  script::RValueInitBool(&r_result, exists);
}

void InstanceNumberBuiltin(RValue& r_result, VVObjectBase* p_self, VVObjectBase* p_other, int,
                           RValue* p_args) {
  // Converts the argument straight away, without the kind tests of instance_exists. For -1 and -2
  // the count is 1 or 0, depending on whether that one instance is live.
  const int32_t target = script::RValueToInt32(p_args[0]);
  int32_t count = 0;
  if (target == -1)
    count = IsLiveInstance(p_self) ? 1 : 0;
  else if (target == -2)
    count = IsLiveInstance(p_other) ? 1 : 0;
  else
    count = InstanceNumber(target);
  SetReal(r_result, count);
}

// Walks the target's instances and returns the n-th live one, counting from 0. A negative n, or
// one past the last live instance, leaves found null and so gives noone.
void InstanceFind(RValue& r_result, VVObjectBase* p_self, VVObjectBase* p_other, int, RValue* p_args) {
  const int32_t target = script::RValueToInt32(p_args[0]);
  int32_t n = script::ArgumentToInt32(p_args, 1);
  const CInstance* found = nullptr;
  if (n >= 0) {
    InstanceIterator it(target, p_self, p_other, false);
    for (VVObjectBase* current = it.Current(); current; it.Advance(), current = it.Current()) {
      // Skipped before n is touched, so instances that are not live take up no position.
      if (!IsLiveInstance(current)) continue;
      // Compares first and decrements afterwards. With n = 2 the first two live instances bring it
      // to 1 and then 0, and the third one matches.
      if (n-- == 0) {
        found = AsInstance(current);
        break;
      }
    }
  }
  SetInstanceResult(r_result, found);
}

void InstanceNearestBuiltin(RValue& r_result, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  // The search returns a pointer, and SetInstanceResult turns a null one into noone, so a script
  // gets a reference either way. The furthest search below works alike.
  SetInstanceResult(r_result,
                    InstanceNearest(script::ArgumentToFloat(p_args, 0), script::ArgumentToFloat(p_args, 1),
                                    script::RValueToInt32(p_args[2])));
}

void InstanceFurthestBuiltin(RValue& r_result, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  SetInstanceResult(r_result,
                    InstanceFurthest(script::ArgumentToFloat(p_args, 0), script::ArgumentToFloat(p_args, 1),
                                     script::RValueToInt32(p_args[2])));
}

// The n-th instance of the room's active list, or noone.
void InstanceIdGet(RValue& r_result, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  // Counts nodes of the room's active list from 0 and makes no live test, so a position here need
  // not match the same n in instance_find. Each call walks from the head, so its cost grows with
  // n.
  int32_t n = script::ArgumentToInt32(p_args, 0);
  const CInstance* found = nullptr;
  if (CRoom* room = CurrentRoom(); room && n >= 0)
    for (CInstance* instance = room->active.first; instance; instance = instance->room_list_next)
      if (n-- == 0) {
        found = instance;
        break;
      }
  SetInstanceResult(r_result, found);
}

// --- Creation, change and destruction -------------------------------------------------------------

// The fifth argument's struct, when given; anything else is reported and ignored.
VVObjectBase* VariablesArgument(int p_argc, RValue* p_args) {
  // Leaving the argument out is normal and raises no report; only a fifth value of the wrong kind,
  // or an object value with a null pointer, does.
  if (p_argc < 5) return nullptr;
  const RValue& value = p_args[4];
  if (script::IsKind(value, script::ValueKind::Object) && value.pObj) return value.pObj;
  script::ReportRuntimeError("argument 5 needs to be a struct");
  return nullptr;
}

// The arguments arrive as x, y, depth, object, while the creating call takes the object first. If
// nothing was made, the result is an instance reference with index -1.
void InstanceCreateDepthBuiltin(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  const float x = script::ArgumentToFloat(p_args, 0), y = script::ArgumentToFloat(p_args, 1);
  const int32_t depth = script::ArgumentToInt32(p_args, 2);
  const int32_t object = script::RValueToInt32(p_args[3]);
  VVObjectBase* variables = VariablesArgument(p_argc, p_args);
  const CInstance* made = InstanceCreateDepth(object, x, y, depth, nullptr, variables);
  SetInstanceIdResult(r_result, made ? made->id : -1);
}

void InstanceCreateLayerBuiltin(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  const float x = script::ArgumentToFloat(p_args, 0), y = script::ArgumentToFloat(p_args, 1);
  const int32_t object = script::RValueToInt32(p_args[3]);
  VVObjectBase* variables = VariablesArgument(p_argc, p_args);
  // The layer can be given in three ways: a string goes to the overload taking text, a reference
  // gives its index, and anything else is converted to a number. The string test comes first so
  // that a name is never converted to a number.
  const CInstance* made =
      script::IsKind(p_args[2], script::ValueKind::String)
          ? InstanceCreateLayer(object, x, y, script::ArgumentToString(p_args, 2), nullptr, variables)
          : InstanceCreateLayer(object, x, y,
                                script::IsKind(p_args[2], script::ValueKind::Ref)
                                    ? script::RefIndex(p_args[2])
                                    : script::RValueToInt32(p_args[2]),
                                nullptr, variables);
  SetInstanceResult(r_result, made);
}

// Makes a second instance from the caller, under a new id, in the current room. The room is
// checked first, so without one the result is -1 and nothing is reported, whatever the caller is.
void InstanceCopy(RValue& r_result, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  const bool perform = script::ArgumentToBool(p_args, 0);
  CRoom* room = CurrentRoom();
  if (!room) {
    SetReal(r_result, -1);
    return;
  }
  CInstance* source = AsInstance(p_self);
  if (!source) {
    script::ReportRuntimeError("instance_copy : source is not an instance");
    return;
  }
  const int32_t id = NextInstanceId();
  // The constructor already enters the copy in its object's list. CopyFrom takes it out and adds
  // it again under the source's object, so it ends up listed once.
  auto* copy = new CInstance(source->x, source->y, id, source->object_index, true);
  copy->CopyFrom(*source, true);
  // CopyFrom has just overwritten the id with the source's. The new one must be back before
  // AddInstance, or the room would receive two instances with the same id.
  copy->id = id;
  // The flags were copied whole and describe the source's place on a layer. The bit is cleared
  // before the room takes the copy, as the copy has not been put on a layer by then.
  copy->flags &= ~kInstanceOnLayer;
  room->AddInstance(copy);
  // With a false argument the copy joins the room and neither event runs. Otherwise the flag is
  // set between the two events, so Pre-Create runs before this step marks Create as started.
  if (perform) {
    PerformEventSafe(copy, copy, EventKind::PreCreate, 0);
    copy->flags |= kInstanceCreateStarted;
    PerformEventSafe(copy, copy, EventKind::Create, 0);
  }
  // Uses the local id, so the copy is not read again after its events have run script code that
  // might have destroyed it.
  SetInstanceIdResult(r_result, id);
}

void InstanceChangeBuiltin(RValue&, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  InstanceChange(p_self, script::RValueToInt32(p_args[0]), script::ArgumentToBool(p_args, 1));
}

// Clean Up alone, then deleted and counted for the purge.
void DestroyQuietly(CInstance* p_instance) {
  // Clean Up runs before the deleted flag is set, so its code works on an instance not yet marked
  // by this call. The cached active list is marked stale last, once the flag has changed.
  PerformEventSafe(p_instance, p_instance, EventKind::CleanUp, 0);
  p_instance->flags |= kInstanceDeleted;
  CountDeletedInstance();
  GetInstanceListCaches().active_stale = true;
}

void InstanceDestroyBuiltin(RValue&, VVObjectBase* p_self, VVObjectBase* p_other, int p_argc,
                            RValue* p_args) {
  // Without arguments the target is the caller, and without a second argument the events run. The
  // row is registered with count -1, and p_argc decides both defaults here.
  const int32_t target = p_argc > 0 ? script::RValueToInt32(p_args[0]) : -1;
  const bool with_events = p_argc > 1 ? script::ArgumentToBool(p_args, 1) : true;
  InstanceIterator it(target, p_self, p_other, false);
  for (VVObjectBase* current = it.Current(); current; current = it.Current()) {
    // Moves on before anything happens to current, since the events below may change the lists
    // being walked. After this line the loop holds the instance only through its own pointer.
    it.Advance();
    CInstance* instance = AsInstance(current);
    if (!instance || RefuseManagedDestroy(instance)) continue;
    // An instance already deleted is passed over, so destroying it twice runs its events and
    // counts it only once. Deactivated instances are left alone as well.
    if (instance->flags & (kInstanceDeleted | kInstanceDeactivated)) continue;
    // A managed instance may have to be queued instead of destroyed on the spot; with_events
    // travels with it so that the later destruction can follow the same choice.
    if (ManagedDestroyQueues(*instance))
      QueueManagedDestroy(instance, with_events);
    else if (with_events)
      DestroyWithEvents(instance);
    else
      DestroyQuietly(instance);
  }
}

// --- Geometry tests -------------------------------------------------------------------------------

double Arg(RValue* p_args, int32_t p_index) {
  return script::ArgumentToReal(p_args, p_index);
}

// Writes the point as corner 1 + t * e + s * f, where e runs to corner 2 and f to corner 3. For
// corners (0,0), (10,0), (0,10) and point (2,3), d is 10000, s is 0.3 and t is 0.2, so it is
// inside. The two edges that meet at corner 1 count as inside; the edge from corner 2 to corner 3,
// where s + t is 1, does not.
bool PointInTriangle(double p_px, double p_py, double p_x1, double p_y1, double p_x2, double p_y2,
                     double p_x3, double p_y3) {
  const double ex = p_x2 - p_x1, ey = p_y2 - p_y1, fx = p_x3 - p_x1, fy = p_y3 - p_y1;
  const double gx = p_px - p_x1, gy = p_py - p_y1;
  const double ee = ex * ex + ey * ey, ff = fx * fx + fy * fy, ef = ex * fx + ey * fy;
  const double ge = gx * ex + gy * ey, gf = gx * fx + gy * fy;
  const double d = ee * ff - ef * ef;
  // d is zero when the corners lie on one line or coincide. Such a triangle contains nothing, and
  // returning here avoids the division by zero.
  if (d == 0) return false;
  const double s = (ee * gf - ge * ef) / d;
  const double t = (ge * ff - gf * ef) / d;
  return s >= 0 && t >= 0 && s + t < 1;
}

// The edges count as inside. The corners are used in the order given, low values first: with x1
// greater than x2 no point can pass.
void PointInRectangle(RValue& r_result, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  const double px = Arg(p_args, 0), py = Arg(p_args, 1);
  SetReal(r_result,
          Arg(p_args, 2) <= px && px <= Arg(p_args, 4) && Arg(p_args, 3) <= py && py <= Arg(p_args, 5));
}

void PointInCircle(RValue& r_result, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  const double dx = Arg(p_args, 0) - Arg(p_args, 2), dy = Arg(p_args, 1) - Arg(p_args, 3);
  // A point exactly on the rim counts as inside. With radius 0 only the centre itself passes.
  SetReal(r_result, std::sqrt(dx * dx + dy * dy) <= Arg(p_args, 4));
}

void PointInTriangleBuiltin(RValue& r_result, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  SetReal(r_result, PointInTriangle(Arg(p_args, 0), Arg(p_args, 1), Arg(p_args, 2), Arg(p_args, 3),
                                    Arg(p_args, 4), Arg(p_args, 5), Arg(p_args, 6), Arg(p_args, 7)));
}

// A box with left <= right and top <= bottom; Contains relies on that order, and NormalisedRect
// provides it. Points on an edge are inside.
struct Rect {
  double left, top, right, bottom;
  [[nodiscard]] bool Contains(double p_x, double p_y) const {
    return left <= p_x && p_x <= right && top <= p_y && p_y <= bottom;
  }
};

// Reads four arguments from p_first on and sorts each axis, so a script may name any two opposite
// corners: (10, 8, 2, 3) becomes left 2, top 3, right 10, bottom 8.
Rect NormalisedRect(RValue* p_args, int32_t p_first) {
  const double x1 = Arg(p_args, p_first), y1 = Arg(p_args, p_first + 1);
  const double x2 = Arg(p_args, p_first + 2), y2 = Arg(p_args, p_first + 3);
  return {std::fmin(x1, x2), std::fmin(y1, y2), std::fmax(x1, x2), std::fmax(y1, y2)};
}

// Counts from 0 to 4 how many corners of p_rect lie in p_in. Four means wholly inside, since both
// boxes are axis-aligned.
int32_t CornersInside(const Rect& p_rect, const Rect& p_in) {
  return int32_t(p_in.Contains(p_rect.left, p_rect.top)) + int32_t(p_in.Contains(p_rect.right, p_rect.top)) +
         int32_t(p_in.Contains(p_rect.left, p_rect.bottom)) +
         int32_t(p_in.Contains(p_rect.right, p_rect.bottom));
}

// Gives 1 when the source lies wholly in the destination, 2 for any other overlap and 0 when they
// are apart. A destination wholly inside the source is a 2, found by the second corner count.
// Shared edges count as overlap.
void RectangleInRectangle(RValue& r_result, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  const Rect source = NormalisedRect(p_args, 0), destination = NormalisedRect(p_args, 4);
  int32_t result = 0;
  if (CornersInside(source, destination) == 4) {
    result = 1;
  } else if (CornersInside(source, destination) > 0 || CornersInside(destination, source) > 0) {
    result = 2;
  } else {
    // Rectangles crossing like a plus sign: an edge crossing lies in both.
    const double crossings[8][2] = {{destination.left, source.top},    {destination.right, source.top},
                                    {destination.left, source.bottom}, {destination.right, source.bottom},
                                    {source.left, destination.top},    {source.right, destination.top},
                                    {source.left, destination.bottom}, {source.right, destination.bottom}};
    // Source (0,4)-(10,6) and destination (4,0)-(6,10) have no corner inside each other, but the
    // crossing (4,4) lies in both, so the result becomes 2.
    for (const auto& point : crossings)
      if (source.Contains(point[0], point[1]) && destination.Contains(point[0], point[1])) result = 2;
  }
  SetReal(r_result, result);
}

// Gives 0 when apart, 1 when the whole rectangle is in the circle and 2 otherwise. The rim counts
// as inside.
void RectangleInCircle(RValue& r_result, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  const double x1 = Arg(p_args, 0), y1 = Arg(p_args, 1), x2 = Arg(p_args, 2), y2 = Arg(p_args, 3);
  const double cx = Arg(p_args, 4), cy = Arg(p_args, 5), r = Arg(p_args, 6);
  auto within = [&](double p_x, double p_y) { return std::hypot(p_x - cx, p_y - cy) <= r; };
  // Clamps the centre into the rectangle to get its nearest point, which needs x1 <= x2 and y1 <=
  // y2. For (0,0)-(10,10) and centre (13,14) that is (10,10), at distance 5, so radius 5 just
  // touches.
  const double nx = std::fmin(std::fmax(cx, x1), x2), ny = std::fmin(std::fmax(cy, y1), y2);
  int32_t result = 2;
  // If the nearest point is out of reach, every other point of the rectangle is too. If all four
  // corners are within, so is the rest, because a circle is convex.
  if (!within(nx, ny))
    result = 0;
  else if (within(x1, y1) && within(x2, y1) && within(x1, y2) && within(x2, y2))
    result = 1;
  SetReal(r_result, result);
}

// Gives 1 when all four corners of the rectangle are in the triangle, 2 when they overlap
// otherwise and 0 when they are apart. Corners are counted first, and the separating-axis test
// runs only when none is inside.
void RectangleInTriangle(RValue& r_result, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  const Rect rect = NormalisedRect(p_args, 0);
  const double tx[3] = {Arg(p_args, 4), Arg(p_args, 6), Arg(p_args, 8)};
  const double ty[3] = {Arg(p_args, 5), Arg(p_args, 7), Arg(p_args, 9)};
  const double cx[4] = {rect.left, rect.right, rect.right, rect.left};
  const double cy[4] = {rect.top, rect.top, rect.bottom, rect.bottom};
  int32_t inside = 0;
  for (int32_t i = 0; i < 4; ++i)
    inside += PointInTriangle(cx[i], cy[i], tx[0], ty[0], tx[1], ty[1], tx[2], ty[2]);
  int32_t result = inside == 4 ? 1 : inside > 0 ? 2 : 0;
  // No corner inside does not yet mean apart: the triangle may lie within the rectangle, or a tip
  // may poke through one side.
  if (inside == 0) {
    // The first two axes are the rectangle's own; the loop fills the other three with the normals
    // of the triangle's edges.
    float axes[5][2] = {{0, 1}, {1, 0}};
    for (int32_t e = 0; e < 3; ++e) {
      // Edge (dx, dy) gives the normal (-dy, dx). Its length is not divided out, because it scales
      // both shapes' projections alike and leaves their comparison unchanged.
      axes[2 + e][0] = -float(ty[(e + 1) % 3] - ty[e]);
      axes[2 + e][1] = float(tx[(e + 1) % 3] - tx[e]);
    }
    bool apart = false;
    for (const auto& axis : axes) {
      // Starting from the infinities lets the first projected corner set both ends of each
      // interval.
      float tri_min = INFINITY, tri_max = -INFINITY, rect_min = INFINITY, rect_max = -INFINITY;
      for (int32_t i = 0; i < 3; ++i) {
        const float d = float(tx[i]) * axis[0] + float(ty[i]) * axis[1];
        tri_min = std::fmin(tri_min, d);
        tri_max = std::fmax(tri_max, d);
      }
      for (int32_t i = 0; i < 4; ++i) {
        const float d = float(cx[i]) * axis[0] + float(cy[i]) * axis[1];
        rect_min = std::fmin(rect_min, d);
        rect_max = std::fmax(rect_max, d);
      }
      // Intervals that merely touch count as apart here. Two equal triangle corners give the axis
      // (0,0), on which every projection is 0, so such a triangle is apart from any rectangle.
      if (tri_min >= rect_max || rect_min >= tri_max) apart = true;
    }
    result = apart ? 0 : 2;
  }
  SetReal(r_result, result);
}

// The group's fixed order. Names without an implementation here are skipped (the runner's ledger
// of unbuilt built-ins lists them).
constexpr const char* kGameGroupOrder[] = {
    "move_random",
    "place_free",
    "place_empty",
    "place_meeting",
    "place_snapped",
    "move_snap",
    "move_towards_point",
    "move_contact_solid",
    "move_contact_all",
    "move_outside_solid",
    "move_outside_all",
    "move_and_collide",
    "move_bounce_solid",
    "move_bounce_all",
    "move_wrap",
    "motion_set",
    "motion_add",
    "distance_to_point",
    "distance_to_object",
    "path_start",
    "path_end",
    "mp_linear_step",
    "mp_linear_path",
    "mp_linear_step_object",
    "mp_linear_path_object",
    "mp_potential_settings",
    "mp_potential_step",
    "mp_potential_path",
    "mp_potential_step_object",
    "mp_potential_path_object",
    "mp_grid_create",
    "mp_grid_destroy",
    "mp_grid_clear_all",
    "mp_grid_clear_cell",
    "mp_grid_clear_rectangle",
    "mp_grid_add_cell",
    "mp_grid_get_cell",
    "mp_grid_add_rectangle",
    "mp_grid_add_instances",
    "mp_grid_path",
    "mp_grid_draw",
    "mp_grid_to_ds_grid",
    "collision_point",
    "collision_point_list",
    "collision_rectangle",
    "collision_rectangle_list",
    "collision_circle",
    "collision_circle_list",
    "collision_ellipse",
    "collision_ellipse_list",
    "collision_line",
    "collision_line_list",
    "instance_find",
    "instance_exists",
    "instance_number",
    "instance_position",
    "instance_position_list",
    "instance_nearest",
    "instance_furthest",
    "instance_place",
    "instance_place_list",
    "instance_create_depth",
    "instance_create_layer",
    "instance_copy",
    "instance_change",
    "instance_destroy",
    "position_empty",
    "position_meeting",
    "position_destroy",
    "position_change",
    "instance_id_get",
    "instance_deactivate_all",
    "instance_deactivate_object",
    "instance_deactivate_region",
    "instance_activate_all",
    "instance_activate_object",
    "instance_activate_region",
    "room_goto",
    "room_goto_previous",
    "room_goto_next",
    "room_previous",
    "room_next",
    "room_restart",
    "game_end",
    "game_restart",
    "game_load",
    "game_save",
    "game_save_buffer",
    "game_load_buffer",
    "game_change",
    "sleep",
    "scheduler_resolution_set",
    "scheduler_resolution_get",
    "point_in_rectangle",
    "point_in_triangle",
    "point_in_circle",
    "rectangle_in_rectangle",
    "rectangle_in_triangle",
    "rectangle_in_circle",
};

// Searches the six tables in turn and returns the first row with that name, or null. The pointer
// leads into the table itself, so a table's rows must outlive the call.
const WorldBuiltinRow* FindRow(const char* p_name) {
  for (std::span<const WorldBuiltinRow> rows :
       {CollisionBuiltins(), InstanceBuiltins(), MotionBuiltins(), ActivationBuiltins(), RoomBuiltins(),
        MotionPlanningBuiltins()})
    for (const WorldBuiltinRow& row : rows)
      if (std::string_view(row.name) == p_name) return &row;
  return nullptr;
}

}  // namespace

// Null becomes noone, so searches can hand over their result without a test.
void SetInstanceResult(RValue& r_result, const CInstance* p_instance) {
  SetInstanceIdResult(r_result, p_instance ? p_instance->id : script::kTargetNone);
}

// Each row holds the script name, the argument count and the function. The array is static because
// the span and the pointers FindRow gives out refer to it after the return. A new row also needs
// its name in kGameGroupOrder, or RegisterGameFunctions will not reach it.
std::span<const WorldBuiltinRow> InstanceBuiltins() {
  static constexpr WorldBuiltinRow kRows[] = {
      {"instance_find", 2, InstanceFind},
      {"instance_exists", 1, InstanceExistsBuiltin},
      {"instance_number", 1, InstanceNumberBuiltin},
      {"instance_nearest", 3, InstanceNearestBuiltin},
      {"instance_furthest", 3, InstanceFurthestBuiltin},
      {"instance_create_depth", 4, InstanceCreateDepthBuiltin},
      {"instance_create_layer", 4, InstanceCreateLayerBuiltin},
      {"instance_copy", 1, InstanceCopy},
      {"instance_change", 2, InstanceChangeBuiltin},
      {"instance_destroy", -1, InstanceDestroyBuiltin},
      {"instance_id_get", 1, InstanceIdGet},
      {"point_in_rectangle", 6, PointInRectangle},
      {"point_in_triangle", 8, PointInTriangleBuiltin},
      {"point_in_circle", 5, PointInCircle},
      {"rectangle_in_rectangle", 8, RectangleInRectangle},
      {"rectangle_in_triangle", 10, RectangleInTriangle},
      {"rectangle_in_circle", 7, RectangleInCircle},
  };
  return kRows;
}

// Returns every name in the order, including those for which FindRow has no row.
std::span<const char* const> GameGroupNames() {
  return kGameGroupOrder;
}

// Registers in the order of the name list, not of the tables, so rearranging rows within a table
// does not change the registration order.
void RegisterGameFunctions() {
  for (const char* name : kGameGroupOrder)
    if (const WorldBuiltinRow* row = FindRow(name))
      script::RegisterBuiltinFunction(row->name, row->function, row->argument_count);
}

}  // namespace world
