#pragma once
// The placeholder art of the skill nodes: the node shape sheet (a white silhouette for the flash,
// the dark plate the icon is clipped to, and the rim the tree tints by the node's state) and one
// icon per family of nodes, a pictogram of what the family improves on a disc in the family's
// colour. Every icon is opaque over the whole plate, so it fills the shape it is clipped to.
//
// Invariants: every icon lies within the cell's inscribed disc; the rim is a ring, clear at its
// centre, over the plate's edge. Used by demo_wad's single thread.

#include <cstdint>
#include <optional>
#include <string_view>

namespace demo {

// The node shape sheet's frames.
inline constexpr int32_t kShapeFlashFrame = 0;
inline constexpr int32_t kShapePlateFrame = 1;
inline constexpr int32_t kShapeRimFrame = 2;

// Pixel (x, y) of frame p_frame of the node shape sheet or of a family icon; none for any other
// sprite.
[[nodiscard]] std::optional<uint32_t> SkillIconPixel(std::string_view p_name, int32_t p_frame, int32_t p_x,
                                                     int32_t p_y);

}  // namespace demo
