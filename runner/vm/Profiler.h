#pragma once
// The profiler: nested timing blocks measured into a call tree of entries keyed by what was
// measured (a built-in, a code block, or one of the runner's internal blocks), with call counts
// and times, reported as a text file (-profiledump FILE SECONDS: periodically and at exit) and as
// the debugger's status section.
//
// Time is read from the processor's time-stamp counter, the cheapest clock there is, and turned
// into microseconds by a rate measured against the host clock when profiling is first enabled;
// under the virtual clock it is the host clock itself (a tick is a microsecond).
//
// Invariants: entry 0 is the root (key 0); an entry's children form one list through first child
// and next sibling, so a key reached again under the same parent reuses its entry and steady-state
// profiling allocates nothing. A hash index of (parent, key) finds that entry without walking the
// list; it holds every entry but the root. Every measured time leaves out the profiler's own bookkeeping (its
// overhead), which is also handed to the main loop. Call sites test Active() before opening or
// closing a block, so a disabled profiler costs one test a site.
//
// Threads: main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "runner/platform/Platform.h"

namespace vm {

// Kinds of block keys (the top 4 bits of a key; the index is the low 28).
enum class ProfileKind : uint32_t { kBuiltin = 0, kCode = 1, kInternal = 6 };

// The runner's internal blocks (kind 6), by index.
enum class InternalBlock : uint32_t {
  kHandleCollision = 0,
  kCollisionInstance = 1,
  kComputeBoundingBox = 2,
  kPreciseCollision = 3,
  kHandleStep = 4,
  kHandleInstanceMovement = 5,
  kPhysicsWorldUpdate = 6,
  kUpdateActiveLists = 7,
  kHandleAlarm = 8,
  kHandleMouse = 9,
  kHandleOther = 10,
  kParticleSystemUpdateAll = 11,
  kDrawRoom = 12,
  kDrawTheRoom = 13,
  kGraphicsFlush = 14,
  kSpriteDraw = 15,
  kSpriteDrawSimple = 16,
  kSoundTick = 17,
  kProcessMessages = 18,
  kMainloopProcess = 19,
  kRoomSpeedSync = 20,
  kDoAStep = 21,
  kRoundTrip = 22,
  kProfileCode = 23,
  kTickDebugger = 24,
  kStartFrame = 25,
  kEndFrame = 26,
};

[[nodiscard]] constexpr uint32_t ProfileKey(ProfileKind p_kind, uint32_t p_index) {
  return uint32_t(p_kind) << 28 | (p_index & 0x0FFFFFFFu);
}

// Times in the profiler's ticks (Profiler::TicksToMicroseconds).
struct ProfileEntry {
  uint32_t key = 0;
  uint64_t calls = 0;
  uint64_t total = 0;
  int32_t first_child = -1;
  int32_t next_sibling = -1;
  uint64_t frame = 0;
};

// What the dump's header names: the game data file's path.
struct ProfilerDef {
  std::string dump_file;  // empty: no dump file; a name without a folder lies in the save area
  int32_t dump_seconds = 0;
  std::string game_path;
};

class Profiler {
 public:
  // Starts the statistics; with a dump file, profiling is enabled.
  void Init(const ProfilerDef& p_def);
  void Destroy();

  void StartFrame();
  void EndFrame();
  void BeginStep();
  void EndStep();
  // Inline: a block pair is the profiler's most frequent work.
  void BeginBlock(ProfileKind p_kind, uint32_t p_index) {
    const int64_t t0 = Now();
    const int32_t entry = ChildWithKey(ProfileKey(p_kind, p_index));
    m_parent = entry;
    m_stack.push_back({entry, t0 - m_overhead});
    m_overhead += Now() - t0;
  }
  void EndBlock() {
    const int64_t t = Now();
    if (m_stack.empty()) return;  // unpaired: nothing is open to close
    const OpenBlock block = m_stack.back();
    m_stack.pop_back();
    const auto spent = uint64_t(t - m_overhead - block.start);
    ProfileEntry& entry = m_entries[size_t(block.entry)];
    entry.calls += 1;
    entry.total += spent;
    entry.frame += spent;
    m_parent = m_stack.empty() ? 0 : m_stack.back().entry;
  }
  void SetEnabled(bool p_on);
  void SetPaused(bool p_on);

  // Writes the text report to the dump file; false when it cannot be opened.
  bool Dump();
  void DumpAtExit();
  // Appends the debugger's status section to r_reply, then starts the statistics again.
  void WriteDebugData(std::vector<uint8_t>& r_reply);

  // True during a frame in which profiling is enabled and not paused.
  [[nodiscard]] bool Active() const { return m_active; }
  // The previous frame's bookkeeping in microseconds, for the main loop's frame timing.
  [[nodiscard]] int64_t PreviousFrameOverhead() const { return TicksToMicroseconds(m_previous_overhead); }
  [[nodiscard]] int64_t TicksToMicroseconds(int64_t p_ticks) const {
    return int64_t(double(p_ticks) / m_ticks_per_us);
  }
  [[nodiscard]] const std::vector<ProfileEntry>& Entries() const { return m_entries; }
  [[nodiscard]] int64_t FrameCount() const { return m_frames; }

 private:
  struct OpenBlock {
    int32_t entry;
    int64_t start;
  };
  // The processor's time-stamp counter, or the monotonic clock's nanoseconds where there is none.
  [[nodiscard]] static int64_t CounterNow() {
#if defined(__x86_64__) || defined(__i386__)
    return int64_t(__builtin_ia32_rdtsc());
#else
    return platform::NowNanoseconds();
#endif
  }
  // The counter, or the virtual clock's microseconds under it.
  [[nodiscard]] int64_t Now() const {
    return m_virtual ? VirtualNow() : CounterNow();
  }
  [[nodiscard]] static int64_t VirtualNow();
  // Measures the counter's rate once, the first time profiling is enabled.
  void Calibrate();
  void ResetStatistics();
  // Sets whether blocks are measured, and the interpreter's watch of call levels with it.
  void SetActive(bool p_on);
  // The child of the current parent with p_key, made when there is none.
  int32_t ChildWithKey(uint32_t p_key) {
    const ChildIndexSlot& found = m_child_index[ChildSlot(m_parent, p_key)];
    return found.child != -1 ? found.child : MakeChild(p_key);
  }
  // Appends the current parent's child with p_key as its last child.
  int32_t MakeChild(uint32_t p_key);
  // The index slot of (p_parent, p_key): the one holding it, or the empty one where it would go.
  [[nodiscard]] size_t ChildSlot(int32_t p_parent, uint32_t p_key) const {
    // Fibonacci hashing of the pair; the top bits spread best, the mask keeps the table's size.
    const uint64_t pair = uint64_t(uint32_t(p_parent)) << 32 | p_key;
    size_t slot = size_t((pair * 0x9E3779B97F4A7C15ull) >> 40) & m_child_mask;
    while (m_child_index[slot].child != -1 &&
           (m_child_index[slot].parent != p_parent || m_child_index[slot].key != p_key))
      slot = (slot + 1) & m_child_mask;
    return slot;
  }
  // Empties the index, at p_slots slots (a power of two).
  void ClearChildIndex(size_t p_slots);
  // The text name of a key, or "<?>".
  [[nodiscard]] std::string KeyName(uint32_t p_key);

  bool m_initialised = false;
  bool m_enabled = false;
  bool m_paused = false;
  bool m_active = false;
  bool m_in_frame = false;
  bool m_dump = false;
  std::string m_dump_file;
  std::string m_game_path;
  int32_t m_dump_seconds = 0;
  std::vector<std::string> m_code_names;  // made on the first dump
  bool m_code_names_made = false;

  bool m_virtual = false;  // the host's virtual clock: ticks are its microseconds
  bool m_calibrated = false;
  double m_ticks_per_us = 1.0;
  // In ticks.
  int64_t m_overhead = 0;
  int64_t m_previous_overhead = 0;
  std::vector<OpenBlock> m_stack;
  std::vector<ProfileEntry> m_entries;
  // Open addressing, at most half full; an empty slot has child -1.
  struct ChildIndexSlot {
    int32_t parent = 0;
    uint32_t key = 0;
    int32_t child = -1;
  };
  std::vector<ChildIndexSlot> m_child_index;
  size_t m_child_mask = 0;
  int32_t m_parent = 0;
  int64_t m_frames = 0;
  int64_t m_frame_total = 0;
  int64_t m_frame_to_frame = 0;
  int64_t m_step_total = 0;
  int64_t m_step_start = 0;
  int64_t m_last_step = 0;
  int64_t m_frame_start = 0;
  int64_t m_last_dump = -1;
};

class ProfilerSystem : public platform::SubsystemOwner<ProfilerSystem, Profiler> {
 public:
  static constexpr const char kOwnerName[] = "the profiler";
  ProfilerSystem() = default;
};

// The profiler of the live owner.
[[nodiscard]] inline Profiler& Profiling() {
  return ProfilerSystem::State();
}
// Whether a block opened now is measured (false without an owner).
[[nodiscard]] inline bool ProfilingActive() {
  return ProfilerSystem::Exists() && ProfilerSystem::State().Active();
}

// Measures the scope as a block when profiling is active at its start.
class ProfileScope {
 public:
  ProfileScope(ProfileKind p_kind, uint32_t p_index) : m_open(ProfilingActive()) {
    if (m_open) Profiling().BeginBlock(p_kind, p_index);
  }
  explicit ProfileScope(InternalBlock p_block) : ProfileScope(ProfileKind::kInternal, uint32_t(p_block)) {}
  ~ProfileScope() {
    if (m_open && ProfilingActive()) Profiling().EndBlock();
  }
  ProfileScope(const ProfileScope&) = delete;
  ProfileScope& operator=(const ProfileScope&) = delete;

 private:
  bool m_open;
};

}  // namespace vm
