// Events run by hand, the calling instance's alarms, and the game speed.
#include <limits>

#include "runner/builtins/Builtins.h"
#include "runner/builtins/Builtins_Table.h"
#include "runner/data/Data.h"
#include "runner/host/Host.h"
#include "runner/script/Script.h"
#include "runner/world/World.h"

namespace builtins {

using script::RValue;
using script::VVObjectBase;

namespace {

// User events are Other events from this subtype on.
constexpr int32_t kFirstUserEvent = world::kOtherUser0;

// Both speed built-ins cast a script number straight to this type, so other values can occur.
// GameSetSpeed then leaves the clock alone unless the speed is 0, while GameGetSpeed answers as
// for MicrosecondsPerFrame.
enum class SpeedType : int32_t {
  FramesPerSecond = 0,
  MicrosecondsPerFrame = 1,
};

world::EventKind ToEventKind(int32_t p_type) {
  return static_cast<world::EventKind>(p_type);
}

// Keeps the signatures identical, since the handlers' addresses all go into the kEvent table.
#define EVENT_BUILTIN(name) \
  void name(RValue& r_result, VVObjectBase* p_self, VVObjectBase* p_other, int p_argc, RValue* p_args)

EVENT_BUILTIN(EventInheritedBuiltin) {
  (void)world::EventInherited(p_self, p_other);
  script::RValueSetUndefined(&r_result);
}

// The event of self's own object; an error inside the handler is reported here.
EVENT_BUILTIN(EventPerform) {
  int32_t type = script::ArgumentToInt32(p_args, 0);
  int32_t subtype = script::ArgumentToInt32(p_args, 1);
  script::RValueSetBool(&r_result, world::PerformEventSafe(world::InstanceFromObject(p_self), p_other,
                                                           ToEventKind(type), subtype));
}

// The event of any object on self; an error inside the handler reaches the caller.
EVENT_BUILTIN(EventPerformObject) {
  // The object comes first, so type and subtype sit one place later than in EventPerform.
  int32_t object = script::ArgumentToInt32(p_args, 0);
  int32_t type = script::ArgumentToInt32(p_args, 1);
  int32_t subtype = script::ArgumentToInt32(p_args, 2);
  script::RValueSetBool(&r_result,
                        world::PerformEvent(p_self, p_other, object, ToEventKind(type), subtype, false));
}

EVENT_BUILTIN(EventUser) {
  // The sum is made in 64 bits because a script may pass 2147483647, and adding a positive base to
  // that in int32_t would be undefined overflow.
  const int64_t subtype = int64_t(script::ArgumentToInt32(p_args, 0)) + kFirstUserEvent;
  // Set before the range check, so the early return also leaves a defined result.
  script::RValueSetUndefined(&r_result);
  if (subtype > std::numeric_limits<int32_t>::max()) return;  // no event has such a subtype
  (void)world::PerformEventSafe(world::InstanceFromObject(p_self), p_other, world::EventKind::Other,
                                int32_t(subtype));
}

EVENT_BUILTIN(AlarmGet) {
  int32_t index = script::ArgumentToInt32(p_args, 0);
  world::CInstance* instance = world::InstanceFromObject(p_self);
  // A self that is no instance reads as -1. The index is passed on unchecked, so its range is
  // InstanceAlarm's concern.
  script::RValueSetReal(&r_result, instance ? world::InstanceAlarm(*instance, index) : -1);
}

EVENT_BUILTIN(AlarmSet) {
  int32_t index = script::ArgumentToInt32(p_args, 0);
  int32_t value = script::ArgumentToInt32(p_args, 1);
  if (world::CInstance* instance = world::InstanceFromObject(p_self))
    world::SetInstanceAlarm(*instance, index, value);
}

EVENT_BUILTIN(GameSetSpeed) {
  double value = script::ArgumentToReal(p_args, 0);
  auto type = static_cast<SpeedType>(script::ArgumentToInt32(p_args, 1));
  // Tested before the clock is fetched, so a refused value leaves the current speed as it was.
  if (value < 0) {
    script::ReportRuntimeError("game_set_speed() - game time can't run backwards");
    return;
  }
  host::FrameClock& clock = host::GetFrameClock();
  // Zero is taken out before the unit matters, because the microsecond branch divides by the
  // value. There 20000 microseconds per frame become 1000000 / 20000 = 50 frames per second.
  if (value == 0)
    (void)clock.SetFPS(0);
  else if (type == SpeedType::FramesPerSecond)
    (void)clock.SetFPS(value);
  else if (type == SpeedType::MicrosecondsPerFrame)
    (void)clock.SetFPS(1000000.0 / value);
}

EVENT_BUILTIN(EventPerformAsyncBuiltin) {
  // The script passes the subtype first and the map second. The script gets undefined whether or
  // not the post succeeds.
  EventPerformAsync(p_self, p_other, script::ArgumentToInt32(p_args, 0), script::ArgumentToInt32(p_args, 1));
  script::RValueSetUndefined(&r_result);
}

EVENT_BUILTIN(GameGetSpeed) {
  auto type = static_cast<SpeedType>(script::ArgumentToInt32(p_args, 0));
  const host::FrameClock& clock = host::GetFrameClock();
  double speed = 0;
  // HasSpeed guards the division below: without a speed the answer is 0 in either unit. At 50
  // frames per second the microsecond answer is 20000.
  if (clock.HasSpeed())
    speed = type == SpeedType::FramesPerSecond ? clock.GetFPS() : 1000000.0 / clock.GetFPS();
  script::RValueSetReal(&r_result, speed);
}

// None of these handlers looks at p_argc, so they rely on the caller to supply as many arguments
// as they read.
constexpr BuiltinRow kEvent[] = {
    {"event_inherited", 0, EventInheritedBuiltin},
    {"event_perform", 2, EventPerform},
    {"event_perform_object", 3, EventPerformObject},
    {"event_user", 1, EventUser},
    {"event_perform_async", 2, EventPerformAsyncBuiltin},
    {"alarm_get", 1, AlarmGet},
    {"alarm_set", 2, AlarmSet},
    {"game_set_speed", 2, GameSetSpeed},
    {"game_get_speed", 2, GameGetSpeed},
};

}  // namespace

// The event is posted, not run here, and neither instance travels with it. PostAsyncEvent takes
// the map before the subtype, the reverse of the order here.
void EventPerformAsync(VVObjectBase* p_self, VVObjectBase* p_other, int32_t p_subtype, int32_t p_map) {
  static_cast<void>(p_self);
  static_cast<void>(p_other);
  // The map belongs to the event from now on and is destroyed after its dispatch.
  static_cast<void>(data::PostAsyncEvent(p_map, p_subtype));
}

// The span points at a namespace-scope constant array, so it stays valid for the whole run.
std::span<const BuiltinRow> EventBuiltins() {
  return kEvent;
}

}  // namespace builtins
