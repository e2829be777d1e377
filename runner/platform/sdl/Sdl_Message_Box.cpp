// The system message and question boxes over SDL's message boxes (no parent window, so a box
// shows even before the game window exists).
#include <SDL.h>

#include <string>
#include <vector>

#include "runner/platform/Dialog_Tool.h"

namespace platform {

bool ShowSystemMessageBox(std::string_view p_title, std::string_view p_text, MessageBoxIcon p_icon) {
  // A string_view need not end in a zero, which SDL's C strings must.
  const std::string title(p_title), text(p_text);
  const Uint32 icon = p_icon == MessageBoxIcon::Warning ? SDL_MESSAGEBOX_WARNING : SDL_MESSAGEBOX_INFORMATION;
  // True means that the box was shown; the call returns once the user has closed it.
  return SDL_ShowSimpleMessageBox(icon, title.c_str(), text.c_str(), nullptr) == 0;
}

std::optional<bool> AskSystemQuestion(std::string_view p_title, std::string_view p_text) {
  const std::string title(p_title), text(p_text);
  // The second value is the id reported in pressed. Escape answers No and Return answers Yes.
  const SDL_MessageBoxButtonData buttons[] = {
      {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "No"},
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Yes"},
  };
  SDL_MessageBoxData box{};
  box.flags = SDL_MESSAGEBOX_INFORMATION;
  box.title = title.c_str();
  box.message = text.c_str();
  box.numbuttons = 2;
  box.buttons = buttons;
  int pressed = -1;
  if (SDL_ShowMessageBox(&box, &pressed) != 0) return std::nullopt;
  // A box closed without a button leaves -1, which counts as No; an empty result means the box
  // could not be shown.
  return pressed == 1;
}

std::optional<int32_t> ShowSystemChoiceBox(std::string_view p_title, std::string_view p_text,
                                           std::span<const std::string_view> p_buttons) {
  const std::string title(p_title), text(p_text);
  std::vector<std::string> labels(p_buttons.begin(), p_buttons.end());
  std::vector<SDL_MessageBoxButtonData> buttons;
  // The button data points into labels, which must stay unchanged until the box closes. The id is
  // the index, so the result indexes p_buttons.
  for (size_t i = 0; i < labels.size(); ++i) buttons.push_back({0, int(i), labels[i].c_str()});
  SDL_MessageBoxData box{};
  box.flags = SDL_MESSAGEBOX_ERROR | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
  box.title = title.c_str();
  box.message = text.c_str();
  box.numbuttons = int(buttons.size());
  box.buttons = buttons.data();
  int pressed = -1;
  // Unlike the question box, closing without a choice gives the same empty result as a failure.
  if (SDL_ShowMessageBox(&box, &pressed) != 0 || pressed < 0) return std::nullopt;
  return int32_t(pressed);
}

}  // namespace platform
