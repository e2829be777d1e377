#pragma once
// Consoles: every line the runner logs goes through one of these small objects.
//
// `TConsole` is the printing console. Two exist for the whole run: the release console
// (writes to the file of `-output` when given) and the debug console (file of `-debugoutput`).
// Each piece of text is cut to 4095 characters, appended to the console's file when one is
// set (the file is opened and closed per call so that a crash loses nothing), and written to
// standard output with "\r\n" and "\n\r" folded to "\n", then flushed.
//
// Threads: any thread may print; the buffers live on the stack. File and standard-output
// writes are not serialised beyond what stdio does.

#include <cstdarg>
#include <string>

namespace vm {

class tagIConsole {
 public:
  virtual ~tagIConsole() = default;
  // True in every console of this system.
  virtual bool IsAvailable() const { return true; }
  void Output(const char* p_format, ...) __attribute__((format(printf, 2, 3)));
  virtual void OutputV(const char* p_format, va_list p_args) = 0;
};

// Which file a printing console appends to.
enum class ConsoleFile : unsigned char {
  Release = 0,  // `-output`
  Debug = 1,    // `-debugoutput`
};

// Shared state the printing consoles read; set from the command line at start-up.
struct ConsoleSettings {
  std::string output_file;        // empty: `-output` not given
  std::string debug_output_file;  // empty: `-debugoutput` not given
  bool output_debug_string = false;
  void (*log_listener)(const char* p_text) = nullptr;
};

class TConsole final : public tagIConsole {
 public:
  explicit constexpr TConsole(ConsoleFile p_file) : m_file(p_file) {}
  void OutputV(const char* p_format, va_list p_args) override;

 private:
  ConsoleFile m_file;
};

ConsoleSettings& GetConsoleSettings();
TConsole& ReleaseConsole();
TConsole& DebugConsole();

// Copies p_text into p_out (capacity p_capacity, NUL-terminated) folding each "\r\n" and
// "\n\r" pair into "\n". Returns the length written.
size_t FoldLineBreaks(const char* p_text, char* p_out, size_t p_capacity);

}  // namespace vm
