#include "runner/world/Timeline.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "runner/platform/Platform.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"
#include "runner/world/Event_Class.h"
#include "runner/world/Event_Dispatch.h"
#include "runner/world/Instance_Class.h"
#include "runner/world/Room_Main.h"
#include "runner/world/Step_Phases.h"
#include "runner/world/World_State.h"

namespace world {

namespace {

// Script numbers below this are script indices without their function-number offset.
constexpr int32_t kScriptFunctionBase = 100000;

detail::TimelineTable& WorldTimelines() {
  return World::State().timelines;
}

}  // namespace

CTimeLine::CTimeLine() = default;
CTimeLine::~CTimeLine() = default;

bool CTimeLine::LoadFromChunk(platform::ByteReader& p_file, uint32_t p_record) {
  Clear();
  const uint32_t count = p_file.U32At(size_t(p_record) + 4);
  // Every moment takes 8 bytes of the record: a count the file cannot hold is refused before
  // anything is allocated.
  if (p_file.Failed() || uint64_t(p_record) + 8 + uint64_t(count) * 8 > p_file.Size()) return false;
  std::vector<Moment> moments(count);
  for (uint32_t k = 0; k < count; ++k) {
    const size_t at = size_t(p_record) + 8 + size_t(k) * 8;
    moments[k].step = p_file.I32At(at);
    const uint32_t record = p_file.U32At(at + 4);
    if (p_file.Failed() || (k > 0 && moments[k].step <= moments[k - 1].step)) return false;
    // A moment without an event record has no action.
    if (record == 0) continue;
    moments[k].event = std::make_shared<CEvent>(-1);
    if (!moments[k].event->LoadFromData(p_file, record)) return false;
  }
  m_moments = std::move(moments);
  return true;
}

void CTimeLine::Clear() {
  m_moments.clear();
}

void CTimeLine::AddMomentScript(int32_t p_step, int32_t p_script) {
  const int32_t before = LastMomentAtOrBefore(p_step);
  if (before >= 0 && m_moments[size_t(before)].step == p_step) return;
  Moment moment;
  moment.step = p_step;
  moment.script = p_script;
  m_moments.insert(m_moments.begin() + (before + 1), std::move(moment));
}

void CTimeLine::SetMomentScript(int32_t p_step, int32_t p_script) {
  const int32_t found = FindMoment(p_step);
  if (found < 0) return;
  Moment& moment = m_moments[size_t(found)];
  moment.event.reset();
  moment.script = p_script;
}

void CTimeLine::ClearMoment(int32_t p_step) {
  const int32_t found = FindMoment(p_step);
  if (found >= 0) m_moments.erase(m_moments.begin() + found);
}

int32_t CTimeLine::FindMoment(int32_t p_step) const {
  auto found =
      std::lower_bound(m_moments.begin(), m_moments.end(), p_step,
                       [](const Moment& p_moment, int32_t p_value) { return p_moment.step < p_value; });
  return found != m_moments.end() && found->step == p_step ? int32_t(found - m_moments.begin()) : -1;
}

int32_t CTimeLine::GetMomentTime(int32_t p_moment) const {
  return p_moment >= 0 && p_moment < GetMomentCount() ? m_moments[size_t(p_moment)].step : 0;
}

bool CTimeLine::HasMomentAction(int32_t p_moment) const {
  if (p_moment < 0 || p_moment >= GetMomentCount()) return false;
  const Moment& moment = m_moments[size_t(p_moment)];
  return moment.event != nullptr || moment.script >= 0;
}

const CEvent* CTimeLine::GetMomentEvent(int32_t p_moment) const {
  if (p_moment < 0 || p_moment >= GetMomentCount()) return nullptr;
  return m_moments[size_t(p_moment)].event.get();
}

int32_t CTimeLine::FirstMomentAtOrAfter(double p_position) const {
  auto found = std::lower_bound(
      m_moments.begin(), m_moments.end(), p_position,
      [](const Moment& p_moment, double p_value) { return double(p_moment.step) < p_value; });
  return int32_t(found - m_moments.begin());
}

int32_t CTimeLine::LastMomentAtOrBefore(double p_position) const {
  auto found = std::upper_bound(
      m_moments.begin(), m_moments.end(), p_position,
      [](double p_value, const Moment& p_moment) { return p_value < double(p_moment.step); });
  return int32_t(found - m_moments.begin()) - 1;
}

void CTimeLine::RunMoment(int32_t p_moment, script::VVObjectBase* p_self,
                          script::VVObjectBase* p_other) const {
  const Moment& moment = m_moments[size_t(p_moment)];
  if (moment.script >= 0) {
    const int32_t function =
        moment.script < kScriptFunctionBase ? moment.script + kScriptFunctionBase : moment.script;
    script::ScopedRValue result;
    (void)script::CallFunctionByIndex(function, p_self, p_other, 0, result.Get(), nullptr);
  } else if (moment.event) {
    // The moment's code may clear the moment or delete the timeline: the event lives until it returns.
    std::shared_ptr<CEvent> event = moment.event;
    event->Execute(p_self, p_other);
  }
}

// --- The table -------------------------------------------------------------------------------------------

void TimeLineFree() {
  WorldTimelines() = detail::TimelineTable{};
}

bool TimeLineLoad(platform::ByteReader& p_payload, platform::ByteReader& p_file) {
  const uint32_t count = p_payload.U32At(0);
  if (p_payload.Failed() || !p_payload.Fits(count, 4)) return false;
  detail::TimelineTable table;
  table.slots.resize(count);
  table.names.resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t record = p_payload.U32At(4 + size_t(i) * 4);
    if (p_payload.Failed()) return false;
    if (record == 0) continue;
    auto timeline = std::make_unique<CTimeLine>();
    if (!timeline->LoadFromChunk(p_file, record)) return false;
    const uint32_t name = p_file.U32At(record);
    if (p_file.Failed()) return false;
    if (name != 0) {
      std::string_view text = p_file.TextAt(name);
      if (p_file.Failed()) return false;
      table.names[i] = std::string(text);
    }
    table.slots[i] = std::move(timeline);
  }
  WorldTimelines() = std::move(table);
  return true;
}

int32_t TimeLineAdd() {
  detail::TimelineTable& table = WorldTimelines();
  const int32_t index = int32_t(table.slots.size());
  table.names.push_back("__newtimeline" + std::to_string(index));
  table.slots.push_back(std::make_unique<CTimeLine>());
  return index;
}

bool TimeLineDelete(int32_t p_index) {
  if (!TimeLineExists(p_index)) return false;
  detail::TimelineTable& table = WorldTimelines();
  table.slots.erase(table.slots.begin() + p_index);
  table.slots.emplace_back();
  table.names.erase(table.names.begin() + p_index);
  table.names.emplace_back();
  return true;
}

CTimeLine* TimeLineGet(int32_t p_index) {
  detail::TimelineTable& table = WorldTimelines();
  return p_index >= 0 && size_t(p_index) < table.slots.size() ? table.slots[size_t(p_index)].get() : nullptr;
}

bool TimeLineExists(int32_t p_index) {
  return TimeLineGet(p_index) != nullptr;
}

const char* TimeLineGetName(int32_t p_index) {
  if (!TimeLineExists(p_index)) return "<undefined>";
  return WorldTimelines().names[size_t(p_index)].c_str();
}

int32_t TimeLineFind(const char* p_name) {
  detail::TimelineTable& table = WorldTimelines();
  for (size_t i = 0; i < table.slots.size(); ++i)
    if (table.slots[i] && table.names[i] == p_name) return int32_t(i);
  return -1;
}

int32_t TimeLineCount() {
  return int32_t(WorldTimelines().slots.size());
}

int32_t TimeLineCountExisting() {
  if (!World::Exists()) return 0;
  const detail::TimelineTable& table = WorldTimelines();
  return int32_t(std::count_if(table.slots.begin(), table.slots.end(),
                               [](const auto& p_slot) { return p_slot != nullptr; }));
}

void TimeLineCollectIds(std::vector<int32_t>* r_ids) {
  const detail::TimelineTable& table = WorldTimelines();
  for (size_t i = 0; i < table.slots.size(); ++i)
    if (table.slots[i]) r_ids->push_back(int32_t(i));
}

// --- Running -----------------------------------------------------------------------------------------------

namespace {

// The error context of a running moment: the timeline as the object, the moment's step as the
// event number. Restored on every exit; moments do not count towards the event nesting.
class MomentScope {
 public:
  MomentScope(int32_t p_timeline, int32_t p_step) : m_event(kTimelineEventType, p_step, p_timeline) {}

 private:
  EventContextScope m_event;
};

// Runs moments [p_from, p_to) upwards or (p_to, p_from] downwards, catching a script exception
// per moment as the other step phases do per instance.
void RunMoments(CInstance* p_instance, int32_t p_timeline, int32_t p_from, int32_t p_to, bool p_down) {
  for (int32_t moment = p_from; p_down ? moment > p_to : moment < p_to; moment += p_down ? -1 : 1) {
    try {
      PerformTimelineMoment(p_instance, p_instance, p_timeline, moment);
    } catch (...) {
      script::HandleUncaughtException();
    }
  }
}

}  // namespace

void PerformTimelineMoment(script::VVObjectBase* p_self, script::VVObjectBase* p_other, int32_t p_timeline,
                           int32_t p_moment) {
  if (script::GetRunState().pending_room_change != script::kNoRoomChange) return;
  const CTimeLine* timeline = TimeLineGet(p_timeline);
  if (!timeline || !timeline->HasMomentAction(p_moment)) return;
  MomentScope scope(p_timeline, timeline->GetMomentTime(p_moment));
  timeline->RunMoment(p_moment, p_self, p_other);
}

void TimelineStep() {
  CRoom* room = CurrentRoom();
  if (!room) return;
  const int64_t stamp = TakeEventPhaseStamp();
  for (CInstance* instance = room->active.first; instance;) {
    CInstance* next = instance->room_list_next;
    const PathState* state = instance->path_state;
    const CTimeLine* timeline = state ? TimeLineGet(state->timeline_index) : nullptr;
    if (!TakesPhase(*instance, stamp) || !(instance->flags & kInstanceTimelineRunning) || !timeline ||
        timeline->GetMomentCount() == 0) {
      instance = next;
      continue;
    }
    const int32_t index = state->timeline_index;
    const float position = state->timeline_position;
    const float speed = state->timeline_speed;
    const float previous = state->timeline_previous;
    if (speed == 0) {
      RunMoments(instance, index, timeline->FirstMomentAtOrAfter(previous),
                 timeline->FirstMomentAtOrAfter(position), false);
    } else if (speed > 0) {
      RunMoments(instance, index, timeline->FirstMomentAtOrAfter(position),
                 timeline->FirstMomentAtOrAfter(double(position + speed)), false);
    } else {
      // Backwards the moments in (p + v, p] run, the latest first.
      RunMoments(instance, index, timeline->LastMomentAtOrBefore(position),
                 timeline->LastMomentAtOrBefore(double(position + speed)), true);
    }
    // A moment may have changed the instance's timeline: the state is read again.
    PathState& after = instance->EnsurePathState();
    if (speed != 0 && after.timeline_position == position) after.timeline_position = position + speed;
    after.timeline_previous = position;
    const CTimeLine* looped = TimeLineGet(after.timeline_index);
    if ((instance->flags & kInstanceTimelineLoops) && looped && looped->GetMomentCount() > 0) {
      const float last = float(looped->GetMomentTime(looped->GetMomentCount() - 1));
      if (speed >= 0 && after.timeline_position > last) after.timeline_position = 0;
      if (speed < 0 && after.timeline_position < 0) after.timeline_position = last;
    }
    instance = next;
  }
}

}  // namespace world
