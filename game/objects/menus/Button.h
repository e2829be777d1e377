#pragma once
// What o_button's sources share: the widget's kinds, chosen by its `type`.
//
// Threads: main thread only, like all game code.

#include <cstdint>

namespace game::button {

enum ButtonType : int32_t { kPushButton = 0, kOptionSelector = 1, kSlider = 2 };

}  // namespace game::button
