// A lost device is rebuilt at the next present; textures come back from their CPU copies on
// their next use, and only the first failure of the lost device is reported.
#include "runner/graphics/Graphics_Host.h"
#include "tests/gal/Gal_Fixture.h"
#include "tests/host/Log_Capture.h"

namespace {

using gal_test::Renderer;
using namespace graphics;

// Queues the whole texture over the 16 by 16 pixels at the origin, corners given as x, y pairs;
// white at all four corners leaves the texels' colours unchanged.
void DrawTexture(Renderer& r, GPUTexture* p_texture) {
  const float corners[8] = {0, 0, 16, 0, 16, 16, 0, 16};
  const uint32_t white[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
  r.graphics->AddTexturedQuad(p_texture, corners, 0, 0, 1, 1, white);
}

TEST(DeviceLoss, PresentOnALostDeviceRebuildsEverything) {
  for (const char* backend : {"sdl", "null"}) {
    SCOPED_TRACE(backend);
    host::testing_support::LogCapture log;
    Renderer r(backend);
    ASSERT_TRUE(r.Ready());
    // Four different colours, so a restored copy with swapped or missing texels fails the
    // comparison below.
    const uint32_t texels[4] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFFFFFFFF};
    TextureInfo info;
    GPUTexture* texture =
        r.graphics->textures.CreateTextureFromPixels(texels, sizeof(texels), 2, 2, &info, 6);
    r.graphics->render_states.SetStagePreset(false);
    ASSERT_TRUE(r.graphics->BeginFrame());
    DrawTexture(r, texture);
    ASSERT_TRUE(r.graphics->PresentFrame(true));
    // Taken after a good frame, so the later check for generation + 1 proves exactly one rebuild.
    const int32_t generation = r.graphics->DeviceGeneration();

    // The loss comes between frames: BeginFrame and the draw must still get through on the lost
    // device, since the rebuild waits for the present.
    r.graphics->Device()->SimulateDeviceRemoved(gal::kDeviceHung);
    ASSERT_TRUE(r.graphics->BeginFrame());
    DrawTexture(r, texture);
    ASSERT_TRUE(r.graphics->PresentFrame(true));  // the present fails and the device is rebuilt
    EXPECT_EQ(r.graphics->DeviceGeneration(), generation + 1);
    EXPECT_FALSE(r.graphics->DeviceLost());
    EXPECT_EQ(r.graphics->Device()->GetDeviceRemovedReason(), gal::kOk);
    // An upper bound only: no report at all passes too, a repeated one does not.
    EXPECT_LE(log.CountOf("Device lost - reason: 0x887a0006"), 1u);

    ASSERT_TRUE(r.graphics->BeginFrame());
    r.graphics->targets.Clear(0xFF000000, 1.0f, 0, kClearColour);
    DrawTexture(r, texture);
    const std::vector<uint8_t> read = r.graphics->ReadTextureRect(texture, 0, 0, 2, 2);
    ASSERT_EQ(read.size(), sizeof(texels));
    EXPECT_EQ(std::memcmp(read.data(), texels, sizeof(texels)), 0);
    // With point sampling each texel of the 2 by 2 texture covers 8 by 8 pixels, so (2, 2) shows
    // texels[0] and (13, 13) shows texels[3]. The null backend is held to the texture readback
    // alone.
    if (std::string_view(backend) == "sdl") {
      EXPECT_EQ(r.Pixel(2, 2), 0xFF0000FFu);
      EXPECT_EQ(r.Pixel(13, 13), 0xFFFFFFFFu);
    }
    EXPECT_TRUE(r.graphics->PresentFrame(true));
  }
}

// Once lost, failures are reported once; a removal whose reason is the removal itself goes to the
// debug console only.
TEST(DeviceLoss, ResultCheckReportsOnceAndThenStaysQuiet) {
  host::testing_support::LogCapture log;
  Renderer r("null");
  ASSERT_TRUE(r.Ready());
  // The report keeps the path only from its last slash, so /somewhere is absent from the expected
  // text.
  r.graphics->CheckResult(gal::kInvalidArg, "GR_D3D_Device->CreateTexture2D", "/somewhere/Gpu_Texture.cpp",
                          12);
  EXPECT_EQ(
      log.CountOf(
          "Win32 function failed: HRESULT: 0x80070057\n\nCall: GR_D3D_Device->CreateTexture2D at line 12 "
          "in file /Gpu_Texture.cpp"),
      1u);
  r.graphics->Device()->SimulateDeviceRemoved(gal::kDeviceRemoved);
  r.graphics->CheckResult(gal::kDeviceRemoved, "call", "file", 1);
  EXPECT_EQ(log.CountOf("\nDevice lost - reason: 0x887a0005\n"), 1u);
  EXPECT_TRUE(r.graphics->DeviceLost());
  r.graphics->CheckResult(gal::kDeviceRemoved, "call", "file", 2);
  r.graphics->CheckResult(gal::kInvalidArg, "call", "file", 3);
  // One from the invalid argument before the loss, one from the first failure after it; the next
  // two calls add nothing, even with a different error code.
  EXPECT_EQ(log.CountOf("Win32 function failed"), 2u);
  r.graphics->CheckResult(gal::kOk, "call", "file", 4);
}

}  // namespace
