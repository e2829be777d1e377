// The demo's showcase room's skeleton sprite in the real runner on the demo data file: the eel
// drawn from its game-data skeleton (its cell the atlas page) at the room's upper left, its pose
// moving as its animation plays (checked through two screenshots of one drawn run).

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "tests/app/Demo_Run_Fixture.h"

namespace app::demo_run::showcase_eel {

using testing_support::CountInRegion;
using testing_support::PixelTest;

// Where the eel swims, in room pixels: its tail's end at (36, 170), its body reaching about 150
// pixels to the right and its wave some 30 pixels up and down.
constexpr double kRoomWidth = 640, kRoomHeight = 480;
constexpr double kLeft = 20, kTop = 110, kRight = 230, kBottom = 240;
// Its flanks' green and its belly's pale yellow.
const PixelTest kFlank = [](int r, int g, int b) { return g > 140 && r < 110 && b < 110; };
const PixelTest kBelly = [](int r, int g, int b) { return r > 170 && g > 180 && b > 90 && b < 150; };

// The mean height, in room pixels, of the flank's pixels in the eel's region; none without any.
std::optional<double> FlankY(const graphics::DecodedImage& p_shot) {
  const double scale = p_shot.width / kRoomWidth;
  double sum = 0;
  int count = 0;
  for (int y = int(kTop * scale); y < int(kBottom * scale) && y < p_shot.height; ++y)
    for (int x = int(kLeft * scale); x < int(kRight * scale) && x < p_shot.width; ++x) {
      const size_t at = (size_t(y) * size_t(p_shot.width) + size_t(x)) * 4;
      if (kFlank(p_shot.pixels[at], p_shot.pixels[at + 1], p_shot.pixels[at + 2])) {
        sum += y;
        ++count;
      }
    }
  if (count == 0) return std::nullopt;
  return sum / count / scale;
}

class DemoShowcaseEelTest : public DemoRunTest {};

TEST_F(DemoShowcaseEelTest, TheEelIsDrawnFromItsSkeletonAndSwims) {
  constexpr int kFirst = 200, kSecond = 215;
  ASSERT_NE(Play(kSecond, {},
                 DumpsAt({"-room", "rm_showcase", "-screenshot", m_folder.Path("shot.png")}, {kFirst})),
            nullptr);
  EXPECT_EQ(Count("o_showcase_eel"), 1);
  const graphics::DecodedImage first = Shot("shot-" + std::to_string(kFirst) + ".png");
  const graphics::DecodedImage second = Shot("shot.png");
  for (const graphics::DecodedImage* shot : {&first, &second}) {
    const double x0 = kLeft / kRoomWidth, y0 = kTop / kRoomHeight, x1 = kRight / kRoomWidth,
                 y1 = kBottom / kRoomHeight;
    EXPECT_GT(CountInRegion(*shot, x0, y0, x1, y1, kFlank), 1000u) << "the body's green";
    EXPECT_GT(CountInRegion(*shot, x0, y0, x1, y1, kBelly), 1000u) << "the belly and the head's chin";
  }
  const std::optional<double> from = FlankY(first), to = FlankY(second);
  ASSERT_TRUE(from && to);
  EXPECT_GT(std::abs(*to - *from), 2) << "the wave moves the body between the frames";
}

}  // namespace app::demo_run::showcase_eel
