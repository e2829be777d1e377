#pragma once
// The demo's look of the hub's stations: the storage crate (a wooden box on a red float ring,
// split apart when broken), the jellyfish store (a hut with an awning and a counter), its
// inventory panel's background and slot, and its shopkeeper (a small green turtle standing,
// turning into the doorway as it goes in and out of it); the alchemy chest (purple with a gold
// band), the alchemy station (a green still bubbling as it works) and its worker; the transmutator
// (a grey machine under a glass dome), its attendant, the arrow between its panels and its panels.

#include <cstdint>
#include <optional>
#include <string_view>

namespace demo {

// The pixel (red in the low byte) of frame p_frame of one of these sprites, or none when p_name
// is none of them.
[[nodiscard]] std::optional<uint32_t> HubSpritePixel(std::string_view p_name, int32_t p_frame, int32_t p_x,
                                                     int32_t p_y);

}  // namespace demo
