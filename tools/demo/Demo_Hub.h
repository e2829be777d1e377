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

// The origin of a station worker's sprite, or none when p_name is none of them. The stations draw
// their workers a fixed way left of their own origin (the alchemy station 60 pixels, the
// transmutator 84) and on their ground line, room made for machines wider than the demo's 32-pixel
// ones: the origin lies right of the cell, so that the figure stands by its machine, on its feet.
struct HubOrigin {
  int32_t x, y;
};
[[nodiscard]] std::optional<HubOrigin> HubWorkerOrigin(std::string_view p_name);

}  // namespace demo
