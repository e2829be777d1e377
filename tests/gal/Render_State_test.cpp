// The render-state manager on its own: dirty tracking, applying, the state stack, presets; and
// the device-value maps of the state layer.
#include <gtest/gtest.h>

#include <vector>

#include "runner/graphics/Device_State.h"
#include "runner/graphics/Graphics.h"
#include "tests/host/Log_Capture.h"

namespace {

using namespace graphics;
using host::testing_support::LogCapture;

// One record serves both kinds of state, and the field-wise equality lets a test compare a whole
// sequence of calls at once.
struct Applied {
  int stage;  // -1 for a render state
  int index;
  uint32_t value;
  friend bool operator==(const Applied&, const Applied&) = default;
};

// Stands in for the device side: it keeps what the manager sends, in order of arrival. Render and
// sampler states share one list, so their order relative to each other can be checked too.
class RecordingSink final : public RenderStateSink {
 public:
  void ApplyRenderState(int p_index, uint32_t p_value) override { applied.push_back({-1, p_index, p_value}); }
  void ApplySamplerState(int p_stage, int p_state, uint32_t p_value) override {
    applied.push_back({p_stage, p_state, p_value});
  }
  void FlushBatch() override { ++flushes; }
  void SetTextureStage(int p_stage, GPUTexture* p_texture) override { bound.push_back({p_stage, p_texture}); }

  std::vector<Applied> applied;
  int flushes = 0;
  std::vector<std::pair<int, GPUTexture*>> bound;
};

class RenderStateTest : public ::testing::Test {
 protected:
  // Each test starts with the defaults already applied and nothing dirty; the records of that
  // first apply are dropped so that they don't count in the test.
  RenderStateTest() {
    manager.SetDefaults();
    manager.ApplyAll();
    sink.applied.clear();
  }
  // Declared before the manager, which takes a reference to it on construction and is destroyed
  // first.
  RecordingSink sink;
  RenderStateManager manager{sink};
};

TEST_F(RenderStateTest, DefaultsSendEveryValueOnce) {
  // The values are the same as those already applied, yet setting defaults marks them all for
  // sending again.
  manager.SetDefaults();
  EXPECT_TRUE(manager.AnyDirty());
  manager.ApplyDirty();
  // 38 render states plus 8 stages of 10 sampler states: 38 + 80 = 118.
  EXPECT_EQ(sink.applied.size(), 118u);
  EXPECT_FALSE(manager.AnyDirty());
  EXPECT_EQ(manager.GetRenderState(kRsSrcBlend), 5u);
  EXPECT_EQ(manager.GetRenderState(kRsStencilReadMask), 0xFFFFFFFFu);
  EXPECT_EQ(manager.GetSamplerState(7, kSsMaxLod), FloatBits(16.0f));
  // Stage 8 and render state 38 are each one past the last; reading them gives 0.
  EXPECT_EQ(manager.GetSamplerState(8, 0), 0u);
  EXPECT_EQ(manager.GetRenderState(38), 0u);
}

// Every render and sampler state, across both words of the sampler mask: a change and its undo
// before the next apply leave nothing to send.
TEST_F(RenderStateTest, ChangeAndUndoLeaveNothingDirty) {
  for (int index = 0; index < kRenderStateCount; ++index) {
    const uint32_t old = manager.GetRenderState(index);
    // The stencil read mask starts at 0xFFFFFFFF, so adding 1 wraps it to 0, which is still a
    // change.
    manager.SetRenderState(index, old + 1);
    EXPECT_TRUE(manager.AnyDirty()) << index;
    manager.SetRenderState(index, old);
    EXPECT_FALSE(manager.AnyDirty()) << index;
  }
  for (int stage = 0; stage < kTextureStages; ++stage) {
    for (int state = 0; state < kSamplerStateCount; ++state) {
      const uint32_t old = manager.GetSamplerState(stage, state);
      manager.SetSamplerState(stage, state, old + 7);
      EXPECT_TRUE(manager.AnyDirty()) << stage << "/" << state;
      manager.SetSamplerState(stage, state, old);
      EXPECT_FALSE(manager.AnyDirty()) << stage << "/" << state;
    }
  }
  manager.ApplyDirty();
  EXPECT_TRUE(sink.applied.empty());
  // A sampler state's bit is stage * 10 + state, so these two are the last bit of the first 64-bit
  // word and the first bit of the second.
  manager.SetSamplerState(6, 3, 0);  // bit 63
  manager.SetSamplerState(6, 4, 0);  // bit 64
  manager.SetRenderState(kRsCullMode, 2);
  manager.ApplyDirty();
  // The render state was set last but is sent first: render states go before sampler states, and
  // those in ascending bit order.
  EXPECT_EQ(sink.applied, (std::vector<Applied>{{-1, kRsCullMode, 2}, {6, 3, 0}, {6, 4, 0}}));
}

TEST_F(RenderStateTest, StackKeepsThirtyOneLevels) {
  LogCapture log;
  // Each push saves its own level number, so the value read back later tells which slot it came
  // from. The 32nd push finds the stack full: it logs and saves nothing.
  for (uint32_t level = 1; level <= 32; ++level) {
    manager.SetRenderState(kRsAlphaRef, level);
    manager.PushState();
  }
  EXPECT_EQ(manager.StackDepth(), 31);
  EXPECT_EQ(log.CountOf("GPU state stack has run out of space\n"), 1u);
  // The current value was 32; the pop brings back 31 from the top slot and leaves 30 levels, and
  // peeking reads the new top without popping it.
  manager.PopState(false);
  EXPECT_EQ(manager.GetRenderState(kRsAlphaRef), 31u);
  EXPECT_EQ(manager.PeekPrevState(kRsAlphaRef), 30u);
}

TEST_F(RenderStateTest, PoppingAnEmptyStackReappliesTheFirstSlot) {
  LogCapture log;
  EXPECT_EQ(manager.PeekPrevState(kRsAlphaRef), 0u);
  EXPECT_EQ(log.CountOf("RenderStateManager::PeekPrevState() - state stack is empty so nothing to read\n"),
            1u);
  manager.SetRenderState(kRsAlphaRef, 9);
  manager.PushState();
  manager.SetRenderState(kRsAlphaRef, 10);
  manager.PopState(false);
  EXPECT_EQ(manager.GetRenderState(kRsAlphaRef), 9u);
  manager.SetRenderState(kRsAlphaRef, 11);
  // The stack is already empty here. The pop logs and keeps the depth at 0, but slot 0 still holds
  // the 9 saved earlier, and that replaces the 11.
  manager.PopState(false);
  EXPECT_EQ(log.CountOf("Attempting to drop below bottom of GPU state stack\n"), 1u);
  EXPECT_EQ(manager.StackDepth(), 0);
  EXPECT_EQ(manager.GetRenderState(kRsAlphaRef), 9u);
}

TEST_F(RenderStateTest, ForgottenTextureIsNotRestoredByAPop) {
  // Made-up addresses are enough, as the textures are only stored and compared here, never read.
  auto* kept = reinterpret_cast<GPUTexture*>(0x1000);
  auto* freed = reinterpret_cast<GPUTexture*>(0x2000);
  manager.SetStageTexture(0, kept);
  manager.SetStageTexture(1, freed);
  manager.PushState();
  manager.ForgetTexture(freed);
  manager.PopState(true);
  EXPECT_EQ(sink.flushes, 1);
  // One bind for each of the eight stages, all from the pop: SetStageTexture itself sends nothing
  // to the sink. The forgotten texture's stage is bound to null rather than skipped.
  ASSERT_EQ(sink.bound.size(), 8u);
  EXPECT_EQ(sink.bound[0], std::make_pair(0, kept));
  EXPECT_EQ(sink.bound[1], std::make_pair(1, static_cast<GPUTexture*>(nullptr)));
}

// A pop at depth 0 re-applies slot 0, which a push and its pop leave filled: a texture freed
// after them must not come back from there.
TEST_F(RenderStateTest, ForgottenTextureIsNotRestoredByAPopBelowTheBottom) {
  LogCapture log;
  auto* freed = reinterpret_cast<GPUTexture*>(0x2000);
  manager.SetStageTexture(2, freed);
  manager.PushState();
  // Popping with false binds no textures, so the eight binds counted below come from the second
  // pop alone.
  manager.PopState(false);
  manager.ForgetTexture(freed);
  manager.PopState(true);
  EXPECT_EQ(log.CountOf("Attempting to drop below bottom of GPU state stack\n"), 1u);
  ASSERT_EQ(sink.bound.size(), 8u);
  EXPECT_EQ(sink.bound[2], std::make_pair(2, static_cast<GPUTexture*>(nullptr)));
}

TEST_F(RenderStateTest, PresetsSetFactorsFiltersAndLighting) {
  const struct {
    int mode;
    // Mode 9 has no preset of its own and gets the factors of mode 0. The alpha factors are
    // expected to follow the colour ones in every mode.
    uint32_t source, destination;
  } modes[] = {{0, 5, 6}, {1, 5, 2}, {2, 5, 4}, {3, 1, 4}, {9, 5, 6}};
  for (const auto& m : modes) {
    manager.SetBlendMode(m.mode);
    EXPECT_EQ(manager.GetRenderState(kRsSrcBlend), m.source) << m.mode;
    EXPECT_EQ(manager.GetRenderState(kRsDestBlend), m.destination) << m.mode;
    EXPECT_EQ(manager.GetRenderState(kRsSrcBlendAlpha), m.source) << m.mode;
    EXPECT_EQ(manager.GetRenderState(kRsDestBlendAlpha), m.destination) << m.mode;
  }
  manager.SetStagePreset(false);
  EXPECT_EQ(manager.GetSamplerState(5, kSsMagFilter), 0u);
  EXPECT_EQ(manager.GetSamplerState(5, kSsMinFilter), 0u);
  manager.SetLighting(true);
  EXPECT_EQ(manager.GetRenderState(kRsLighting), 1u);
}

// The alpha map turns colour factors into their alpha counterparts: 3 is SrcColor in MapBlend but
// SrcAlpha in MapBlendAlpha. Blend operation 1 is the reversed subtraction and 2 the plain one, an
// order easily swapped by mistake.
TEST(DeviceStateMaps, EngineValuesBecomeDeviceValues) {
  EXPECT_EQ(MapBlendAlpha(3), gal::Blend::SrcAlpha);
  EXPECT_EQ(MapBlendAlpha(4), gal::Blend::InvSrcAlpha);
  EXPECT_EQ(MapBlendAlpha(10), gal::Blend::InvDestAlpha);
  EXPECT_EQ(MapBlend(3), gal::Blend::SrcColor);
  EXPECT_EQ(MapBlend(12), gal::Blend::Zero);
  EXPECT_EQ(MapBlend(15), gal::Blend::InvBlendFactor);
  EXPECT_EQ(MapBlendOp(1), gal::BlendOp::RevSubtract);
  EXPECT_EQ(MapBlendOp(2), gal::BlendOp::Subtract);
  EXPECT_EQ(MapBlendOp(0), gal::BlendOp::Add);
  EXPECT_EQ(MapCompare(4), gal::Comparison::LessEqual);
  EXPECT_EQ(MapCompare(0), gal::Comparison::Always);
  EXPECT_EQ(MapStencilOp(3), gal::StencilOp::Replace);
  EXPECT_EQ(MapStencilOp(1), gal::StencilOp::Keep);
  EXPECT_EQ(MapStencilOp(9), gal::StencilOp::Keep);
}

}  // namespace
