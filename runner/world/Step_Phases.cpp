/*
 * Walks the instances of the objects listed for an event, decides which of them are due and
 * dispatches to those. A phase first takes a stamp that bars instances made by its own handlers;
 * the room and view phase takes a fresh one for each of its passes. The step and broadcast phases
 * pass one EventRun along the whole walk, while the others test or count for each instance and
 * dispatch singly. View shapes are worked out before the view handlers run and shared by both view
 * passes.
 */
#include "runner/world/Step_Phases.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "runner/sequence/Sequence.h"
#include "runner/sprite/Sprite.h"
#include "runner/world/Event_Dispatch.h"
#include "runner/world/Event_Run.h"
#include "runner/world/Event_Walk.h"
#include "runner/world/Instance_Class.h"
#include "runner/world/Object_Class.h"
#include "runner/world/Object_Lists.h"
#include "runner/world/Room_Flow.h"
#include "runner/world/Room_Main.h"
#include "runner/world/World_Services.h"

namespace world {

namespace {

// Takes the step stamp and raises it.
int64_t TakeStamp() {
  return TakeEventPhaseStamp();
}

// Either flag is enough. The view tests and the room boundary test skip such instances; the
// outside-room test does not.
bool OnInterfaceLayer(const CInstance* p_instance) {
  return (p_instance->flags & (kInstanceOnNonRoomLayer | kInstanceOnGuiLayer)) != 0;
}

template <typename Visit>
void ForEachListed(EventKind p_type, int32_t p_subtype, int64_t p_stamp, Visit&& p_visit) {
  ForEachListedInstance(p_type, p_subtype, p_stamp, p_visit);
}

bool HasSpriteOrMask(const CInstance* p_instance) {
  return sprite::SpriteExists(p_instance->sprite_index) || sprite::SpriteExists(p_instance->mask_index);
}

struct Box {
  float left, top, right, bottom;
};

// The instance's box, brought up to date first; for an instance without sprite or mask, its point.
Box ShapeOf(CInstance* p_instance, bool* out_has_shape) {
  *out_has_shape = HasSpriteOrMask(p_instance);
  if (!*out_has_shape) return {p_instance->x, p_instance->y, p_instance->x, p_instance->y};
  p_instance->RefreshBoundingBox(true);
  return {p_instance->bbox_left, p_instance->bbox_top, p_instance->bbox_right, p_instance->bbox_bottom};
}

// A view's shape: its bounds, and with a camera the four corners of the (possibly turned) view
// rectangle, which make the view oriented. Without a camera the bounds are 0, 0, 0, 0.
struct ViewShape {
  // With these zeros and no camera, OffBounds holds for any box that does not touch the point (0,
  // 0): a box with left 100 is off because 100 > 0.
  Box bounds{0, 0, 0, 0};
  bool oriented = false;
  float corner[4][2] = {};
  float edge[4][2] = {};

  // s_k(q): 0 or more on the outer side of edge k.
  [[nodiscard]] float Side(int p_edge, float p_x, float p_y) const {
    // This is a cross product of the edge with the vector from its first corner to the point, so
    // its sign depends on the order of the corners. Reordering them can turn inside into outside.
    return (p_y - corner[p_edge][1]) * edge[p_edge][0] - (p_x - corner[p_edge][0]) * edge[p_edge][1];
  }
  // The comparisons are strict, so a box that just touches the bounds is not off them.
  [[nodiscard]] bool OffBounds(const Box& p_box) const {
    return p_box.right < bounds.left || p_box.left > bounds.right || p_box.bottom < bounds.top ||
           p_box.top > bounds.bottom;
  }
  // Some edge has the whole box on its outer side.
  [[nodiscard]] bool WhollyOutside(const Box& p_box) const {
    const float points[4][2] = {{p_box.left, p_box.top},
                                {p_box.right, p_box.top},
                                {p_box.right, p_box.bottom},
                                {p_box.left, p_box.bottom}};
    // One edge must have all four points on its outer side; points outside different edges do not
    // count together. This tries the directions of the view's edges and OffBounds tries the room's
    // axes, so a turned view needs both. A point exactly on the edge counts as out.
    for (int k = 0; k < 4; ++k) {
      bool all_out = true;
      for (const auto& point : points) all_out = all_out && Side(k, point[0], point[1]) >= 0;
      if (all_out) return true;
    }
    return false;
  }
  // Every corner of the box is on the inner side of every edge.
  [[nodiscard]] bool WhollyInside(const Box& p_box) const {
    const float points[4][2] = {{p_box.left, p_box.top},
                                {p_box.right, p_box.top},
                                {p_box.right, p_box.bottom},
                                {p_box.left, p_box.bottom}};
    // A point on an edge gives 0 and still counts as inside, so a box that touches the border from
    // within does not cross it.
    for (int k = 0; k < 4; ++k)
      for (const auto& point : points)
        if (Side(k, point[0], point[1]) > 0) return false;
    return true;
  }
};

// The view's shape through its camera's inverse view-projection: with a, b and c its rows 0, 1
// and 3 (x and y), the corners c + b - a, c + b + a, c + a - b, c - a - b.
ViewShape ShapeOfView(const RoomView& p_view) {
  ViewShape shape;
  float inverse[16];
  // On failure the default shape goes back, with oriented still false, so callers test the zero
  // bounds alone.
  if (!ViewCameras().ViewInverse(p_view.camera_id, inverse)) return shape;
  const float a[2] = {inverse[0], inverse[1]};
  const float b[2] = {inverse[4], inverse[5]};
  const float c[2] = {inverse[12], inverse[13]};
  // With a = (50, 0), b = (0, 50) and c = (50, 50) the corners are (0, 100), (100, 100), (100, 0),
  // (0, 0). Edge 0 is then (100, 0), and Side gives -5000 for the centre and 1000 for (50, 110).
  const float signs[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};  // of a and b
  for (int k = 0; k < 4; ++k)
    for (int axis = 0; axis < 2; ++axis)
      shape.corner[k][axis] = c[axis] + signs[k][0] * a[axis] + signs[k][1] * b[axis];
  // Starting from a corner rather than from 0 keeps the origin out of the bounds of a view that
  // lies away from it.
  float low[2] = {shape.corner[0][0], shape.corner[0][1]};
  float high[2] = {low[0], low[1]};
  for (int k = 0; k < 4; ++k) {
    for (int axis = 0; axis < 2; ++axis) {
      shape.edge[k][axis] = shape.corner[(k + 1) % 4][axis] - shape.corner[k][axis];
      low[axis] = std::min(low[axis], shape.corner[k][axis]);
      high[axis] = std::max(high[axis], shape.corner[k][axis]);
    }
  }
  // Truncation goes towards zero: 10.7 becomes 10 and -10.7 becomes -10. The corners and edges
  // keep their fractions.
  shape.bounds = {std::trunc(low[0]), std::trunc(low[1]), std::trunc(high[0]), std::trunc(high[1])};
  shape.oriented = true;
  return shape;
}

// The shapes are taken before any handler here runs, so a camera moved by one does not change the
// tests of this call.
void OutsideViewEvents(CRoom& p_room) {
  if (!p_room.views_enabled) return;
  ViewShape shapes[kRoomViewCount];
  for (int32_t view = 0; view < kRoomViewCount; ++view)
    if (p_room.views[view].visible) shapes[view] = ShapeOfView(p_room.views[view]);
  int64_t stamp = TakeStamp();
  for (int32_t view = 0; view < kRoomViewCount; ++view) {
    if (!p_room.views[view].visible) continue;
    const ViewShape& shape = shapes[view];
    ForEachListed(EventKind::Other, kOtherOutsideView + view, stamp, [&](CInstance* p_instance) {
      if (OnInterfaceLayer(p_instance)) return;
      bool has_shape = false;
      const Box box = ShapeOf(p_instance, &has_shape);  // a point without sprite or mask
      // The bounds of a turned view also cover areas beside it, and a box there is found only by
      // WhollyOutside. No state is kept, so the event repeats each step while the instance stays
      // outside.
      const bool outside = shape.OffBounds(box) || (shape.oriented && shape.WhollyOutside(box));
      if (outside) PerformEventSafe(p_instance, p_instance, EventKind::Other, kOtherOutsideView + view);
    });
  }
  // A second stamp makes the boundary pass a phase of its own, open to instances made by the
  // outside-view handlers.
  stamp = TakeStamp();
  for (int32_t view = 0; view < kRoomViewCount; ++view) {
    if (!p_room.views[view].visible) continue;
    const ViewShape& shape = shapes[view];
    ForEachListed(EventKind::Other, kOtherBoundaryView + view, stamp, [&](CInstance* p_instance) {
      if (OnInterfaceLayer(p_instance)) return;
      bool has_shape = false;
      const Box box = ShapeOf(p_instance, &has_shape);
      if (!has_shape || shape.OffBounds(box)) return;
      const Box& bounds = shape.bounds;
      // Without a camera, touching counts as crossing. As the bounds are then 0, a box that got
      // past OffBounds has right >= 0 and passes at once.
      const bool crosses = shape.oriented ? !shape.WhollyOutside(box) && !shape.WhollyInside(box)
                                          : box.right >= bounds.right || box.left <= bounds.left ||
                                                box.bottom >= bounds.bottom || box.top <= bounds.top;
      if (crosses) PerformEventSafe(p_instance, p_instance, EventKind::Other, kOtherBoundaryView + view);
    });
  }
}

}  // namespace

void StepEvents(int32_t p_subtype) {
  int64_t stamp = TakeStamp();
  EventRun run(EventKind::Step, p_subtype, EventRunContext::HeldBetweenHandlers);
  RunOnListedInstances(run, EventKind::Step, p_subtype, stamp);
}

void AlarmEvents() {
  int64_t stamp = TakeStamp();
  // One stamp serves the twelve alarms. They run in rising order, so a handler of alarm 0 that
  // sets a listed alarm 3 to 1 sees it fire in this same call.
  for (int32_t alarm = 0; alarm < 12; ++alarm) {
    ForEachListed(EventKind::Alarm, alarm, stamp, [&](CInstance* p_instance) {
      int32_t& counter = p_instance->alarm[alarm];
      if (counter < 0) return;
      // A counter of 3 fires on the third step. A counter at 0 drops to -1 without firing and then
      // rests. The new value is stored before the event, so a handler can set the alarm again.
      --counter;
      if (counter == 0) PerformEventSafe(p_instance, p_instance, EventKind::Alarm, alarm);
    });
  }
}

void OutsideAndBoundaryEvents() {
  CRoom* room = CurrentRoom();
  if (!room) return;
  float width = float(room->width);
  float height = float(room->height);
  int64_t stamp = TakeStamp();
  ForEachListed(EventKind::Other, kOtherOutsideRoom, stamp, [&](CInstance* p_instance) {
    bool has_shape = false;
    Box box = ShapeOf(p_instance, &has_shape);
    bool outside = box.right < 0 || box.left > width || box.bottom < 0 || box.top > height;
    if (outside && !p_instance->outside_room)
      PerformEventSafe(p_instance, p_instance, EventKind::Other, kOtherOutsideRoom);
    // The flag makes the event fire on leaving the room, not on each step outside. It takes the
    // result found before the handler ran, so an instance moved back in by its handler is cleared
    // at the next test.
    p_instance->outside_room = outside;
  });
  stamp = TakeStamp();
  ForEachListed(EventKind::Other, kOtherIntersectBoundary, stamp, [&](CInstance* p_instance) {
    if (OnInterfaceLayer(p_instance)) return;
    bool has_shape = false;
    Box box = ShapeOf(p_instance, &has_shape);
    // Any part beyond the room is enough, so a box wholly outside passes as well, on each step. In
    // a room 640 wide a right edge of 640 does not cross, but 641 does.
    bool crosses = has_shape ? (box.left < 0 || box.right > width || box.top < 0 || box.bottom > height)
                             : (box.left < 0 || box.left > width || box.top < 0 || box.top > height);
    if (crosses) PerformEventSafe(p_instance, p_instance, EventKind::Other, kOtherIntersectBoundary);
  });
  OutsideViewEvents(*room);
}

void AsyncEvents(int32_t p_subtype) {
  bool accepted =
      (p_subtype >= 60 && p_subtype <= 64) || (p_subtype >= 66 && p_subtype <= 75) || p_subtype == 80;
  if (!accepted) return;
  // The playing sequences hear it first ("event_async_system" for the System Event).
  if (sequence::SequenceSystem::Exists())
    sequence::CallSequenceEventOverrides(sequence::kEventOther, p_subtype);
  // The stamp is taken after the sequences have run, so instances they make can still receive the
  // event.
  int64_t stamp = TakeStamp();
  ForEachListed(EventKind::Other, p_subtype, stamp, [&](CInstance* p_instance) {
    PerformEventObject(p_instance, p_instance, p_instance->object_index, EventKind::Other, p_subtype);
  });
}

// AsyncEvents turns this subtype away, so the event is dispatched here.
void BroadcastMessageEvent() {
  const int64_t stamp = TakeStamp();
  EventRun run(EventKind::Other, sequence::kOtherBroadcastMessage, EventRunContext::HeldBetweenHandlers);
  RunOnListedInstances(run, EventKind::Other, sequence::kOtherBroadcastMessage, stamp);
}

}  // namespace world
