#pragma once
// The main thread: script code, drawing and the collector's bookkeeping run only there.

#include <cstdint>

namespace script {

namespace detail {
inline constexpr uint32_t kMainThreadMarker = 0x1337C0DE;
// kMainThreadMarker on the thread SetMainThread ran on, 0 on every other.
extern constinit thread_local uint32_t t_thread_marker;
}  // namespace detail

// Records the calling thread as the main thread (start-up).
void SetMainThread();
[[nodiscard]] bool IsMainThread();
// True on the thread start-up named main (IsMainThread is then true too), without a call: for
// checks on paths as hot as the write barrier, which call CheckMainThread only when it is false.
[[nodiscard]] inline bool OnMarkedMainThread() {
  return detail::t_thread_marker == detail::kMainThreadMarker;
}
// Prints "THREAD SAFETY ERROR, this code can only be executed on the main thread:\n%s\n" when
// called from another thread; the caller goes on either way.
void CheckMainThread(const char* p_what);

}  // namespace script
