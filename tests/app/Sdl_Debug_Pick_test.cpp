// The debugger link's instance pick while the game is paused, in this process: the link listens
// on the loopback beside a world with one instance of a 16 x 16 box sprite, the test pushes mouse
// events into the queue of an SDL window (the dummy driver), and after each the frame's two
// calls run (the host's messages, the link's poll) while a debugger asks for the picked instance.

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "runner/host/Host.h"
#include "runner/input/Input.h"
#include "runner/net/Net.h"
#include "runner/platform/Platform.h"
#include "runner/platform/Window_System.h"
#include "runner/vm/Vm.h"
#include "tests/support/Temp_Folder.h"
#include "tests/world/Collision_Fixture.h"
#include "tools/debug_client/Debug_Client.h"

namespace app {
namespace {

using debug_client::Client;
using debug_client::Payload;
using namespace debug_client::commands;

constexpr float kTargetX = 100;
constexpr float kTargetY = 60;
constexpr int32_t kTargetBox = 16;
constexpr uint32_t kPickedNone = 0xFFFFFFFFu;
constexpr int32_t kPickReplyMs = 20000;

// The frame's turn while paused: the window's messages, then the link's poll.
void Frame() {
  host::ProcessMessages();
  vm::DebugServerPoll();
}

// What the debugger does (its handshake, a reply awaited) on a thread of its own while this one
// runs frames, as the runner's main loop would; p_debugger's result.
template <typename Debugger>
auto WhileFramesRun(Debugger p_debugger) {
  auto done = std::async(std::launch::async, p_debugger);
  while (done.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) Frame();
  return done.get();
}

class DebugPickTest : public world::testing_support::CollisionTest {
 protected:
  void SetUp() override {
    CollisionTest::SetUp();
    ASSERT_TRUE(LoadObjects({Named("o_target")}));
    world::CInstance* target = Spawn(0, kTargetX, kTargetY);
    target->SetSpriteIndex(AddSprite({}));
    m_target = uint32_t(target->id);
    input::ClearIOState();
    host::GetHostState() = host::HostState{};
    host::GetHostState().running = true;
    ASSERT_TRUE(host::CreateMainWindow(platform::CreatePlatformWindow("sdl"), 320, 240));
    host::ProcessMessages();
    m_net.emplace();
    m_vm.emplace();
    ASSERT_TRUE(vm::StartDebuggerLink(0, m_token_file));
    const std::optional<debug_client::Session> session = debug_client::ReadTokenFile(m_token_file);
    ASSERT_TRUE(session);
    ASSERT_TRUE(WhileFramesRun([this, &session] {
      return m_debugger.Connect(session->port) && m_debugger.SendToken(session->token);
    }));
  }
  void TearDown() override {
    m_debugger.Close();
    m_vm.reset();  // stops the link
    m_net.reset();
    host::DestroyMainWindow();
    CollisionTest::TearDown();
  }

  // The picked instance as the link answers it after a frame has seen the events pushed (a poll
  // answers the requests that have come before it looks at the mouse).
  uint32_t Picked() {
    Frame();
    EXPECT_TRUE(m_debugger.Send(kPicked, Payload()));
    const std::optional<std::vector<uint8_t>> reply =
        WhileFramesRun([this] { return m_debugger.Reply(kPickReplyMs); });
    EXPECT_TRUE(reply && reply->size() == 16) << "no picked-instance reply";
    if (!reply || reply->size() != 16) return 0;
    uint32_t words[4] = {};
    std::memcpy(words, reply->data(), sizeof words);
    EXPECT_EQ(words[2], kPicked);
    return words[3];
  }

  static void Push(SDL_Event p_event) { ASSERT_EQ(SDL_PushEvent(&p_event), 1) << SDL_GetError(); }
  static void MoveTo(int32_t p_x, int32_t p_y) {
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.x = p_x;
    move.motion.y = p_y;
    Push(move);
  }
  static void Button(bool p_down, int32_t p_x, int32_t p_y) {
    SDL_Event button{};
    button.type = p_down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    button.button.button = SDL_BUTTON_LEFT;
    button.button.state = p_down ? SDL_PRESSED : SDL_RELEASED;
    button.button.x = p_x;
    button.button.y = p_y;
    Push(button);
  }

  ::testing_support::TempFolder m_folder;
  std::string m_token_file = m_folder.Path("token");
  std::optional<net::NetSystem> m_net;
  std::optional<vm::VmSystem> m_vm;
  Client m_debugger;
  uint32_t m_target = 0;
};

TEST_F(DebugPickTest, APressWhilePausedPicksTheInstanceUnderTheMouse) {
  const int32_t inside_x = int32_t(kTargetX) + kTargetBox / 2;
  const int32_t inside_y = int32_t(kTargetY) + kTargetBox / 2;
  // Before the pause a press picks nothing.
  MoveTo(inside_x, inside_y);
  Button(true, inside_x, inside_y);
  EXPECT_EQ(Picked(), kPickedNone) << "not paused";
  Button(false, inside_x, inside_y);
  ASSERT_TRUE(m_debugger.Send(kPause, Payload()));
  EXPECT_EQ(Picked(), kPickedNone) << "paused, nothing pressed yet";

  Button(true, inside_x, inside_y);
  EXPECT_EQ(Picked(), m_target) << "a press on the instance picks it";
  // Held and moved off it: no new press, the pick stays; a release picks nothing either.
  MoveTo(20, 200);
  EXPECT_EQ(Picked(), m_target) << "a held button picks nothing new";
  Button(false, 20, 200);
  EXPECT_EQ(Picked(), m_target) << "a release picks nothing";

  // Each press, released after: the box covers window pixels 100..115 by 60..75.
  const struct Press {
    int32_t x, y;
    bool hits;
  } presses[] = {{20, 200, false}, {100, 60, true}, {115, 75, true}, {116, 70, false}, {108, 59, false}};
  for (const Press& press : presses) {
    SCOPED_TRACE(testing::Message() << press.x << ", " << press.y);
    MoveTo(press.x, press.y);
    Button(true, press.x, press.y);
    EXPECT_EQ(Picked(), press.hits ? m_target : kPickedNone);
    Button(false, press.x, press.y);
    Frame();
  }
}

}  // namespace
}  // namespace app
