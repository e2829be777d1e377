// The game's preparation sets the texture filter the game starts with from the game's option to
// interpolate colours between pixels, whatever the filter was before.

#include <gtest/gtest.h>

#include "runner/app/App_Startup.h"
#include "runner/graphics/Graphics_Host.h"
#include "runner/host/Host.h"
#include "runner/input/Input.h"
#include "runner/platform/Window_System.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"

namespace app {
namespace {

TEST(GamePrepare, TheTextureFilterFollowsTheGamesInterpolationOption) {
  script::SetMainThread();
  input::IOInit();
  const struct {
    const char* name;
    uint32_t option_flags;
    bool interpolating;
  } cases[] = {{"interpolated", graphics::kOptionInterpolate, true}, {"not interpolated", 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    graphics::GraphicsSystem owner;
    ASSERT_TRUE(host::CreateMainWindow(platform::CreateNullWindow(), 320, 240));
    graphics::Graphics& renderer = graphics::Graphics::Create();
    renderer.Init(host::MainWindow(), 320, 240, c.option_flags);
    renderer.render_states.SetStagePreset(!c.interpolating);  // as the splash may leave it
    Game_Prepare();
    EXPECT_EQ(renderer.IsInterpolating(), c.interpolating);
    EXPECT_EQ(renderer.render_states.GetSamplerState(7, graphics::kSsMinFilter), c.interpolating ? 1u : 0u)
        << "every stage";
    renderer.Shutdown();
    graphics::Graphics::Destroy();
    host::DestroyMainWindow();
  }
}

}  // namespace
}  // namespace app
