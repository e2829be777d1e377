#pragma once
// For tests that look at several runtime errors in a row: while a `ShowEveryError` lives, errors
// are shown (printed on the release console) rather than thrown, and a shown fatal error does
// not silence the next one. It leaves the error state as it found it.

#include "runner/script/Script.h"

namespace testing_support {

class ShowEveryError {
 public:
  ShowEveryError() : m_state(script::GetErrorState()), m_post_quit(script::GetErrorServices().post_quit) {
    script::ErrorState& state = script::GetErrorState();
    state.game_code_loaded = false;
    state.headless = true;
    state.fatal_shown = false;
    // Asking the window to close is the last step of showing a fatal error.
    script::GetErrorServices().post_quit = [] { script::GetErrorState().fatal_shown = false; };
  }
  ~ShowEveryError() {
    script::GetErrorServices().post_quit = m_post_quit;
    script::GetErrorState() = m_state;
  }
  ShowEveryError(const ShowEveryError&) = delete;
  ShowEveryError& operator=(const ShowEveryError&) = delete;

 private:
  script::ErrorState m_state;
  void (*m_post_quit)();
};

}  // namespace testing_support
