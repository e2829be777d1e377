// Frames nobody watches on the GL device: which draws it leaves out, and that whatever is read
// back is either what drawing everything gives or counted as stale.
#include <functional>
#include <optional>

#include "runner/graphics/Graphics_Host.h"
#include "tests/gal/Gal_Fixture.h"

namespace {

using gal_test::kHeight;
using gal_test::kWidth;
using gal_test::Renderer;
using namespace graphics;

constexpr uint32_t kSkipBackground = 0xFF302010;
constexpr uint32_t kSkipRed = 0xFF0000FF;
constexpr uint32_t kSkipWhite = 0xFFFFFFFF;
constexpr int32_t kInside = 4;  // a pixel inside the drawn rectangle
// Frames after which a target drawn from the first frame on is no longer needed by what the
// first frame made of it (the device waits 16).
constexpr int kSettled = 20;

// How a draw into a target starts: a whole clear, or over what the target holds.
constexpr std::optional<uint32_t> kClearFirst = kSkipBackground;
constexpr std::optional<uint32_t> kDrawOver = std::nullopt;

uint32_t TexelAt(Graphics& p_graphics, GPUTexture* p_texture, int32_t p_x, int32_t p_y) {
  const std::vector<uint8_t> bytes = p_graphics.ReadTextureRect(p_texture, p_x, p_y, 1, 1);
  uint32_t texel = 0;
  if (bytes.size() == sizeof(texel)) std::memcpy(&texel, bytes.data(), sizeof(texel));
  return texel;
}

class FrameSkip : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(r.Ready());
    ASSERT_NE(r.graphics->Device(), nullptr);
  }
  // One frame of the device, watched or not, running p_draw.
  void Frame(bool p_watched, const std::function<void()>& p_draw) {
    r.graphics->Device()->BeginFrame(p_watched);
    ASSERT_TRUE(r.graphics->BeginFrame());
    p_draw();
    ASSERT_TRUE(r.graphics->PresentFrame(true));
  }
  [[nodiscard]] gal::FrameSkipCounts Counts() const { return r.graphics->Device()->GetFrameSkipCounts(); }
  // A red rectangle over the target's left part, cleared first or not.
  void RedInto(GPUTexture* p_target, std::optional<uint32_t> p_clearing) {
    gal_test::IntoTarget(g(), p_target, p_clearing,
                         [&] { r.Rectangle(0, 0, kWidth / 2.0f, kHeight, kSkipRed); });
  }
  // kSettled unwatched frames of p_draw, in which something is left out, then a watched one, in
  // which nothing is.
  void SettleThenWatch(const std::function<void()>& p_draw) {
    for (int frame = 0; frame < kSettled; ++frame) Frame(false, p_draw);
    EXPECT_GT(Counts().draws_skipped, 0u);
    const uint64_t skipped = Counts().draws_skipped;
    Frame(true, p_draw);
    EXPECT_EQ(Counts().draws_skipped, skipped) << "a watched frame leaves nothing out";
  }
  Graphics& g() { return *r.graphics; }

  Renderer r{"sdl"};
};

// A target cleared whole and drawn in every frame is left out while nobody watches; in a watched
// frame it is drawn again from its clear, so what is read then is right and nothing stale is read.
TEST_F(FrameSkip, ARenewedTargetIsLeftOutUnwatchedAndRightWhenWatched) {
  GPUTexture* renewed = gal_test::ColourTarget(g());
  SettleThenWatch([&] { RedInto(renewed, kClearFirst); });
  EXPECT_EQ(TexelAt(g(), renewed, kInside, kInside), kSkipRed);
  EXPECT_EQ(TexelAt(g(), renewed, kWidth - 1, 0), kSkipBackground);
  EXPECT_EQ(Counts().stale_read_backs, 0u);
}

// A target drawn into and then cleared whole in every frame (a layer drawn under the room's
// background colour) is renewed all the same: what the draws before the clear wrote is gone, so
// they and the draws after it are left out unwatched, and a watched frame draws it right.
TEST_F(FrameSkip, DrawsBeforeAWholeClearDoNotKeepATargetFromBeingRenewed) {
  GPUTexture* renewed = gal_test::ColourTarget(g());
  const auto under_and_over = [&] {
    gal_test::IntoTarget(g(), renewed, kDrawOver, [&] { r.Rectangle(0, 0, kWidth, kHeight, kSkipWhite); });
    RedInto(renewed, kClearFirst);
  };
  SettleThenWatch(under_and_over);
  EXPECT_EQ(TexelAt(g(), renewed, kInside, kInside), kSkipRed);
  EXPECT_EQ(TexelAt(g(), renewed, kWidth - 1, 0), kSkipBackground);
  EXPECT_EQ(Counts().stale_read_backs, 0u);
}

// A target read in each frame before its clear (last frame's picture drawn into a renewed echo)
// keeps its texels from one frame to the next, so it is always drawn: the watched frame's echo,
// made from the frame before it, is right.
TEST_F(FrameSkip, ATargetReadBeforeItsClearKeepsItsTexels) {
  GPUTexture* kept = gal_test::ColourTarget(g());
  GPUTexture* echo = gal_test::ColourTarget(g());
  const auto echo_then_draw = [&] {
    gal_test::IntoTarget(g(), echo, kClearFirst,
                         [&] { g().AddTexturedRect(kept, 0, 0, kWidth, kHeight, 0, 0, 1, 1, kSkipWhite); });
    RedInto(kept, kClearFirst);
  };
  SettleThenWatch(echo_then_draw);  // the echo, which nothing needs, is left out
  EXPECT_EQ(TexelAt(g(), echo, kInside, kInside), kSkipRed);
  EXPECT_EQ(TexelAt(g(), echo, kWidth - 1, 0), kSkipBackground);
  EXPECT_EQ(Counts().stale_read_backs, 0u);
}

// The watcher's read-back of a watched frame asks nothing of the frames after it: the next
// unwatched frame leaves the target out again. A read-back in every unwatched frame is a need
// like any other: that target is drawn in every frame and always read right.
TEST_F(FrameSkip, OnlyReadBacksOfUnwatchedFramesKeepATargetDrawn) {
  GPUTexture* watched = gal_test::ColourTarget(g());
  SettleThenWatch([&] { RedInto(watched, kClearFirst); });
  EXPECT_EQ(TexelAt(g(), watched, kInside, kInside), kSkipRed);
  const uint64_t skipped = Counts().draws_skipped;
  Frame(false, [&] { RedInto(watched, kClearFirst); });
  EXPECT_GT(Counts().draws_skipped, skipped) << "left out right after the watched frame";

  GPUTexture* polled = gal_test::ColourTarget(g());
  for (int frame = 0; frame < kSettled; ++frame) {
    Frame(false, [&] { RedInto(polled, kClearFirst); });
    EXPECT_EQ(TexelAt(g(), polled, kInside, kInside), kSkipRed) << "frame " << frame;
  }
  EXPECT_EQ(Counts().stale_read_backs, 0u);
}

// A target made and cleared whole in every frame from then on is a sink only until it has been
// renewed in two frames, and what it needed then stays needed only a frame or two: it is left out
// from its fourth frame, not after the reach of a kept surface's need. A surface made at the same
// time, cleared in its first frame and then painted over in every frame from another new renewed
// target, is a kept surface from its second frame on: what it needed in its first frames lasts
// until it needs it as one, so it is always read right.
TEST_F(FrameSkip, ANewRenewedTargetIsLeftOutWithinItsFirstFrames) {
  constexpr int kFirstFrames = 4;
  Frame(false, [] {});
  GPUTexture* renewed = gal_test::ColourTarget(g());
  GPUTexture* feed = gal_test::ColourTarget(g());
  GPUTexture* kept = gal_test::ColourTarget(g());
  std::optional<uint32_t> kept_clearing = kClearFirst;
  const auto frame = [&] {
    RedInto(renewed, kClearFirst);
    RedInto(feed, kClearFirst);
    gal_test::IntoTarget(g(), kept, kept_clearing,
                         [&] { g().AddTexturedRect(feed, 0, 0, kWidth, kHeight, 0, 0, 1, 1, kSkipWhite); });
    kept_clearing = kDrawOver;
  };
  for (int count = 0; count < kFirstFrames; ++count) Frame(false, frame);
  EXPECT_GT(Counts().draws_skipped, 0u) << "the new renewed target, left out in its first frames";
  EXPECT_EQ(TexelAt(g(), kept, kInside, kInside), kSkipRed);
  EXPECT_EQ(Counts().stale_read_backs, 0u) << "the kept surface's feed is drawn";
}

// A whole copy into a target renewed by it in every frame and shown nowhere (the window target
// copied into the window) is left out too while nobody watches, and made in a watched frame: the
// copy is right then, and a copy read back in an unwatched frame is counted.
TEST_F(FrameSkip, ACopyNobodyNeedsIsLeftOutUnwatchedAndMadeWhenWatched) {
  GPUTexture* source = gal_test::ColourTarget(g());
  GPUTexture* copy = gal_test::ColourTarget(g());
  const auto copied = [&] {
    RedInto(source, kClearFirst);
    gal_test::IntoTarget(g(), copy, kDrawOver, [&] { EXPECT_TRUE(g().CopyInPlaceOfQuad(*source)); });
  };
  SettleThenWatch(copied);
  EXPECT_GT(Counts().copies_skipped, 0u);
  EXPECT_EQ(TexelAt(g(), copy, kInside, kInside), kSkipRed);
  EXPECT_EQ(TexelAt(g(), copy, kWidth - 1, 0), kSkipBackground);
  EXPECT_EQ(Counts().stale_read_backs, 0u);
  Frame(false, copied);
  (void)TexelAt(g(), copy, kInside, kInside);
  EXPECT_EQ(Counts().stale_read_backs, 1u) << "the copy left out in the unwatched frame";
}

// Two renewed targets drawn from each other in every frame (a surface drawn into another that is
// drawn back over it) and shown nowhere else: each keeps the other needed only as long as
// something else needs them, so they are left out once the first frames' need is past, and a
// watched frame draws them right again.
TEST_F(FrameSkip, RenewedTargetsFeedingEachOtherAreLeftOutTogether) {
  GPUTexture* first = gal_test::ColourTarget(g());
  GPUTexture* second = gal_test::ColourTarget(g());
  const auto ring = [&] {
    RedInto(first, kClearFirst);
    gal_test::IntoTarget(g(), second, kClearFirst,
                         [&] { g().AddTexturedRect(first, 0, 0, kWidth, kHeight, 0, 0, 1, 1, kSkipWhite); });
    gal_test::IntoTarget(g(), first, kDrawOver, [&] {
      g().AddTexturedRect(second, kWidth / 2.0f, 0, kWidth, kHeight, 0, 0, 0.5f, 1, kSkipWhite);
    });
  };
  for (int frame = 0; frame < kSettled; ++frame) Frame(false, ring);
  EXPECT_GT(Counts().draws_skipped, 0u);
  Frame(true, ring);
  EXPECT_EQ(TexelAt(g(), first, kInside, kInside), kSkipRed);
  EXPECT_EQ(TexelAt(g(), first, kWidth / 2 + kInside, kInside), kSkipRed) << "the left half drawn back";
  EXPECT_EQ(Counts().stale_read_backs, 0u);
}

// Reading a target whose draws were left out is counted, and the target's next whole clear makes
// it right again.
TEST_F(FrameSkip, ReadingALeftOutDrawIsCountedUntilTheTargetIsClearedAgain) {
  GPUTexture* renewed = gal_test::ColourTarget(g());
  for (int frame = 0; frame < kSettled; ++frame) Frame(false, [&] { RedInto(renewed, kClearFirst); });
  ASSERT_GT(Counts().draws_skipped, 0u);
  (void)TexelAt(g(), renewed, kInside, kInside);
  EXPECT_EQ(Counts().stale_read_backs, 1u);
  Frame(false, [&] { gal_test::IntoTarget(g(), renewed, kClearFirst, [] {}); });
  EXPECT_EQ(TexelAt(g(), renewed, kInside, kInside), kSkipBackground);
  EXPECT_EQ(Counts().stale_read_backs, 1u);
}

// Surfaces that keep their texels from frame to frame are never left out: one painted once, and
// one painted over in every frame without a clear.
TEST_F(FrameSkip, KeptSurfacesAreNeverLeftOut) {
  GPUTexture* painted_once = gal_test::ColourTarget(g());
  GPUTexture* painted_over = gal_test::ColourTarget(g());
  Frame(false, [&] { RedInto(painted_once, kClearFirst); });
  for (int frame = 0; frame < kSettled; ++frame) Frame(false, [&] { RedInto(painted_over, kDrawOver); });
  EXPECT_EQ(Counts().draws_skipped, 0u);
  EXPECT_EQ(TexelAt(g(), painted_once, kInside, kInside), kSkipRed);
  EXPECT_EQ(TexelAt(g(), painted_over, kInside, kInside), kSkipRed);
  EXPECT_EQ(Counts().stale_read_backs, 0u);
}

// A renewed target drawn into a kept surface. The kept surface first drawn from it after it was
// left out takes its staleness, which a whole copy carries and a read counts; from then on the
// renewed target is drawn (what it feeds must be right), and a clear of the kept surface followed
// by a draw from it makes the surface right again.
TEST_F(FrameSkip, AStaleSourceTaintsWhatIsDrawnOrCopiedFromIt) {
  GPUTexture* renewed = gal_test::ColourTarget(g());
  GPUTexture* kept = gal_test::ColourTarget(g());
  GPUTexture* copy = gal_test::ColourTarget(g());
  const auto feed_kept = [&](std::optional<uint32_t> p_kept_clearing) {
    RedInto(renewed, kClearFirst);
    gal_test::IntoTarget(g(), kept, p_kept_clearing, [&] {
      g().AddTexturedRect(renewed, 0, 0, kWidth, kHeight, 0, 0, 1, 1, kSkipWhite);
    });
  };
  for (int frame = 0; frame < kSettled; ++frame) Frame(false, [&] { RedInto(renewed, kClearFirst); });
  ASSERT_GT(Counts().draws_skipped, 0u);
  Frame(false, [&] { feed_kept(kDrawOver); });
  bool copied = false;
  gal_test::IntoTarget(g(), copy, kDrawOver, [&] { copied = g().CopyInPlaceOfQuad(*kept); });
  ASSERT_TRUE(copied);
  (void)TexelAt(g(), copy, kInside, kInside);
  EXPECT_EQ(Counts().stale_read_backs, 1u) << "the copy of the tainted surface";
  const uint64_t skipped = Counts().draws_skipped;
  for (int frame = 0; frame < 3; ++frame) Frame(false, [&] { feed_kept(kDrawOver); });
  EXPECT_EQ(Counts().draws_skipped, skipped) << "what feeds a kept surface is drawn";
  (void)TexelAt(g(), kept, kInside, kInside);
  EXPECT_EQ(Counts().stale_read_backs, 2u) << "drawn over, the surface stays stale";
  Frame(false, [&] { feed_kept(kClearFirst); });
  EXPECT_EQ(TexelAt(g(), kept, kInside, kInside), kSkipRed);
  EXPECT_EQ(Counts().stale_read_backs, 2u) << "cleared and drawn from fresh texels";
}

// A renewed target drawn each frame into a kept surface beyond the surface's view: the quad is left
// out before the device, which is still told of it, so the renewed target stays needed by what it
// feeds and is never left out, as it would not be if the quad were drawn.
TEST_F(FrameSkip, AQuadLeftOutBeyondTheViewStillNeedsWhatItReads) {
  GPUTexture* renewed = gal_test::ColourTarget(g());
  GPUTexture* kept = gal_test::ColourTarget(g());
  const uint64_t unseen = g().batch.Statistics().unseen_batches;
  for (int frame = 0; frame < kSettled; ++frame) {
    Frame(false, [&] {
      RedInto(renewed, kClearFirst);
      gal_test::IntoTarget(g(), kept, kDrawOver, [&] {
        g().AddTexturedRect(renewed, kWidth + 4, 0, 2 * kWidth, kHeight, 0, 0, 1, 1, kSkipWhite);
      });
    });
  }
  EXPECT_EQ(g().batch.Statistics().unseen_batches, unseen + kSettled);
  EXPECT_EQ(Counts().draws_skipped, 0u);
  EXPECT_EQ(TexelAt(g(), renewed, kInside, kInside), kSkipRed);
  EXPECT_EQ(Counts().stale_read_backs, 0u);
}

}  // namespace
