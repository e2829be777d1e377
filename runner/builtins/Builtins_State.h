#pragma once
// The settings the general built-ins keep, held by their owner (Builtins_Owner.h).
//
// Threads: main thread only.

#include <cstdint>

#include "runner/builtins/Builtins.h"

namespace builtins {

// The calendar the date built-ins count in.
enum class DateZone : int32_t {
  Local = 0,  // the process's time zone (TZ)
  Utc = 1,
};

struct BuiltinsState {
  DateZone date_zone = DateZone::Local;
  DebugOverlayWords overlay;
  bool seed_read_only = false;  // set by the rollback code: scripts may not reseed
};

}  // namespace builtins
