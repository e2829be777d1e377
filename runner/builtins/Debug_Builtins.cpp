// Debug messages, debug commands, the debug overlay's switches and the collector's controls.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "runner/audio/Audio.h"
#include "runner/builtins/Builtins.h"
#include "runner/builtins/Builtins_Owner.h"
#include "runner/builtins/Builtins_State.h"
#include "runner/builtins/Builtins_Table.h"
#include "runner/data/Data.h"
#include "runner/graphics/Graphics.h"
#include "runner/host/Host.h"
#include "runner/layer/Layer.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"
#include "runner/sprite/Sprite.h"
#include "runner/ui/Ui.h"
#include "runner/world/Path_Class.h"
#include "runner/world/Time_Source.h"
#include "runner/world/Timeline.h"
#include "runner/world/World.h"

namespace builtins {

using script::RValue;
using script::ValueKind;
using script::VVObjectBase;

namespace {

// A message longer than this goes out in pieces of one less.
constexpr size_t kMessagePiece = 1024;
// The level of the messages and commands the debugger's log receives.
constexpr int32_t kDebuggerLogLevel = 1;

// Prints a message on the release console, in pieces when it is long, then adds it to the
// debugger's log.
void PrintMessage(const char* p_text) {
  // Up to 1024 characters go out in one call. The text is always passed as an argument of a
  // format, never as the format itself, so percent signs in a message print as they are.
  size_t length = std::strlen(p_text);
  platform::TConsole& console = platform::ReleaseConsole();
  if (length <= kMessagePiece) {
    console.Output("%s\n", p_text);
  } else {
    // Taking 1 off the length first leaves 1 to 1023 characters for the last call, never none. A
    // length of 1025 gives one piece and 2 characters left; 2046 gives one piece and 1023 left.
    size_t pieces = (length - 1) / (kMessagePiece - 1);
    // These pieces carry no line break, so the message still reads as one line; only the last call
    // ends it.
    for (size_t i = 0; i < pieces; ++i)
      console.Output("%.*s", int(kMessagePiece - 1), p_text + i * (kMessagePiece - 1));
    console.Output("%s\n", p_text + pieces * (kMessagePiece - 1));
  }
  // The log receives the whole text in one call, however long it is.
  platform::DebugMessageLogAdd(kDebuggerLogLevel, "%s", p_text);
}

// A string is printed from its text; any other value from its text form.
void PrintValue(const RValue& p_value) {
  if (p_value.kind == uint32_t(ValueKind::String)) {
    // A string value may hold a null pointer, which prints as an empty line.
    PrintMessage(p_value.pString ? script::StringText(p_value) : "");
    return;
  }
  script::TextTriple text(256);
  text.AppendValue(p_value);
  PrintMessage(text.Text());
}

// Gives each routine here the signature the rows' function member takes.
#define DEBUG_BUILTIN(name) \
  void name(RValue& r_result, VVObjectBase* p_self, VVObjectBase* p_other, int p_argc, RValue* p_args)

DEBUG_BUILTIN(ShowDebugMessage) {
  // A variable argument count allows a call with none, which prints nothing.
  if (p_argc < 1) return;
  // A lone string is printed as it stands, so braces in it are not placeholders. When the first
  // value is not a string, it alone is printed and the rest are ignored.
  if (p_argc == 1 || p_args[0].kind != uint32_t(ValueKind::String)) {
    PrintValue(p_args[0]);
    return;
  }
  // Argument 1 fills "{0}", argument 2 fills "{1}": the format "{0}-{1}" with "a" and "b" prints
  // "a-b". Each text is copied into the vector, so nothing depends on how long the converted text
  // stays valid.
  std::vector<std::string> texts;
  for (int i = 1; i < p_argc; ++i) texts.emplace_back(script::ArgumentToString(p_args, i));
  PrintMessage(PlaceholderFormat(script::StringText(p_args[0]), texts).c_str());
}

DEBUG_BUILTIN(ShowDebugMessageExt) {
  // Both kinds are checked before anything is read from them: the loop below goes straight to the
  // array's elements, which another kind of value does not have.
  if (p_args[0].kind != uint32_t(ValueKind::String)) {
    script::ReportRuntimeError("show_debug_message_ext :: argument 0 is not a string");
    return;
  }
  if (!script::IsKind(p_args[1], ValueKind::Array)) {
    script::ReportRuntimeError("show_debug_message_ext :: argument 1 is not an array");
    return;
  }
  // The array's elements lie in a row like an argument list, so the argument reader can convert
  // them by index; element 0 fills "{0}".
  std::vector<std::string> texts;
  for (int32_t i = 0; i < script::ArrayLength(p_args[1]); ++i)
    texts.emplace_back(script::ArgumentToString(p_args[1].pArray->m_elements, i));
  PrintMessage(PlaceholderFormat(script::StringText(p_args[0]), texts).c_str());
}

// --- debug_event ---------------------------------------------------------------------------

struct DebugCommand {
  const char* word;
  size_t compared;  // the command matches when it begins with this many characters of the word
  // p_result is the struct debug_event returns, on which a command stores its figures as members.
  // p_silent asks for no printed report. Commands that use neither leave them unnamed.
  void (*run)(VVObjectBase* p_result, bool p_silent);
};

// The callback DumpMemory hands to ReportMemoryStats. The untyped pointer is DumpMemory's own
// p_result coming back, so the cast must keep matching what is passed there.
void StoreMemoryFigure(void* p_result, const char* p_name, int64_t p_value) {
  static_cast<VVObjectBase*>(p_result)->SetMemberInt64(p_name, p_value);
}

void DumpMemory(VVObjectBase* p_result, bool p_silent) {
  script::ReportMemoryStats(StoreMemoryFigure, p_result, p_silent);
}
void MultithreadOn(VVObjectBase*, bool) {
  script::GetGCSettings().multithreaded = true;
}
void MultithreadOff(VVObjectBase*, bool) {
  script::GetGCSettings().multithreaded = false;
}

// Lists the current room's active instances, with or without the silent flag; without a room it
// prints nothing. The number printed is the place in the list, not an identifier of the instance.
void DumpInstances(VVObjectBase*, bool) {
  world::CRoom* room = world::CurrentRoom();
  if (!room) return;
  int32_t counter = 0;
  for (world::CInstance* instance = room->active.first; instance;
       instance = world::NextInRoomList(*instance), ++counter) {
    const int32_t object = world::InstanceObjectIndex(*instance);
    // The name is asked for only when the object exists; otherwise the line says the type is
    // unknown.
    if (world::ObjectExists(object))
      platform::DebugConsole().Output("Instance %d of type %s\n", counter, world::ObjectGetName(object));
    else
      platform::DebugConsole().Output("Instance %d of unknown type \n", counter);
  }
}

// The process's resident private memory, from the kernel's per-process figures.
void GetUsedMem(VVObjectBase* p_result, bool) {
  // The first three figures of this file are the total, resident and shared sizes, counted in
  // pages.
  FILE* status = std::fopen("/proc/self/statm", "r");
  long total = 0, resident = 0, shared = 0;
  // All three figures must be read, otherwise usedMem is -1. Private memory is resident less
  // shared, at 4096 bytes a page: 5000 resident and 2000 shared pages give 12288000.
  bool read = status && std::fscanf(status, "%ld %ld %ld", &total, &resident, &shared) == 3;
  if (status) std::fclose(status);
  if (read)
    p_result->SetMemberInt64("usedMem", int64_t(resident - shared) * 4096);
  else
    p_result->SetMemberReal("usedMem", -1);
}

// Lets a command word be recognised without doing anything.
void Nothing(VVObjectBase*, bool) {}

// The switches other parts of the runner read: the interpreter's bad-reference flag, the consoles'
// copy to standard error, the error dialog's stop in a native debugger; and the interpreter's
// virtual-machine trace flag, which nothing reads (the trace lines follow -trace).
void VmTraceOn(VVObjectBase*, bool) {
  script::GetInterpreterSwitches().trace = true;
}
void VmTraceOff(VVObjectBase*, bool) {
  script::GetInterpreterSwitches().trace = false;
}
void VmBadRefsIgnore(VVObjectBase*, bool) {
  script::GetInterpreterSwitches().ignore_bad_references = true;
}
void VmBadRefsCrash(VVObjectBase*, bool) {
  script::GetInterpreterSwitches().ignore_bad_references = false;
}
void OutputDebugOn(VVObjectBase*, bool) {
  platform::ConsoleSettingsChange()->output_debug_string = true;
}
void OutputDebugOff(VVObjectBase*, bool) {
  platform::ConsoleSettingsChange()->output_debug_string = false;
}
// No command in kCommands clears this flag again.
void BreakOnError(VVObjectBase*, bool) {
  script::GetErrorState().break_on_error = true;
}
// The crash path's testing aid: a fault the fatal-signal handler reports as any other.
void CrashNow(VVObjectBase*, bool) {
  (void)std::raise(SIGSEGV);
}

// A table's counts: live entries, the highest index in use (-1 for none) and its allocated size.
using CountFunction = void (*)(int32_t* out_live, int32_t* out_highest, int32_t* out_length);

// One family of "ResourceCounts": its member prefix, its printed label and its table's count
// function.
struct ResourceFamily {
  const char* prefix;
  const char* label;
  // May leave its outputs untouched: CountFamily fills in the figures of an empty table
  // beforehand.
  CountFunction count;
};

// The particle counts (zero while no particles' owner lives).
void CountParticleSystems(int32_t* out_live, int32_t* out_highest, int32_t* out_length) {
  // Without an owner the outputs stay as CountFamily set them: 0 live, -1 highest, size 0.
  if (layer::Particles::Exists()) layer::ParticleSystemCounts(out_live, out_highest, out_length);
}
void CountParticleTypes(int32_t* out_live, int32_t* out_highest, int32_t* out_length) {
  if (layer::Particles::Exists()) layer::ParticleTypeCounts(out_live, out_highest, out_length);
}
// Emitters have just a live count here, no highest index or table size, so they are reported as a
// single figure and not as a family.
int32_t CountParticleEmitters() {
  return layer::Particles::Exists() ? layer::ParticleEmitterLiveCount() : 0;
}
// This and the next function adapt calls that return the live count to the shape of CountFunction.
void CountBuffers(int32_t* out_live, int32_t* out_highest, int32_t* out_length) {
  *out_live = data::CountBuffers(out_highest, out_length);
}
void CountAudioEmitters(int32_t* out_live, int32_t* out_highest, int32_t* out_length) {
  *out_live = audio::Audio_EngineGetNumEmitters(out_highest, out_length);
}

// The families are split in two tables so that ResourceCounts can store surfaceCount between them.
// The split affects the order of the members only; the printed report lists the families together.
constexpr ResourceFamily kFamiliesBeforeSurfaces[] = {
    {"list", "DS Lists", data::CountLiveDsLists},
    {"map", "DS Maps", data::CountLiveDsMaps},
    {"queue", "DS Queues", data::CountLiveDsQueues},
    {"grid", "DS Grids", data::CountLiveDsGrids},
    {"priority", "DS Priority", data::CountLiveDsPriorities},
    {"stack", "DS Stacks", data::CountLiveDsStacks},
    {"mpGrid", "MPGrids ", world::MotionGridCounts},
    {"buffer", "Buffers ", CountBuffers},
    {"vertexBuffer", "VertexBuffers ", graphics::VertexBufferCounts},
};
constexpr ResourceFamily kFamiliesAfterSurfaces[] = {
    {"audioEmitter", "Audio Emitters ", CountAudioEmitters},
    {"partSystem", "Particle Systems ", CountParticleSystems},
};
// Kept out of the table above because the emitter count is stored between particle systems and
// particle types.
constexpr ResourceFamily kParticleTypes = {"partType", "Particle Types ", CountParticleTypes};

struct FamilyCounts {
  // Points into the constant tables above, so it stays valid as long as the counts are kept.
  const ResourceFamily* family;
  int32_t live = 0;
  // -1 means no index in use, since 0 would be a valid one.
  int32_t highest = -1;
  int32_t length = 0;
};

// Counts one family, stores its three members and returns the figures, so the printed report can
// use them without counting again.
FamilyCounts CountFamily(VVObjectBase* p_result, const ResourceFamily& p_family) {
  FamilyCounts counts{&p_family};
  p_family.count(&counts.live, &counts.highest, &counts.length);
  // The prefix makes the member names: "list" gives listCount, listMaxIndex and
  // listArrayAllocatedSize. Changing a prefix renames what scripts read.
  std::string prefix = p_family.prefix;
  p_result->SetMemberReal((prefix + "Count").c_str(), counts.live);
  p_result->SetMemberReal((prefix + "MaxIndex").c_str(), counts.highest);
  p_result->SetMemberReal((prefix + "ArrayAllocatedSize").c_str(), counts.length);
  return counts;
}

// Walks the whole active list, so the cost grows with the number of instances. The room must not
// be null; ResourceCounts checks that first.
int32_t RoomInstanceCount(world::CRoom* p_room) {
  int32_t count = 0;
  for (world::CInstance* instance = p_room->active.first; instance;
       instance = world::NextInRoomList(*instance))
    ++count;
  return count;
}

// Works in two passes: it stores each figure on the result, then prints the report unless silent.
// The figures are stored in either case.
void ResourceCounts(VVObjectBase* p_result, bool p_silent) {
  std::vector<FamilyCounts> families;
  for (const ResourceFamily& family : kFamiliesBeforeSurfaces)
    families.push_back(CountFamily(p_result, family));
  // Kept in a variable so that the stored and the printed number are the same.
  const int32_t surfaces = graphics::SurfaceCount();
  p_result->SetMemberReal("surfaceCount", surfaces);
  for (const ResourceFamily& family : kFamiliesAfterSurfaces)
    families.push_back(CountFamily(p_result, family));
  p_result->SetMemberReal("partEmitterCount", CountParticleEmitters());
  families.push_back(CountFamily(p_result, kParticleTypes));
  struct Single {
    const char* member;
    const char* label;
    int32_t count;
  };
  // Counted once, when the list is made; the loop below stores these figures and the report prints
  // the same ones.
  std::vector<Single> singles = {{"timeSourceCount", "Time Sources", world::TimeSourceUserCount()},
                                 {"spriteCount", "Sprites", sprite::SpriteCount()},
                                 {"pathCount", "Paths", world::PathCountExisting()},
                                 {"fontCount", "Fonts", graphics::FontCount()},
                                 {"roomCount", "Rooms", world::RoomCount()},
                                 {"timelineCount", "Timelines", world::TimeLineCountExisting()}};
  for (const Single& single : singles) p_result->SetMemberReal(single.member, single.count);
  world::CRoom* room = world::CurrentRoom();
  // Without a current room the member is left out altogether, rather than set to 0.
  if (room) p_result->SetMemberReal("instanceCount", RoomInstanceCount(room));
  if (p_silent) return;
  platform::TConsole& console = platform::DebugConsole();
  console.Output("Resource Counts\n");
  for (const FamilyCounts& counts : families)
    console.Output("%s: %d (Max Index %d Allocated Size %d)\n", counts.family->label, counts.live,
                   counts.highest, counts.length);
  console.Output("Surfaces: %d\n", surfaces);
  console.Output("Particle Emitters: %d\n", CountParticleEmitters());
  for (const Single& single : singles) console.Output("%s: %d\n", single.label, single.count);
  if (room) console.Output("Instances: %d\n", RoomInstanceCount(room));
}

// Searched from the top, and the first match runs. The number is how much of the word is compared,
// so it must reach far enough to tell similar words apart: MultithreadGCOn and MultithreadGCOff
// already differ at character 15. A text that goes on after the compared part still matches, so
// "DumpMemoryNow" runs DumpMemory.
constexpr DebugCommand kCommands[] = {
    {"DumpMemory", 6, DumpMemory},
    {"CrashNow", 8, CrashNow},
    {"kp_callback", 11, Nothing},
    {"glDebug", 7, Nothing},
    {"VMTraceOn", 9, VmTraceOn},
    {"VMTraceOff", 10, VmTraceOff},
    {"VMBadRefsIgnore", 15, VmBadRefsIgnore},
    {"VMBadRefsCrash", 14, VmBadRefsCrash},
    {"MultithreadGCOn", 15, MultithreadOn},
    {"MultithreadGCOff", 15, MultithreadOff},
    {"OutputDebugOn", 13, OutputDebugOn},
    {"OutputDebugOff", 14, OutputDebugOff},
    {"BreakOnError", 12, BreakOnError},
    {"ResourceCounts", 14, ResourceCounts},
    {"DumpInstances", 10, DumpInstances},
    {"GetUsedMem", 10, GetUsedMem},
};

DEBUG_BUILTIN(DebugEvent) {
  RValue result;
  // The struct is made and assigned to the result before the command is looked up, so an unknown
  // command returns an empty struct. Commands then write through result.pObj, which relies on both
  // values naming the same struct.
  script::CreateStructValue(&result);
  script::RValueAssign(&r_result, &result);
  const char* command = script::ArgumentToString(p_args, 0);
  // Without a second argument the command prints its report.
  bool silent = p_argc > 1 && script::ArgumentToBool(p_args, 1);
  // The debugger's log hears of every command, known or not (the log is off when the game's
  // settings turn the debugger link off).
  platform::DebugMessageLogAdd(kDebuggerLogLevel, "%s", command);
  for (const DebugCommand& known : kCommands) {
    // The comparison is case-sensitive, and a command shorter than the compared part does not
    // match.
    if (std::strncmp(command, known.word, known.compared) != 0) continue;
    known.run(result.pObj, silent);
    return;
  }
}

// --- Debug overlay -------------------------------------------------------------------------

bool Given(int p_argc, const RValue* p_args, int p_index) {
  return p_argc > p_index && !script::IsUndefined(p_args[p_index]);
}

DEBUG_BUILTIN(ShowDebugOverlay) {
  // NaN stands for a figure the script did not give, leaving every ordinary number usable as a
  // real value. The minimised switch uses -1 for the same purpose, as 0 and 1 are its answers.
  const float none = std::numeric_limits<float>::quiet_NaN();
  const int32_t minimised = Given(p_argc, p_args, 1) ? (script::ArgumentToBool(p_args, 1) ? 1 : 0) : -1;
  ui::ShowDebugOverlay(script::ArgumentToBool(p_args, 0), minimised,
                       Given(p_argc, p_args, 2) ? script::ArgumentToFloat(p_args, 2) : none,
                       Given(p_argc, p_args, 3) ? script::ArgumentToFloat(p_args, 3) : none);
}

DEBUG_BUILTIN(IsDebugOverlayOpen) {
  script::RValueSetBool(&r_result, ui::IsDebugOverlayOpen());
}

DEBUG_BUILTIN(IsMouseOverDebugOverlay) {
  script::RValueSetBool(&r_result, ui::DebugOverlayIsMouseOver());
}

DEBUG_BUILTIN(IsKeyboardUsedDebugOverlay) {
  script::RValueSetBool(&r_result, ui::DebugOverlayUsesKeyboard());
}

DEBUG_BUILTIN(ShowDebugLog) {
  ui::ShowDebugLog(script::ArgumentToBool(p_args, 0));
}

// Posts nothing: the argument is ignored and the result is undefined.
DEBUG_BUILTIN(WindowPostMessage) {
  script::RValueSetUndefined(&r_result);
}

// --- Collector -----------------------------------------------------------------------------

DEBUG_BUILTIN(GcCollect) {
  // Only raises a request flag; no collection runs inside this call.
  script::GetGCSettings().collection_requested = true;
}
DEBUG_BUILTIN(GcEnable) {
  script::GetGCSettings().automatic = script::ArgumentToBool(p_args, 0);
}
DEBUG_BUILTIN(GcIsEnabled) {
  // Answers with the number 1 or 0, not with a boolean value.
  script::RValueSetReal(&r_result, script::GetGCSettings().automatic ? 1 : 0);
}

DEBUG_BUILTIN(GcTargetFrameTime) {
  int64_t budget = script::ArgumentToInt64(p_args, 0);
  // A negative time is stored as 0, so after setting -5 GcGetTargetFrameTime answers 0.
  script::GetGCSettings().time_budget_us = budget < 0 ? 0 : budget;
}

DEBUG_BUILTIN(GcGetTargetFrameTime) {
  script::RValueSetInt64(&r_result, script::GetGCSettings().time_budget_us);
}

DEBUG_BUILTIN(GcGetStats) {
  RValue stats;
  script::CreateStructValue(&stats);
  // Assigned before the members are set, as in DebugEvent; the members are then added through the
  // shared object.
  script::RValueAssign(&r_result, &stats);
  VVObjectBase* out = stats.pObj;
  script::GCStats collector = script::GCGetStats();
  int32_t last = collector.last_completed_generation;
  // The generation number can lie outside the valid range, so it is checked before it is used to
  // fetch figures; otherwise a default-made set stands in.
  bool known = last >= 0 && last < script::kGenerationCount;
  script::GCGenerationStats generation =
      known ? script::GCGetGenerationStats(last) : script::GCGenerationStats{};
  // The first three members read 0 unless the generation is known and its step has finished, so
  // figures of an unfinished step are not shown. The members after them are reported in either
  // case.
  bool finished = known && collector.step_finished;
  out->SetMemberReal("objects_touched", finished ? generation.objects_touched : 0);
  out->SetMemberReal("objects_collected", finished ? generation.objects_collected : 0);
  out->SetMemberReal("traversal_time", finished ? double(generation.traversal_time_us) : 0);
  out->SetMemberReal("collection_time", double(collector.thread_work_time_us));
  out->SetMemberReal("gc_frame", collector.collection_count);
  out->SetMemberReal("generation_collected", last);
  out->SetMemberReal("num_generations", script::kGenerationCount);
  RValue counts;
  // One element per generation, indexed by generation number. The additions below rely on new
  // elements starting as zero.
  script::RValueInitNewArray(&counts, script::kGenerationCount);
  // Visits each slot of the object table, used or not, so the cost follows the table's capacity
  // and not the number of live objects.
  for (int32_t slot = 0; slot < script::GCObjectTableCapacity(); ++slot) {
    VVObjectBase* object = script::GCObjectAt(slot);
    // Free slots are null. The range test also protects the array: an object whose generation is
    // outside it is left uncounted.
    if (object && object->m_generation >= 0 && object->m_generation < script::kGenerationCount)
      counts.pArray->m_elements[object->m_generation].val += 1;
  }
  out->SetMemberRValue("num_objects_in_generation", &counts);
  // Freed only after the member has been set from it; the other way round there would be no array
  // left to store.
  script::RValueFree(&counts);
}

// ShowDebugMessageExt reads its two arguments without looking at p_argc, so its row must keep the
// count of 2. Rows with -1 take any number, and routines with optional arguments test p_argc
// themselves.
constexpr BuiltinRow kDebug[] = {
    {"show_debug_message", -1, ShowDebugMessage},
    {"show_debug_message_ext", 2, ShowDebugMessageExt},
    {"debug_event", -1, DebugEvent},
    {"show_debug_overlay", -1, ShowDebugOverlay},
    {"is_debug_overlay_open", 0, IsDebugOverlayOpen},
    {"is_mouse_over_debug_overlay", -1, IsMouseOverDebugOverlay},
    {"is_keyboard_used_debug_overlay", -1, IsKeyboardUsedDebugOverlay},
    {"show_debug_log", 1, ShowDebugLog},
    {"gc_collect", 0, GcCollect},
    {"gc_enable", 1, GcEnable},
    {"gc_is_enabled", 0, GcIsEnabled},
    {"gc_target_frame_time", 1, GcTargetFrameTime},
    {"gc_get_target_frame_time", 1, GcGetTargetFrameTime},
    {"gc_get_stats", 0, GcGetStats},
    {"window_post_message", 1, WindowPostMessage},
};

}  // namespace

// The table has static storage, so the span stays valid for the whole run.
std::span<const BuiltinRow> DebugBuiltins() {
  return kDebug;
}

}  // namespace builtins
