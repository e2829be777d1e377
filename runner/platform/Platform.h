#pragma once
// The platform's interface, what every subsystem above calls: single-precision angle conversions,
// the monotonic clock, the release, debug and start-up consoles every log line goes through and
// their owner, the debug message log, the reader of whole regular files from outside and the
// interface of the background job queue (the host implements it), all declared below; and the
// parts it includes: the runner's tunables (Config.h), the internal assertion (Assert.h), the
// bounds-checked reader of outside bytes (Byte_Reader.h), named locks (Mutex.h), the slot of a
// service called upward (Service_Slot.h) and the shape of the subsystems' owners
// (Subsystem_Owner.h).
//
// Public beside this header (runner/Subsystem_Order.txt), each for the few subsystems that use
// it: the parts above that lower headers include alone (Config.h, Assert.h, Service_Slot.h,
// Subsystem_Owner.h); the debug overlay's masks (Overlay_Masks.h); the key codes and mouse
// buttons (Input_Codes.h); the platform window with its record and its queue of window events
// (Window_System.h, Window_State.h; backends: SDL and a headless one, chosen from a table), the
// audio output endpoint (Audio_Endpoint.h), the game controllers (Gamepad_Host.h), the input
// source tests and recordings feed (Input_Source.h), the desktop's dialog tool (Dialog_Tool.h),
// opening web addresses (Desktop_Open.h), child processes (Process_Spawn.h), shared libraries
// loaded by absolute path (Shared_Library.h) and the attached native debugger
// (Native_Debugger.h). Everything else is the platform's own: Byte_Reader.h and Mutex.h, reached
// through this header, and the backends (sdl/, posix/, null/).
//
// Invariants: no header here includes SDL or GL; outside bytes are read only through a checked
// view; a broken internal invariant stops the process with a message; a console line is cut to
// 4095 characters and never interleaves with another.
//
// Threads: each section says; the consoles, the clock, the locks and the assertion serve any
// thread.

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "runner/platform/Assert.h"
#include "runner/platform/Byte_Reader.h"
#include "runner/platform/Config.h"
#include "runner/platform/Mutex.h"
#include "runner/platform/Service_Slot.h"
#include "runner/platform/Subsystem_Owner.h"

namespace platform {

// --- Angles --------------------------------------------------------------------------------------
// Angles in single precision, as instances, sprites and motion use them: degrees turn to radians
// by multiplying by pi and then dividing by 180 (in that order, so results match bit for bit
// wherever the conversion is made). Constants and pure functions.

inline constexpr float kPi = 3.1415927f;

[[nodiscard]] constexpr float DegreesToRadians(float p_degrees) {
  return p_degrees * kPi / 180.0f;
}
[[nodiscard]] constexpr float RadiansToDegrees(float p_radians) {
  return p_radians * 180.0f / kPi;
}

// --- The clock -----------------------------------------------------------------------------------
// The monotonic clock of the runner, in microseconds and nanoseconds since an arbitrary start.

[[nodiscard]] int64_t NowMicroseconds();
[[nodiscard]] int64_t NowNanoseconds();

// --- Consoles ------------------------------------------------------------------------------------
// Every line the runner logs goes through one of these small objects.
//
// `TConsole` is the printing console. Two exist for the whole run: the release console
// (appends to the file of `-output` when given) and the debug console (file of `-debugoutput`).
// Each piece of text is cut to 4095 characters (a piece cut short keeps its final line end),
// handed to the debugger's queue, the listener (tests) and the hearer (the overlay's log),
// appended to the console's file (opened and closed per call so that a crash loses nothing; a
// file that cannot be written is reported once on standard error), and written to standard
// output with "\r\n" and "\n\r" folded to "\n", then flushed. The start-up console prints
// nothing unless `-debugoutput` is given, and then behaves as the debug console.
//
// Errors and warnings are printed through `OutputError`: the text goes where `Output` sends it,
// and a printing console also writes it to standard error, so a person sees it when standard
// output is piped away or sent to a file. When standard error is the same file as standard
// output (one terminal, or both redirected to one file) the text is written there once.
//
// `TErrStreamConsole` builds a text in memory (error reports), in a block of the global `new` (the
// memory manager's in the runner) that starts at 102400 bytes and grows by each piece that does
// not fit plus 1024.
//
// The settings, the lock and the file warnings live in the consoles' owner (`ConsoleOwner`), which
// each program's main makes before anything else and frees last. While none lives, a printing
// console writes to the standard streams only (no files, no hearers) and the start-up console
// prints nothing, so printing before start-up and after shut-down stays safe.
//
// Threads: any thread may print, also while the owner is made or freed (its destructor waits for
// the prints that use it); a printing console writes its file and standard output under one lock,
// so lines from several threads never interleave. A print reads the settings under that lock, and
// the main thread changes them under it (`ConsoleSettingsChange`) while other threads may print;
// the hearer slots need no lock (`ConsoleHearerSlot`).

class tagIConsole {
 public:
  virtual ~tagIConsole() = default;
  // True in every console of this system.
  virtual bool IsAvailable() const { return true; }
  void Output(const char* p_format, ...) __attribute__((format(printf, 2, 3)));
  // An error or a warning: printed as Output prints, and also on standard error by the printing
  // consoles.
  void OutputError(const char* p_format, ...) __attribute__((format(printf, 2, 3)));
  virtual void OutputV(const char* p_format, va_list p_args) = 0;
  virtual void OutputErrorV(const char* p_format, va_list p_args) { OutputV(p_format, p_args); }
};

// Which file a printing console appends to.
enum class ConsoleFile : unsigned char {
  Release = 0,  // `-output`
  Debug = 1,    // `-debugoutput`
};

// Who hears every printed text beside the files and standard output (a service called upward, as
// runner/platform/Service_Slot.h has it, in a slot of its own below): the debug overlay's log, the
// debugger link's queue, and a test that captures the log. It is called from whichever thread
// prints, so a provider guards what it keeps.
class ConsoleHearer {
 public:
  virtual ~ConsoleHearer() = default;
  virtual void Hear(const char* p_text) = 0;  // nothing
};

class NoConsoleHearer : public ConsoleHearer {
 public:
  void Hear(const char*) override {}
};

// The hearer's slot, heard from any thread while the main thread installs and removes providers:
// the provider is held atomically, and Install and Remove return only once no print still hears
// the provider they took out, so that it may go at once (neither may be called from inside a
// Hear). Copying the settings (tests save and restore them) leaves it as it is.
class ConsoleHearerSlot {
 public:
  ConsoleHearerSlot() = default;
  ConsoleHearerSlot(const ConsoleHearerSlot&) {}
  ConsoleHearerSlot& operator=(const ConsoleHearerSlot&) { return *this; }

  // Hands p_text to the installed provider, if any (any thread).
  void Hear(const char* p_text);
  // The installed provider, or the neutral one while there is none (the installing thread).
  [[nodiscard]] ConsoleHearer& Get();
  // r_provider must outlive the slot, or be removed before it goes.
  void Install(ConsoleHearer& r_provider) { Replace(&r_provider); }
  void Remove() { Replace(nullptr); }
  [[nodiscard]] bool IsInstalled() const { return m_provider.load() != nullptr; }

 private:
  void Replace(ConsoleHearer* p_provider);

  NoConsoleHearer m_neutral;
  std::atomic<ConsoleHearer*> m_provider{nullptr};
  // Prints that may be inside the provider's Hear, counted in two phases: Replace moves the phase
  // on and waits for the old one's count only.
  std::atomic<int32_t> m_hearing[2] = {0, 0};
  std::atomic<uint32_t> m_phase{0};
};

// Shared state the printing consoles read; set from the command line at start-up. While other
// threads may print, a change of the fields goes through `ConsoleSettingsChange`.
struct ConsoleSettings {
  std::string output_file;        // empty: `-output` not given
  std::string debug_output_file;  // empty: `-debugoutput` not given
  // Set when the file is one of the game's own (its data, options or debug file): nothing is
  // written into it, though the start-up console still prints.
  bool output_file_refused = false;
  bool debug_output_file_refused = false;
  bool output_debug_string = false;  // -outputdebugstring: also to standard error
  ConsoleHearerSlot listener;        // tests hear every printed line through it
  ConsoleHearerSlot hearer;          // installed once at start-up
  ConsoleHearerSlot debugger;        // the debugger link's console queue, installed once at start-up
};

// The consoles' state.
struct ConsoleParts {
  ConsoleSettings settings;
  std::mutex output_lock;    // the files and the standard streams are written under it
  bool file_warned[2] = {};  // each console has said that its file cannot be written (once a run)
};

// The consoles' owner (made and freed on the main thread).
class ConsoleOwner : public SubsystemOwner<ConsoleOwner, ConsoleParts> {
 public:
  static constexpr const char kOwnerName[] = "the consoles";

  ConsoleOwner();
  // Waits until no print on another thread uses the parts.
  ~ConsoleOwner();

  // The live owner's parts for one print on any thread, or null while none lives.
  class Printing {
   public:
    Printing();
    ~Printing();
    Printing(const Printing&) = delete;
    Printing& operator=(const Printing&) = delete;
    [[nodiscard]] ConsoleParts* Parts() const { return m_parts; }

   private:
    ConsoleParts* m_parts;
  };

 private:
  // The parts printing threads may use (set while the owner lives), and the prints using them.
  static std::atomic<ConsoleParts*> s_printing;
  static std::atomic<int32_t> s_prints;
};

class TConsole final : public tagIConsole {
 public:
  explicit constexpr TConsole(ConsoleFile p_file) : m_file(p_file) {}
  void OutputV(const char* p_format, va_list p_args) override;
  void OutputErrorV(const char* p_format, va_list p_args) override;

 private:
  void Print(const char* p_format, va_list p_args, bool p_is_error);

  ConsoleFile m_file;
};

// The start-up console: silent unless `-debugoutput` was given.
class DummyConsole final : public tagIConsole {
 public:
  void OutputV(const char* p_format, va_list p_args) override;
  void OutputErrorV(const char* p_format, va_list p_args) override;
};

// Builds a text in memory; the console owns the text.
class TErrStreamConsole final : public tagIConsole {
 public:
  static constexpr size_t kInitialCapacity = 102400;

  TErrStreamConsole();
  ~TErrStreamConsole() override;
  TErrStreamConsole(const TErrStreamConsole&) = delete;
  TErrStreamConsole& operator=(const TErrStreamConsole&) = delete;

  void OutputV(const char* p_format, va_list p_args) override;
  // Appends and returns where the appended piece starts inside the text.
  const char* Append(const char* p_format, ...) __attribute__((format(printf, 2, 3)));
  const char* GetText() const { return m_text; }
  size_t Capacity() const { return m_capacity; }

 private:
  const char* AppendV(const char* p_format, va_list p_args);

  char* m_text;
  size_t m_length = 0;
  size_t m_capacity;
};

// The live owner's settings; there must be an owner. For reading on the main thread, for changes
// of the fields while no other thread prints (tests of one thread), and for installing and
// removing hearers from the main thread while others print (ConsoleHearerSlot).
ConsoleSettings& GetConsoleSettings();

// The live owner's settings to change on the main thread while other threads may print: the
// consoles' output lock is held while it lives, so a print reads them as they were before or
// after, never halfway. Nothing may print on this thread meanwhile; there must be an owner.
class ConsoleSettingsChange {
 public:
  ConsoleSettingsChange();
  ConsoleSettingsChange(const ConsoleSettingsChange&) = delete;
  ConsoleSettingsChange& operator=(const ConsoleSettingsChange&) = delete;
  ConsoleSettings* operator->() { return &m_parts.settings; }

 private:
  ConsoleParts& m_parts;
  std::scoped_lock<std::mutex> m_guard;
};
TConsole& ReleaseConsole();
TConsole& DebugConsole();
DummyConsole& StartupConsole();

// Copies p_text into p_out (capacity p_capacity, NUL-terminated) folding each "\r\n" and
// "\n\r" pair into "\n". Returns the length written.
size_t FoldLineBreaks(const char* p_text, char* p_out, size_t p_capacity);

// --- The debug message log -----------------------------------------------------------------------
// Short texts with a level (1 dialogs and errors, 2 room switches and saves, 4 surfaces and
// textures) that the runner keeps for the debugger link, each also shown on the start-up console
// (silent unless `-debugoutput`).
//
// Invariants: at most `kMessageLogCapacity` entries are kept, each cut to `kMessageLogTextMax`
// characters; a message that finds the log full is dropped and marks the log overflowed, and
// what was kept stays until the log is drained. While the log is off (the game data's debug-off
// setting, the default) nothing is added.
//
// Threads: any thread may add; the entries are guarded by one lock.

inline constexpr size_t kMessageLogCapacity = 4096;
inline constexpr size_t kMessageLogTextMax = 511;

struct MessageLogEntry {
  int32_t level = 0;
  std::string text;
};

// Appends the formatted text at p_level, when the log is on.
void DebugMessageLogAdd(int32_t p_level, const char* p_format, ...) __attribute__((format(printf, 2, 3)));
void DebugMessageLogSetEnabled(bool p_enabled);
[[nodiscard]] bool DebugMessageLogEnabled();
// The entries kept, oldest first.
[[nodiscard]] std::vector<MessageLogEntry> DebugMessageLogEntries();
// Whether a message was dropped since the last drain or clear.
[[nodiscard]] bool DebugMessageLogOverflowed();
// Takes every entry, oldest first, and empties the log and its overflow mark in one step, so no
// message posted meanwhile is lost.
[[nodiscard]] std::vector<MessageLogEntry> DebugMessageLogDrain();
void DebugMessageLogClear();

// --- Whole files from outside --------------------------------------------------------------------
// Reading whole files that come from outside the runner (the game data file, `options.ini`,
// the debug-information file).
//
// Only a regular file is read: a folder, a named pipe, a device or a socket is refused without
// waiting on it (the file is opened without blocking and checked before any read). A file above
// the caller's size limit is refused before anything is allocated for it. A regular file that
// does not hold the size it gives (the kernel's own files under /proc and /sys give 0 or a page)
// is read to its end instead, up to 64 MiB, and its size is what it held: every size and byte
// reported is the file's own.
//
// Threads: any thread; nothing is shared.

enum class FileReadStatus {
  Read,        // the whole file is in the bytes
  Missing,     // it cannot be opened (absent, or no permission)
  NotRegular,  // a folder, a named pipe, a device or a socket
  TooLarge,    // larger than the limit asked for
  Failed,      // a read failed or the file changed size while it was read
};

struct FileBytes {
  FileReadStatus status = FileReadStatus::Missing;
  uint64_t size = 0;  // the file's size when it was examined (0 when it could not be)
  std::vector<uint8_t> bytes;
};

// A limit that refuses no size.
inline constexpr uint64_t kAnyFileSize = UINT64_MAX;

// The whole regular file at p_path when it holds at most p_limit bytes.
[[nodiscard]] FileBytes ReadRegularFile(const std::string& p_path, uint64_t p_limit);
// The first min(p_count, size) bytes of the regular file at p_path, whatever its size, and its
// size: a header can be checked before a large file is read whole.
[[nodiscard]] FileBytes ReadRegularFileStart(const std::string& p_path, size_t p_count);
// True when p_path names a regular file that opens for reading (without waiting on it).
[[nodiscard]] bool RegularFileOpens(const std::string& p_path);

// --- Background jobs -----------------------------------------------------------------------------
// Where work for another thread goes: the interface through which code below the host queues a
// background job. The host's job manager implements it; whoever holds the manager hands it down.
//
// Threads: any thread may queue a job; the job runs on a worker thread and must not run script
// code or draw.

using JobFunction = void (*)(void* p_user_data);

class IJobQueue {
 public:
  virtual ~IJobQueue() = default;
  // Queues p_function(p_user_data) for a worker thread. False when it could not be queued: the
  // caller still owns p_user_data. A job dropped without running (the queue went first) is given
  // to p_discard(p_user_data), when there is one, so that its user data is freed.
  [[nodiscard]] virtual bool QueueBackgroundJob(JobFunction p_function, void* p_user_data,
                                                JobFunction p_discard = nullptr) = 0;
};

}  // namespace platform
