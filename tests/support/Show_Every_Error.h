#pragma once
// For tests that look at several runtime errors in a row: while a `ShowEveryError` lives, errors
// are shown (printed on the release console) rather than thrown, and a shown fatal error does
// not silence the next one. It leaves the error state as it found it.

#include "runner/script/Script.h"

namespace testing_support {

class ShowEveryError {
 public:
  ShowEveryError()
      : m_state(script::GetErrorState()),
        m_had_provider(script::ErrorOutletService().IsInstalled()),
        m_outlet(script::ErrorOutletService().Get()) {
    script::ErrorState& state = script::GetErrorState();
    state.game_code_loaded = false;
    state.headless = true;
    state.fatal_shown = false;
    script::ErrorOutletService().Install(m_outlet);
  }
  ~ShowEveryError() {
    if (m_had_provider)
      script::ErrorOutletService().Install(m_outlet.previous);
    else
      script::ErrorOutletService().Remove();
    script::GetErrorState() = m_state;
  }
  ShowEveryError(const ShowEveryError&) = delete;
  ShowEveryError& operator=(const ShowEveryError&) = delete;

 private:
  // The outlet that was there, but for the quit: asking the window to close is the last step of
  // showing a fatal error, and here it lets the next one be shown.
  class Outlet final : public script::ErrorOutlet {
   public:
    explicit Outlet(script::ErrorOutlet& p_previous) : previous(p_previous) {}
    bool ShowDialog(const char* p_text, bool p_allow_ignore) override {
      return previous.ShowDialog(p_text, p_allow_ignore);
    }
    void ClearInput() override { previous.ClearInput(); }
    void PostQuit() override { script::GetErrorState().fatal_shown = false; }
    void EndProcess(int32_t p_exit_code) override { previous.EndProcess(p_exit_code); }

    script::ErrorOutlet& previous;
  };

  script::ErrorState m_state;
  bool m_had_provider;
  Outlet m_outlet;
};

}  // namespace testing_support
