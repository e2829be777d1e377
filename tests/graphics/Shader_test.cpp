// Script shaders: the shader chunk's table, compile failures reported with the driver's log and
// the built-in drawing that stands in, uniform writes into the constant-buffer shadows, and a
// colour-inverting shader read back on llvmpipe.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "runner/data/Data.h"
#include "runner/gal/gl/Gl_Device.h"
#include "runner/graphics/Graphics_Host.h"
#include "runner/script/Script.h"
#include "tests/gal/Gal_Fixture.h"
#include "tests/support/Asset_Lookup.h"
#include "tests/support/Builtin_Call.h"
#include "tools/wad/Wad_Sdf_Shaders.h"

namespace {

using gal_test::Renderer;
using graphics::NativeShader;
using graphics::ShaderTable;
using script::RValue;
using wad::ShaderSpec;
using wad::ShaderStageSpec;
using wad::UniformType;

constexpr uint32_t kShaderClear = 0xFF000000;

// Draws textured quads: position, colour and texture coordinates in; the texel times the colour
// mixed towards its inverse by u_strength out.
ShaderSpec InvertShader(std::string p_name) {
  const ShaderStageSpec vertex = wad::TexturedVertexStage();
  ShaderStageSpec pixel;
  pixel.uniforms = {{"u_strength", UniformType::Float, 1, 0}, {"u_pairs", UniformType::Float, 2, 8}};
  pixel.textures = {"ts_BaseTexture"};
  pixel.body = R"(in vec4 v_Colour;
in vec2 v_TexCoord;
out vec4 out_Colour;
void main() {
  vec4 c = texture(ts_BaseTexture, v_TexCoord) * v_Colour;
  out_Colour = vec4(mix(c.rgb, vec3(1.0) - c.rgb, u_strength + u_pairs[7].y * 0.0), c.a);
}
)";
  return {std::move(p_name), 2, vertex, pixel, std::nullopt, std::nullopt};
}

// A shader of the textured vertex stage reading the base texture and u_second, whose main is
// p_main (it writes out_Colour from v_Colour and v_TexCoord).
ShaderSpec TwoTextureShader(std::string p_name, const char* p_main) {
  ShaderStageSpec pixel;
  pixel.textures = {"ts_BaseTexture", "u_second"};
  pixel.body = std::string("in vec4 v_Colour;\nin vec2 v_TexCoord;\nout vec4 out_Colour;\n") + p_main;
  return {std::move(p_name), 2, wad::TexturedVertexStage(), pixel, std::nullopt, std::nullopt};
}

// Draws each pixel in the colour of its second texture stage (u_second) at its middle.
ShaderSpec SecondStageShader(std::string p_name) {
  return TwoTextureShader(std::move(p_name), R"(void main() {
  out_Colour = texture(u_second, vec2(0.5, 0.5)) * v_Colour + texture(ts_BaseTexture, v_TexCoord) * 0.0;
}
)");
}

struct ShaderFixture {
  ShaderFixture() {
    if (!r.Ready()) return;
    EXPECT_TRUE(r.graphics->BeginFrame());
    r.graphics->targets.Clear(kShaderClear, 1.0f, 0, graphics::kClearColour);
  }

  // Loads the chunk of p_shaders; the debug console's output meanwhile goes to out_log.
  bool Load(std::vector<std::optional<ShaderSpec>> p_shaders, std::string* out_log = nullptr) {
    wad::WadWriter writer;
    writer.AddChunk("SHDR", wad::BuildShaderChunk(writer, p_shaders));
    file = writer.Finish();
    EXPECT_TRUE(file.Ok()) << file.error;
    const wad::ChunkPlace& place = file.chunks.front();
    platform::ByteReader all(file.bytes);
    testing::internal::CaptureStdout();
    const bool loaded = shaders().LoadChunk(all.SubView(place.offset + 8, place.size), all);
    const std::string log = testing::internal::GetCapturedStdout();
    if (out_log != nullptr) *out_log = log;
    return loaded;
  }

  // A 2 x 1 texture of p_left, p_right drawn over the left half of the frame.
  void DrawQuad(uint32_t p_left, uint32_t p_right) {
    const uint32_t texels[2] = {p_left, p_right};
    const int32_t page = r.graphics->texture_pages.CreateFromPixels(2, 1, texels, 8, graphics::kFormatRgba8);
    ASSERT_GE(page, 0);
    const float corners[8] = {0, 0, 32, 0, 32, 32, 0, 32};
    const uint32_t white[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    r.graphics->AddTexturedQuad(r.graphics->texture_pages.Find(page)->texture, corners, 0, 0, 1, 1, white);
  }

  ShaderTable& shaders() { return r.graphics->shaders; }

  // The set shader (InvertShader's) inverts at full strength.
  void InvertFully() {
    shaders().PrepareUniformWrite();
    const float one = 1.0f;
    EXPECT_TRUE(shaders().SetUniformF(shaders().GetUniformIndex(shaders().Get(0), "u_strength"), 1, &one));
  }

  Renderer r{"sdl"};
  wad::WadFile file;
};

TEST(ShaderTable, ChunkSlotsNamesAndFailures) {
  ShaderFixture f;
  if (!f.r.Ready()) GTEST_SKIP() << "no GL device";
  ShaderSpec broken = InvertShader("sh_broken");
  broken.pixel->body += "this is not GLSL\n";
  ShaderSpec text_only{"sh_text", 2, std::nullopt, std::nullopt, "compiled for another target", std::nullopt};
  ShaderSpec empty{"sh_empty", 2, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
  std::string log;
  ASSERT_TRUE(f.Load(
      {InvertShader("sh_invert"), std::nullopt, InvertShader("sh_invert"), broken, text_only, empty}, &log));
  ShaderTable& table = f.shaders();
  EXPECT_EQ(table.Count(), 6);
  EXPECT_EQ(table.Find("sh_invert"), 0) << "the first of two equal names";
  EXPECT_FALSE(table.Exists(1));
  EXPECT_STREQ(table.GetName(1), "<undefined>");
  EXPECT_STREQ(table.GetName(6), "<undefined>");
  std::vector<int32_t> indices;
  table.GetIndices(indices);
  EXPECT_EQ(indices, (std::vector<int32_t>{0, 2, 3, 4, 5}));

  const struct {
    int32_t index;
    const char* error;
  } cases[] = {{0, ""},
               {3, "Pixel shader not compatible with this device"},
               {4, "compiled for another target"},
               {5, "Invalid shader"}};
  for (const auto& c : cases) EXPECT_EQ(table.Get(c.index)->error, c.error) << c.index;
  EXPECT_NE(log.find("shader compilation failed"), std::string::npos) << "the driver's log is shown: " << log;
  EXPECT_NE(log.find("Invalid shader (is it marked as incompatible type for this target?) \"sh_empty\""),
            std::string::npos);
  EXPECT_EQ(table.Get(0)->Handle(graphics::ShaderHandle::BaseTexture), 0);
  EXPECT_GE(table.Get(0)->Handle(graphics::ShaderHandle::Matrices), 0);
  EXPECT_EQ(table.Get(0)->Handle(graphics::ShaderHandle::FogColour), -1);
}

// Switching: the pending shader is current at once; a failed shader reports its text and the
// draw falls back to the built-in shaders; setting the same shader again changes nothing.
TEST(ShaderTable, SwitchingAndTheFallbackOfABrokenShader) {
  ShaderFixture f;
  if (!f.r.Ready()) GTEST_SKIP() << "no GL device";
  ShaderSpec broken = InvertShader("sh_broken");
  broken.vertex->body = "void main() { undeclared = 1; }\n";
  ASSERT_TRUE(f.Load({InvertShader("sh_invert"), broken}));
  ShaderTable& table = f.shaders();
  table.Set(0);
  EXPECT_EQ(table.Applied(), table.Get(0));
  EXPECT_FALSE(table.Changed());
  testing::internal::CaptureStdout();
  table.Set(7);
  testing::internal::GetCapturedStdout();
  EXPECT_NE(std::string(script::LastErrorText()).find("Illegal shader handle"), std::string::npos);
  EXPECT_EQ(table.Pending(), table.Get(0)) << "an illegal handle changes nothing";
  script::GetErrorState() = script::ErrorState{.headless = true};
  table.Set(-1);
  EXPECT_EQ(table.Applied(), nullptr);

  testing::internal::CaptureStdout();
  table.Set(1);
  const std::string shown = testing::internal::GetCapturedStdout();
  EXPECT_NE(std::string(script::LastErrorText()).find("Vertex shader not compatible with this device"),
            std::string::npos)
      << shown;
  f.DrawQuad(0xFF0000FF, 0xFF00FF00);
  EXPECT_TRUE(gal_test::Near(f.r.Pixel(4, 4), 0xFF0000FF, 2)) << "drawn by the built-in shader";

  table.Reset();
  EXPECT_EQ(table.Applied(), nullptr);
}

TEST(ShaderTable, InvertingShaderReadBackWithItsUniform) {
  ShaderFixture f;
  if (!f.r.Ready()) GTEST_SKIP() << "no GL device";
  ASSERT_TRUE(f.Load({InvertShader("sh_invert")}));
  ShaderTable& table = f.shaders();
  table.Set(0);
  const int32_t strength = table.GetUniformIndex(table.Get(0), "u_strength");
  ASSERT_GE(strength, 0);
  const struct {
    float strength;
    uint32_t left, right;
  } cases[] = {{1.0f, 0xFFFFFF00, 0xFFFF00FF}, {0.0f, 0xFF0000FF, 0xFF00FF00}};
  for (const auto& c : cases) {
    table.PrepareUniformWrite();
    EXPECT_TRUE(table.SetUniformF(strength, 1, &c.strength));
    f.DrawQuad(0xFF0000FF, 0xFF00FF00);
    EXPECT_TRUE(gal_test::Near(f.r.Pixel(4, 16), c.left, 2)) << std::hex << f.r.Pixel(4, 16);
    EXPECT_TRUE(gal_test::Near(f.r.Pixel(28, 16), c.right, 2)) << std::hex << f.r.Pixel(28, 16);
    EXPECT_EQ(f.r.Pixel(48, 16), kShaderClear) << "outside the quad";
  }
  table.Reset();
  f.DrawQuad(0xFF0000FF, 0xFF00FF00);
  EXPECT_TRUE(gal_test::Near(f.r.Pixel(4, 16), 0xFF0000FF, 2)) << "the built-in shader draws again";
}

// The frame begun after the chunk is read links the program of each shader that compiled (the
// broken one passed over, its error not raised), draws nothing into the frame and leaves no
// shader set; the first draw with a warmed shader then links nothing more. The built-in shaders
// are warmed with it: the texel-only one and the tinting one, each over both scratch textures.
TEST(ShaderTable, TheNextFrameLinksEachUsableShaderBeforeItsFirstDraw) {
  ShaderFixture f;
  if (!f.r.Ready()) GTEST_SKIP() << "no GL device";
  const auto* device = dynamic_cast<const gal::gl::GlDevice*>(f.r.graphics->Device());
  ASSERT_NE(device, nullptr);
  ShaderSpec broken = InvertShader("sh_broken");
  broken.pixel->body += "this is not GLSL\n";
  ASSERT_TRUE(f.Load({InvertShader("sh_invert"), broken, SecondStageShader("sh_second")}));
  const size_t linked = device->LinkedProgramCount();
  ASSERT_TRUE(f.r.graphics->PresentFrame(false));
  const graphics::BatchStatistics before = f.r.graphics->batch.Statistics();
  testing::internal::CaptureStdout();
  ASSERT_TRUE(f.r.graphics->BeginFrame());
  const std::string shown = testing::internal::GetCapturedStdout();
  // The two shaders that compiled, and the built-in texel-only and tinting pairs, which nothing
  // drew before.
  constexpr size_t kWarmedPrograms = 2 + 2;
  EXPECT_EQ(device->LinkedProgramCount(), linked + kWarmedPrograms);
  const graphics::BatchStatistics& warmed = f.r.graphics->batch.Statistics();
  EXPECT_EQ(warmed.batches - before.batches, 2 * 2 + 2 * 2)
      << "two shaders and the two built-in ones, two textures each";
  EXPECT_EQ(warmed.white_batches - before.white_batches, 2)
      << "the texel-only built-in shader over both textures";
  EXPECT_EQ(shown.find("not compatible"), std::string::npos) << shown;
  ShaderTable& table = f.shaders();
  EXPECT_EQ(table.Pending(), nullptr);
  EXPECT_EQ(table.Applied(), nullptr);
  EXPECT_EQ(f.r.graphics->targets.TopLevel(), 0);
  EXPECT_EQ(f.r.graphics->targets.Top().colour[0], f.r.graphics->textures.WindowTarget());
  EXPECT_EQ(f.r.Pixel(1, 1), kShaderClear) << "the frame is not drawn into";

  table.Set(0);
  f.DrawQuad(0xFF0000FF, 0xFF00FF00);
  EXPECT_TRUE(gal_test::Near(f.r.Pixel(4, 16), 0xFF0000FF, 2)) << std::hex << f.r.Pixel(4, 16);
  EXPECT_EQ(device->LinkedProgramCount(), linked + kWarmedPrograms) << "drawn with the program linked before";
  table.Reset();
  ASSERT_TRUE(f.r.graphics->PresentFrame(false));
  ASSERT_TRUE(f.r.graphics->BeginFrame());
  EXPECT_EQ(device->LinkedProgramCount(), linked + kWarmedPrograms) << "warmed once";
}

// Writes into the shadow: short rows of an array take one 16-byte register each; too little or
// too much data is refused; square matrices of a kind-1 shader are transposed.
TEST(ShaderTable, UniformWritesPackArraysAndTransposeMatrices) {
  ShaderFixture f;
  if (!f.r.Ready()) GTEST_SKIP() << "no GL device";
  ShaderSpec kind_one = InvertShader("sh_kind1");
  kind_one.type = 1;
  ASSERT_TRUE(f.Load({InvertShader("sh_invert"), kind_one}));
  ShaderTable& table = f.shaders();
  table.Set(0);
  NativeShader* native = table.AppliedNative();
  ASSERT_NE(native, nullptr);
  const int32_t pairs = native->FindUniform("u_pairs");
  ASSERT_GE(pairs, 0);
  const NativeShader::Uniform& uniform = *native->GetUniform(pairs);
  auto shadow_float = [&](uint32_t p_byte) {
    float value;
    std::memcpy(&value, native->Buffer(uniform.buffer).shadow.data() + uniform.offset + p_byte, 4);
    return value;
  };
  float values[18];
  for (int i = 0; i < 18; ++i) values[i] = float(i + 1);
  EXPECT_TRUE(native->SetUniformData(pairs, values, 16 * 4, false));
  EXPECT_EQ(shadow_float(0), 1.0f);
  EXPECT_EQ(shadow_float(4), 2.0f);
  EXPECT_EQ(shadow_float(16), 3.0f);
  EXPECT_EQ(shadow_float(7 * 16 + 4), 16.0f);
  const struct {
    uint32_t bytes;
    const char* message;
  } refused[] = {{18 * 4, "Trying to set too much data for shader uniform u_pairs..."},
                 {4, "Trying to set too little data for shader uniform u_pairs..."}};
  for (const auto& c : refused) {
    testing::internal::CaptureStdout();
    EXPECT_FALSE(native->SetUniformData(pairs, values, c.bytes, false));
    EXPECT_NE(testing::internal::GetCapturedStdout().find(c.message), std::string::npos) << c.message;
  }
  EXPECT_EQ(shadow_float(16), 3.0f) << "a refused write keeps the values";

  testing::internal::CaptureStdout();
  EXPECT_FALSE(table.SetUniformFArray(pairs, 18, values));
  testing::internal::GetCapturedStdout();
  EXPECT_NE(
      std::string(script::LastErrorText()).find("shader_set_uniform_f_array: Array too large for shader"),
      std::string::npos);

  table.Set(1);
  NativeShader* kind1 = table.AppliedNative();
  const int32_t matrices = kind1->FindUniform("ts_Matrices");
  float m[16];
  for (int i = 0; i < 16; ++i) m[i] = float(i);
  ASSERT_TRUE(table.SetUniformMatrix(matrices, 1, m));
  float first_register[4];
  const NativeShader::Uniform& mu = *kind1->GetUniform(matrices);
  std::memcpy(first_register, kind1->Buffer(mu.buffer).shadow.data() + mu.offset, 16);
  EXPECT_EQ(std::vector<float>(first_register, first_register + 4), (std::vector<float>{0, 4, 8, 12}));
  table.Reset();
}

// shader_set_uniform_f_buffer reads its floats from a buffer: up to exactly its end, and each
// bad index, offset or count refused with its text and the uniform left as it was.
class ShaderBufferTest : public testing_support::BuiltinCallTest {};

TEST_F(ShaderBufferTest, UniformFloatsFromABuffer) {
  ShaderFixture f;
  if (!f.r.Ready()) GTEST_SKIP() << "no GL device";
  graphics::RegisterShaderBuiltins();
  ASSERT_TRUE(f.Load({InvertShader("sh_invert")}));
  ShaderTable& table = f.shaders();
  table.Set(0);
  NativeShader* native = table.AppliedNative();
  ASSERT_NE(native, nullptr);
  const int32_t pairs = native->FindUniform("u_pairs");
  const NativeShader::Uniform& uniform = *native->GetUniform(pairs);
  auto shadow_float = [&](uint32_t p_byte) {
    float value;
    std::memcpy(&value, native->Buffer(uniform.buffer).shadow.data() + uniform.offset + p_byte, 4);
    return value;
  };
  const int32_t index = data::CreateBuffer(20 * 4, int32_t(data::BufferKind::Fixed), 1);
  data::IBuffer* buffer = data::FindBufferByIndex(index);
  ASSERT_NE(buffer, nullptr);
  for (int i = 0; i < 20; ++i) {
    const float value = float(i + 1);
    std::memcpy(buffer->Data() + 4 * i, &value, 4);
  }
  RValue ref;
  script::RValueInitRef(&ref, data::kTagBuffer, index);
  // 16 floats from the fifth: exactly to the end of the buffer.
  EXPECT_EQ(Raised([&] { Call("shader_set_uniform_f_buffer", {Num(pairs), ref, Num(16), Num(16)}); }), "");
  EXPECT_EQ(shadow_float(0), 5.0f);
  EXPECT_EQ(shadow_float(4), 6.0f);
  EXPECT_EQ(shadow_float(16), 7.0f);
  EXPECT_EQ(buffer->Position(), 0) << "the buffer's position stays";
  const struct {
    double buffer, offset, count;
    const char* error;
  } refused[] = {
      {double(index), 20, 16, "Illegal Buffer Count 16. Trying to read outside of the buffer."},
      {double(index), 0, 0, "Illegal Buffer Count 0. Trying to read outside of the buffer."},
      {double(index), -4, 2, "Illegal Buffer Offset -4"},
      {99, 0, 2, "Illegal Buffer Index 99"},
  };
  for (const auto& c : refused) {
    EXPECT_EQ(Raised([&] {
                Call("shader_set_uniform_f_buffer", {Num(pairs), Num(c.buffer), Num(c.offset), Num(c.count)});
              }),
              c.error);
    EXPECT_EQ(shadow_float(0), 5.0f) << c.error;
  }
  table.Reset();
  data::FreeAllBuffers();
}

// Shaders are assets that scripts find by name (asset_get_index and the tag built-ins): the first
// slot of the name; an empty slot has no name.
class ShaderAssetTest : public testing_support::BuiltinCallTest {};

TEST_F(ShaderAssetTest, ShadersAreFoundByNameAmongTheAssets) {
  ShaderFixture f;
  if (!f.r.Ready()) GTEST_SKIP() << "no GL device";
  graphics::RegisterShaderBuiltins();
  ASSERT_TRUE(f.Load({std::nullopt, InvertShader("sh_invert"), InvertShader("sh_invert")}));
  ::testing_support::ExpectAssetsFoundByName(script::AssetKind::Shader,
                                             {{"sh_invert", 1}, {"sh_other", -1}, {"SH_INVERT", -1}});
  const int32_t kind = int32_t(script::AssetKind::Shader);
  EXPECT_STREQ(script::AssetGetName(2, kind), "sh_invert");
  EXPECT_EQ(script::AssetGetName(0, kind), nullptr) << "an empty slot";
  EXPECT_EQ(script::AssetGetName(3, kind), nullptr);
}

// texture_set_stage binds a page where the shader reads it: each page's colour is drawn, not only
// recorded for the state stack, and -1 unbinds the stage, which then reads white.
class TextureStageTest : public testing_support::BuiltinCallTest {};

TEST_F(TextureStageTest, APageSetOnAStageIsWhatTheShaderReadsThere) {
  ShaderFixture f;
  if (!f.r.Ready()) GTEST_SKIP() << "no GL device";
  graphics::RegisterShaderBuiltins();
  ASSERT_TRUE(f.Load({SecondStageShader("sh_second")}));
  f.shaders().Set(0);
  const auto page_of = [&](uint32_t p_texel) {
    return f.r.graphics->texture_pages.CreateFromPixels(1, 1, &p_texel, 4, graphics::kFormatRgba8);
  };
  const int32_t red = page_of(0xFF0000FF), green = page_of(0xFF00FF00);
  ASSERT_GE(red, 0);
  ASSERT_GE(green, 0);
  const struct {
    int32_t page;
    uint32_t drawn;
  } cases[] = {{red, 0xFF0000FF}, {green, 0xFF00FF00}, {-1, 0xFFFFFFFF}, {red, 0xFF0000FF}};
  for (const auto& c : cases) {
    EXPECT_EQ(Raised([&] { Call("texture_set_stage", {Num(1), Num(c.page)}); }), "");
    f.DrawQuad(0xFF808080, 0xFF808080);
    EXPECT_TRUE(gal_test::Near(f.r.Pixel(4, 16), c.drawn, 2))
        << "page " << c.page << ": " << std::hex << f.r.Pixel(4, 16);
  }
  f.shaders().Reset();
}

// Draws each pixel in the red of its base texture's left texel and the green that its second
// stage (u_second, a two-texel row) gives at x = 1.25: the right texel when clamped, the left one
// when repeated.
ShaderSpec TwoStageShader(std::string p_name) {
  return TwoTextureShader(std::move(p_name), R"(void main() {
  out_Colour = vec4(texture(ts_BaseTexture, vec2(0.25, 0.5)).r, texture(u_second, vec2(1.25, 0.5)).g, 0.0,
      1.0) +
               v_Colour * 0.0;
}
)");
}

// Each step changes one stage's texture or sampler (its wrapping across), or frees the texture the
// second stage last drew with, after unbinding it, and binds a new one (whose GL name, and place in
// memory, may be the freed one's); every draw after it reads what its stages hold then, the
// unchanged stage included.
TEST_F(TextureStageTest, EachDrawReadsItsStagesAfterAChangeOfOne) {
  ShaderFixture f;
  if (!f.r.Ready()) GTEST_SKIP() << "no GL device";
  graphics::RegisterShaderBuiltins();
  ASSERT_TRUE(f.Load({TwoStageShader("sh_two")}));
  graphics::TexturePageTable& pages = f.r.graphics->texture_pages;
  const auto row = [&](uint32_t p_left, uint32_t p_right) {
    const uint32_t texels[2] = {p_left, p_right};
    return pages.CreateFromPixels(2, 1, texels, 8, graphics::kFormatRgba8);
  };
  const int32_t base_a = row(0xFF000040, 0xFF0000F0), base_b = row(0xFF000060, 0xFF0000F0);
  const int32_t second_a = row(0xFF001000, 0xFF002000), second_b = row(0xFF003000, 0xFF005000);
  ASSERT_TRUE(base_a >= 0 && base_b >= 0 && second_a >= 0 && second_b >= 0);
  int32_t base = base_a;
  const auto draw = [&] {
    f.shaders().Set(0);
    const float corners[8] = {0, 0, 32, 0, 32, 32, 0, 32};
    const uint32_t white[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    f.r.graphics->AddTexturedQuad(pages.Find(base)->texture, corners, 0, 0, 1, 1, white);
    f.shaders().Reset();
    return f.r.Pixel(4, 16);
  };
  const auto stage = [&](int32_t p_page) { Call("texture_set_stage", {Num(1), Num(p_page)}); };
  const struct {
    const char* step;
    std::function<void()> change;
    uint32_t drawn;
  } steps[] = {
      {"both stages set", [&] { stage(second_a); }, 0xFF002040},
      {"the second stage's texture", [&] { stage(second_b); }, 0xFF005040},
      {"the base texture", [&] { base = base_b; }, 0xFF005060},
      {"the second stage's sampler",
       [&] { f.r.graphics->render_states.SetSamplerState(1, graphics::kSsAddressU, 0); }, 0xFF003060},
      {"the second stage unbound", [&] { stage(-1); }, 0xFF00FF60},
      {"the second stage's texture freed and another bound",
       [&] {
         stage(second_b);
         EXPECT_EQ(draw(), 0xFF003060u);
         stage(-1);
         pages.Unload(second_b);
         stage(row(0xFF007000, 0xFF009000));
       },
       0xFF007060},
  };
  for (const auto& s : steps) {
    s.change();
    EXPECT_EQ(draw(), s.drawn) << s.step << ": " << std::hex << f.r.Pixel(4, 16);
  }
}

// A script shader's vertex stage places vertices where it likes: one that spreads every quad over
// the whole view draws a quad that lies beyond the view, which the built-in shaders leave out.
TEST(ShaderTable, AQuadBeyondTheViewIsDrawnThroughAScriptVertexStage) {
  ShaderFixture f;
  if (!f.r.Ready()) GTEST_SKIP() << "no GL device";
  ShaderSpec spread = InvertShader("sh_spread");
  spread.vertex->body = R"(in vec3 in_Position;
in vec4 in_Colour;
in vec2 in_TexCoord;
out vec4 v_Colour;
out vec2 v_TexCoord;
void main() {
  gl_Position = vec4(in_TexCoord * 2.0 - 1.0, 0.5, 1.0 + in_Position.x * 0.0) + ts_Matrices[4][0] * 0.0;
  v_Colour = in_Colour;
  v_TexCoord = in_TexCoord;
}
)";
  ASSERT_TRUE(f.Load({spread}));
  graphics::Graphics& g = *f.r.graphics;
  const uint64_t unseen = g.batch.Statistics().unseen_batches;
  const uint32_t red = 0xFF0000FF;
  g.AddTexturedRect(g.textures.WhiteTexture(), -40, -40, -20, -20, 0, 0, 1, 1, red);
  g.FlushBatch();
  EXPECT_EQ(g.batch.Statistics().unseen_batches, unseen + 1) << "left out by the built-in shaders";
  EXPECT_EQ(f.r.Pixel(4, 4), kShaderClear);
  f.shaders().Set(0);
  g.AddTexturedRect(g.textures.WhiteTexture(), -40, -40, -20, -20, 0, 0, 1, 1, red);
  f.shaders().Reset();
  EXPECT_EQ(g.batch.Statistics().unseen_batches, unseen + 1);
  EXPECT_EQ(f.r.Pixel(4, 4), red) << "drawn over the view";
}

// The matrices a set shader draws with are the current ones at each draw, whatever was set
// first: a 16 x 8 surface's own projection whether the shader or the target came first, the
// frame's again once the target is reset under the shader, a world matrix or view set under it. The
// shader inverts what it draws, so a red rectangle lands cyan only when the shader drew it.
class ShaderMatrixTest : public testing_support::BuiltinCallTest {};

TEST_F(ShaderMatrixTest, ASetShaderDrawsWithTheMatricesOfEachDraw) {
  ShaderFixture f;
  if (!f.r.Ready()) GTEST_SKIP() << "no GL device";
  graphics::RegisterGraphicsBuiltins();
  graphics::RegisterShaderBuiltins();
  graphics::Register3DBuiltins();
  ASSERT_TRUE(f.Load({InvertShader("sh_invert")}));
  graphics::Graphics& g = *f.r.graphics;
  const RValue surface = Call("surface_create", {Num(16), Num(8)});
  const auto shader = [&] {
    Call("shader_set", {Num(0)});
    f.InvertFully();
  };
  const auto target = [&] {
    Call("surface_set_target", {surface});
    Call("draw_clear", {Num(0xFF0000)});
  };
  const auto draw = [&] {
    g.AddTexturedRect(g.textures.WhiteTexture(), 0, 0, 4, 4, 0, 0, 1, 1, 0xFF0000FF);
    g.FlushBatch();
  };
  const auto reset = [&] { Call("surface_reset_target"); };
  const auto world = [&](double p_x, double p_y) {
    Call("matrix_set", {Num(2), Call("matrix_build", {Num(p_x), Num(p_y), Num(0), Num(0), Num(0), Num(0),
                                                      Num(1), Num(1), Num(1)})});
  };
  const auto view = [&](float p_x, float p_y) { g.SetViewRectangle(p_x, p_y, 64, 32, 0); };
  const uint32_t cyan = 0xFFFFFF00;
  const struct {
    const char* order;
    std::function<void()> steps;
    bool on_surface;
    int32_t in_x, in_y, out_x, out_y;  // a pixel the rectangle covers, one it does not
  } cases[] = {
      {"shader then target", [&] { shader(), target(), draw(), reset(); }, true, 3, 3, 6, 6},
      {"target then shader", [&] { target(), shader(), draw(), reset(); }, true, 3, 3, 6, 6},
      {"target reset under the shader", [&] { target(), shader(), reset(), draw(); }, false, 3, 3, 6, 6},
      {"world matrix set under the shader", [&] { shader(), world(8, 2), draw(), world(0, 0); }, false, 11, 5,
       7, 5},
      {"view moved under the shader", [&] { shader(), view(-8, -2), draw(), view(0, 0); }, false, 11, 5, 7,
       5},
  };
  for (const auto& c : cases) {
    Call("draw_clear", {Num(0)});
    c.steps();
    Call("shader_reset");
    const auto pixel = [&](int32_t p_x, int32_t p_y) {
      if (!c.on_surface) return f.r.Pixel(p_x, p_y);
      return uint32_t(Real(Call("surface_getpixel_ext", {surface, Num(p_x), Num(p_y)})));
    };
    const uint32_t clear = c.on_surface ? 0xFFFF0000 : kShaderClear;
    EXPECT_TRUE(gal_test::Near(pixel(c.in_x, c.in_y), cyan, 2))
        << c.order << ": " << std::hex << pixel(c.in_x, c.in_y);
    EXPECT_EQ(pixel(c.out_x, c.out_y), clear) << c.order;
  }
}

// A clear of part of the frame draws its quad with the built-in shaders even while a script
// shader is set (here one that inverts), and the shader is set again after it.
TEST(ShaderTable, AClearOfPartOfTheFrameIsNotDrawnThroughTheSetShader) {
  ShaderFixture f;
  if (!f.r.Ready()) GTEST_SKIP() << "no GL device";
  ASSERT_TRUE(f.Load({InvertShader("sh_invert")}));
  graphics::Graphics& g = *f.r.graphics;
  const bool shader_set[] = {false, true};
  for (const bool set : shader_set) {
    if (set) {
      f.shaders().Set(0);
      f.InvertFully();
    }
    g.SetViewport(0, 0, 32, 32);
    g.targets.Clear(0xFF0000FF, 1.0f, 0, graphics::kClearColour);
    g.SetViewport(0, 0, 64, 32);
    EXPECT_EQ(f.r.Pixel(4, 4), 0xFF0000FFu) << "shader set " << set << ": " << std::hex << f.r.Pixel(4, 4);
    EXPECT_EQ(f.r.Pixel(40, 4), kShaderClear) << "outside the viewport";
    EXPECT_EQ(f.shaders().Applied(), set ? f.shaders().Get(0) : nullptr);
    f.shaders().Reset();
    g.targets.Clear(kShaderClear, 1.0f, 0, graphics::kClearColour);
  }
}

TEST(ShaderTable, AMalformedChunkChangesNothing) {
  ShaderFixture f;
  if (!f.r.Ready()) GTEST_SKIP() << "no GL device";
  ASSERT_TRUE(f.Load({InvertShader("sh_invert")}));
  const uint8_t truncated[] = {2, 0, 0, 0, 0xF0, 0xFF, 0, 0};
  platform::ByteReader chunk(truncated, sizeof(truncated));
  EXPECT_FALSE(f.shaders().LoadChunk(chunk, platform::ByteReader(f.file.bytes)));
  EXPECT_EQ(f.shaders().Find("sh_invert"), 0);
}

}  // namespace
