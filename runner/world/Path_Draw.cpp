// A path drawn as a line strip through positions along its length.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "runner/graphics/Graphics_Host.h"
#include "runner/world/Path_Class.h"

namespace world {

void CPath::Draw(float p_x, float p_y, bool p_absolute) const {
  graphics::Graphics* renderer = graphics::Graphics::Get();
  if (!renderer) return;
  // Pieces of about the spacing each, the count rounded to the nearest (ties to even).
  const double pieces = std::nearbyint(double(m_length) / double(kDrawSpacing));
  if (!(pieces >= 1)) return;
  const auto points = static_cast<uint32_t>(std::min(pieces + 1, double(graphics::kMaxBatchVertices)));
  const PathPoint start = GetPosition(0);
  const float dx = p_absolute ? p_x : p_x - start.x;
  const float dy = p_absolute ? p_y : p_y - start.y;
  std::vector<float> xy(size_t{points} * 2);
  for (uint32_t k = 0; k < points; ++k) {
    const PathPoint at = GetPosition(float(k) / float(points - 1));
    xy[2 * k] = at.x + dx;
    xy[2 * k + 1] = at.y + dy;
  }
  renderer->draw.LineStrip(xy.data(), points);
}

}  // namespace world
