// The recognisers: unrecognised, tap, double tap and drag for one finger; pinch and rotate for
// two. Each Update moves its state on from the pointer state of this step and raises events.
// Positions may come from a played-back file and be any 32-bit number: differences and sums of
// them are taken in double precision (Delta), never in 32 bits where they could overflow.
#include <cmath>

#include "runner/data/Data.h"
#include "runner/input/Gesture_Types.h"
#include "runner/input/Input_Main.h"
#include "runner/input/Input_State.h"

namespace input::gesture {

namespace {

// The angle fields and the steps between them stay in radians; this factor is applied only when an
// angle goes into an event map.
constexpr float kRadiansToDegrees = 57.295776f;
// Both arrays in MakeEventMap take their size from this count. A new field needs a key, a value at
// the same position and a higher count, since a missing key would be left as a null pointer.
constexpr int32_t kSingleFingerMapEntries = 20;
// 3 ids, 6 coordinates for each of the two touches, 6 for the centre and 2 measures: 3 + 12 + 6 +
// 2 = 23.
constexpr int32_t kTwoTouchMapEntries = 23;

// One window position expressed twice, in room and in GUI coordinates.
struct Point {
  float room_x, room_y, gui_x, gui_y;
};
// Only the room half depends on the view; the GUI half is worked out from the window position
// alone.
Point Convert(int32_t p_view, float p_x, float p_y) {
  Point point{};
  detail::WindowToRoom(p_view, p_x, p_y, &point.room_x, &point.room_y);
  detail::WindowToGui(p_x, p_y, &point.gui_x, &point.gui_y);
  return point;
}

// p_to - p_from for positions of any 32-bit value.
double Delta(int32_t p_to, int32_t p_from) {
  // A double holds every 32-bit integer exactly, so 2147483647 - (-1) gives 2147483648 where
  // 32-bit arithmetic would overflow.
  return double(p_to) - double(p_from);
}

int32_t MapOf(int32_t p_count, const char* const* p_keys, const double* p_values) {
  return data::CreateDsMapFromPairs(p_count, p_keys, p_values, nullptr);
}

// What the one-finger recognisers share: the followed pointer, the press point and the building of
// event maps. A derived Update calls TrackPointer first, because its later decisions read the
// positions and movement set there.
class SingleFinger : public CGesture {
 public:
  SingleFinger(RecogniserClass p_kind, int32_t p_device) : CGesture(p_kind), device(p_device) {}
  bool UsesDevice(int32_t p_device) const override { return p_device == device; }
  bool UsesTracker(int32_t) const override { return false; }
  int32_t TouchCount() const override { return 1; }

  // Follows the device while it holds button 1.
  void TrackPointer() {
    // On release the positions stay as the last held step left them. Tap and drag-end events
    // depend on this: they report where the finger was last down and how it was moving then.
    if (!Held()) return;
    // The old position must be saved before the new one is read. This happens on each held step,
    // so prev equals pos when the pointer rests, and move_x and move_y cover one step, not the way
    // from the press point.
    prev_x = pos_x;
    prev_y = pos_y;
    pos_x = GetDeviceMouseRawX(device);
    pos_y = GetDeviceMouseRawY(device);
    move_x = Delta(pos_x, prev_x);
    move_y = Delta(pos_y, prev_y);
    // The view is picked once, at the first held step that lies in one, and then kept. A finger
    // crossing into another view goes on being converted with the first.
    if (view == -1) view = detail::ViewAtWindowPoint(float(pos_x), float(pos_y));
  }
  bool Held() const { return MouseButtonIsDown(1, device); }
  // Tells a drag from a tap: either the time since state_time is over the limit, or the latest
  // step alone covered more than the drag distance. A slow movement in small steps therefore
  // counts only through the time. Both comparisons are strict.
  bool MovingOn(int64_t p_now) const {
    return p_now - state_time > Gestures().settings.drag_time_us ||
           Inches(float(move_x), float(move_y)) > Gestures().settings.drag_distance;
  }
  // Only marks the state. The recogniser stays in the list for now, and callers must return
  // afterwards so that no later branch acts on it.
  void Finish() { state = kStateFinished; }

  // The event point, the point it came from and the press point are each converted first and then
  // subtracted, so the room and GUI differences are in their own units. Moving from raw x 100 to
  // 110 gives "rawdiffX" 10, while "diffX" depends on the view.
  int32_t MakeEventMap(int32_t p_x, int32_t p_y, int32_t p_from_x, int32_t p_from_y) const {
    const Point at = Convert(view, float(p_x), float(p_y));
    const Point from = Convert(view, float(p_from_x), float(p_from_y));
    const Point start = Convert(view, float(start_x), float(start_y));
    // Keys and values are matched by position alone; reordering one list without the other would
    // file numbers under wrong names without any error.
    static constexpr const char* kKeys[kSingleFingerMapEntries] = {
        "gesture",      "touch",        "posX",         "posY",          "rawposX",
        "rawposY",      "guiposX",      "guiposY",      "diffX",         "diffY",
        "rawdiffX",     "rawdiffY",     "guidiffX",     "guidiffY",      "rawstartposX",
        "rawstartposY", "guistartposX", "guistartposY", "viewstartposX", "viewstartposY"};
    const double values[kSingleFingerMapEntries] = {double(id),
                                                    double(device),
                                                    at.room_x,
                                                    at.room_y,
                                                    double(p_x),
                                                    double(p_y),
                                                    at.gui_x,
                                                    at.gui_y,
                                                    at.room_x - from.room_x,
                                                    at.room_y - from.room_y,
                                                    Delta(p_x, p_from_x),
                                                    Delta(p_y, p_from_y),
                                                    at.gui_x - from.gui_x,
                                                    at.gui_y - from.gui_y,
                                                    double(start_x),
                                                    double(start_y),
                                                    start.gui_x,
                                                    start.gui_y,
                                                    start.room_x,
                                                    start.room_y};
    return MapOf(kSingleFingerMapEntries, kKeys, values);
  }

  // A tap or double tap: its instances are those under the event's point.
  void RaiseTap(GestureKind p_kind, int32_t p_x, int32_t p_y, int32_t p_from_x, int32_t p_from_y,
                int32_t p_count) {
    // The instances are gathered before the raise, because Raise is handed this recogniser
    // together with its list.
    CollectInstances(int32_t(p_kind), float(p_x), float(p_y), instances, false);
    const int32_t map = MakeEventMap(p_x, p_y, p_from_x, p_from_y);
    // A count of 0 leaves the key out altogether; double taps use that.
    if (p_count > 0) (void)data::DsMapAddRealSafe(map, "tapcount", p_count);
    Raise(*this, p_kind, map);
  }

  // The pointer device followed for the whole life of the recogniser; its number is also the
  // "touch" value of the events.
  int32_t device;
  int32_t view = -1;
  // Raw window positions: this step, the step before, and the press the gesture began with.
  int32_t pos_x = 0, pos_y = 0, prev_x = 0, prev_y = 0, start_x = 0, start_y = 0;
  double move_x = 0, move_y = 0;
  int32_t tap_count = 0;
};

// The first stage of a one-finger gesture. It raises no event itself: it waits until the press
// proves to be a drag or is released, appends the one matching successor and finishes.
class UnknownGesture final : public SingleFinger {
 public:
  explicit UnknownGesture(int32_t p_device) : SingleFinger(RecogniserClass::Unknown, p_device) {}
  void Update(int64_t p_now) override {
    TrackPointer();
    if (Held()) {
      if (!MovingOn(p_now)) return;
      // The press point is passed as the current position too, so the drag starts where the finger
      // went down and not where it was when the drag was noticed.
      AppendSingleFinger(RecogniserClass::Drag, p_now, device, start_x, start_y, start_x, start_y);
    } else {
      // The release position and the press point are both handed on; TapGesture measures the next
      // press against the latter.
      AppendSingleFinger(RecogniserClass::Tap, p_now, device, pos_x, pos_y, start_x, start_y);
    }
    Finish();
  }
};

// Runs after a first release and waits for another press. The tap_count setting chooses between
// two behaviours: Counting reports each tap at once with a running number, Single holds the tap
// back until a double tap is ruled out.
class TapGesture final : public SingleFinger {
 public:
  explicit TapGesture(int32_t p_device) : SingleFinger(RecogniserClass::Tap, p_device) {}
  void Update(int64_t p_now) override {
    TrackPointer();
    if (Gestures().settings.tap_count)
      Counting(p_now);
    else
      Single(p_now);
  }

 private:
  // Measured in inches, not pixels, from the press point of the first tap, which does not move as
  // further taps are counted.
  bool NearStart() const {
    return Inches(float(Delta(pos_x, start_x)), float(Delta(pos_y, start_y))) <
           Gestures().settings.double_tap_distance;
  }
  // Exactly double_tap_time_us after state_time is still in time; one microsecond more is not.
  bool Expired(int64_t p_now) const { return p_now - state_time > Gestures().settings.double_tap_time_us; }

  // State 1 waits for a press, state 2 for its release. Two quick taps raise Tap with count 1,
  // append a DoubleTap recogniser at the second press, then raise Tap with count 2 at the second
  // release. A third tap goes round the same loop and gives 3.
  void Counting(int64_t p_now) {
    if (state == kStateStarted) {
      tap_count = 1;
      RaiseTap(GestureKind::Tap, pos_x, pos_y, prev_x, prev_y, 1);
      // The waiting time restarts here and after each later tap, so a series may go on for any
      // length as long as no single gap is too long.
      state_time = p_now;
      state = 1;
    } else if (state == 1) {
      if (Expired(p_now)) return Finish();
      if (!Held()) return;
      if (!NearStart()) return Finish();
      state = 2;
      state_time = p_now;
      // Only the second press starts a double tap. Without this test the third and later presses
      // would each append another one.
      if (tap_count == 1)
        AppendSingleFinger(RecogniserClass::DoubleTap, p_now, device, pos_x, pos_y, pos_x, pos_y);
    } else if (state == 2) {
      if (Held()) {
        if (!MovingOn(p_now)) return;
        // In counting mode the drag that grows out of a repeated press is appended here;
        // DoubleTapGesture, running beside this recogniser, leaves it alone.
        AppendSingleFinger(RecogniserClass::Drag, p_now, device, start_x, start_y, start_x, start_y);
        return Finish();
      }
      // Counted before the raise, so the event carries the number including this tap.
      ++tap_count;
      RaiseTap(GestureKind::Tap, pos_x, pos_y, prev_x, prev_y, tap_count);
      state_time = p_now;
      state = 1;
    }
  }

  // The state stays at its starting value throughout, and state_time is still the moment of the
  // first release. With a limit of 300000, a near press at 200000 goes to DoubleTapGesture with no
  // Tap raised, while no press up to 300001 raises the Tap.
  void Single(int64_t p_now) {
    if (Expired(p_now)) {
      RaiseTap(GestureKind::Tap, pos_x, pos_y, prev_x, prev_y, 1);
      return Finish();
    }
    if (!Held()) return;
    if (NearStart())
      AppendSingleFinger(RecogniserClass::DoubleTap, p_now, device, pos_x, pos_y, pos_x, pos_y);
    else
      RaiseTap(GestureKind::Tap, pos_x, pos_y, prev_x, prev_y, 1);
    Finish();
  }
};

// Begins at the second press. Release before MovingOn makes it a double tap; holding or moving on
// turns it into something else.
class DoubleTapGesture final : public SingleFinger {
 public:
  explicit DoubleTapGesture(int32_t p_device) : SingleFinger(RecogniserClass::DoubleTap, p_device) {}
  void Update(int64_t p_now) override {
    TrackPointer();
    if (Held()) {
      if (!MovingOn(p_now)) return;
      // Without counting, TapGesture finished when it appended this recogniser, so the drag and
      // the Tap it held back must come from here. With counting, the first Tap has been raised
      // already and TapGesture appends the drag, so doing either here would give it twice.
      if (!Gestures().settings.tap_count) {
        AppendSingleFinger(RecogniserClass::Drag, p_now, device, start_x, start_y, start_x, start_y);
        RaiseTap(GestureKind::Tap, start_x, start_y, prev_x, prev_y, 1);
      }
      return Finish();
    }
    // The 0 means that the map gets no "tapcount".
    RaiseTap(GestureKind::DoubleTap, pos_x, pos_y, prev_x, prev_y, 0);
    Finish();
  }
};

// Raises DragStart once, Dragging for each held step that moves, then DragEnd and perhaps Flick on
// release.
class DragGesture final : public SingleFinger {
 public:
  explicit DragGesture(int32_t p_device) : SingleFinger(RecogniserClass::Drag, p_device) {}
  void Update(int64_t p_now) override {
    TrackPointer();
    // The start is raised even if the button is already up. The release is then handled at the
    // next update, so DragEnd always follows a DragStart.
    if (state == kStateStarted) {
      // The instances are taken at the press point for all four drag kinds. The list is not
      // gathered again for Dragging or DragEnd, so a drag keeps its instances after the finger has
      // left them.
      CollectInstances(int32_t(GestureKind::DragStart), float(start_x), float(start_y), instances, false);
      for (GestureKind more : {GestureKind::Dragging, GestureKind::DragEnd, GestureKind::Flick})
        CollectInstances(int32_t(more), float(start_x), float(start_y), instances, true);
      // The same point serves as position and origin, so all differences in the DragStart map are
      // 0.
      Raise(*this, GestureKind::DragStart, MakeEventMap(start_x, start_y, start_x, start_y));
      state = 1;
      return;
    }
    if (Held()) {
      if (pos_x != prev_x || pos_y != prev_y)
        Raise(*this, GestureKind::Dragging, MakeEventMap(pos_x, pos_y, prev_x, prev_y));
      return;
    }
    // Microseconds to seconds. The positions are frozen since the release, so the speed is that of
    // the last held step: 60 units with 20000 microseconds elapsed is 60 / 0.02 = 3000 units a
    // second, which Inches then turns into inches.
    const double seconds = double(p_now - last_update) / 1e6;
    // With no time elapsed the speed is taken as 0, which avoids a division by zero.
    const float speed =
        seconds > 0 ? Inches(float(Delta(pos_x, prev_x) / seconds), float(Delta(pos_y, prev_y) / seconds))
                    : 0.0f;
    const bool flick = speed > Gestures().settings.flick_speed;
    const int32_t map = MakeEventMap(pos_x, pos_y, prev_x, prev_y);
    (void)data::DsMapAddRealSafe(map, "isflick", flick ? 1 : 0);
    // DragEnd goes out before the instances under the release point are collected for Flick, so it
    // does not involve those.
    Raise(*this, GestureKind::DragEnd, map);
    if (flick) {
      CollectInstances(int32_t(GestureKind::Flick), float(pos_x), float(pos_y), instances, true);
      // A new map is built because the previous one was already handed to Raise with DragEnd.
      Raise(*this, GestureKind::Flick, MakeEventMap(pos_x, pos_y, prev_x, prev_y));
    }
    Finish();
  }
};

// Pinch and rotate: two trackers, found again by id at each update.
class TwoTouch : public CGesture {
 public:
  TwoTouch(RecogniserClass p_kind, int32_t p_tracker1, int32_t p_tracker2)
      : CGesture(p_kind), tracker1(p_tracker1), tracker2(p_tracker2) {}
  // Looked up at each call, so a tracker that has left the list no longer ties its device to this
  // gesture.
  bool UsesDevice(int32_t p_device) const override {
    const TouchTracker* a = Find(tracker1);
    const TouchTracker* b = Find(tracker2);
    return (a && a->device == p_device) || (b && b->device == p_device);
  }
  bool UsesTracker(int32_t p_tracker) const override {
    return p_tracker == tracker1 || p_tracker == tracker2;
  }
  int32_t TouchCount() const override { return 2; }

  // The pointer belongs to the tracker list and is good only while the tracker stays there. That
  // is why the gestures store ids and search again. Null when the id is gone.
  static const TouchTracker* Find(int32_t p_id) {
    for (const auto& tracker : Gestures().trackers)
      if (tracker->id == p_id) return tracker.get();
    return nullptr;
  }
  // Both trackers, or false when the gesture has ended (one is missing or released).
  bool Touches(const TouchTracker** out_a, const TouchTracker** out_b) const {
    *out_a = Find(tracker1);
    *out_b = Find(tracker2);
    // The out pointers are set even when the result is false, and either may then be null; callers
    // must test the result before using them.
    return *out_a && *out_b && !(*out_a)->released && !(*out_b)->released;
  }
  // The map: both touches, the fixed centre, then the two measures.
  int32_t Map(const char* p_centre, double p_first, double p_second, const char* p_first_key,
              const char* p_second_key) const {
    // Searched again instead of taken from Update, because the end events are raised when one or
    // both trackers may be missing. Such a touch is reported with device -1 and a default sample.
    const TouchTracker* a = Find(tracker1);
    const TouchTracker* b = Find(tracker2);
    const TouchSample sa = a ? a->Latest() : TouchSample{};
    const TouchSample sb = b ? b->Latest() : TouchSample{};
    const Point pa = Convert(view, float(sa.raw_x), float(sa.raw_y));
    const Point pb = Convert(view, float(sb.raw_x), float(sb.raw_y));
    const Point mid = Convert(view, mid_x, mid_y);
    const std::string centre(p_centre);
    // These strings own the text that the key array points into, so they must live until MapOf has
    // returned. A centre of "pivot" gives "pivotX", "rawpivotX" and "guipivotX".
    const std::string keys_text[] = {centre + "X",         centre + "Y",         "raw" + centre + "X",
                                     "raw" + centre + "Y", "gui" + centre + "X", "gui" + centre + "Y"};
    const char* keys[kTwoTouchMapEntries] = {"gesture",
                                             "touch1",
                                             "touch2",
                                             "posX1",
                                             "posY1",
                                             "rawposX1",
                                             "rawposY1",
                                             "guiposX1",
                                             "guiposY1",
                                             "posX2",
                                             "posY2",
                                             "rawposX2",
                                             "rawposY2",
                                             "guiposX2",
                                             "guiposY2",
                                             keys_text[0].c_str(),
                                             keys_text[1].c_str(),
                                             keys_text[2].c_str(),
                                             keys_text[3].c_str(),
                                             keys_text[4].c_str(),
                                             keys_text[5].c_str(),
                                             p_first_key,
                                             p_second_key};
    // In the order of the keys above. The centre comes from mid_x and mid_y, so it stays put while
    // the fingers move.
    const double values[kTwoTouchMapEntries] = {double(id),
                                                double(a ? a->device : -1),
                                                double(b ? b->device : -1),
                                                pa.room_x,
                                                pa.room_y,
                                                double(sa.raw_x),
                                                double(sa.raw_y),
                                                pa.gui_x,
                                                pa.gui_y,
                                                pb.room_x,
                                                pb.room_y,
                                                double(sb.raw_x),
                                                double(sb.raw_y),
                                                pb.gui_x,
                                                pb.gui_y,
                                                mid.room_x,
                                                mid.room_y,
                                                mid_x,
                                                mid_y,
                                                mid.gui_x,
                                                mid.gui_y,
                                                p_first,
                                                p_second};
    return MapOf(kTwoTouchMapEntries, keys, values);
  }
  // Fixes the centre, instances and view for the rest of the gesture. It must run before the first
  // Map call, which converts with the view set here. Only the first p_count kinds are read;
  // RotateGesture passes 3 and merely fills the fourth place.
  void Start(const TouchTracker& p_a, const TouchTracker& p_b, const GestureKind (&p_subtypes)[4],
             int32_t p_count) {
    // The first operand is widened before the addition, so two large positions cannot overflow.
    // Raw x values of 100 and 300 give 200.
    mid_x = float((double(p_a.Latest().raw_x) + p_b.Latest().raw_x) / 2);
    mid_y = float((double(p_a.Latest().raw_y) + p_b.Latest().raw_y) / 2);
    for (int32_t i = 0; i < p_count; ++i)
      CollectInstances(int32_t(p_subtypes[i]), mid_x, mid_y, instances, i > 0);
    view = detail::ViewAtWindowPoint(mid_x, mid_y);
  }

  int32_t tracker1;
  int32_t tracker2;
  float mid_x = 0, mid_y = 0;
  int32_t view = -1;
};

// Raises PinchStart, then PinchIn or PinchOut as the distance between the touches changes, then
// PinchEnd once a touch is released or missing.
class PinchGesture final : public TwoTouch {
 public:
  PinchGesture(int32_t p_a, int32_t p_b) : TwoTouch(RecogniserClass::Pinch, p_a, p_b) {}
  void Update(int64_t) override {
    const TouchTracker *a = nullptr, *b = nullptr;
    const bool running = Touches(&a, &b);
    if (state == kStateStarted) {
      // No start event has gone out yet, so the gesture ends without an end event.
      if (!running) {
        state = kStateFinished;
        return;
      }
      Start(*a, *b,
            {GestureKind::PinchIn, GestureKind::PinchOut, GestureKind::PinchStart, GestureKind::PinchEnd}, 4);
      start_distance = last_distance = Distance(*a, *b);
      Raise(*this, GestureKind::PinchStart, Scales(1, 1));
      state = 1;
      return;
    }
    if (!running) {
      // The end event carries neutral scales of 1, not the last ones reached.
      Raise(*this, GestureKind::PinchEnd, Scales(1, 1));
      state = kStateFinished;
      return;
    }
    if (!Moved(*a) && !Moved(*b)) return;
    const float distance = Distance(*a, *b);
    if (!(last_distance > 0)) return;
    // Relative compares with the previous change, absolute with the start. Starting 2 inches
    // apart, last at 3 and now at 4.5, the scales are 1.5 and 2.25.
    const float relative = distance / last_distance;
    const float absolute = start_distance > 0 ? distance / start_distance : 1.0f;
    last_distance = distance;
    // A ratio of exactly 1, as when both fingers shift by the same amount, raises neither event.
    if (relative > 1) Raise(*this, GestureKind::PinchOut, Scales(relative, absolute));
    if (relative < 1) Raise(*this, GestureKind::PinchIn, Scales(relative, absolute));
  }

 private:
  // Compares the tracker's two latest samples exactly; any change of a raw coordinate counts.
  static bool Moved(const TouchTracker& p_tracker) {
    return p_tracker.Latest().raw_x != p_tracker.Previous().raw_x ||
           p_tracker.Latest().raw_y != p_tracker.Previous().raw_y;
  }
  static float Distance(const TouchTracker& p_a, const TouchTracker& p_b) {
    return Inches(float(Delta(p_b.Latest().raw_x, p_a.Latest().raw_x)),
                  float(Delta(p_b.Latest().raw_y, p_a.Latest().raw_y)));
  }
  int32_t Scales(double p_relative, double p_absolute) const {
    return Map("midpoint", p_relative, p_absolute, "relativescale", "absolutescale");
  }
  float start_distance = 0, last_distance = 0;
};

// Has the same life as a pinch but measures the direction from one touch to the other, adding up
// the turns in total_angle.
class RotateGesture final : public TwoTouch {
 public:
  RotateGesture(int32_t p_a, int32_t p_b) : TwoTouch(RecogniserClass::Rotate, p_a, p_b) {}
  void Update(int64_t) override {
    const TouchTracker *a = nullptr, *b = nullptr;
    const bool running = Touches(&a, &b);
    if (state == kStateStarted) {
      if (!running) {
        state = kStateFinished;
        return;
      }
      Start(*a, *b,
            {GestureKind::Rotating, GestureKind::RotateStart, GestureKind::RotateEnd, GestureKind::RotateEnd},
            3);
      float angle = 0;
      if (AngleBetween(a->Latest(), b->Latest(), &angle)) start_angle = last_angle = angle;
      Raise(*this, GestureKind::RotateStart, Angles(0, 0));
      state = 1;
      return;
    }
    if (!running) {
      // Unlike PinchEnd, this reports the whole turn made; only the relative part is 0.
      Raise(*this, GestureKind::RotateEnd, Angles(0, total_angle * kRadiansToDegrees));
      state = kStateFinished;
      return;
    }
    float angle = 0;
    // Leaves everything untouched when no angle can be had or it is unchanged, so the next usable
    // angle is compared with the last one used.
    if (!AngleBetween(a->Latest(), b->Latest(), &angle) || angle == last_angle) return;
    const float delta = WrapAngle(angle - last_angle);
    // Summing the steps lets the total pass a full turn: eight steps of 0.8 radians make 6.4,
    // reported as about 366.7 degrees.
    total_angle += delta;
    last_angle = angle;
    Raise(*this, GestureKind::Rotating, Angles(delta * kRadiansToDegrees, total_angle * kRadiansToDegrees));
  }

 private:
  int32_t Angles(double p_relative, double p_absolute) const {
    return Map("pivot", p_relative, p_absolute, "relativeangle", "absoluteangle");
  }
  float start_angle = 0, last_angle = 0, total_angle = 0;
};

}  // namespace

// The id is the counter's value before the increment: at 7, the recogniser gets 7 and the next one
// 8. A successor therefore has another id than the recogniser that appended it, and scripts see it
// under "gesture".
CGesture::CGesture(RecogniserClass p_kind) : id(Gestures().gesture_counter++), kind(p_kind) {}

void AppendSingleFinger(RecogniserClass p_kind, int64_t p_now, int32_t p_device, int32_t p_pos_x,
                        int32_t p_pos_y, int32_t p_start_x, int32_t p_start_y) {
  // Held as SingleFinger rather than CGesture because the position fields are filled in below.
  std::unique_ptr<SingleFinger> gesture;
  switch (p_kind) {
    case RecogniserClass::Tap:
      gesture = std::make_unique<TapGesture>(p_device);
      break;
    case RecogniserClass::DoubleTap:
      gesture = std::make_unique<DoubleTapGesture>(p_device);
      break;
    case RecogniserClass::Drag:
      gesture = std::make_unique<DragGesture>(p_device);
      break;
    // The two-finger kinds fall back to an unrecognised gesture here; AppendTwoTouch builds the
    // real ones. A kind without a case would leave the pointer null for the lines below.
    case RecogniserClass::Unknown:
    case RecogniserClass::Pinch:
    case RecogniserClass::Rotate:
      gesture = std::make_unique<UnknownGesture>(p_device);
      break;
  }
  gesture->state = kStateStarted;
  // Time limits count from the moment of appending, not from the original press: a Tap appended at
  // a release at 150000 measures its double-tap time from there.
  gesture->state_time = gesture->last_update = p_now;
  // Equal current and previous positions make the first differences 0.
  gesture->pos_x = gesture->prev_x = p_pos_x;
  gesture->pos_y = gesture->prev_y = p_pos_y;
  gesture->start_x = p_start_x;
  gesture->start_y = p_start_y;
  // This often runs inside the Update of a recogniser in the same list. The list holds owning
  // pointers, so growth does not move that recogniser, but code walking the list must allow for it
  // growing.
  Gestures().recognisers.push_back(std::move(gesture));
}

// The present position is also the press point, so this belongs at the moment the button goes
// down.
void AppendUnknown(int64_t p_now, int32_t p_device) {
  const int32_t x = GetDeviceMouseRawX(p_device), y = GetDeviceMouseRawY(p_device);
  AppendSingleFinger(RecogniserClass::Unknown, p_now, p_device, x, y, x, y);
}

void AppendTwoTouch(RecogniserClass p_kind, int64_t p_now, int32_t p_tracker1, int32_t p_tracker2) {
  std::unique_ptr<CGesture> gesture;
  // Every kind other than Pinch becomes a rotation.
  if (p_kind == RecogniserClass::Pinch)
    gesture = std::make_unique<PinchGesture>(p_tracker1, p_tracker2);
  else
    gesture = std::make_unique<RotateGesture>(p_tracker1, p_tracker2);
  // Centre, view and first measure are left to the first Update, which also copes with trackers
  // that have gone by then.
  gesture->state = kStateStarted;
  gesture->state_time = gesture->last_update = p_now;
  Gestures().recognisers.push_back(std::move(gesture));
}

}  // namespace input::gesture
