// Each room transition in the real runner between two rooms, watched in one run per effect through
// state dumps at its start, at the room change, in its opening and after its end, and through a
// screenshot of its opening cover over the new room: the start-up's cut to the logo and the logo's
// fade to the title in the demo as it is, and the circle, the closing circle and the square
// through a runner whose logo hands over to the title with a chosen effect (tests/app/transition/).
// Every effect, the submarine's two among them, is also run from the island, where a continued
// game past its first prestige stands, to another room that shows something, and its pictures at
// its start, middle and end are checked: where the cover lies and how much of the screen it takes.
// A run draws its frames only when it is asked for a screenshot.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/app/Demo_Run_Fixture.h"
#include "tests/app/Game_Save.h"

namespace app::demo_run {
namespace {

// What the dump after one frame shows of a transition: the room, whether the effect's instance
// lives, and (while it does) its phase and the range its cover is in.
struct Stage {
  int frame;
  const char* room;
  bool running;
  bool closing = false;
  double progress_min = 0;
  double progress_max = 0;
};

// A screenshot of an opening over the title: the frame after which it is taken, and where (in the
// window's fractions) the title already shows through while the top corners are still covered.
struct Opening {
  int frame = 0;  // 0: no screenshot, and the run draws nothing
  double clear_x = 0, clear_y = 0;
};

// One effect's course between two rooms.
struct Course {
  const char* effect;
  std::vector<Stage> stages;
  Opening opening = {};
};

class DemoTransitionsTest : public DemoRunTest {
 protected:
  void TearDown() override {
    for (auto& [frame, dump] : m_dumps) json_object_put(dump);
    DemoRunTest::TearDown();
  }
  // The runner that hands over from the logo to the title with p_effect.
  void HandOverWith(const char* p_effect) {
    m_program = test_paths::kTransitionGame;
    m_environment = {std::string("TRANSITION_EFFECT=") + p_effect};
  }
  // One run to the last stage's or shot's frame, dumping the state after every stage's frame; with
  // p_shots, drawn, and a screenshot taken after each of their frames too (shot-N.png).
  void Watch(const std::vector<Stage>& p_stages, const std::vector<int>& p_shots = {}) {
    std::vector<int> frames;
    for (const Stage& stage : p_stages) frames.push_back(stage.frame);
    frames.insert(frames.end(), p_shots.begin(), p_shots.end());
    std::sort(frames.begin(), frames.end());
    frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
    std::vector<std::string> extra;
    for (int frame : frames) extra.insert(extra.end(), {"-statedumpat", std::to_string(frame)});
    if (!p_shots.empty()) extra.insert(extra.end(), {"-screenshot", m_folder.Path("shot.png")});
    ASSERT_FALSE(frames.empty());
    ASSERT_NE(Play(frames.back() + 1, {}, extra), nullptr);
    for (const Stage& stage : p_stages) {
      json_object* dump = state_dump::Parse(m_folder.Read("state-" + std::to_string(stage.frame) + ".json"));
      ASSERT_NE(dump, nullptr) << "no dump after frame " << stage.frame;
      m_dumps[stage.frame] = dump;
    }
  }
  // The screenshot taken after frame p_frame of the run.
  graphics::DecodedImage ShotAfter(int p_frame) { return Shot("shot-" + std::to_string(p_frame) + ".png"); }
  // Each stage of p_course as its dump shows it.
  void ExpectCourse(const Course& p_course) {
    for (const Stage& stage : p_course.stages) {
      SCOPED_TRACE(std::string(p_course.effect) + " after frame " + std::to_string(stage.frame));
      json_object* dump = m_dumps.at(stage.frame);
      EXPECT_STREQ(json_object_get_string(Member(dump, "room")), stage.room);
      json_object* globals = Member(dump, "globals");
      EXPECT_EQ(json_object_get_boolean(Member(globals, "transitioning")), stage.running);
      json_object* effect = state_dump::FirstOf(dump, p_course.effect);
      const bool alive = effect != nullptr;
      EXPECT_EQ(alive, stage.running);
      if (!alive || !stage.running) continue;
      EXPECT_EQ(json_object_get_boolean(Member(effect, "transition")), stage.closing);
      const double progress = json_object_get_double(Member(effect, "progress"));
      EXPECT_GE(progress, stage.progress_min);
      EXPECT_LE(progress, stage.progress_max);
    }
  }

  // The share of pixels in the box of p_side around (p_x, p_y), in the window's fractions, that
  // are not black.
  static double LitShare(const graphics::DecodedImage& p_image, double p_x, double p_y, int32_t p_side) {
    const int32_t cx = int32_t(p_x * (p_image.width - 1)), cy = int32_t(p_y * (p_image.height - 1));
    int32_t lit = 0, all = 0;
    for (int32_t y = std::max(0, cy - p_side / 2); y < std::min(p_image.height, cy + p_side / 2); ++y)
      for (int32_t x = std::max(0, cx - p_side / 2); x < std::min(p_image.width, cx + p_side / 2); ++x) {
        ++all;
        lit += Rgb(p_image, (size_t(y) * size_t(p_image.width) + size_t(x)) * 4) != 0;
      }
    return all == 0 ? 0 : double(lit) / all;
  }
  // The brightest channel of any pixel.
  static int Brightest(const graphics::DecodedImage& p_image) {
    int brightest = 0;
    for (size_t at = 0; at + 3 < p_image.pixels.size(); at += 4)
      brightest = std::max(
          {brightest, int(p_image.pixels[at]), int(p_image.pixels[at + 1]), int(p_image.pixels[at + 2])});
    return brightest;
  }

  std::map<int, json_object*> m_dumps;
};

// The controller's start: the cut from the start room to the logo changes room in its first End
// Step and ends in its second; the logo, after its wait, fades to the title at 0.025 a step: 40
// steps closing over the logo, the change at full cover, 40 steps opening over the title. Half-way
// through the opening the title shows through a cover of alpha one half: nothing is as bright as
// the finished title's brightest, nor black all over.
TEST_F(DemoTransitionsTest, TheStartUpCutsToTheLogoAndTheLogoFadesToTheTitleDimmingItEvenly) {
  constexpr int kHalfway = 166, kAfter = 200;
  const Course cut{
      "o_transition_none",
      {{1, "rm_start", true, true, 0, 0}, {2, "rm_logo", true, false, 1, 1}, {3, "rm_logo", false}}};
  const Course fade{"o_transition_fade",
                    {{100, "rm_logo", false},
                     {110, "rm_logo", true, true, 0.05, 0.3},
                     {148, "rm_title", true, false, 0.9, 0.99},
                     {kHalfway, "rm_title", true, false, 0.4, 0.6},
                     {190, "rm_title", false}}};
  std::vector<Stage> stages = cut.stages;
  stages.insert(stages.end(), fade.stages.begin(), fade.stages.end());
  Watch(stages, {kHalfway, kAfter});
  ExpectCourse(cut);
  ExpectCourse(fade);
  EXPECT_EQ(Plain(Member(m_root, "rooms_visited")), R"(["rm_init","rm_start","rm_logo","rm_title"])");

  const graphics::DecodedImage after = ShotAfter(kAfter);
  const int full = Brightest(after);
  ASSERT_GT(full, 200) << "the title has bright pixels to dim";
  const graphics::DecodedImage halfway = ShotAfter(kHalfway);
  EXPECT_LE(Brightest(halfway), full * 0.6);
  EXPECT_GE(Brightest(halfway), full * 0.4);
  EXPECT_GT(LitShare(halfway, 0.5, 0.5, 200), 0.5) << "the dimmed title, not a black screen";
}

// The effects the demo's rooms never start, each handed over from the logo to the title: the
// circle closes, holds black for 30 steps in the title and opens, its hole showing the middle while
// the corners stay black; the closing circle waits 90 frames at full cover (its player window, here
// with no player, shrinking after) before the change; the square closes in 32 steps, holds 10 and
// opens in 32, its tiles emptying from the bottom row's middle while they still cover the top
// corners.
class DemoTransitionEffectTest : public DemoTransitionsTest, public ::testing::WithParamInterface<Course> {};

TEST_P(DemoTransitionEffectTest, ClosesChangesAtFullCoverOpensFromWhereItsCoverStartedAndEnds) {
  const Course& course = GetParam();
  HandOverWith(course.effect);
  std::vector<int> shots;
  if (course.opening.frame != 0) shots.push_back(course.opening.frame);
  Watch(course.stages, shots);
  ExpectCourse(course);
  EXPECT_EQ(Plain(Member(m_root, "rooms_visited")), R"(["rm_init","rm_start","rm_logo","rm_title"])");
  if (shots.empty()) return;
  const graphics::DecodedImage image = ShotAfter(course.opening.frame);
  ASSERT_GT(image.height, 0);
  EXPECT_GT(LitShare(image, course.opening.clear_x, course.opening.clear_y, 24), 0.9)
      << "the title shows through";
  EXPECT_EQ(LitShare(image, 0.02, 0.02, 16), 0) << "the top left corner is covered";
  EXPECT_EQ(LitShare(image, 0.98, 0.02, 16), 0) << "the top right corner is covered";
}

// One suite per effect, so that each runs as a test entry of its own.
INSTANTIATE_TEST_SUITE_P(Circle, DemoTransitionEffectTest,
                         ::testing::Values(Course{"o_transition_circle",
                                                  {{44, "rm_logo", false},
                                                   {52, "rm_logo", true, true, 0.05, 0.5},
                                                   {80, "rm_title", true, false, 1, 1},
                                                   {112, "rm_title", true, false, 0.3, 0.8},
                                                   {130, "rm_title", false}},
                                                  {112, 0.5, 0.5}}));
INSTANTIATE_TEST_SUITE_P(ClosingCircle, DemoTransitionEffectTest,
                         ::testing::Values(Course{"o_transition_circle_end",
                                                  {{40, "rm_logo", false},
                                                   {70, "rm_logo", true, true, 0.3, 0.99},
                                                   {160, "rm_logo", true, true, 1, 1},
                                                   {210, "rm_title", true, false, 1, 1},
                                                   {250, "rm_title", true, false, 0.3, 0.8},
                                                   {270, "rm_title", false}}}));
INSTANTIATE_TEST_SUITE_P(Square, DemoTransitionEffectTest,
                         ::testing::Values(Course{"o_transition_square",
                                                  {{44, "rm_logo", false},
                                                   {50, "rm_logo", true, true, 0.05, 0.3},
                                                   {80, "rm_title", true, false, 1, 1},
                                                   {104, "rm_title", true, false, 0.3, 0.7},
                                                   {125, "rm_title", false}},
                                                  {104, 0.5, 0.95}}));

// A place in a picture that the cover must or must not hide: a box of 24 window pixels at the
// window's fractions (x, y), or, with an object named, at where that object's first instance stands
// in the view (its position less the camera's corner, over the interface's size).
struct Probe {
  double x = 0, y = 0;
  bool covered = false;
  const char* near = nullptr;
};

// One picture of an effect: the stage its dump shows, the range of the share of the window that is
// dark (no channel above kDark), and its probes.
struct Picture {
  Stage stage;
  double dark_min, dark_max;
  std::vector<Probe> probes;
};

// One effect run from the island: its pictures at its start, in its middle and near its end. An
// effect that covers makes its middle picture darker than the other two; the cut covers nothing.
struct Scene {
  const char* effect;
  bool covers;
  std::vector<Picture> pictures;  // start, middle, end
};

class DemoTransitionSceneTest : public DemoTransitionsTest, public ::testing::WithParamInterface<Scene> {
 protected:
  static constexpr int kDark = 8;
  // The share of the pixels in the box of p_side around (p_x, p_y), in the window's fractions (the
  // whole window for a side of 0), whose brightest channel is at most kDark; and their mean
  // brightness.
  struct Tally {
    double dark = 0, brightness = 0;
  };
  static Tally Measure(const graphics::DecodedImage& p_image, double p_x, double p_y, int32_t p_side) {
    int32_t left = 0, top = 0, right = p_image.width, bottom = p_image.height;
    if (p_side > 0) {
      const int32_t cx = int32_t(p_x * (p_image.width - 1)), cy = int32_t(p_y * (p_image.height - 1));
      left = std::max(0, cx - p_side / 2), top = std::max(0, cy - p_side / 2);
      right = std::min(p_image.width, cx + p_side / 2), bottom = std::min(p_image.height, cy + p_side / 2);
    }
    double dark = 0, brightness = 0, all = 0;
    for (int32_t y = top; y < bottom; ++y)
      for (int32_t x = left; x < right; ++x) {
        const uint8_t* pixel = &p_image.pixels[(size_t(y) * size_t(p_image.width) + size_t(x)) * 4];
        const int brightest = std::max({int(pixel[0]), int(pixel[1]), int(pixel[2])});
        dark += brightest <= kDark;
        brightness += (pixel[0] + pixel[1] + pixel[2]) / 3.0;
        ++all;
      }
    return all == 0 ? Tally{} : Tally{dark / all, brightness / all};
  }
  // Where p_probe lies in the window, by the dump after its picture's frame.
  std::pair<double, double> PlaceOf(const Probe& p_probe, json_object* p_dump) {
    if (p_probe.near == nullptr) return {p_probe.x, p_probe.y};
    json_object* thing = state_dump::ObjectOf(p_dump, p_probe.near);
    json_object* globals = Member(p_dump, "globals");
    const auto number = [](json_object* p_in, const char* p_name) {
      return json_object_get_double(Member(p_in, p_name));
    };
    return {(number(thing, "x") - number(globals, "cam_x")) / number(globals, "ui_width"),
            (number(thing, "y") - number(globals, "cam_y")) / number(globals, "ui_height")};
  }
};

TEST_P(DemoTransitionSceneTest, DrawsItsCoverAtItsStartMiddleAndEndBetweenTwoRooms) {
  const Scene& scene = GetParam();
  HandOverWith(scene.effect);
  m_environment.push_back("TRANSITION_FROM_ISLAND=1");
  std::filesystem::create_directories(m_folder.Path("Tessarine/save"));
  m_folder.Write(
      "Tessarine/save/Game.json",
      game_save::FileOf(R"({"is_tutorial_finished": true, "skills_saved": {"o_skill_submarine": 1}})"));
  Course course{scene.effect, {}};
  std::vector<int> shots;
  for (const Picture& picture : scene.pictures) {
    course.stages.push_back(picture.stage);
    shots.push_back(picture.stage.frame);
  }
  Watch(course.stages, shots);
  ExpectCourse(course);
  std::vector<Tally> wholes;
  for (const Picture& picture : scene.pictures) {
    SCOPED_TRACE(std::string(scene.effect) + " pictured after frame " + std::to_string(picture.stage.frame));
    const graphics::DecodedImage image = ShotAfter(picture.stage.frame);
    ASSERT_GT(image.height, 0);
    wholes.push_back(Measure(image, 0, 0, 0));
    EXPECT_GE(wholes.back().dark, picture.dark_min);
    EXPECT_LE(wholes.back().dark, picture.dark_max);
    for (const Probe& probe : picture.probes) {
      const auto [x, y] = PlaceOf(probe, m_dumps.at(picture.stage.frame));
      const double dark = Measure(image, x, y, 24).dark;
      if (probe.covered)
        EXPECT_GE(dark, 0.95) << "covered at " << x << ", " << y;
      else
        EXPECT_LE(dark, 0.05) << "showing at " << x << ", " << y;
    }
  }
  ASSERT_EQ(wholes.size(), 3u);
  if (scene.covers) {
    EXPECT_LT(wholes[1].brightness, wholes[0].brightness) << "the cover darkens the screen";
    EXPECT_LT(wholes[1].brightness, wholes[2].brightness) << "and lifts again";
  } else {
    EXPECT_NE(wholes[0].brightness, wholes[2].brightness) << "another room shows";
  }
}

// The places the probes look at: the window's middle and its four corners.
constexpr Probe kMiddle{0.5, 0.5, false}, kMiddleCovered{0.5, 0.5, true};
constexpr Probe kTopLeft{0.02, 0.02, false}, kTopLeftCovered{0.02, 0.02, true};
constexpr Probe kTopRight{0.98, 0.02, false}, kTopRightCovered{0.98, 0.02, true};
constexpr Probe kBottomLeft{0.02, 0.98, false};
constexpr Probe kBottomRightCovered{0.98, 0.98, true};

// From the island to the title: the cut shows the title at once; the fade dims the island evenly
// to black and the title back from it; the circle's disc grows from the middle and its hole opens
// from the middle; the closing circle keeps a window round the player while it covers; the
// square's tiles fill from the bottom row's middle and empty from there. The travel effect, from
// the island to the first dive as the hub submarine sets off, closes round the submarine at the
// island's left and opens round the dive's; the leave effect, from that dive back to the island
// by its leave button, closes with a disc from the middle, holds the island's figures on black and
// opens a hole from the middle. That hole opens once the hub submarine has come 30% of its way
// home, a way that is the interface's width less the boat's: a wider boat opens it sooner.
INSTANTIATE_TEST_SUITE_P(
    FromTheIsland, DemoTransitionSceneTest,
    ::testing::Values(
        Scene{"o_transition_none",
              false,
              {{{77, "rm_main_island", true, true, 0, 0}, 0, 0.01, {kMiddle, kTopLeft}},
               {{78, "rm_title", true, false, 1, 1}, 0, 0.01, {kMiddle, kTopLeft}},
               {{79, "rm_title", false}, 0, 0.01, {kMiddle, kTopLeft}}}},
        Scene{"o_transition_fade",
              true,
              {{{96, "rm_main_island", true, true, 0.4, 0.6}, 0, 0.01, {kMiddle, kTopLeft}},
               {{118, "rm_title", true, false, 0.95, 1}, 0.99, 1, {kMiddleCovered}},
               {{140, "rm_title", true, false, 0.3, 0.6}, 0, 0.01, {kMiddle, kTopLeft}}}},
        Scene{
            "o_transition_circle",
            true,
            {{{88, "rm_main_island", true, true, 0.3, 0.6}, 0.02, 0.3, {kMiddleCovered, kTopLeft, kTopRight}},
             {{120, "rm_title", true, false, 1, 1}, 0.99, 1, {kMiddleCovered}},
             {{144, "rm_title", true, false, 0.4, 0.65},
              0.03,
              0.5,
              {kMiddle, kTopLeftCovered, kTopRightCovered}}}},
        Scene{"o_transition_circle_end",
              true,
              {{{102, "rm_main_island", true, true, 0.6, 0.9},
                0.3,
                0.85,
                {{0, 0, false, "o_turtle_player"}, {0.5, 0.15, true}, kTopLeft, kTopRight}},
               {{150, "rm_main_island", true, true, 1, 1},
                0.85,
                0.99,
                {{0, 0, false, "o_turtle_player"}, kTopLeftCovered}},
               {{282, "rm_title", true, false, 0.4, 0.7},
                0.03,
                0.5,
                {kMiddle, kTopLeftCovered, kTopRightCovered}}}},
        Scene{"o_transition_square",
              true,
              {{{100, "rm_main_island", true, true, 0.6, 0.8},
                0.05,
                0.6,
                {{0.5, 0.98, true}, kTopLeft, kTopRight}},
               {{114, "rm_title", true, false, 1, 1}, 0.99, 1, {kMiddleCovered}},
               {{136, "rm_title", true, false, 0.35, 0.65},
                0.05,
                0.7,
                {{0.5, 0.98, false}, kTopLeftCovered, kTopRightCovered}}}},
        Scene{"o_transition_submarine_travel",
              true,
              {{{128, "rm_main_island", true, true, 0.4, 0.6},
                0.05,
                0.6,
                {{0, 0, false, "o_submarine_travel"}, kTopLeft, kTopRightCovered, kBottomRightCovered}},
               {{150, "rm_main_island", true, true, 1, 1}, 0.9, 1, {kTopLeftCovered, kBottomRightCovered}},
               {{220, "rm_shallows_01", true, false, 0.4, 0.65},
                0.03,
                0.5,
                {{0, 0, false, "o_submarine_leave"}, kBottomLeft, kTopRightCovered}}}},
        Scene{"o_transition_submarine_leave",
              true,
              {{{284, "rm_shallows_01", true, true, 0.3, 0.55},
                0.02,
                0.3,
                {kMiddleCovered, kTopLeft, kTopRight}},
               {{320, "rm_main_island", true, false, 1, 1}, 0.85, 1, {kTopLeftCovered, kBottomRightCovered}},
               {{346, "rm_main_island", true, false, 0.45, 0.7},
                0.03,
                0.5,
                {kMiddle, kTopLeftCovered, kBottomRightCovered}}}}),
    [](const ::testing::TestParamInfo<Scene>& p_info) {
      std::string name = std::string(p_info.param.effect).substr(std::string("o_transition_").size());
      name.erase(std::remove(name.begin(), name.end(), '_'), name.end());
      return name;
    });

}  // namespace
}  // namespace app::demo_run
