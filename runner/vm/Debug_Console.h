#pragma once
// The console text queued for the debugger: while the link forwards, every piece the printing
// consoles print is appended here unchanged, until the next status or paused-state reply takes
// it. The queue is the consoles' debugger slot's provider (runner/platform/Platform.h), installed
// by the bytecode side's owner at start-up. Its text is bounded by kConsoleBlockBytes: what does
// not fit is dropped until a reply empties the queue.
//
// Threads: Hear from any thread that prints; the queue guards its text with its own lock. The
// rest from the thread that polls the link.

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>

#include "runner/platform/Platform.h"

namespace vm {

inline constexpr size_t kConsoleBlockBytes = 32768;

class DebuggerConsoleQueue final : public platform::ConsoleHearer {
 public:
  void Hear(const char* p_text) override;
  // On while a debug server exists.
  void SetForwarding(bool p_on) { m_forwarding.store(p_on, std::memory_order_release); }
  // The queued text; the queue is empty afterwards.
  [[nodiscard]] std::string Take();
  // The block's size once text has been queued, else 0.
  [[nodiscard]] size_t BlockBytes() const;

 private:
  std::atomic<bool> m_forwarding{false};
  mutable std::mutex m_lock;
  std::string m_text;
  bool m_used = false;
};

}  // namespace vm
