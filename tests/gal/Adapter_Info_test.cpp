// The OpenGL device's adapter description: the PCI ids and video memory of the first display
// adapter the kernel lists (connector folders and adapters without ids skipped), nothing of them
// for a software renderer.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "runner/gal/gl/Gl_Device.h"
#include "tests/support/Temp_Folder.h"

namespace {

using gal::AdapterInfo;
using testing_support::TempFolder;

// Lays out one adapter as the reader expects it: a folder named after the card, with a "device"
// folder inside that holds one small text file per value.
void WriteDevice(const TempFolder& p_folder, const std::string& p_card,
                 std::initializer_list<std::pair<const char*, const char*>> p_files) {
  std::filesystem::create_directories(p_folder.Path(p_card + "/device"));
  for (const auto& [name, text] : p_files) p_folder.Write(p_card + "/device/" + name, text);
}

// Of the four folders only card1 and card2 are adapters with both ids, and card1 must win, so the
// values expected below are all its own.
TEST(AdapterInfo, TheFirstListedAdapterWithIdsDescribesAHardwareRenderer) {
  TempFolder drm;
  WriteDevice(drm, "card0", {{"vendor", "0x8086\n"}});  // no device id: not an adapter we can name
  WriteDevice(drm, "card0-HDMI-A-1", {{"vendor", "0x1111\n"}, {"device", "0x2222\n"}});  // a connector
  WriteDevice(drm, "card1",
              {{"vendor", "0x10de\n"},
               {"device", "0x2484\n"},
               {"subsystem_vendor", "0x1458\n"},
               {"subsystem_device", "0x4036\n"},
               {"revision", "0xa1\n"},
               {"mem_info_vram_total", "8589934592\n"}});
  // A second complete adapter, which would show up in the ids if the last match were taken instead
  // of the first.
  WriteDevice(drm, "card2", {{"vendor", "0x1002\n"}, {"device", "0x73bf\n"}});
  gal::gl::GlCapabilities caps;
  caps.renderer = "a hardware renderer";
  const AdapterInfo info = gal::gl::ReadAdapterInfo(caps, drm.Root());
  EXPECT_EQ(info.description, "a hardware renderer");
  EXPECT_EQ(info.vendor_id, 0x10deu);
  EXPECT_EQ(info.device_id, 0x2484u);
  // The device half 0x4036 fills the upper 16 bits and the vendor half 0x1458 the lower ones.
  EXPECT_EQ(info.subsystem_id, 0x40361458u) << "board id above its vendor's";
  EXPECT_EQ(info.revision, 0xa1u);
  // 8 GiB, which does not fit in 32 bits, so a narrower field or parse would fail here.
  EXPECT_EQ(info.dedicated_video_memory, 8589934592u);

  // The folders are unchanged, so the zeros below come from the software flag and not from missing
  // files.
  caps.software = true;
  caps.renderer = "llvmpipe (LLVM 15.0.6, 256 bits)";
  const AdapterInfo software = gal::gl::ReadAdapterInfo(caps, drm.Root());
  EXPECT_EQ(software.description, caps.renderer);
  EXPECT_EQ(software.vendor_id, 0u);
  EXPECT_EQ(software.device_id, 0u);
  EXPECT_EQ(software.dedicated_video_memory, 0u);
}

TEST(AdapterInfo, AFolderWithoutReadableIdsLeavesTheDescriptionUntouched) {
  struct Case {
    const char* name;
    const char* vendor;
    const char* device;  // null: no file
  } cases[] = {
      {"no device file", "0x10de", nullptr}, {"not a number", "0x10de", "0xZZ"}, {"empty", "", "0x2484"}};
  for (const Case& c : cases) {
    TempFolder folder;
    // A null device writes no file at all, while the empty vendor string of the last case still
    // makes a file, with nothing in it.
    if (c.device != nullptr) folder.Write("device", c.device);
    folder.Write("vendor", c.vendor);
    AdapterInfo info;
    // A marker that is neither the default nor an id from the cases. In the first two cases the
    // vendor file is valid, so a 7 that survives shows the vendor is not stored when the device id
    // fails.
    info.vendor_id = 7;
    EXPECT_FALSE(gal::gl::ReadPciDevice(folder.Root(), info)) << c.name;
    EXPECT_EQ(info.vendor_id, 7u) << c.name;
    EXPECT_EQ(info.device_id, 0u) << c.name;
  }
}

}  // namespace
