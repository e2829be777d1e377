#pragma once
// The settings and tables the general built-ins keep (the open GIFs among them), held by their
// owner (Builtins_Owner.h).
//
// Threads: main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "runner/builtins/Builtins.h"
#include "runner/builtins/Gif_Encoder.h"

namespace builtins {

// The calendar the date built-ins count in.
enum class DateZone : int32_t {
  Local = 0,  // the process's time zone (TZ)
  Utc = 1,
};

struct BuiltinsState {
  DateZone date_zone = DateZone::Local;
  bool seed_read_only = false;                   // set by the rollback code: scripts may not reseed
  std::vector<std::unique_ptr<GifWriter>> gifs;  // the open GIFs by index; null slots are free
};

}  // namespace builtins
