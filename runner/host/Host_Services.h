#pragma once
// What the host asks of the runner above it (the form: runner/platform/Service_Slot.h): the
// compiled game's link record, the built-ins and the bytecode's instruction sizes while the game
// data loads, the renderer's window switches (Alt+Enter, the application surface) and its device
// and swap chain for os_get_info, the HTTP requests and sprite downloads that extension
// libraries start through their service table, and the instance their init and final functions
// run as. The runner provides it at start-up (app::InstallServices); the
// host owner holds the slot, kept for every cycle of the restart loop.
//
// Threads: main thread only.

#include <cstdint>

#include "runner/platform/Service_Slot.h"

namespace script {
struct CompiledCodeLinkRecord;
class VVObjectBase;
}  // namespace script
namespace gal {
class Device;
class SwapChain;
}  // namespace gal
namespace data {
class HTTP_REQ_CONTEXT;
}

namespace host {

// An extension's HTTP callbacks (the transport's own forms): the process callback stores the
// event's map through its third argument and returns the subtype to run (below 60: none); the
// clean-up callback frees the caller's data.
using ExtensionHttpProcess = int32_t (*)(data::HTTP_REQ_CONTEXT* p_record, void* p_user_data,
                                         int32_t* out_map);
using ExtensionHttpCleanup = void (*)(data::HTTP_REQ_CONTEXT* p_record);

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

  // --- Extension libraries' HTTP requests (neutral: none started, -1). Each starts the request on
  // its own thread with the runner's connect time-out unless one is given (above 0): the request's
  // id, or -1 when none was started (the callbacks are then never called).
  virtual int32_t ExtensionHttpGet(const char* p_url, ExtensionHttpProcess p_process,
                                   ExtensionHttpCleanup p_cleanup, void* p_user_data) = 0;
  virtual int32_t ExtensionHttpPost(const char* p_url, const char* p_text, ExtensionHttpProcess p_process,
                                    ExtensionHttpCleanup p_cleanup, void* p_user_data) = 0;
  // A text body (measured to its end) with the method and header lines.
  virtual int32_t ExtensionHttpRequest(const char* p_url, const char* p_method, const char* p_headers,
                                       const char* p_body, ExtensionHttpProcess p_process,
                                       ExtensionHttpCleanup p_cleanup, void* p_user_data,
                                       int32_t p_timeout_ms) = 0;

  // --- Sprites an extension downloads: a new empty sprite and the record its request carries as
  // user data (neutral: no sprite, -1 and none), the reply that fills the sprite and posts the
  // "Image Loaded" event (neutral: no event), and the record's release.
  virtual void* ExtensionPrepareSpriteDownload(int32_t* out_sprite, int32_t p_x_origin, int32_t p_y_origin,
                                               int32_t p_frames, int32_t p_flags) = 0;
  virtual int32_t ExtensionSpriteDownloadReply(data::HTTP_REQ_CONTEXT* p_record, void* p_user_data,
                                               int32_t* out_map) = 0;
  virtual void ExtensionSpriteDownloadFree(data::HTTP_REQ_CONTEXT* p_record) = 0;

  // --- The temporary instance that a package file's init function (p_initialise) or final
  // function runs as, self and other: made before the function, ended by ExtensionFileSelfEnd
  // after it. Neutral: none.
  virtual script::VVObjectBase* ExtensionFileSelfBegin(bool p_initialise) = 0;
  virtual void ExtensionFileSelfEnd(script::VVObjectBase* p_self) = 0;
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
  int32_t ExtensionHttpGet(const char*, ExtensionHttpProcess, ExtensionHttpCleanup, void*) override {
    return -1;
  }
  int32_t ExtensionHttpPost(const char*, const char*, ExtensionHttpProcess, ExtensionHttpCleanup,
                            void*) override {
    return -1;
  }
  int32_t ExtensionHttpRequest(const char*, const char*, const char*, const char*, ExtensionHttpProcess,
                               ExtensionHttpCleanup, void*, int32_t) override {
    return -1;
  }
  void* ExtensionPrepareSpriteDownload(int32_t* out_sprite, int32_t, int32_t, int32_t, int32_t) override {
    if (out_sprite) *out_sprite = -1;
    return nullptr;
  }
  int32_t ExtensionSpriteDownloadReply(data::HTTP_REQ_CONTEXT*, void*, int32_t* out_map) override {
    if (out_map) *out_map = -1;
    return 0;
  }
  void ExtensionSpriteDownloadFree(data::HTTP_REQ_CONTEXT*) override {}
  script::VVObjectBase* ExtensionFileSelfBegin(bool) override { return nullptr; }
  void ExtensionFileSelfEnd(script::VVObjectBase*) override {}
};

using RunnerServicesSlot = platform::ServiceSlot<RunnerServices, NoRunnerServices>;
// The host owner's slot (there must be an owner), and the runner through it.
[[nodiscard]] RunnerServicesSlot& RunnerServicesService();
[[nodiscard]] inline RunnerServices& Runner() {
  return RunnerServicesService().Get();
}

}  // namespace host
