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
    m_previous = platform::GetConsoleSettings().log_listener;
    platform::GetConsoleSettings().log_listener = &Listen;
  }
  ~LogCapture() { platform::GetConsoleSettings().log_listener = m_previous; }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::string Captured() {
    std::lock_guard<std::mutex> guard(Lock());
    return Text();
  }
  size_t CountOf(const std::string& p_needle) {
    std::string text = Captured();
    size_t count = 0;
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
  static void Listen(const char* p_text) {
    std::lock_guard<std::mutex> guard(Lock());
    Text() += p_text;
  }

  void (*m_previous)(const char*) = nullptr;
  ::testing_support::ShowEveryError m_show_every_error;
};

}  // namespace host::testing_support
