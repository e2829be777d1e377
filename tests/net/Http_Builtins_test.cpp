// The http_* built-ins against Python's http.server on the loopback, plain and over TLS with
// certificates made here: each id is its event's, text, file and buffer responses, the header map's
// Content-Length rules, refusals (other schemes, line breaks in headers, a redirect to another
// scheme, a certificate of another authority, a closed port) and the connect time-out's range.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "runner/data/Data.h"
#include "runner/host/Host.h"
#include "tests/net/Net_Fixture.h"
#include "tests/support/Temp_Folder.h"

namespace net {
namespace {

using script::RValue;
using testing_support::EventList;
using testing_support::EventRecord;
using testing_support::NetTest;
using testing_support::PeerProcess;
using testing_support::PeerPython;
using testing_support::PeerScript;

constexpr int32_t kHttpBuiltinEvent = 62;
constexpr double kRequestRefused = -1;

class HttpBuiltinsTest : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    data::RegisterDsFunctions();
    RegisterHttpBuiltins();
    std::filesystem::create_directories(m_files.Path("save"));
    data::SetSandboxRoots((m_files.Root() + "/").c_str(), (m_files.Root() + "/save/").c_str());
    m_server.emplace(PeerPython(), std::vector<std::string>{PeerScript("http_server.py")});
    m_port = m_server->Port();
    ASSERT_GT(m_port, 0);
  }
  void TearDown() override {
    host::GetHostOptions().ca_file.clear();
    host::GetHostOptions().wallpaper = false;
    m_net.reset();  // no request thread may outlive its test
    m_server.reset();
    data::DestroyAllDataStructures();
    NetTest::TearDown();
  }
  std::string Url(const std::string& p_path, int p_port = 0, const char* p_scheme = "http") const {
    return std::string(p_scheme) + "://127.0.0.1:" + std::to_string(p_port ? p_port : m_port) + p_path;
  }
  // The final HTTP event (not a progress event) of request p_id, which an earlier wait may have
  // seen already.
  EventRecord Reply(double p_id) {
    const auto final_of = [p_id](const EventList& p_events) -> const EventRecord* {
      for (const EventRecord& event : p_events)
        if (event.subtype == kHttpBuiltinEvent && event.Number("id") == p_id && event.Number("status") != 1)
          return &event;
      return nullptr;
    };
    if (const EventRecord* seen = final_of(m_seen)) return *seen;
    const EventList events =
        PollUntil([&](const EventList& p_events) { return final_of(p_events); }, "a reply");
    m_seen.insert(m_seen.end(), events.begin(), events.end());
    const EventRecord* found = final_of(events);
    return found ? *found : EventRecord{};
  }
  // A ds_map of the text pairs.
  RValue Headers(std::initializer_list<std::pair<const char*, RValue>> p_pairs) {
    const RValue map = Call("ds_map_create");
    for (const auto& [key, value] : p_pairs) Call("ds_map_add", {map, Str(key), value});
    return map;
  }
  double Request(const std::string& p_url, const char* p_method, const RValue& p_headers,
                 const RValue& p_body) {
    return Real(Call("http_request", {Str(p_url.c_str()), Str(p_method), p_headers, p_body}));
  }

  ::testing_support::TempFolder m_files;
  std::optional<PeerProcess> m_server;
  int m_port = 0;
  EventList m_seen;  // the events the waits so far gathered
};

TEST_F(HttpBuiltinsTest, EachIdIsItsEventsAndTextResponsesCarryTheReply) {
  const double get = Real(Call("http_get", {Str(Url("/hello").c_str())}));
  const double post = Real(Call("http_post_string", {Str(Url("/echo").c_str()), Str("a=1&b=2")}));
  const double put = Request(Url("/echo"), "PUT", Headers({{"X-Echo", Str("marked")}}), Str("put body"));
  ASSERT_GE(get, 0);
  EXPECT_EQ(post, get + 1) << "ids count up";
  EXPECT_EQ(put, post + 1);
  const EventRecord hello = Reply(get);
  EXPECT_EQ(hello.Text("result"), "hello world");
  EXPECT_EQ(hello.Text("url"), Url("/hello"));
  EXPECT_EQ(hello.Number("http_status"), 200);
  EXPECT_EQ(hello.Number("status"), 0);
  EXPECT_EQ(hello.headers.count("X-Test") ? hello.headers.at("X-Test") : "", "yes");
  EXPECT_EQ(Reply(post).Text("result"), "POST application/x-www-form-urlencoded None\na=1&b=2");
  EXPECT_EQ(Reply(put).Text("result"), "PUT None marked\nput body");
}

TEST_F(HttpBuiltinsTest, OnlyLowerCaseHttpAndHttpsAreFetched) {
  const std::string tail = "://127.0.0.1:" + std::to_string(m_port) + "/hello";
  for (const std::string& url :
       {"HTTP" + tail, "Https" + tail, "ftp" + tail, std::string("file:///etc/hostname"), tail})
    EXPECT_EQ(Real(Call("http_get", {Str(url.c_str())})), kRequestRefused) << url;
  EXPECT_EQ(Real(Call("http_get_file", {Str(("HTTP" + tail).c_str()), Str("x.txt")})), kRequestRefused);
  EXPECT_EQ(Request("gopher" + tail, "GET", Num(-1), Str("")), kRequestRefused);
  for (int frame = 0; frame < 5; ++frame) EXPECT_TRUE(Poll().empty()) << "nothing was started";
}

// The smallest of the body's length and the map's Content-Length values is sent; the key spelled
// exactly "Content-Length" is written with that length, another spelling with its own text.
TEST_F(HttpBuiltinsTest, TheHeaderMapsContentLengthRules) {
  const std::string twenty(20, 'z');
  const struct {
    const char* key;
    double value;
    const char* header_line;
    size_t body_bytes;
  } rows[] = {
      {"content-length", 10, "content-length: 10\n", 10},
      {"Content-Length", 50, "Content-Length: 20\n", 20},
      {"Content-Length", 7, "Content-Length: 7\n", 7},
      // Another spelling saying more than is sent would leave the peer waiting for the rest.
      {"content-length", 50, "content-length: 20\n", 20},
      // A negative length is no length: the body is sent whole and its real length written.
      {"Content-Length", -5, "Content-Length: 20\n", 20},
      {"content-length", -5, "content-length: 20\n", 20},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.key) + " " + std::to_string(row.value));
    const RValue body = Bytes(twenty);
    const double id = Request(Url("/inspect"), "POST", Headers({{row.key, Num(row.value)}}), body);
    const std::string result = Reply(id).Text("result");
    EXPECT_NE(result.find(row.header_line), std::string::npos) << result;
    EXPECT_EQ(result.substr(result.find("\n\n") + 2), twenty.substr(0, row.body_bytes));
  }
  // A text body is never read past its end, whatever the map asks for.
  const double id = Request(Url("/inspect"), "POST", Headers({{"Content-Length", Num(999)}}), Str("short"));
  const std::string result = Reply(id).Text("result");
  EXPECT_NE(result.find("Content-Length: 5\n"), std::string::npos) << result;
  EXPECT_EQ(result.substr(result.find("\n\n") + 2), "short");
  // Without a body the length written is 0 whatever the map says.
  const std::string empty =
      Reply(Request(Url("/inspect"), "POST", Headers({{"Content-Length", Num(10)}}), Num(-1))).Text("result");
  EXPECT_NE(empty.find("Content-Length: 0\n"), std::string::npos) << empty;
}

TEST_F(HttpBuiltinsTest, ALineBreakInAHeaderRefusesTheRequest) {
  for (const auto& [key, value] :
       {std::pair{"X-Echo", "a\r\nX-Injected: 1"}, std::pair{"X-Echo\nX-Other", "b"}}) {
    EXPECT_EQ(Request(Url("/inspect"), "GET", Headers({{key, Str(value)}}), Str("")), kRequestRefused) << key;
  }
  for (int frame = 0; frame < 5; ++frame) EXPECT_TRUE(Poll().empty()) << "nothing was sent";
  EXPECT_GE(Request(Url("/inspect"), "GET", Headers({{"X-Echo", Str("plain")}}), Str("")), 0);
}

TEST_F(HttpBuiltinsTest, AnEmptyBufferIsFilledByTheResponseAndKeptUntilItArrives) {
  constexpr int kBytes = 300000;
  const RValue empty = Call("buffer_create", {Num(16), Num(1), Num(1)});
  const double id = Request(Url("/big?n=" + std::to_string(kBytes)), "GET", Num(-1), empty);
  ASSERT_GE(id, 0);
  Call("buffer_delete", {empty});
  EXPECT_EQ(Real(Call("buffer_exists", {empty})), 1) << "a buffer awaiting its response is not deleted";
  const EventRecord reply = Reply(id);
  EXPECT_EQ(reply.Number("result"), kBytes);
  EXPECT_EQ(reply.Number("contentLength"), kBytes);
  EXPECT_EQ(reply.Number("sizeDownloaded"), kBytes);
  EXPECT_EQ(reply.Number("status"), 0);
  const data::IBuffer* filled = data::FindBufferByIndex(int32_t(uint32_t(empty.v64)));
  ASSERT_NE(filled, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(filled->Data()), size_t(filled->UsedSize())),
            std::string(kBytes, 'b'));
  Call("buffer_delete", {empty});
  EXPECT_EQ(Real(Call("buffer_exists", {empty})), 0) << "deleted once its response is in";

  // A buffer positioned after 4 bytes takes the response there.
  const RValue placed = Call("buffer_create", {Num(4), Num(1), Num(1)});
  Call("buffer_seek", {placed, Num(0), Num(4)});
  EXPECT_EQ(Reply(Request(Url("/hello"), "GET", Num(-1), placed)).Number("result"), 4 + 11);
}

TEST_F(HttpBuiltinsTest, AFileResponseIsWrittenIntoTheSaveAreaOnlyWhenItCompletes) {
  const double id = Real(Call("http_get_file", {Str(Url("/hello").c_str()), Str("downloads/hello.txt")}));
  const EventRecord reply = Reply(id);
  EXPECT_EQ(reply.Number("status"), 0);
  EXPECT_EQ(reply.Text("result"), m_files.Root() + "/save/downloads/hello.txt");
  EXPECT_EQ(m_files.Read("save/downloads/hello.txt"), "hello world");

  // A refused name still makes the request; its event says the file was not written.
  const std::string outside = m_files.Path("outside.txt");
  const double refused = Real(Call("http_get_file", {Str(Url("/hello").c_str()), Str(outside.c_str())}));
  ASSERT_GE(refused, 0);
  EXPECT_EQ(Reply(refused).Number("status"), -1);
  EXPECT_FALSE(std::filesystem::exists(outside));

  // A transfer that fails leaves the file as it was.
  const std::string closed = Url("/hello", testing_support::FreeLoopbackPort());
  const EventRecord failed =
      Reply(Real(Call("http_get_file", {Str(closed.c_str()), Str("downloads/hello.txt")})));
  EXPECT_EQ(failed.Number("status"), -1);
  EXPECT_EQ(m_files.Read("save/downloads/hello.txt"), "hello world");
}

TEST_F(HttpBuiltinsTest, FailuresReachTheEventAsStatusMinusOne) {
  ::testing_support::TempFolder folder;
  const auto trusted = testing_support::MakeCertificates(folder.Root(), "trusted");
  const auto other = testing_support::MakeCertificates(folder.Root(), "other");
  ASSERT_TRUE(trusted && other);
  PeerProcess secure(PeerPython(),
                     {PeerScript("http_server.py"), "--tls", trusted->certificate, trusted->key});
  const int port = secure.Port();
  ASSERT_GT(port, 0);
  host::GetHostOptions().ca_file = trusted->authority;
  const std::string secure_hello = Url("/hello", port, "https");
  EXPECT_EQ(Reply(Real(Call("http_get", {Str(secure_hello.c_str())}))).Text("result"), "hello world");
  // http to https is a redirect between the two fetched schemes.
  const std::string upgrade = Url("/redirect?to=" + secure_hello);
  EXPECT_EQ(Reply(Real(Call("http_get", {Str(upgrade.c_str())}))).Text("result"), "hello world");

  const struct {
    const char* what;
    std::string url;
  } rows[] = {
      {"a redirect to another scheme", Url("/redirect?to=ftp://127.0.0.1/file")},
      {"a closed port", Url("/hello", testing_support::FreeLoopbackPort())},
      {"plain http to the tls port", Url("/hello", port)},
  };
  for (const auto& row : rows) {
    const EventRecord reply = Reply(Real(Call("http_get", {Str(row.url.c_str())})));
    EXPECT_EQ(reply.Number("status"), -1) << row.what;
    EXPECT_NE(reply.Number("http_status"), 200) << row.what;
  }
  host::GetHostOptions().ca_file = other->authority;
  EXPECT_EQ(Reply(Real(Call("http_get", {Str(secure_hello.c_str())}))).Number("status"), -1)
      << "a certificate of another authority";
  EXPECT_GT(m_log.CountOf("HttpError:"), 0u) << "the built-ins turned the error lines on";
}

TEST_F(HttpBuiltinsTest, TheConnectTimeoutStaysWithinItsRange) {
  const RValue& start = Call("http_get_connect_timeout");
  EXPECT_TRUE(script::IsKind(start, script::ValueKind::Int32));
  EXPECT_EQ(start.v32, 60000);
  const struct {
    double given;
    int32_t stored;
  } rows[] = {{0, 1}, {-5, 1}, {10000000, 600000}, {600001, 600000}, {2500, 2500}};
  for (const auto& row : rows) {
    Call("http_set_connect_timeout", {Num(row.given)});
    EXPECT_EQ(Call("http_get_connect_timeout").v32, row.stored) << row.given;
  }
  EXPECT_EQ(Text(Call("http_get_request_crossorigin")), "");
}

TEST_F(HttpBuiltinsTest, ALiveWallpaperRefusesTheNetworkAndHttpBuiltins) {
  host::GetHostOptions().wallpaper = true;
  for (const char* name : {"http_get", "http_request", "http_get_connect_timeout", "network_create_socket"}) {
    const std::string error = LastError([&] {
      Call(name, {Str(Url("/hello").c_str()), Str("GET"), Num(-1), Str("")});
    });
    EXPECT_NE(error.find(std::string("Error :: ") + name + " invalid in a Live Wallpaper"), std::string::npos)
        << name << ": " << error;
  }
  for (int frame = 0; frame < 5; ++frame) EXPECT_TRUE(Poll().empty()) << "nothing was started";
}

}  // namespace
}  // namespace net
