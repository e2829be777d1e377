// rm_showcase: the demo's room of what the runner plays beside the game's own rooms. Its creation
// code shows the UI layer that waits hidden in every other room.

#include "game/Game_Names.h"

namespace game::showcase {

constexpr const char* kUiLayer = "ShowcaseUI";

}  // namespace game::showcase

TSL_ROOM_CREATION(rm_showcase) {
  using namespace game::showcase;
  f_layer_set_visible(f_layer_get_id(Value(kUiLayer)), true);
}
