#include "runner/vm/Console.h"

#include <cstdio>

namespace vm {

namespace {

constexpr size_t kConsoleBufferSize = 4096;

ConsoleSettings g_settings;
constinit TConsole g_release_console(ConsoleFile::Release);
constinit TConsole g_debug_console(ConsoleFile::Debug);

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
  if (settings.log_listener) settings.log_listener(text);
  if (settings.output_debug_string) std::fputs(text, stderr);
  AppendToFile(m_file == ConsoleFile::Release ? settings.output_file : settings.debug_output_file,
               text);

  char folded[kConsoleBufferSize];
  size_t length = FoldLineBreaks(text, folded, sizeof folded);
  std::fwrite(folded, 1, length, stdout);
  std::fflush(stdout);
}

ConsoleSettings& GetConsoleSettings() { return g_settings; }
TConsole& ReleaseConsole() { return g_release_console; }
TConsole& DebugConsole() { return g_debug_console; }

}  // namespace vm
