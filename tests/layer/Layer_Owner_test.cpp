// The layer subsystem's owner: what one owner's room drawing changed (the drawing state, its
// services, the forced draw depth) is gone in the next one, which starts at the start values.
#include <gtest/gtest.h>

#include <cstdint>

#include "runner/layer/Layer_Host.h"
#include "runner/world/World_Host.h"

namespace layer {
namespace {

// A frame whose deferred step is never to be called.
class UnusedFrame final : public RenderFrame {
 public:
  void DeferredChanges() override { ADD_FAILURE() << "not drawn"; }
};

TEST(LayerOwner, ANewOwnerStartsWithTheRoomDrawingAtItsStartValues) {
  {
    const CameraSystem first;
    RoomRenderState& state = GetRoomRenderState();
    state.application_surface_enabled = false;
    state.gui_width = 320;
    state.gui_pass = true;
    state.current_layer_id = 4;
    static UnusedFrame frame;
    RenderFrameService().Install(frame);
    GetForcedDrawDepth() = ForcedDrawDepth{.on = true, .depth = 10};
  }
  const CameraSystem second;
  const RoomRenderState& state = GetRoomRenderState();
  EXPECT_TRUE(state.application_surface_enabled);
  EXPECT_EQ(state.gui_width, -1);
  EXPECT_FALSE(state.gui_pass);
  EXPECT_EQ(state.current_layer_id, -1);
  EXPECT_FALSE(RenderFrameService().IsInstalled());
  EXPECT_FALSE(GetForcedDrawDepth().on);
  EXPECT_EQ(TextClipDepth(), 0);
  EXPECT_EQ(CCameraManager::Get().GetActiveCamera(), nullptr);
}

TEST(LayerOwnerDeathTest, TheDrawingStateNeedsAnOwner) {
  EXPECT_DEATH((void)GetRoomRenderState(),
               "the cameras and the room's drawing state is used before its owner is made");
}

}  // namespace
}  // namespace layer
