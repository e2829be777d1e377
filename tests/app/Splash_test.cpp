// The splash image keeps its aspect inside the window: bars at the sides of a wider window,
// above and below in a taller one; "splash.png" is read once and drawn on the window's GL device.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <optional>
#include <vector>

#include "runner/app/App_Startup.h"
#include "runner/app/App_State.h"
#include "runner/data/Data.h"
#include "runner/graphics/Graphics_Host.h"
#include "tests/gal/Gal_Fixture.h"
#include "tests/support/Temp_Folder.h"

namespace app {
namespace {

TEST(Splash, FitKeepsTheImageAspect) {
  struct Row {
    const char* name;
    int32_t window_width, window_height, image_width, image_height;
    SplashRect expected;
  };
  const Row rows[] = {
      {"same aspect", 640, 480, 320, 240, {0, 0, 1, 1}},
      {"image wider: bars above and below", 400, 400, 400, 200, {0, 0.25, 1, 0.75}},
      {"window wider: bars left and right", 800, 400, 200, 200, {0.25, 0, 0.75, 1}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SplashRect rect = FitSplash(row.window_width, row.window_height, row.image_width, row.image_height);
    EXPECT_DOUBLE_EQ(rect.left, row.expected.left);
    EXPECT_DOUBLE_EQ(rect.top, row.expected.top);
    EXPECT_DOUBLE_EQ(rect.right, row.expected.right);
    EXPECT_DOUBLE_EQ(rect.bottom, row.expected.bottom);
  }
}

constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kRed = 0xFF0000FFu;

// The runner's state and a GL renderer on a 64 x 32 window (this program's driver is SDL's dummy
// one, which has no GL: the offscreen one is asked for before SDL starts), the game's files in a
// folder of the test's own.
class SplashDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    Runner::Create();
    m_renderer.emplace("sdl");
    if (!m_renderer->Ready()) GTEST_SKIP() << "no GL device here";
    data::SetGameFileName(m_folder.Path("game.win").c_str());
  }
  void TearDown() override {
    ShowSplash(-1);
    m_renderer.reset();
    Runner::Destroy();
  }

  void WriteSplash(int32_t p_width, int32_t p_height) {
    const std::vector<uint32_t> pixels(size_t(p_width * p_height), kRed);
    std::string error;
    ASSERT_TRUE(
        graphics::WritePngFile(m_folder.Path("splash.png").c_str(), pixels.data(), p_width, p_height, &error))
        << error;
  }
  // One splash frame drawn over black, read back.
  std::vector<uint32_t> DrawFrame(int32_t p_frame) {
    graphics::Graphics& renderer = *m_renderer->graphics;
    EXPECT_TRUE(renderer.BeginFrame());
    renderer.targets.Clear(kBlack, 1.0f, 0, graphics::kClearColour);
    ShowSplash(p_frame);
    return m_renderer->Frame();
  }
  static uint32_t At(const std::vector<uint32_t>& p_frame, int32_t p_x, int32_t p_y) {
    return p_frame.at(size_t(p_y * gal_test::kWidth + p_x));
  }

  data::DataSystem m_data;
  graphics::GraphicsSystem m_graphics;
  ::testing_support::TempFolder m_folder;
  std::optional<gal_test::Renderer> m_renderer;
};

TEST_F(SplashDrawTest, TheImageFillsItsFittedRectangleAndTheBarsStayBlack) {
  struct Row {
    const char* name;
    int32_t image_width, image_height;
    int32_t inside_x, inside_y, bar_x, bar_y;  // a pixel of the image, a pixel of a bar
  };
  // The window is 64 x 32: a square image leaves 16 columns each side, an 8 x 1 one 12 rows above
  // and below.
  const Row rows[] = {
      {"window wider: bars left and right", 2, 2, 17, 16, 14, 16},
      {"image wider: bars above and below", 8, 1, 32, 13, 32, 10},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ShowSplash(-1);
    WriteSplash(row.image_width, row.image_height);
    const std::vector<uint32_t> frame = DrawFrame(0);
    ASSERT_EQ(frame.size(), size_t(gal_test::kWidth * gal_test::kHeight));
    EXPECT_EQ(At(frame, row.inside_x, row.inside_y), kRed);
    EXPECT_EQ(At(frame, gal_test::kWidth - 1 - row.inside_x, gal_test::kHeight - 1 - row.inside_y), kRed);
    EXPECT_EQ(At(frame, row.bar_x, row.bar_y), kBlack);
    EXPECT_EQ(At(frame, gal_test::kWidth - 1 - row.bar_x, gal_test::kHeight - 1 - row.bar_y), kBlack);
  }
}

// The file is read on the first frame only; after -1 the next splash reads it again, and without
// the file nothing is drawn.
TEST_F(SplashDrawTest, TheFileIsReadOnceUntilTheSplashIsFreed) {
  WriteSplash(2, 2);
  EXPECT_EQ(At(DrawFrame(0), 32, 16), kRed);
  ASSERT_EQ(std::remove(m_folder.Path("splash.png").c_str()), 0);
  EXPECT_EQ(At(DrawFrame(1), 32, 16), kRed) << "the bytes and texture of the first frame";
  ShowSplash(-1);
  EXPECT_EQ(At(DrawFrame(0), 32, 16), kBlack) << "freed, and no file to read again";
}

}  // namespace
}  // namespace app
