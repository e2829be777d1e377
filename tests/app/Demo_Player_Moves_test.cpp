// The player moved by played-back keys in the real runner, headless on the virtual clock: on the
// island a jump rises as high as its launch and gravity give, a short press is cut to a lower hop,
// and the player lands back on the floor with its landing dust. Checked through state dumps
// written along each run.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/Demo_Run_Fixture.h"
#include "tests/app/Game_Save.h"

namespace app {
namespace {

using demo_run::Member;
using testing_support::Hold;

class DemoPlayerMovesTest : public demo_run::DemoRunTest {
 protected:
  void TearDown() override {
    for (json_object* root : m_dumps) json_object_put(root);
    DemoRunTest::TearDown();
  }
  // A save area whose progress holds p_progress.
  void Progress(const std::string& p_progress) {
    std::filesystem::create_directories(m_folder.Path("Tessarine/save"));
    m_folder.Write("Tessarine/save/Game.json", game_save::FileOf(p_progress));
  }
  // The options that write a dump after each of p_frames.
  static std::vector<std::string> DumpsAt(std::vector<std::string> p_options, const std::vector<int>& p_frames) {
    for (int frame : p_frames) p_options.insert(p_options.end(), {"-statedumpat", std::to_string(frame)});
    return p_options;
  }
  // The player's variables in the dump written after frame p_frame.
  json_object* PlayerAt(int p_frame) {
    json_object* root = json_tokener_parse(m_folder.Read("state-" + std::to_string(p_frame) + ".json").c_str());
    EXPECT_NE(root, nullptr) << "frame " << p_frame;
    if (root == nullptr) return nullptr;
    m_dumps.push_back(root);
    return Member(Member(root, "objects"), "o_turtle_player");
  }
  // How many instances of p_object live in the dump p_root (0 when none).
  static double Count(json_object* p_root, const char* p_object) {
    json_object* count = nullptr;
    return json_object_object_get_ex(Member(p_root, "instances"), p_object, &count) ? json_object_get_double(count) : 0;
  }
  static double Number(json_object* p_object, const char* p_name) {
    return json_object_get_double(Member(p_object, p_name));
  }
  static std::string Text(json_object* p_object, const char* p_name) {
    return json_object_get_string(Member(p_object, p_name));
  }
  std::vector<json_object*> m_dumps;
};

// On the island's floor (y 416) with the tutorial over, space pressed on frame 60 launches the
// jump on the next frame at 4 pixels a step up, which gravity slows by 0.2 a step. Held, the rise
// is 4 + 3.8 + ... + 0.2 = 42 pixels, less the part of a pixel still carried at the top, where it
// rests for several frames; let go after one frame, the rise is halved once on the first frame up,
// leaving 4 + 1.9 + 1.7 + ... + 0.1 = 14 pixels. Either way the player lands on the floor again
// as "idle", its jump back, with six or seven puffs of landing dust.
TEST_F(DemoPlayerMovesTest, AJumpRisesAsItsPressIsHeldAndLandsBackOnTheFloor) {
  struct Jump {
    const char* press;
    int held_frames;
    int top_frame;
    double least_rise, most_rise;
    int landed_frame;
  };
  constexpr int kPress = 60;
  constexpr double kFloor = 416;
  Progress(R"({"is_tutorial_finished": true})");
  for (const Jump& jump : {Jump{"held", 40, 82, 41, 42, 104}, Jump{"tapped", 1, 73, 14, 14, 86}}) {
    SCOPED_TRACE(jump.press);
    ASSERT_NE(Play(jump.landed_frame + 1, {Hold(kPress, platform::kKeySpace, jump.held_frames)},
                   DumpsAt({"-seed", "7", "-room", "rm_main_island"}, {kPress, jump.top_frame, jump.landed_frame})),
              nullptr);
    json_object* standing = PlayerAt(kPress);
    json_object* top = PlayerAt(jump.top_frame);
    const double dust_before = Count(m_dumps.back(), "o_vfx");
    json_object* landed = PlayerAt(jump.landed_frame);
    ASSERT_TRUE(standing && top && landed);
    EXPECT_EQ(Number(standing, "y"), kFloor);
    EXPECT_STREQ(Text(top, "state").c_str(), "jump");
    EXPECT_NEAR(Number(top, "yspeed"), 0, 1.0) << "about the top of the rise";
    EXPECT_GE(kFloor - Number(top, "y"), jump.least_rise);
    EXPECT_LE(kFloor - Number(top, "y"), jump.most_rise);
    EXPECT_EQ(Number(landed, "y"), kFloor);
    EXPECT_STREQ(Text(landed, "state").c_str(), "idle");
    EXPECT_TRUE(json_object_get_boolean(Member(landed, "is_on_floor")));
    EXPECT_EQ(Number(landed, "yspeed"), 0);
    EXPECT_EQ(Number(landed, "current_jumps_available"), Number(landed, "jumps_available")) << "the jump back";
    // The island's own effects come and go around the dust (two or three of them).
    EXPECT_GE(Count(m_dumps.back(), "o_vfx") - dust_before, 5) << "the landing dust";
  }
}

}  // namespace
}  // namespace app
