/*
 * Collects console text for as long as the object lives, by putting its own listener into the
 * console's one listener slot and handing the slot back on destruction. The text and its mutex are
 * function statics, so all captures share one string, and constructing another empties it. Readers
 * work on a copy taken under the lock, so printing threads can go on appending meanwhile.
 */
#pragma once
// Captures every line the consoles print while a `LogCapture` lives (any thread); every
// runtime error is shown meanwhile.

#include <mutex>
#include <string>

#include "runner/platform/Platform.h"
#include "tests/support/Show_Every_Error.h"

namespace host::testing_support {

class LogCapture {
 public:
  LogCapture() {
    Text().clear();
    platform::ConsoleHearerSlot& slot = platform::GetConsoleSettings().listener;
    m_previous = slot.IsInstalled() ? &slot.Get() : nullptr;
    slot.Install(m_listener);
  }
  ~LogCapture() {
    platform::ConsoleHearerSlot& slot = platform::GetConsoleSettings().listener;
    if (m_previous != nullptr)
      slot.Install(*m_previous);
    else
      slot.Remove();
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::string Captured() {
    std::lock_guard<std::mutex> guard(Lock());
    return Text();
  }
  size_t CountOf(const std::string& p_needle) {
    std::string text = Captured();
    size_t count = 0;
    // The search moves on by one character, so overlapping matches count: "aa" is found twice in
    // "aaa".
    for (size_t at = text.find(p_needle); at != std::string::npos; at = text.find(p_needle, at + 1)) ++count;
    return count;
  }

 private:
  static std::mutex& Lock() {
    static std::mutex lock;
    return lock;
  }
  static std::string& Text() {
    static std::string text;
    return text;
  }
  class Listener final : public platform::ConsoleHearer {
   public:
    void Hear(const char* p_text) override {
      std::lock_guard<std::mutex> guard(Lock());
      Text() += p_text;
    }
  };

  Listener m_listener;
  platform::ConsoleHearer* m_previous = nullptr;
  ::testing_support::ShowEveryError m_show_every_error;
};

}  // namespace host::testing_support
