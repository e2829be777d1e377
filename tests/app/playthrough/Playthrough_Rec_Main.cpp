// playthrough_rec STEPS PREFIX: writes the input recording of each run that the steps file
// describes into PREFIX-<run>.rec, for -playback, and prints each run's options and the frames of
// its stages. The playthrough test writes the same recordings from the same steps; this tool makes
// them to watch in a window or to play by hand.

#include <cstdio>
#include <exception>
#include <string>

#include "runner/host/Host.h"
#include "runner/input/Input.h"
#include "tests/app/Playthrough_Steps.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: playthrough_rec STEPS PREFIX\n");
    return 2;
  }
  // The input subsystem turns the steps into the recording's frames; it and the host it reports
  // to have owners for as long as the tool writes.
  const host::HostSystem host_owner;
  const input::InputSystem input_owner;
  try {
    const app::testing_support::Playthrough script = app::testing_support::ReadPlaythrough(argv[1]);
    for (const app::testing_support::PlaythroughRun& run : script.runs) {
      const std::string file = std::string(argv[2]) + "-" + run.name + ".rec";
      app::testing_support::WritePlayerActions(file, run.frames, run.actions);
      std::string options;
      for (const std::string& option : run.options) options += " " + option;
      std::printf("%s: %d frames in %s, runner options:%s\n", run.name.c_str(), run.frames, file.c_str(),
                  options.c_str());
      for (const auto& stage : run.stages) std::printf("  %-12s frame %d\n", stage.name.c_str(), stage.frame);
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
