#pragma once
// The tables the host owner holds, one part per module; only the host's own files include this.
// Each module reaches its part through HostSystem::State() and keeps the part's invariants as
// its file says; this header only gives the parts a home.
//
// Invariant: the job manager is the last member, so that its workers stop before any other part
// goes; the flag handed to extension libraries comes before the bound libraries, so that it
// outlives them.
//
// Threads: main thread, except the clock's atomics and what the job manager guards itself.

#include <array>
#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runner/data/Data.h"
#include "runner/host/Extension_Bind.h"
#include "runner/host/Extension_Package.h"
#include "runner/host/Frame_Spans.h"
#include "runner/host/Frame_Timing.h"
#include "runner/host/Game_Chunks.h"
#include "runner/host/Game_Header.h"
#include "runner/host/Game_Load.h"
#include "runner/host/Game_Options.h"
#include "runner/host/Game_Readers.h"
#include "runner/host/Host_Options.h"
#include "runner/host/Host_Owner.h"
#include "runner/host/Host_Services.h"
#include "runner/host/Host_State.h"
#include "runner/host/Job_Manager.h"
#include "runner/platform/Platform.h"
#include "runner/platform/Shared_Library.h"
#include "runner/platform/Window_System.h"

namespace host {

namespace detail {

// --- Timing spans (Frame_Spans.cpp) -----------------------------------------------------------------
struct SpanState {
  std::array<TimingSpanRecord, kMaxTimingSpans> records{};
  std::array<int32_t, kMaxTimingSpans> open{};  // indices into records, innermost last
  int32_t used = 0;
  int32_t depth = 0;
  double real_fps = 0.0;
};

// --- The clock and the scheduler (Frame_Timing.cpp) -------------------------------------------------
struct ClockState {
  int64_t start_ns = 0;
  int64_t start_unix_seconds = 0;  // the calendar's whole second at ClockStart
  bool virtual_clock = false;
  std::atomic<int64_t> virtual_now_us{0};
};

struct SchedulerState {
  bool set = false;
  int32_t period_ms = 0;
  int32_t saved_margin_ms = 0;
};

// --- Chunk readers and load steps (Game_Chunks.cpp) -------------------------------------------------
struct Registration {
  uint32_t tag;
  ChunkPass pass;
  ChunkReader reader;
};

struct ChunkRegistry {
  std::vector<Registration> readers;
  void (*steps[kLoadStepCount])() = {};
};

// --- The header chunks (Game_Header.cpp) ------------------------------------------------------------
struct HeaderRecords {
  GeneralSettings general;
  StringTableInfo strings;
  VariableTableInfo variables;
  bool has_code = false;
  std::vector<int32_t> global_scripts;
  std::vector<int32_t> game_end;
  std::vector<std::string_view> features;
  std::vector<TexturePageRecord> pages;
  std::vector<uint32_t> page_entries;
};

// --- The loaded game file (Game_Load.cpp) -----------------------------------------------------------
// The chunks of the debug-information file.
struct DebugTables {
  std::vector<uint8_t> file;
  platform::ByteReader record_of_code;  // n i32
  platform::ByteReader record_offsets;  // m u32
  platform::ByteReader scripts;
  platform::ByteReader instances;
  uint32_t instance_count = 0;
};

// A use of a variable in the file's bytecode, kept by the variable chunk's reader: a compiled
// game's link renumbers the slots after the first pass, and the uses are bound again then.
struct BytecodeVariableUse {
  const char* name;   // inside the file
  uint8_t* argument;  // inside the file
  uint32_t old_value;
};

struct LoadState {
  GameLoadSwitches switches;
  std::vector<uint8_t> data;
  std::vector<BytecodeVariableUse> bytecode_variables;  // the counted layout only
  std::string game_file;
  std::string options_path;
  std::optional<data::IniFile> options_file;
  script::CompiledCodeLinkRecord* link = nullptr;
  DebugTables debug;
  const uint8_t* preloaded = nullptr;  // the data the first pass walked successfully
  size_t preloaded_size = 0;
  int exit_code = 0;
};

// --- The options chunk (Game_Options.cpp) -----------------------------------------------------------
struct OptionRecords {
  GameOptions game;
  RunnerOptions runner;
};

// --- The command line (Host_Options.cpp) ------------------------------------------------------------
struct CommandLineState {
  HostOptions options;
  std::vector<std::string> parameters;
  std::string refusal;  // why the last parse stopped; empty when it read every token
};

// --- The main window (Window_Main.cpp) --------------------------------------------------------------
struct MainWindowState {
  std::unique_ptr<platform::PlatformWindow> platform_window;
};

// --- The runner interface handed to extensions (Extension_Services.cpp) -----------------------------
struct ExtensionServiceState {
  int32_t unused_flag = 0;  // entry 54: a flag the runner keeps at 0; libraries keep its address
  std::exception_ptr kept;  // a script error kept by an entry until the native call returns
  std::string option_text;  // the last text answered, held until the next call
  std::string version_text;
};

// --- Bound extension libraries and functions (Extension_Bind.cpp) -----------------------------------
struct StandInLibrary;  // a library the runner answers for itself

struct ExtensionModule {
  std::string path;  // the library's real path, or the stand-in's file name
  std::unique_ptr<platform::SharedLibrary> library;
  const StandInLibrary* stand_in = nullptr;
  bool is_open = true;

  // The export named p_symbol; null when the module is closed or has none.
  [[nodiscard]] void* Find(const std::string& p_symbol) const;
};

struct DllFunction {
  std::string library_path;
  int32_t module = -1;  // -1 once the library was freed
  std::string function_name;
  void* entry = nullptr;
  DllCallKind call_kind = DllCallKind::Plain;
  int32_t argument_count = 0;
  uint32_t text_flags = 0;
  bool returns_text = false;
};

enum class BindState : int32_t { Unbound = -1, Bound = 0 };

struct Bindings {
  BoundExtensionFunctions service;  // installed into the script runtime while bound
  std::vector<ExtensionModule> modules;
  std::vector<DllFunction> functions;
  std::vector<int32_t> dll_index_by_id;
  std::vector<BindState> state_by_id;
  std::vector<const CExtensionFunction*> function_by_id;
};

// --- The pause request (Platform_Builtins.cpp) ------------------------------------------------------
struct PauseState {
  bool requested = false;
  bool paused = false;
};

}  // namespace detail

struct HostParts {
  HostState run;
  detail::CommandLineState command_line;
  RunnerServicesSlot services;
  detail::ClockState clock;
  detail::SchedulerState scheduler;
  FrameClock frame_clock;
  FrameCounts frame_counts;
  PacingSettings pacing;
  detail::SpanState spans;
  detail::ChunkRegistry chunks;
  detail::LoadState load;
  detail::HeaderRecords header;
  detail::OptionRecords options;
  SlotCounts slots;
  detail::MainWindowState window;
  detail::PauseState pause;
  int inherited_hand_over = -1;  // the relaunch pipe's write end until this runner signals
  detail::ExtensionServiceState extension_services;
  ExtensionTable extensions;
  detail::Bindings bindings;         // after the packages: their functions point into the table
  std::unique_ptr<JobManager> jobs;  // one per cycle: made by the start-up, freed by the shut-down
};

}  // namespace host
