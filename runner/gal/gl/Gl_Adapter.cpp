// The adapter description of the OpenGL device: the renderer's name from the driver, the PCI ids
// of the first display adapter the kernel lists, and its video memory where the driver or the
// kernel tells it. A software renderer draws on no adapter: its ids and memory stay 0.
#include <epoxy/gl.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runner/gal/gl/Gl_Device.h"

namespace gal::gl {

namespace {

// GL_NVX_gpu_memory_info: the dedicated video memory in kilobytes.
constexpr GLenum kDedicatedVideoMemoryNvx = 0x9047;
constexpr uint64_t kKilobyte = 1024;

// A number the kernel writes as text ("0x10de", "8589934592"); false when the file has none.
bool ReadNumberFile(const std::filesystem::path& p_path, uint64_t* out_value) {
  std::ifstream file(p_path);
  std::string text;
  if (!(file >> text)) return false;
  try {
    size_t used = 0;
    *out_value = std::stoull(text, &used, 0);
    return used == text.size();
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

bool ReadPciDevice(const std::filesystem::path& p_device_dir, AdapterInfo& r_info) {
  uint64_t vendor = 0;
  uint64_t device = 0;
  if (!ReadNumberFile(p_device_dir / "vendor", &vendor) || !ReadNumberFile(p_device_dir / "device", &device))
    return false;
  uint64_t subsystem_vendor = 0;
  uint64_t subsystem_device = 0;
  uint64_t revision = 0;
  uint64_t vram = 0;
  r_info.vendor_id = uint32_t(vendor);
  r_info.device_id = uint32_t(device);
  // The subsystem id as the adapter reports it: the board's device id above its vendor's.
  if (ReadNumberFile(p_device_dir / "subsystem_vendor", &subsystem_vendor) &&
      ReadNumberFile(p_device_dir / "subsystem_device", &subsystem_device))
    r_info.subsystem_id = uint32_t(subsystem_device << 16 | (subsystem_vendor & 0xFFFF));
  if (ReadNumberFile(p_device_dir / "revision", &revision)) r_info.revision = uint32_t(revision);
  if (ReadNumberFile(p_device_dir / "mem_info_vram_total", &vram)) r_info.dedicated_video_memory = vram;
  return true;
}

AdapterInfo ReadAdapterInfo(const GlCapabilities& p_caps, const std::filesystem::path& p_drm_dir) {
  AdapterInfo info;
  info.description = p_caps.renderer;
  if (p_caps.software) return info;
  std::error_code error;
  std::vector<std::filesystem::path> cards;
  for (const auto& entry : std::filesystem::directory_iterator(p_drm_dir, error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("card", 0) == 0 && name.find('-') == std::string::npos) cards.push_back(entry.path());
  }
  std::sort(cards.begin(), cards.end());
  for (const std::filesystem::path& card : cards)
    if (ReadPciDevice(card / "device", info)) break;
  if (info.dedicated_video_memory == 0 && epoxy_has_gl_extension("GL_NVX_gpu_memory_info")) {
    GLint kilobytes = 0;
    glGetIntegerv(kDedicatedVideoMemoryNvx, &kilobytes);
    info.dedicated_video_memory = uint64_t(std::max(kilobytes, 0)) * kKilobyte;
  }
  return info;
}

}  // namespace gal::gl
