// rm_showcase: the demo's room of what the runner plays beside the game's own rooms. Its creation
// code shows the UI layer that waits hidden in every other room.

#include "game/Game_Names.h"

namespace game::showcase {

constexpr const char* kUiLayer = "ShowcaseUI";

TSL_ROOM_CREATION_IN(game::showcase, rm_showcase) {
  f_layer_set_visible(f_layer_get_id(Value(kUiLayer)), true);
}

}  // namespace game::showcase
