#pragma once
// The overlay's small line chart on Dear ImGui's draw list (in place of a chart kit): a framed
// plot area with explicit axis limits, lines of weight 0.5 in a colour each (automatic from a
// fixed palette when 0), a legend across its north-east corner and optional axis labels (the x
// axis's at the foot, the y axis's at the north-west corner). ScrollingBuffer holds a
// graph's points as a ring of at most its maximum size.
//
// Threads: main thread only, inside an overlay frame.

#include <imgui.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace ui {

class ScrollingBuffer {
 public:
  explicit ScrollingBuffer(int32_t p_max_size = 2000) : m_max_size(p_max_size > 0 ? p_max_size : 1) {
    m_points.reserve(size_t(m_max_size));
  }
  // Appends while fewer than the maximum are held, then overwrites the oldest.
  void Add(float p_x, float p_y) {
    if (int32_t(m_points.size()) < m_max_size) {
      m_points.push_back(ImVec2(p_x, p_y));
      return;
    }
    m_points[size_t(m_offset)] = ImVec2(p_x, p_y);
    m_offset = (m_offset + 1) % m_max_size;
  }
  [[nodiscard]] size_t Size() const { return m_points.size(); }
  // The i-th point from the oldest on.
  [[nodiscard]] ImVec2 At(size_t p_index) const {
    return m_points[(size_t(m_offset) + p_index) % m_points.size()];
  }
  // A series as points (p_first_x + i, value i).
  [[nodiscard]] static ScrollingBuffer FromSeries(const std::deque<float>& p_values, float p_first_x) {
    ScrollingBuffer buffer(int32_t(p_values.size()));
    float x = p_first_x;
    for (float value : p_values) buffer.Add(x++, value);
    return buffer;
  }

 private:
  int32_t m_max_size;
  int32_t m_offset = 0;
  std::vector<ImVec2> m_points;
};

// A plot over the next p_size of the window (-1 width: the whole content width); drawn as it
// goes, closed by its destructor.
class ChartFrame {
 public:
  ChartFrame(const char* p_id, ImVec2 p_size, float p_alpha);
  ~ChartFrame();
  ChartFrame(const ChartFrame&) = delete;
  ChartFrame& operator=(const ChartFrame&) = delete;

  void SetLimits(float p_x_min, float p_x_max, float p_y_min, float p_y_max);
  void AxisLabels(const char* p_x_label, const char* p_y_label);
  void Line(const char* p_name, const ScrollingBuffer& p_points, uint32_t p_colour);

 private:
  ImVec2 ToScreen(ImVec2 p_point) const;

  ImDrawList* m_draw = nullptr;
  ImVec2 m_min, m_max;
  float m_x_min = 0, m_x_max = 1, m_y_min = 0, m_y_max = 1;
  int32_t m_lines = 0;
  float m_legend_x = 0;
};

}  // namespace ui
