// rm_showcase: the demo's room of what the runner plays beside the game's own rooms. Its creation
// code shows the UI layer that waits hidden in every other room.

#include "game/Game_Names.h"

namespace {

constexpr const char* kShowcaseUiLayer = "ShowcaseUI";

}  // namespace

TSL_ROOM_CREATION(rm_showcase) {
  f_layer_set_visible(f_layer_get_id(Value(kShowcaseUiLayer)), true);
}
