#pragma once
// The playthrough's script read from its steps file: runs of the runner on one save area, one
// after another, each with its own recording; one step a line, '#' starts a comment.
//
//   run NAME [OPTION...]      a new run, with these runner options; its frames count from 0
//   tap FRAME KEY             KEY down on FRAME, up on the next
//   hold FRAME KEY FRAMES     KEY held down for FRAMES frames
//   move FRAME X Y            the mouse moved to the window position (X, Y)
//   click FRAME X Y [FRAMES]  the left button clicked there (held down for FRAMES frames)
//   stage NAME FRAME          a stage of the road, checked in the state dumped after FRAME
//   end FRAME [NAME]          the run's length; NAME: a stage checked in the state dumped as the
//                             run ends, beside the saved progress it leaves
//
// FRAME is a frame number, or +N: N frames after the previous step's frame. KEY is a letter or
// digit, or one of Enter, Escape, Space, Tab, Left, Right, Up, Down, Shift. A line that reads as
// none of these is an error naming the line, so that a mistyped step never plays silently.

#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "runner/platform/Platform.h"
#include "tests/app/Input_Script.h"

namespace app::testing_support {

struct PlaythroughStage {
  std::string name;
  int frame = 0;
};

struct PlaythroughRun {
  std::string name;
  std::vector<std::string> options;
  std::vector<PlayerAction> actions;
  std::vector<PlaythroughStage> stages;
  int frames = 0;
  std::string end_stage;
};

struct Playthrough {
  std::vector<PlaythroughRun> runs;
};

inline int PlaythroughKey(const std::string& p_name) {
  static const std::map<std::string, int> kNamed{
      {"Enter", platform::kKeyEnter}, {"Escape", platform::kKeyEscape}, {"Space", platform::kKeySpace},
      {"Tab", platform::kKeyTab},     {"Left", platform::kKeyLeft},     {"Right", platform::kKeyRight},
      {"Up", platform::kKeyUp},       {"Down", platform::kKeyDown},     {"Shift", platform::kKeyShift}};
  if (auto found = kNamed.find(p_name); found != kNamed.end()) return found->second;
  if (p_name.size() == 1 && p_name[0] >= 'A' && p_name[0] <= 'Z') return platform::kKeyA + (p_name[0] - 'A');
  if (p_name.size() == 1 && p_name[0] >= '0' && p_name[0] <= '9') return p_name[0];
  throw std::runtime_error("unknown key " + p_name);
}

// The script in p_path; throws std::runtime_error naming the line it cannot read.
inline Playthrough ReadPlaythrough(const std::string& p_path) {
  std::ifstream file(p_path);
  if (!file) throw std::runtime_error("cannot read " + p_path);
  Playthrough script;
  int previous = 0;
  std::string line;
  for (int number = 1; std::getline(file, line); ++number) {
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    std::string verb;
    if (!(words >> verb)) continue;
    const auto frame = [&] {
      std::string text;
      words >> text;
      const bool relative = !text.empty() && text[0] == '+';
      const int value = std::stoi(relative ? text.substr(1) : text);
      previous = relative ? previous + value : value;
      return previous;
    };
    const auto number_word = [&] {
      std::string text;
      words >> text;
      return std::stoi(text);
    };
    try {
      if (verb == "run") {
        script.runs.emplace_back();
        words >> script.runs.back().name;
        for (std::string option; words >> option;) script.runs.back().options.push_back(option);
        previous = 0;
        continue;
      }
      if (script.runs.empty()) throw std::runtime_error("a step before the first run");
      PlaythroughRun& run = script.runs.back();
      std::string key;
      if (verb == "tap") {
        const int at = frame();
        words >> key;
        run.actions.push_back(Tap(at, PlaythroughKey(key)));
      } else if (verb == "hold") {
        const int at = frame();
        words >> key;
        run.actions.push_back(Hold(at, PlaythroughKey(key), number_word()));
      } else if (verb == "move" || verb == "click") {
        const int at = frame();
        const int x = number_word();
        const int y = number_word();
        std::string held_text;
        const int held = words >> held_text ? std::stoi(held_text) : 1;
        run.actions.push_back(verb == "move" ? MoveMouse(at, x, y) : Click(at, x, y, held));
      } else if (verb == "stage") {
        std::string name;
        words >> name;
        run.stages.push_back({name, frame()});
      } else if (verb == "end") {
        run.frames = frame();
        words >> run.end_stage;
      } else {
        throw std::runtime_error("unknown step " + verb);
      }
    } catch (const std::exception& error) {
      throw std::runtime_error(p_path + ":" + std::to_string(number) + ": " + error.what());
    }
  }
  return script;
}

}  // namespace app::testing_support
