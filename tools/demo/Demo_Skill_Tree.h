#pragma once
// The placeholder art of the skill-tree screen: its prerequisite lines (a bright strip, a dotted
// strip and a soft glow band, each drawn from its left end), a node's soft glow and its four
// selection corners, the tree's backdrop and its opening edge and the description card's
// background (drawn from their top-left corner; the card's background taller than the others'
// cells), the card's border piece and price bar, the
// prestige badge, and the experience bar's background, glow, shine and strip; a purchase's stars
// and crumbs, the bar's bubbles, and the station in the hub (repaired, its screen lit and the
// shellphone on its top) with the antenna of the repaired one;
// and, through Demo_Skill_Icons.h, the nodes' shape sheet and family icons.

#include <cstdint>
#include <optional>
#include <string_view>

namespace demo {

// Pixel (x, y) of frame p_frame of a skill-tree sprite; none for any other sprite.
[[nodiscard]] std::optional<uint32_t> SkillTreeSpritePixel(std::string_view p_name, int32_t p_frame,
                                                           int32_t p_x, int32_t p_y);

// The sprites drawn from the middle of their left edge, and those drawn from their top-left corner.
[[nodiscard]] bool SkillTreeOriginAtLeft(std::string_view p_name);
[[nodiscard]] bool SkillTreeOriginAtTopLeft(std::string_view p_name);
// The vertical origin of the repaired station's antenna, or none for any other sprite: the station
// draws it 80 pixels above its own feet, room made for a taller console than the demo's, so the
// origin lies below the cell and the mast stands on the console's top.
[[nodiscard]] std::optional<int32_t> SkillTreeYOrigin(std::string_view p_name);

// The height of a sprite whose frames are taller than their art's cell (the cell stretched down to
// it), or none: the description card's background, whose height is the card's for one line of
// description, so that the title, the line, the value line and the price bar all lie on it.
[[nodiscard]] std::optional<int32_t> SkillTreeSpriteHeight(std::string_view p_name);

}  // namespace demo
