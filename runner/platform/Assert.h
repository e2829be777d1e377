#pragma once
// RUNNER_ASSERT: a broken internal invariant stops the process with a message. It is never
// compiled out: continuing past a broken invariant would corrupt script state silently.

namespace platform {
[[noreturn]] void AssertFailed(const char* p_condition, const char* p_message, const char* p_file,
                               int p_line);
}  // namespace platform

#define RUNNER_ASSERT(condition, message)                                  \
  do {                                                                     \
    if (!(condition)) [[unlikely]]                                         \
      ::platform::AssertFailed(#condition, (message), __FILE__, __LINE__); \
  } while (0)
