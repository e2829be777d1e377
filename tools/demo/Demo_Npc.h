#pragma once
// The demo's look of the island's inhabitants: the turtles (a shell in each kind's own colour over
// green legs and head, the legs stepping while it walks), their speech bubbles (a white rounded
// bubble whose tail points down to the speaker's head, on the left in frame 0 and on the right in
// frame 1, holding a symbol of its own shape and colour), and their houses (a hut under a red roof
// whose door opens frame by frame; in ruins, grey broken walls without a roof; and the two repair
// stages between: the ruin boarded up in a frame of poles, then whole walls under a half-laid roof).

#include <cstdint>
#include <optional>
#include <string_view>

namespace demo {

// The pixel (red in the low byte) of frame p_frame of one of these sprites, or none when p_name
// is none of them.
[[nodiscard]] std::optional<uint32_t> NpcSpritePixel(std::string_view p_name, int32_t p_frame, int32_t p_x,
                                                     int32_t p_y);

}  // namespace demo
