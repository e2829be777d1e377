// The demo game's start-up path in the real runner, headless on the virtual clock and driven by
// played-back input: the controller's cut to the logo, the logo's fade to the title, the title's
// intro and its press-start page, the main page's buttons chosen by keys or by the mouse, the
// options page and back, the credits and back, and Play leading to the island. Checked through
// the state dump, and screenshots: the title's main page for its colours and its text, its
// press-start page for a background that fills the window.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "runner/graphics/Graphics_Host.h"
#include "runner/input/Input.h"
#include "tests/app/Demo_Run_Fixture.h"

namespace app {
namespace {

using testing_support::PlayerAction;
using testing_support::Tap;
using namespace demo_run;

class DemoTitleTest : public DemoRunTest {};

// Enter pressed every 20 frames: nothing happens on the logo or during the title's intro; once the
// background has risen the press-start page opens the main page, whose first button (Play, no game
// finished yet) starts the game through a transition into the island.
TEST_F(DemoTitleTest, TheStartUpLeadsFromTheLogoThroughTheTitleToTheIsland) {
  std::vector<PlayerAction> presses;
  for (int frame = 20; frame < kMainPageReady + 60; frame += 20)
    presses.push_back(Tap(frame, platform::kKeyEnter));
  json_object* root = Play(kMainPageReady + 200, presses);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(Plain(Member(root, "rooms_visited")),
            R"(["rm_init","rm_start","rm_logo","rm_title","rm_main_island"])");
  EXPECT_STREQ(json_object_get_string(Member(root, "room")), "rm_main_island");
  EXPECT_TRUE(json_object_get_boolean(Global("in_game")));
  const int music = json_object_get_int(Global("current_music"));
  EXPECT_TRUE(music >= 3 && music <= 5) << music << ": the hub's manager starts one of the island's tracks";
}

// Without input the title waits on its press-start page, its intro over and its background risen.
TEST_F(DemoTitleTest, TheTitleWaitsOnItsPressStartPageOnceTheBackgroundHasRisen) {
  json_object* root = Play(kTitleReady, {});
  ASSERT_NE(root, nullptr);
  EXPECT_STREQ(json_object_get_string(Member(root, "room")), "rm_title");
  EXPECT_STREQ(json_object_get_string(Member(Title(), "state")), "parallax");
  EXPECT_LE(json_object_get_double(Global("parallax_menu_offset_position")), 0.1);
  EXPECT_EQ(json_object_get_int(Member(Title(), "current_page")), 0);
  EXPECT_EQ(json_object_get_int(Global("current_music")), 1) << "the logo started the title music";
  EXPECT_EQ(json_object_get_int(Member(Member(root, "instances"), "o_button")), 1)
      << "the unlabelled start button";
}

// Keys: Down moves the cursor to Options, Enter opens the options page (pushed on the history);
// Escape goes back to the main page with the cursor where it was.
TEST_F(DemoTitleTest, KeysOpenTheOptionsPageAndEscapeComesBackToTheSameRow) {
  const int start = kTitleReady, opened = start + 120;
  ASSERT_NE(Play(start + 160,
                 {Tap(start, platform::kKeyEnter), Tap(start + 40, platform::kKeyDown),
                  Tap(start + 50, platform::kKeyEnter), Tap(opened, platform::kKeyEscape)},
                 DumpsAt({}, {opened})),
            nullptr);
  DumpAt(opened);
  EXPECT_EQ(json_object_get_int(Member(Title(), "current_page")), 2);
  EXPECT_EQ(Plain(Member(Global("main_menu"), "pages")), "[0,1,2]");
  EXPECT_EQ(json_object_get_int(Member(Member(m_root, "instances"), "o_button")), 6)
      << "game, audio, video, language, controls and back";
  LastDump();
  EXPECT_EQ(json_object_get_int(Member(Title(), "current_page")), 1);
  EXPECT_EQ(Plain(Member(Global("main_menu"), "pages")), "[0,1]");
  EXPECT_EQ(json_object_get_int(Member(Global("menu_pos"), "ypos")), 1) << "back on Options";
}

// A pad connected throughout: its A button let go before the title is ready makes it the device in
// use; then A takes the press-start page to the main page, the D-pad's Down moves the cursor to
// Options and A opens the options page; B goes back to the main page with the cursor on Options,
// and the D-pad's Up and A start the game from Play.
TEST_F(DemoTitleTest, APadOpensTheOptionsPageComesBackAndStartsTheGame) {
  using testing_support::PadPress;
  const int start = kTitleReady, opened = start + 120, back = start + 160;
  const std::vector<PlayerAction> actions{
      PadPress(start - 40, input::kPadFaceA),    PadPress(start, input::kPadFaceA),
      PadPress(start + 40, input::kPadDpadDown), PadPress(start + 50, input::kPadFaceA),
      PadPress(opened, input::kPadFaceB),        PadPress(back, input::kPadDpadUp),
      PadPress(back + 10, input::kPadFaceA)};
  ASSERT_NE(Play(start + 320, actions, DumpsAt({}, {opened, back})), nullptr);
  DumpAt(opened);
  EXPECT_EQ(json_object_get_int(Member(Object("o_input"), "state")), 1) << "the pad in use";
  EXPECT_EQ(json_object_get_int(Member(Title(), "current_page")), 2);
  EXPECT_EQ(Plain(Member(Global("main_menu"), "pages")), "[0,1,2]");
  DumpAt(back);
  EXPECT_EQ(json_object_get_int(Member(Title(), "current_page")), 1);
  EXPECT_EQ(json_object_get_int(Member(Global("menu_pos"), "ypos")), 1) << "back on Options";
  LastDump();
  EXPECT_EQ(Plain(Member(m_root, "rooms_visited")),
            R"(["rm_init","rm_start","rm_logo","rm_title","rm_main_island"])");
}

// The credits button (third on the main page) opens the credits room; going back returns to the
// title, which skips its intro on the way in.
TEST_F(DemoTitleTest, TheCreditsRollAndGoBackToTheTitleWithoutItsIntro) {
  const int start = kTitleReady;
  json_object* root =
      Play(start + 300, {Tap(start, platform::kKeyEnter), Tap(start + 40, platform::kKeyDown),
                         Tap(start + 45, platform::kKeyDown), Tap(start + 50, platform::kKeyEnter),
                         Tap(start + 200, platform::kKeyEscape)});
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(Plain(Member(root, "rooms_visited")),
            R"(["rm_init","rm_start","rm_logo","rm_title","rm_credits","rm_title"])");
  EXPECT_STREQ(json_object_get_string(Member(Title(), "state")), "over");
}

// The credits drawn without a display, at two frames of one run: white headings and grey names in
// the window's middle column, the roll standing higher at the later frame by the distance the
// screen's own scroll gives between the two dumps, scaled from interface pixels to the window.
TEST_F(DemoTitleTest, TheCreditsAreDrawnRollingUpTheMiddleOfTheWindow) {
  const int start = kTitleReady;
  constexpr int kEarly = kTitleReady + 200, kLate = kTitleReady + 320;
  ASSERT_NE(Play(kLate + 1,
                 {Tap(start, platform::kKeyEnter), Tap(start + 40, platform::kKeyDown),
                  Tap(start + 45, platform::kKeyDown), Tap(start + 50, platform::kKeyEnter)},
                 DumpsAt({"-screenshot", m_folder.Path("shot.png")}, {kEarly, kLate})),
            nullptr);
  json_object* early = KeptDumpAt(kEarly);
  json_object* late = KeptDumpAt(kLate);
  ASSERT_NE(early, nullptr);
  ASSERT_NE(late, nullptr);
  ASSERT_STREQ(json_object_get_string(Member(early, "room")), "rm_credits");
  ASSERT_STREQ(json_object_get_string(Member(late, "room")), "rm_credits");
  const double scrolled = Number(state_dump::ObjectOf(early, "o_credits"), "ygui") -
                          Number(state_dump::ObjectOf(late, "o_credits"), "ygui");
  ASSERT_GT(scrolled, 0.0) << "the roll moves up";

  // The topmost row of the roll's white text, and its white and grey pixel counts, in the middle
  // half of the window's width (the guide row stands in the bottom-right corner).
  struct Roll {
    int top = -1, white = 0, grey = 0;
  };
  const auto roll_of = [](const graphics::DecodedImage& p_image) {
    Roll roll;
    for (int y = 0; y < p_image.height; ++y) {
      for (int x = p_image.width / 4; x < p_image.width * 3 / 4; ++x) {
        const uint32_t rgb = Rgb(p_image, (size_t(y) * size_t(p_image.width) + size_t(x)) * 4);
        if (rgb == 0xFFFFFF && roll.top < 0) roll.top = y;
        roll.white += rgb == 0xFFFFFF;
        roll.grey += rgb == 0xAAAAAA;
      }
    }
    return roll;
  };
  const graphics::DecodedImage early_shot = Shot("shot-" + std::to_string(kEarly) + ".png");
  const graphics::DecodedImage late_shot = Shot("shot-" + std::to_string(kLate) + ".png");
  ASSERT_GT(early_shot.width, 0);
  ASSERT_EQ(early_shot.width, late_shot.width);
  const Roll before = roll_of(early_shot), after = roll_of(late_shot);
  EXPECT_GE(before.white, 20) << "a heading";
  EXPECT_GE(after.grey, 20) << "the names under the headings";
  ASSERT_GE(before.top, 0);
  ASSERT_GE(after.top, 0);
  const double window_per_ui = double(early_shot.width) / Number(Member(early, "globals"), "ui_width");
  EXPECT_NEAR(before.top - after.top, scrolled * window_per_ui, 2.0);
}

// The mouse: pointing at Play and clicking it starts the game, the pointer taking the selection
// from the cursor. The button's box comes from a first run's dump, in interface pixels, which the
// window shows at the interface's scale.
TEST_F(DemoTitleTest, AClickOnPlayStartsTheGame) {
  const int start = kTitleReady;
  json_object* root = Play(start + 40, {Tap(start, platform::kKeyEnter)});
  ASSERT_NE(root, nullptr);
  json_object* play = state_dump::ObjectOf(root, "o_button");
  ASSERT_STREQ(json_object_get_string(Member(play, "text")), "play_button");
  const double scale =
      json_object_get_double(Global("view_width")) / json_object_get_double(Global("ui_width"));
  const int x = int((json_object_get_double(Member(play, "xgui")) +
                     json_object_get_double(Member(play, "button_width")) / 2) *
                    scale);
  const int y = int((json_object_get_double(Member(play, "ygui")) +
                     json_object_get_double(Member(play, "button_height")) / 2) *
                    scale);
  root = Play(start + 200, {Tap(start, platform::kKeyEnter), testing_support::MoveMouse(start + 40, x, y),
                            testing_support::Click(start + 50, x, y)});
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(Plain(Member(root, "rooms_visited")),
            R"(["rm_init","rm_start","rm_logo","rm_title","rm_main_island"])");
}

// The start-up logo drawn without a display, in the logo room while it counts its frames: the
// picture in the middle of the window, the room's plain background in its corners.
TEST_F(DemoTitleTest, TheStartUpLogoIsDrawnInTheMiddleOfTheWindow) {
  constexpr int kShown = 80;
  const graphics::DecodedImage image = Screenshot(kShown, {});
  ASSERT_GT(image.width, 0);
  EXPECT_STREQ(json_object_get_string(Member(m_root, "room")), "rm_logo");
  EXPECT_FALSE(json_object_get_boolean(Global("transitioning")));
  const int shown = json_object_get_int(Member(Object("o_logo"), "delay_logo"));
  EXPECT_TRUE(shown > 0 && shown < 90) << shown << ": the logo counts its frames";
  std::set<uint32_t> middle, corners;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const uint32_t rgb = Rgb(image, (size_t(y) * size_t(image.width) + size_t(x)) * 4);
      const bool in_middle = std::abs(x - image.width / 2) < image.width / 6 &&
                             std::abs(y - image.height / 2) < image.height / 6;
      const bool in_corner = (x < image.width / 10 || x >= image.width * 9 / 10) &&
                             (y < image.height / 10 || y >= image.height * 9 / 10);
      if (in_middle) middle.insert(rgb);
      if (in_corner) corners.insert(rgb);
    }
  }
  EXPECT_GE(middle.size(), 4u) << "the logo's colours";
  EXPECT_EQ(corners.size(), 1u) << "the background alone";
}

// The title's main page drawn without a display: the logo, the background's layers and the
// buttons' labels, grey with one white (the selected Play), on their black outlines.
TEST_F(DemoTitleTest, TheTitlesMainPageIsDrawnWithItsLogoAndLabels) {
  const int start = kTitleReady;
  const graphics::DecodedImage image = Screenshot(kMainPageReady, {Tap(start, platform::kKeyEnter)});
  std::set<uint32_t> colours;
  int grey = 0, white = 0;
  for (size_t i = 0; i + 3 < image.pixels.size(); i += 4) {
    const uint32_t rgb = Rgb(image, i);
    colours.insert(rgb);
    grey += rgb == 0xAAAAAA;
    white += rgb == 0xFFFFFF;
  }
  EXPECT_GE(colours.size(), 10u) << "the background's layers, the logo and the labels";
  EXPECT_GE(grey, 100) << "the unselected labels' grey text";
  EXPECT_GE(white, 20) << "the selected label's white text";
}

// The title's logo carries the game's name: in the window's top quarter, nine white letters (as
// many runs of columns holding white as the name has letters) edged in dark purple, beside the
// jellyfish.
TEST_F(DemoTitleTest, TheTitlesLogoShowsTheGamesName) {
  const graphics::DecodedImage image = Screenshot(kTitleReady, {});
  ASSERT_GT(image.width, 0);
  constexpr uint32_t kWhite = 0xFFFFFF, kEdge = 70 | 30 << 8 | 120 << 16;
  int white = 0, edge = 0, letters = 0;
  bool in_letter = false;
  for (int x = 0; x < image.width; ++x) {
    bool column_white = false;
    for (int y = 0; y < image.height / 4; ++y) {
      const uint32_t rgb = Rgb(image, (size_t(y) * size_t(image.width) + size_t(x)) * 4);
      column_white = column_white || rgb == kWhite;
      white += rgb == kWhite;
      edge += rgb == kEdge;
    }
    letters += column_white && !in_letter;
    in_letter = column_white;
  }
  EXPECT_EQ(letters, 9) << "TESSARINE";
  EXPECT_GE(white, 3000) << "the letters' faces";
  EXPECT_GE(edge, 1500) << "their edge";
}

// The logo's burst throws sparkles, four-pointed stars in a warm white, which dwindle and end
// (the station, the store and the skill cards throw the same): a few frames into the burst
// their colour covers the top half of the window in many places, and once they have ended it is
// gone.
TEST_F(DemoTitleTest, TheLogosBurstThrowsSparklesThatEnd) {
  constexpr int kBurst = 272, kEnded = kTitleReady;
  constexpr uint32_t kSparkle = 255 | 250 << 8 | 200 << 16;
  const auto sparkle_pixels = [&](const graphics::DecodedImage& p_image) {
    int count = 0;
    for (size_t i = 0; i + 3 < p_image.pixels.size() / 2; i += 4) count += Rgb(p_image, i) == kSparkle;
    return count;
  };
  EXPECT_GE(sparkle_pixels(Screenshot(kBurst, {})), 1500) << "the burst's sparkles";
  EXPECT_GT(json_object_get_int(Member(Member(m_root, "instances"), "o_vfx")), 0) << "the burst's particles";
  EXPECT_EQ(sparkle_pixels(Screenshot(kEnded, {})), 0) << "ended with their animation";
}

// The background's layers cover the whole window (a 1024 x 768 window showing a 512 x 384 view
// twice over): no quarter of the press-start page shows the room's own background colour
// (0x103060 under the page's 0.2 black overlay) through them.
TEST_F(DemoTitleTest, TheTitlesBackgroundFillsEveryQuarterOfTheWindow) {
  const graphics::DecodedImage image = Screenshot(kTitleReady, {});
  ASSERT_EQ(image.width, 1024);
  ASSERT_EQ(image.height, 768);
  constexpr int kRoomColour[3] = {0x10 * 8 / 10, 0x30 * 8 / 10, 0x60 * 8 / 10};
  int room_coloured[2][2] = {};
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const size_t at = (size_t(y) * size_t(image.width) + size_t(x)) * 4;
      bool near = true;
      for (int c = 0; c < 3; ++c)
        near = near && std::abs(int(image.pixels[at + size_t(c)]) - kRoomColour[c]) <= 4;
      room_coloured[y * 2 / image.height][x * 2 / image.width] += near;
    }
  }
  const int quarter = image.width * image.height / 4;
  for (int row = 0; row < 2; ++row)
    for (int column = 0; column < 2; ++column)
      EXPECT_LT(room_coloured[row][column], quarter / 100) << "quarter " << row << "," << column;
}

// The guide row of the title room: the glyphs and texts of back, enter and select stacked in the
// window's bottom-right corner; the debug switch that hides the guides leaves that corner, and
// everything else, as it is without them. With the keyboard in use the glyphs are its key caps
// (Escape, Enter, an arrow): light faces over a darker lip, never a pad's coloured buttons.
TEST_F(DemoTitleTest, TheGuideRowStandsInTheBottomRightCornerUnlessTheDebugSwitchHidesIt) {
  constexpr int kFrames = 200;
  const graphics::DecodedImage shown = Screenshot(kFrames, {}, {"-room", "rm_title"});
  const graphics::DecodedImage hidden =
      Screenshot(kFrames, {}, {"-room", "rm_title", "-global", "dbg_hide_glyph_ui=1"});
  ASSERT_EQ(shown.pixels.size(), hidden.pixels.size());
  ASSERT_GT(shown.width, 0);
  // The key caps' faces and lips: light and mid greys a little bluer than they are red (the
  // guide tints its glyphs), where text is a plain grey and a pad's buttons are full colours.
  const auto bluish_grey = [](uint32_t p_rgb, uint32_t p_lightest_red, uint32_t p_darkest_red) {
    const uint32_t r = p_rgb & 0xFF, g = p_rgb >> 8 & 0xFF, b = p_rgb >> 16;
    return r >= p_darkest_red && r <= p_lightest_red && g >= r && b >= g && b - r >= 8 && b - r <= 32;
  };
  int in_corner = 0, elsewhere = 0, faces = 0, lips = 0;
  for (int y = 0; y < shown.height; ++y) {
    for (int x = 0; x < shown.width; ++x) {
      const size_t at = (size_t(y) * size_t(shown.width) + size_t(x)) * 4;
      if (Rgb(shown, at) == Rgb(hidden, at)) continue;
      (x >= shown.width * 3 / 4 && y >= shown.height * 2 / 3 ? in_corner : elsewhere) += 1;
      faces += bluish_grey(Rgb(shown, at), 240, 165);
      lips += bluish_grey(Rgb(shown, at), 160, 100);
    }
  }
  EXPECT_GE(in_corner, 2000) << "three glyphs and their texts";
  EXPECT_EQ(elsewhere, 0);
  EXPECT_GE(faces, 1000) << "three key caps' faces";
  EXPECT_GE(lips, 150) << "and their lips";
}

}  // namespace
}  // namespace app
