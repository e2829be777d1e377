#pragma once
// A stand-in for the runner that input asks about its window, views, clock and generator: each
// answer a test gives replaces the neutral one, and the stand-in is input's runner while it lives
// (there must be an input owner).

#include <cstdint>
#include <functional>

#include "runner/input/Input.h"

namespace testing_support {

class InputRunnerStandIn final : public input::NoInputRunner {
 public:
  InputRunnerStandIn() { input::InputRunnerService().Install(*this); }
  ~InputRunnerStandIn() override { input::InputRunnerService().Remove(); }
  InputRunnerStandIn(const InputRunnerStandIn&) = delete;
  InputRunnerStandIn& operator=(const InputRunnerStandIn&) = delete;

  void ClientSize(int32_t* out_width, int32_t* out_height) override {
    client_size ? client_size(out_width, out_height) : NoInputRunner::ClientSize(out_width, out_height);
  }
  bool WindowHasFocus() override { return focus ? focus() : NoInputRunner::WindowHasFocus(); }
  void WindowToGui(float p_x, float p_y, float* out_x, float* out_y) override {
    to_gui ? to_gui(p_x, p_y, out_x, out_y) : NoInputRunner::WindowToGui(p_x, p_y, out_x, out_y);
  }
  void WindowToRoom(int32_t p_view, float p_x, float p_y, float* out_x, float* out_y) override {
    to_room ? to_room(p_view, p_x, p_y, out_x, out_y)
            : NoInputRunner::WindowToRoom(p_view, p_x, p_y, out_x, out_y);
  }
  int64_t NowMicroseconds() override { return now ? now() : NoInputRunner::NowMicroseconds(); }
  void RandomState(uint32_t* out_seed, uint32_t* out_index, uint32_t* out_words) override {
    random_state ? random_state(out_seed, out_index, out_words)
                 : NoInputRunner::RandomState(out_seed, out_index, out_words);
  }
  void SetRandomState(uint32_t p_seed, uint32_t p_index, const uint32_t* p_words) override {
    if (set_random_state) set_random_state(p_seed, p_index, p_words);
  }

  std::function<void(int32_t*, int32_t*)> client_size;
  std::function<bool()> focus;
  std::function<void(float, float, float*, float*)> to_gui;
  std::function<void(int32_t, float, float, float*, float*)> to_room;
  std::function<int64_t()> now;
  std::function<void(uint32_t*, uint32_t*, uint32_t*)> random_state;
  std::function<void(uint32_t, uint32_t, const uint32_t*)> set_random_state;
};

}  // namespace testing_support
