// The games-portal client (kpc_api) and the HTTP manager (http_utils, objHttpManager) against
// Python's http.server on the loopback: the launch parameters, the requests' paths, queries,
// headers and bodies, the replies handed to the callbacks or sent as Social events, the refusals
// raised before anything is sent, and the manager's one instance and registrations.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "runner/host/Host.h"
#include "runner/net/Net.h"
#include "runner/script/Script_Exception.h"
#include "tests/game/Builtin_Names.h"
#include "tests/game/Game_Fixture.h"
#include "tests/game/Script_Table.h"
#include "tests/net/Net_Fixture.h"
#include "tests/support/Wait_Limit.h"

namespace {

using namespace game::testing_support;
using tsl::Value;

inline constinit tsl::Function t_http_get{"http_get"};
inline constinit tsl::Function t_portal_map_value{"ds_map_find_value"};
inline constinit tsl::Function t_instance_create_depth{"instance_create_depth"};

constexpr int32_t kSocialEvent = 70;
constexpr double kWaitSeconds = 20;

// What the test's listeners and callbacks were called with, in order.
struct Calls {
  std::vector<std::string> seen;        // "<who> <status or id>", one a call
  std::vector<std::string> results;     // the callbacks' results as JSON, names in order
  std::vector<std::string> social_ids;  // the "id" of each Social event's map
};
Calls*& CurrentCalls() {
  static Calls* calls = nullptr;  // set for the life of one test
  return calls;
}

// A listener of the manager's own tests: (async_load, callback), recording the reply's id and
// status and which callback it was handed (a number standing for it).
template <int kWho>
script::RValue& RecordListener(script::VVObjectBase*, script::VVObjectBase*, script::RValue& r_result, int,
                               script::RValue** p_args) {
  const Value map = Value::Copy(*p_args[0]);
  CurrentCalls()->seen.push_back("listener" + std::to_string(kWho) + " " +
                                 t_portal_map_value(map, "id").Text() + " " + Value::Copy(*p_args[1]).Text() +
                                 " status " + t_portal_map_value(map, "status").Text());
  script::RValueSetUndefined(&r_result);
  return r_result;
}

// The frame's asynchronous phase, noting each Social event's "id" before the world runs it.
void RunAsyncEvent(int32_t p_subtype) {
  if (p_subtype == kSocialEvent)
    CurrentCalls()->social_ids.push_back(t_portal_map_value(Value(data::AsyncLoadMap()), Value("id")).Text());
  world::AsyncEvents(p_subtype);
}

class PortalClientTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    CurrentCalls() = &m_calls;
    ASSERT_TRUE(tsl::ResolveNames(
                    {}, {&t_http_get, &t_instance_number, &t_portal_map_value, &t_instance_create_depth})
                    .empty());
    m_net.emplace();
    m_server.emplace(net::testing_support::PeerPython(),
                     std::vector<std::string>{net::testing_support::PeerScript("http_server.py")});
    m_port = m_server->Port();
    ASSERT_GT(m_port, 0);
  }
  void TearDown() override {
    m_net.reset();  // no request thread outlives its test
    (void)host::ParseCommandTokens(std::vector<std::string>{"runner"});
    m_server.reset();
    data::DiscardAsyncEvents();
    CurrentCalls() = nullptr;
    GameTest::TearDown();
  }
  // The game started with the launch parameters p_parameters (the program's path first) and the
  // portal's address on the loopback server below p_prefix.
  void Start(const std::vector<std::string>& p_parameters, const std::string& p_prefix = "") {
    std::vector<std::string> tokens{"/opt/game/runner"};
    tokens.insert(tokens.end(), p_parameters.begin(), p_parameters.end());
    ASSERT_TRUE(host::ParseCommandTokens(tokens));
    LoadGame();
    // The script records keep each function's static variables, as the data file's do.
    LoadScriptTable();
    StartGame();
    tsl::global[v_kpc_api_address] = Value("http://127.0.0.1:" + std::to_string(m_port) + p_prefix);
  }
  // Frames (the finished requests, then the asynchronous events) until p_done holds.
  void PumpUntil(const std::function<bool()>& p_done, const char* p_what) {
    ::testing_support::WaitLimit limit(kWaitSeconds);
    while (!p_done()) {
      if (!limit.Left()) {
        ADD_FAILURE() << "timed out waiting for " << p_what;
        return;
      }
      net::HttpPollThreads();
      data::DispatchAsyncEvents(RunAsyncEvent);
    }
  }
  void AwaitCalls(size_t p_count) {
    PumpUntil([&] { return m_calls.seen.size() >= p_count; }, "the replies");
  }
  // callback (status, result): the portal client's callbacks.
  static script::RValue& RecordCallback(script::VVObjectBase*, script::VVObjectBase*,
                                        script::RValue& r_result, int p_argc, script::RValue** p_args) {
    const Value status = Value::Copy(*p_args[0]);
    CurrentCalls()->seen.push_back("callback " + status.Text());
    // A reply of the test's server: "<success, 1 or 0> <method> <path> <type> <body>"; another reply as
    // its JSON.
    const Value result = Value::Copy(*p_args[1]);
    const auto member = [&](const char* p_name) { return t_variable_struct_get(result, p_name).Text(); };
    CurrentCalls()->results.push_back(t_variable_struct_get(result, "path").IsUndefined()
                                          ? Canonical(result)
                                          : member("success") + " " + member("method") + " " +
                                                member("path") + " " + member("type") + " " + member("body"));
    script::RValueSetUndefined(&r_result);
    return r_result;
  }
  static Value Callback() { return tsl::Method(RecordCallback, nullptr); }
  // The text a script exception raised by p_call carries ("" when none is raised).
  static std::string Raised(const std::function<void()>& p_call) {
    try {
      p_call();
    } catch (const script::VVTSLException& p_exception) {
      const Value raised = Value::Copy(p_exception.Value());
      // A runtime error is raised as a struct: its JSON names it.
      return script::IsKind(raised, script::ValueKind::String) ? raised.Text() : Json(raised);
    }
    return "";
  }

  Calls m_calls;
  std::optional<net::NetSystem> m_net;
  std::optional<net::testing_support::PeerProcess> m_server;
  int m_port = 0;
};

TEST_F(PortalClientTest, LaunchParametersAreSplitAtTheirFirstEqualsSignAndTheLastOneOfAKeyWins) {
  Start({"game=42", "debug", "track=a", "x=", "k=b=c", "track=t1"});
  const struct {
    const char* key;
    const char* json;
  } rows[] = {{"game", R"("42")"}, {"debug", "true"}, {"track", R"("t1")"},
              {"x", R"("")"},      {"k", R"("b=c")"}, {"/opt/game/runner", "true"},
              {"absent", nullptr}};
  for (const auto& row : rows) {
    Value value;
    EXPECT_EQ(Raised([&] { value = Run(tsl_Script_kpc_get_query_param, Value(row.key)); }), "") << row.key;
    if (row.json)
      EXPECT_EQ(Scalar(value), row.json) << row.key;
    else
      EXPECT_TRUE(value.IsUndefined()) << row.key;
  }
}

TEST_F(PortalClientTest, RequestsCarryTheirPathsQueriesAndBodiesAndTheRepliesReachTheCallbacks) {
  Start({"game=42", "track=t1", "challenge=c5"});
  const Value paged = tsl::NewStruct({{v_pageSize, 10}, {v_page, 2}});
  const Value other_challenge = tsl::NewStruct({{v_challengeId, "c9"_s}});
  const Value ids[] = {
      Run(tsl_Script_kpc_challenge_get_challenges, Callback()),
      Run(tsl_Script_kpc_challenge_get_challenges, Callback(), paged),
      Run(tsl_Script_kpc_challenge_submit_score, 99.6, Callback()),
      Run(tsl_Script_kpc_challenge_get_global_scores, Callback(), other_challenge),
      Run(tsl_Script_kpc_challenge_get_user_scores, Callback()),
      Run(tsl_Script_kpc_profile_get_info, Callback()),
  };
  for (size_t i = 1; i < std::size(ids); ++i) EXPECT_EQ(ids[i].Real(), ids[0].Real() + double(i));
  AwaitCalls(std::size(ids));
  // The SHA-1 of "42" "c5" "t1" "100" (game, challenge, track, the rounded score), by Python's hashlib.
  const std::string hash = "2df2c10d8cb74abf0e60a8855755f898aeb78794";
  const std::string score_body = R"({"releaseTrackId":"t1","score":100.0,"hash":")" + hash + R"("})";
  const std::string expected[] = {
      "1 GET /kp/games/42/challenges?trackId=t1& application/json ",
      "1 GET /kp/games/42/challenges?trackId=t1&pageSize=10&page=2& application/json ",
      "1 POST /kp/v2/games/42/challenges/c5/scores application/json " + score_body,
      "1 GET /kp/games/42/challenges/c9/scores?trackId=t1& application/json ",
      "1 GET /kp/games/42/challenges/c5/user-scores?trackId=t1& application/json ",
      "1 GET /kp/profile application/json ",
  };
  // The replies may come in any order: each is found among the callbacks' results once.
  ASSERT_EQ(m_calls.results.size(), std::size(expected));
  for (const std::string& result : expected)
    EXPECT_EQ(std::count(m_calls.results.begin(), m_calls.results.end(), result), 1)
        << result << "\namong\n"
        << ::testing::PrintToString(m_calls.results);
  for (const std::string& call : m_calls.seen) EXPECT_EQ(call, "callback 200");
  EXPECT_EQ(t_instance_number(objHttpManager).Real(), 1) << "one manager serves every request";
}

TEST_F(PortalClientTest, AnEmptyReplyOfAFailedRequestStillReachesTheCallbackWithSuccessFalse) {
  Start({"game=42", "track=t1"}, "/missing");
  Run(tsl_Script_kpc_profile_get_info, Callback());
  AwaitCalls(1);
  EXPECT_EQ(m_calls.seen, std::vector<std::string>{"callback 404"});
  EXPECT_EQ(m_calls.results, std::vector<std::string>{R"({"success":false})"});
}

TEST_F(PortalClientTest, WithoutACallbackTheReplyIsASocialEventWhoseMembersReplaceItsOwn) {
  Start({"game=42", "track=t1"}, "/id7");
  const Value request = Run(tsl_Script_kpc_challenge_get_challenges);
  ASSERT_NE(request.Real(), 7);
  PumpUntil([&] { return !m_calls.social_ids.empty(); }, "the Social event");
  EXPECT_EQ(m_calls.social_ids, std::vector<std::string>{"7"}) << "the reply's id, not the request's";
  EXPECT_TRUE(m_calls.seen.empty());
}

TEST_F(PortalClientTest, WrongCallbacksAndMissingParametersRaiseBeforeAnythingIsSent) {
  Start({"track=t1"});
  const struct {
    std::function<void()> call;
    const char* raised;
  } rows[] = {
      {[] { Run(tsl_Script_kpc_profile_get_info, 5); },
       "[ERROR] kpc_profile_get_info, param 'callback' must be of type method."},
      {[] { Run(tsl_Script_kpc_challenge_get_user_scores, Value("no")); },
       "[ERROR] kpc_challenge_get_user_scores, param 'callback' must be of type method."},
      {[] { Run(tsl_Script_kpc_challenge_submit_score, 10, Callback()); },
       "[ERROR] kpc_challenge_submit_score, required query params not found."},
      {[] { Run(tsl_Script_kpc_challenge_get_challenges, Callback()); },
       "[ERROR] kpc_challenge_get_challenges, required query params not found."},
      {[] { Run(tsl_Script_kpc_challenge_get_global_scores, Callback()); },
       "[ERROR] kpc_challenge_get_global_scores, required query params not found."},
  };
  const int32_t next_request = data::NextAsyncRequestId();
  for (const auto& row : rows) EXPECT_EQ(Raised(row.call), row.raised);
  EXPECT_EQ(t_instance_number(objHttpManager).Real(), 0) << "nothing was registered";
  EXPECT_EQ(data::NextAsyncRequestId(), next_request) << "nothing was sent";
}

TEST_F(PortalClientTest, OneManagerServesEachRegisteredReplyOnceWhateverTheirOrder) {
  Start({});
  const Value manager = Run(tsl_Script_HttpManagerInstance);
  EXPECT_EQ(Run(tsl_Script_HttpManagerInstance).Real(), manager.Real()) << "the same instance";
  EXPECT_EQ(Value(manager[v_depth]).Real(), 0);
  // A second manager goes at once; the first keeps its registrations.
  t_instance_create_depth(0, 0, 0, objHttpManager);
  EXPECT_EQ(t_instance_number(objHttpManager).Real(), 1);
  // The first request's reply is held until the test lets it go, last.
  const std::string held = "http://127.0.0.1:" + std::to_string(m_port) + "/held?key=first";
  const std::string release_held = "http://127.0.0.1:" + std::to_string(m_port) + "/release?key=first";
  const std::string fast = "http://127.0.0.1:" + std::to_string(m_port) + "/hello";
  const std::string big = "http://127.0.0.1:" + std::to_string(m_port) + "/big?n=4000000&hold=1";
  const std::string release = "http://127.0.0.1:" + std::to_string(m_port) + "/release";
  const Value first = t_http_get(Value(held));
  const Value second = t_http_get(Value(fast));
  const Value unheard = t_http_get(Value(fast));
  const Value large = t_http_get(Value(big));
  manager[v_register](first, tsl::Method(RecordListener<1>, nullptr), 30);
  manager[v_register](second, tsl::Method(RecordListener<0>, nullptr), 99);
  // Registering an id again replaces its handler.
  manager[v_register](second, tsl::Method(RecordListener<2>, nullptr), 40);
  // A reply that arrives in parts: its progress events pass by, its end is served.
  manager[v_register](large, tsl::Method(RecordListener<3>, nullptr), 50);
  // An unregistered id is not served; unregistering an id never registered does nothing.
  manager[v_register](unheard, tsl::Method(RecordListener<0>, nullptr), 77);
  manager[v_unregister](unheard);
  manager[v_unregister](Value(-5));
  // The large reply's first half has come by the time the fast one is served; then its second,
  // and then the held one.
  AwaitCalls(1);
  (void)t_http_get(Value(release));
  AwaitCalls(2);
  (void)t_http_get(Value(release_held));
  AwaitCalls(3);
  // The unregistered and the release replies have come too by now; nothing is called twice.
  for (int frame = 0; frame < 3; ++frame) data::DispatchAsyncEvents(RunAsyncEvent);
  EXPECT_EQ(m_calls.seen, (std::vector<std::string>{"listener2 " + second.Text() + " 40 status 0",
                                                    "listener3 " + large.Text() + " 50 status 0",
                                                    "listener1 " + first.Text() + " 30 status 0"}));
  EXPECT_NE(unheard.Real(), first.Real());
}

}  // namespace
