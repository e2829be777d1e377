// Sprites downloaded from Python's http.server on the loopback. With the placeholder option a
// failed download shows the placeholder disc and its "Image Loaded" event carries no map, a
// downloaded image fills its slot as without the option. An extension library's HTTP requests and
// sprite downloads go through the runner's service table: the callbacks a library hands over see
// each reply once and release their data once, and a sprite prepared by the table is filled by its
// download and reported in its "Image Loaded" event.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "runner/app/App_Services.h"
#include "runner/data/Data.h"
#include "runner/data/Ds_Containers.h"
#include "runner/graphics/Graphics_Host.h"
#include "runner/host/Extension_Services.h"
#include "runner/host/Host.h"
#include "runner/net/Net.h"
#include "runner/sprite/Sprite.h"
#include "runner/sprite/Sprite_Add.h"
#include "tests/net/Net_Fixture.h"
#include "tests/sprite/Sprite_Draw_Fixture.h"
#include "tests/support/Builtin_Call.h"
#include "tests/support/Wait_Limit.h"

namespace {

using namespace sprite_test;

constexpr int32_t kImageLoaded = 60;
constexpr double kWaitSeconds = 20;

// Each Image Loaded event's async_load (-1 without a map), with the map's numbers and texts.
struct LoadedEvent {
  int32_t map = -1;
  std::map<std::string, double> numbers;
  std::map<std::string, std::string> texts;
};
std::vector<LoadedEvent>& LoadedEvents() {
  static std::vector<LoadedEvent> events;  // the events the test's dispatch saw
  return events;
}

void RecordImageLoaded(int32_t p_subtype) {
  if (p_subtype != kImageLoaded) return;
  LoadedEvent event;
  event.map = data::AsyncLoadMap();
  if (const data::CDS_Map* map = data::FindDsMapByIndex(event.map))
    map->ForEach([&](const data::DsMapEntry& p_entry) {
      const std::string key = p_entry.key.pString->Text();
      if (script::IsKind(p_entry.value, script::ValueKind::String))
        event.texts[key] = p_entry.value.pString->Text();
      else
        event.numbers[key] = script::RValueToReal(p_entry.value);
    });
  LoadedEvents().push_back(event);
}

class SpriteDownloadTest : public testing_support::BuiltinCallTest {
 protected:
  void SetUp() override {
    BuiltinCallTest::SetUp();
    m_host.emplace();
    m_net.emplace();
    f = std::make_unique<DrawFixture>();
    ASSERT_TRUE(f->r.Ready());
    LoadedEvents().clear();
    m_server.emplace(net::testing_support::PeerPython(),
                     std::vector<std::string>{net::testing_support::PeerScript("http_server.py")});
    m_port = m_server->Port();
    ASSERT_GT(m_port, 0);
  }
  void TearDown() override {
    m_net.reset();  // no request thread outlives its test
    m_server.reset();
    data::DiscardAsyncEvents();
    data::DestroyAllDataStructures();
    f.reset();
    m_host.reset();
    BuiltinCallTest::TearDown();
  }
  std::string Url(const char* p_path) const { return "http://127.0.0.1:" + std::to_string(m_port) + p_path; }
  // Frames until p_done holds, at most 20 seconds.
  void Await(const std::function<bool()>& p_done, const char* p_what) {
    ::testing_support::WaitLimit limit(kWaitSeconds);
    while (!p_done()) {
      ASSERT_TRUE(limit.Left()) << p_what;
      net::HttpPollThreads();
      data::DispatchAsyncEvents(RecordImageLoaded);
    }
  }
  // Frames until p_count Image Loaded events have run.
  void AwaitLoaded(size_t p_count) {
    Await([&] { return LoadedEvents().size() >= p_count; }, "no Image Loaded event");
  }

  sprite::SpriteSystem m_sprites;  // an empty table for each test
  std::unique_ptr<DrawFixture> f;
  std::optional<host::HostSystem> m_host;
  std::optional<net::NetSystem> m_net;
  std::optional<net::testing_support::PeerProcess> m_server;
  int m_port = 0;
};

TEST_F(SpriteDownloadTest, AFailedDownloadWithThePlaceholderOptionShowsTheDiscAndCarriesNoMap) {
  f->r.graphics->draw.SetColour(kGreen & 0xFFFFFF);
  sprite::ImageLoadOptions options;
  options.placeholder_on_failure = true;
  const int32_t missing = sprite::Sprite_AddDownload(Url("/missing").c_str(), options);
  AwaitLoaded(1);
  ASSERT_EQ(LoadedEvents().size(), 1u);
  EXPECT_EQ(LoadedEvents()[0].map, -1);
  const sprite::CSprite* placeholder = sprite::FindSpriteByIndex(missing);
  ASSERT_NE(placeholder, nullptr);
  EXPECT_EQ((std::vector<int>{placeholder->frame_count, placeholder->width, placeholder->height}),
            (std::vector<int>{1, 64, 64}));
  const graphics::CBitmap32 disc = placeholder->FrameBitmap(0);
  EXPECT_EQ(disc.GetPixels()[size_t(32 * disc.GetWidth() + 32)], kGreen);

  // A download that succeeds fills its slot with the image and reports it in a map.
  const int32_t image = sprite::Sprite_AddDownload(Url("/image.png").c_str(), options);
  AwaitLoaded(2);
  EXPECT_GE(LoadedEvents()[1].map, 0);
  EXPECT_EQ(sprite::FindSpriteByIndex(image)->width, 64);
  EXPECT_EQ(sprite::FindSpriteByIndex(image)->height, 32);

  // Without the option a failure leaves the slot empty.
  const int32_t plain = sprite::Sprite_AddDownload(Url("/missing").c_str(), sprite::ImageLoadOptions{});
  AwaitLoaded(3);
  EXPECT_GE(LoadedEvents()[2].map, 0);
  EXPECT_EQ(sprite::FindSpriteByIndex(plain)->frame_count, 0);
}

// The table's entries, in the forms a library calls them.
using Process = int (*)(data::HTTP_REQ_CONTEXT*, void*, int*);
using Cleanup = void (*)(data::HTTP_REQ_CONTEXT*);
using HttpGet = void (*)(const char*, Process, Cleanup, void*);
using HttpPost = void (*)(const char*, const char*, Process, Cleanup, void*);
using HttpRequest = void (*)(const char*, const char*, const char*, const char*, Process, Cleanup, void*,
                             int);
using PrepareDownload = void* (*)(int*, int, int, int, int);
constexpr int kEntryGet = 33, kEntryPost = 34, kEntryRequest = 35;
constexpr int kEntryDownloadProcess = 36, kEntryDownloadCleanup = 37, kEntryPrepareDownload = 38;

// What a library's own callbacks saw of one request.
struct Reply {
  int status = 0;
  std::string body;
  int processed = 0;
  int released = 0;
};

// A library's process callback: keeps the reply and asks for no event.
int KeepReply(data::HTTP_REQ_CONTEXT* p_record, void* p_user, int* out_map) {
  auto* reply = static_cast<Reply*>(p_user);
  reply->status = p_record->status;
  reply->body.assign(reinterpret_cast<const char*>(p_record->data), size_t(std::max(p_record->data_used, 0)));
  ++reply->processed;
  *out_map = -1;
  return 0;
}
void ReleaseReply(data::HTTP_REQ_CONTEXT* p_record) {
  ++static_cast<Reply*>(p_record->user_data)->released;
}

// The runner's own host services installed, and the table a library is handed.
class ExtensionDownloadTest : public SpriteDownloadTest {
 protected:
  void SetUp() override {
    SpriteDownloadTest::SetUp();
    host::RunnerServicesService().Install(m_services);
    host::BuildRunnerInterface(&m_table);
  }
  void TearDown() override {
    host::RunnerServicesService().Remove();
    SpriteDownloadTest::TearDown();
  }
  template <typename F>
  F Entry(int p_index) const {
    return reinterpret_cast<F>(m_table.entries[p_index]);
  }

  app::HostRunnerServices m_services;
  host::VVRunnerInterface m_table{};
};

TEST_F(ExtensionDownloadTest, EachRequestEntryReachesTheServerAndItsCallbacksRunOnce) {
  struct Case {
    const char* what;
    std::function<void(Reply*)> start;
    int status;
    std::string body;
  };
  const std::string closed =
      "http://127.0.0.1:" + std::to_string(net::testing_support::FreeLoopbackPort()) + "/";
  const Case cases[] = {
      {"get", [&](Reply* r) { Entry<HttpGet>(kEntryGet)(Url("/hello").c_str(), KeepReply, ReleaseReply, r); },
       200, "hello world"},
      {"post",
       [&](Reply* r) {
         Entry<HttpPost>(kEntryPost)(Url("/echo").c_str(), "a=1&b=2", KeepReply, ReleaseReply, r);
       },
       200, "POST application/x-www-form-urlencoded None\na=1&b=2"},
      // The last value is the time-out; the body is read as a text to its end.
      {"request",
       [&](Reply* r) {
         Entry<HttpRequest>(kEntryRequest)(Url("/echo").c_str(), "PUT",
                                           "X-Echo: tide\r\nContent-Type: text/plain", "payload", KeepReply,
                                           ReleaseReply, r, 5000);
       },
       200, "PUT text/plain tide\npayload"},
      {"request with the runner's time-out",
       [&](Reply* r) {
         Entry<HttpRequest>(kEntryRequest)(Url("/missing").c_str(), "GET", "", nullptr, KeepReply,
                                           ReleaseReply, r, 0);
       },
       404, ""},
      // No reply: the record carries no HTTP status.
      {"closed port",
       [&](Reply* r) { Entry<HttpGet>(kEntryGet)(closed.c_str(), KeepReply, ReleaseReply, r); }, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reply reply;
    c.start(&reply);
    Await([&] { return reply.released > 0; }, "no release");
    EXPECT_EQ(reply.processed, 1);
    EXPECT_EQ(reply.released, 1);
    EXPECT_EQ(reply.status, c.status);
    EXPECT_EQ(reply.body, c.body);
  }
}

TEST_F(ExtensionDownloadTest, APreparedSpriteIsFilledByItsDownloadAndReportedInItsEvent) {
  int sprite = -2;
  void* record = Entry<PrepareDownload>(kEntryPrepareDownload)(&sprite, 3, 4, 2, 0);
  ASSERT_NE(record, nullptr);
  ASSERT_NE(sprite::FindSpriteByIndex(sprite), nullptr);
  EXPECT_EQ(sprite::FindSpriteByIndex(sprite)->name, "__newsprite" + std::to_string(sprite));
  EXPECT_EQ(sprite::FindSpriteByIndex(sprite)->frame_count, 0);
  const std::string image = Url("/image.png");
  Entry<HttpGet>(kEntryGet)(image.c_str(), Entry<Process>(kEntryDownloadProcess),
                            Entry<Cleanup>(kEntryDownloadCleanup), record);
  AwaitLoaded(1);
  const LoadedEvent& loaded = LoadedEvents()[0];
  EXPECT_EQ(loaded.texts, (std::map<std::string, std::string>{{"filename", image}}));
  EXPECT_EQ(loaded.numbers,
            (std::map<std::string, double>{{"id", sprite}, {"http_status", 200}, {"status", 0}}));
  // The 64 x 32 image cut into two frames about the record's origin.
  const sprite::CSprite* filled = sprite::FindSpriteByIndex(sprite);
  ASSERT_NE(filled, nullptr);
  EXPECT_EQ((std::vector<int>{filled->frame_count, filled->width, filled->height, filled->x_origin,
                              filled->y_origin}),
            (std::vector<int>{2, 32, 32, 3, 4}));
  EXPECT_EQ(filled->FrameBitmap(0).GetPixels()[0], kRed);
  EXPECT_EQ(filled->FrameBitmap(1).GetPixels()[0], kBlue);

  // A reply without an image leaves its sprite empty and says so.
  int missing = -2;
  void* second = Entry<PrepareDownload>(kEntryPrepareDownload)(&missing, 0, 0, 1, 0);
  Entry<HttpGet>(kEntryGet)(Url("/missing").c_str(), Entry<Process>(kEntryDownloadProcess),
                            Entry<Cleanup>(kEntryDownloadCleanup), second);
  AwaitLoaded(2);
  EXPECT_NE(missing, sprite);
  EXPECT_EQ(LoadedEvents()[1].numbers,
            (std::map<std::string, double>{{"id", missing}, {"http_status", 404}, {"status", -1}}));
  EXPECT_EQ(sprite::FindSpriteByIndex(missing)->frame_count, 0);
}

TEST_F(ExtensionDownloadTest, WithoutTheRunnerNoRequestStartsAndNoSpriteIsMade) {
  host::RunnerServicesService().Remove();
  int sprite = -2;
  EXPECT_EQ(Entry<PrepareDownload>(kEntryPrepareDownload)(&sprite, 0, 0, 1, 0), nullptr);
  EXPECT_EQ(sprite, -1);
  Reply reply;
  Entry<HttpGet>(kEntryGet)(Url("/hello").c_str(), KeepReply, ReleaseReply, &reply);
  net::HttpPollThreads();
  data::DispatchAsyncEvents(RecordImageLoaded);
  EXPECT_EQ(reply.processed + reply.released, 0);
  EXPECT_EQ(sprite::SpriteCount(), 0);
}

}  // namespace
