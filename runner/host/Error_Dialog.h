#pragma once
// The "Code Error" dialog that shows a runtime error: Abort ends the game, Ignore (offered only
// for an error that may be ignored) goes on; Copy puts the text on the clipboard and Clear
// empties the shown text, the dialog staying open after either.
//
// Threads: main thread only (modal).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace host {

inline constexpr int32_t kErrorDialogAbort = 1;
inline constexpr int32_t kErrorDialogIgnore = 0;

// Shows a box with the buttons given; the index pressed, or none when no box could be shown.
using ChoiceBox = std::optional<int32_t> (*)(std::string_view p_title, std::string_view p_text,
                                             std::span<const std::string_view> p_buttons);

// Pumps the window's messages twice, 100 ms apart, then shows the dialog with p_text (which
// Clear changes) until Abort or Ignore. Without a box: Abort unless the error may be ignored.
[[nodiscard]] int32_t ShowErrorCodeDialog(std::string& r_text, bool p_show_ignore, ChoiceBox p_box);

}  // namespace host
