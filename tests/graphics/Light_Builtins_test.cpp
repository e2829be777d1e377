// The light built-ins: what the getters read back, their index and count errors, the device copy
// the lit built-in shader reads, and a lit quad under a point light at three distances.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/graphics/Graphics_Builtin_Fixture.h"

namespace graphics_test {
namespace {

class LightTest : public GraphicsBuiltinTest {
 protected:
  void SetUp() override {
    GraphicsBuiltinTest::SetUp();
    graphics::Register3DBuiltins();
  }
  // A white 2 x 2 quad centred on (p_x, p_y) at z 0, facing the 2D camera (normal -z). The lit
  // shader lights vertices, so a small quad shows the light at its centre.
  void DrawLitQuad(double p_x, double p_y) {
    Call("vertex_format_begin");
    Call("vertex_format_add_position_3d");
    Call("vertex_format_add_normal");
    Call("vertex_format_add_colour");
    Call("vertex_format_add_texcoord");
    const RValue format = Call("vertex_format_end");
    const RValue buffer = Call("vertex_create_buffer");
    Call("vertex_begin", {buffer, format});
    const double corners[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {1, 1}, {-1, 1}, {-1, -1}};
    for (const auto& corner : corners) {
      Call("vertex_position_3d", {buffer, Num(p_x + corner[0]), Num(p_y + corner[1]), Num(0)});
      Call("vertex_normal", {buffer, Num(0), Num(0), Num(-1)});
      Call("vertex_colour", {buffer, Num(0xFFFFFF), Num(1)});
      Call("vertex_texcoord", {buffer, Num(0), Num(0)});
    }
    Call("vertex_end", {buffer});
    Call("vertex_submit", {buffer, Num(4), Num(-1)});
    G().FlushBatch();
  }
};

TEST_F(LightTest, GettersReadBackWhatWasDefined) {
  EXPECT_EQ(Real(Call("draw_light_get_ambient")), 4278190080.0) << "0xFF000000 before any call";
  EXPECT_EQ(Real(Call("draw_get_lighting")), 0);

  Call("draw_light_define_direction", {Num(0), Num(0), Num(0), Num(2), Num(0x0000FF)});
  EXPECT_EQ(Contents(Call("draw_light_get", {Num(0)})), (std::vector<double>{0, 0, 0, 0, 1, 1, 4278190335.0}));
  Call("draw_light_enable", {Num(0), Num(1)});
  EXPECT_EQ(Contents(Call("draw_light_get", {Num(0)})), (std::vector<double>{1, 0, 0, 0, 1, 1, 4278190335.0}));

  Call("draw_light_define_point", {Num(7), Num(10), Num(20), Num(30), Num(100), Num(0x00FF00)});
  EXPECT_EQ(Contents(Call("draw_light_get", {Num(7)})), (std::vector<double>{0, 1, 10, 20, 30, 100, 4278255360.0}));
  Call("draw_light_define_direction", {Num(7), Num(3), Num(0), Num(4), Num(0)});
  const std::vector<double> redefined = Contents(Call("draw_light_get", {Num(7)}));
  EXPECT_EQ(redefined[1], 0) << "redefining changes the kind";
  EXPECT_NEAR(redefined[2], 0.6, 1e-6);
  EXPECT_NEAR(redefined[4], 0.8, 1e-6);

  Call("draw_light_define_ambient", {Num(0x00112233)});
  EXPECT_EQ(Real(Call("draw_light_get_ambient")), double(0x00112233));
  Call("draw_set_lighting", {Num(1)});
  EXPECT_EQ(Real(Call("draw_get_lighting")), 1);
}

TEST_F(LightTest, IndexAndCountErrorsWriteNothing) {
  for (double index : {-1.0, 8.0}) {
    EXPECT_EQ(Raised([&] { Call("draw_light_define_direction", {Num(index), Num(1), Num(0), Num(0), Num(0)}); }),
              "Light index out of range - must be between 0 and 7 (inclusive)");
    EXPECT_EQ(Raised([&] { Call("draw_light_define_point", {Num(index), Num(1), Num(0), Num(0), Num(5), Num(0)}); }),
              "Light index out of range - must be between 0 and 7 (inclusive)");
    EXPECT_EQ(Raised([&] { Call("draw_light_enable", {Num(index), Num(1)}); }),
              "Light index out of range - must be between 0 and 7 (inclusive)");
    EXPECT_EQ(Raised([&] { Call("draw_light_get", {Num(index)}); }), "draw_light_get() - light index out of range");
  }
  EXPECT_EQ(Raised([&] { Call("draw_light_get", {Num(0), Num(1)}); }),
            "draw_light_get() - wrong number of arguments - should take light index");
  for (const graphics::ScriptLightTable::Light& light : G().script_lights.lights) EXPECT_EQ(light.colour[3], 0);
}

TEST_F(LightTest, TheDeviceCopyKeepsTheDirectionAndOpaqueColours) {
  Call("draw_light_define_direction", {Num(2), Num(0), Num(0), Num(2), Num(0x336699)});
  Call("draw_light_define_ambient", {Num(0x00112233)});
  const graphics::LightState& device = G().states.Lights();
  const graphics::LightState::Light& light = device.lights[2];
  EXPECT_FALSE(light.point);
  EXPECT_EQ(light.direction[2], 1.0f) << "normalised, not negated";
  EXPECT_FLOAT_EQ(light.colour[0], 0x99 / 255.0f);
  EXPECT_FLOAT_EQ(light.colour[2], 0x33 / 255.0f);
  EXPECT_EQ(light.colour[3], 1.0f);
  EXPECT_FLOAT_EQ(device.ambient[0], 0x33 / 255.0f);
  EXPECT_EQ(device.ambient[3], 1.0f) << "the ambient's top byte is not used by the built-in shaders";
  EXPECT_EQ(G().script_lights.lights[2].direction[2], -1.0f);

  Call("draw_light_define_direction", {Num(3), Num(0), Num(0), Num(0), Num(0)});
  EXPECT_FALSE(std::isfinite(G().states.Lights().lights[3].direction[0])) << "a zero vector is not guarded";
  EXPECT_FALSE(std::isfinite(G().script_lights.lights[3].direction[0]));
}

// The lit shader falls off linearly with distance inside the range and with the cosine of the
// angle to the normal: a point light straight in front of a small quad at 25, 50 and 75 of a
// range of 100 lights it at about 3/4, 1/2 and 1/4 (its corners lie a little off the axis).
TEST_F(LightTest, ALitQuadDimsAsThePointLightMovesAway) {
  Call("draw_set_lighting", {Num(1)});
  Call("draw_light_enable", {Num(1), Num(1)});
  int previous = 256;
  for (double distance : {25.0, 50.0, 75.0}) {
    Call("draw_clear", {Num(0)});
    Call("draw_light_define_point", {Num(1), Num(32), Num(16), Num(-distance), Num(100), Num(0xFFFFFF)});
    DrawLitQuad(32, 16);
    DrawLitQuad(4, 4);
    const double corner = std::sqrt(distance * distance + 2.0);
    const double expected = 255.0 * (distance / corner) * (1.0 - corner / 100.0);
    const uint32_t centre = Pixel(32, 16);
    const int red = int(centre & 0xFF);
    EXPECT_NEAR(red, expected, 3.0) << distance;
    EXPECT_EQ((centre >> 8) & 0xFF, centre & 0xFF) << "white light";
    EXPECT_LT(red, previous);
    EXPECT_LT(int(Pixel(4, 4) & 0xFF), red) << "the quad off the axis is lit less";
    previous = red;
  }
  Call("draw_light_enable", {Num(1), Num(0)});
  Call("draw_clear", {Num(0)});
  DrawLitQuad(32, 16);
  EXPECT_EQ(Pixel(32, 16) & 0xFFFFFF, 0u) << "a disabled light lights nothing under a black ambient";
  Call("draw_set_lighting", {Num(0)});
  DrawLitQuad(32, 16);
  EXPECT_EQ(Pixel(32, 16), 0xFFFFFFFFu) << "unlit drawing shows the vertex colour";
}

}  // namespace
}  // namespace graphics_test
