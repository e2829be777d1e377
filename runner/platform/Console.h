#pragma once
// Consoles: every line the runner logs goes through one of these small objects.
//
// `TConsole` is the printing console. Two exist for the whole run: the release console
// (appends to the file of `-output` when given) and the debug console (file of `-debugoutput`).
// Each piece of text is cut to 4095 characters (a piece cut short keeps its final line end),
// handed to the debugger's queue, the log listener and the hearer (the overlay's log) when they
// are installed, appended to the
// console's file (opened and closed per call so that a crash loses nothing; a file that cannot
// be written is reported once on standard error), and written to standard output with "\r\n"
// and "\n\r" folded to "\n", then flushed. The start-up console prints nothing unless `-debugoutput` is
// given, and then behaves as the debug console.
//
// Errors and warnings are printed through `OutputError`: the text goes where `Output` sends it,
// and a printing console also writes it to standard error, so a person sees it when standard
// output is piped away or sent to a file. When standard error is the same file as standard
// output (one terminal, or both redirected to one file) the text is written there once.
//
// `TErrStreamConsole` builds a text in memory (error reports).
//
// Threads: any thread may print; a printing console writes its file and standard output under
// one lock, so lines from several threads never interleave.

#include <cstdarg>
#include <cstddef>
#include <string>

#include "runner/platform/Service_Slot.h"

namespace platform {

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

// Who hears every printed text beside the files and standard output (the form:
// runner/platform/Service_Slot.h): the debug overlay's log, and the debugger link's queue. It is called from
// whichever thread prints, so a provider guards what it keeps.
class ConsoleHearer {
 public:
  virtual ~ConsoleHearer() = default;
  virtual void Hear(const char* p_text) = 0;  // nothing
};

class NoConsoleHearer : public ConsoleHearer {
 public:
  void Hear(const char*) override {}
};

// The hearer's slot; copying the settings (tests save and restore them) leaves it as it is.
class ConsoleHearerSlot : public ServiceSlot<ConsoleHearer, NoConsoleHearer> {
 public:
  ConsoleHearerSlot() = default;
  ConsoleHearerSlot(const ConsoleHearerSlot&) : ServiceSlot() {}
  ConsoleHearerSlot& operator=(const ConsoleHearerSlot&) { return *this; }
};

// Shared state the printing consoles read; set from the command line at start-up.
struct ConsoleSettings {
  std::string output_file;        // empty: `-output` not given
  std::string debug_output_file;  // empty: `-debugoutput` not given
  // Set when the file is one of the game's own (its data, options or debug file): nothing is
  // written into it, though the start-up console still prints.
  bool output_file_refused = false;
  bool debug_output_file_refused = false;
  bool output_debug_string = false;                    // -outputdebugstring: also to standard error
  void (*log_listener)(const char* p_text) = nullptr;  // hears every printed line (tests capture them)
  ConsoleHearerSlot hearer;                            // installed once at start-up
  ConsoleHearerSlot debugger;  // the debugger link's console queue, installed once at start-up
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

ConsoleSettings& GetConsoleSettings();
TConsole& ReleaseConsole();
TConsole& DebugConsole();
DummyConsole& StartupConsole();

// Copies p_text into p_out (capacity p_capacity, NUL-terminated) folding each "\r\n" and
// "\n\r" pair into "\n". Returns the length written.
size_t FoldLineBreaks(const char* p_text, char* p_out, size_t p_capacity);

}  // namespace platform
