#pragma once
// The demo's look of the dives' effects and of the screens' small pictures: the bubbles' pops (a
// ring thrown apart into droplets), the gun's muzzle flash, the bubble explosion's foam and its
// rim, the plasma explosion's fireball and its flame rim, the plasma bolt and the beam's end
// flare, a resource block's break burst, the glint over a caught bubble, the friendly and the
// starfish's bubbles, the magma jellyfish's warning sign, the skill nodes' light sweep, the biome
// and depth icons of the travel screen, and the touch controls. The animated ones change with
// every frame and end empty or faint, as the one-shot effects that play them end with them.

#include <cstdint>
#include <optional>
#include <string_view>

namespace demo {

// The pixel (red in the low byte) of frame p_frame of p_frames of one of these sprites, or none
// when p_name is none of them.
[[nodiscard]] std::optional<uint32_t> EffectSpritePixel(std::string_view p_name, int32_t p_frame,
                                                        int32_t p_frames, int32_t p_x, int32_t p_y);

}  // namespace demo
