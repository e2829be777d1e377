// The GPU state built-ins: single states with their checks, whole-state push and pop and the
// state map, the scissor rectangle, and their effect on drawn pixels.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "runner/data/Data.h"
#include "runner/data/Ds_Containers.h"
#include "tests/graphics/Graphics_Builtin_Fixture.h"

namespace graphics_test {
namespace {

using graphics::kRenderStateCount;
using graphics::kSamplerStateCount;
using graphics::kTextureStages;

// Checks each state change along two paths: through the script built-ins, and through
// render_states directly, so a built-in's setter and getter cannot agree on a wrong value
// unnoticed. The state tests copy every render and sampler word into this struct, overwrite the
// live states, run the built-in under test and compare copies with the defaulted ==, which covers
// both arrays element by element. The later tests draw rectangles and read pixels back, to show
// that the states also reach the output.
struct StateSnapshot {
  std::array<uint32_t, kRenderStateCount> render{};
  std::array<uint32_t, kTextureStages * kSamplerStateCount> sampler{};
  friend bool operator==(const StateSnapshot&, const StateSnapshot&) = default;
};

class GpuStateTest : public GraphicsBuiltinTest {
 protected:
  void SetUp() override {
    // The base SetUp goes first: it makes the renderer that G() returns and begins the frame.
    GraphicsBuiltinTest::SetUp();
    graphics::Register3DBuiltins();
  }
  StateSnapshot Snapshot() const {
    StateSnapshot snapshot;
    for (int i = 0; i < kRenderStateCount; ++i)
      snapshot.render[size_t(i)] = G().render_states.GetRenderState(i);
    // Samplers are flattened stage by stage, so state s of stage t sits at t * kSamplerStateCount
    // + s.
    for (int stage = 0; stage < kTextureStages; ++stage)
      for (int state = 0; state < kSamplerStateCount; ++state)
        snapshot.sampler[size_t(stage * kSamplerStateCount + state)] =
            G().render_states.GetSamplerState(stage, state);
    return snapshot;
  }
  // Gives every state a value of its own, different for each p_seed.
  void Scramble(uint32_t p_seed) {
    // Starts at 1, so state 0 keeps its value, although Snapshot copies it too.
    for (int i = 1; i < kRenderStateCount; ++i)
      G().render_states.SetRenderState(i, p_seed * 100 + uint32_t(i));
    // Seed 2 gives state 3 of stage 1 the value 2000 + 16 + 3 = 2019. A value restored to the
    // wrong stage or state therefore shows up as a mismatch.
    for (int stage = 0; stage < kTextureStages; ++stage)
      for (int state = 0; state < kSamplerStateCount; ++state)
        G().render_states.SetSamplerState(stage, state, p_seed * 1000 + uint32_t(stage * 16 + state));
  }
};

TEST_F(GpuStateTest, PushAndPopRestoreEveryField) {
  Scramble(1);
  const StateSnapshot pushed = Snapshot();
  Call("gpu_push_state");
  Scramble(2);
  // Without this check the test would also pass if Scramble changed nothing and the pop did
  // nothing.
  ASSERT_FALSE(Snapshot() == pushed);
  Call("gpu_pop_state");
  EXPECT_TRUE(Snapshot() == pushed);
}

TEST_F(GpuStateTest, StateMapsCarryEveryKeyedStateAcrossAllStages) {
  // 2.5, 9.25 and 0.75 are exact as floats but not whole, so a trip through the map that dropped
  // fractions would bring back different state words.
  Call("gpu_set_fog", {Num(1), Num(0x123456), Num(2.5), Num(9.25)});
  Call("gpu_set_tex_mip_bias_ext", {Num(7), Num(0.75)});
  const StateSnapshot saved = Snapshot();
  const RValue map = Call("gpu_get_state");
  // The script value is only the map's index; the container itself is looked up to see that it has
  // entries.
  data::CDS_Map* entries = data::FindDsMapByIndex(int32_t(Real(map)));
  ASSERT_NE(entries, nullptr);
  EXPECT_EQ(entries->FindFirst() != nullptr, true);

  Scramble(3);
  // Set after Scramble, which would overwrite it. The 4 has to outlive gpu_set_state, which shows
  // that the call leaves states without a key alone.
  G().render_states.SetRenderState(graphics::kRsBlendOp, 4);
  Call("gpu_set_state", {map});
  StateSnapshot restored = Snapshot();
  EXPECT_EQ(restored.render[graphics::kRsBlendOp], 4u) << "the blend ops have no key";
  restored.render[graphics::kRsBlendOp] = saved.render[graphics::kRsBlendOp];
  // Render states without a key keep the scrambled values; compare the keyed ones.
  for (int state :
       {1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 17, 18, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35})
    EXPECT_EQ(restored.render[size_t(state)], saved.render[size_t(state)]) << state;
  // No key list here: every sampler state of every stage has to come back from the map.
  EXPECT_EQ(restored.sampler, saved.sampler);

  RValue small = Num(data::CreateDsMapFromPairs(0, nullptr, nullptr, nullptr));
  data::DsMapAddReal(int32_t(Real(small)), "magfilter", 1);
  data::DsMapAddReal(int32_t(Real(small)), "magfilter12", 1);
  data::DsMapAddReal(int32_t(Real(small)), "nonsense", 1);
  // Cleared first, so that the 1 read below can only come from the small map, whose other two keys
  // must not keep magfilter from reaching stage 0.
  G().render_states.SetSamplerState(0, graphics::kSsMagFilter, 0);
  Call("gpu_set_state", {small});
  EXPECT_EQ(G().render_states.GetSamplerState(0, graphics::kSsMagFilter), 1u);
  EXPECT_EQ(Raised([&] { Call("gpu_set_state", {Num(9999)}); }), "gpu_set_state() - ds_map index is invalid");
}

// An integer state given a real past 64 bits, or NaN, truncates as any real does (its low 32 bits
// taken), where a plain cast would have no result.
TEST_F(GpuStateTest, IntegerStatesPastSixtyFourBitsTruncateAsRealsDo) {
  RValue map = Num(data::CreateDsMapFromPairs(0, nullptr, nullptr, nullptr));
  data::DsMapAddReal(int32_t(Real(map)), "magfilter", 1e300);
  // Starts at 7 because the expected result is 0: a call that skipped the entry would leave the 7
  // in place.
  G().render_states.SetSamplerState(0, graphics::kSsMagFilter, 7);
  Call("gpu_set_state", {map});
  EXPECT_EQ(G().render_states.GetSamplerState(0, graphics::kSsMagFilter), 0u) << "INT64_MIN's low 32 bits";
  RValue nan_map = Num(data::CreateDsMapFromPairs(0, nullptr, nullptr, nullptr));
  data::DsMapAddReal(int32_t(Real(nan_map)), "magfilter", std::nan(""));
  G().render_states.SetSamplerState(0, graphics::kSsMagFilter, 7);
  Call("gpu_set_state", {nan_map});
  EXPECT_EQ(G().render_states.GetSamplerState(0, graphics::kSsMagFilter), 0u);
}

TEST_F(GpuStateTest, SettersCheckTheirValuesAndGettersReadBack) {
  // The loop passes set[0] as the setter's one argument; expected is what the getter returns
  // afterwards, and an empty error means that nothing is raised. Values need not read back as
  // given: ztestenable 2 gives 1, and blend mode 4 gives -1.
  const struct {
    std::vector<double> set;  // name index, then arguments
    const char* setter;
    const char* getter;
    double expected;
    const char* error;
  } cases[] = {
      {{2}, "gpu_set_ztestenable", "gpu_get_ztestenable", 1, ""},
      {{0}, "gpu_set_zfunc", "gpu_get_zfunc", 0, ""},
      {{4}, "gpu_set_blendmode", "gpu_get_blendmode", -1, ""},
      {{5}, "gpu_set_blendmode", "gpu_get_blendmode", 1, ""},
      {{3}, "gpu_set_blendmode", "gpu_get_blendmode", 3, ""},
      {{0},
       "gpu_set_stencil_func",
       "gpu_get_stencil_func",
       8,
       "Invalid argument cmp_func - should be one of the cmpfunc_* constants"},
      {{9},
       "gpu_set_stencil_pass",
       "gpu_get_stencil_pass",
       1,
       "Invalid argument stencil_op - should be one of the stencilop_* constants"},
      {{0}, "gpu_set_tex_max_aniso", "gpu_get_tex_max_aniso", 16, ""},
      {{5}, "gpu_set_blendequation", "gpu_get_blendequation", 5, ""},
      {{0}, "gpu_set_tex_repeat", "gpu_get_texrepeat", 0, ""},
      {{1}, "gpu_set_texfilter", "gpu_get_tex_filter", 1, ""},
  };
  // These are the values the table expects after refused sets: stencil func 0 and stencil pass 9
  // raise an error, while anisotropy 0 is ignored without one. Reading 8, 1 and 16 back shows that
  // the old state was kept.
  G().render_states.SetRenderState(graphics::kRsStencilFunc, 8);
  G().render_states.SetRenderState(graphics::kRsStencilPass, 1);
  for (int stage = 0; stage < kTextureStages; ++stage)
    G().render_states.SetSamplerState(stage, graphics::kSsMaxAniso, 16);
  for (const auto& c : cases) {
    EXPECT_EQ(Raised([&] { EXPECT_EQ(Real(Call(c.setter, {Num(c.set[0])})), -1) << c.setter; }), c.error)
        << c.setter;
    EXPECT_EQ(Real(Call(c.getter)), c.expected) << c.setter << " " << c.set[0];
  }
  // For stage 8 the two getters answer differently, -1 for anisotropy and 0 for the filter, and
  // neither raises the error a surplus argument does.
  EXPECT_EQ(Real(Call("gpu_get_tex_max_aniso_ext", {Num(8)})), -1);
  EXPECT_EQ(Real(Call("gpu_get_tex_filter_ext", {Num(8)})), 0);
  EXPECT_EQ(Raised([&] { Call("gpu_get_zfunc", {Num(1)}); }),
            "gpu_get_zfunc() - shouldn't take any arguments");

  Call("gpu_set_colourwriteenable", {Num(1), Num(0), Num(1), Num(0)});
  // Red is bit 0, green bit 1, blue bit 2 and alpha bit 3, so red and blue give 1 + 4 = 5.
  EXPECT_EQ(G().render_states.GetRenderState(graphics::kRsColourWrite), 5u);
  EXPECT_EQ(Contents(Call("gpu_get_colourwriteenable")), (std::vector<double>{1, 0, 1, 0}));
  // The third element is ignored, and the pair 6, 7 serves for alpha as well as colour. Only an
  // array with too few values is refused.
  Call("gpu_set_blendmode_ext", {Numbers({6, 7, 8})});
  EXPECT_EQ(Contents(Call("gpu_get_blendmode_ext_sepalpha")), (std::vector<double>{6, 7, 6, 7}));
  EXPECT_EQ(Raised([&] { Call("gpu_set_blendmode_ext", {Numbers({6})}); }),
            "gpu_set_blendmode_ext() - invalid array (must be 2 values)");
  Call("gpu_set_fog", {Num(1), Num(0xFF), Num(1), Num(2)});
  // Switching fog off changes the enable flag alone: the colour, start and end of the call before
  // stay. The colour 0xFF reads back as 0xFF0000FF, with its top byte filled.
  Call("gpu_set_fog", {Num(0), Num(0), Num(5), Num(6)});
  EXPECT_EQ(Contents(Call("gpu_get_fog")), (std::vector<double>{0, double(0xFF0000FFu), 1, 2}));
}

TEST_F(GpuStateTest, ScissorTakesAWholeStructOrNothing) {
  Call("gpu_set_scissor", {Num(1), Num(2), Num(30), Num(20)});
  const RValue box = Call("gpu_get_scissor");
  ASSERT_TRUE(script::IsKind(box, script::ValueKind::Object));
  EXPECT_EQ(script::RValueToInt32(*box.pObj->FindVariableByName("w")), 30);
  RValue partial;
  script::RValueInitNewStruct(&partial);
  // The 5s differ from the box set above, so a width taken from this struct would read 5 instead
  // of 30.
  partial.pObj->SetMemberInt("x", 5);
  partial.pObj->SetMemberInt("y", 5);
  partial.pObj->SetMemberInt("w", 5);
  Call("gpu_set_scissor", {partial});
  EXPECT_EQ(G().scissor_record.width, 30) << "a struct without h sets nothing";
  script::RValueFree(&partial);

  Call("gpu_set_scissor", {box});
  Call("draw_set_colour", {Num(0x00FF00)});
  // Covers the whole 64 x 32 frame, so only the scissor keeps pixels black. The box spans x 1 to
  // 30 and y 2 to 21: (5, 5) is inside, (0, 0) and (40, 5) are outside.
  Call("draw_rectangle", {Num(0), Num(0), Num(63), Num(31), Num(0)});
  EXPECT_EQ(Pixel(0, 0), 0xFF000000u);
  EXPECT_EQ(Pixel(5, 5), 0xFF00FF00u);
  EXPECT_EQ(Pixel(40, 5), 0xFF000000u);
}

TEST_F(GpuStateTest, BlendModesAndTheColourMaskReachThePixels) {
  Call("draw_clear", {Num(0xFF0000)});
  Call("gpu_set_blendmode", {Num(1)});
  Call("draw_set_colour", {Num(0x0000FF)});
  Call("draw_rectangle", {Num(0), Num(0), Num(9), Num(9), Num(0)});
  // Pixel words hold red lowest: blue 0xFFFF0000 plus red 0xFF0000FF gives 0xFFFF00FF.
  EXPECT_EQ(Pixel(5, 5), 0xFFFF00FFu) << "red added to blue";

  // Back to mode 0, so that the mask alone decides the result. Each rectangle here has columns of
  // its own and lands on the cleared blue.
  Call("gpu_set_blendmode", {Num(0)});
  Call("gpu_set_colourwriteenable", {Num(0), Num(1), Num(0), Num(1)});
  Call("draw_set_colour", {Num(0xFFFFFF)});
  Call("draw_rectangle", {Num(20), Num(0), Num(29), Num(9), Num(0)});
  EXPECT_EQ(Pixel(25, 5), 0xFFFFFF00u) << "only green and alpha written over blue";

  // The mask is opened again, so that a pixel passing the alpha test would show in every channel.
  // Alpha 0.25 is about 64 of 255, below the reference of 128, and the blue stays.
  Call("gpu_set_colourwriteenable", {Num(1), Num(1), Num(1), Num(1)});
  Call("gpu_set_alphatestenable", {Num(1)});
  Call("gpu_set_alphatestref", {Num(128)});
  Call("draw_set_alpha", {Num(0.25)});
  Call("draw_rectangle", {Num(40), Num(0), Num(49), Num(9), Num(0)});
  EXPECT_EQ(Pixel(45, 5), 0xFFFF0000u) << "alpha below the reference is discarded";
}

// A restart resets the render states with draws of the ending game still batched: those are drawn
// with the states they were batched under.
TEST_F(GpuStateTest, ADrawBatchedBeforeTheResetKeepsItsBlend) {
  Call("draw_clear", {Num(kBlue)});
  Call("gpu_set_blendmode", {Num(1)});
  Call("draw_set_colour", {Num(kRed)});
  Call("draw_rectangle", {Num(0), Num(0), Num(9), Num(9), Num(0)});
  // No pixel is read between the draw and this reset. Drawn under the reset states, the opaque red
  // would replace the blue and read 0xFF0000FF.
  G().ResetRenderStates();
  EXPECT_EQ(Pixel(5, 5), 0xFFFF00FFu) << "red added to blue, not written over it";
}

}  // namespace
}  // namespace graphics_test
