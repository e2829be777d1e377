#pragma once
// Inside the gesture recogniser: touch trackers, the recogniser classes and the module that owns
// them with the pending events.
//
// Threads: main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "runner/input/Input_Gestures.h"

namespace input::gesture {

inline constexpr int32_t kRingSize = 64;

struct TouchSample {
  int64_t time = 0;
  int32_t raw_x = 0;
  int32_t raw_y = 0;
  float inch_x = 0;
  float inch_y = 0;
  float speed_x = 0;
  float speed_y = 0;
};

struct TouchTracker {
  int32_t device = 0;
  int32_t id = 0;
  TouchSample start;
  TouchSample samples[kRingSize];
  int32_t head = 0;  // next write
  int32_t tail = 0;  // oldest
  bool released = false;
  int64_t release_time = 0;

  void Add(const TouchSample& p_sample);
  [[nodiscard]] const TouchSample& Latest() const { return samples[(head + kRingSize - 1) % kRingSize]; }
  // The sample before the latest; the latest itself when it is the only one.
  [[nodiscard]] const TouchSample& Previous() const;
};

enum class RecogniserClass : int32_t { Unknown = 0, Tap = 1, DoubleTap = 2, Drag = 3, Pinch = 4, Rotate = 5 };
inline constexpr int32_t kStateConstructed = -2;
inline constexpr int32_t kStateStarted = 0;
inline constexpr int32_t kStateFinished = -1;

class CGesture {
 public:
  explicit CGesture(RecogniserClass p_kind);
  virtual ~CGesture() = default;
  virtual void Update(int64_t p_now) = 0;
  [[nodiscard]] virtual bool UsesDevice(int32_t p_device) const = 0;
  [[nodiscard]] virtual bool UsesTracker(int32_t p_tracker) const = 0;
  [[nodiscard]] virtual int32_t TouchCount() const = 0;

  int32_t id;
  RecogniserClass kind;
  std::vector<int32_t> instances;
  int32_t state = kStateConstructed;
  int64_t state_time = 0;
  int64_t last_update = 0;
};

struct GestureEvent {
  GestureKind kind = GestureKind::Tap;
  int32_t map = -1;
  std::vector<int32_t> instances;
};

struct GestureModule {
  GestureSettings settings;
  std::vector<std::unique_ptr<TouchTracker>> trackers;
  std::vector<std::unique_ptr<CGesture>> recognisers;
  std::vector<GestureEvent> events;
  int32_t tracker_counter = 0;
  int32_t gesture_counter = 0;
  int32_t listening_objects = -1;  // counted at the first update
  int32_t event_data = -1;
};
[[nodiscard]] GestureModule& Gestures();

// Inches of a pixel vector.
[[nodiscard]] float Inches(float p_dx, float p_dy);
// Adds to p_list the instances with gesture event p_subtype that contain window point (x, y);
// without p_unique the list is emptied first, with it no id is added twice.
void CollectInstances(int32_t p_subtype, float p_x, float p_y, std::vector<int32_t>& r_list, bool p_unique);
// Queues an event of the recogniser with its map.
void Raise(const CGesture& p_gesture, GestureKind p_kind, int32_t p_map);
// A new single-finger recogniser of the class, appended to the list.
void AppendSingleFinger(RecogniserClass p_kind, int64_t p_now, int32_t p_device, int32_t p_pos_x,
                        int32_t p_pos_y, int32_t p_start_x, int32_t p_start_y);
// A new pinch or rotation of the two trackers, appended to the list.
void AppendTwoTouch(RecogniserClass p_kind, int64_t p_now, int32_t p_tracker1, int32_t p_tracker2);
// The unrecognised gesture a device starts with, appended to the list.
void AppendUnknown(int64_t p_now, int32_t p_device);
// Starts pinches and rotations for pairs of trackers (after the updates).
void DetectPinches(int64_t p_now);
void DetectRotations(int64_t p_now);
// The angle from sample a to sample b in inches, in radians 0..2π; false when they coincide.
bool AngleBetween(const TouchSample& p_a, const TouchSample& p_b, float* out_angle);
[[nodiscard]] float WrapAngle(float p_radians);

}  // namespace input::gesture
