#pragma once
// The monotonic clock of the runner, in microseconds and nanoseconds since an arbitrary start.

#include <cstdint>

namespace platform {

[[nodiscard]] int64_t NowMicroseconds();
[[nodiscard]] int64_t NowNanoseconds();

}  // namespace platform
