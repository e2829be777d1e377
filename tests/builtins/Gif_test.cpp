// The GIF encoder and the gif_* built-ins: the fixed palette, NeuQuant's colours, and files read
// back with giflib (frames, delays, the looping block, local maps); surfaces on llvmpipe.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "runner/builtins/Builtins.h"
#include "runner/builtins/Builtins_Owner.h"
#include "runner/builtins/Gif_Encoder.h"
#include "runner/data/Data.h"
#include "runner/graphics/Graphics_Host.h"
#include "tests/gal/Gal_Fixture.h"
#include "tests/support/Builtin_Call.h"
#include "tests/support/Temp_Folder.h"

namespace builtins {
namespace {

using script::RValue;

// Checks the GIF encoder directly and then through the gif_* built-ins. Frames go into a writer as
// 32-bit colour words, the finished bytes come back as a data buffer or a saved file, and ReadGif
// decodes them with giflib so that pixels, delays and maps can be compared with the source.
// Quantised colours are approximate and are compared with ChannelGap, while fixed-palette pixels
// are compared as exact indices. Buffers outlive the writer that made them, so both fixtures free
// them in TearDown. Colour words hold red in the low byte, then green, blue and alpha.
constexpr uint32_t kGifRed = 0xFF0000FF, kGifWhite = 0xFFFFFFFF, kGifBlack = 0xFF000000;
constexpr uint32_t kGifGreen = 0xFF00FF00, kGifBlue = 0xFFFF0000;

// A GIF decoded by giflib from bytes; closed when it goes.
class ReadGif {
 public:
  // DGifOpen already reads the header through Read, so m_bytes and m_at must be ready before the
  // body runs; being members with initialisers, they are. A failed open or slurp leaves m_gif
  // null, which callers test through operator bool before using the arrow.
  explicit ReadGif(std::string p_bytes) : m_bytes(std::move(p_bytes)) {
    int error = 0;
    m_gif = DGifOpen(this, Read, &error);
    if (m_gif != nullptr && DGifSlurp(m_gif) != GIF_OK) {
      (void)DGifCloseFile(m_gif, &error);
      // The handle is closed by now, and null keeps the destructor from closing it a second time.
      m_gif = nullptr;
    }
  }
  ~ReadGif() {
    int error = 0;
    if (m_gif != nullptr) (void)DGifCloseFile(m_gif, &error);
  }
  GifFileType* operator->() const { return m_gif; }
  explicit operator bool() const { return m_gif != nullptr; }

  // The colour word of pixel p_at of frame p_frame through its map.
  uint32_t Colour(int p_frame, size_t p_at) const {
    // A frame's own map wins over the global one. p_at counts pixels row by row within the frame,
    // so (x, y) is y * width + x.
    const SavedImage& image = m_gif->SavedImages[p_frame];
    const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : m_gif->SColorMap;
    const GifColorType colour = map->Colors[image.RasterBits[p_at]];
    return 0xFF000000u | uint32_t(colour.Blue) << 16 | uint32_t(colour.Green) << 8 | colour.Red;
  }

 private:
  static int Read(GifFileType* p_gif, GifByteType* p_bytes, int p_count) {
    auto* self = static_cast<ReadGif*>(p_gif->UserData);
    // m_at never passes the end, so the subtraction cannot wrap. At the end of the bytes the count
    // is 0, and giflib takes such a short read as an error.
    const size_t count = std::min(size_t(p_count), self->m_bytes.size() - self->m_at);
    std::memcpy(p_bytes, self->m_bytes.data() + self->m_at, count);
    self->m_at += count;
    return int(count);
  }

  std::string m_bytes;
  size_t m_at = 0;
  GifFileType* m_gif = nullptr;
};

// Copies the used bytes, zeros included, so the text stays valid after the buffer is freed. An
// unknown index fails the test without stopping it and gives an empty string.
std::string BufferBytes(int32_t p_buffer) {
  const data::IBuffer* buffer = data::FindBufferByIndex(p_buffer);
  EXPECT_NE(buffer, nullptr);
  return buffer ? std::string(reinterpret_cast<const char*>(buffer->Data()), size_t(buffer->UsedSize())) : "";
}

// The largest difference in any of red, green and blue; alpha is left out because the shifts are
// 0, 8 and 16. Red against white gives 255, from green and blue.
int ChannelGap(uint32_t p_a, uint32_t p_b) {
  int gap = 0;
  for (int shift = 0; shift < 24; shift += 8)
    gap = std::max(gap, std::abs(int(p_a >> shift & 0xFF) - int(p_b >> shift & 0xFF)));
  return gap;
}

// Four quarters of pure colours over a 32 x 32 frame.
std::vector<uint32_t> Quarters() {
  // Stored row by row: pixel 0 is red, 31 green, 32 * 31 = 992 blue and 1023 white, the four
  // corners the tests look at.
  std::vector<uint32_t> pixels(32 * 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      pixels[size_t(y * 32 + x)] = y < 16 ? (x < 16 ? kGifRed : kGifGreen) : (x < 16 ? kGifBlue : kGifWhite);
  return pixels;
}

class GifEncoderTest : public testing_support::BuiltinCallTest {
 protected:
  void TearDown() override {
    data::FreeAllBuffers();
    BuiltinCallTest::TearDown();
  }
};

TEST_F(GifEncoderTest, TheFixedPaletteTakesTheTopBitsOfEachChannel) {
  struct Case {
    uint32_t colour;
    uint8_t index;
  };
  // The index is three bits of red, three of green and two of blue. For 0xFF40A01F, red 0x1F gives
  // 0, green 0xA0 gives 5 and blue 0x40 gives 1, so 0 * 32 + 5 * 4 + 1 = 21.
  for (const Case& c : {Case{kGifRed, 224}, Case{kGifWhite, 255}, Case{kGifBlack, 0}, Case{kGifGreen, 28},
                        Case{kGifBlue, 3}, Case{0xFF40A01F, 0 * 32 + 5 * 4 + 1}})
    EXPECT_EQ(GifFixedIndex(c.colour), c.index) << std::hex << c.colour;
}

// One file mixes a fixed-palette frame (quality 0) with two quantised ones, so the choice of map
// is seen frame by frame.
TEST_F(GifEncoderTest, FramesComeBackWithTheirDelaysLoopBlockAndMaps) {
  GifWriter writer;
  ASSERT_TRUE(writer.Open(32, 32));
  const std::vector<uint32_t> pixels = Quarters();
  ASSERT_EQ(writer.AddFrame(pixels, 32, 32, {.delay = 5, .quality = 0}), GifStatus::kOk);
  ASSERT_EQ(writer.AddFrame(pixels, 32, 32, {.delay = 10, .quality = 3}), GifStatus::kOk);
  // x and y move the window over the source: output pixel (0, 0) shows source (16, 16), and output
  // (31, 31) would be source (47, 47), outside the picture.
  ASSERT_EQ(writer.AddFrame(pixels, 32, 32, {.delay = 20, .x = 16, .y = 16, .quality = 2}), GifStatus::kOk);
  const int32_t buffer = writer.Finish();
  ASSERT_GE(buffer, 0);
  const std::string bytes = BufferBytes(buffer);
  EXPECT_EQ(bytes.substr(0, 6), "GIF89a");
  ReadGif gif(bytes);
  ASSERT_TRUE(gif);
  ASSERT_EQ(gif->ImageCount, 3);
  EXPECT_EQ(gif->SWidth, 32);
  EXPECT_EQ(gif->SColorMap->ColorCount, 256);
  const int delays[] = {5, 10, 20};
  for (int i = 0; i < 3; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    GraphicsControlBlock control{};
    ASSERT_EQ(DGifSavedExtensionToGCB(gif.operator->(), i, &control), GIF_OK);
    EXPECT_EQ(control.DelayTime, delays[i]);
    EXPECT_EQ(control.TransparentColor, NO_TRANSPARENT_COLOR);
    bool looping = false;
    // The looping block is a pair: an application block naming itself, then three bytes, a 1 and a
    // 16-bit repeat count. A count of zero means loop for ever. The bound e + 1 keeps the second
    // block of the pair inside the array.
    for (int e = 0; e + 1 < image.ExtensionBlockCount; ++e) {
      const ExtensionBlock& block = image.ExtensionBlocks[e];
      const ExtensionBlock& next = image.ExtensionBlocks[e + 1];
      looping |= block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
                 std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0 && next.ByteCount == 3 &&
                 next.Bytes[0] == 1 && next.Bytes[1] == 0 && next.Bytes[2] == 0;
    }
    EXPECT_TRUE(looping) << "frame " << i;
    EXPECT_EQ(image.ImageDesc.ColorMap != nullptr, i > 0) << "a local map exactly for quantised frames";
  }
  EXPECT_EQ(gif->SavedImages[0].RasterBits[0], 224) << "red through the fixed palette";
  EXPECT_EQ(gif->SavedImages[0].RasterBits[32 * 32 - 1], 255) << "white";
  // The corners lie deep inside their quarters; a gap of up to 8 per channel is allowed because
  // the learned palette only approaches the source colours.
  for (size_t at : {size_t(0), size_t(31), size_t(32 * 31), size_t(32 * 32 - 1)})
    EXPECT_LE(ChannelGap(gif.Colour(1, at), pixels[at]), 8) << "quantised pixel " << at;
  EXPECT_LE(ChannelGap(gif.Colour(2, 0), kGifWhite), 8) << "the offset frame starts at the white quarter";
  EXPECT_EQ(gif.Colour(2, 32 * 32 - 1), kGifBlack) << "outside the source: black in a quantised frame";
}

// The limit is on the number of pixels, not on a side: 2 x 251 = 502 is refused and 1 x 503 is
// accepted. A refusal leaves the writer usable, and the fixed palette takes both sizes.
TEST_F(GifEncoderTest, QuantisingNeedsFiveHundredAndThreePixels) {
  for (const auto& [width, height, status] :
       {std::tuple{2, 251, GifStatus::kTooSmall}, std::tuple{1, 503, GifStatus::kOk}}) {
    GifWriter writer;
    ASSERT_TRUE(writer.Open(width, height));
    const std::vector<uint32_t> pixels(size_t(width * height), kGifRed);
    EXPECT_EQ(writer.AddFrame(pixels, width, height, {.quality = 1}), status) << width << " x " << height;
    EXPECT_EQ(writer.AddFrame(pixels, width, height, {.quality = 0}), GifStatus::kOk);
  }
}

TEST_F(GifEncoderTest, NeuQuantLearnsTheColoursOfAGradient) {
  std::vector<uint32_t> pixels(64 * 64);
  // Red rises along the row and green down the column, both from 0 to 252 in steps of 4, with blue
  // fixed at 0x80, so all 4096 pixels differ.
  for (size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = 0xFF000000u | uint32_t(i % 64 * 4) | uint32_t(i / 64 * 4) << 8 | uint32_t(0x80) << 16;
  NeuQuantNet net(pixels, 1);
  // Learn moves the neurons and BuildIndex then prepares the sorted entries that MapColour and
  // Entry work on, so the calls keep this order.
  net.Learn();
  net.BuildIndex();
  EXPECT_EQ(net.Neuron(0)[0] + net.Neuron(0)[1] + net.Neuron(0)[2], 0.0) << "black stays reserved";
  EXPECT_EQ(net.Neuron(1)[0], 255.0) << "white stays reserved";
  int worst = 0;
  double total = 0;
  for (uint32_t word : pixels) {
    // The net takes and stores channels as blue, green, red, the reverse of the byte order in a
    // colour word; swapping them would compare red with blue.
    const int32_t* entry =
        net.Entry(net.MapColour(int(word >> 16 & 0xFF), int(word >> 8 & 0xFF), int(word & 0xFF)));
    const uint32_t mapped =
        0xFF000000u | uint32_t(entry[0]) << 16 | uint32_t(entry[1]) << 8 | uint32_t(entry[2]);
    worst = std::max(worst, ChannelGap(mapped, word));
    total += ChannelGap(mapped, word);
  }
  EXPECT_LE(total / double(pixels.size()), 12.0) << "4096 colours into 253 learning neurons";
  EXPECT_LE(worst, 48);
  for (int32_t i = 1; i < kGifNeurons; ++i)
    EXPECT_LE(net.Entry(i - 1)[1], net.Entry(i)[1]) << "sorted by green";
}

// The built-ins on a renderer's surfaces.
class GifBuiltinTest : public testing_support::BuiltinCallTest {
 protected:
  // The base fixture comes first, then the renderer that holds the surfaces. Relative names are
  // saved under save/ in the temporary folder, which is where the tests read files back.
  void SetUp() override {
    BuiltinCallTest::SetUp();
    m_renderer = std::make_unique<gal_test::Renderer>("sdl");
    ASSERT_TRUE(m_renderer->Ready());
    data::SetSandboxRoots((m_files.Root() + "/").c_str(), (m_files.Root() + "/save/").c_str());
    RegisterMiscFunctions();
  }
  void TearDown() override {
    // The built-ins' state goes first and the renderer only after the buffers and roots, since the
    // surfaces belong to the renderer.
    m_builtins.reset();
    data::FreeAllBuffers();
    data::SetSandboxRoots("", "");
    m_renderer.reset();
    BuiltinCallTest::TearDown();
  }
  // Makes a surface filled with one colour and returns a reference value to it. Only the RGBA8
  // format is filled, because the upload hands over four bytes per pixel.
  RValue Surface(int32_t p_width, int32_t p_height, uint32_t p_colour,
                 uint32_t p_format = graphics::kSurfaceRgba8) {
    graphics::Graphics& g = *m_renderer->graphics;
    const int32_t id = g.surfaces.Create(p_width, p_height, -1, p_format);
    if (p_format == graphics::kSurfaceRgba8) {
      const std::vector<uint32_t> pixels(size_t(p_width * p_height), p_colour);
      EXPECT_TRUE(graphics::GraphicsSystem::State().for_buffers.Upload(
          id, false, reinterpret_cast<const unsigned char*>(pixels.data())));
    }
    RValue value;
    script::RValueInitRef(&value, 0x8000004, id);
    return value;
  }

  testing_support::TempFolder m_files;
  std::unique_ptr<gal_test::Renderer> m_renderer;
  // Built in place with the fixture, so every test starts with no GIF open and its first slot is
  // 0.
  std::optional<BuiltinsSystem> m_builtins{std::in_place};
};

TEST_F(GifBuiltinTest, SlotsAreNumberedFromZeroAndReusedAfterASave) {
  EXPECT_EQ(Real(Call("gif_open", {Num(64), Num(64)})), 0.0);
  EXPECT_EQ(Real(Call("gif_open", {Num(64), Num(64)})), 1.0);
  // Saving closes slot 0, so the next gif_open gives 0 again and not 2, although slot 1 is still
  // open.
  EXPECT_EQ(Real(Call("gif_save", {Num(0), Str("first.gif")})), 0.0);
  EXPECT_EQ(Real(Call("gif_open", {Num(64), Num(64)})), 0.0);
  EXPECT_EQ(Real(Call("gif_save", {Num(7), Str("none.gif")})), -1.0);
  EXPECT_EQ(Real(Call("gif_save_buffer", {Num(5)})), -1.0);
  EXPECT_EQ(Raised([&] { EXPECT_EQ(Real(Call("gif_open", {Num(64)})), -1.0); }),
            "gif_open: must specify dimensions for gif");
}

TEST_F(GifBuiltinTest, ASurfaceBecomesAFrameOfTheSavedFile) {
  const double gif = Real(Call("gif_open", {Num(32), Num(24), Num(double(kGifBlue & 0xFFFFFF))}));
  const RValue red = Surface(16, 16, kGifRed);
  // With no quality given the frame is quantised. The surface has only 256 pixels, but the 32 x 24
  // frame has 768, so the minimum of 503 applies to the frame.
  EXPECT_EQ(Real(Call("gif_add_surface", {Num(gif), red, Num(4)})), 0.0);
  EXPECT_EQ(Real(Call("gif_add_surface", {Num(gif), red, Num(8), Num(8), Num(0), Num(0)})), 0.0);
  EXPECT_EQ(Real(Call("gif_save", {Num(gif), Str("clip/rec.gif")})), 0.0);
  ReadGif file(m_files.Read("save/clip/rec.gif"));
  ASSERT_TRUE(file);
  ASSERT_EQ(file->ImageCount, 2);
  EXPECT_EQ(file->SBackGroundColor, 3) << "blue's fixed index";
  const SavedImage& shifted = file->SavedImages[1];
  EXPECT_EQ(shifted.RasterBits[0], 224) << "source (8, 0) is red";
  // With x = 8, output column 8 is source column 16, one past the 16-pixel surface. Output row 20
  // below is past its height in the same way.
  EXPECT_EQ(shifted.RasterBits[8], 3) << "source (16, 0) lies outside: the background";
  EXPECT_EQ(shifted.RasterBits[32 * 20], 3);
  EXPECT_LE(ChannelGap(file.Colour(0, 0), kGifRed), 8) << "a quantised red";
}

// A 20 x 20 frame has 400 pixels, under the 503 that quantising needs, so the default quality
// raises an error while quality 0 succeeds.
TEST_F(GifBuiltinTest, OtherSurfaceFormatsAndTinyQuantisedFramesAreRefused) {
  const double gif = Real(Call("gif_open", {Num(20), Num(20)}));
  const RValue other = Surface(20, 20, 0, graphics::kSurfaceR8);
  EXPECT_EQ(Real(Call("gif_add_surface", {Num(gif), other, Num(1)})), -1.0);
  EXPECT_EQ(Raised([&] {
              EXPECT_EQ(Real(Call("gif_add_surface", {Num(gif), Surface(20, 20, kGifRed), Num(1)})), -1.0);
            }),
            "Gif too small");
  EXPECT_EQ(
      Real(Call("gif_add_surface", {Num(gif), Surface(20, 20, kGifRed), Num(1), Num(0), Num(0), Num(0)})),
      0.0);
  const int32_t buffer = int32_t(Real(Call("gif_save_buffer", {Num(gif)})));
  ReadGif back(BufferBytes(buffer));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->ImageCount, 1) << "only the fixed-palette frame was added";
}

}  // namespace
}  // namespace builtins
