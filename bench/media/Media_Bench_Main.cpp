// runner_media_bench: the media benchmarks' runner side, one mode a run (bench/media/versus_peers
// sets each line beside its peer's):
//   runner_media_bench vector FRAMES [SHOT]   the vector sprite's frames ("vector runner ...")
//   runner_media_bench vector-shot FILE       the vector sprites' showcase as a PNG file
//   runner_media_bench gif-frames FILE COUNT  the GIF frames as RGBA bytes, for the peer
//   runner_media_bench gif COUNT FILE [QUALITY]  the frames encoded into FILE ("gif runner ...")
//   runner_media_bench gif-psnr FILE COUNT    the PSNR of another GIF of the frames
//   runner_media_bench gif-study COUNT        the network's palettes under two mappings
//   runner_media_bench clip FILE SECONDS      the Theora clip, for both players
//   runner_media_bench video FILE [SHOT]      the clip played ("video runner ...")
//   runner_media_bench short                  every mode, small, in a scratch folder
// Each runs inside a scratch home with the owners the runner holds for its whole run; the exit
// status is 0 only when the mode printed its figure.
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/Scratch_Home.h"
#include "bench/media/Media_Bench.h"
#include "runner/data/Data.h"
#include "runner/graphics/Graphics.h"
#include "runner/input/Input.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"

namespace media_bench {

namespace {

double ClockSeconds(clockid_t p_clock) {
  timespec now{};
  clock_gettime(p_clock, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

}  // namespace

double ProcessSeconds() {
  return ClockSeconds(CLOCK_PROCESS_CPUTIME_ID);
}
double ThreadSeconds() {
  return ClockSeconds(CLOCK_THREAD_CPUTIME_ID);
}

bool WriteShot(graphics::Graphics& r_graphics, const std::string& p_path, int32_t p_width, int32_t p_height) {
  uint32_t format = 0;
  const std::vector<uint8_t> bytes = r_graphics.GrabScreenRect(0, 0, p_width, p_height, &format);
  std::string error = "no frame to read";
  if (!bytes.empty() && graphics::WriteOpaquePngFile(p_path.c_str(), bytes, p_width, p_height, &error))
    return true;
  std::fprintf(stderr, "the screenshot %s was not written: %s\n", p_path.c_str(), error.c_str());
  return false;
}

}  // namespace media_bench

namespace {

constexpr int32_t kShortFrames = 3;
constexpr int32_t kShortGifFrames = 4;
constexpr int32_t kShortSeconds = 1;

int Usage() {
  std::fputs(
      "usage: runner_media_bench vector FRAMES [SHOT] | vector-shot FILE | gif-frames FILE COUNT |\n"
      "       gif COUNT FILE [QUALITY] | gif-psnr FILE COUNT | gif-study COUNT | clip FILE SECONDS |\n"
      "       video FILE [SHOT] | short\n",
      stderr);
  return 2;
}

bool Short(const std::string& p_folder) {
  using namespace media_bench;
  const std::string gif = p_folder + "/short.gif", clip = p_folder + "/short.ogv";
  return RunVector(kShortFrames, p_folder + "/vector.png") && RunVectorShowcase(p_folder + "/showcase.png") &&
         WriteGifFrames(p_folder + "/frames.rgba", kShortGifFrames) && RunGif(kShortGifFrames, gif) &&
         PrintGifPsnr(gif, kShortGifFrames) && StudyGif(kShortGifFrames) && WriteClip(clip, kShortSeconds) &&
         RunVideo(clip, p_folder + "/video.png");
}

int Run(const std::vector<std::string>& p_args, const std::string& p_scratch) {
  using namespace media_bench;
  const size_t count = p_args.size();
  const std::string mode = count > 0 ? p_args[0] : "";
  const std::string none;
  bool done = false;
  if (mode == "vector" && (count == 2 || count == 3))
    done = RunVector(std::atoi(p_args[1].c_str()), count == 3 ? p_args[2] : none);
  else if (mode == "vector-shot" && count == 2)
    done = RunVectorShowcase(p_args[1]);
  else if (mode == "gif-frames" && count == 3)
    done = WriteGifFrames(p_args[1], std::atoi(p_args[2].c_str()));
  else if (mode == "gif" && (count == 3 || count == 4))
    done = RunGif(std::atoi(p_args[1].c_str()), p_args[2],
                  count == 4 ? std::atoi(p_args[3].c_str()) : kGifDefaultQuality);
  else if (mode == "gif-psnr" && count == 3)
    done = PrintGifPsnr(p_args[1], std::atoi(p_args[2].c_str()));
  else if (mode == "gif-study" && count == 2)
    done = StudyGif(std::atoi(p_args[1].c_str()));
  else if (mode == "clip" && count == 3)
    done = WriteClip(p_args[1], std::atoi(p_args[2].c_str()));
  else if (mode == "video" && (count == 2 || count == 3))
    done = RunVideo(p_args[1], count == 3 ? p_args[2] : none);
  else if (mode == "short" && count == 1)
    done = Short(p_scratch);
  else
    return Usage();
  return done ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  platform::ConsoleOwner console_owner;  // first and last
  bench::ScratchHome home;
  script::ScriptSystem script_owner;
  data::DataSystem data_owner;
  input::InputSystem input_owner;
  return Run(std::vector<std::string>(argv + 1, argv + argc), home.Path());
}
