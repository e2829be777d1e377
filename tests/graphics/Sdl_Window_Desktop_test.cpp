// The SDL window on a desktop of two monitors: an Xvfb server of two screens (640 x 480 and
// 800 x 600), which SDL's X11 driver lists as two displays. The window's monitor list holds both,
// and its cursor table (which the offscreen driver cannot make) gives each shape its own cursor.
#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <link.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runner/platform/Process_Spawn.h"
#include "runner/platform/Window_System.h"

namespace graphics_test {
namespace {

constexpr char kXvfb[] = "/usr/bin/Xvfb";

// SDL's video unloads the GL driver when it ends, and what the driver keeps (an allocation of the
// library the sanitizer's suppressions allow) can then no longer be told apart from a leak of
// ours: the test holds the loaded driver libraries (their file names hold p_part) for the rest of
// the process.
void HoldLoadedLibraries(const char* p_part) {
  std::vector<std::string> names;
  dl_iterate_phdr(
      [](dl_phdr_info* p_info, size_t, void* r_names) {
        if (p_info->dlpi_name != nullptr)
          static_cast<std::vector<std::string>*>(r_names)->push_back(p_info->dlpi_name);
        return 0;
      },
      &names);
  for (const std::string& name : names) {
    if (name.find(p_part) != std::string::npos) (void)dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD);
  }
}

// An environment variable set for the scope and put back after it.
class ScopedVariable {
 public:
  ScopedVariable(const char* p_name, const std::string& p_value) : m_name(p_name) {
    if (const char* old = std::getenv(p_name)) m_old = old;
    setenv(p_name, p_value.c_str(), 1);
  }
  ~ScopedVariable() {
    if (m_old)
      setenv(m_name, m_old->c_str(), 1);
    else
      unsetenv(m_name);
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* m_name;
  std::optional<std::string> m_old;
};

// An Xvfb server of two screens on a display number it picks itself and writes on a pipe; it is
// ended with the object, and the kernel ends it when the test's process ends any other way (a
// crash skips the destructor). Its output goes to /dev/null, so that it never holds the pipes of
// whoever runs the test.
class TwoScreenServer {
 public:
  TwoScreenServer() {
    platform::HandOverPipe pipe;
    if (!platform::OpenHandOverPipe(&pipe)) return;
    const std::string descriptor = std::to_string(pipe.write_end);
    const char* const arguments[] = {
        kXvfb,     "-displayfd", descriptor.c_str(), "-screen",   "0",   "640x480x24",
        "-screen", "1",          "800x600x24",       "-nolisten", "tcp", nullptr};
    const pid_t parent = getpid();
    m_process = fork();
    if (m_process == 0) {
      // The child: only calls that are safe between fork and exec.
      if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(127);
      const int null = open("/dev/null", O_RDWR);
      if (null < 0 || dup2(null, 0) < 0 || dup2(null, 1) < 0 || dup2(null, 2) < 0) _exit(127);
      if (null > 2) close(null);
      execv(kXvfb, const_cast<char* const*>(arguments));
      _exit(127);
    }
    platform::CloseDescriptor(pipe.write_end);
    // The server writes its display number and a newline once it takes connections; one that
    // says nothing for kStartLimit counts as not started.
    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    char byte = 0;
    while (m_process > 0 && byte != '\n') {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd ready{pipe.read_end, POLLIN, 0};
      if (left.count() <= 0 || poll(&ready, 1, int(left.count())) != 1 ||
          read(pipe.read_end, &byte, 1) != 1) {
        m_display.clear();
        break;
      }
      if (byte != '\n') m_display += byte;
    }
    platform::CloseDescriptor(pipe.read_end);
  }
  ~TwoScreenServer() {
    if (m_process <= 0) return;
    kill(m_process, SIGTERM);
    (void)platform::WaitForProcess(m_process);
  }
  TwoScreenServer(const TwoScreenServer&) = delete;
  TwoScreenServer& operator=(const TwoScreenServer&) = delete;

  // ":N", or empty when the server did not start.
  [[nodiscard]] std::string Display() const { return m_display.empty() ? std::string() : ":" + m_display; }

 private:
  static constexpr std::chrono::seconds kStartLimit{20};
  pid_t m_process = -1;
  std::string m_display;
};

TEST(SdlWindowDesktopTest, TwoMonitorsAndTheCursorTablesShapes) {
  if (!std::filesystem::exists(kXvfb)) GTEST_SKIP() << "Xvfb is not installed (scripts/deps installs it)";
  ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u) << "SDL's video must start on the X server";
  TwoScreenServer server;
  ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
  ScopedVariable display("DISPLAY", server.Display());
  ScopedVariable driver("SDL_VIDEODRIVER", "x11");

  std::unique_ptr<platform::PlatformWindow> window = platform::CreatePlatformWindow("sdl");
  ASSERT_NE(window, nullptr);
  const std::vector<platform::WindowRect> monitors = window->Monitors();
  ASSERT_EQ(monitors.size(), 2u);
  EXPECT_EQ(monitors[0].width, 640);
  EXPECT_EQ(monitors[0].height, 480);
  EXPECT_EQ(monitors[1].width, 800);
  EXPECT_EQ(monitors[1].height, 600);

  platform::WindowDesc desc;
  desc.width = 64;
  desc.height = 32;
  desc.hidden = true;
  ASSERT_TRUE(window->Init(desc));
  HoldLoadedLibraries("_dri.so");
  SDL_Cursor* const standard = SDL_GetCursor();
  window->SetCursor(platform::CursorEntry::Hand);
  SDL_Cursor* const hand = SDL_GetCursor();
  EXPECT_NE(hand, standard);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
  window->SetCursor(platform::CursorEntry::IBeam);
  EXPECT_NE(SDL_GetCursor(), hand);
  EXPECT_NE(SDL_GetCursor(), standard);
  window->SetCursor(platform::CursorEntry::Blank);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  window->SetCursor(platform::CursorEntry::Hand);
  EXPECT_EQ(SDL_GetCursor(), hand) << "the table's cursors are made once, with the window";
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
  window->Shutdown();
}

}  // namespace
}  // namespace graphics_test
