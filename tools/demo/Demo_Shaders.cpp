#include "tools/demo/Demo_Shaders.h"

#include <string>
#include <string_view>

#include "game/assets/Asset_Manifest.h"
#include "tools/wad/Wad_Effects.h"
#include "tools/wad/Wad_Sdf_Shaders.h"

namespace demo {

namespace {

using wad::ShaderStageSpec;
using wad::ShaderUniformSpec;
using wad::UniformType;

constexpr const char kInputs[] = R"(in vec4 v_Colour;
in vec2 v_TexCoord;
out vec4 out_Colour;
)";

// The frame's red and blue taken u_aberration texels apart, its saturation scaled, and, while a
// light surface is bound (u_light_darken 0 or more), every pixel darkened towards the darkening
// colour by the amount except as far as the light surface is lit there. The picture is opaque:
// the application surface's alpha only records how translucent sprites were blended into it, and
// passed on it would darken them against the cleared window.
constexpr const char kPostProcess[] = R"(void main() {
  vec2 offset = vec2(u_aberration * u_texel.x, 0.0);
  vec4 c = texture(ts_BaseTexture, v_TexCoord);
  vec3 colour = vec3(texture(ts_BaseTexture, v_TexCoord + offset).r, c.g,
                     texture(ts_BaseTexture, v_TexCoord - offset).b);
  float grey = dot(colour, vec3(0.299, 0.587, 0.114));
  colour = mix(vec3(grey), colour, u_saturation);
  if (u_light_darken >= 0.0) {
    vec3 lit = clamp(texture(light_texture, v_TexCoord).rgb, 0.0, 1.0);
    vec3 dark = mix(colour, u_light_darken_color, clamp(u_light_darken, 0.0, 1.0));
    colour = mix(dark, colour, lit);
  }
  out_Colour = vec4(colour * v_Colour.rgb, v_Colour.a);
}
)";

// The post-processing with no aberration and no light surface, the frame's most common case: the
// same picture as kPostProcess then gives (its red and blue texels are the pixel's own, and its
// darkening is skipped) from one texel a pixel instead of four. The rasteriser runs both sides
// of a branch, so the light surface's texel cost kPostProcess a fetch even while skipped; over
// the whole window this pass was a third of a drawn frame's rasterising.
constexpr const char kPostProcessPlain[] = R"(void main() {
  vec3 colour = texture(ts_BaseTexture, v_TexCoord).rgb;
  float grey = dot(colour, vec3(0.299, 0.587, 0.114));
  colour = mix(vec3(grey), colour, u_saturation);
  out_Colour = vec4(colour * v_Colour.rgb, v_Colour.a);
}
)";

// The plasma beams: the sprite's colour pulled toward a hot red by u_red_amount (0 to 1).
constexpr const char kPlasmaHeat[] = R"(void main() {
  vec4 c = texture(ts_BaseTexture, v_TexCoord) * v_Colour;
  vec3 hot = vec3(c.r, c.g * 0.3, c.b * 0.3);
  out_Colour = vec4(mix(c.rgb, hot, clamp(u_red_amount, 0.0, 1.0)), c.a);
}
)";

// The selection outline: where the pixel itself is clear but a neighbour one texel away is not,
// a white outline at strength u_alpha; the sprite itself as it is.
constexpr const char kOutline[] = R"(void main() {
  vec4 c = texture(ts_BaseTexture, v_TexCoord) * v_Colour;
  float around = max(max(texture(ts_BaseTexture, v_TexCoord + vec2(u_texel.x, 0.0)).a,
                         texture(ts_BaseTexture, v_TexCoord - vec2(u_texel.x, 0.0)).a),
                     max(texture(ts_BaseTexture, v_TexCoord + vec2(0.0, u_texel.y)).a,
                         texture(ts_BaseTexture, v_TexCoord - vec2(0.0, u_texel.y)).a));
  float edge = clamp(around - c.a, 0.0, 1.0) * clamp(u_alpha, 0.0, 1.0) * v_Colour.a;
  out_Colour = vec4(mix(c.rgb, vec3(1.0), edge), max(c.a, edge));
}
)";

// The sprite's shape in one colour, u_mask_color.
constexpr const char kMask[] = R"(void main() {
  float a = texture(ts_BaseTexture, v_TexCoord).a * v_Colour.a;
  out_Colour = vec4(u_mask_color, a);
}
)";

// The title's shaded background layer: the sprite with a slow band of light sweeping down its
// frame (u_uvs: the frame's rectangle on its page; u_time in milliseconds / 3), whitened by
// u_white_alpha.
constexpr const char kMenuBackground[] = R"(void main() {
  vec4 c = texture(ts_BaseTexture, v_TexCoord) * v_Colour;
  float v = (v_TexCoord.y - u_uvs.y) / max(u_uvs.w - u_uvs.y, u_texel.y);
  float band = 0.5 + 0.5 * sin(v * 12.0 - u_time * 0.002);
  vec3 lit = c.rgb * (0.85 + 0.3 * band);
  out_Colour = vec4(mix(lit, vec3(1.0), clamp(u_white_alpha, 0.0, 1.0)), c.a);
}
)";

// A tilemap's pixels at the opacity u_alpha.
constexpr const char kTileAlpha[] = R"(void main() {
  vec4 c = texture(ts_BaseTexture, v_TexCoord) * v_Colour;
  out_Colour = vec4(c.rgb, c.a * clamp(u_alpha, 0.0, 1.0));
}
)";

// The skill tree's lines: the strip in its colour with bands of light running along it
// (u_amount how bright, u_time the clock, u_offset each line's phase; a line shorter than a
// pixel, u_dist, has none).
constexpr const char kSkillLine[] = R"(void main() {
  vec4 c = texture(ts_BaseTexture, v_TexCoord) * v_Colour;
  float band = (0.5 + 0.5 * sin(v_TexCoord.x * 900.0 - u_time * 0.05 + u_offset * 0.01)) * step(1.0, u_dist);
  out_Colour = vec4(mix(c.rgb, vec3(1.0), band * 0.5 * clamp(u_amount, 0.0, 1.0)), c.a);
}
)";

// The skill tree's backdrop: the texture with slow waves of light that move with the view
// (u_offset) and the clock (u_time); u_uvs and u_texel place the frame on its page.
constexpr const char kSkillBackdrop[] = R"(void main() {
  vec4 c = texture(ts_BaseTexture, v_TexCoord) * v_Colour;
  vec2 local = (v_TexCoord - u_uvs.xy) / max(u_uvs.zw - u_uvs.xy, u_texel);
  float wave = 0.9 + 0.1 * sin(local.y * 9.0 + local.x * 5.0 + u_time * 0.004 - (u_offset.x + u_offset.y) *
      0.002);
  out_Colour = vec4(c.rgb * wave, c.a);
}
)";

// The skill tree's opening edge: as a mask (u_is_mask 1) its shape in white; as the glow its
// colour brightened by u_intensity, flickering with the clock.
constexpr const char kSkillEdge[] = R"(void main() {
  vec4 c = texture(ts_BaseTexture, v_TexCoord) * v_Colour;
  vec2 local = (v_TexCoord - u_uv.xy) / max(u_uv.zw - u_uv.xy, u_texel);
  float flicker = 0.9 + 0.1 * sin(local.x * 20.0 + u_time * 0.01 + u_offset.x * 0.01);
  if (u_is_mask > 0.5) {
    out_Colour = vec4(1.0, 1.0, 1.0, c.a);
  } else {
    out_Colour = vec4(c.rgb * (0.5 + u_intensity) * flicker, c.a * clamp(u_intensity + 0.2, 0.0, 1.0));
  }
}
)";

// The trees' crowns: the frame (u_uvs, its rectangle on the page) sampled a few texels aside, the
// more the higher in the frame, swinging with u_time; whitened by u_white_alpha.
constexpr const char kTreeSway[] = R"(void main() {
  float v = (v_TexCoord.y - u_uvs.y) / max(u_uvs.w - u_uvs.y, u_texel.y);
  float sway = sin(u_time * 0.01) * (1.0 - v) * 1.5;
  vec2 uv = vec2(clamp(v_TexCoord.x + sway * u_texel.x, u_uvs.x, u_uvs.z), v_TexCoord.y);
  vec4 c = texture(ts_BaseTexture, uv) * v_Colour;
  out_Colour = vec4(mix(c.rgb, vec3(1.0), clamp(u_white_alpha, 0.0, 1.0)), c.a);
}
)";

// The island's water: bands of light drifting along the frame (u_uv, its rectangle on the page)
// with u_time and the camera (u_cam_pos); as a mask (u_is_mask) it keeps the sprite's own alpha,
// else it is half as opaque.
constexpr const char kIslandWater[] = R"(void main() {
  vec4 c = texture(ts_BaseTexture, v_TexCoord) * v_Colour;
  float u = (v_TexCoord.x - u_uv.x) / max(u_uv.z - u_uv.x, u_texel.x);
  float shimmer = 0.5 + 0.5 * sin(u * 25.0 + u_time * 0.01 + u_cam_pos.x * 0.01);
  float alpha = u_is_mask > 0.5 ? c.a : c.a * 0.5;
  out_Colour = vec4(c.rgb * (0.9 + 0.2 * shimmer), alpha);
}
)";

// The island's grade: the room warmed a little and shimmering with slow caustics anchored to the
// room (u_cam_pos, u_time), as strong as u_color_ramp_intensity. The colour ramp's sampler is
// bound, but only its whole page is, not the ramp's frame, so the demo's grade does not read it.
constexpr const char kIslandColourRamp[] = R"(void main() {
  vec4 c = texture(ts_BaseTexture, v_TexCoord) * v_Colour;
  vec2 at = gl_FragCoord.xy + u_cam_pos;
  float caustic = sin(at.x * 0.045 + u_time * 0.002) * sin(at.y * 0.06 - u_time * 0.0015);
  vec3 graded = c.rgb * vec3(1.04, 1.02, 0.94) * (0.97 + 0.06 * caustic);
  out_Colour = vec4(mix(c.rgb, graded, clamp(u_color_ramp_intensity, 0.0, 1.0)), c.a);
}
)";

// The island's ocean surface laid over the view: opaque, and where the water's mask filled the
// alpha, a ripple that samples its neighbour a texel aside and a faint blue sheen.
constexpr const char kIslandOceanSurface[] = R"(void main() {
  vec4 c = texture(ts_BaseTexture, v_TexCoord);
  vec3 aside = texture(ts_BaseTexture, v_TexCoord + vec2(u_texel.x, 0.0)).rgb;
  vec3 water = mix(c.rgb, aside, 0.5) + vec3(0.02, 0.06, 0.1);
  out_Colour = vec4(mix(c.rgb, water, c.a), 1.0) * v_Colour;
}
)";

// The dive's grade: the room pulled towards a deep blue-green and shimmering with caustics
// anchored to the room, as strong as u_color_ramp_intensity; opaque, since it is drawn without
// blending. (The ramp's sampler is bound but not read, as on the island.)
constexpr const char kOceanColourRamp[] = R"(void main() {
  vec4 c = texture(ts_BaseTexture, v_TexCoord) * v_Colour;
  vec2 at = gl_FragCoord.xy + u_cam_pos;
  float caustic = sin(at.x * 0.035 + u_time * 0.0015) * sin(at.y * 0.05 + u_time * 0.001);
  vec3 deep = mix(c.rgb, vec3(0.05, 0.25, 0.35), 0.3) * (0.95 + 0.1 * caustic);
  out_Colour = vec4(mix(c.rgb, deep, clamp(u_color_ramp_intensity, 0.0, 1.0)), 1.0);
}
)";

// The dive's foreground: the sprite's frame (u_uv, u_texel) sampled with a slow wobble that
// u_time drives, so the shaded edges breathe. The wobble's phase runs along the frame's own
// texels (0.02 radian a texel), so its bands lie alike wherever the frame is placed
// on whatever page.
constexpr const char kForeground[] = R"(void main() {
  vec2 inside = (v_TexCoord - u_uv.xy) / u_texel * 0.02;
  vec2 wobble = vec2(sin(u_time * 0.003 + inside.y), cos(u_time * 0.002 + inside.x)) * u_texel;
  vec2 uv = clamp(v_TexCoord + wobble, u_uv.xy, u_uv.zw);
  out_Colour = texture(ts_BaseTexture, uv) * v_Colour;
}
)";

// A jellyfish's colour looked up along its rarity's ramp (a page of its own, dark at the left) by
// its brightness, as strongly as u_color_ramp_intensity: the silver and golden jellyfish.
constexpr const char kRampOf[] = R"(vec3 RampOf(vec3 p_colour) {
  float bright = clamp(dot(p_colour, vec3(0.299, 0.587, 0.114)) * 1.6, 0.02, 0.98);
  vec3 ramp = texture(u_color_ramp_texture, vec2(bright, 0.5)).rgb;
  return mix(p_colour, ramp, clamp(u_color_ramp_intensity, 0.0, 1.0));
}
)";

// A jellyfish's body: its frame (u_uvs, its rectangle on the page) sampled with a sideways sway,
// stronger toward the tentacles, that u_time drives and u_amount strengthens; recoloured along
// the rarity's ramp; then mixed toward u_blink_color by u_blink_alpha (the white blink of a hit,
// the magma jellyfish's red blink).
constexpr const char kJellyfish[] = R"(void main() {
  float v = (v_TexCoord.y - u_uvs.y) / max(u_uvs.w - u_uvs.y, u_texel.y);
  float sway = sin(u_time * 0.1 + v * 6.0) * clamp(u_amount, 0.0, 1.0) * 1.5 * v;
  vec2 uv = vec2(clamp(v_TexCoord.x + sway * u_texel.x, u_uvs.x, u_uvs.z), v_TexCoord.y);
  vec4 c = texture(ts_BaseTexture, uv) * v_Colour;
  out_Colour = vec4(mix(RampOf(c.rgb), u_blink_color, clamp(u_blink_alpha, 0.0, 1.0)), c.a);
}
)";

// A jellyfish drawn still (the inventories, the stations): the sprite recoloured along its
// rarity's ramp.
constexpr const char kJellyfishRamp[] = R"(void main() {
  vec4 c = texture(ts_BaseTexture, v_TexCoord) * v_Colour;
  out_Colour = vec4(RampOf(c.rgb), c.a);
}
)";

ShaderStageSpec Pixel(std::vector<ShaderUniformSpec> p_uniforms, std::vector<std::string> p_textures,
                      const std::string& p_main) {
  ShaderStageSpec pixel;
  pixel.uniforms = std::move(p_uniforms);
  pixel.textures = std::move(p_textures);
  pixel.body = std::string(kInputs) + p_main;
  return pixel;
}

// The spec of a named shader the demo draws with; none for the others.
std::optional<wad::ShaderSpec> SpecOf(std::string_view p_name) {
  ShaderStageSpec pixel;
  if (p_name == "sh_post_process") {
    pixel = Pixel({{"u_texel", UniformType::Float, 2, 0},
                   {"u_aberration", UniformType::Float, 1, 0},
                   {"u_saturation", UniformType::Float, 1, 0},
                   {"u_light_darken", UniformType::Float, 1, 0},
                   {"u_light_darken_color", UniformType::Float, 3, 0}},
                  {"ts_BaseTexture", "light_texture"}, kPostProcess);
  } else if (p_name == "sh_post_process_plain") {
    pixel = Pixel({{"u_saturation", UniformType::Float, 1, 0}}, {"ts_BaseTexture"}, kPostProcessPlain);
  } else if (p_name == "sh_menu_bg") {
    pixel = Pixel({{"u_white_alpha", UniformType::Float, 1, 0},
                   {"u_time", UniformType::Float, 1, 0},
                   {"u_texel", UniformType::Float, 2, 0},
                   {"u_uvs", UniformType::Float, 4, 0}},
                  {"ts_BaseTexture"}, kMenuBackground);
  } else if (p_name == "sh_tree_sway") {
    pixel = Pixel({{"u_white_alpha", UniformType::Float, 1, 0},
                   {"u_time", UniformType::Float, 1, 0},
                   {"u_texel", UniformType::Float, 2, 0},
                   {"u_uvs", UniformType::Float, 4, 0}},
                  {"ts_BaseTexture"}, kTreeSway);
  } else if (p_name == "sh_island_water") {
    pixel = Pixel({{"u_is_mask", UniformType::Float, 1, 0},
                   {"u_time", UniformType::Float, 1, 0},
                   {"u_texel", UniformType::Float, 2, 0},
                   {"u_uv", UniformType::Float, 4, 0},
                   {"u_cam_pos", UniformType::Float, 2, 0}},
                  {"ts_BaseTexture"}, kIslandWater);
  } else if (p_name == "sh_island_color_ramp" || p_name == "sh_ocean_color_ramp") {
    pixel = Pixel({{"u_time", UniformType::Float, 1, 0},
                   {"u_cam_pos", UniformType::Float, 2, 0},
                   {"u_color_ramp_intensity", UniformType::Float, 1, 0}},
                  {"ts_BaseTexture", "u_color_ramp_texture"},
                  p_name == "sh_island_color_ramp" ? kIslandColourRamp : kOceanColourRamp);
  } else if (p_name == "sh_jellyfish") {
    pixel = Pixel({{"u_time", UniformType::Float, 1, 0},
                   {"u_amount", UniformType::Float, 1, 0},
                   {"u_blink_color", UniformType::Float, 3, 0},
                   {"u_blink_alpha", UniformType::Float, 1, 0},
                   {"u_texel", UniformType::Float, 2, 0},
                   {"u_uvs", UniformType::Float, 4, 0},
                   {"u_color_ramp_intensity", UniformType::Float, 1, 0}},
                  {"ts_BaseTexture", "u_color_ramp_texture"}, std::string(kRampOf) + kJellyfish);
  } else if (p_name == "sh_jellyfish_ramp") {
    pixel = Pixel({{"u_color_ramp_intensity", UniformType::Float, 1, 0}},
                  {"ts_BaseTexture", "u_color_ramp_texture"}, std::string(kRampOf) + kJellyfishRamp);
  } else if (p_name == "sh_island_ocean_surface") {
    pixel = Pixel({{"u_texel", UniformType::Float, 2, 0}}, {"ts_BaseTexture"}, kIslandOceanSurface);
  } else if (p_name == "sh_foreground") {
    pixel = Pixel({{"u_time", UniformType::Float, 1, 0},
                   {"u_uv", UniformType::Float, 4, 0},
                   {"u_texel", UniformType::Float, 2, 0}},
                  {"ts_BaseTexture"}, kForeground);
  } else if (p_name == "sh_plasma_heat") {
    pixel = Pixel({{"u_red_amount", UniformType::Float, 1, 0}}, {"ts_BaseTexture"}, kPlasmaHeat);
  } else if (p_name == "sh_outline" || p_name == "sh_outline_confirmed") {
    pixel = Pixel({{"u_alpha", UniformType::Float, 1, 0}, {"u_texel", UniformType::Float, 2, 0}},
                  {"ts_BaseTexture"}, kOutline);
  } else if (p_name == "sh_tile_alpha") {
    pixel = Pixel({{"u_alpha", UniformType::Float, 1, 0}}, {"ts_BaseTexture"}, kTileAlpha);
  } else if (p_name == "sh_mask") {
    pixel = Pixel({{"u_mask_color", UniformType::Float, 3, 0}}, {"ts_BaseTexture"}, kMask);
  } else if (p_name == "sh_skill_line") {
    pixel = Pixel({{"u_time", UniformType::Float, 1, 0},
                   {"u_offset", UniformType::Float, 1, 0},
                   {"u_dist", UniformType::Float, 1, 0},
                   {"u_amount", UniformType::Float, 1, 0}},
                  {"ts_BaseTexture"}, kSkillLine);
  } else if (p_name == "sh_skill_backdrop") {
    pixel = Pixel({{"u_texel", UniformType::Float, 2, 0},
                   {"u_time", UniformType::Float, 1, 0},
                   {"u_uvs", UniformType::Float, 4, 0},
                   {"u_offset", UniformType::Float, 2, 0}},
                  {"ts_BaseTexture"}, kSkillBackdrop);
  } else if (p_name == "sh_skill_edge") {
    pixel = Pixel({{"u_intensity", UniformType::Float, 1, 0},
                   {"u_time", UniformType::Float, 1, 0},
                   {"u_offset", UniformType::Float, 2, 0},
                   {"u_texel", UniformType::Float, 2, 0},
                   {"u_uv", UniformType::Float, 4, 0},
                   {"u_is_mask", UniformType::Float, 1, 0}},
                  {"ts_BaseTexture"}, kSkillEdge);
  } else {
    return std::nullopt;
  }
  return wad::ShaderSpec{std::string(p_name), 2,           wad::TexturedVertexStage(), std::move(pixel),
                         std::nullopt,        std::nullopt};
}

}  // namespace

std::vector<std::optional<wad::ShaderSpec>> DemoShaderSpecs() {
  std::vector<std::optional<wad::ShaderSpec>> specs;
  for (const game::assets::Asset& shader : game::assets::Shaders())
    specs.push_back(shader.placeholder ? std::nullopt : SpecOf(shader.name));
  for (wad::ShaderSpec& spec : wad::PlaceholderEffectShaders()) specs.emplace_back(std::move(spec));
  return specs;
}

}  // namespace demo
