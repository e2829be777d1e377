/*
 * Supplies a frame device that draws nothing: its Init reports success, Present returns at once
 * whatever the sync arguments, and other calls inherit defaults.
 */
#include "runner/host/Frame_Device.h"

namespace host {

namespace {

class NullFrameDevice final : public IFrameDevice {
 public:
  bool Init(const FrameDeviceDesc& p_desc) override { return true; }
  void Shutdown() override {}
  void BeginFrame() override {}
  void Present(bool p_wait_for_sync, int32_t p_swap_interval) override {}
};

}  // namespace

std::unique_ptr<IFrameDevice> CreateNullFrameDevice() {
  return std::make_unique<NullFrameDevice>();
}

}  // namespace host
