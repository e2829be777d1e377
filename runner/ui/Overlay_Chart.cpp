// The overlay's line chart.
#include "runner/ui/Overlay_Chart.h"

#include <algorithm>

namespace ui {

namespace {

// Colours are alpha, blue, green, red from the high byte down, the library's default packing: the
// first is an orange with red 0xFF, green 0xB8 and blue 0x4D.
constexpr uint32_t kChartPalette[] = {0xFF4DB8FF, 0xFF57D957, 0xFF5C5CFF, 0xFFFFB84D,
                                      0xFFFF66E0, 0xFF66FFFF, 0xFFB3B3B3, 0xFF4080FF};
constexpr float kLineWeight = 0.5f;
constexpr float kLegendGap = 8.0f;

uint32_t WithAlpha(float p_red, float p_green, float p_blue, float p_alpha) {
  return ImGui::ColorConvertFloat4ToU32(ImVec4(p_red, p_green, p_blue, p_alpha));
}

}  // namespace

// Opens an id scope and a clip rectangle that the destructor closes, so the object must end inside
// the GUI window it was made in.
ChartFrame::ChartFrame(const char* p_id, ImVec2 p_size, float p_alpha) {
  ImGui::PushID(p_id);
  const ImVec2 available = ImGui::GetContentRegionAvail();
  // A negative size takes the space left in that direction. A size of 0 is not negative and ends
  // up as 1 pixel below.
  const ImVec2 size(p_size.x < 0 ? available.x : p_size.x, p_size.y < 0 ? available.y : p_size.y);
  // Read before Dummy, which reserves the space and moves the cursor on.
  m_min = ImGui::GetCursorScreenPos();
  m_max = ImVec2(m_min.x + std::max(size.x, 1.0f), m_min.y + std::max(size.y, 1.0f));
  ImGui::Dummy(ImVec2(m_max.x - m_min.x, m_max.y - m_min.y));
  m_draw = ImGui::GetWindowDrawList();
  m_draw->AddRectFilled(m_min, m_max, WithAlpha(0.2f, 0.2f, 0.2f, p_alpha));
  m_draw->PushClipRect(m_min, m_max, true);
  m_legend_x = m_max.x - kLegendGap;
}

ChartFrame::~ChartFrame() {
  // The clip is lifted first so that the border is not cut at the chart's own edge.
  m_draw->PopClipRect();
  m_draw->AddRect(m_min, m_max, ImGui::GetColorU32(ImGuiCol_Border));
  ImGui::PopID();
}

// Has to come before Line, which converts its points at once. Equal or reversed limits are
// widened: 5 and 5 become 5 and 6, giving ToScreen a divisor of 1.
void ChartFrame::SetLimits(float p_x_min, float p_x_max, float p_y_min, float p_y_max) {
  m_x_min = p_x_min;
  m_x_max = p_x_max > p_x_min ? p_x_max : p_x_min + 1;
  m_y_min = p_y_min;
  m_y_max = p_y_max > p_y_min ? p_y_max : p_y_min + 1;
}

void ChartFrame::AxisLabels(const char* p_x_label, const char* p_y_label) {
  constexpr uint32_t kLabelColour = 0xFFB3B3B3;
  const ImVec2 x_size = ImGui::CalcTextSize(p_x_label);
  m_draw->AddText(ImVec2((m_min.x + m_max.x - x_size.x) * 0.5f, m_max.y - x_size.y - kLegendGap * 0.5f),
                  kLabelColour, p_x_label);
  m_draw->AddText(ImVec2(m_min.x + kLegendGap, m_min.y + kLegendGap * 0.5f), kLabelColour, p_y_label);
}

ImVec2 ChartFrame::ToScreen(ImVec2 p_point) const {
  const float x = (p_point.x - m_x_min) / (m_x_max - m_x_min);
  const float y = (p_point.y - m_y_min) / (m_y_max - m_y_min);
  // Screen y grows downwards, so values are measured up from the bottom: with limits 0 to 100 and
  // a box from 200 to 300, 25 lands at 275.
  return ImVec2(m_min.x + x * (m_max.x - m_min.x), m_max.y - y * (m_max.y - m_min.y));
}

void ChartFrame::Line(const char* p_name, const ScrollingBuffer& p_points, uint32_t p_colour) {
  // Colour 0 asks for the palette. Lines with their own colour count too, and the ninth line
  // starts the palette again.
  const uint32_t colour =
      p_colour != 0 ? p_colour : kChartPalette[size_t(m_lines) % std::size(kChartPalette)];
  ++m_lines;
  std::vector<ImVec2> screen;
  screen.reserve(p_points.Size());
  for (size_t i = 0; i < p_points.Size(); ++i) screen.push_back(ToScreen(p_points.At(i)));
  // A line needs two points; with fewer, the legend entry is still drawn.
  if (screen.size() >= 2) m_draw->AddPolyline(screen.data(), int(screen.size()), colour, 0, kLineWeight);
  // The legend runs leftwards from the north-east corner, one entry a line.
  const ImVec2 text = ImGui::CalcTextSize(p_name);
  const float swatch = text.y * 0.6f;
  // From 492, a text 40 wide and 10 high starts at 452, its swatch of 6 at 444, and the next entry
  // ends at 436.
  m_legend_x -= text.x;
  m_draw->AddText(ImVec2(m_legend_x, m_min.y + kLegendGap * 0.5f), 0xFFFFFFFF, p_name);
  m_legend_x -= swatch + 2;
  m_draw->AddRectFilled(ImVec2(m_legend_x, m_min.y + kLegendGap * 0.5f + (text.y - swatch) * 0.5f),
                        ImVec2(m_legend_x + swatch, m_min.y + kLegendGap * 0.5f + (text.y + swatch) * 0.5f),
                        colour);
  m_legend_x -= kLegendGap;
}

}  // namespace ui
