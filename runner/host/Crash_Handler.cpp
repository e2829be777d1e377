/*
 * Prints a crash report from inside a signal handler and ends the process. Installing stores the
 * output descriptor, registers a static alternate stack and then hooks each fatal signal, saving
 * the earlier handling for removal. The handler formats into a local buffer and sends text through
 * Write, so the reporting code here needs no heap or stdio.
 */
#include "runner/host/Crash_Handler.h"

#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <iterator>

#include "runner/script/Code_StackTrace.h"
#include "runner/script/Script.h"

namespace host {

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
// A corrupted chain must not keep the handler walking forever.
constexpr int kMaxFramesReported = 256;
constexpr size_t kAlternateStackSize = 64 * 1024;

// Written before the handler is installed, read only by the handler.
int g_output_fd = 1;
alignas(16) unsigned char g_alternate_stack[kAlternateStackSize];
// The handling each signal had before, put back by RemoveFatalSignalHandler.
struct sigaction g_previous[std::size(kFatalSignals)];
bool g_installed = false;

// Loops because write may accept only part of the text. On an error or a zero count the rest is
// dropped, since a crashing process has nowhere to report it.
void Write(const char* p_text) {
  size_t length = std::strlen(p_text);
  while (length > 0) {
    ssize_t written = write(g_output_fd, p_text, length);
    if (written <= 0) return;
    p_text += written;
    length -= size_t(written);
  }
}

// Formats p_value in p_base into the end of p_buffer, padded with zeros to p_digits; returns
// where the text starts.
char* FormatUnsigned(uint64_t p_value, unsigned p_base, int p_digits, char* p_buffer, size_t p_capacity) {
  char* end = p_buffer + p_capacity - 1;
  *end = '\0';
  char* at = end;
  // The body runs at least once, so 0 prints as "0". Value 11 in base 16 with 8 digits gives
  // "0000000b".
  do {
    *--at = "0123456789abcdef"[p_value % p_base];
    p_value /= p_base;
  } while ((p_value != 0 || end - at < p_digits) && at > p_buffer);
  return at;
}

void WriteFrames() {
  char number[32];
  const script::StackTraceFrame* frame = script::StackTraceInnermost();
  for (int count = 0; frame && count < kMaxFramesReported; ++count, frame = frame->previous) {
    Write(frame->name ? frame->name : "<unknown>");
    Write(" (line ");
    int64_t line = frame->line;
    if (line < 0) Write("-");
    Write(FormatUnsigned(uint64_t(line < 0 ? -line : line), 10, 1, number, sizeof number));
    Write(")\n");
  }
}

void OnFatalSignal(int p_signal, siginfo_t* p_info, void*) {
  char number[32];
  Write("\n");
  Write("Exception detected during headless!\n");
  Write("TSL stack frame is!\n");
  WriteFrames();
  const char* builtin = script::CurrentBuiltinName();
  if (builtin && builtin[0] != '\0') {
    Write("Failing function is\n");
    Write(builtin);
    Write("\n");
  }
  Write("Exception happened code=");
  Write(FormatUnsigned(uint32_t(p_signal), 16, 8, number, sizeof number));
  Write(" address=0x");
  Write(FormatUnsigned(reinterpret_cast<uintptr_t>(p_info ? p_info->si_addr : nullptr), 16, 1, number,
                       sizeof number));
  Write("\n");
  // Skips exit handlers and static destructors, which could touch the broken state.
  _exit(1);
}

}  // namespace

void InstallFatalSignalHandler(int p_output_fd) {
  g_output_fd = p_output_fd;
  stack_t stack{};
  stack.ss_sp = g_alternate_stack;
  stack.ss_size = sizeof g_alternate_stack;
  sigaltstack(&stack, nullptr);
  struct sigaction action {};
  action.sa_sigaction = OnFatalSignal;
  // SA_SIGINFO selects the three-argument handler that receives the fault address; SA_ONSTACK
  // moves it to the stack registered above.
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  // Only the first installation saves the earlier handling. A repeated one would otherwise save
  // this handler as its own predecessor, and removal would put it back.
  for (size_t i = 0; i < std::size(kFatalSignals); ++i)
    sigaction(kFatalSignals[i], &action, g_installed ? nullptr : &g_previous[i]);
  g_installed = true;
}

void RemoveFatalSignalHandler() {
  if (!g_installed) return;
  for (size_t i = 0; i < std::size(kFatalSignals); ++i) sigaction(kFatalSignals[i], &g_previous[i], nullptr);
  g_installed = false;
}

}  // namespace host
