#pragma once
// Time sources: timers in a tree, fired by the step's time-source phase.
//
// Three roots receive time from the runner: the global source (id 0, real time), the game source
// (id 1, game time; it has a state, so pausing it pauses the game's timers) and a hidden root for
// the one-shot sources of `call_later`. A user source has a period in seconds or steps, a callback
// (a method or a function) with optional arguments, a repetition count and a state; it fires its
// callback each time its elapsed time reaches its period. Children receive exactly the time their
// parent passes on, and pause, resume, start and stop act on the whole subtree.
//
// Invariants: ids are never reused within a world (roots 0 to 2, user sources from 3 upward); the
// index holds the two public roots and every source made by `TimeSourceCreate`, never the
// call_later root or its sources. A source whose callback is running is only marked expired when
// destroyed and goes at its parent's next update, so a callback may create, destroy or reconfigure
// any source, its own included. Misuse of ids and of the built-in roots prints a line on the debug
// console and changes nothing; configuration errors are script errors.
//
// The tree lives in the world and is made on first use. Callbacks and argument copies are kept
// alive for the collector by a proxy in the global object container, so `TimeSourceShutdown` must
// run before the runtime's final collection.
//
// Threads: main thread only.

#include <cstdint>
#include <vector>

namespace script {
struct RValue;
}

namespace world {

enum class TimeSourceType : int32_t { Root = 0, StatefulRoot = 1, Configurable = 2, SelfDestructing = 3 };
enum class TimeSourceState : int32_t { Initial = 0, Active = 1, Paused = 2, Stopped = 3 };
enum class TimeSourceUnits : int32_t { Seconds = 0, Steps = 1 };
enum class TimeSourceExpiry : int32_t { Nearest = 0, After = 1 };

inline constexpr int32_t kGlobalTimeSource = 0;
inline constexpr int32_t kGameTimeSource = 1;
inline constexpr int32_t kCallLaterTimeSource = 2;
// The reference tag of time-source handles ("time_source").
inline constexpr uint32_t kTagTimeSource = 0x8000005;

// What a source is made or reconfigured with. The units and expiry are taken as given so that
// the configuration can report values outside their enums.
struct TimeSourceConfig {
  double period = 0.0;
  int32_t units = 0;                          // TimeSourceUnits
  const script::RValue* callback = nullptr;   // a method value or a function
  const script::RValue* arguments = nullptr;  // an array, or null for none
  int64_t repetitions = 1;                    // -1 endless, else at least 1
  int32_t expiry = 1;                         // TimeSourceExpiry
};

// --- The manager routines behind the built-ins; -1 answers "none" --------------------------------
[[nodiscard]] int32_t TimeSourceCreate(int32_t p_parent, const TimeSourceConfig& p_config);
[[nodiscard]] int32_t TimeSourceCallLater(double p_period, int32_t p_units, const script::RValue& p_callback,
                                          bool p_loop);
void TimeSourceCallCancel(int32_t p_id);
void TimeSourceDestroy(int32_t p_id);
void TimeSourceDestroyTree(int32_t p_id);
[[nodiscard]] bool TimeSourceExists(int32_t p_id);
// The children's ids in creation order; false (out untouched) for an unknown id.
bool TimeSourceGetChildren(int32_t p_id, std::vector<int32_t>* out_children);
[[nodiscard]] int32_t TimeSourceGetParent(int32_t p_id);
[[nodiscard]] double TimeSourceGetPeriod(int32_t p_id);
[[nodiscard]] int64_t TimeSourceGetRepsCompleted(int32_t p_id);
[[nodiscard]] int64_t TimeSourceGetRepsRemaining(int32_t p_id);
[[nodiscard]] int32_t TimeSourceGetUnits(int32_t p_id);
[[nodiscard]] double TimeSourceGetTimeRemaining(int32_t p_id);
[[nodiscard]] int32_t TimeSourceGetState(int32_t p_id);
void TimeSourcePause(int32_t p_id);
void TimeSourceResume(int32_t p_id);
void TimeSourceStart(int32_t p_id);
void TimeSourceStop(int32_t p_id);
void TimeSourceReset(int32_t p_id);
void TimeSourceReconfigure(int32_t p_id, const TimeSourceConfig& p_config);
// User sources alive: the call_later ones and the indexed ones.
[[nodiscard]] int32_t TimeSourceUserCount();
// Deletes every user source (exit).
void TimeSourceShutdown();
// The game ends (or restarts): every call_later source goes.
void TimeSourcesEndGame();

// --- The runner's side -------------------------------------------------------------------------------
// Real time since the previous frame, handed to the global and call_later roots at the next step.
void TimeSourcesAdvanceRealTime(int64_t p_elapsed_us);
// The step's time-source phase; p_game_delta_us is the step's game time.
void TimeSourcesTick(int64_t p_game_delta_us);

// 60 / x for x > 0, positive infinity otherwise (both directions).
[[nodiscard]] double BpmToSeconds(double p_bpm);
[[nodiscard]] double SecondsToBpm(double p_seconds);

// The time_source_* built-ins, call_later and call_cancel.
void RegisterTimeSourceBuiltins();

}  // namespace world
