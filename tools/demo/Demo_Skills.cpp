#include "tools/demo/Demo_Skills.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <string>

#include "game/assets/Asset_Manifest.h"
#include "game/assets/Asset_Names.h"
#include "game/objects/skills/Skill_Nodes.h"
#include "tools/demo/Demo_Art.h"
#include "tools/demo/Demo_Views.h"

namespace demo {

namespace {

// One cell of the layout: nodes stand this far apart (the tree screen's snapping grid).
constexpr int32_t kCell = 64;
// The room's margin around the outermost nodes, in cells.
constexpr int32_t kMarginCells = 2;
// The arrow's sprite reaches this far beyond the point the set-up tests inside the head node.
constexpr double kArrowTipInset = 3;

struct Extent {
  int32_t min_col = 0;
  int32_t max_col = 0;
  int32_t min_row = 0;
  int32_t max_row = 0;
};

Extent TreeExtent() {
  Extent extent;
  for (std::span<const game::skills::Node> group : game::skills::AllNodes()) {
    for (const game::skills::Node& node : group) {
      extent.min_col = std::min<int32_t>(extent.min_col, node.col);
      extent.max_col = std::max<int32_t>(extent.max_col, node.col);
      extent.min_row = std::min<int32_t>(extent.min_row, node.row);
      extent.max_row = std::max<int32_t>(extent.max_row, node.row);
    }
  }
  return extent;
}

int32_t ObjectIndex(const char* p_name) {
  const auto objects = game::assets::Objects();
  for (size_t i = 0; i < objects.size(); ++i)
    if (std::string(objects[i].name) == p_name) return int32_t(i);
  return -1;
}

}  // namespace

ArtSize SkillTreeRoomSize() {
  const Extent extent = TreeExtent();
  return {(extent.max_col - extent.min_col + 2 * kMarginCells) * kCell,
          (extent.max_row - extent.min_row + 2 * kMarginCells) * kCell};
}

void PlaceSkillTree(int32_t p_room, wad::RoomDesc& r_room, int32_t& r_next_id) {
  if (p_room != game::assets::rm_start) return;
  const Extent extent = TreeExtent();
  const int32_t left = (kMarginCells - extent.min_col) * kCell;
  const int32_t top = (kMarginCells - extent.min_row) * kCell;
  const ArtSize room = SkillTreeRoomSize();
  r_room.width = room.width;
  r_room.height = room.height;
  // One view shows the whole layout at the design size's proportions, the room in its middle.
  ShowThroughDesignView(r_room);
  wad::RoomViewDesc& view = r_room.views.front();
  view.view_height = r_room.height;
  view.view_width = r_room.height * kDesignViewWidth / kDesignViewHeight;
  view.view_x = (r_room.width - view.view_width) / 2;
  const auto place = [&](int32_t p_object, int32_t p_x, int32_t p_y) -> wad::RoomInstanceDesc& {
    wad::RoomInstanceDesc& instance = r_room.instances.emplace_back();
    instance.object = p_object;
    instance.x = p_x;
    instance.y = p_y;
    instance.id = r_next_id++;
    r_room.creation_order.push_back(instance.id);
    return instance;
  };
  place(game::assets::o_skills_setup, 0, 0);
  std::map<std::string, std::pair<int32_t, int32_t>> at;
  for (std::span<const game::skills::Node> group : game::skills::AllNodes())
    for (const game::skills::Node& node : group)
      at[node.name] = {left + node.col * kCell, top + node.row * kCell};
  // Each arrow starts at its parent's centre and ends, by its angle and stretched width, at the
  // node's centre. The arrows come first, so that the nodes made after them are drawn over them.
  for (std::span<const game::skills::Node> group : game::skills::AllNodes()) {
    for (const game::skills::Node& node : group) {
      if (!node.parent) continue;
      const auto [from_x, from_y] = at.at(node.parent);
      const auto [to_x, to_y] = at.at(node.name);
      const double dx = to_x - from_x;
      const double dy = to_y - from_y;
      wad::RoomInstanceDesc& arrow = place(game::assets::o_skill_arrow_any, from_x, from_y);
      arrow.angle = float(std::atan2(-dy, dx) * 180 / std::numbers::pi);
      arrow.xscale = float((std::hypot(dx, dy) + kArrowTipInset) / kArtCell);
    }
  }
  for (std::span<const game::skills::Node> group : game::skills::AllNodes())
    for (const game::skills::Node& node : group)
      place(ObjectIndex(node.name), at.at(node.name).first, at.at(node.name).second);
}

int32_t SkillTreeInstanceCount() {
  int32_t count = 1;
  for (std::span<const game::skills::Node> group : game::skills::AllNodes())
    for (const game::skills::Node& node : group) count += node.parent ? 2 : 1;
  return count;
}

}  // namespace demo
