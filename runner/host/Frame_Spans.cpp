#include "runner/host/Frame_Spans.h"

#include <vector>

#include "runner/host/Frame_Timing.h"
#include "runner/host/Host_Parts.h"

namespace host {

namespace {

using detail::OpenSpan;
using detail::SpanState;

SpanState& HostSpans() {
  return HostSystem::State().spans;
}

}  // namespace

void DebugTimingBegin(uint32_t p_colour, const char* p_name) {
  HostSpans().open.push_back(OpenSpan{p_name, p_colour, GetTimeMicroseconds()});
}

void DebugTimingEnd() {
  SpanState& state = HostSpans();
  if (state.open.empty()) return;
  OpenSpan span = state.open.back();
  state.open.pop_back();
  state.closed.push_back(TimingSpanRecord{span.name, span.colour, span.start_us,
                                          GetTimeMicroseconds() - span.start_us,
                                          static_cast<int32_t>(state.open.size())});
}

void DebugTimingNewFrame() {
  HostSpans().closed.clear();
}

std::span<const TimingSpanRecord> DebugTimingSpans() {
  return HostSpans().closed;
}

void FrameStatisticsStore(int64_t p_frame_start, int64_t p_now) {
  if (p_now - p_frame_start > 0) HostSpans().real_fps = 1000000.0 / double(p_now - p_frame_start);
}

double FrameStatisticsRealFps() {
  return HostSpans().real_fps;
}

}  // namespace host
