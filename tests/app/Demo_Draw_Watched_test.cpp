// Drawn runs that rasterise only what their screenshots show (-drawwatched): the screenshots are
// the ones a run drawing everything takes, and a run that says it was not exact is run again.
#include <filesystem>

#include "tests/app/Demo_Run_Fixture.h"

namespace app::demo_run {
namespace {

// A dive's first frames: a screenshot after frame 30 and the last one after frame 60.
constexpr int kWatchedFrames = 60;
constexpr int kEarlierShot = 30;
const std::vector<std::string> kShallows{"-room",         "rm_shallows_01", "-global",
                                         "ocean_biome=0", "-global",        "ocean_depth=0"};

class DemoDrawWatchedTest : public DemoRunTest {
 protected:
  struct Shots {
    graphics::DecodedImage earlier, last;
    std::string output;
  };
  Shots Run() {
    Shots shots;
    shots.last = Screenshot(kWatchedFrames, {}, DumpsAt(kShallows, {kEarlierShot}));
    shots.earlier = Shot("shot-" + std::to_string(kEarlierShot) + ".png");
    shots.output = m_folder.Read("output.txt");
    return shots;
  }
};

TEST_F(DemoDrawWatchedTest, TheScreenshotsAreTheOnesOfARunDrawingEverything) {
  m_draw_watched = false;
  const Shots everything = Run();
  m_draw_watched = true;
  const Shots watched = Run();
  ASSERT_FALSE(everything.last.pixels.empty());
  ASSERT_FALSE(everything.earlier.pixels.empty());
  EXPECT_EQ(watched.last.pixels, everything.last.pixels) << "after frame " << kWatchedFrames;
  EXPECT_EQ(watched.earlier.pixels, everything.earlier.pixels) << "after frame " << kEarlierShot;
  EXPECT_EQ(m_inexact_runs, 0);
  EXPECT_NE(watched.output.find("draws left out"), std::string::npos) << "the run left nothing out:\n"
                                                                      << watched.output;
  EXPECT_EQ(everything.output.find("draws left out"), std::string::npos) << everything.output;
}

// A runner that says its -drawwatched run was not exact: the fixture runs it again without the
// option, and the test gets that run's screenshot.
TEST_F(DemoDrawWatchedTest, ARunThatWasNotExactIsRunAgainDrawingEverything) {
  const std::string calls = m_folder.Path("calls.txt");
  const std::string wrapper = m_folder.Write(
      "inexact_runner.sh",
      "#!/bin/sh\necho \"$*\" >> '" + calls +
          "'\nfor a in \"$@\"; do [ \"$a\" = -drawwatched ] && { echo 'Skipped drawing was read back "
          "at frame 1: this run is not exact' >&2; exit 3; }; done\nexec '" +
          m_program + "' \"$@\"\n");
  std::filesystem::permissions(wrapper, std::filesystem::perms::owner_exec,
                               std::filesystem::perm_options::add);
  m_program = wrapper;
  const graphics::DecodedImage shot = Screenshot(kEarlierShot, {}, kShallows);
  EXPECT_FALSE(shot.pixels.empty());
  EXPECT_EQ(m_inexact_runs, 1);
  const std::string made = m_folder.Read("calls.txt");
  const size_t first_line_end = made.find('\n');
  ASSERT_NE(first_line_end, std::string::npos) << made;
  EXPECT_NE(made.substr(0, first_line_end).find("-drawwatched"), std::string::npos) << made;
  EXPECT_EQ(made.substr(first_line_end + 1).find("-drawwatched"), std::string::npos) << made;
  EXPECT_NE(made.find('\n', first_line_end + 1), std::string::npos) << "a second run:\n" << made;
}

}  // namespace
}  // namespace app::demo_run
