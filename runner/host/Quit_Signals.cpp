#include "runner/host/Quit_Signals.h"

#include <signal.h>

#include <atomic>

namespace host {

namespace {

constexpr int kQuitSignals[] = {SIGTERM, SIGINT};

// Lock-free, so that the handler may store it.
std::atomic<bool> g_quit_signalled{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void OnQuitSignal(int) {
  g_quit_signalled.store(true, std::memory_order_relaxed);
}

// The handling p_signal has now.
struct sigaction CurrentAction(int p_signal) {
  struct sigaction current {};
  sigaction(p_signal, nullptr, &current);
  return current;
}

}  // namespace

void InstallQuitSignalHandlers() {
  g_quit_signalled.store(false, std::memory_order_relaxed);
  struct sigaction action {};
  action.sa_handler = OnQuitSignal;
  sigemptyset(&action.sa_mask);
  // Interrupted waits resume; the first signal leaves the default handling for the next.
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  for (const int signal : kQuitSignals)
    if (CurrentAction(signal).sa_handler == SIG_DFL) sigaction(signal, &action, nullptr);
}

void RemoveQuitSignalHandlers() {
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  for (const int signal : kQuitSignals)
    if (CurrentAction(signal).sa_handler == OnQuitSignal) sigaction(signal, &fallback, nullptr);
}

bool QuitSignalled() {
  return g_quit_signalled.load(std::memory_order_relaxed);
}

}  // namespace host
