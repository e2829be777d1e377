// The gesture update: trackers, the recogniser list, pinch and rotate detection, the dispatch of
// the raised events, and the gesture built-ins.
#include "runner/input/Input_Gestures.h"

#include <algorithm>
#include <cmath>

#include "runner/data/Data.h"
#include "runner/input/Gesture_Types.h"
#include "runner/input/Input_Events.h"
#include "runner/input/Input_Main.h"
#include "runner/input/Input_Parts.h"
#include "runner/input/Input_State.h"
#include "runner/script/Script.h"

namespace input {

namespace gesture {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kStillInches = 0.001f;

TouchSample Sample(int32_t p_device, int64_t p_now) {
  float dpi_x = 0, dpi_y = 0;  // ScreenDpi always writes both
  detail::ScreenDpi(&dpi_x, &dpi_y);
  TouchSample sample;
  sample.time = p_now;
  sample.raw_x = GetDeviceMouseRawX(p_device);
  sample.raw_y = GetDeviceMouseRawY(p_device);
  sample.inch_x = float(sample.raw_x) / dpi_x;
  sample.inch_y = float(sample.raw_y) / dpi_y;
  return sample;
}

void UpdateTrackers(int64_t p_now) {
  GestureModule& module = Gestures();
  auto& trackers = module.trackers;
  trackers.erase(std::remove_if(trackers.begin(), trackers.end(),
                                [](const auto& p_tracker) { return p_tracker->released; }),
                 trackers.end());
  for (auto& tracker : trackers) {
    if (MouseButtonIsDown(1, tracker->device)) {
      tracker->Add(Sample(tracker->device, p_now));
    } else {
      tracker->released = true;
      tracker->release_time = p_now;
    }
  }
  for (int32_t device = 0; device < kPointerDevices; ++device) {
    if (!MouseButtonIsDown(1, device)) continue;
    const bool tracked = std::any_of(trackers.begin(), trackers.end(),
                                     [&](const auto& p_tracker) { return p_tracker->device == device; });
    if (tracked) continue;
    auto tracker = std::make_unique<TouchTracker>();
    tracker->device = device;
    tracker->id = module.tracker_counter++;
    tracker->start = Sample(device, p_now);
    tracker->Add(tracker->start);
    trackers.push_back(std::move(tracker));
  }
}

bool AnyObjectListens() {
  GestureModule& module = Gestures();
  const IEventWorld& world = EventWorldService().Get();
  if (module.listening_objects < 0) {
    module.listening_objects = 0;
    for (int32_t kind = 0; kind < kGestureKindCount; ++kind) {
      for (int32_t subtype : {kind, kind + kGestureGlobalOffset})
        module.listening_objects += world.ListenerCount(InputEventKind::Gesture, subtype);
    }
  }
  return module.listening_objects > 0;
}

void DeleteEvents() {
  for (GestureEvent& event : Gestures().events) data::DsMapDestroyIfExists(event.map);
  Gestures().events.clear();
}

// A two-touch recogniser that uses exactly one of the trackers, or a recogniser of the class that
// uses both, keeps the pair from starting another.
bool PairTaken(RecogniserClass p_kind, int32_t p_a, int32_t p_b) {
  for (const auto& gesture : Gestures().recognisers) {
    if (gesture->state == kStateFinished || gesture->TouchCount() != 2) continue;
    const bool uses_a = gesture->UsesTracker(p_a), uses_b = gesture->UsesTracker(p_b);
    if (uses_a != uses_b) return true;
    if (uses_a && uses_b && gesture->kind == p_kind) return true;
  }
  return false;
}

}  // namespace

GestureModule& Gestures() {
  return InputSystem::State().gestures;
}

void TouchTracker::Add(const TouchSample& p_sample) {
  TouchSample sample = p_sample;
  if (head != tail) {
    const TouchSample& last = Latest();
    const float seconds = float(sample.time - last.time) / 1e6f;
    if (seconds > 0) {
      sample.speed_x = (sample.inch_x - last.inch_x) / seconds;
      sample.speed_y = (sample.inch_y - last.inch_y) / seconds;
    }
  }
  samples[head] = sample;
  head = (head + 1) % kRingSize;
  if (head == tail) tail = (tail + 1) % kRingSize;
}

const TouchSample& TouchTracker::Previous() const {
  const int32_t latest = (head + kRingSize - 1) % kRingSize;
  return latest == tail ? samples[latest] : samples[(latest + kRingSize - 1) % kRingSize];
}

float Inches(float p_dx, float p_dy) {
  float dpi_x = 0, dpi_y = 0;  // ScreenDpi always writes both
  detail::ScreenDpi(&dpi_x, &dpi_y);
  return std::sqrt((p_dx / dpi_x) * (p_dx / dpi_x) + (p_dy / dpi_y) * (p_dy / dpi_y));
}

bool AngleBetween(const TouchSample& p_a, const TouchSample& p_b, float* out_angle) {
  const float dx = p_b.inch_x - p_a.inch_x, dy = p_b.inch_y - p_a.inch_y;
  const float length = std::sqrt(dx * dx + dy * dy);
  if (length <= 0) return false;
  const float alpha = std::acos(std::clamp(dy / length, -1.0f, 1.0f));
  *out_angle = dx < 0 ? 2 * kPi - alpha : alpha;
  return true;
}

float WrapAngle(float p_radians) {
  while (p_radians > kPi) p_radians -= 2 * kPi;
  while (p_radians < -kPi) p_radians += 2 * kPi;
  return p_radians;
}

void CollectInstances(int32_t p_subtype, float p_x, float p_y, std::vector<int32_t>& r_list, bool p_unique) {
  if (!p_unique) r_list.clear();
  float room_x = p_x, room_y = p_y;
  detail::WindowToRoom(-1, p_x, p_y, &room_x, &room_y);
  const IEventWorld& world = EventWorldService().Get();
  const int64_t stamp = world.TakePhaseStamp();
  world.ForEachListed(InputEventKind::Gesture, p_subtype, stamp, [&](IEventInstance& p_instance) {
    float x = room_x, y = room_y;
    if (p_instance.Space() == PointerSpace::Gui) {
      detail::WindowToGui(float(PhaseMouseWindowX()), float(PhaseMouseWindowY()), &x, &y);
    } else if (p_instance.Space() == PointerSpace::Window) {
      x = float(GetDeviceMouseRawX(0));
      y = float(GetDeviceMouseRawY(0));
    }
    if (!p_instance.ContainsPoint(x, y)) return;
    if (p_unique && std::find(r_list.begin(), r_list.end(), p_instance.Id()) != r_list.end()) return;
    r_list.push_back(p_instance.Id());
  });
}

void Raise(const CGesture& p_gesture, GestureKind p_kind, int32_t p_map) {
  Gestures().events.push_back({p_kind, p_map, p_gesture.instances});
}

void DetectPinches(int64_t p_now) {
  const GestureSettings& settings = Gestures().settings;
  const float cos_towards = std::cos(settings.pinch_angle_towards * kPi / 180);
  const float neg_cos_away = -std::cos(settings.pinch_angle_away * kPi / 180);
  const float neg_cos_opposite = -std::cos(settings.pinch_opposite_tolerance * kPi / 180);
  auto& trackers = Gestures().trackers;
  for (size_t i = 0; i < trackers.size(); ++i) {
    for (size_t j = i + 1; j < trackers.size(); ++j) {
      const TouchTracker& a = *trackers[i];
      const TouchTracker& b = *trackers[j];
      if (a.released || b.released || PairTaken(RecogniserClass::Pinch, a.id, b.id)) continue;
      const float dax = a.Latest().inch_x - a.start.inch_x, day = a.Latest().inch_y - a.start.inch_y;
      const float dbx = b.Latest().inch_x - b.start.inch_x, dby = b.Latest().inch_y - b.start.inch_y;
      const float la = std::sqrt(dax * dax + day * day), lb = std::sqrt(dbx * dbx + dby * dby);
      if (la <= settings.pinch_distance && lb <= settings.pinch_distance) continue;
      float ux = b.Latest().inch_x - a.Latest().inch_x, uy = b.Latest().inch_y - a.Latest().inch_y;
      const float lu = std::sqrt(ux * ux + uy * uy);
      ux = lu > 0 ? ux / lu : 0;
      uy = lu > 0 ? uy / lu : 0;
      const float nax = la > 0 ? dax / la : 0, nay = la > 0 ? day / la : 0;
      const float nbx = lb > 0 ? dbx / lb : 0, nby = lb > 0 ? dby / lb : 0;
      const float dot_a = nax * ux + nay * uy, dot_b = -(nbx * ux + nby * uy);
      auto qualifies = [&](float p_dot) { return p_dot > cos_towards || p_dot < neg_cos_away; };
      bool start = false;
      if (la < kStillInches)
        start = lb < kStillInches ? qualifies(dot_a) : qualifies(dot_b);
      else if (lb < kStillInches)
        start = qualifies(dot_a);
      else
        start = nax * nbx + nay * nby < neg_cos_opposite && (qualifies(dot_a) || qualifies(dot_b));
      if (start) AppendTwoTouch(RecogniserClass::Pinch, p_now, a.id, b.id);
    }
  }
}

// Walks both rings back from their latest samples while within the rotate time, summing the
// turn of the line from A to B; a change of direction ends the walk.
void DetectRotations(int64_t p_now) {
  const GestureSettings& settings = Gestures().settings;
  const int64_t horizon = p_now - settings.rotate_time_us;
  const float threshold = settings.rotate_angle * kPi / 180;
  auto& trackers = Gestures().trackers;
  for (size_t i = 0; i < trackers.size(); ++i) {
    for (size_t j = i + 1; j < trackers.size(); ++j) {
      const TouchTracker& a = *trackers[i];
      const TouchTracker& b = *trackers[j];
      if (a.released || b.released || PairTaken(RecogniserClass::Rotate, a.id, b.id)) continue;
      int32_t ia = (a.head + kRingSize - 1) % kRingSize, ib = (b.head + kRingSize - 1) % kRingSize;
      float sum = 0, previous = 0;
      bool have_previous = false;
      int64_t t = p_now;
      for (;;) {
        const TouchSample& sa = a.samples[ia];
        const TouchSample& sb = b.samples[ib];
        t = std::min(sa.time, sb.time);
        if (sa.time < horizon && sb.time < horizon) break;
        float angle = 0;
        if (AngleBetween(sa, sb, &angle)) {
          if (have_previous) {
            const float next = sum + WrapAngle(previous - angle);
            if ((sum > 0 && next < 0) || (sum < 0 && next > 0)) break;
            sum = next;
          }
          previous = angle;
          have_previous = true;
        }
        const bool back_a = sa.time >= sb.time, back_b = sb.time >= sa.time;
        if ((back_a && ia == a.tail) || (back_b && ib == b.tail)) break;
        if (back_a) ia = (ia + kRingSize - 1) % kRingSize;
        if (back_b) ib = (ib + kRingSize - 1) % kRingSize;
      }
      if (t <= horizon && std::fabs(sum) > threshold)
        AppendTwoTouch(RecogniserClass::Rotate, p_now, a.id, b.id);
    }
  }
}

}  // namespace gesture

using gesture::Gestures;

GestureSettings& GetGestureSettings() {
  return Gestures().settings;
}

int32_t CurrentEventData() {
  return Gestures().event_data;
}

void SetCurrentEventData(int32_t p_map) {
  Gestures().event_data = p_map;
}

namespace {

void DispatchGestureEvents() {
  gesture::GestureModule& module = Gestures();
  const IEventWorld& world = EventWorldService().Get();
  for (const gesture::GestureEvent& event : module.events) {
    const int32_t kind = int32_t(event.kind);
    module.event_data = event.map;
    world.RaiseOnIds(InputEventKind::Gesture, kind, world.TakePhaseStamp(), event.instances);
    DispatchEventToAll(InputEventKind::Gesture, kind + kGestureGlobalOffset);
    module.event_data = -1;
  }
}

}  // namespace

void GestureUpdate() {
  using namespace gesture;
  GestureModule& module = Gestures();
  if (!AnyObjectListens()) return;
  DeleteEvents();
  const int64_t now = detail::NowMicroseconds();
  UpdateTrackers(now);
  std::vector<size_t> finished;
  for (size_t i = 0; i < module.recognisers.size(); ++i) {
    module.recognisers[i]->Update(now);
    module.recognisers[i]->last_update = now;
    if (module.recognisers[i]->state == kStateFinished) finished.push_back(i);
  }
  DispatchGestureEvents();
  for (auto it = finished.rbegin(); it != finished.rend(); ++it)
    module.recognisers.erase(module.recognisers.begin() + std::ptrdiff_t(*it));
  for (int32_t device = 0; device < kPointerDevices; ++device) {
    if (!MouseButtonIsDown(1, device)) continue;
    const bool used = std::any_of(module.recognisers.begin(), module.recognisers.end(),
                                  [&](const auto& p_gesture) { return p_gesture->UsesDevice(device); });
    if (!used) AppendUnknown(now, device);
  }
  DetectPinches(now);
  DetectRotations(now);
}

void GestureFreeAll() {
  gesture::DeleteEvents();
  gesture::GestureModule& module = Gestures();
  GestureSettings settings = module.settings;
  module = gesture::GestureModule{};
  module.settings = settings;
}

// --- Built-ins ---------------------------------------------------------------------------------------------

namespace {

using script::RValue;

#define GESTURE_BUILTIN(name) \
  void name(RValue& r_result, script::VVObjectBase*, script::VVObjectBase*, int, RValue* p_args)

int64_t Microseconds(const RValue* p_args) {
  // Truncated as the runner truncates any real: a time past 64 bits, or NaN, is no UB.
  return script::TruncateToInt64(script::ArgumentToReal(p_args, 0) * 1000000.0);
}
GestureSettings& Settings() {
  return Gestures().settings;
}

GESTURE_BUILTIN(DragTime) {
  Settings().drag_time_us = Microseconds(p_args);
}
GESTURE_BUILTIN(DragDistance) {
  Settings().drag_distance = script::ArgumentToFloat(p_args, 0);
}
GESTURE_BUILTIN(FlickSpeed) {
  Settings().flick_speed = script::ArgumentToFloat(p_args, 0);
}
GESTURE_BUILTIN(DoubleTapTime) {
  Settings().double_tap_time_us = Microseconds(p_args);
}
GESTURE_BUILTIN(DoubleTapDistance) {
  Settings().double_tap_distance = script::ArgumentToFloat(p_args, 0);
}
GESTURE_BUILTIN(PinchDistance) {
  Settings().pinch_distance = script::ArgumentToFloat(p_args, 0);
}
GESTURE_BUILTIN(PinchAngleTowards) {
  Settings().pinch_angle_towards = script::ArgumentToFloat(p_args, 0);
}
GESTURE_BUILTIN(PinchAngleAway) {
  Settings().pinch_angle_away = script::ArgumentToFloat(p_args, 0);
}
GESTURE_BUILTIN(RotateTime) {
  Settings().rotate_time_us = Microseconds(p_args);
}
GESTURE_BUILTIN(RotateAngle) {
  Settings().rotate_angle = script::ArgumentToFloat(p_args, 0);
}
GESTURE_BUILTIN(TapCount) {
  Settings().tap_count = script::ArgumentToBool(p_args, 0);
}
GESTURE_BUILTIN(GetDragTime) {
  script::RValueSetReal(&r_result, double(Settings().drag_time_us) / 1e6);
}
GESTURE_BUILTIN(GetDragDistance) {
  script::RValueSetReal(&r_result, Settings().drag_distance);
}
GESTURE_BUILTIN(GetFlickSpeed) {
  script::RValueSetReal(&r_result, Settings().flick_speed);
}
GESTURE_BUILTIN(GetDoubleTapTime) {
  script::RValueSetReal(&r_result, double(Settings().double_tap_time_us) / 1e6);
}
GESTURE_BUILTIN(GetDoubleTapDistance) {
  script::RValueSetReal(&r_result, Settings().double_tap_distance);
}
GESTURE_BUILTIN(GetPinchDistance) {
  script::RValueSetReal(&r_result, Settings().pinch_distance);
}
GESTURE_BUILTIN(GetPinchAngleTowards) {
  script::RValueSetReal(&r_result, Settings().pinch_angle_towards);
}
GESTURE_BUILTIN(GetPinchAngleAway) {
  script::RValueSetReal(&r_result, Settings().pinch_angle_away);
}
GESTURE_BUILTIN(GetRotateTime) {
  script::RValueSetReal(&r_result, double(Settings().rotate_time_us) / 1e6);
}
GESTURE_BUILTIN(GetRotateAngle) {
  script::RValueSetReal(&r_result, Settings().rotate_angle);
}
GESTURE_BUILTIN(GetTapCount) {
  script::RValueSetReal(&r_result, Settings().tap_count ? 1 : 0);
}

struct GestureRow {
  const char* name;
  int32_t argument_count;
  script::BuiltinRoutine function;
};

constexpr GestureRow kGestureBuiltins[] = {
    {"gesture_drag_time", 1, DragTime},
    {"gesture_drag_distance", 1, DragDistance},
    {"gesture_flick_speed", 1, FlickSpeed},
    {"gesture_double_tap_time", 1, DoubleTapTime},
    {"gesture_double_tap_distance", 1, DoubleTapDistance},
    {"gesture_pinch_distance", 1, PinchDistance},
    {"gesture_pinch_angle_towards", 1, PinchAngleTowards},
    {"gesture_pinch_angle_away", 1, PinchAngleAway},
    {"gesture_rotate_time", 1, RotateTime},
    {"gesture_rotate_angle", 1, RotateAngle},
    {"gesture_tap_count", 1, TapCount},
    {"gesture_get_drag_time", 0, GetDragTime},
    {"gesture_get_drag_distance", 0, GetDragDistance},
    {"gesture_get_flick_speed", 0, GetFlickSpeed},
    {"gesture_get_double_tap_time", 0, GetDoubleTapTime},
    {"gesture_get_double_tap_distance", 0, GetDoubleTapDistance},
    {"gesture_get_pinch_distance", 0, GetPinchDistance},
    {"gesture_get_pinch_angle_towards", 0, GetPinchAngleTowards},
    {"gesture_get_pinch_angle_away", 0, GetPinchAngleAway},
    {"gesture_get_rotate_time", 0, GetRotateTime},
    {"gesture_get_rotate_angle", 0, GetRotateAngle},
    {"gesture_get_tap_count", 0, GetTapCount},
};

}  // namespace

void RegisterGestureFunctions() {
  for (const GestureRow& row : kGestureBuiltins)
    script::RegisterBuiltinFunction(row.name, row.function, row.argument_count);
}

}  // namespace input
