#pragma once
// The main thread: script code, drawing and the collector's bookkeeping run only there.

namespace script {

// Records the calling thread as the main thread (start-up).
void SetMainThread();
[[nodiscard]] bool IsMainThread();
// Prints "THREAD SAFETY ERROR, this code can only be executed on the main thread:\n%s\n" when
// called from another thread; the caller goes on either way.
void CheckMainThread(const char* p_what);

}  // namespace script
