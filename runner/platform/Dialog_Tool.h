#pragma once
// The desktop's dialog tool: text, number, login, question, message and file dialogs shown by a
// separate program of the desktop ("zenity", else "kdialog", the first found on PATH), and the
// system message and question boxes.
//
// A tool runs as a child process started with an argument vector (never through a shell), so
// no text of a script can change what runs; its answer is read from its standard output. A
// dialog runs without blocking: `DialogProcess::Poll` answers once the player has closed it.
// Without a tool every dialog is unavailable, and the caller answers as the player's Cancel.
//
// Threads: main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class DialogToolKind : uint8_t {
  TextEntry,  // title, prompt, default text -> the text
  Question,   // title, prompt -> accepted or declined
  Message,    // title, prompt -> accepted
  Login,      // title -> user name and password
  OpenFile,   // title, filter, file name, directory -> the path
  SaveFile,   // as OpenFile, asking before overwriting
};

struct DialogToolRequest {
  DialogToolKind kind = DialogToolKind::Message;
  std::string title;
  std::string prompt;
  std::string default_text;
  // File dialogs: "description|pattern[;pattern]|description|pattern..." as the scripts give it.
  std::string filter;
  std::string file_name;
  std::string directory;
};

struct DialogToolAnswer {
  bool accepted = false;  // OK or Yes; false for Cancel, No and a failed tool
  std::string text;       // the text or path; for a login the user name
  std::string password;   // a login's password
};

class DialogProcess {
 public:
  virtual ~DialogProcess() = default;
  // The answer once the dialog has closed; none while it is open.
  [[nodiscard]] virtual std::optional<DialogToolAnswer> Poll() = 0;
  // Blocks until the dialog closes.
  [[nodiscard]] virtual DialogToolAnswer Wait() = 0;
};

// The tool found on PATH ("zenity" or "kdialog"), empty when none.
[[nodiscard]] std::string FindDialogTool();
// The argument vector that shows p_request with the named tool; empty when that tool cannot
// show this kind.
[[nodiscard]] std::vector<std::string> DialogToolArguments(std::string_view p_tool,
                                                           const DialogToolRequest& p_request);
// Reads a tool's exit status and standard output as the answer to p_request.
[[nodiscard]] DialogToolAnswer ParseDialogToolAnswer(std::string_view p_tool, DialogToolKind p_kind,
                                                     int p_exit_status, std::string_view p_output);
// Starts the dialog; null when no tool is installed, the tool cannot show the kind, or the
// process could not start.
[[nodiscard]] std::unique_ptr<DialogProcess> StartDialogTool(const DialogToolRequest& p_request);

// The icon of a system message box.
enum class MessageBoxIcon { Information, Warning };
// The system boxes (SDL): a message box and a Yes/No question. False, or none, when no box could
// be shown.
bool ShowSystemMessageBox(std::string_view p_title, std::string_view p_text,
                          MessageBoxIcon p_icon = MessageBoxIcon::Information);
[[nodiscard]] std::optional<bool> AskSystemQuestion(std::string_view p_title, std::string_view p_text);
// A box with p_buttons left to right: the index of the one pressed; none when no box could be
// shown or it was closed without one.
[[nodiscard]] std::optional<int32_t> ShowSystemChoiceBox(std::string_view p_title, std::string_view p_text,
                                                         std::span<const std::string_view> p_buttons);

}  // namespace platform
