// Surfaces: the table and its ids, the target stack, drawing into a surface and drawing it,
// pixel reads, copies, grabs, saves to PNG, and the buffer transfers.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

#include "runner/data/Data.h"
#include "runner/graphics/Image_Codecs.h"
#include "tests/graphics/Graphics_Builtin_Fixture.h"
#include "tests/support/Room_Drawing.h"
#include "tests/support/Temp_Folder.h"

namespace graphics_test {
namespace {

using graphics::kSurfaceR8;

// Pixel p_index of a decoded image as a colour word.
uint32_t Word(const graphics::DecodedImage& p_image, size_t p_index) {
  // A decoded image holds 4 bytes per pixel, row after row, so pixel (x, y) has index y x width +
  // x, which must lie inside the image. Copying the bytes avoids an unaligned read; on a
  // little-endian host red lands in the low byte, so opaque blue reads as 0xFFFF0000.
  uint32_t word = 0;
  std::memcpy(&word, p_image.pixels.data() + 4 * p_index, 4);
  return word;
}

// Drives the surface built-ins by their script names and checks the results through return values,
// raised messages, frame pixels and the state behind G(). Tests expect to start with no surfaces
// and an empty target stack, so a test that sets a target also resets it.
class SurfaceTest : public GraphicsBuiltinTest {
 protected:
  RValue Surface(double p_width, double p_height) {
    return Call("surface_create", {Num(p_width), Num(p_height)});
  }
  // Fills a surface with a colour through the target stack.
  void Fill(const RValue& p_surface, double p_colour) {
    // The clear goes to whichever target is on top of the stack, so the set must come before it.
    // Without the reset, later drawing would still land in this surface and the stack depths
    // checked by the tests would be off by one.
    Call("surface_set_target", {p_surface});
    Call("draw_clear", {Num(p_colour)});
    Call("surface_reset_target");
  }
};

TEST_F(SurfaceTest, IdsAreNeverReusedAndAbsentIdsAnswerTheirDefaults) {
  const RValue first = Surface(8, 8);
  // The returned value is more than a bare number: its upper 32 bits must be 0x8000004 beside the
  // id.
  EXPECT_EQ(first.v64 >> 32, 0x8000004);
  EXPECT_EQ(Id(first), 0);
  EXPECT_EQ(Id(Surface(8, 8)), 1);
  Call("surface_free", {first});
  EXPECT_EQ(Real(Call("surface_exists", {first})), 0);
  // Id 0 is free again by now, yet the next surface gets 2: a stale id held by a script can't come
  // to mean a newer surface.
  EXPECT_EQ(Id(Surface(8, 8)), 2);
  // The default depends on the query: a freed surface answers -1 for its width but 0 for its
  // format.
  EXPECT_EQ(Real(Call("surface_get_width", {first})), -1);
  EXPECT_EQ(Real(Call("surface_get_format", {first})), 0);
  // Raised gives the message of an error raised inside the lambda, so the empty string means that
  // a value which is no id at all is tolerated too.
  EXPECT_EQ(Raised([&] { EXPECT_EQ(Real(Call("surface_exists", {Str("x")})), 0); }), "");
  EXPECT_EQ(Raised([&] { Call("surface_free", {Undefined()}); }), "");
  // Surface 1, still alive, was created without a format argument and reports format 6.
  EXPECT_EQ(Real(Call("surface_get_format", {Num(1)})), 6);
  EXPECT_EQ(Real(Call("surface_has_depth", {Num(1)})), 1);
  // The 1 here is the on/off flag, not surface id 1. It is checked on a surface created
  // afterwards, which comes out without depth.
  Call("surface_depth_disable", {Num(1)});
  EXPECT_EQ(Real(Call("surface_has_depth", {Surface(4, 4)})), 0);
}

// With the message log on, creating, resizing and freeing a surface and flushing the textures
// each leave a line at level 4; with it off, nothing.
TEST_F(SurfaceTest, SurfaceAndTextureLinesGoToTheMessageLog) {
  graphics::Register3DBuiltins();  // draw_texture_flush
  // The log is reached through free functions rather than the fixture, so it is emptied before and
  // after to keep lines of other tests out of the count.
  platform::DebugMessageLogClear();
  platform::DebugMessageLogSetEnabled(true);
  const RValue surface = Surface(8, 4);
  const int32_t id = Id(surface);
  Call("surface_resize", {surface, Num(16), Num(2)});
  Call("surface_free", {surface});
  Call("draw_texture_flush");
  // Logging stops before one more surface is made. If that creation still left a line, there would
  // be five entries instead of four.
  platform::DebugMessageLogSetEnabled(false);
  (void)Surface(2, 2);
  const std::vector<platform::MessageLogEntry> entries = platform::DebugMessageLogEntries();
  platform::DebugMessageLogClear();
  const std::string n = std::to_string(id);
  const std::vector<std::string> expected = {"Create 8x4 surface (id " + n + ")",
                                             "Resize surface to 16x2 (id " + n + ")",
                                             "Free surface (id " + n + ")", "Flushed all textures"};
  // Has to stop the test on a mismatch, because the loop indexes both lists by the same i.
  ASSERT_EQ(entries.size(), expected.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].text, expected[i]);
    EXPECT_EQ(entries[i].level, 4);
  }
}

TEST_F(SurfaceTest, CreationRefusesBadSizesAndFormats) {
  const struct {
    std::vector<double> args;
    const char* error;
  } cases[] = {
      {{0, 10},
       "Can't create a surface with either a width or height with a value less than or equal to zero"},
      {{10, -1},
       "Can't create a surface with either a width or height with a value less than or equal to zero"},
      {{10, 10, 8}, "Surface can't be created with format 8"},
      {{10, 10, 16}, "Surface can't be created with format 16"},
  };
  for (const auto& c : cases) {
    std::vector<RValue> args;
    for (double value : c.args) args.push_back(Num(value));
    const std::string error = Raised([&] {
      // The two-argument form leaves the format out entirely, so the size cases run with the
      // default format.
      if (args.size() == 2)
        Call("surface_create", {args[0], args[1]});
      else
        Call("surface_create", {args[0], args[1], args[2]});
    });
    // Searches for the text instead of comparing, so the message may carry more around it. If
    // nothing is raised, the error is empty and the search fails, which fails the case.
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
  // A refused creation must not leave an entry behind in the table.
  EXPECT_EQ(G().surfaces.Count(), 0);
}

TEST_F(SurfaceTest, DrawnIntoThenDrawnOntoTheFrameWithAlpha) {
  const RValue surface = Surface(16, 8);
  EXPECT_EQ(Real(Call("surface_set_target", {surface})), 1);
  EXPECT_EQ(Real(Call("surface_get_target")), Id(surface));
  EXPECT_EQ(Real(Call("surface_get_target_depth")), Id(surface));
  Call("draw_clear_alpha", {Num(kBlue), Num(1)});
  Call("draw_set_colour", {Num(kRed)});
  // Both corners are included: 0 to 3 covers four columns and four rows. The last argument, 0,
  // asks for a filled rectangle.
  Call("draw_rectangle", {Num(0), Num(0), Num(3), Num(3), Num(0)});
  EXPECT_EQ(Real(Call("surface_reset_target")), 1);
  EXPECT_EQ(Real(Call("surface_get_target")), -1);

  // The _ext read returns the whole word with alpha, which is above the signed 32-bit range and is
  // therefore compared as a double. The plain read below returns the colour without alpha.
  EXPECT_EQ(Real(Call("surface_getpixel_ext", {surface, Num(1), Num(1)})), double(0xFF0000FFu));
  EXPECT_EQ(Real(Call("surface_getpixel", {surface, Num(10), Num(5)})), kBlue);
  EXPECT_EQ(Pixel(1, 1), 0xFF000000u) << "the frame was not drawn into";

  Call("draw_clear", {Num(kGreen)});
  Call("draw_surface", {surface, Num(0), Num(0)});
  // At alpha 0.5 each colour channel is half source, half frame. The alpha channel is blended by
  // the same factors: 0.5 x 0.5 + 1 x 0.5 = 0.75, or 0xBF.
  Call("draw_surface_ext", {surface, Num(32), Num(0), Num(1), Num(1), Num(0), Num(0xFFFFFF), Num(0.5)});
  Call("draw_surface_stretched", {surface, Num(0), Num(16), Num(32), Num(16)});
  EXPECT_EQ(Pixel(1, 1), 0xFF0000FFu);
  EXPECT_EQ(Pixel(10, 5), 0xFFFF0000u);
  // Half red over opaque green; the frame keeps the blended alpha.
  EXPECT_TRUE(gal_test::Near(Pixel(33, 1), 0xBF00807Fu, 2)) << std::hex << Pixel(33, 1);
  // The 16 x 8 surface is drawn 32 x 16, so frame column 7 shows source column 3, the last red
  // one, and column 9 shows column 4, the first blue one.
  EXPECT_EQ(Pixel(7, 17), 0xFF0000FFu) << "4 red columns stretched to 8";
  EXPECT_EQ(Pixel(9, 17), 0xFFFF0000u);
}

TEST_F(SurfaceTest, StackLimitsAndRefusalsKeepTheTargets) {
  std::vector<RValue> surfaces;
  // Nine different surfaces, one more than can be nested as targets: eight are accepted and the
  // ninth is refused.
  for (int i = 0; i < 9; ++i) surfaces.push_back(Surface(4, 4));
  for (int i = 0; i < 8; ++i) ASSERT_EQ(Real(Call("surface_set_target", {surfaces[size_t(i)]})), 1) << i;
  EXPECT_EQ(Raised([&] { Call("surface_set_target", {surfaces[8]}); }),
            "surface stack is full - ensure surface_reset_target() is called for each surface_set_target().");
  // One reset for each of the nine attempts, the refused one included; afterwards both the surface
  // stack and the target stack must be at zero.
  for (int i = 0; i < 9; ++i) Call("surface_reset_target");
  EXPECT_EQ(G().surfaces.StackDepth(), 0);
  EXPECT_EQ(G().targets.TopLevel(), 0);

  // Setting the same surface again takes a place on the surface stack but no new target level, so
  // 17 calls fit where only eight different surfaces did. The message for this limit starts with a
  // capital S, which tells the two refusals apart.
  for (int i = 0; i < 17; ++i) ASSERT_EQ(Real(Call("surface_set_target", {surfaces[0]})), 1) << i;
  EXPECT_EQ(Raised([&] { Call("surface_set_target", {surfaces[0]}); }),
            "Surface stack is full - ensure surface_reset_target() is called for each surface_set_target().");
  EXPECT_EQ(G().targets.TopLevel(), 1) << "only the first call changed the target";
  EXPECT_EQ(Raised([&] { Call("surface_free", {surfaces[0]}); }),
            "Surface in use via surface_set_target(). It can not be freed until it has been removed from the "
            "surface "
            "stack.");
  EXPECT_NE(Raised([&] {
              Call("surface_resize", {surfaces[0], Num(8), Num(8)});
            }).find("can not be resized"),
            std::string::npos);
  // Exactly as many resets as accepted sets: the refused eighteenth set took no place, so the very
  // next reset is the unbalanced one.
  for (int i = 0; i < 17; ++i) Call("surface_reset_target");
  EXPECT_EQ(Raised([&] { Call("surface_reset_target"); }),
            "Unbalanced surface stack. you are trying to pop a surface that has not been set.");
  EXPECT_EQ(Raised([&] { Call("surface_set_target", {Num(99)}); }),
            "Trying to set a surface target that does not exist.");
  EXPECT_EQ(Real(Call("surface_get_target")), -1);
  EXPECT_EQ(Real(Call("surface_get_target_ext", {Num(4)})), -1);
}

TEST_F(SurfaceTest, ResizeKeepsTheFormatAndTheApplicationSurfaceOnlyRecordsARequest) {
  // A format other than the default, so a resize that recreated the surface with default settings
  // would show.
  const RValue surface = Call("surface_create", {Num(4), Num(4), Num(kSurfaceR8)});
  EXPECT_EQ(Real(Call("surface_resize", {surface, Num(20), Num(10)})), 1);
  EXPECT_EQ(Real(Call("surface_get_width", {surface})), 20);
  EXPECT_EQ(Real(Call("surface_get_format", {surface})), kSurfaceR8);

  // From here the same id is treated as the application surface: a resize is checked against a
  // limit (8192 wide passes, 8193 does not) and then only stored as a request.
  G().surfaces.application_surface = Id(surface);
  EXPECT_EQ(Raised([&] {
              Call("surface_resize", {surface, Num(8193), Num(100)});
            }),
            "Invalid surface dimensions");
  EXPECT_EQ(Real(Call("surface_resize", {surface, Num(8192), Num(100)})), 1);
  EXPECT_TRUE(G().surfaces.resize_requested);
  EXPECT_EQ(G().surfaces.requested_width, 8192);
  Call("surface_free", {surface});
  EXPECT_TRUE(G().surfaces.Exists(Id(surface))) << "the application surface is freed only when forced";
}

TEST_F(SurfaceTest, CopyPartAndGrabOutsideTheSurface) {
  const RValue source = Surface(4, 4);
  const RValue destination = Surface(4, 4);
  Fill(source, kRed);
  Fill(destination, kGreen);
  // Copies the red 2 x 2 block at (0, 0) to (2, 2), covering columns and rows 2 to 3. Pixel (1, 3)
  // shares a row with the copy but lies left of it, so it stays green.
  Call("surface_copy_part", {destination, Num(2), Num(2), source, Num(0), Num(0), Num(2), Num(2)});
  EXPECT_EQ(Real(Call("surface_getpixel", {destination, Num(3), Num(3)})), kRed);
  EXPECT_EQ(Real(Call("surface_getpixel", {destination, Num(1), Num(3)})), kGreen);
  EXPECT_EQ(G().surfaces.StackDepth(), 0);

  // A grab keeps the size asked for and fills what lies outside with 0. Entry (row, column) comes
  // from surface pixel (column - 2, row - 2), so index 2 x 4 + 2 = 10 is the surface's corner.
  const std::vector<uint32_t> grab = G().surfaces.Grab(Id(source), -2, -2, 4, 4);
  ASSERT_EQ(grab.size(), 16u);
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column)
      EXPECT_EQ(grab[size_t(row * 4 + column)], row >= 2 && column >= 2 ? 0xFF0000FFu : 0u)
          << row << "," << column;
}

// Coordinates at the ends of the integer range read nothing, the frame's as a surface's. A read
// inside comes first, so a far read that copied nothing into the reused staging texture would
// give back that pixel rather than 0.
TEST_F(SurfaceTest, PixelsFarOutsideReadAsZero) {
  const RValue surface = Surface(4, 4);
  Fill(surface, kRed);
  // At 2147483647 the far edge of a one-pixel read, x + 1, no longer fits a 32-bit integer.
  const double far[][2] = {{2147483647, 0}, {0, 2147483647}, {-2147483648.0, 0}, {2147483647, 2147483647}};
  for (const auto& at : far) {
    // Repeated in each round so that the staging texture holds red again before the far reads.
    ASSERT_EQ(Real(Call("surface_getpixel", {surface, Num(3), Num(3)})), kRed);
    EXPECT_EQ(Real(Call("surface_getpixel", {surface, Num(at[0]), Num(at[1])})), 0) << at[0] << "," << at[1];
    EXPECT_EQ(Real(Call("surface_getpixel_ext", {surface, Num(at[0]), Num(at[1])})), 0);
    EXPECT_EQ(Real(Call("draw_getpixel", {Num(at[0]), Num(at[1])})), 0);
  }
  EXPECT_EQ(Real(Call("surface_getpixel", {surface, Num(3), Num(3)})), kRed);
}

TEST_F(SurfaceTest, SavesPngFilesOfRgbaSurfacesOnly) {
  testing_support::TempFolder folder;
  data::SetSandboxRoots((folder.Root() + "/bundle/").c_str(), (folder.Root() + "/save/").c_str());
  const RValue surface = Surface(4, 2);
  Fill(surface, kBlue);
  Call("surface_save", {surface, Str("whole.png")});
  // Asks for columns 2 to 5 of a surface 4 wide. The file keeps the full width: its pixel 1 is
  // surface column 3, blue, and its pixel 2 is column 4, outside and so 0.
  Call("surface_save_part", {surface, Str("part.png"), Num(2), Num(0), Num(4), Num(2)});
  const RValue single = Call("surface_create", {Num(4), Num(4), Num(kSurfaceR8)});
  EXPECT_EQ(Raised([&] {
              Call("surface_save", {single, Str("r8.png")});
            }),
            "F_SurfaceSave: surface format is surface_r8unorm but must be surface_rgba8unorm");
  // The roots are set through a free function and would outlast this test, so they are cleared
  // before the temporary folder goes away.
  data::SetSandboxRoots(nullptr, nullptr);

  const std::string whole = folder.Read("save/whole.png");
  graphics::ImageResult<graphics::DecodedImage> image =
      graphics::DecodePng({reinterpret_cast<const uint8_t*>(whole.data()), whole.size()});
  ASSERT_TRUE(image.Ok());
  EXPECT_EQ(image.value->width, 4);
  EXPECT_EQ(Word(*image.value, 0), 0xFFFF0000u);
  const std::string part = folder.Read("save/part.png");
  image = graphics::DecodePng({reinterpret_cast<const uint8_t*>(part.data()), part.size()});
  ASSERT_TRUE(image.Ok());
  EXPECT_EQ(Word(*image.value, 1), 0xFFFF0000u);
  EXPECT_EQ(Word(*image.value, 2), 0u) << "outside the surface";
  EXPECT_TRUE(folder.Read("save/r8.png").empty());
}

// screen_save takes the part of the frame the application surface is shown in: all of it without
// a room drawing to ask, the letterboxed area when the room gives one.
TEST_F(SurfaceTest, ScreenSaveTakesTheApplicationSurfacesAreaOfTheFrame) {
  testing_support::TempFolder folder;
  data::SetSandboxRoots((folder.Root() + "/bundle/").c_str(), (folder.Root() + "/save/").c_str());
  Call("draw_clear", {Num(kRed)});
  // Drawn after the clear, which would wipe it. Only an image that starts exactly at (8, 4) has
  // blue as its first pixel; the whole frame starts with red.
  renderer->Rectangle(8, 4, 10, 6, 0xFFFF0000u);  // blue at the letterbox's corner
  const struct {
    const char* name;
    // Left, top, right, bottom: {8, 4, 56, 28} gives 56 - 8 = 48 by 28 - 4 = 24.
    std::optional<std::array<int32_t, 4>> area;  // none: no room drawing
    int32_t width, height;
    uint32_t first;
  } cases[] = {
      {"whole.png", std::nullopt, 64, 32, 0xFF0000FFu},
      {"letterboxed.png", std::array<int32_t, 4>{8, 4, 56, 28}, 48, 24, 0xFFFF0000u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<testing_support::RoomDrawingStandIn> room;
    if (c.area) {
      room.emplace(G());
      room->application_rect = [&](int32_t* out_rect) {
        std::copy(c.area->begin(), c.area->end(), out_rect);
        return true;
      };
    }
    Call("screen_save", {Str(c.name)});
    const std::string file = folder.Read(std::string("save/") + c.name);
    graphics::ImageResult<graphics::DecodedImage> image =
        graphics::DecodePng({reinterpret_cast<const uint8_t*>(file.data()), file.size()});
    ASSERT_TRUE(image.Ok());
    EXPECT_EQ(image.value->width, c.width);
    EXPECT_EQ(image.value->height, c.height);
    EXPECT_EQ(Word(*image.value, 0), c.first);
  }
  data::SetSandboxRoots(nullptr, nullptr);
}

// A part of the frame starting left of it keeps only what lies inside; a rectangle whose corner
// and size together pass the bottom of the integer range saves nothing.
TEST_F(SurfaceTest, ScreenPartsAreClippedToTheWindow) {
  testing_support::TempFolder folder;
  data::SetSandboxRoots((folder.Root() + "/bundle/").c_str(), (folder.Root() + "/save/").c_str());
  Call("draw_clear", {Num(kRed)});
  const struct {
    const char* name;
    double x, y, width, height;
    // The frame is 64 x 32. The strip spans -10 to 20 and keeps 20 columns; the corner spans 60 to
    // 70 and 30 to 40 and keeps 4 x 2. Unlike surface_save_part, the saved image shrinks to what
    // is inside.
    int32_t saved_width, saved_height;  // 0: no file
  } cases[] = {
      {"strip.png", -10, 0, 30, 4, 20, 4},
      {"corner.png", 60, 30, 10, 10, 4, 2},
      {"low_x.png", -2147483648.0, 0, -1, 4, 0, 0},
      {"low_y.png", 0, -2147483648.0, 4, -1, 0, 0},
  };
  for (const auto& c : cases) {
    Call("screen_save_part", {Str(c.name), Num(c.x), Num(c.y), Num(c.width), Num(c.height)});
    const std::string file = folder.Read(std::string("save/") + c.name);
    // Must come before the decoding, as an empty file would fail the assertion there.
    if (c.saved_width == 0) {
      EXPECT_TRUE(file.empty()) << c.name;
      continue;
    }
    graphics::ImageResult<graphics::DecodedImage> image =
        graphics::DecodePng({reinterpret_cast<const uint8_t*>(file.data()), file.size()});
    ASSERT_TRUE(image.Ok()) << c.name;
    EXPECT_EQ(image.value->width, c.saved_width) << c.name;
    EXPECT_EQ(image.value->height, c.saved_height) << c.name;
    EXPECT_EQ(Word(*image.value, 0), 0xFF0000FFu) << c.name;
  }
  data::SetSandboxRoots(nullptr, nullptr);
}

TEST_F(SurfaceTest, BuffersReadAndWriteSurfacePixels) {
  data::RegisterBufferBuiltins();
  const RValue surface = Surface(2, 2);
  Fill(surface, kGreen);
  // 2 x 2 pixels of 4 bytes need exactly these 16 bytes.
  const RValue buffer = Call("buffer_create", {Num(16), Num(0), Num(1)});
  Call("buffer_get_surface", {buffer, surface, Num(0)});
  data::IBuffer* bytes = data::FindBufferByIndex(Id(buffer));
  ASSERT_NE(bytes, nullptr);
  uint32_t first = 0;
  std::memcpy(&first, bytes->Data(), 4);
  EXPECT_EQ(first, 0xFF00FF00u);
  const uint32_t red = 0xFF0000FF;
  // Byte 12 is pixel 3, that is (1, 1) in a surface 2 wide. Pixel (0, 1), at byte 8, is left alone
  // and must still be green after the write back.
  std::memcpy(bytes->Data() + 12, &red, 4);
  Call("buffer_set_surface", {buffer, surface, Num(0)});
  EXPECT_EQ(Real(Call("surface_getpixel", {surface, Num(1), Num(1)})), kRed);
  EXPECT_EQ(Real(Call("surface_getpixel", {surface, Num(0), Num(1)})), kGreen);
  // The buffers are not held by the fixture, so they are released here; the bytes pointer must not
  // be used afterwards.
  data::FreeAllBuffers();
}

}  // namespace
}  // namespace graphics_test
