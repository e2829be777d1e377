#pragma once
// Runtime errors: the one entry every error of the runner and of compiled game code goes
// through.
//
// `ReportRuntimeError` formats the message (at most 1023 characters), wraps it in a header that
// names where the game was (object event, timeline moment, room creation code or shader),
// collects the call stack from the frame chain, and then:
//   - once the game's code is loaded, throws it as a `VVTSLException` holding the exception
//     struct, which scripts can catch;
//   - before that, shows it (the "Code Error" dialog unless headless or -noerrors, the release
//     console, `error_last`), and a shown report ends the game at the end of the frame.
// While errors are suppressed a report only raises the pending-error flag and returns; every
// caller copes with the report returning by giving a neutral result.
//
// Threads: main thread only.

#include <cstdint>
#include <string>

#include "runner/platform/Service_Slot.h"

namespace script {

void ReportRuntimeError(const char* p_format, ...) __attribute__((format(printf, 1, 2)));
// Throws p_message (taken as text, never as a format) as a script exception, or shows it.
void ThrowRuntimeError(const char* p_message, bool p_fatal, bool p_show_only);
// Shows a finished error text (dialog, release console, `error_last`); a fatal one ends the game.
void ShowErrorMessage(const char* p_text, bool p_fatal);
// Lays the text out for the dialog and shows it; true when the user chose "Abort".
bool ShowErrorForm(const char* p_text, bool p_allow_ignore);
// The dialog text: a rule of underscores, tabs as seven spaces, each line break pair as one.
// Returns a text the caller frees with RuntimeFree.
char* LayoutErrorFormText(const char* p_text);
// The script call stack as text: one "name (line n)" a line, innermost first; "" while no script
// code runs.
[[nodiscard]] std::string CallStackText();

// Error flags and switches.
struct ErrorState {
  bool suppressed = false;        // reports only raise `pending`
  bool pending = false;           // raised by a suppressed report
  bool shown = false;             // `error_occurred`
  bool fatal_shown = false;       // from then on nothing more is shown or printed
  bool show_errors = true;        // off with -noerrors until the game options turn it on
  bool headless = false;          // -headless
  bool always_fatal = false;      // game option: every error is fatal
  bool game_code_loaded = false;  // errors are thrown from now on instead of shown
  bool break_on_error = false;    // debug_event "BreakOnError": a native debugger stops at the dialog
  // While set a shown error prints nothing and a fatal bytecode error stops the running code
  // instead of raising (the debugger's evaluations; the unhandled-exception handler's result).
  bool quiet = false;
  bool runtime_error = false;  // raised by every fatal bytecode error; the debugger reads it
};
ErrorState& GetErrorState();
// The text of the last shown error (`error_last`), "" when none.
const char* LastErrorText();
void SetLastErrorText(const char* p_text);

[[nodiscard]] inline bool PendingError() {
  return GetErrorState().pending;
}
inline void ClearPendingError() {
  GetErrorState().pending = false;
}

// Suppresses errors for a scope (quiet conversions) and puts both flags back on every exit.
class SuppressErrorsScope {
 public:
  SuppressErrorsScope();
  ~SuppressErrorsScope();
  SuppressErrorsScope(const SuppressErrorsScope&) = delete;
  SuppressErrorsScope& operator=(const SuppressErrorsScope&) = delete;

 private:
  bool m_suppressed;
  bool m_pending;
};

// Where the game is, kept by the event dispatcher, the room and timeline code and the shader
// compiler. Event type -2: room creation code; -1: shader compilation; 100000: a timeline
// moment (subtype the moment, object index the timeline); any other: an object event.
inline constexpr int32_t kEventRoomCreationCode = -2;
inline constexpr int32_t kEventShaderCompile = -1;
inline constexpr int32_t kEventTimelineMoment = 100000;

struct ErrorContext {
  int32_t event_type = 0;
  int32_t event_subtype = 0;
  int32_t object_index = -1;
  int32_t action_index = 0;
  int32_t room_index = -1;
  const char* shader_name = "";
  bool fragment_shader = false;
};
ErrorContext& GetErrorContext();

// What a shown error asks of the runner above the script runtime (the form:
// runner/platform/Service_Slot.h). The names of where it happened come from the instance
// directory (Instance_Directory.h).
class ErrorOutlet {
 public:
  virtual ~ErrorOutlet() = default;
  // The "Code Error" dialog: true when the user chose "Abort". Neutral: no dialog, false.
  virtual bool ShowDialog(const char* p_text, bool p_allow_ignore) = 0;
  // Forgets held keys and buttons. Neutral: nothing.
  virtual void ClearInput() = 0;
  // Asks the main window to close after a fatal error. Neutral: nothing.
  virtual void PostQuit() = 0;
  // Ends the process with p_exit_code after an exception no script caught (the runner shuts down
  // first). Neutral: standard output flushed and the process exited.
  virtual void EndProcess(int32_t p_exit_code) = 0;
};

class NoErrorOutlet : public ErrorOutlet {
 public:
  bool ShowDialog(const char*, bool) override { return false; }
  void ClearInput() override {}
  void PostQuit() override {}
  void EndProcess(int32_t p_exit_code) override;
};

using ErrorOutletSlot = platform::ServiceSlot<ErrorOutlet, NoErrorOutlet>;
[[nodiscard]] ErrorOutletSlot& ErrorOutletService();

// Called inside a catch block for an exception that escaped script code the runner ran itself
// (an event, a dispose call): a script exception takes the unhandled-exception path; any other
// exception is reported as a fatal error (std::bad_alloc as "Out of memory: ...", which ends the
// game even when showing it finds no memory).
void HandleUncaughtException();

}  // namespace script
