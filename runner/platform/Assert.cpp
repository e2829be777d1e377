/*
 * Prints the failed condition, its message and its place to standard error, then aborts, so
 * control never returns.
 */
#include "runner/platform/Assert.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

void AssertFailed(const char* p_condition, const char* p_message, const char* p_file, int p_line) {
  std::fprintf(stderr, "%s:%d: assertion failed: %s (%s)\n", p_file, p_line, p_condition,
               p_message ? p_message : "");
  std::fflush(stderr);
  std::abort();
}

}  // namespace platform
