// HTTP requests against Python's http.server on the loopback, plain and over TLS with certificates
// made here: GET, form POST and general requests, redirects (and one to another scheme refused),
// progress events, at most eight threads with the newest waiting request started first, a worker
// taking the next request with a fresh transfer and leaving once idle, a closed port, and hostile
// answers (a length of 4 GiB, endless headers), each refused with its line.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>

#include "runner/host/Host.h"
#include "runner/net/Net_State.h"
#include "tests/net/Net_Fixture.h"
#include "tests/support/Temp_Folder.h"

namespace net {
namespace {

using testing_support::EventList;
using testing_support::NetTest;
using testing_support::PeerProcess;
using testing_support::PeerPython;
using testing_support::PeerScript;

constexpr int32_t kHttpEventSubtype = 62;

// What a finished request's record held when its process callback ran.
struct Reply {
  bool done = false;
  int32_t id = -1;
  int32_t status = -1;
  bool complete = false;
  int64_t content_length = -2;
  std::string body;
  std::map<std::string, std::string> headers;
};

int32_t KeepReply(data::HTTP_REQ_CONTEXT* p_record, void* p_user_data, int32_t* out_map) {
  Reply& reply = *static_cast<Reply*>(p_user_data);
  reply.done = true;
  reply.id = p_record->id;
  reply.status = p_record->status;
  reply.complete = p_record->complete;
  reply.content_length = p_record->content_length;
  reply.body.assign(reinterpret_cast<const char*>(p_record->data), size_t(p_record->data_used));
  reply.headers = testing_support::MapTexts(p_record->header_map);
  *out_map = -1;
  return kHttpEventSubtype;
}

// The entries of a /proc/self folder: the process's threads or its open files.
int CountEntries(const char* p_folder) {
  DIR* folder = opendir(p_folder);
  if (!folder) return -1;
  int count = 0;
  while (const dirent* entry = readdir(folder))
    if (entry->d_name[0] != '.') ++count;
  closedir(folder);
  return count;
}

class HttpRequestTest : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    m_server.emplace(PeerPython(), std::vector<std::string>{PeerScript("http_server.py")});
    m_port = m_server->Port();
    ASSERT_GT(m_port, 0);
  }
  void TearDown() override {
    host::GetHostOptions().ca_file.clear();
    m_net.reset();  // no request thread may outlive its test
    m_server.reset();
    NetTest::TearDown();
  }
  std::string Url(const std::string& p_path, int p_port = 0, const char* p_scheme = "http") {
    return std::string(p_scheme) + "://127.0.0.1:" + std::to_string(p_port ? p_port : m_port) + p_path;
  }
  Reply& Get(const std::string& p_url) {
    Reply& reply = m_replies.emplace_back();
    EXPECT_GE(HttpGetAsync(p_url.c_str(), KeepReply, nullptr, &reply, 5000), 0);
    return reply;
  }
  EventList Await(const Reply& p_reply, double p_seconds = 30) {
    return PollUntil([&](const EventList&) { return p_reply.done; }, "the reply", p_seconds);
  }

  std::optional<PeerProcess> m_server;
  int m_port = 0;
  std::deque<Reply> m_replies;
};

TEST_F(HttpRequestTest, AGetReadsTheStatusTheHeadersAndTheBody) {
  const Reply& reply = Get(Url("/hello"));
  Await(reply);
  EXPECT_EQ(reply.status, 200);
  EXPECT_TRUE(reply.complete);
  EXPECT_EQ(reply.body, "hello world");
  EXPECT_EQ(reply.content_length, 11);
  EXPECT_EQ(reply.headers.count("X-Test") ? reply.headers.at("X-Test") : "", "yes");

  const Reply& unsized = Get(Url("/unsized"));
  Await(unsized);
  EXPECT_EQ(unsized.body, "no length");
  EXPECT_EQ(unsized.content_length, -1);
  const Reply& missing = Get(Url("/missing"));
  Await(missing);
  EXPECT_EQ(missing.status, 404);
  EXPECT_TRUE(missing.complete);
  EXPECT_EQ(missing.body, "");
}

TEST_F(HttpRequestTest, PostsAndGeneralRequestsSendTheirBodiesAndHeaders) {
  Reply& form = m_replies.emplace_back();
  ASSERT_GE(HttpPostAsync(Url("/echo").c_str(), "a=1&b=2", KeepReply, nullptr, &form, 5000), 0);
  Await(form);
  EXPECT_EQ(form.body, "POST application/x-www-form-urlencoded None\na=1&b=2");

  Reply& put = m_replies.emplace_back();
  const std::string body(200000, 'x');  // larger than the record's first block
  ASSERT_GE(HttpRequestAsync(Url("/echo").c_str(), "PUT", "X-Echo: put\r\nContent-Type: text/plain\r\n",
                             body.data(), int64_t(body.size()), KeepReply, nullptr, &put, 5000, false),
            0);
  Await(put);
  EXPECT_EQ(put.body, "PUT text/plain put\n" + body);
}

TEST_F(HttpRequestTest, RedirectsAreFollowedOnlyToHttpAndHttps) {
  const Reply& followed = Get(Url("/redirect?to=/hello"));
  Await(followed);
  EXPECT_EQ(followed.status, 200);
  EXPECT_EQ(followed.body, "hello world");
  EXPECT_EQ(followed.headers.count("Location"), 0u);  // the final response's headers only

  HttpLogErrors(true);
  const Reply& refused = Get(Url("/redirect?to=file:///etc/passwd"));
  Await(refused);
  EXPECT_FALSE(refused.complete);
  EXPECT_EQ(refused.body.find("root"), std::string::npos);
  EXPECT_NE(m_log.Captured().find("HttpError:curl_easy_perform: Protocol \"file\" not supported"),
            std::string::npos)
      << m_log.Captured();
}

TEST_F(HttpRequestTest, AClosedPortEndsWithoutAStatusAndALargeBodyReportsItsProgress) {
  const Reply& refused = Get(Url("/hello", testing_support::FreeLoopbackPort()));
  Await(refused);
  EXPECT_FALSE(refused.complete);
  EXPECT_EQ(refused.status, 0);

  // The server holds the body's second half until a progress event has been seen, so that the
  // whole body cannot arrive between two dispatches.
  const std::string url = Url("/big?n=4000000&hold=1");
  const Reply& big = Get(url);
  auto is_progress = [&](const testing_support::EventRecord& p_event) {
    return p_event.subtype == kHttpEventSubtype && p_event.Number("status") == 1;
  };
  EventList events = PollUntil(
      [&](const EventList& p_seen) { return std::any_of(p_seen.begin(), p_seen.end(), is_progress); },
      "a progress event");
  Await(Get(Url("/release")));
  const EventList rest = Await(big);
  events.insert(events.end(), rest.begin(), rest.end());
  EXPECT_EQ(big.body.size(), 4000000u);
  EXPECT_EQ(big.body.find_first_not_of('b'), std::string::npos);
  size_t progress = 0;
  for (const testing_support::EventRecord& event : events)
    if (is_progress(event) && event.Text("url") == url) {
      ++progress;
      EXPECT_EQ(event.Number("contentLength"), 4000000);
      EXPECT_LE(event.Number("sizeDownloaded"), 4000000);
    }
  EXPECT_GT(progress, 0u);
}

TEST_F(HttpRequestTest, EightRunAtOnceAndTheNewestWaitingOneStartsFirst) {
  std::vector<Reply*> replies;
  // Of the eight that run, the first ends on its own and the other seven are held by the server
  // until released, so that exactly one thread comes free however slowly this test is run.
  replies.push_back(&Get(Url("/slow?ms=300")));
  for (int i = 1; i < 8; ++i) replies.push_back(&Get(Url("/held?key=seven")));
  for (int i = 8; i < 10; ++i) replies.push_back(&Get(Url("/slow?ms=0")));
  HttpRequests& requests = NetSystem::State().http;
  EXPECT_EQ(requests.running.size(), 8u);
  ASSERT_EQ(requests.waiting.size(), 2u);
  EXPECT_EQ(requests.waiting[0]->state, int32_t(HttpRequestState::WaitingGet));
  const int32_t older = requests.waiting[0]->id, newer = requests.waiting[1]->id;
  EXPECT_LT(older, newer);
  PollUntil([&](const EventList&) { return requests.waiting.size() < 2; }, "a thread to end");
  ASSERT_EQ(requests.waiting.size(), 1u);
  EXPECT_EQ(requests.waiting[0]->id, older);  // the newer one started first
  // Both waiting ones then run in the freed thread, which then carries the release.
  Await(*replies[9]);
  Await(*replies[8]);
  Await(Get(Url("/release?key=seven")));
  for (Reply* reply : replies) Await(*reply);
  for (Reply* reply : replies) EXPECT_EQ(reply->status, 200);
  EXPECT_TRUE(requests.running.empty());
}

TEST_F(HttpRequestTest, AFinishedWorkerTakesTheNextRequestFreshAndLeavesOnceIdle) {
  const int threads = CountEntries("/proc/self/task"), files = CountEntries("/proc/self/fd");
  HttpRequests& requests = NetSystem::State().http;
  Reply& first = m_replies.emplace_back();
  ASSERT_GE(HttpRequestAsync(Url("/inspect").c_str(), "GET", "X-Echo: first", nullptr, 0, KeepReply, nullptr,
                             &first, 5000, false),
            0);
  Await(first);
  EXPECT_NE(first.body.find("X-Echo: first"), std::string::npos) << first.body;
  ASSERT_TRUE(requests.running.empty());
  ASSERT_EQ(requests.idle.size(), 1u);
  const HttpWorker* worker = requests.idle[0].get();
  // The same worker takes the next request, which carries nothing of the one before.
  const Reply& second = Get(Url("/inspect"));
  ASSERT_EQ(requests.running.size(), 1u);
  EXPECT_EQ(requests.running[0].get(), worker);
  Await(second);
  EXPECT_EQ(second.status, 200);
  EXPECT_EQ(second.body.find("X-Echo"), std::string::npos) << second.body;
  // Idle, it leaves: the process's threads and open files are back where they were.
  PollUntil([&](const EventList&) { return requests.idle.empty(); }, "the idle worker to leave");
  EXPECT_EQ(CountEntries("/proc/self/task"), threads);
  EXPECT_EQ(CountEntries("/proc/self/fd"), files);
}

TEST_F(HttpRequestTest, HostileAnswersEndTheirRequestWithTheirLine) {
  HttpLogErrors(true);
  const Reply& huge = Get(Url("/huge-length"));
  Await(huge);
  EXPECT_FALSE(huge.complete);
  EXPECT_NE(m_log.Captured().find("HttpError:response of 4294967296 bytes is over the limit"),
            std::string::npos);
  const Reply& endless = Get(Url("/endless-headers"));
  const Reply& after = Get(Url("/hello"));  // other requests go on meanwhile
  Await(endless);
  Await(after);
  EXPECT_FALSE(endless.complete);
  EXPECT_NE(m_log.Captured().find("HttpError:response headers over the limit"), std::string::npos);
  EXPECT_EQ(after.body, "hello world");
}

// An error line names the address without its user, password, query or fragment.
TEST_F(HttpRequestTest, ErrorLinesLeaveOutTheAddresssCredentialsAndQuery) {
  HttpLogErrors(true);
  const std::string host = "127.0.0.1:" + std::to_string(m_port);
  const std::string shown = "(http://" + host + "/huge-length)\n";
  for (const std::string& url :
       {"http://user:secret@" + host + "/huge-length", "http://" + host + "/huge-length?token=secret",
        "http://secret@" + host + "/huge-length#secret", "http://" + host + "/huge-length"}) {
    const size_t before = m_log.Captured().size();
    Await(Get(url));
    const std::string captured = m_log.Captured().substr(before);
    EXPECT_NE(captured.find("HttpError:response of 4294967296 bytes"), std::string::npos) << url;
    EXPECT_NE(captured.find(shown), std::string::npos) << url << ": " << captured;
    EXPECT_EQ(captured.find("secret"), std::string::npos) << url << ": " << captured;
  }
}

TEST_F(HttpRequestTest, HttpsVerifiesTheServerAgainstTheTrustedAuthority) {
  ::testing_support::TempFolder folder;
  const auto trusted = testing_support::MakeCertificates(folder.Root(), "trusted");
  const auto other = testing_support::MakeCertificates(folder.Root(), "other");
  ASSERT_TRUE(trusted && other);
  PeerProcess secure(PeerPython(),
                     {PeerScript("http_server.py"), "--tls", trusted->certificate, trusted->key});
  const int port = secure.Port();
  ASSERT_GT(port, 0);
  host::GetHostOptions().ca_file = other->authority;
  const Reply& untrusted = Get(Url("/hello", port, "https"));
  Await(untrusted);
  EXPECT_FALSE(untrusted.complete);
  EXPECT_EQ(untrusted.body, "");
  host::GetHostOptions().ca_file = trusted->authority;
  const Reply& reply = Get(Url("/hello", port, "https"));
  Await(reply);
  EXPECT_TRUE(reply.complete);
  EXPECT_EQ(reply.body, "hello world");
}

}  // namespace
}  // namespace net
