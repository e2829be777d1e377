// The wallpaper configuration and the local link: the definition built into a configuration, its
// errors, and a live-wallpaper host of the test's own on the loopback that the link pings, sends
// messages to (two in one write, one split across writes, malformed ones, one over the cap) and
// hears the definition from.
#include "runner/net/Local_Link.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "runner/host/Host.h"
#include "runner/net/Net_State.h"
#include "runner/net/Packet_Frame.h"
#include "tests/net/Net_Fixture.h"

namespace net {
namespace {

using script::RValue;
using testing_support::EventList;
using testing_support::NetTest;

// Counts the Other events the configuration raises.
class CountedEvents final : public InstanceEvents {
 public:
  void PerformOtherForAll(int32_t p_subtype) override { events.push_back(p_subtype); }
  std::vector<int32_t> events;
};

class LocalLinkTest : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    RegisterWallpaperBuiltins();
    InstanceEventsService().Install(m_events);
  }
  void TearDown() override {
    host::GetHostOptions().local_link_port.reset();
    NetTest::TearDown();
  }
  // The definition: a section "audio" holding the setting "volume" 50, and a setting "name".
  void SetDefinition() {
    RValue volume = Struct({{"name", Str("volume")}, {"value", Num(50)}});
    RValue audio = Struct({{"type", Str("section")}, {"name", Str("audio")}, {"children", Array({volume})}});
    Call("wallpaper_set_config", {Array({audio, Struct({{"name", Str("name")}, {"value", Str("reef")}})})});
  }
  RValue Struct(std::initializer_list<std::pair<const char*, RValue>> p_members) {
    RValue value = Num(0);
    script::CreateStructValue(&value);
    for (const auto& [name, member] : p_members) (void)value.pObj->SetMemberRValue(name, &member);
    m_kept.push_back(value);
    return value;
  }
  // The configuration's JSON text, as wallpaper_config reads it.
  static std::string Config() {
    LinkState& link = Net().link;
    if (!link.config_holder) return "<none>";
    const RValue* held = link.config_holder->FindVariableByName("value");
    script::ScopedRValue text;
    return held && data::WriteJsonText(*held, false, text.Get()) ? text.Value().pString->Text() : "<bad>";
  }

  CountedEvents m_events;
  std::vector<RValue> m_kept;
};

TEST_F(LocalLinkTest, TheDefinitionBuildsTheConfigurationAndItsErrorsNameWhatIsWrong) {
  SetDefinition();
  EXPECT_EQ(Config(), "{\"audio\":{\"volume\":50.0},\"name\":\"reef\"}");
  EXPECT_EQ(m_events.events, std::vector<int32_t>{kWallpaperConfigEvent});
  EXPECT_EQ(Net().link.definition_text.rfind("{\"type\":\"config_definition\",\"value\":[", 0), 0u);

  struct Bad {
    RValue definition;
    const char* error;
  };
  const std::vector<Bad> cases = {
      {Num(1), "Error in LiveWallpaper config definition. Expected array."},
      {Array({Num(3)}), "Error in LiveWallpaper config definition. Array members should be objects."},
      {Array({Struct({{"type", Str("section")}, {"name", Str("s")}, {"children", Num(1)}})}),
       "Error in LiveWallpaper config definition. Expected array in children property in section."},
      {Array({Struct({{"name", Str("list")}, {"value", Array({})}})}),
       "Error in LiveWallpaper config definition. Unsupported value of property 'list' of kind '2'."},
  };
  // A wrong definition raises its own error (while errors are shown, the build's failure follows).
  for (const Bad& bad : cases) {
    const std::string last = Raised([&] { Call("wallpaper_set_config", {bad.definition}); });
    EXPECT_NE(m_log.Captured().find(bad.error), std::string::npos) << bad.error;
    if (&bad != &cases.front()) {
      EXPECT_EQ(last, "Error parsing LiveWallpaper initial config.");
    }
  }
  EXPECT_EQ(Config(), "{\"audio\":{\"volume\":50.0},\"name\":\"reef\"}");  // the last good one stays

  // Outside live-wallpaper mode the subscriptions do nothing.
  Call("wallpaper_set_subscriptions", {Array({Str("desktop_mouse")})});
  EXPECT_TRUE(Net().link.subscriptions_text.empty());
}

// A host of the test's own on a loopback port: it accepts the link and trades messages with it.
class Host {
 public:
  Host() {
    m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    (void)bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    (void)listen(m_listener, 1);
    (void)getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size);
    m_port = ntohs(address.sin_port);
  }
  ~Host() {
    if (m_link >= 0) close(m_link);
    close(m_listener);
  }
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  [[nodiscard]] int Port() const { return m_port; }
  bool Accept() {
    pollfd polled{m_listener, POLLIN, 0};
    if (m_link < 0 && poll(&polled, 1, 0) > 0) m_link = accept(m_listener, nullptr, nullptr);
    return m_link >= 0;
  }
  void Send(const std::string& p_bytes) { (void)send(m_link, p_bytes.data(), p_bytes.size(), MSG_NOSIGNAL); }
  // Every whole message received so far.
  std::vector<std::string> Messages() {
    char chunk[4096];
    for (pollfd polled{m_link, POLLIN, 0}; m_link >= 0 && poll(&polled, 1, 0) > 0;) {
      const ssize_t got = recv(m_link, chunk, sizeof(chunk), 0);
      if (got <= 0) break;
      m_received.append(chunk, size_t(got));
    }
    std::vector<std::string> messages;
    for (size_t at = 0; at + 4 <= m_received.size();) {
      const uint32_t count = ReadWordLE(reinterpret_cast<const uint8_t*>(m_received.data() + at));
      if (at + 4 + count > m_received.size()) break;
      messages.push_back(m_received.substr(at + 4, count));
      at += 4 + count;
    }
    return messages;
  }

 private:
  int m_listener = -1;
  int m_link = -1;
  int m_port = 0;
  std::string m_received;
};

std::string Message(const std::string& p_text) {
  std::string bytes(4, '\0');
  WriteWordLE(reinterpret_cast<uint8_t*>(bytes.data()), uint32_t(p_text.size()));
  return bytes + p_text;
}

TEST_F(LocalLinkTest, TheLinkPingsAndAppliesTheHostsMessages) {
  Host host;
  host::GetHostOptions().local_link_port = host.Port();
  SetDefinition();
  StartLocalLink();
  auto until = [&](const std::function<bool()>& p_done, const char* p_what) {
    (void)PollUntil(
        [&](const EventList&) {
          LocalLinkProcess();
          (void)host.Accept();
          return p_done();
        },
        p_what);
  };
  until([&] { return !host.Messages().empty(); }, "the ping");
  EXPECT_EQ(host.Messages().front(), "{\"type\": \"ping\"}");

  // "connected": the link sends the definition and the current configuration.
  host.Send(Message("{\"type\": \"connected\"}"));
  until([&] { return host.Messages().size() >= 3; }, "the definition");
  EXPECT_EQ(host.Messages()[1], Net().link.definition_text);
  EXPECT_EQ(host.Messages()[2],
            "{\"type\":\"config\",\"value\":{\"audio\":{\"volume\":50.0},\"name\":\"reef\"}}");

  // Two messages in one write, then one split across writes: each is applied, in order.
  m_events.events.clear();
  host.Send(Message("{\"type\":\"config_update\",\"value\":{\"volume\":1}}") +
            Message("{\"type\":\"config_update\",\"value\":{\"volume\":2}}"));
  const std::string split = Message("{\"type\":\"config_update\",\"value\":{\"volume\":3}}");
  host.Send(split.substr(0, 10));
  until([&] { return m_events.events.size() >= 2; }, "two updates");
  EXPECT_EQ(Config(), "{\"volume\":2.0}");
  host.Send(split.substr(10));
  until([&] { return m_events.events.size() >= 3; }, "the split update");
  EXPECT_EQ(Config(), "{\"volume\":3.0}");

  EXPECT_EQ(Raised([&] { HandleLinkMessage("{\"type\":\"config_update\",\"value\":7}"); }),
            "Error in LiveWallpaper config update. Expected object as argument.");
  EXPECT_EQ(Raised([&] { HandleLinkMessage("not json"); }), "JSON parse error of packet.");
  EXPECT_EQ(Raised([&] { HandleLinkMessage("[1]"); }), "Unsupported structure of packet.");

  // A count over the cap closes the link.
  std::string huge(4, '\xFF');
  host.Send(huge);
  until([&] { return !Net().link.manager->Connected(); }, "the link to close");
  EXPECT_NE(m_log.Captured().find("over the limit - closing the link"), std::string::npos);
}

TEST_F(LocalLinkTest, WithoutAHostTheLinkTriesAgainEveryTenSeconds) {
  host::GetHostOptions().local_link_port = testing_support::FreeLoopbackPort();
  StartLocalLink();
  for (int second = 0; second < 31; ++second) {
    LocalLinkProcess();
    (void)Poll();
    Advance(1000000);
  }
  const std::string connecting =
      "Connecting to localhost:" + std::to_string(*host::GetHostOptions().local_link_port);
  EXPECT_EQ(m_log.CountOf(connecting), 4u);  // at the start, then at 10, 20 and 30 seconds
}

}  // namespace
}  // namespace net
