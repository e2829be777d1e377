// The light built-ins: what the getters read back, their index and count errors, the device copy
// the lit built-in shader reads, and a lit quad under a point light at three distances.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "runner/graphics/Device_State.h"
#include "runner/graphics/Graphics_Host.h"
#include "tests/graphics/Graphics_Builtin_Fixture.h"
#include "tools/wad/Wad_Sdf_Shaders.h"
#include "tools/wad/Wad_Shaders.h"
#include "tools/wad/Wad_Writer.h"

namespace graphics_test {
namespace {

// Adds the 3D built-ins to the common fixture. The tests drive the lights through script calls,
// then look at the values read back, at the tables in G() or at rendered pixels.
class LightTest : public GraphicsBuiltinTest {
 protected:
  void SetUp() override {
    GraphicsBuiltinTest::SetUp();
    graphics::Register3DBuiltins();
  }
  // A white 2 x 2 quad centred on (p_x, p_y) at z 0, facing the 2D camera (normal -z). The lit
  // shader lights vertices, so a small quad shows the light at its centre.
  void DrawLitQuad(double p_x, double p_y) {
    // The attributes are declared in the order in which the loop below writes them for each
    // vertex; the two must be changed together.
    Call("vertex_format_begin");
    Call("vertex_format_add_position_3d");
    Call("vertex_format_add_normal");
    Call("vertex_format_add_colour");
    Call("vertex_format_add_texcoord");
    const RValue format = Call("vertex_format_end");
    const RValue buffer = Call("vertex_create_buffer");
    Call("vertex_begin", {buffer, format});
    // Two triangles sharing the diagonal from (-1, -1) to (1, 1), as offsets from the centre.
    const double corners[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {1, 1}, {-1, 1}, {-1, -1}};
    for (const auto& corner : corners) {
      Call("vertex_position_3d", {buffer, Num(p_x + corner[0]), Num(p_y + corner[1]), Num(0)});
      Call("vertex_normal", {buffer, Num(0), Num(0), Num(-1)});
      Call("vertex_colour", {buffer, Num(0xFFFFFF), Num(1)});
      Call("vertex_texcoord", {buffer, Num(0), Num(0)});
    }
    Call("vertex_end", {buffer});
    Call("vertex_submit", {buffer, Num(4), Num(-1)});
    // Flushed here so that the quad is drawn before the caller reads its pixels.
    G().FlushBatch();
  }
};

TEST_F(LightTest, GettersReadBackWhatWasDefined) {
  EXPECT_EQ(Real(Call("draw_light_get_ambient")), 4278190080.0) << "0xFF000000 before any call";
  EXPECT_EQ(Real(Call("draw_get_lighting")), 0);

  // The result holds the enable flag, the kind (0 directional, 1 point), three coordinates, the
  // range and the colour. The direction (0, 0, 2) comes back with length 1, a directional light
  // has 1 in the range slot, and the colour gains an opaque top byte: 0xFF0000FF is 4278190335.
  Call("draw_light_define_direction", {Num(0), Num(0), Num(0), Num(2), Num(0x0000FF)});
  EXPECT_EQ(Contents(Call("draw_light_get", {Num(0)})),
            (std::vector<double>{0, 0, 0, 0, 1, 1, 4278190335.0}));
  // Enabling changes the first element and leaves the definition as it was.
  Call("draw_light_enable", {Num(0), Num(1)});
  EXPECT_EQ(Contents(Call("draw_light_get", {Num(0)})),
            (std::vector<double>{1, 0, 0, 0, 1, 1, 4278190335.0}));

  // A position is kept as given, not normalised, and the range takes the sixth slot. The colour
  // 0xFF00FF00 is 4278255360.
  Call("draw_light_define_point", {Num(7), Num(10), Num(20), Num(30), Num(100), Num(0x00FF00)});
  EXPECT_EQ(Contents(Call("draw_light_get", {Num(7)})),
            (std::vector<double>{0, 1, 10, 20, 30, 100, 4278255360.0}));
  // (3, 0, 4) has length 5, so it is stored as (0.6, 0, 0.8). The check allows for single
  // precision.
  Call("draw_light_define_direction", {Num(7), Num(3), Num(0), Num(4), Num(0)});
  const std::vector<double> redefined = Contents(Call("draw_light_get", {Num(7)}));
  EXPECT_EQ(redefined[1], 0) << "redefining changes the kind";
  EXPECT_NEAR(redefined[2], 0.6, 1e-6);
  EXPECT_NEAR(redefined[4], 0.8, 1e-6);

  Call("draw_light_define_ambient", {Num(0x00112233)});
  // Unlike a light's colour, the ambient reads back with the top byte it was given, here 0.
  EXPECT_EQ(Real(Call("draw_light_get_ambient")), double(0x00112233));
  Call("draw_set_lighting", {Num(1)});
  EXPECT_EQ(Real(Call("draw_get_lighting")), 1);
}

TEST_F(LightTest, IndexAndCountErrorsWriteNothing) {
  // The nearest values on either side of the valid range 0 to 7.
  for (double index : {-1.0, 8.0}) {
    EXPECT_EQ(Raised([&] {
                Call("draw_light_define_direction", {Num(index), Num(1), Num(0), Num(0), Num(0)});
              }),
              "Light index out of range - must be between 0 and 7 (inclusive)");
    EXPECT_EQ(Raised([&] {
                Call("draw_light_define_point", {Num(index), Num(1), Num(0), Num(0), Num(5), Num(0)});
              }),
              "Light index out of range - must be between 0 and 7 (inclusive)");
    EXPECT_EQ(Raised([&] {
                Call("draw_light_enable", {Num(index), Num(1)});
              }),
              "Light index out of range - must be between 0 and 7 (inclusive)");
    EXPECT_EQ(Raised([&] { Call("draw_light_get", {Num(index)}); }),
              "draw_light_get() - light index out of range");
  }
  // The index 0 is valid here, so the error comes from the extra argument alone.
  EXPECT_EQ(Raised([&] {
              Call("draw_light_get", {Num(0), Num(1)});
            }),
            "draw_light_get() - wrong number of arguments - should take light index");
  // Defining a light makes its colour opaque, so an alpha of 0 in every entry shows that no
  // refused call wrote to the table.
  for (const graphics::ScriptLightTable::Light& light : G().script_lights.lights)
    EXPECT_EQ(light.colour[3], 0);
}

TEST_F(LightTest, TheDeviceCopyKeepsTheDirectionAndOpaqueColours) {
  Call("draw_light_define_direction", {Num(2), Num(0), Num(0), Num(2), Num(0x336699)});
  Call("draw_light_define_ambient", {Num(0x00112233)});
  // Two tables are compared: this one, which the built-in shader reads, and script_lights, which
  // script shaders receive. The same call gives z 1 here and z -1 there.
  const graphics::LightState& device = G().states.Lights();
  const graphics::LightState::Light& light = device.lights[2];
  EXPECT_FALSE(light.point);
  EXPECT_EQ(light.direction[2], 1.0f) << "normalised, not negated";
  // Red is the lowest byte of a script colour: 0x336699 has red 0x99 and blue 0x33.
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
  // Enabled once, before the light is defined. Each draw_light_define_point in the loop leaves the
  // flag on.
  Call("draw_light_enable", {Num(1), Num(1)});
  // Above any 8-bit channel value, so the first distance passes the dimming check.
  int previous = 256;
  for (double distance : {25.0, 50.0, 75.0}) {
    Call("draw_clear", {Num(0)});
    // The light stands at negative z, on the side the quad's normal of -z faces.
    Call("draw_light_define_point", {Num(1), Num(32), Num(16), Num(-distance), Num(100), Num(0xFFFFFF)});
    DrawLitQuad(32, 16);
    // This quad's centre is 28 across and 12 down from the axis, about 30.5 in all, so it is both
    // further from the light and at a steeper angle.
    DrawLitQuad(4, 4);
    // Lighting is worked out at the vertices, each 1 across and 1 down from the axis. At distance
    // 25 the light is sqrt(627), about 25.04, from a corner, which gives 255 * 0.998 * 0.750,
    // about 191.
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
  // Cleared so that the black read below comes from the new quad and not from the last lit one.
  // The ambient has its starting value, since this test never defines it.
  Call("draw_clear", {Num(0)});
  DrawLitQuad(32, 16);
  EXPECT_EQ(Pixel(32, 16) & 0xFFFFFF, 0u) << "a disabled light lights nothing under a black ambient";
  Call("draw_set_lighting", {Num(0)});
  DrawLitQuad(32, 16);
  EXPECT_EQ(Pixel(32, 16), 0xFFFFFFFFu) << "unlit drawing shows the vertex colour";
}

// A script shader that shows what it receives of the light table, 8 pixels a field: the
// ambient colour; light 2's colour; light 2's direction (|x|, -z, w);
// light 5's position; light 5's range and the lighting switch.
wad::ShaderSpec LightTableShader() {
  wad::ShaderStageSpec pixel;
  // The last number is the array length, 0 for a plain uniform. Eight entries match the light
  // indices 0 to 7 used by the body.
  pixel.uniforms = {{"ts_AmbientColour", wad::UniformType::Float, 4, 0},
                    {"ts_Lights_Colour", wad::UniformType::Float, 4, 8},
                    {"ts_Lights_Direction", wad::UniformType::Float, 4, 8},
                    {"ts_Lights_PosRange", wad::UniformType::Float, 4, 8},
                    {"ts_LightingEnabled", wad::UniformType::Int, 1, 0}};
  // Each field is scaled so that its value can be read from a byte: a position or range divided by
  // 255 comes back as the same whole number, so a range of 100 reads as 0x64. The direction's z is
  // shown negated because a channel cannot hold the -1 stored for a light defined towards +z.
  pixel.body = R"(in vec4 v_Colour;
in vec2 v_TexCoord;
out vec4 out_Colour;
void main() {
  int field = int(gl_FragCoord.x) / 8;
  vec3 c = vec3(0.0);
  if (field == 0) c = ts_AmbientColour.rgb;
  if (field == 1) c = ts_Lights_Colour[2].rgb;
  if (field == 2) c = vec3(abs(ts_Lights_Direction[2].x), -ts_Lights_Direction[2].z,
      ts_Lights_Direction[2].w);
  if (field == 3) c = ts_Lights_PosRange[5].xyz / 255.0;
  if (field == 4) c = vec3(ts_Lights_PosRange[5].w / 255.0, float(ts_LightingEnabled), 0.0);
  out_Colour = vec4(c, 1.0);
}
)";
  return {"sh_lights", 2, wad::TexturedVertexStage(), pixel, std::nullopt, std::nullopt};
}

// Script shaders receive the lights as scripts define them: a directional light's direction
// negated with w 1, a point light's position and range, each zeroed (w) while the light is off.
TEST_F(LightTest, ScriptShadersReceiveTheLightTable) {
  graphics::RegisterShaderBuiltins();
  wad::WadWriter writer;
  const std::vector<std::optional<wad::ShaderSpec>> shaders = {LightTableShader()};
  writer.AddChunk("SHDR", wad::BuildShaderChunk(writer, shaders));
  const wad::WadFile file = writer.Finish();
  ASSERT_TRUE(file.Ok()) << file.error;
  platform::ByteReader all(file.bytes);
  ASSERT_TRUE(
      G().shaders.LoadChunk(all.SubView(file.chunks.front().offset + 8, file.chunks.front().size), all));
  Call("draw_light_define_ambient", {Num(0x00112233)});
  Call("draw_light_define_direction", {Num(2), Num(0), Num(0), Num(2), Num(0x336699)});
  Call("draw_light_enable", {Num(2), Num(1)});
  // Light 5 is defined but not enabled, so the first draw shows its position with a range of 0.
  Call("draw_light_define_point", {Num(5), Num(10), Num(20), Num(30), Num(100), Num(0x00FF00)});
  Call("draw_set_lighting", {Num(1)});
  // A single white texel gives the quad a texture to draw with; the shader's output does not
  // depend on it.
  const uint32_t white = 0xFFFFFFFF;
  const int32_t page = G().texture_pages.CreateFromPixels(1, 1, &white, 4, graphics::kFormatRgba8);
  ASSERT_GE(page, 0);
  // Covers x 0 to 64, enough for the five fields of 8 pixels. The shader is reset before the
  // flush, so the expected pixels also need the queued quad to keep the shader it was added under.
  const auto draw = [&] {
    Call("draw_clear", {Num(0)});
    Call("shader_set", {Num(0)});
    const float corners[8] = {0, 0, 64, 0, 64, 32, 0, 32};
    const uint32_t colours[4] = {white, white, white, white};
    G().AddTexturedQuad(G().texture_pages.Find(page)->texture, corners, 0, 0, 1, 1, colours);
    Call("shader_reset");
    G().FlushBatch();
  };
  draw();
  const struct {
    int32_t x;
    uint32_t expected;
  } fields[] = {{4, 0xFF112233}, {12, 0xFF336699}, {20, 0xFFFFFF00}, {28, 0xFF1E140A}, {36, 0xFF00FF00}};
  for (const auto& field : fields)
    EXPECT_EQ(Pixel(field.x, 4), field.expected) << field.x << std::hex << " " << Pixel(field.x, 4);
  // The second draw swaps the states: light 5 on, light 2 off and lighting off, so each switch is
  // seen in both positions.
  Call("draw_light_enable", {Num(5), Num(1)});
  Call("draw_light_enable", {Num(2), Num(0)});
  Call("draw_set_lighting", {Num(0)});
  draw();
  EXPECT_EQ(Pixel(36, 4), 0xFF000064u) << std::hex << Pixel(36, 4) << ": range 100, lighting off";
  // Only w, in blue, drops to 0. The direction's z stays, so green is still full.
  EXPECT_EQ(Pixel(20, 4), 0xFF00FF00u) << std::hex << Pixel(20, 4) << ": light 2 off";
  G().shaders.Clear();
}

}  // namespace
}  // namespace graphics_test
