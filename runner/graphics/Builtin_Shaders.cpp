// The built-in shaders: our own GLSL 330 with the renderer's constant-buffer layouts.
//
// Vertex colours arrive as four normalised bytes (red first). Positions are row vectors times
// row-major matrices. Fog mixes towards the fog colour by the view-space depth between fog start
// and fog end; the alpha test discards pixels whose alpha is not above the reference. Each pixel
// shader has a plain twin without either, for draws with both off, and the textured one a twin
// that writes the texel alone, for batches whose every vertex is opaque white.
#include "runner/graphics/Builtin_Shaders.h"

#include <initializer_list>
#include <string>
#include <string_view>

namespace graphics {

namespace {

constexpr const char kVersion[] = "#version 330 core\n";

// The uniform blocks every vertex shader declares, between its first line and its body.
constexpr const char kVertexUniforms[] = R"(
layout(std140, row_major) uniform ModelViewProjection {
  mat4 worldmat;
  mat4 worldviewmat;
  mat4 worldviewprojmat;
} mvp;
layout(std140) uniform VertexMaterial {
  int lightingenable;
  int fogenable;
  float fogstart;
  float rcpfogrange;
} vmat;
)";

// The material block of both pixel shaders.
constexpr const char kPixelUniforms[] = R"(
layout(std140) uniform PixelMaterial {
  int fogenable;
  float fogcol_r;
  float fogcol_g;
  float fogcol_b;
  int alphatestenable;
  float alpharef;
  vec2 pad;
} pmat;
)";

constexpr const char kVertexCBody[] = R"(in vec3 in_Position;
in vec4 in_Colour;
out vec4 v_Colour;
out vec2 v_TexCoord;
out float v_Fog;
void main() {
  vec4 position = vec4(in_Position, 1.0);
  gl_Position = position * mvp.worldviewprojmat;
  v_Colour = in_Colour;
  v_TexCoord = vec2(0.0);
  v_Fog = vmat.fogenable != 0 ? clamp(((position * mvp.worldviewmat).z - vmat.fogstart) * vmat.rcpfogrange,
      0.0, 1.0) : 0.0;
}
)";

constexpr const char kVertexDBody[] = R"(in vec3 in_Position;
in vec4 in_Colour;
in vec2 in_TexCoord;
out vec4 v_Colour;
out vec2 v_TexCoord;
out float v_Fog;
void main() {
  vec4 position = vec4(in_Position, 1.0);
  gl_Position = position * mvp.worldviewprojmat;
  v_Colour = in_Colour;
  v_TexCoord = in_TexCoord;
  v_Fog = vmat.fogenable != 0 ? clamp(((position * mvp.worldviewmat).z - vmat.fogstart) * vmat.rcpfogrange,
      0.0, 1.0) : 0.0;
}
)";

// Pairs A and B share this source; B is compiled with LIT defined.
constexpr const char kVertexLit[] = R"(#ifdef LIT
struct Light {
  vec3 posdir;
  float range;
  vec4 diffusecol;
};
layout(std140) uniform Lighting {
  vec4 ambientcol;
  Light m_dirlights[8];
  Light m_pointlights[8];
} lights;
vec4 ComputeLight(vec3 p_position, vec3 p_normal) {
  vec4 total = lights.ambientcol;
  for (int i = 0; i < 8; ++i) {
    total += lights.m_dirlights[i].diffusecol * max(dot(p_normal,
        -normalize(lights.m_dirlights[i].posdir)), 0.0);
    vec3 to_light = lights.m_pointlights[i].posdir - p_position;
    float dist = length(to_light);
    float falloff = clamp(1.0 - dist / lights.m_pointlights[i].range, 0.0, 1.0);
    vec3 direction = dist > 0.0 ? to_light / dist : vec3(0.0);
    total += lights.m_pointlights[i].diffusecol * max(dot(p_normal, direction), 0.0) * falloff;
  }
  return clamp(total, 0.0, 1.0);
}
#endif
in vec3 in_Position;
in vec3 in_Normal;
in vec4 in_Colour;
in vec2 in_TexCoord;
out vec4 v_Colour;
out vec2 v_TexCoord;
out float v_Fog;
void main() {
  vec4 position = vec4(in_Position, 1.0);
  gl_Position = position * mvp.worldviewprojmat;
  v_Colour = in_Colour;
#ifdef LIT
  if (vmat.lightingenable != 0) {
    vec3 normal = normalize((vec4(in_Normal, 0.0) * mvp.worldmat).xyz);
    v_Colour = in_Colour * ComputeLight((position * mvp.worldmat).xyz, normal);
  }
#endif
  v_TexCoord = in_TexCoord;
  v_Fog = vmat.fogenable != 0 ? clamp(((position * mvp.worldviewmat).z - vmat.fogstart) * vmat.rcpfogrange,
      0.0, 1.0) : 0.0;
}
)";

constexpr const char kLitDefine[] = "#define LIT 1\n";

constexpr const char kPixelUntexturedBody[] = R"(in vec4 v_Colour;
in vec2 v_TexCoord;
in float v_Fog;
layout(location = 0) out vec4 out_Colour;
void main() {
  vec4 colour = v_Colour;
  if (pmat.alphatestenable != 0 && colour.a <= pmat.alpharef) discard;
  if (pmat.fogenable != 0) colour.rgb = mix(colour.rgb, vec3(pmat.fogcol_r, pmat.fogcol_g, pmat.fogcol_b),
      v_Fog);
  out_Colour = colour;
}
)";

constexpr const char kPixelTexturedBody[] = R"(uniform sampler2D simpleTexture;
in vec4 v_Colour;
in vec2 v_TexCoord;
in float v_Fog;
layout(location = 0) out vec4 out_Colour;
void main() {
  vec4 colour = texture(simpleTexture, v_TexCoord) * v_Colour;
  if (pmat.alphatestenable != 0 && colour.a <= pmat.alpharef) discard;
  if (pmat.fogenable != 0) colour.rgb = mix(colour.rgb, vec3(pmat.fogcol_r, pmat.fogcol_g, pmat.fogcol_b),
      v_Fog);
  out_Colour = colour;
}
)";

// The same two without fog and alpha test, for draws with both off: the same pixels, and no
// per-pixel branches on the material (the software rasteriser runs every pixel through them).
constexpr const char kPixelUntexturedPlainBody[] = R"(in vec4 v_Colour;
layout(location = 0) out vec4 out_Colour;
void main() {
  out_Colour = v_Colour;
}
)";

constexpr const char kPixelTexturedPlainBody[] = R"(uniform sampler2D simpleTexture;
in vec4 v_Colour;
in vec2 v_TexCoord;
layout(location = 0) out vec4 out_Colour;
void main() {
  out_Colour = texture(simpleTexture, v_TexCoord) * v_Colour;
}
)";

// The plain textured shader's pixels where every vertex colour is 1 (it multiplies by exactly 1),
// without interpolating the colour.
constexpr const char kPixelTexelBody[] = R"(uniform sampler2D simpleTexture;
in vec2 v_TexCoord;
layout(location = 0) out vec4 out_Colour;
void main() {
  out_Colour = texture(simpleTexture, v_TexCoord);
}
)";

constexpr gal::ShaderInput kInputsC[] = {{"POSITION", 0, "in_Position"}, {"COLOR", 0, "in_Colour"}};
constexpr gal::ShaderInput kInputsD[] = {
    {"POSITION", 0, "in_Position"}, {"COLOR", 0, "in_Colour"}, {"TEXCOORD", 0, "in_TexCoord"}};
constexpr gal::ShaderInput kInputsLit[] = {{"POSITION", 0, "in_Position"},
                                           {"NORMAL", 0, "in_Normal"},
                                           {"COLOR", 0, "in_Colour"},
                                           {"TEXCOORD", 0, "in_TexCoord"}};

constexpr gal::ShaderBinding kVertexBlocks[] = {
    {"ModelViewProjection", 0}, {"VertexMaterial", 1}, {"Lighting", 2}};
constexpr gal::ShaderBinding kPixelBlocks[] = {{"PixelMaterial", 0}};
constexpr gal::ShaderBinding kPixelSamplers[] = {{"simpleTexture", 0}};

// A shader source made of its pieces in order, in one allocation. (A chain of operator+ on
// temporaries draws false -Warray-bounds reports from GCC 12 in the release build.)
std::string Source(std::initializer_list<std::string_view> p_pieces) {
  size_t size = 0;
  for (std::string_view piece : p_pieces) size += piece.size();
  std::string source;
  source.reserve(size);
  for (std::string_view piece : p_pieces) source.append(piece);
  return source;
}

// The lit source is the shared body behind a first line that chooses the variant.
const std::string& LitSource(bool p_lit) {
  static const std::string unlit = Source({kVersion, kVertexUniforms, kVertexLit});
  static const std::string lit = Source({kVersion, kLitDefine, kVertexUniforms, kVertexLit});
  return p_lit ? lit : unlit;
}

// A source whose first line and uniform blocks precede the body.
std::string Joined(const char* p_uniforms, const char* p_body) {
  return Source({kVersion, p_uniforms, p_body});
}

const gal::ShaderCode& VertexCodeTable(int p_index) {
  static const std::string vertex_c = Joined(kVertexUniforms, kVertexCBody);
  static const std::string vertex_d = Joined(kVertexUniforms, kVertexDBody);
  static const gal::ShaderCode table[kBuiltinPairCount] = {
      {LitSource(false), kInputsLit, kVertexBlocks, {}},
      {LitSource(true), kInputsLit, kVertexBlocks, {}},
      {vertex_c, kInputsC, kVertexBlocks, {}},
      {vertex_d, kInputsD, kVertexBlocks, {}},
  };
  return table[p_index];
}

}  // namespace

const gal::ShaderCode& BuiltinVertexCode(BuiltinPair p_pair) {
  return VertexCodeTable(static_cast<int>(p_pair));
}

const gal::ShaderCode& BuiltinPixelCode(BuiltinPair p_pair) {
  static const std::string untextured_source = Joined(kPixelUniforms, kPixelUntexturedBody);
  static const std::string textured_source = Joined(kPixelUniforms, kPixelTexturedBody);
  static const gal::ShaderCode untextured{untextured_source, {}, kPixelBlocks, {}};
  static const gal::ShaderCode textured{textured_source, {}, kPixelBlocks, kPixelSamplers};
  return p_pair == BuiltinPair::C ? untextured : textured;
}

const gal::ShaderCode& BuiltinPlainPixelCode(BuiltinPair p_pair) {
  static const std::string untextured_source = Source({kVersion, kPixelUntexturedPlainBody});
  static const std::string textured_source = Source({kVersion, kPixelTexturedPlainBody});
  static const gal::ShaderCode untextured{untextured_source, {}, {}, {}};
  static const gal::ShaderCode textured{textured_source, {}, {}, kPixelSamplers};
  return p_pair == BuiltinPair::C ? untextured : textured;
}

const gal::ShaderCode& BuiltinTexelPixelCode() {
  static const std::string source = Source({kVersion, kPixelTexelBody});
  static const gal::ShaderCode code{source, {}, {}, kPixelSamplers};
  return code;
}

}  // namespace graphics
