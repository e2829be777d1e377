// The frame-time, audio and memory tool windows, and the small chart they draw with.
#include <algorithm>
#include <cmath>
#include <deque>

#include "runner/audio/Audio.h"
#include "runner/host/Host.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"
#include "runner/ui/Overlay_Chart.h"
#include "runner/ui/Overlay_Host.h"

namespace ui {

namespace {

// Three debug windows gather figures and redraw themselves each time Draw is called, keeping what
// they need between calls in member fields. A Draw takes current figures from the host, the audio
// engine or the script collector, folds them into that state, and plots them through ChartFrame
// and ScrollingBuffer. Once a window has begun, End is reached whether or not its body is visible,
// and SyncCollapsedToMask runs before it while the window is still current. The factories at the
// end hand the windows out as TSDebugWindowBase pointers.
constexpr int32_t kFramesToSkip = 5;
constexpr float kSlowFrameSeconds = 1.0f / 30.0f;
constexpr int32_t kHistoryCap = 999;
constexpr double kMegabyte = 1048576.0;
constexpr float kTitleStep = 75.0f;

// --- Frame time ---------------------------------------------------------------------------------

class TSFPSWindow final : public TSDebugWindowBase {
 public:
  TSFPSWindow() : TSDebugWindowBase("FPS", kOverlayFpsWindow) {}

  // The first five calls return before any ImGui call, so neither the window nor its history
  // starts until the sixth.
  void Draw() override {
    if (m_frames_to_skip > 0) {
      --m_frames_to_skip;
      return;
    }
    const std::span<const host::TimingSpanRecord> spans = host::DebugTimingSpans();
    const int32_t count = int32_t(spans.size());
    // Buffers pair with spans by index, so a changed span count throws the whole history away
    // rather than let old points continue under another span.
    if (m_buffers.empty() || int32_t(m_buffers.size()) != count)
      m_buffers.assign(size_t(count), ScrollingBuffer());
    m_time += ImGui::GetIO().DeltaTime;
    auto seconds = [](const host::TimingSpanRecord& p_span) {
      return float(p_span.end_us - p_span.start_us) / 1e6f;
    };
    if (count > 0) m_buffers[0].Add(m_time, seconds(spans[0]));
    // Span 0 is plotted alone; the others are stored as running totals, which is what makes their
    // lines stack. Parts of 2, 5 and 1 ms give points at 0.002, 0.007 and 0.008 s.
    float sum = 0;
    for (int32_t i = 1; i < count; ++i) {
      sum += seconds(spans[size_t(i)]);
      m_buffers[size_t(i)].Add(m_time, sum);
    }
    // The axis top grows to the next power of ten and does not shrink: a sum of 0.016 has a log10
    // of about -1.8, rounded up to -1, so the top becomes 0.1. Sums of a thirtieth of a second or
    // more are left out, so one stall does not flatten the graph.
    if (sum > 0 && sum < kSlowFrameSeconds)
      m_y_max = std::max(m_y_max, std::pow(10.0, std::ceil(std::log10(sum))));

    const OverlayHost& host = Overlay();
    ImGui::SetNextWindowSize(ImVec2(ImGui::GetIO().DisplaySize.x * 0.8f, -1), ImGuiCond_FirstUseEver);
    char title[256];
    // ImGui takes the window's identity from the part after ###, so the changing figures in the
    // title do not make a new window each frame.
    std::snprintf(title, sizeof title, "FPS - tswaps=%d, vbatches=%d, %dfps###%s", int(host.texture_swaps),
                  int(host.vertex_batches), int(host.frame_rate), name.c_str());
    const bool drawn = ImGui::Begin(title, &open);
    // Drawn even when Begin reports the body hidden, because the bar lies in the title row, which
    // a collapsed window still shows.
    DrawTimingBar(title, spans);
    if (drawn) DrawGraph(spans);
    SyncCollapsedToMask();
    ImGui::End();
  }

 private:
  void DrawTimingBar(const char* p_title, std::span<const host::TimingSpanRecord> p_spans) {
    if (p_spans.empty()) return;
    const ImVec2 text = ImGui::CalcTextSize(p_title, nullptr, true);
    // Rounds up to a whole step past the text, so the bar does not shift with each digit that
    // changes: a text 160 wide gives 235 / 75 = 3 steps, or 225, and so does one of 150.
    const float title_width =
        float((int32_t(text.x) + int32_t(kTitleStep)) / int32_t(kTitleStep)) * kTitleStep;
    const ImVec2 position = ImGui::GetWindowPos();
    const float bar_width = float(int32_t(ImGui::GetWindowWidth() - kTitleStep - title_width));
    const float bar_x = float(int32_t(title_width + position.x));
    const float bar_top = position.y + ImGui::GetStyle().FramePadding.y;
    const float bar_height = float(int32_t(text.y));
    if (bar_width <= 0) return;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    // The window's normal clip rectangle leaves out the title row, so the whole window is made the
    // clip area. The early return for a narrow window comes before this push, which keeps it
    // matched with the pop.
    draw->PushClipRect(position,
                       ImVec2(position.x + ImGui::GetWindowWidth(), position.y + ImGui::GetWindowHeight()));
    const float full_scale = Overlay().graph_full_scale_us;
    const int64_t frame_start = p_spans[0].start_us;
    for (size_t i = 1; i < p_spans.size(); ++i) {
      // Time runs from the start of span 0, and full_scale covers the whole bar: with a scale of
      // 20000 and a bar of 500 pixels, a span starting 5000 us in begins 125 pixels along.
      const float x0 = float(p_spans[i].start_us - frame_start) / full_scale * bar_width + bar_x;
      const float x1 = float(p_spans[i].end_us - frame_start) / full_scale * bar_width + bar_x;
      draw->AddRectFilled(ImVec2(x0, bar_top), ImVec2(x1, bar_top + bar_height), p_spans[i].colour);
    }
    for (int32_t k = 0; k <= 4; ++k) {
      const float x = bar_x + float(k * (int32_t(bar_width) / 4));
      draw->AddLine(ImVec2(x, bar_top), ImVec2(x, bar_top + bar_height), 0xFFFFFFFF, 1.0f);
    }
    draw->PopClipRect();
  }

  void DrawGraph(std::span<const host::TimingSpanRecord> p_spans) {
    ImGui::BeginGroup();
    ImGui::Checkbox("Stacked", &m_stacked);
    ImGui::SameLine();
    ImGui::TextUnformatted("       ");
    ImGui::SameLine();
    ImGui::SliderFloat("History", &m_history, 1, 30, "%.1f s");
    ImGui::EndGroup();
    ChartFrame chart("##Scrolling", ImVec2(-1, 200), Overlay().switches.alpha);
    chart.SetLimits(m_time - m_history, m_time, 0, m_y_max);
    if (m_stacked)
      for (size_t i = 1; i < p_spans.size(); ++i)
        chart.Line(p_spans[i].name, m_buffers[i], p_spans[i].colour);
    // Drawn last so that the whole-frame line lies over the stacked ones.
    if (!m_buffers.empty()) chart.Line("FrameTime", m_buffers[0], 0xFFFFFFFF);
  }

  std::vector<ScrollingBuffer> m_buffers;
  double m_y_max = 0;
  float m_time = 0;
  float m_history = 10;
  bool m_stacked = false;
  int32_t m_frames_to_skip = kFramesToSkip;
};

// --- Audio ------------------------------------------------------------------------------------------

struct AudioStateColour {
  int32_t state;
  uint32_t colour;
};
// Serves as a filter as well as a colour table: DrawSources leaves out a source whose state has no
// entry here.
constexpr AudioStateColour kAudioStates[] = {
    {1, 0xFFFF00FF}, {2, 0xFFFFFFFF}, {3, 0xFF00FFFF}, {4, 0xFFFFFF00}, {5, 0xFF0000FF}};

class TSAudioWindow final : public TSDebugWindowBase {
 public:
  TSAudioWindow() : TSDebugWindowBase("Audio", kOverlayAudioWindow) {}

  void Draw() override {
    ImGui::SetNextWindowPos(ImVec2(20, 40), ImGuiCond_Once);
    ImGui::SetNextWindowSize(ImVec2(520, 400), ImGuiCond_Once);
    if (ImGui::Begin("Audio", &open)) {
      ImGui::BeginChild("##Audio");
      if (ImGui::CollapsingHeader("Main Mix", ImGuiTreeNodeFlags_DefaultOpen)) DrawMainMix();
      DrawSources();
      ImGui::EndChild();
    }
    SyncCollapsedToMask();
    ImGui::End();
  }

 private:
  void DrawMainMix() {
    ChartFrame chart("##MainMix", ImVec2(-1, 200), Overlay().switches.alpha);
    // The limits come from what earlier frames gathered, since this frame's samples are read
    // below; new extremes widen the chart on the next draw.
    chart.SetLimits(0, float(m_sample_count), float(m_minimum), float(m_maximum));
    // The samples are read only between this call and the release at the end, which is made even
    // when no signal came back.
    const audio::DebugSignal signal = audio::Audio_EngineAcquireDebugSignal();
    m_sample_count = signal.samples != nullptr ? signal.frames : 0;
    const int32_t channels = std::max(signal.channels, 1);
    for (int32_t channel = 0; channel < signal.channels && signal.samples != nullptr; ++channel) {
      ScrollingBuffer line(signal.frames);
      for (int32_t i = 0; i < signal.frames; ++i) {
        // Samples are interleaved by channel: with two channels, frame 10 of channel 1 is at 10 *
        // 2 + 1 = 21.
        const float sample = signal.samples[size_t(i) * size_t(channels) + size_t(channel)];
        m_minimum = std::min(m_minimum, double(sample));
        m_maximum = std::max(m_maximum, double(sample));
        line.Add(float(i), sample);
      }
      char label[16];
      std::snprintf(label, sizeof label, "ch%d", channel);
      chart.Line(label, line, 0);
    }
    audio::Audio_EngineReleaseDebugSignal();
  }

  void DrawSources() {
    constexpr struct {
      const char* name;
      float width;
    } kColumns[] = {{"source", 45}, {"buffer", 45}, {"syncSource", 70}, {"numQueued", 65},
                    {"gain", 40},   {"name", 100},  {"pos", 80}};
    if (!ImGui::BeginTable("Sources", int(std::size(kColumns)))) return;
    for (const auto& column : kColumns)
      ImGui::TableSetupColumn(column.name, ImGuiTableColumnFlags_WidthFixed, column.width);
    ImGui::TableHeadersRow();
    for (const audio::SourceDebugInfo& record : audio::Audio_EngineGetDebugInfo()) {
      const AudioStateColour* state = nullptr;
      for (const AudioStateColour& known : kAudioStates)
        if (known.state == record.state) state = &known;
      // Skipping here, before the row and colour are begun, keeps PushStyleColor and PopStyleColor
      // matched.
      if (state == nullptr) continue;
      ImGui::TableNextRow();
      ImGui::PushStyleColor(ImGuiCol_Text, state->colour);
      const auto cell = [](const char* p_format, auto p_value) {
        ImGui::TableNextColumn();
        ImGui::Text(p_format, p_value);
      };
      cell("%d", int(record.source_id));
      cell("%d", record.buffer_id);
      cell("%d", record.bus_id);
      cell("%d", record.queued);
      cell("%d", record.gain);
      cell("%-10s", record.name != nullptr ? record.name : "");
      cell("%08x", unsigned(record.frames));
      ImGui::PopStyleColor();
    }
    ImGui::EndTable();
  }

  int32_t m_sample_count = 0;
  double m_minimum = 0;
  double m_maximum = 0;
};

// --- Memory and collector ---------------------------------------------------------------------------

void PushCapped(std::deque<float>& r_history, float p_value) {
  // Dropping the oldest value first keeps a history at 999 entries at most.
  if (int32_t(r_history.size()) >= kHistoryCap) r_history.pop_front();
  r_history.push_back(p_value);
}

class TSMemoryView final : public TSDebugWindowBase {
 public:
  TSMemoryView() : TSDebugWindowBase("Memory", kOverlayMemoryWindow) {}

  void Draw() override {
    // Figures are gathered before Begin, so the histories go on growing while the window is
    // collapsed. Each of the four gets one value per call, and so they stay equal in length.
    const script::MemoryFigures figures = script::DebugGetMemoryStats();
    PushCapped(m_allocated, float(double(figures.total_used) / kMegabyte));
    PushCapped(m_free, float(double(figures.free) / kMegabyte));
    const script::GCStats collector = script::GCGetStats();
    // A number outside the generation range is not passed on; empty statistics stand in for it and
    // zeros are plotted.
    const bool known = collector.last_completed_generation >= 0 &&
                       collector.last_completed_generation < script::kGenerationCount;
    const script::GCGenerationStats generation =
        known ? script::GCGetGenerationStats(collector.last_completed_generation)
              : script::GCGenerationStats{};
    PushCapped(m_touched, float(known ? generation.objects_touched : 0));
    PushCapped(m_collected, float(known ? generation.objects_collected : 0));

    ImGui::SetNextWindowSize(ImVec2(500, 400), ImGuiCond_Once);
    if (ImGui::Begin("Memory", &open)) {
      if (ImGui::CollapsingHeader("Memory##header", ImGuiTreeNodeFlags_DefaultOpen)) DrawMemory(figures);
      if (ImGui::CollapsingHeader("Garbage Collector##header", ImGuiTreeNodeFlags_DefaultOpen))
        DrawCollector(collector, generation, known);
    }
    SyncCollapsedToMask();
    ImGui::End();
    ++m_frames_drawn;
  }

 private:
  // Start of a 1000-frame axis that begins to scroll once more than 1000 draws are done: after
  // 1500 draws it runs from 500 to 1500.
  [[nodiscard]] float FirstFrame() const { return float(std::max(m_frames_drawn - 1000, 0)); }

  void Graph(const char* p_id, const char* p_y_label, const char* p_first, const std::deque<float>& p_a,
             const char* p_second, const std::deque<float>& p_b) {
    ChartFrame chart(p_id, ImVec2(-1, 200), Overlay().switches.alpha);
    chart.AxisLabels("frames", p_y_label);
    float high = 0;
    for (float value : p_a) high = std::max(high, value);
    for (float value : p_b) high = std::max(high, value);
    // A tenth of headroom is added over the highest value, 50 giving 55; with nothing above zero
    // the top is 1, so the axis keeps a height.
    chart.SetLimits(FirstFrame(), FirstFrame() + 1000, 0, high > 0 ? high * 1.1f : 1.0f);
    chart.Line(p_first, ScrollingBuffer::FromSeries(p_a, FirstFrame()), 0);
    chart.Line(p_second, ScrollingBuffer::FromSeries(p_b, FirstFrame()), 0);
  }

  void DrawMemory(const script::MemoryFigures& p_figures) {
    ImGui::Columns(2);
    const auto row = [](const char* p_name, uint64_t p_bytes) {
      ImGui::TextUnformatted(p_name);
      ImGui::NextColumn();
      ImGui::Text("%lld (0x%08llx) bytes %.2fMB", (long long)p_bytes, (unsigned long long)p_bytes,
                  double(p_bytes) / kMegabyte);
      ImGui::NextColumn();
    };
    row("Allocated memory", p_figures.total_used);
    row("Free memory", p_figures.free);
    ImGui::Columns(1);
    Graph("Memory Graph", "MB", "alloc", m_allocated, "free", m_free);
  }

  void DrawCollector(const script::GCStats& p_collector, const script::GCGenerationStats& p_generation,
                     bool p_known) {
    script::GCSettings& settings = script::GetGCSettings();
    if (ImGui::Button("Force Collection")) settings.collection_requested = true;
    ImGui::SameLine();
    if (ImGui::Button("Toggle GC")) settings.automatic = !settings.automatic;
    ImGui::Columns(2);
    const auto row = [](const char* p_name, const char* p_format, auto p_value) {
      ImGui::TextUnformatted(p_name);
      ImGui::NextColumn();
      ImGui::Text(p_format, p_value);
      ImGui::NextColumn();
    };
    row("GC Enabled", "%s", settings.automatic ? "true" : "false");
    row("Objects Touched", "%d", p_known ? p_generation.objects_touched : 0);
    row("Objects Collected", "%d", p_known ? p_generation.objects_collected : 0);
    row("Traversal Time", "%lld", (long long)(p_known ? p_generation.traversal_time_us : 0));
    row("Collection Time", "%d", int(p_known ? p_generation.traversal_time_us : 0));
    row("GC Frame", "%d", p_collector.collection_count);
    row("Generation Collected", "%d", p_collector.last_completed_generation);
    int32_t live[script::kGenerationCount] = {};
    // The live counts are made by walking the whole object table on each draw with this header
    // open. Null slots are passed over, and the range check guards the index into live.
    for (int32_t slot = 0; slot < script::GCObjectTableCapacity(); ++slot) {
      const script::VVObjectBase* object = script::GCObjectAt(slot);
      if (object != nullptr && object->m_generation >= 0 && object->m_generation < script::kGenerationCount)
        ++live[object->m_generation];
    }
    for (int32_t g = 0; g < script::kGenerationCount; ++g) {
      char name[32];
      std::snprintf(name, sizeof name, "Generation %d", g);
      row(name, "%d", live[g]);
    }
    ImGui::Columns(1);
    Graph("GC graph", "num objects", "touched", m_touched, "collected", m_collected);
  }

  std::deque<float> m_allocated, m_free, m_touched, m_collected;
  int32_t m_frames_drawn = 0;
};

}  // namespace

std::unique_ptr<TSDebugWindowBase> MakeFpsWindow() {
  return std::make_unique<TSFPSWindow>();
}
std::unique_ptr<TSDebugWindowBase> MakeAudioWindow() {
  return std::make_unique<TSAudioWindow>();
}
std::unique_ptr<TSDebugWindowBase> MakeMemoryView() {
  return std::make_unique<TSMemoryView>();
}

}  // namespace ui
