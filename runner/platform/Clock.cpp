/*
 * Times come from the monotonic clock, so setting the system's date does not move them.
 */
#include <time.h>

#include "runner/platform/Platform.h"

namespace platform {

int64_t NowNanoseconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

int64_t NowMicroseconds() {
  return NowNanoseconds() / 1000;
}

}  // namespace platform
