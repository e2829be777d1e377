/*
 * Formats log text and passes it on: to the callbacks in the shared settings, to stderr, to the
 * append file of the console's kind, and to standard output with line-break pairs folded. The two
 * printing consoles and the settings are globals reached through the accessors at the end, and the
 * start-up console passes text to the debug console only while a debug output file is named. The
 * stream console prints nothing and gathers its text in a heap buffer it owns. Callbacks run
 * before the output lock is taken, so one that prints again does not wait for a lock its own
 * thread holds.
 */
#include "runner/vm/Console.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace vm {

namespace {

constexpr size_t kConsoleBufferSize = 4096;
constexpr size_t kStreamPieceSize = 16384;

ConsoleSettings g_settings;
constinit TConsole g_release_console(ConsoleFile::Release);
constinit TConsole g_debug_console(ConsoleFile::Debug);
constinit std::mutex g_output_lock;

void AppendToFile(const std::string& p_path, const char* p_text) {
  if (p_path.empty()) return;
  FILE* file = std::fopen(p_path.c_str(), "a+");
  if (!file) return;
  std::fprintf(file, "%s", p_text);
  std::fclose(file);
}

}  // namespace

void tagIConsole::Output(const char* p_format, ...) {
  if (!p_format) return;
  va_list args;
  va_start(args, p_format);
  OutputV(p_format, args);
  va_end(args);
}

// The terminator is written even when nothing is copied, so the capacity must be at least 1.
// "a\r\nb" becomes "a\nb" and returns 3.
size_t FoldLineBreaks(const char* p_text, char* p_out, size_t p_capacity) {
  size_t written = 0;
  for (const char* p = p_text; *p && written + 1 < p_capacity; ++p) {
    bool is_pair = (p[0] == '\r' && p[1] == '\n') || (p[0] == '\n' && p[1] == '\r');
    if (is_pair) {
      p_out[written++] = '\n';
      ++p;
    } else {
      p_out[written++] = *p;
    }
  }
  p_out[written] = '\0';
  return written;
}

void TConsole::OutputV(const char* p_format, va_list p_args) {
  if (!p_format) return;
  char text[kConsoleBufferSize];
  std::vsnprintf(text, sizeof text, p_format, p_args);

  const ConsoleSettings& settings = g_settings;
  if (settings.debugger_forward) settings.debugger_forward(text);
  if (settings.log_listener) settings.log_listener(text);
  // Folding never lengthens text, so a buffer of the same size holds all of it.
  char folded[kConsoleBufferSize];
  size_t length = FoldLineBreaks(text, folded, sizeof folded);
  std::scoped_lock guard(g_output_lock);
  if (settings.output_debug_string) std::fputs(text, stderr);
  AppendToFile(m_file == ConsoleFile::Release ? settings.output_file : settings.debug_output_file, text);
  std::fwrite(folded, 1, length, stdout);
  std::fflush(stdout);
}

void DummyConsole::OutputV(const char* p_format, va_list p_args) {
  if (g_settings.debug_output_file.empty()) return;
  g_debug_console.OutputV(p_format, p_args);
}

TErrStreamConsole::TErrStreamConsole()
    : m_text(static_cast<char*>(std::malloc(kInitialCapacity))), m_capacity(kInitialCapacity) {
  if (m_text) m_text[0] = '\0';
}

TErrStreamConsole::~TErrStreamConsole() { std::free(m_text); }

void TErrStreamConsole::OutputV(const char* p_format, va_list p_args) { AppendV(p_format, p_args); }

const char* TErrStreamConsole::Append(const char* p_format, ...) {
  va_list args;
  va_start(args, p_format);
  const char* piece = AppendV(p_format, args);
  va_end(args);
  return piece;
}

const char* TErrStreamConsole::AppendV(const char* p_format, va_list p_args) {
  if (!p_format || !m_text) return m_text;
  char piece[kStreamPieceSize];
  int formatted = std::vsnprintf(piece, sizeof piece, p_format, p_args);
  // vsnprintf returns the length it wanted, not what it wrote: 20000 for a piece buffer of 16384
  // is brought down to the 16383 characters present.
  size_t length = formatted < 0 ? 0 : (size_t(formatted) < sizeof piece ? size_t(formatted) : sizeof piece - 1);
  if (m_length + length + 2 >= m_capacity) {
    size_t capacity = m_capacity + length + 1024;
    char* grown = static_cast<char*>(std::realloc(m_text, capacity));
    if (!grown) return m_text + m_length;
    // The block may have moved, so pointers returned by earlier calls are no longer valid after
    // growth.
    m_text = grown;
    m_capacity = capacity;
  }
  char* start = m_text + m_length;
  std::memcpy(start, piece, length);
  m_length += length;
  m_text[m_length] = '\0';
  return start;
}

ConsoleSettings& GetConsoleSettings() { return g_settings; }
TConsole& ReleaseConsole() { return g_release_console; }
TConsole& DebugConsole() { return g_debug_console; }
DummyConsole& StartupConsole() {
  static DummyConsole console;
  return console;
}

}  // namespace vm
