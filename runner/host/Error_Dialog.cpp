// The "Code Error" dialog over a system box with the dialog's buttons.
#include "runner/host/Error_Dialog.h"

#include <vector>

#include "runner/host/Frame_Timing.h"
#include "runner/host/Window_Main.h"
#include "runner/platform/Platform.h"
#include "runner/platform/Window_System.h"

namespace host {

namespace {

constexpr int64_t kSettleMicroseconds = 100000;
constexpr std::string_view kTitle = "Code Error";
constexpr std::string_view kClearedText = " ";

enum class ErrorButton { Abort, Ignore, Copy, Clear };

}  // namespace

int32_t ShowErrorCodeDialog(std::string& r_text, bool p_show_ignore, ChoiceBox p_box) {
  for (int i = 0; i < 2; ++i) {
    PreciseSleep(kSettleMicroseconds, false);
    ProcessMessages();
  }
  std::vector<std::string_view> labels = {"Abort"};
  std::vector<ErrorButton> buttons = {ErrorButton::Abort};
  if (p_show_ignore) {
    labels.push_back("Ignore");
    buttons.push_back(ErrorButton::Ignore);
  }
  labels.insert(labels.end(), {"Copy", "Clear"});
  buttons.insert(buttons.end(), {ErrorButton::Copy, ErrorButton::Clear});
  const int32_t fallback = p_show_ignore ? kErrorDialogIgnore : kErrorDialogAbort;
  for (;;) {
    const std::optional<int32_t> pressed = p_box != nullptr ? p_box(kTitle, r_text, labels) : std::nullopt;
    if (!pressed || *pressed < 0 || size_t(*pressed) >= buttons.size()) return fallback;
    switch (buttons[size_t(*pressed)]) {
      case ErrorButton::Abort:
        return kErrorDialogAbort;
      case ErrorButton::Ignore:
        return kErrorDialogIgnore;
      case ErrorButton::Copy:
        if (platform::PlatformWindow* window = MainWindow(); window != nullptr && !r_text.empty())
          (void)window->SetClipboardText(r_text);
        break;
      case ErrorButton::Clear:
        // A new string moved in: assigning over the old text in place draws a false
        // -Wstringop-overflow from GCC 12 in the release build.
        r_text = std::string(kClearedText);
        break;
    }
  }
}

}  // namespace host
