#pragma once
// The debug overlay's log text and command console: the text every printing console prints once
// the overlay has started (at most kLogTextCap bytes after each append: the oldest whole lines
// go), and the console's command line, its splitting, running and name completion.
//
// Threads: the log text is appended from any printing thread and read, cleared and cut only
// under its lock; everything else runs on the main thread.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "runner/platform/Platform.h"

namespace ui {

inline constexpr size_t kLogTextCap = 10240;

// The console hearer the UI owner installs at start-up; it keeps text only once started.
class OverlayLog final : public platform::ConsoleHearer {
 public:
  void Hear(const char* p_text) override;
  void Start() { m_started.store(true); }
  // Appends p_text and cuts the oldest whole lines while the text is over the cap.
  void Append(const char* p_text);
  void Clear();
  [[nodiscard]] std::string Text() const;
  // Runs p_read with the text while the lock is held.
  template <typename Reader>
  void Read(Reader&& p_read) const {
    std::scoped_lock guard(m_mutex);
    p_read(m_text);
  }

 private:
  mutable std::mutex m_mutex;  // the overlay's text lock
  std::string m_text;
  std::atomic<bool> m_started{false};
};

// The UI owner's log (its state outlives the overlay's context).
[[nodiscard]] OverlayLog& DebugOverlayLog();
// The overlay begins to keep what the consoles print.
void StartLogCapture();

// The text split in place at white space into its tokens (no quoting: a quoted text with a space
// in it is two tokens).
[[nodiscard]] std::vector<char*> SplitCommandLine(char* r_text);
// Runs one split command with the global struct as self; unless quiet, prints the outcome to the
// debug console. Returns the outcome's text.
std::string RunConsoleCommand(const std::vector<char*>& p_tokens, bool p_quiet);
// Every function, variable and script name containing p_word, then each text of the game data's
// string table that contains it, reads as one word (no space, line end or '@') and is not listed
// yet; in completion order.
[[nodiscard]] std::vector<const char*> BuildCompletionList(const char* p_word);

// The console's command-line state, apart from the GUI so that it can be driven directly.
struct ConsoleInput {
  char line[1024] = {};
  bool popup_open = false;
  int32_t chosen = -1;
  int32_t selected = -1;
  int32_t last_word_length = -1;
  bool scroll_request = false;
  bool reclaim_focus = true;
  bool scroll_to_bottom = true;
  std::vector<const char*> completions;
  std::vector<std::string> history;  // oldest first
  int32_t recalled = -1;             // index into history, -1 none

  // Tab at p_cursor: rebuilds the list when the word before the cursor changed its length.
  void UpdateCompletion(int32_t p_cursor);
  // Up (p_up) or Down: moves through the popup or recalls history; the recalled line, or null.
  const char* HistoryStep(bool p_up);
  // Enter: the line runs (printed as ">line") and joins the history when it has a token.
  void Submit();
  // Escape: closes the list and clears the line.
  void Escape();
};

}  // namespace ui
