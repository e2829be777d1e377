#pragma once
// What the host asks of the runner above it (the form: runner/platform/Service_Slot.h): the
// compiled game's link record, the built-ins and the bytecode's instruction sizes while the game
// data loads, the renderer's window switches (Alt+Enter, the application surface) and its device
// and swap chain for os_get_info. The runner provides it at start-up (app::InstallServices); the
// host owner holds the slot, kept for every cycle of the restart loop.
//
// Threads: main thread only.

#include <cstdint>

#include "runner/platform/Service_Slot.h"

namespace script {
struct CompiledCodeLinkRecord;
}
namespace gal {
class Device;
class SwapChain;
}  // namespace gal

namespace host {

class RunnerServices {
 public:
  virtual ~RunnerServices() = default;

  // --- Loading
  // Fills the compiled game's link record; false, with r_record untouched, when the runner carries
  // no compiled game. Neutral: false.
  virtual bool FillLinkRecord(script::CompiledCodeLinkRecord* r_record) = 0;
  // Registers every group of built-in functions (while the general settings are read). Neutral:
  // none.
  virtual void RegisterAllBuiltins() = 0;
  // The size of the extra data of a bytecode instruction with this argument type, -1 when the type
  // has none defined; old-format bytecode with extra data cannot be renumbered without it and its
  // code chunk is refused. Neutral: -1.
  virtual int32_t InstructionExtraSize(uint32_t p_argument_type) = 0;

  // --- The window (neutral: nothing, off, an empty rectangle)
  // Alt+Enter, when the game options allow switching.
  virtual void ToggleFullscreen() = 0;
  // Whether the room draw copies the application surface to the window itself (the game may draw
  // it its own way, through a shader, when not).
  virtual void ApplicationSurfaceDrawEnable(bool p_on) = 0;
  // application_surface_enable: on or off from the next draw (the size kept while it was on).
  virtual void ApplicationSurfaceEnable(bool p_on) = 0;
  virtual bool ApplicationSurfaceIsEnabled() = 0;
  // Where the application surface is drawn in the window: left, top, right, bottom.
  virtual void ApplicationPosition(double out_rect[4]) = 0;

  // --- os_get_info: the renderer's device and swap chain. Neutral: none made.
  virtual gal::Device* GraphicsDevice() = 0;
  virtual gal::SwapChain* SwapChain() = 0;
};

class NoRunnerServices : public RunnerServices {
 public:
  bool FillLinkRecord(script::CompiledCodeLinkRecord*) override { return false; }
  void RegisterAllBuiltins() override {}
  int32_t InstructionExtraSize(uint32_t) override { return -1; }
  void ToggleFullscreen() override {}
  void ApplicationSurfaceDrawEnable(bool) override {}
  void ApplicationSurfaceEnable(bool) override {}
  bool ApplicationSurfaceIsEnabled() override { return false; }
  void ApplicationPosition(double[4]) override {}
  gal::Device* GraphicsDevice() override { return nullptr; }
  gal::SwapChain* SwapChain() override { return nullptr; }
};

using RunnerServicesSlot = platform::ServiceSlot<RunnerServices, NoRunnerServices>;
// The host owner's slot (there must be an owner), and the runner through it.
[[nodiscard]] RunnerServicesSlot& RunnerServicesService();
[[nodiscard]] inline RunnerServices& Runner() {
  return RunnerServicesService().Get();
}

}  // namespace host
