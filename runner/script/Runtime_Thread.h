#pragma once
// The main thread: script code, drawing and the collector's bookkeeping run only there.

#include <cstdint>

namespace script {

namespace detail {
inline constexpr uint32_t kMainThreadMarker = 0x1337C0DE;
// kMainThreadMarker on the thread SetMainThread ran on, 0 on every other.
extern constinit thread_local uint32_t t_thread_marker;
// CheckMainThread's call off the marked main thread: reports unless the thread counts as main.
void CheckUnmarkedThread(const char* p_what);
}  // namespace detail

// Records the calling thread as the main thread (start-up).
void SetMainThread();
[[nodiscard]] bool IsMainThread();
// True on the thread start-up named main (IsMainThread is then true too), without a call.
[[nodiscard]] inline bool OnMarkedMainThread() {
  return detail::t_thread_marker == detail::kMainThreadMarker;
}
// Prints "THREAD SAFETY ERROR, this code can only be executed on the main thread:\n%s\n" when
// called from another thread; the caller goes on either way. Inline, so that paths as hot as the
// write barrier make no call on the marked main thread.
inline void CheckMainThread(const char* p_what) {
  if (!OnMarkedMainThread()) detail::CheckUnmarkedThread(p_what);
}

}  // namespace script
