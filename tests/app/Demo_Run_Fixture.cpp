// The demo's runs: the runner started on the demo's data file with a written input file, its
// dumps and screenshots read back from the test's folder.
#include "tests/app/Demo_Run_Fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "runner/host/Host.h"

namespace app::demo_run {

// A file that can't be opened leaves the text empty, which json-c parses to null, so a missing
// file and a damaged one look alike to the caller.
json_object* LanguageFile(const char* p_file) {
  std::ifstream in(std::filesystem::path(test_paths::kDemoData).parent_path() / "localizations" / p_file);
  std::stringstream text;
  text << in.rdbuf();
  return json_tokener_parse(text.str().c_str());
}

// json-c keeps the returned text inside p_value; the std::string copies it, so the result outlives
// the object.
std::string Plain(json_object* p_value) {
  return json_object_to_json_string_ext(p_value, JSON_C_TO_STRING_PLAIN);
}

DemoRunTest::DemoRunTest() = default;
DemoRunTest::~DemoRunTest() = default;

// Ends by replacing m_root, so pointers taken from an earlier dump dangle after a second run. Its
// checks are EXPECTs because ASSERT can't be used in a function that returns a value; a failed run
// therefore still returns here, and callers test for null.
json_object* DemoRunTest::Play(int p_frames, const std::vector<PlayerAction>& p_actions,
                               const std::vector<std::string>& p_extra) {
  const std::string playback = m_folder.Path("input.rec");
  testing_support::WritePlayerActions(playback, p_frames, p_actions);
  std::vector<std::string> arguments{"-game",
                                     test_paths::kDemoData,
                                     "-frames",
                                     std::to_string(p_frames),
                                     "-virtualclock",
                                     "-playback",
                                     playback,
                                     "-statedump",
                                     m_folder.Path("state.json")};
  arguments.insert(arguments.end(), p_extra.begin(), p_extra.end());
  // The runner's data folder is the test's own, which is how a file from WriteProgress reaches the
  // run.
  std::vector<std::string> environment{"XDG_DATA_HOME=" + m_folder.Root()};
  environment.insert(environment.end(), m_environment.begin(), m_environment.end());
  // Headless unless a screenshot is asked for, which needs a window with pixels.
  const bool drawn = std::find(p_extra.begin(), p_extra.end(), "-screenshot") != p_extra.end();
  if (!drawn)
    arguments.push_back("-headless");
  else
    environment.insert(environment.end(),
                       {"SDL_VIDEODRIVER=offscreen", "GALLIUM_DRIVER=llvmpipe", "RUNNER_WINDOW=sdl"});
  // Must stay the last argument added: the second run drops it with pop_back.
  if (drawn && m_draw_watched) arguments.push_back("-drawwatched");
  testing_support::RunnerRun run =
      testing_support::RunProgram(m_program, arguments, m_folder.Path("output.txt"), environment);
  // Only a watched run is repeated, and just once, with the same input and output paths; the
  // checks below then judge the second run.
  if (drawn && m_draw_watched && run.exit_code == host::kExitInexactDrawing) {
    ++m_inexact_runs;
    std::fprintf(stderr, "The drawn run was not exact; it runs again drawing everything\n");
    arguments.pop_back();
    run = testing_support::RunProgram(m_program, arguments, m_folder.Path("output.txt"), environment);
  }
  EXPECT_EQ(run.exit_code, 0) << run.output;
  // An error printed in the output fails the test even when the runner exits with 0.
  EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;
  if (m_root) json_object_put(m_root);
  m_root = state_dump::Parse(m_folder.Read("state.json"), m_dump_bulk);
  EXPECT_NE(m_root, nullptr) << m_folder.Read("state.json");
  return m_root;
}

void DemoRunTest::TearDown() {
  for (json_object* dump : m_kept) json_object_put(dump);
  if (m_root) json_object_put(m_root);
}

// Call it before Play, as the run loads the file when it starts. The folders are made first so
// that the file has somewhere to go; existing ones are no error.
void DemoRunTest::WriteProgress(const std::string& p_progress) {
  std::filesystem::create_directories(m_folder.Path("Tessarine/save"));
  m_folder.Write("Tessarine/save/Game.json", game_save::FileOf(p_progress));
}

// The ASSERT leaves only this function: after a failure the test goes on with m_root null.
// Pointers into the previous m_root are dead either way.
void DemoRunTest::Reread(const std::string& p_file) {
  if (m_root) json_object_put(m_root);
  m_root = state_dump::Parse(m_folder.Read(p_file), m_dump_bulk);
  ASSERT_NE(m_root, nullptr) << "no dump " << p_file;
}

graphics::DecodedImage DemoRunTest::Screenshot(int p_frames, const std::vector<PlayerAction>& p_actions,
                                               const std::vector<std::string>& p_extra) {
  const std::string shot = m_folder.Path("shot.png");
  // Play looks for this very option in its extras to choose a drawn run over a headless one.
  std::vector<std::string> extra{"-screenshot", shot};
  extra.insert(extra.end(), p_extra.begin(), p_extra.end());
  EXPECT_NE(Play(p_frames, p_actions, extra), nullptr);
  return Shot("shot.png");
}

graphics::DecodedImage DemoRunTest::Shot(const std::string& p_file) {
  return testing_support::DecodeShot(m_folder.Read(p_file));
}

// p_at is a byte offset, not a pixel index: callers multiply by the four bytes of a pixel. Bytes
// 0x28, 0x3C, 0x5A give 0x5A3C28.
uint32_t DemoRunTest::Rgb(const graphics::DecodedImage& p_image, size_t p_at) {
  return uint32_t(p_image.pixels[p_at]) | uint32_t(p_image.pixels[p_at + 1]) << 8 |
         uint32_t(p_image.pixels[p_at + 2]) << 16;
}

std::vector<std::string> DemoRunTest::DumpsAt(std::vector<std::string> p_options,
                                              std::initializer_list<int> p_frames) {
  // Frames 560 and 589 add "-statedumpat 560 -statedumpat 589", the option repeated for each
  // frame.
  for (int frame : p_frames) p_options.insert(p_options.end(), {"-statedumpat", std::to_string(frame)});
  return p_options;
}

// The frame must be one that DumpsAt asked for in the run; frame 560 is read from state-560.json.
void DemoRunTest::DumpAt(int p_frame) {
  Reread("state-" + std::to_string(p_frame) + ".json");
}

void DemoRunTest::LastDump() {
  Reread("state.json");
}

// Leaves m_root alone, so several frames can be compared side by side. The caller must not put the
// result, since TearDown does.
json_object* DemoRunTest::KeptDumpAt(int p_frame) {
  json_object* dump =
      state_dump::Parse(m_folder.Read("state-" + std::to_string(p_frame) + ".json"), m_dump_bulk);
  EXPECT_NE(dump, nullptr) << "frame " << p_frame;
  if (dump) m_kept.push_back(dump);
  return dump;
}

DemoRunTest::Dump DemoRunTest::OwnedDumpAt(int p_frame) {
  Dump dump(state_dump::Parse(m_folder.Read("state-" + std::to_string(p_frame) + ".json"), m_dump_bulk),
            json_object_put);
  EXPECT_NE(dump, nullptr) << "frame " << p_frame;
  return dump;
}

// json-c converts whole numbers too, so integer members can be read this way.
double DemoRunTest::Number(json_object* p_object, const char* p_name) {
  return json_object_get_double(Member(p_object, p_name));
}

// A larger camera_size shows more room and shrinks the scale: a 1280 wide view over a 640 wide
// camera at size 1 doubles distances, so a point 100 right of cam_x lands at 200; at size 2 it
// lands at 100. Points outside the view aren't clamped.
DemoRunTest::WindowPoint DemoRunTest::WindowPointOf(json_object* p_dump, double p_x, double p_y) {
  json_object* globals = Member(p_dump, "globals");
  const double zoom = Number(globals, "camera_size");
  const double scale_x = Number(globals, "view_width") / (Number(globals, "camera_width") * zoom);
  const double scale_y = Number(globals, "view_height") / (Number(globals, "camera_height") * zoom);
  return {int(std::lround((p_x - Number(globals, "cam_x")) * scale_x)),
          int(std::lround((p_y - Number(globals, "cam_y")) * scale_y))};
}

json_object* DemoRunTest::Title() {
  return Object("o_menu");
}

// This and the lookups beside it read whichever dump m_root holds now, so a DumpAt or LastDump
// changes their answers.
json_object* DemoRunTest::Global(const char* p_name) {
  return state_dump::GlobalOf(m_root, p_name);
}

json_object* DemoRunTest::Object(const char* p_name) {
  return state_dump::ObjectOf(m_root, p_name);
}

int64_t DemoRunTest::Count(const char* p_object) {
  return state_dump::CountOf(m_root, p_object);
}

}  // namespace app::demo_run
