#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "runner/platform/Assert.h"
#include "runner/platform/Lasting.h"
#include "runner/platform/Platform.h"

namespace platform {

namespace {

constexpr size_t kConsoleBufferSize = 4096;
constexpr size_t kStreamPieceSize = 16384;

// Never destroyed, so that whatever prints while the process ends finds them whole.
constinit Lasting<TConsole> g_release_console(ConsoleFile::Release);
constinit Lasting<TConsole> g_debug_console(ConsoleFile::Debug);

// The console's file opened for appending, or null (errno says why). The open does not wait: a
// named pipe with no reader fails at once (ENXIO) rather than holding the runner up.
FILE* OpenForAppending(const std::string& p_path) {
  constexpr mode_t kNewFileMode = 0666;  // less the process's umask, as any new file
  const int descriptor =
      open(p_path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, kNewFileMode);
  if (descriptor < 0) return nullptr;
  const int flags = fcntl(descriptor, F_GETFL);
  FILE* file =
      flags >= 0 && fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) == 0 ? fdopen(descriptor, "a") : nullptr;
  if (!file) {
    const int error = errno;
    close(descriptor);
    errno = error;
  }
  return file;
}

// Appends p_text to the console's file. A file that cannot be opened or written (a folder, a
// missing folder, a full device, a pipe nobody reads) is reported once on standard error; the
// log goes on without it.
void AppendToFile(ConsoleParts& r_parts, ConsoleFile p_which, const std::string& p_path, bool p_refused,
                  const char* p_text) {
  if (p_path.empty() || p_refused) return;
  FILE* file = OpenForAppending(p_path);
  bool written = file && std::fputs(p_text, file) >= 0;
  int error = errno;
  if (file && std::fclose(file) != 0) {
    written = false;
    error = errno;
  }
  bool& warned = r_parts.file_warned[static_cast<int>(p_which)];
  if (written || warned) return;
  warned = true;
  std::fprintf(stderr, "The log file %s cannot be written (%s); the log goes on without it\n", p_path.c_str(),
               std::strerror(error));
}

// Formats the text of one output: at most kConsoleBufferSize - 1 characters; a text cut short
// keeps the line end it had, so that it does not run into the next line.
void FormatPiece(char (&r_text)[kConsoleBufferSize], const char* p_format, va_list p_args) {
  va_list measured;
  va_copy(measured, p_args);
  int length = std::vsnprintf(r_text, sizeof r_text, p_format, measured);
  va_end(measured);
  if (length < int(sizeof r_text)) return;
  std::string whole(size_t(length) + 1, '\0');
  std::vsnprintf(whole.data(), whole.size(), p_format, p_args);
  if (whole[size_t(length) - 1] == '\n') r_text[sizeof r_text - 2] = '\n';
}

// True when standard error and standard output are one file (one terminal, or both sent to one
// file or pipe): an error printed on standard output is then already on standard error.
bool StandardErrorIsStandardOutput() {
  struct stat output {};
  struct stat error {};
  if (fstat(STDOUT_FILENO, &output) != 0 || fstat(STDERR_FILENO, &error) != 0) return false;
  return output.st_dev == error.st_dev && output.st_ino == error.st_ino;
}

// Standard output, and standard error too for an error unless it is the same file.
void WriteStandardStreams(const char* p_text, size_t p_length, bool p_also_to_error) {
  std::fwrite(p_text, 1, p_length, stdout);
  std::fflush(stdout);
  if (p_also_to_error && !StandardErrorIsStandardOutput()) {
    std::fwrite(p_text, 1, p_length, stderr);
    std::fflush(stderr);
  }
}

// Whether the start-up console prints: only with `-debugoutput` given (read under the lock the
// settings change under).
bool StartupConsolePrints() {
  const ConsoleOwner::Printing printing;
  ConsoleParts* parts = printing.Parts();
  if (!parts) return false;
  std::scoped_lock guard(parts->output_lock);
  return !parts->settings.debug_output_file.empty();
}

}  // namespace

constinit std::atomic<ConsoleParts*> ConsoleOwner::s_printing{nullptr};
constinit std::atomic<int32_t> ConsoleOwner::s_prints{0};

ConsoleOwner::ConsoleOwner() {
  s_printing.store(m_state.get());
}

ConsoleOwner::~ConsoleOwner() {
  s_printing.store(nullptr);
  while (s_prints.load() != 0) std::this_thread::yield();
}

// A print counts itself before it reads the parts, and the owner clears the parts before it reads
// the count (both in one order for every thread): a print that found the parts is counted until it
// ends. One that found none stops counting at once, so prints going on do not hold the owner up.
ConsoleOwner::Printing::Printing() {
  s_prints.fetch_add(1);
  m_parts = s_printing.load();
  if (!m_parts) s_prints.fetch_sub(1);
}

ConsoleOwner::Printing::~Printing() {
  if (m_parts) s_prints.fetch_sub(1);
}

// A hearing counts itself in the phase it finds, and reads the phase again: if it moved meanwhile
// the hearing counts itself in the new one. Replace swaps the provider, then moves the phase and
// waits for the old phase's count, all in one order for every thread: a hearing that found the
// provider taken out counted itself in that phase (or in one an earlier Replace waited out), so it
// is waited for, while hearings that begin after the move count in the other phase and cannot
// hold the wait up however often they come. An empty slot is not counted.
namespace {
thread_local int32_t t_hearings = 0;  // the Hears under way on this thread
}  // namespace

void ConsoleHearerSlot::Hear(const char* p_text) {
  if (m_provider.load(std::memory_order_relaxed) == nullptr) return;
  struct Hearing {
    std::atomic<int32_t>* count;
    explicit Hearing(ConsoleHearerSlot& r_slot) {
      for (;;) {
        const uint32_t phase = r_slot.m_phase.load() & 1;
        count = &r_slot.m_hearing[phase];
        count->fetch_add(1);
        if ((r_slot.m_phase.load() & 1) == phase) break;
        count->fetch_sub(1);
      }
      ++t_hearings;
    }
    ~Hearing() {  // also when the provider throws
      --t_hearings;
      count->fetch_sub(1);
    }
    Hearing(const Hearing&) = delete;
    Hearing& operator=(const Hearing&) = delete;
  } hearing(*this);
  if (ConsoleHearer* provider = m_provider.load()) provider->Hear(p_text);
}

ConsoleHearer& ConsoleHearerSlot::Get() {
  ConsoleHearer* provider = m_provider.load();
  return provider != nullptr ? *provider : m_neutral;
}

void ConsoleHearerSlot::Replace(ConsoleHearer* p_provider) {
  // Inside a Hear the wait below would wait for itself.
  RUNNER_ASSERT(t_hearings == 0, "a console hearer's slot was changed from inside a Hear");
  if (m_provider.exchange(p_provider) == nullptr) return;
  const uint32_t phase = m_phase.fetch_add(1) & 1;
  while (m_hearing[phase].load() != 0) std::this_thread::yield();
}

ConsoleSettingsChange::ConsoleSettingsChange()
    : m_parts(ConsoleOwner::State()), m_guard(m_parts.output_lock) {}

void tagIConsole::OutputError(const char* p_format, ...) {
  if (!p_format) return;
  va_list args;
  va_start(args, p_format);
  OutputErrorV(p_format, args);
  va_end(args);
}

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
  Print(p_format, p_args, false);
}

void TConsole::OutputErrorV(const char* p_format, va_list p_args) {
  Print(p_format, p_args, true);
}

void TConsole::Print(const char* p_format, va_list p_args, bool p_is_error) {
  if (!p_format) return;
  char text[kConsoleBufferSize];
  FormatPiece(text, p_format, p_args);

  char folded[kConsoleBufferSize];
  size_t length = FoldLineBreaks(text, folded, sizeof folded);
  const ConsoleOwner::Printing printing;
  ConsoleParts* parts = printing.Parts();
  if (!parts) {  // before start-up or after shut-down: the standard streams only
    WriteStandardStreams(folded, length, p_is_error);
    return;
  }

  // The file and the streams first, so that a hearer that throws (out of memory while the text
  // reports just that) loses none of them; the hearers after the lock, so that one may print.
  ConsoleSettings& settings = parts->settings;
  {
    std::scoped_lock guard(parts->output_lock);
    if (settings.output_debug_string) std::fputs(text, stderr);
    const bool release = m_file == ConsoleFile::Release;
    AppendToFile(*parts, m_file, release ? settings.output_file : settings.debug_output_file,
                 release ? settings.output_file_refused : settings.debug_output_file_refused, text);
    WriteStandardStreams(folded, length, p_is_error && !settings.output_debug_string);
  }
  settings.debugger.Hear(text);
  settings.listener.Hear(text);
  settings.hearer.Hear(text);
}

void DummyConsole::OutputV(const char* p_format, va_list p_args) {
  if (StartupConsolePrints()) g_debug_console.value.OutputV(p_format, p_args);
}

void DummyConsole::OutputErrorV(const char* p_format, va_list p_args) {
  if (StartupConsolePrints()) g_debug_console.value.OutputErrorV(p_format, p_args);
}

// The text comes from the global `new`, which is the memory manager's in the runner, so that the
// memory figures count it.
TErrStreamConsole::TErrStreamConsole() : m_text(new char[kInitialCapacity]), m_capacity(kInitialCapacity) {
  m_text[0] = '\0';
}

TErrStreamConsole::~TErrStreamConsole() {
  delete[] m_text;
}

void TErrStreamConsole::OutputV(const char* p_format, va_list p_args) {
  AppendV(p_format, p_args);
}

const char* TErrStreamConsole::Append(const char* p_format, ...) {
  va_list args;
  va_start(args, p_format);
  const char* piece = AppendV(p_format, args);
  va_end(args);
  return piece;
}

const char* TErrStreamConsole::AppendV(const char* p_format, va_list p_args) {
  if (!p_format) return m_text;
  char piece[kStreamPieceSize];
  int formatted = std::vsnprintf(piece, sizeof piece, p_format, p_args);
  size_t length =
      formatted < 0 ? 0 : (size_t(formatted) < sizeof piece ? size_t(formatted) : sizeof piece - 1);
  if (m_length + length + 2 >= m_capacity) {
    size_t capacity = m_capacity + length + 1024;
    char* grown = new char[capacity];
    std::memcpy(grown, m_text, m_length + 1);
    delete[] m_text;
    m_text = grown;
    m_capacity = capacity;
  }
  char* start = m_text + m_length;
  std::memcpy(start, piece, length);
  m_length += length;
  m_text[m_length] = '\0';
  return start;
}

ConsoleSettings& GetConsoleSettings() {
  return ConsoleOwner::State().settings;
}
TConsole& ReleaseConsole() {
  return g_release_console.value;
}
TConsole& DebugConsole() {
  return g_debug_console.value;
}
DummyConsole& StartupConsole() {
  static constinit Lasting<DummyConsole> console;
  return console.value;
}

}  // namespace platform
