// Each room transition in the real runner between two rooms, watched in one run per effect through
// state dumps at its start, at the room change, in its opening and after its end, and through a
// screenshot of its opening cover over the new room: the start-up's cut to the logo and the logo's
// fade to the title in the demo as it is, and the circle, the closing circle and the square
// through a runner whose logo hands over to the title with a chosen effect (tests/app/transition/).
// A run draws its frames only when it is asked for a screenshot.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/app/Demo_Run_Fixture.h"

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
      json_object* dump = json_tokener_parse(m_folder.Read("state-" + std::to_string(stage.frame) + ".json").c_str());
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
      json_object* effect = nullptr;
      const bool alive = json_object_object_get_ex(Member(dump, "objects"), p_course.effect, &effect);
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
      brightest = std::max({brightest, int(p_image.pixels[at]), int(p_image.pixels[at + 1]), int(p_image.pixels[at + 2])});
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
  const Course cut{"o_transition_none",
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
  EXPECT_GT(LitShare(image, course.opening.clear_x, course.opening.clear_y, 24), 0.9) << "the title shows through";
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

}  // namespace
}  // namespace app::demo_run
