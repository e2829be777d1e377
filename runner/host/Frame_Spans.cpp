/*
 * Keeps each frame's timing spans in a flat record array, with a stack of record indices so that
 * an end finds the span opened last.
 */
#include "runner/host/Frame_Spans.h"

#include <vector>

#include "runner/host/Frame_Timing.h"
#include "runner/host/Host_Parts.h"

namespace host {

namespace {

using detail::SpanState;

SpanState& HostSpans() {
  return HostSystem::State().spans;
}

}  // namespace

void DebugTimingBegin(uint32_t p_colour, const char* p_name) {
  SpanState& state = HostSpans();
  if (state.used >= kMaxTimingSpans) return;
  const int64_t now = GetTimeMicroseconds();
  state.records[state.used] = TimingSpanRecord{now, now, p_colour, p_name};
  // The stack holds positions in the record array, so a closed span leaves the stack while its
  // record stays for readers.
  state.open[state.depth++] = state.used++;
}

void DebugTimingEnd() {
  SpanState& state = HostSpans();
  if (state.depth == 0) return;
  state.records[state.open[--state.depth]].end_us = GetTimeMicroseconds();
}

void DebugTimingNewFrame() {
  HostSpans().used = 0;
  HostSpans().depth = 0;
}

std::span<const TimingSpanRecord> DebugTimingSpans() {
  const SpanState& state = HostSpans();
  return std::span<const TimingSpanRecord>(state.records.data(), size_t(state.used));
}

int32_t DebugTimingOpenDepth() {
  return HostSpans().depth;
}

void FrameStatisticsStore(int64_t p_start, int64_t p_end) {
  // A length of 20,000 microseconds stores 50.0; the check also keeps a zero length from dividing.
  if (p_end - p_start > 0) HostSpans().real_fps = 1000000.0 / double(p_end - p_start);
}

double FrameStatisticsRealFps() {
  return HostSpans().real_fps;
}

}  // namespace host
