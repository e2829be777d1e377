#pragma once
// Timing spans of the frame and the frame statistics, for the debug overlay and `fps_real`.
//
// The runner's phases ("Update" 0xFF0000FF, "Draw" 0xFF00FFFF, "IO&Vorn" 0xFF00FF00, "Garbage
// Collector" 0xFFFF0000, "TimingWait" 0xFF804040) open spans inside the overlay's "Total". A frame
// holds at most kMaxTimingSpans records, in the order they were opened; a span opened past that
// is not recorded, and an end with no open span does nothing. Records stay until the next frame
// begins (DebugTimingNewFrame), for the frame-time window.
// The frame statistic is 1,000,000 / the length of the last frame's "Total" span (`fps_real`).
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

inline constexpr int32_t kMaxTimingSpans = 1024;

struct TimingSpanRecord {
  int64_t start_us = 0;
  int64_t end_us = 0;  // the start while the span is open
  uint32_t colour = 0;
  const char* name = nullptr;  // static text
};

// Records a span opened now, unless the frame holds kMaxTimingSpans already.
void DebugTimingBegin(uint32_t p_colour, const char* p_name);
// Closes the innermost open span; nothing when none is open.
void DebugTimingEnd();
// Forgets the spans of the last frame (the frame begins).
void DebugTimingNewFrame();
// The spans recorded since the frame began, in the order they were opened.
[[nodiscard]] std::span<const TimingSpanRecord> DebugTimingSpans();
[[nodiscard]] int32_t DebugTimingOpenDepth();

// Stores 1,000,000 / (p_end - p_start) as the frame statistic (unchanged for 0 or less).
void FrameStatisticsStore(int64_t p_start, int64_t p_end);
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
