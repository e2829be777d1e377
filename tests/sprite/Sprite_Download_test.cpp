// Sprites downloaded from Python's http.server on the loopback with the placeholder option: a
// failed download shows the placeholder disc and its "Image Loaded" event carries no map, a
// downloaded image fills its slot as without the option.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "runner/data/Data.h"
#include "runner/graphics/Graphics.h"
#include "runner/host/Host.h"
#include "runner/net/Net.h"
#include "runner/sprite/Sprite.h"
#include "runner/sprite/Sprite_Add.h"
#include "tests/net/Net_Fixture.h"
#include "tests/sprite/Sprite_Draw_Fixture.h"
#include "tests/support/Builtin_Call.h"

namespace {

using namespace sprite_test;

constexpr int32_t kImageLoaded = 60;

// Each Image Loaded event's async_load, one a line: its map index, or -1 without one.
std::vector<int32_t>& LoadedMaps() {
  static std::vector<int32_t> maps;  // the events the test's dispatch saw
  return maps;
}

void RecordImageLoaded(int32_t p_subtype) {
  if (p_subtype == kImageLoaded) LoadedMaps().push_back(data::Ds().async_load_map);
}

class SpriteDownloadTest : public testing_support::BuiltinCallTest {
 protected:
  void SetUp() override {
    BuiltinCallTest::SetUp();
    m_host.emplace();
    m_net.emplace();
    f = std::make_unique<DrawFixture>();
    ASSERT_TRUE(f->r.Ready());
    LoadedMaps().clear();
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
  // Frames until p_count Image Loaded events have run.
  void AwaitLoaded(size_t p_count) {
    const auto start = std::chrono::steady_clock::now();
    while (LoadedMaps().size() < p_count) {
      ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20))
          << "no Image Loaded event";
      net::HttpPollThreads();
      data::DispatchAsyncEvents(RecordImageLoaded);
    }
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
  EXPECT_EQ(LoadedMaps(), std::vector<int32_t>{-1});
  const sprite::CSprite* placeholder = sprite::FindSpriteByIndex(missing);
  ASSERT_NE(placeholder, nullptr);
  EXPECT_EQ((std::vector<int>{placeholder->frame_count, placeholder->width, placeholder->height}),
            (std::vector<int>{1, 64, 64}));
  const graphics::CBitmap32 disc = placeholder->FrameBitmap(0);
  EXPECT_EQ(disc.GetPixels()[size_t(32 * disc.GetWidth() + 32)], kGreen);

  // A download that succeeds fills its slot with the image and reports it in a map.
  const int32_t image = sprite::Sprite_AddDownload(Url("/image.png").c_str(), options);
  AwaitLoaded(2);
  EXPECT_GE(LoadedMaps()[1], 0);
  EXPECT_EQ(sprite::FindSpriteByIndex(image)->width, 64);
  EXPECT_EQ(sprite::FindSpriteByIndex(image)->height, 32);

  // Without the option a failure leaves the slot empty.
  const int32_t plain = sprite::Sprite_AddDownload(Url("/missing").c_str(), sprite::ImageLoadOptions{});
  AwaitLoaded(3);
  EXPECT_GE(LoadedMaps()[2], 0);
  EXPECT_EQ(sprite::FindSpriteByIndex(plain)->frame_count, 0);
}

}  // namespace
