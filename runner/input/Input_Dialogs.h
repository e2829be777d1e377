#pragma once
// The dialogs scripts open: blocking ones (text, number, question, message, file names) that
// return their answer, and asynchronous ones (text, number, question, message, login) that
// return a request id at once and deliver the answer as an asynchronous Dialog event (Other 63)
// whose `async_load` map holds the id and the answer.
//
// Asynchronous requests wait in a queue; only the oldest unanswered one has a dialog open, and
// the next opens when its answer has been delivered. Dialogs are shown by the desktop's dialog
// tool or the system boxes (runner/platform/Dialog_Tool.h); when dialogs may not be shown
// (headless, no tool for the kind) a request is answered as the player's Cancel, so its event
// still arrives and nothing waits forever.
//
// The request list is the runner's list of asynchronous requests in its least form: records
// with an id, a finished state, a status and the answer, guarded by "HttpMutex" because answers
// may be completed from other threads.
//
// Threads: main thread, except DialogComplete and DialogCompleteLogin (any thread).

#include <cstdint>
#include <string>
#include <string_view>

namespace input {

inline constexpr int32_t kDialogAsyncEvent = 63;
inline constexpr int32_t kDialogTextLimit = 8194;  // bytes of an answer, its end included

enum class DialogKind : int32_t { InputQuery = 0, Question = 1, Message = 2, Login = 3 };

// --- Asynchronous requests: each returns the request id ---------------------------------------
[[nodiscard]] int32_t DialogRequestInput(std::string_view p_caption, std::string_view p_prompt,
                                         std::string_view p_default);
[[nodiscard]] int32_t DialogRequestQuestion(std::string_view p_caption, std::string_view p_prompt);
[[nodiscard]] int32_t DialogRequestMessage(std::string_view p_caption, std::string_view p_text);
[[nodiscard]] int32_t DialogRequestLogin(std::string_view p_user, std::string_view p_password);
// Opens the dialog of the oldest unanswered request, unless one is open; without a way to show
// it the request is answered as Cancel at once.
void DialogShowNext();
// Marks request p_id finished with the status and answer; an unknown id changes nothing.
void DialogComplete(int32_t p_id, int32_t p_status, std::string_view p_text);
// p_text is the user name, "#" and the password; p_length the user name's length.
void DialogCompleteLogin(int32_t p_id, int32_t p_length, std::string_view p_text);

// --- Blocking forms ------------------------------------------------------------------------------------
// True on OK, with the answer; false on Cancel (the answer untouched).
[[nodiscard]] bool InputQueryModal(std::string_view p_caption, std::string_view p_prompt,
                                   std::string_view p_default, std::string* r_answer);
// True for Yes.
[[nodiscard]] bool QuestionModal(std::string_view p_caption, std::string_view p_prompt);
void MessageModal(std::string_view p_text);
// The save dialog's default extension: the text after the first "." that follows the first "|",
// up to the next "|" or ";".
[[nodiscard]] std::string DefaultSaveExtension(std::string_view p_filter);

}  // namespace input
