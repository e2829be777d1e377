// The profiler's call tree, its frame and step totals, the text report and the debugger's
// status section (Profiler.h).
#include "runner/vm/Profiler.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>

#include "runner/data/Data.h"
#include "runner/host/Host.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"
#include "runner/vm/Vm_State.h"

namespace vm {

namespace {

constexpr size_t kFirstEntries = 128;
// Must be a power of two, since the slot mask is this less one, and twice the entries, since the
// index is kept at most half full.
constexpr size_t kFirstIndexSlots = 2 * kFirstEntries;
constexpr size_t kFirstStack = 10;
constexpr uint32_t kIndexMask = 0x0FFFFFFFu;
constexpr uint32_t kReplyKindStride = 100000;  // a reply's key: index + kind x this
constexpr double kMicrosecondsPerMs = 1000.0;
constexpr int64_t kMicrosecondsPerSecond = 1000000;
constexpr size_t kLineLimit = 1021;
constexpr int32_t kPlatformCode = 0;
constexpr int32_t kSaveAreaPathSize = 1024;

// KeyName indexes this table with the value of an InternalBlock, so the order must follow that
// enum: position 21 is DoAStep, as kDoAStep is 21.
constexpr const char* kInternalNames[] = {"HandleCollision",
                                          "Collision_Instance",
                                          "Compute_BoundingBox",
                                          "PreciseCollision",
                                          "HandleStep",
                                          "HandleInstanceMovement",
                                          "PhysicsWorldUpdate",
                                          "UpdateActiveLists",
                                          "HandleAlarm",
                                          "HandleMouse",
                                          "HandleOther",
                                          "ParticleSystem_UpdateAll",
                                          "DrawRoom",
                                          "DrawTheRoom",
                                          "GraphicsFlush",
                                          "SpriteDraw",
                                          "SpriteDrawSimple",
                                          "SoundTick",
                                          "ProcessMessages",
                                          "Mainloop_Process",
                                          "RoomSpeedSync",
                                          "DoAStep",
                                          "RoundTrip",
                                          "ProfileCode",
                                          "TickDebugger",
                                          "Start_Frame",
                                          "End_Frame"};

constexpr const char* kPlatformNames[] = {"Win32",   "MacOSX", "PSP",          "iOS",        "Android",
                                          "Symbian", "Linux",  "WindowsPhone", "Tizen",      "Windows8Native",
                                          "WiiU",    "3DS",    "PSVita",       "BB10",       "PS4",
                                          "XboxOne", "PS3",    "Xbox360",      "Windows UWP"};

constexpr int64_t kCalibrationNs = 2000000;  // 2 ms against the host clock

// One line of the report, formatted into kLineLimit characters at most, then "\n".
void WriteLine(std::FILE* p_file, const char* p_format, ...) __attribute__((format(printf, 2, 3)));
void WriteLine(std::FILE* p_file, const char* p_format, ...) {
  char line[kLineLimit + 1];
  va_list arguments;
  va_start(arguments, p_format);
  std::vsnprintf(line, sizeof line, p_format, arguments);
  va_end(arguments);
  std::fputs(line, p_file);
  std::fputc('\n', p_file);
}

// Call sites name T explicitly, which fixes the field's width on the wire whatever the type of the
// expression passed.
template <typename T>
void Append(std::vector<uint8_t>& r_reply, T p_value) {
  uint8_t bytes[sizeof(T)];
  std::memcpy(bytes, &p_value, sizeof(T));
  r_reply.insert(r_reply.end(), bytes, bytes + sizeof(T));
}

// A name without a folder is the save area's.
std::string DumpPath(const std::string& p_name) {
  // A slash anywhere counts as a folder, so "out/p.txt" is opened as given.
  if (p_name.find('/') != std::string::npos) return p_name;
  char mapped[kSaveAreaPathSize] = {};
  // When the name cannot be mapped, the plain name is used, which fopen resolves against the
  // working directory.
  if (data::MapPathForWrite(mapped, kSaveAreaPathSize, p_name.c_str()) != 0 || mapped[0] == '\0')
    return p_name;
  return mapped;
}

}  // namespace

void Profiler::Init(const ProfilerDef& p_def) {
  m_initialised = true;
  m_dump = !p_def.dump_file.empty();
  m_dump_seconds = p_def.dump_seconds;
  m_game_path = p_def.game_path;
  // -1 means that no dump interval has begun; the first measured frame to end starts it.
  m_last_dump = -1;
  m_code_names.clear();
  m_code_names_made = false;
  // Has to be known before SetEnabled below, because calibration chooses its clock by it.
  m_virtual = host::IsVirtualClock();
  m_stack.reserve(kFirstStack);
  m_entries.reserve(kFirstEntries);
  ResetStatistics();
  SetActive(false);
  m_paused = false;
  m_enabled = false;
  if (m_dump) {
    // Enabling alone measures nothing: Active() stays false until the next StartFrame.
    SetEnabled(true);
    m_dump_file = p_def.dump_file;
  }
}

// Leaves m_entries without its root, so no block may open until Init has run again. Turning
// Active() off keeps out the call sites that test it.
void Profiler::Destroy() {
  if (!m_initialised) return;
  m_stack = {};
  m_entries = {};
  m_code_names = {};
  m_initialised = m_enabled = false;
  SetActive(false);
}

int64_t Profiler::VirtualNow() {
  return host::GetTimeMicroseconds();
}

void Profiler::Calibrate() {
  m_calibrated = true;
  if (m_virtual) {
    m_ticks_per_us = 1.0;
    return;
  }
  // Spins for 2 ms and compares both clocks over the same stretch. If the counter advances
  // 6,000,000 ticks in 2,000 microseconds, the rate is 3,000 ticks per microsecond.
  const int64_t start_ns = platform::NowNanoseconds();
  const int64_t start_ticks = CounterNow();
  int64_t now_ns = start_ns;
  while (now_ns - start_ns < kCalibrationNs) now_ns = platform::NowNanoseconds();
  const double ticks = double(CounterNow() - start_ticks);
  const double us = double(now_ns - start_ns) / 1000.0;
  // TicksToMicroseconds divides by this rate, so a counter that did not advance must not leave it
  // at zero.
  m_ticks_per_us = ticks > 0 ? ticks / us : 1.0;
}

// Also drops any open blocks: an EndBlock that arrives later finds the stack empty and returns
// without touching the new tree.
void Profiler::ResetStatistics() {
  m_overhead = 0;
  m_frames = 0;
  m_frame_total = m_frame_to_frame = m_step_total = 0;
  m_stack.clear();
  m_entries.clear();
  // The root must be entry 0, because m_parent is 0 whenever no block is open.
  m_entries.push_back({});
  m_parent = 0;
  // The index stores entry numbers, so it has to be emptied together with the entries or it would
  // point at entries that are gone.
  ClearChildIndex(kFirstIndexSlots);
}

void Profiler::ClearChildIndex(size_t p_slots) {
  m_child_index.assign(p_slots, ChildIndexSlot{});
  m_child_mask = p_slots - 1;
}

void Profiler::SetActive(bool p_on) {
  m_active = p_on;
  RefreshLevelWatch();
}

void Profiler::StartFrame() {
  if (!m_initialised || !m_enabled || m_paused) {
    SetActive(false);
    // Zero marks a gap: the next measured frame then adds nothing to m_frame_to_frame, and the
    // time spent paused or disabled is left out.
    m_frame_start = 0;
    return;
  }
  SetActive(true);
  m_in_frame = true;
  // Kept before the reset below, since the main loop asks for the finished frame's overhead during
  // the next one.
  m_previous_overhead = m_overhead;
  m_overhead = 0;
  // Blocks still open from the last frame are abandoned uncounted, so one unpaired BeginBlock
  // cannot shift the nesting of later frames.
  m_stack.clear();
  m_parent = 0;
  const int64_t now = Now();
  if (m_frame_start != 0) m_frame_to_frame += now - m_frame_start;
  m_frame_start = now;
}

int32_t Profiler::MakeChild(uint32_t p_key) {
  // Finds the tail of the parent's list so that children stay in order of first use. The walk is
  // paid only when a key is new under its parent.
  int32_t last = -1;
  for (int32_t child = m_entries[size_t(m_parent)].first_child; child != -1;
       child = m_entries[size_t(child)].next_sibling)
    last = child;
  ProfileEntry made;
  made.key = p_key;
  m_entries.push_back(made);
  // Links are indices, not pointers, because push_back may move the whole array.
  const auto index = int32_t(m_entries.size() - 1);
  if (last == -1)
    m_entries[size_t(m_parent)].first_child = index;
  else
    m_entries[size_t(last)].next_sibling = index;
  // Entries 1 onwards are indexed; past half full the index doubles and takes them all again.
  if (m_entries.size() * 2 > m_child_index.size()) {
    ClearChildIndex(m_child_index.size() * 2);
    for (size_t parent = 0; parent < m_entries.size(); ++parent)
      for (int32_t child = m_entries[parent].first_child; child != -1;
           child = m_entries[size_t(child)].next_sibling)
        m_child_index[ChildSlot(int32_t(parent), m_entries[size_t(child)].key)] = {
            int32_t(parent), m_entries[size_t(child)].key, child};
  } else {
    m_child_index[ChildSlot(m_parent, p_key)] = {m_parent, p_key, index};
  }
  return index;
}

void Profiler::BeginStep() {
  // Taking the overhead off at both ends leaves only what was added in between. Start at 1000 with
  // overhead 40 stores 960; an end at 1500 with overhead 60 gives 1500 - 60 - 960 = 480, which is
  // 500 elapsed less 20 of bookkeeping. BeginBlock and EndBlock use the same scheme.
  m_step_start = Now() - m_overhead;
  BeginBlock(ProfileKind::kInternal, uint32_t(InternalBlock::kDoAStep));
}

void Profiler::EndStep() {
  EndBlock();
  m_last_step = Now() - m_overhead - m_step_start;
  m_step_total += m_last_step;
}

void Profiler::EndFrame() {
  // Cleared even when the frame was not measured, because WriteDebugData refuses to report while
  // it is set.
  m_in_frame = false;
  // A frame that was paused or disabled midway is not counted, so the frame total and the frame
  // count stay in step.
  if (!m_active) return;
  const int64_t now = Now();
  ++m_frames;
  // StartFrame zeroed m_overhead, so this takes off the current frame's bookkeeping only.
  m_frame_total += now - m_overhead - m_frame_start;
  if (!m_dump || m_dump_seconds <= 0) return;
  if (m_last_dump < 0) {
    m_last_dump = now;
  } else if (TicksToMicroseconds(now - m_last_dump) > int64_t(m_dump_seconds) * kMicrosecondsPerSecond) {
    (void)Dump();
    // The clock is read again so that the time spent writing the file does not count towards the
    // next interval.
    m_last_dump = Now();
  }
}

// The first enabling blocks for the calibration spin. Switching on takes effect at the next
// StartFrame, while switching off stops measurement at once.
void Profiler::SetEnabled(bool p_on) {
  if (p_on && !m_calibrated) Calibrate();
  m_enabled = p_on;
  if (!p_on) SetActive(false);
}

void Profiler::SetPaused(bool p_on) {
  m_paused = p_on;
  if (p_on) SetActive(false);
}

// The top 4 bits select the table and the low 28 the position: 0x60000015 is kind 6, index 21, and
// reads "[DoAStep]". An index past its table or an empty name falls through to "<?>".
std::string Profiler::KeyName(uint32_t p_key) {
  const uint32_t index = p_key & kIndexMask;
  switch (ProfileKind(p_key >> 28)) {
    case ProfileKind::kInternal:
      if (index < std::size(kInternalNames)) return std::string("[") + kInternalNames[index] + "]";
      break;
    case ProfileKind::kCode:
      if (index < m_code_names.size() && !m_code_names[index].empty()) return m_code_names[index];
      break;
    case ProfileKind::kBuiltin: {
      const script::BuiltinFunction* builtin = script::BuiltinFunctionAt(int32_t(index));
      if (builtin != nullptr && builtin->name != nullptr) return builtin->name;
      break;
    }
  }
  return "<?>";
}

bool Profiler::Dump() {
  // Mapped at each dump: the save area is known only once the game is.
  const std::string path = DumpPath(m_dump_file);
  script::DebugConsolePrintf("Dumping profile data to %s\n", path.c_str());
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) {
    script::DebugConsolePrintf("...FAILED to open file\n");
    return false;
  }
  if (!m_code_names_made) {
    for (int32_t i = 0; i < script::CodeTableCount(); ++i) {
      const script::CCode* code = script::CodeTableGet(i);
      // Code without a name still takes a place as an empty string, so that a position here stays
      // equal to the index held in a code key.
      m_code_names.emplace_back(code != nullptr && code->m_name != nullptr ? code->m_name : "");
    }
    m_code_names_made = true;
  }
  // Entries of one key anywhere in the tree make one line.
  std::map<uint32_t, ProfileEntry> merged;
  // Starts past entry 0, the root, which no block is ever charged to.
  for (size_t i = 1; i < m_entries.size(); ++i) {
    ProfileEntry& line = merged[m_entries[i].key];
    line.key = m_entries[i].key;
    line.calls += m_entries[i].calls;
    line.total += m_entries[i].total;
  }
  std::vector<ProfileEntry> lines;
  for (const auto& [key, line] : merged) lines.push_back(line);
  // The map yields lines by rising key, and the stable sort keeps that order among equal totals.
  std::stable_sort(lines.begin(), lines.end(),
                   [](const ProfileEntry& a, const ProfileEntry& b) { return a.total > b.total; });
  const char* platform =
      kPlatformCode < int32_t(std::size(kPlatformNames)) ? kPlatformNames[kPlatformCode] : "?";
  // The newline in the format and the one WriteLine adds leave a blank line under the header.
  WriteLine(file, "%s (%s)\n", m_game_path.c_str(), platform);
  const double frames = double(m_frames);
  const double frame_ms = double(TicksToMicroseconds(m_frame_total)) / kMicrosecondsPerMs;
  WriteLine(file, "%-30s %d", "Frame Count:", int32_t(m_frames));
  WriteLine(file, "%-30s %d", "Frame total ms:", int32_t(frame_ms));
  WriteLine(file, "%-30s %.2f", "Average frame time(ms):", frame_ms / frames);
  WriteLine(file, "%-30s %.2f", "Average step time(ms):",
            double(TicksToMicroseconds(m_step_total)) / kMicrosecondsPerMs / frames);
  WriteLine(file, "%s", "");
  WriteLine(file, "%-50s %-12s %-12s %s", "CALL", "MS/FRAME", "MS/CALL", "CALLS/FRAME");
  for (const ProfileEntry& line : lines) {
    const double time = double(TicksToMicroseconds(int64_t(line.total)));
    // Times are in microseconds until the 0.001 factor. A line of 3,000 microseconds and 6 calls
    // over 2 frames prints 1.500 ms a frame, 0.500 ms a call and 3.000 calls a frame.
    WriteLine(file, "%-50s %-12.3f %-12.3f %.3f", KeyName(line.key).c_str(), time / frames * 0.001,
              time / double(line.calls) * 0.001, double(line.calls) / frames);
  }
  std::fclose(file);
  return true;
}

// Has to run before Destroy, which clears m_initialised and the entries.
void Profiler::DumpAtExit() {
  if (m_initialised && m_dump && !m_dump_file.empty()) (void)Dump();
}

void Profiler::WriteDebugData(std::vector<uint8_t>& r_reply) {
  // The section ends in a reset, which during a frame would throw away the entries that open
  // blocks refer to. A lone zero frame count stands for no data.
  if (m_in_frame || m_frames == 0) {
    Append<int32_t>(r_reply, 0);
    return;
  }
  Append<int32_t>(r_reply, int32_t(m_frames));
  Append<float>(r_reply, float(double(TicksToMicroseconds(m_frame_total)) / kMicrosecondsPerMs));
  Append<float>(r_reply, float(double(TicksToMicroseconds(m_step_total)) / kMicrosecondsPerMs));
  Append<float>(r_reply, float(double(TicksToMicroseconds(m_frame_to_frame)) / kMicrosecondsPerMs));
  Append<int32_t>(r_reply, int32_t(m_entries.size()));
  // With the root alone, the count of 1 is written and no entry records follow it.
  if (m_entries.size() > 1) {
    for (const ProfileEntry& entry : m_entries) {
      // Moves the kind from the top bits to a decimal place: internal block 21 becomes 21 + 6 x
      // 100000 = 600021.
      Append<uint32_t>(r_reply, (entry.key & kIndexMask) + (entry.key >> 28) * kReplyKindStride);
      Append<uint32_t>(r_reply, uint32_t(entry.calls));
      Append<uint32_t>(r_reply, uint32_t(TicksToMicroseconds(int64_t(entry.total))));
      // The links are positions in this same sequence, so the root is sent too and no entry may be
      // skipped.
      Append<int32_t>(r_reply, entry.first_child);
      Append<int32_t>(r_reply, entry.next_sibling);
    }
  }
  Append<uint32_t>(r_reply, 0);
  // Each section therefore covers only the time since the one before it.
  ResetStatistics();
}

}  // namespace vm
