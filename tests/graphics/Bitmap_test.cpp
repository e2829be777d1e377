// CPU bitmaps: decoded-image bitmaps and their loader, and 32-bit bitmaps with background
// removal, smoothing, resizing, regions and bounds.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "runner/graphics/Bitmap32.h"

namespace {

using graphics::BitmapFormat;
using graphics::CBitmap32;
using graphics::TBitmap;

// The ten-pixel one-bit row is the telling case: 10 bits fill one byte and a quarter, yet the
// pitch is 1, so the division by 8 drops the rest. Bits15 pixels occupy two bytes each, which
// gives 20.
TEST(TBitmap, PitchFollowsTheFormatWithoutRoundingUp) {
  const struct {
    BitmapFormat format;
    int32_t pitch;
  } cases[] = {{BitmapFormat::Bits1, 1},   {BitmapFormat::Bits4, 5},   {BitmapFormat::Bits8, 10},
               {BitmapFormat::Bits15, 20}, {BitmapFormat::Bits24, 30}, {BitmapFormat::Bits32, 40}};
  for (const auto& c : cases) {
    std::unique_ptr<TBitmap> bitmap = TBitmap::Create();
    bitmap->SetWidth(10);
    // The format arrives after the width here, while MagentaKeyed sets it first, so the pitch must
    // come out right in either order.
    bitmap->SetPixelFormat(c.format);
    EXPECT_EQ(bitmap->GetPitch(), c.pitch) << int(c.format);
  }
}

TEST(TBitmap, LoaderHandsOutOneFrameAndAssignCopiesTheBlock) {
  const uint32_t pixels[6] = {1, 2, 3, 4, 5, 6};
  auto loader = graphics::BitmapLoader::CreateFromPixels(pixels, 3, 2);
  EXPECT_EQ(loader->FrameCount(), 1);
  // Frames count from zero, so index 1 is already past the single frame and yields null.
  EXPECT_EQ(loader->Frame(1), nullptr);
  std::unique_ptr<TBitmap> frame = loader->Frame(0);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->GetWidth(), 3);
  EXPECT_EQ(frame->GetPitch(), 12);
  uint8_t* row = nullptr;
  frame->Lock(1, &row, nullptr);
  // Value 6 sits at index 1 * 3 + 2 = 5 of the source, so the address handed back must be the
  // start of the second row.
  EXPECT_EQ(reinterpret_cast<uint32_t*>(row)[2], 6u);
  std::unique_ptr<TBitmap> copy = TBitmap::Create();
  copy->Assign(*frame);
  EXPECT_EQ(copy->GetHeight(), 2);
  EXPECT_EQ(copy->GetPixelFormat(), BitmapFormat::Bits32);
  // A block whose header claims more rows than it holds is not taken.
  std::vector<uint8_t> lying = graphics::MakeBitmapBlock(3, 2, 32, 12);
  // The block is sized for two rows of 12 bytes; accepting the larger claim would let row access
  // run past its end.
  lying[20] = 200;
  EXPECT_FALSE(TBitmap::Create()->Attach(lying));
}

TEST(Bitmap32, ColourRegionAndBounds) {
  // Sizes below one are raised to one, for zero and negatives alike. The colour carries red in its
  // low byte, while the pixel holds it in bits 16 to 23 under full alpha, so 0x0000FF becomes
  // 0xFFFF0000.
  const CBitmap32 one = CBitmap32::FromColour(0, -5, 0x0000FF);
  EXPECT_EQ(one.GetWidth(), 1);
  EXPECT_EQ(one.GetPixels(), (std::vector<uint32_t>{0xFFFF0000}));
  std::vector<uint32_t> pixels(10 * 10, 0);
  // An alpha of 1 is the faintest that still counts as opaque. The index places the dot at x 5, y
  // 7.
  pixels[7 * 10 + 5] = 0x01000000;
  const CBitmap32 dot = CBitmap32::FromPixels(pixels, 10, 10);
  const graphics::OpaqueBounds bounds = dot.GetOpaqueBounds();
  EXPECT_EQ(bounds.left, 5);
  EXPECT_EQ(bounds.right, 5);
  EXPECT_EQ(bounds.top, 7);
  EXPECT_EQ(bounds.bottom, 7);
  // With no opaque pixel the bounds collapse to zero, the same answer a lone dot in the top-left
  // corner would give.
  EXPECT_EQ(CBitmap32::FromPixels(std::vector<uint32_t>(4, 0), 2, 2).GetOpaqueBounds().right, 0);
  // This region ends exactly on the bitmap's edges, 5 + 5 = 10 and 7 + 3 = 10. One column more, or
  // a negative start, makes the result invalid instead of being clipped.
  EXPECT_TRUE(CBitmap32::FromRegion(dot, 5, 7, 5, 3).IsValid());
  EXPECT_EQ(CBitmap32::FromRegion(dot, 5, 7, 1, 1).GetPixels()[0], 0x01000000u);
  EXPECT_FALSE(CBitmap32::FromRegion(dot, 5, 7, 6, 3).IsValid());
  EXPECT_FALSE(CBitmap32::FromRegion(dot, -1, 0, 2, 2).IsValid());
}

// The box reaches the outermost opaque pixel of every row, whichever row holds it; a colour
// without alpha is not opaque.
TEST(Bitmap32, OpaqueBoundsReachTheOutermostPixelOfEveryRow) {
  struct Dot {
    int32_t x, y;
    uint32_t pixel;
  };
  // Boxes are written left, top, right, bottom, with both ends inclusive. In the wider later row,
  // the first dot gives 4 to 4 and row 6 must still stretch that to 0 and 9, so a scan can't
  // settle the sides at the first hit.
  const struct {
    const char* what;
    std::vector<Dot> dots;
    graphics::OpaqueBounds box;
  } cases[] = {
      {"two rows, one corner each", {{1, 1, 0xFF000000}, {8, 8, 0xFF000000}}, {1, 1, 8, 8}},
      {"the opposite corners", {{9, 0, 0x01000000}, {0, 9, 0x01000000}}, {0, 0, 9, 9}},
      {"a narrower later row", {{2, 3, 0xFF000000}, {6, 3, 0xFF000000}, {4, 5, 0xFF000000}}, {2, 3, 6, 5}},
      {"a wider later row", {{4, 2, 0xFF000000}, {0, 6, 0xFF000000}, {9, 6, 0xFF000000}}, {0, 2, 9, 6}},
      {"colour without alpha beside",
       {{3, 4, 0x00FFFFFF}, {5, 4, 0x80000000}, {7, 8, 0x00FFFFFF}},
       {5, 4, 5, 4}},
      {"the very last pixel alone", {{9, 9, 0x01000000}}, {9, 9, 9, 9}},
      {"the first row alone", {{0, 0, 0x01000000}, {3, 0, 0x01000000}}, {0, 0, 3, 0}},
      {"colour without alpha alone", {{4, 4, 0x00000001}, {9, 9, 0x00FFFFFF}}, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    std::vector<uint32_t> pixels(10 * 10, 0);
    for (const Dot& dot : c.dots) pixels[size_t(dot.y) * 10 + size_t(dot.x)] = dot.pixel;
    const graphics::OpaqueBounds box = CBitmap32::FromPixels(pixels, 10, 10).GetOpaqueBounds();
    EXPECT_EQ(box.left, c.box.left) << c.what;
    EXPECT_EQ(box.top, c.box.top) << c.what;
    EXPECT_EQ(box.right, c.box.right) << c.what;
    EXPECT_EQ(box.bottom, c.box.bottom) << c.what;
  }
}

// A bitmap one pixel wide or high: its rows are single pixels, or one row is all of it.
TEST(Bitmap32, OpaqueBoundsOfASingleColumnAndASingleRow) {
  std::vector<uint32_t> column(7, 0);
  // This pixel has colour but no alpha; were it counted, the top would be 2 instead of 5.
  column[2] = 0x00FFFFFF;
  column[5] = 0xFF000000;
  const graphics::OpaqueBounds down = CBitmap32::FromPixels(column, 1, 7).GetOpaqueBounds();
  EXPECT_EQ(down.left, 0);
  EXPECT_EQ(down.top, 5);
  EXPECT_EQ(down.right, 0);
  EXPECT_EQ(down.bottom, 5);
  // The same seven values are read as one row, so the position found moves from y to x.
  const graphics::OpaqueBounds across = CBitmap32::FromPixels(column, 7, 1).GetOpaqueBounds();
  EXPECT_EQ(across.left, 5);
  EXPECT_EQ(across.top, 0);
  EXPECT_EQ(across.right, 5);
  EXPECT_EQ(across.bottom, 0);
}

TEST(Bitmap32, ResizeTakesNearestPixels) {
  std::vector<uint32_t> pixels(16);
  // Each pixel holds its own index, so the resized values tell directly which source pixels were
  // picked.
  for (uint32_t i = 0; i < 16; ++i) pixels[i] = i;
  CBitmap32 bitmap = CBitmap32::FromPixels(pixels, 4, 4);
  bitmap.Resize(2, 2);
  // Halving steps by two: columns 0 and 2 of rows 0 and 2 give 0, 2, 8 and 10.
  EXPECT_EQ(bitmap.GetPixels(), (std::vector<uint32_t>{0, 2, 8, 10}));
  CBitmap32 pair = CBitmap32::FromPixels({7, 9}, 2, 1);
  pair.Resize(4, 1);
  // Doubling steps by a half and rounds down: positions 0, 0.5, 1 and 1.5 read pixels 0, 0, 1 and
  // 1.
  EXPECT_EQ(pair.GetPixels(), (std::vector<uint32_t>{7, 7, 9, 9}));
}

// A 24-bit bitmap of 3 x 2 whose bottom-left pixel is magenta.
std::unique_ptr<TBitmap> MagentaKeyed() {
  std::unique_ptr<TBitmap> bitmap = TBitmap::Create();
  bitmap->SetPixelFormat(BitmapFormat::Bits24);
  bitmap->SetWidth(3);
  bitmap->SetHeight(2);
  uint8_t* p = bitmap->Lock(0, nullptr, nullptr);
  // Rows of 9 bytes follow each other without padding, so one copy fills both. The first byte of a
  // pixel is its lowest: 10 20 30 reads back as 0x302010.
  const uint8_t bytes[18] = {
      0xFF, 0x00, 0xFF, 0x10, 0x20, 0x30, 0xFF, 0x00, 0xFF,   // magenta, opaque, magenta
      0xFF, 0x00, 0xFF, 0xFF, 0x00, 0xFF, 0x01, 0x02, 0x03};  // magenta, magenta, opaque
  std::memcpy(p, bytes, sizeof(bytes));
  return bitmap;
}

TEST(Bitmap32, BackgroundRemovalBleedsAndSmooths) {
  std::unique_ptr<TBitmap> source = MagentaKeyed();
  // The bottom-left pixel supplies the key colour, and every pixel matching it loses its alpha.
  // The bottom-middle pixel shows the neighbour order: its right and upper neighbours are both
  // opaque, and the right one wins, giving 0x030201.
  const CBitmap32 removed = CBitmap32::FromTBitmap(*source, true, false);
  // Transparent pixels take the colour of their first opaque neighbour (left, right, above,
  // below); the bottom-left one has none.
  EXPECT_EQ(removed.GetPixels(),
            (std::vector<uint32_t>{0x00302010, 0xFF302010, 0x00302010, 0x00FF00FF, 0x00030201, 0xFF030201}));
  const CBitmap32 smoothed = CBitmap32::FromTBitmap(*source, true, true);
  // The top-middle pixel neighbours four transparent pixels: 4 x 0x20 off.
  EXPECT_EQ(smoothed.GetPixels()[1] >> 24, 0xFFu - 4 * 0x20);
  // Diagonal neighbours count, but places outside the bitmap don't. This corner touches two
  // transparent pixels, to the left and above, so its alpha is 0xBF.
  EXPECT_EQ(smoothed.GetPixels()[5] >> 24, 0xFFu - 2 * 0x20);
}

TEST(Bitmap32, AlphaFromAnotherBitmapAndBackToTBitmap) {
  CBitmap32 bitmap = CBitmap32::FromPixels({0xFF112233, 0x10112233}, 2, 1);
  const CBitmap32 mask = CBitmap32::FromPixels({0xFF306090}, 1, 1);
  // The mask covers only the first pixel, so the second keeps its alpha of 0x10. The new alpha
  // 0x60 comes from the mask's colour, not from its own alpha of 0xFF.
  bitmap.SetAlphaFromBitmap(&mask);
  EXPECT_EQ(bitmap.GetPixels(), (std::vector<uint32_t>{0x60112233, 0x10112233}));
  std::unique_ptr<TBitmap> out = bitmap.ToTBitmap();
  ASSERT_NE(out, nullptr);
  // The round trip must keep alpha as well as colour, with removal and smoothing both off.
  EXPECT_EQ(CBitmap32::FromTBitmap32(*out, false, false).GetPixels(), bitmap.GetPixels());
  EXPECT_EQ(CBitmap32().ToTBitmap(), nullptr);
}

// A move hands the pixels over and leaves an invalid source; a growing list of bitmaps moves them
// (their pixel blocks stay where they were) instead of copying each one.
TEST(Bitmap32, AMoveTakesThePixelsAndLeavesTheSourceInvalid) {
  CBitmap32 source = CBitmap32::FromColour(3, 2, 0x0000FF);
  // The address is taken before the move, since comparing it afterwards is what proves that no
  // pixels were copied.
  const uint32_t* block = source.GetPixels().data();
  CBitmap32 taken(std::move(source));
  EXPECT_TRUE(taken.IsValid());
  EXPECT_EQ(taken.GetPixels().data(), block);
  EXPECT_EQ(taken.GetWidth(), 3);
  EXPECT_EQ(taken.GetHeight(), 2);
  // Reading the source after the move is deliberate: the class promises an empty, invalid bitmap,
  // not merely an unspecified one.
  EXPECT_FALSE(source.IsValid());
  EXPECT_EQ(source.GetWidth(), 0);
  EXPECT_EQ(source.GetHeight(), 0);
  EXPECT_TRUE(source.GetPixels().empty());

  CBitmap32 assigned = CBitmap32::FromColour(1, 1, 0);
  // The target already owns a pixel here, so assignment has to replace its old block as well as
  // empty the source.
  assigned = std::move(taken);
  EXPECT_EQ(assigned.GetPixels().data(), block);
  EXPECT_EQ(assigned.GetWidth(), 3);
  EXPECT_FALSE(taken.IsValid());
  EXPECT_EQ(taken.GetWidth(), 0);
  EXPECT_TRUE(taken.GetPixels().empty());

  std::vector<CBitmap32> frames;
  std::vector<const uint32_t*> blocks;
  // Nothing is reserved, so the vector must reallocate as it grows. It moves copyable elements
  // only when their move constructor is noexcept; without that it would copy them and the
  // addresses would change.
  for (int32_t i = 0; i < 20; ++i) {
    frames.push_back(CBitmap32::FromColour(4, 4, uint32_t(i)));
    blocks.push_back(frames.back().GetPixels().data());
  }
  // The comparison waits until all growth is over, when the earliest frames have been relocated
  // more than once.
  for (size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(frames[i].GetPixels().data(), blocks[i]) << i;
}

}  // namespace
