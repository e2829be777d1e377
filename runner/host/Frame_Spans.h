#pragma once
// Timing spans of the frame and the frame statistics, for the profiler and the debug overlay.
//
// A span has a fixed name and colour ("Update" 0xFF0000FF, "Draw" 0xFF00FFFF, "IO&Vorn"
// 0xFF00FF00, "Garbage Collector" 0xFFFF0000, "TimingWait" 0xFF804040). Spans nest; each closed
// span is kept with its start and length until the next frame begins, for whoever draws them.
// The frame statistic is 1,000,000 / the microseconds from the frame's start to the end of its
// draw (`fps_real`).
//
// Threads: main thread only.

#include <cstdint>
#include <span>

namespace host {

inline constexpr uint32_t kSpanUpdate = 0xFF0000FF;
inline constexpr uint32_t kSpanDraw = 0xFF00FFFF;
inline constexpr uint32_t kSpanInput = 0xFF00FF00;
inline constexpr uint32_t kSpanCollector = 0xFFFF0000;
inline constexpr uint32_t kSpanTimingWait = 0xFF804040;

struct TimingSpanRecord {
  const char* name;  // static text
  uint32_t colour;
  int64_t start_us;
  int64_t length_us;
  int32_t depth;  // 0 for a span opened outside any other
};

void DebugTimingBegin(uint32_t p_colour, const char* p_name);
// Closes the innermost open span; nothing when none is open.
void DebugTimingEnd();
// Forgets the closed spans of the last frame (the frame begins).
void DebugTimingNewFrame();
// The spans closed since the frame began, in the order they closed.
[[nodiscard]] std::span<const TimingSpanRecord> DebugTimingSpans();

// Stores 1,000,000 / (p_now - p_frame_start) as the frame statistic (unchanged for 0 or less).
void FrameStatisticsStore(int64_t p_frame_start, int64_t p_now);
[[nodiscard]] double FrameStatisticsRealFps();

// Opens a span for the scope and closes it on every exit.
class TimingSpan {
 public:
  TimingSpan(const char* p_name, uint32_t p_colour) { DebugTimingBegin(p_colour, p_name); }
  ~TimingSpan() { DebugTimingEnd(); }
  TimingSpan(const TimingSpan&) = delete;
  TimingSpan& operator=(const TimingSpan&) = delete;
};

}  // namespace host
