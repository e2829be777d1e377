#pragma once
// Timelines: assets that list moments ("at step s run action a"), the table of timelines with
// their names, the reader of their chunk, the per-step advance that runs moments on instances,
// and the timeline_* built-ins.
//
// Invariants: a timeline's moments are kept in ascending step order with at most one moment per
// step; a moment's action is either an event read from the game data (its code) or a script
// number added at run time. Slots keep their indices while the table lives, except that a
// deleted timeline's later slots move down by one (the last becomes empty). A malformed chunk
// changes nothing.
//
// The table lives in the world; the chunk reader fills it and the step's timeline phase reads it.
//
// Threads: main thread only.

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {
class ByteReader;
}
namespace script {
class VVObjectBase;
}

namespace world {

class CEvent;

// The event type the error context holds while a moment runs.
inline constexpr int32_t kTimelineEventType = 100000;

class CTimeLine {
 public:
  CTimeLine();
  ~CTimeLine();
  CTimeLine(const CTimeLine&) = delete;
  CTimeLine& operator=(const CTimeLine&) = delete;

  // Reads the record at p_record of the file (name offset, moment count, then step and event
  // record offset per moment). False, with the timeline left empty, when it lies outside the
  // file or its steps are not in ascending order.
  bool LoadFromChunk(platform::ByteReader& p_file, uint32_t p_record);
  void Clear();
  // Inserts a moment running script p_script at p_step, in step order; nothing when the step has one.
  void AddMomentScript(int32_t p_step, int32_t p_script);
  // Makes the moment at p_step run script p_script.
  void SetMomentScript(int32_t p_step, int32_t p_script);
  // Removes the moment at exactly p_step (nothing when there is none).
  void ClearMoment(int32_t p_step);
  // The index of the moment at exactly p_step, or -1.
  [[nodiscard]] int32_t FindMoment(int32_t p_step) const;
  [[nodiscard]] int32_t GetMomentCount() const { return int32_t(m_moments.size()); }
  // The moment's step; 0 out of range.
  [[nodiscard]] int32_t GetMomentTime(int32_t p_moment) const;
  // Whether the moment has an action to run (false out of range).
  [[nodiscard]] bool HasMomentAction(int32_t p_moment) const;
  // The event of a moment read from the game data; null out of range or for a script moment.
  [[nodiscard]] const CEvent* GetMomentEvent(int32_t p_moment) const;
  // The first moment whose step is at or after p_position; the moment count when none.
  [[nodiscard]] int32_t FirstMomentAtOrAfter(double p_position) const;
  // The last moment whose step is at or before p_position; -1 when none.
  [[nodiscard]] int32_t LastMomentAtOrBefore(double p_position) const;
  // Runs the moment's action on p_self (the context is the caller's).
  void RunMoment(int32_t p_moment, script::VVObjectBase* p_self, script::VVObjectBase* p_other) const;

 private:
  struct Moment {
    int32_t step = 0;
    std::shared_ptr<CEvent> event;  // an action read from the game data
    int32_t script = -1;            // or a script number (its 100000 offset optional)
  };
  std::vector<Moment> m_moments;
};

// --- The table ----------------------------------------------------------------------------------------
// Empties the table (before the game data is read, and at shut-down).
void TimeLineFree();
// Reads the chunk's payload (slot count, then absolute offsets of timeline records, 0 for an
// empty slot). False, with the table unchanged, when it is malformed.
[[nodiscard]] bool TimeLineLoad(platform::ByteReader& p_payload, platform::ByteReader& p_file);
// A new empty timeline named "__newtimeline<i>" in a new last slot i.
[[nodiscard]] int32_t TimeLineAdd();
// Deletes the timeline in slot p_index; the later slots move down by one. False for an empty slot.
bool TimeLineDelete(int32_t p_index);
[[nodiscard]] CTimeLine* TimeLineGet(int32_t p_index);
[[nodiscard]] bool TimeLineExists(int32_t p_index);
// The name, or "<undefined>".
[[nodiscard]] const char* TimeLineGetName(int32_t p_index);
[[nodiscard]] int32_t TimeLineFind(const char* p_name);
[[nodiscard]] int32_t TimeLineCount();
[[nodiscard]] int32_t TimeLineCountExisting();
void TimeLineCollectIds(std::vector<int32_t>* r_ids);

// The step's timeline phase: advances every running instance's timeline and runs the moments it
// passes.
void TimelineStep();
// Runs one moment of a timeline on p_self (nothing while a room change is pending).
void PerformTimelineMoment(script::VVObjectBase* p_self, script::VVObjectBase* p_other, int32_t p_timeline,
                           int32_t p_moment);

void RegisterTimelineBuiltins();

}  // namespace world
