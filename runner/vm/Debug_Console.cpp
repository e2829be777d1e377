/*
 * Gathers printed text under a lock until a reply takes it.
 */
#include "runner/vm/Debug_Console.h"

#include <algorithm>
#include <cstring>

namespace vm {

void DebuggerConsoleQueue::Hear(const char* p_text) {
  if (!m_forwarding.load(std::memory_order_acquire) || p_text == nullptr) return;
  std::scoped_lock guard(m_lock);
  if (!m_used) m_text.reserve(kConsoleBlockBytes);
  m_used = true;
  // At most 32767 characters are held: with 32760 queued, a piece of 20 keeps its first 7 and
  // loses the rest.
  const size_t room = kConsoleBlockBytes - 1 - m_text.size();
  m_text.append(p_text, std::min(std::strlen(p_text), room));
}

std::string DebuggerConsoleQueue::Take() {
  std::scoped_lock guard(m_lock);
  std::string text = std::move(m_text);
  m_text.clear();
  return text;
}

size_t DebuggerConsoleQueue::BlockBytes() const {
  std::scoped_lock guard(m_lock);
  return m_used ? kConsoleBlockBytes : 0;
}

}  // namespace vm
