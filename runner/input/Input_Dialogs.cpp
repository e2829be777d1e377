// The dialog request queue, its completion and delivery, and the blocking dialogs.
#include "runner/input/Input_Dialogs.h"

#include <cstdlib>
#include <deque>
#include <memory>

#include "runner/data/Data.h"
#include "runner/input/Input_Events.h"
#include "runner/input/Input_Main.h"
#include "runner/input/Input_Parts.h"
#include "runner/platform/Dialog_Tool.h"
#include "runner/platform/Platform.h"

namespace input {

namespace {

// Value of a request's state once it has its answer. Any other value counts as unanswered, so
// DialogShowNext picks the first request without it and TakeFinished the first request with it.
constexpr int32_t kDialogFinished = 7;

using detail::DialogModule;
using detail::DialogRequest;

DialogModule& Dialogs() {
  return InputSystem::State().dialogs;
}

bool DialogsShown() {
  return Dialogs().shown;
}

// The time a modal dialog blocks the main thread, told to the runner above.
class ModalScope {
 public:
  // Opening and closing are reported in pairs, even when an early return or a failed tool start
  // ends the scope.
  ModalScope() { InputRunnerService().Get().ModalDialogOpens(); }
  ~ModalScope() { InputRunnerService().Get().ModalDialogCloses(); }
  // A copy would report a second close for a single opening.
  ModalScope(const ModalScope&) = delete;
  ModalScope& operator=(const ModalScope&) = delete;
};

// Bounds an answer to the text buffer, cutting at a character boundary.
std::string Bounded(std::string_view p_text) {
  // Keeps at most 8193 bytes, one less than the limit, which counts the end. The loop steps back
  // while the first dropped byte is a UTF-8 continuation byte. For example, a three-byte character
  // starting at offset 8192 leaves offset 8193 inside it, so the cut moves to 8192 and the whole
  // character goes. Text that fits is returned unchanged, as the loop's first test fails at once.
  size_t length = std::min(p_text.size(), size_t(kDialogTextLimit - 1));
  while (length < p_text.size() && length > 0 && (static_cast<unsigned char>(p_text[length]) & 0xC0) == 0x80)
    --length;
  return std::string(p_text.substr(0, length));
}

// Assigns the id and appends under one lock, so ids rise in queue order. The dialog is opened from
// here only when the queue was empty; otherwise an earlier request is still waiting for its answer
// or its delivery, and DialogAsyncEvents moves on to this one after taking that one off.
int32_t Queue(DialogRequest p_request) {
  DialogModule& module = Dialogs();
  bool was_empty = false;
  int32_t id = 0;
  {
    platform::MutexLock lock(module.http_mutex);
    id = module.next_id++;
    p_request.id = id;
    was_empty = module.requests.empty();
    module.requests.push_back(std::move(p_request));
  }
  // Runs after the lock's block has ended because DialogShowNext takes the same mutex. It may also
  // finish the request at once, so the id can belong to an answered request by the time the caller
  // gets it; the event still waits for DialogAsyncEvents.
  if (was_empty) DialogShowNext();
  return id;
}

DialogRequest MakeRequest(DialogKind p_kind, std::string_view p_caption, std::string_view p_prompt,
                          std::string p_default, std::string p_password) {
  DialogRequest request;
  request.kind = p_kind;
  request.caption = std::string(p_caption);
  request.prompt = std::string(p_prompt);
  request.default_text = std::move(p_default);
  request.default_password = std::move(p_password);
  return request;
}

// A tool request of a kind with its title and texts.
platform::DialogToolRequest MakeToolRequest(platform::DialogToolKind p_kind, std::string_view p_title,
                                            std::string_view p_prompt, std::string p_default) {
  platform::DialogToolRequest request;
  request.kind = p_kind;
  request.title = std::string(p_title);
  request.prompt = std::string(p_prompt);
  request.default_text = std::move(p_default);
  return request;
}

platform::DialogToolRequest ToolRequest(const DialogRequest& p_request) {
  platform::DialogToolRequest tool;
  tool.title = p_request.kind == DialogKind::Login ? "Login" : p_request.caption;
  tool.prompt = p_request.prompt;
  tool.default_text = p_request.default_text;
  switch (p_request.kind) {
    case DialogKind::InputQuery:
      tool.kind = platform::DialogToolKind::TextEntry;
      break;
    case DialogKind::Question:
      tool.kind = platform::DialogToolKind::Question;
      break;
    case DialogKind::Message:
      tool.kind = platform::DialogToolKind::Message;
      break;
    case DialogKind::Login:
      tool.kind = platform::DialogToolKind::Login;
      break;
  }
  return tool;
}

// Completes request p_id from a closed dialog's answer, as its kind's buttons do.
void CompleteFromAnswer(int32_t p_id, DialogKind p_kind, const platform::DialogToolAnswer& p_answer) {
  switch (p_kind) {
    case DialogKind::InputQuery:
      // A cancelled entry and an accepted empty one both carry empty text; only the status, 0 or
      // 1, tells them apart.
      DialogComplete(p_id, p_answer.accepted ? 1 : 0, p_answer.accepted ? Bounded(p_answer.text) : "");
      return;
    case DialogKind::Question:
      platform::DebugConsole().Output(p_answer.accepted ? "Finished dialog - IDOK\n"
                                                        : "Finished dialog - IDCANCEL\n");
      // The text "1" becomes both the result string and the number 1 in the answer map; a refusal
      // gives an empty string and 0.
      DialogComplete(p_id, p_answer.accepted ? 1 : 0, p_answer.accepted ? "1" : "");
      return;
    case DialogKind::Message:
      DialogComplete(p_id, p_answer.accepted ? 1 : 0, p_answer.accepted ? "OK" : "");
      return;
    case DialogKind::Login: {
      if (!p_answer.accepted) {
        DialogCompleteLogin(p_id, 0, "");
        return;
      }
      const std::string user = Bounded(p_answer.text);
      // The length is passed separately because the user name may itself contain "#". The name
      // "a#b" with password "pw" gives length 3 and "a#b#pw", so the split falls at the second
      // "#".
      DialogCompleteLogin(p_id, int32_t(user.size()), user + "#" + Bounded(p_answer.password));
      return;
    }
  }
}

// The map of a finished request, as its kind's delivery builds it.
int32_t BuildAnswerMap(const DialogRequest& p_request) {
  // Builds a new map that the caller must destroy. Id and status are set for every kind; a message
  // adds nothing else.
  const int32_t map = data::CreateDsMapFromPairs(0, nullptr, nullptr, nullptr);
  (void)data::DsMapAddReal(map, "id", double(p_request.id));
  switch (p_request.kind) {
    case DialogKind::InputQuery:
    case DialogKind::Question: {
      // The number is read from the front of the text: "12abc" gives 12, and text with no leading
      // number gives 0.
      const std::string text(p_request.data.c_str());
      (void)data::DsMapAddString(map, "result", text.c_str());
      (void)data::DsMapAddReal(map, "value", std::strtod(text.c_str(), nullptr));
      break;
    }
    case DialogKind::Message:
      break;
    case DialogKind::Login: {
      // With a user name the data is "name\0password"; without one no 0 byte was placed, and
      // the text after the first "#" is the password.
      const std::string& data = p_request.data;
      // A positive status is the name's length plus one, so the 0 byte sits at status - 1. For
      // "bob" and "pw" the data is "bob\0pw" with status 4: split is 3, the name is the first
      // three bytes and the password starts at 4. For an empty name the data is "#pw" with status
      // 0 and split is 0. A cancelled login has no "#", so the split is past the end and both
      // texts are empty.
      const size_t split = p_request.status > 0 ? size_t(p_request.status - 1) : data.find('#');
      const std::string user = p_request.status > 0 ? data.substr(0, split) : std::string();
      const std::string password = split < data.size() ? data.substr(split + 1) : std::string();
      (void)data::DsMapAddString(map, "username", user.c_str());
      (void)data::DsMapAddString(map, "password", password.c_str());
      break;
    }
  }
  (void)data::DsMapAddReal(map, "status", double(p_request.status));
  return map;
}

// Takes the oldest finished request off the queue; none when the oldest is still open.
std::optional<DialogRequest> TakeFinished() {
  DialogModule& module = Dialogs();
  platform::MutexLock lock(module.http_mutex);
  // Searches from the oldest and passes over unanswered requests, so a later request that finished
  // first is delivered first. The record is moved out before the erase, which lets the caller work
  // on it without holding the lock.
  for (auto it = module.requests.begin(); it != module.requests.end(); ++it) {
    if (it->state != kDialogFinished) continue;
    DialogRequest finished = std::move(*it);
    module.requests.erase(it);
    return finished;
  }
  return std::nullopt;
}

}  // namespace

// Read each time a dialog is about to open. Turning it off does not close one that is already
// open.
void SetDialogsShown(bool p_shown) {
  Dialogs().shown = p_shown;
}

const std::string& DialogCaption() {
  return Dialogs().caption;
}
// Title for MessageModal. The asynchronous requests carry their own caption instead.
void SetDialogCaption(std::string_view p_caption) {
  Dialogs().caption = std::string(p_caption);
}

// The default text is cut to the same limit as an answer.
int32_t DialogRequestInput(std::string_view p_caption, std::string_view p_prompt,
                           std::string_view p_default) {
  return Queue(MakeRequest(DialogKind::InputQuery, p_caption, p_prompt, Bounded(p_default), ""));
}
int32_t DialogRequestQuestion(std::string_view p_caption, std::string_view p_prompt) {
  return Queue(MakeRequest(DialogKind::Question, p_caption, p_prompt, "", ""));
}
int32_t DialogRequestMessage(std::string_view p_caption, std::string_view p_text) {
  return Queue(MakeRequest(DialogKind::Message, p_caption, p_text, "", ""));
}
int32_t DialogRequestLogin(std::string_view p_user, std::string_view p_password) {
  return Queue(MakeRequest(DialogKind::Login, "Login", "", Bounded(p_user), Bounded(p_password)));
}

void DialogShowNext() {
  DialogModule& module = Dialogs();
  // An id of -1 means that no dialog is open; this test keeps a second tool from replacing the
  // running one.
  if (module.open_id >= 0) return;
  std::optional<DialogRequest> next;
  {
    platform::MutexLock lock(module.http_mutex);
    for (const DialogRequest& request : module.requests)
      if (request.state != kDialogFinished) {
        // Takes a copy, since the lock is released before the dialog opens and other threads may
        // complete requests meanwhile. The request itself stays in the queue until its answer is
        // delivered.
        next = request;
        break;
      }
  }
  if (!next) return;
  if (DialogsShown()) module.open_dialog = platform::StartDialogTool(ToolRequest(*next));
  if (module.open_dialog) {
    // DialogAsyncEvents uses this id to match the tool's answer to its request.
    module.open_id = next->id;
    return;
  }
  // No tool: a message or question can still take a system box (which blocks); anything else,
  // and everything while dialogs are not shown, is answered as Cancel.
  platform::DialogToolAnswer answer;
  if (DialogsShown() && (next->kind == DialogKind::Message || next->kind == DialogKind::Question)) {
    const ModalScope modal;
    if (next->kind == DialogKind::Message)
      answer.accepted = platform::ShowSystemMessageBox(next->caption, next->prompt);
    else
      answer.accepted = platform::AskSystemQuestion(next->caption, next->prompt).value_or(false);
  }
  // Reached only when no tool is running. The answer starts as not accepted, so it stands for
  // Cancel unless a system box changed it. This only marks the request finished; its event is
  // raised by DialogAsyncEvents.
  CompleteFromAnswer(next->id, next->kind, answer);
}

// Only records the answer under the lock. Raising the event is left to DialogAsyncEvents, so
// another thread calling this never runs script code. The text is copied by its length, which
// keeps the 0 byte inside a login answer.
void DialogComplete(int32_t p_id, int32_t p_status, std::string_view p_text) {
  DialogModule& module = Dialogs();
  platform::MutexLock lock(module.http_mutex);
  for (DialogRequest& request : module.requests) {
    if (request.id != p_id) continue;
    request.state = kDialogFinished;
    request.status = p_status;
    request.data = std::string(p_text);
    return;
  }
}

void DialogCompleteLogin(int32_t p_id, int32_t p_length, std::string_view p_text) {
  std::string data(p_text);
  int32_t status = p_length;
  // Replaces the separator with a 0 byte and counts it in the status: length 3 with "bob#pw"
  // becomes "bob\0pw" and 4. With length 0 the text stays as it is, and BuildAnswerMap looks for
  // the "#" instead.
  if (p_length > 0 && size_t(p_length) < data.size() && data[size_t(p_length)] == '#') {
    data[size_t(p_length)] = '\0';
    status = p_length + 1;
  }
  DialogComplete(p_id, status, data);
}

// Has to be called repeatedly, as it is what polls the open tool and raises the events. One call
// first collects the tool's answer if it has closed, then delivers every finished request,
// including those completed elsewhere.
void DialogAsyncEvents() {
  DialogModule& module = Dialogs();
  if (module.open_dialog) {
    if (std::optional<platform::DialogToolAnswer> answer = module.open_dialog->Poll()) {
      // If the request has already left the queue, the kind stays Message and the completion finds
      // no matching id, so the late answer is dropped.
      DialogKind kind = DialogKind::Message;
      {
        platform::MutexLock lock(module.http_mutex);
        for (const DialogRequest& request : module.requests)
          if (request.id == module.open_id) kind = request.kind;
      }
      CompleteFromAnswer(module.open_id, kind, *answer);
      // Both fields must be cleared before the loop below, or DialogShowNext would return early
      // and the next request would never open.
      module.open_dialog.reset();
      module.open_id = -1;
    }
  }
  // The queue is searched afresh on each pass because DialogShowNext and the event may both change
  // it. When nothing can be shown, DialogShowNext cancels the next request at once and the
  // following pass delivers it, so a waiting queue drains in one call.
  while (std::optional<DialogRequest> finished = TakeFinished()) {
    const int32_t map = BuildAnswerMap(*finished);
    DialogShowNext();
    // The previous map is put back after the event, so an asynchronous event already in progress
    // keeps its own. The new map exists only for the duration of this event.
    const int32_t saved = data::AsyncLoadMap();
    data::SetAsyncLoadMap(map);
    EventWorldService().Get().RaiseAsyncEvent(kDialogAsyncEvent);
    data::SetAsyncLoadMap(saved);
    data::DsMapDestroyIfExists(map);
  }
}

// Requests still queued, answered or not, are dropped without an event. The id counter is not
// reset, so later requests get new ids.
void DialogsShutdown() {
  DialogModule& module = Dialogs();
  module.open_dialog.reset();
  module.open_id = -1;
  platform::MutexLock lock(module.http_mutex);
  module.requests.clear();
}

// --- Blocking forms ------------------------------------------------------------------------------------

bool InputQueryModal(std::string_view p_caption, std::string_view p_prompt, std::string_view p_default,
                     std::string* r_answer) {
  if (!DialogsShown()) return false;
  platform::DialogToolRequest request =
      MakeToolRequest(platform::DialogToolKind::TextEntry, p_caption, p_prompt, Bounded(p_default));
  // Declared before the dialog, so the dialog object is destroyed first and the close is reported
  // last.
  const ModalScope modal;
  std::unique_ptr<platform::DialogProcess> dialog = platform::StartDialogTool(request);
  if (!dialog) return false;
  platform::DialogToolAnswer answer = dialog->Wait();
  if (!answer.accepted) return false;
  *r_answer = Bounded(answer.text);
  return true;
}

bool QuestionModal(std::string_view p_caption, std::string_view p_prompt) {
  if (!DialogsShown()) return false;
  const ModalScope modal;
  // An empty result means that the system box gave no answer, and only then is the tool tried. If
  // the tool cannot start either, the question counts as No.
  if (std::optional<bool> yes = platform::AskSystemQuestion(p_caption, p_prompt)) return *yes;
  platform::DialogToolRequest request =
      MakeToolRequest(platform::DialogToolKind::Question, p_caption, p_prompt, "");
  std::unique_ptr<platform::DialogProcess> dialog = platform::StartDialogTool(request);
  return dialog && dialog->Wait().accepted;
}

void MessageModal(std::string_view p_text) {
  if (!DialogsShown()) return;
  const ModalScope modal;
  // The tool is the fallback when the system box reports failure. If neither can be shown, the
  // message is skipped and the caller goes on.
  if (platform::ShowSystemMessageBox(Dialogs().caption, p_text)) return;
  platform::DialogToolRequest request =
      MakeToolRequest(platform::DialogToolKind::Message, Dialogs().caption, p_text, "");
  if (std::unique_ptr<platform::DialogProcess> dialog = platform::StartDialogTool(request))
    (void)dialog->Wait();
}

namespace {

std::optional<std::string> FileDialog(platform::DialogToolKind p_kind, std::string_view p_filter,
                                      std::string_view p_name, std::string_view p_directory,
                                      std::string_view p_title) {
  if (!DialogsShown()) return std::nullopt;
  platform::DialogToolRequest request;
  request.kind = p_kind;
  request.title = std::string(p_title);
  request.filter = std::string(p_filter);
  request.file_name = std::string(p_name.substr(0, 259));
  request.directory = std::string(p_directory);
  // The file dialogs run without the debugger's thread: only the message, question and text
  // entry dialogs keep the debugger served while they are open.
  std::unique_ptr<platform::DialogProcess> dialog = platform::StartDialogTool(request);
  if (!dialog) return std::nullopt;
  platform::DialogToolAnswer answer = dialog->Wait();
  // An accepted dialog with an empty name is treated like Cancel, so callers never receive an
  // empty path.
  if (!answer.accepted || answer.text.empty()) return std::nullopt;
  return answer.text;
}

}  // namespace

std::optional<std::string> OpenFileDialog(std::string_view p_filter, std::string_view p_name,
                                          std::string_view p_directory, std::string_view p_title) {
  std::optional<std::string> path =
      FileDialog(platform::DialogToolKind::OpenFile, p_filter, p_name, p_directory, p_title);
  // The player chose this file: the game may read it even outside its own folders.
  if (path) (void)data::PathListAdd(&data::ReadAllowList(), path->c_str(), false);
  return path;
}

std::optional<std::string> SaveFileDialog(std::string_view p_filter, std::string_view p_name,
                                          std::string_view p_directory, std::string_view p_title) {
  std::optional<std::string> path =
      FileDialog(platform::DialogToolKind::SaveFile, p_filter, p_name, p_directory, p_title);
  // On Cancel nothing is added to the write list.
  if (!path) return path;
  // A name typed without an extension takes the filter's first one, as the system dialog adds it.
  const size_t slash = path->rfind('/');
  // The search for a dot starts at the last slash, so dots in folder names do not count. With the
  // filter "Save|*.sav", "/games/v1.2/slot" becomes "/games/v1.2/slot.sav", while
  // "/games/slot.txt" is kept. The extension has to be added before the path goes on the write
  // list, so that the list holds the name the game will use.
  const std::string extension = DefaultSaveExtension(p_filter);
  if (!extension.empty() && path->find('.', slash == std::string::npos ? 0 : slash) == std::string::npos)
    *path += "." + extension;
  // The player chose this file: the game may write it even outside the save area.
  (void)data::PathListAdd(&data::WriteAllowList(), path->c_str(), false);
  return path;
}

// For "Save|*.sav;*.bak" the bar is at 4, the dot at 6 and the end at 10, which gives "sav". The
// dot is searched for in everything after the first bar, so "All|*|Text|*.txt" gives "txt". A
// filter without a bar, or without a dot after it, gives an empty string, and SaveFileDialog then
// leaves the name alone.
std::string DefaultSaveExtension(std::string_view p_filter) {
  const size_t bar = p_filter.find('|');
  if (bar == std::string_view::npos) return {};
  const size_t dot = p_filter.find('.', bar + 1);
  if (dot == std::string_view::npos) return {};
  const size_t end = p_filter.find_first_of("|;", dot + 1);
  std::string extension(
      p_filter.substr(dot + 1, end == std::string_view::npos ? std::string_view::npos : end - dot - 1));
  // "*" names no extension of its own.
  return extension == "*" ? std::string() : extension;
}

}  // namespace input
