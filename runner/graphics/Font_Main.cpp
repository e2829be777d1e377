// The font table, the FreeType library and the distance-field shaders.
#include "runner/graphics/Font_Main.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H

#include <algorithm>
#include <cstdio>
#include <utility>

#include "runner/data/Data.h"
#include "runner/graphics/Graphics_Host.h"
#include "runner/platform/Platform.h"

namespace graphics {

namespace {

// Indexed by the shader kind that SDFBegin picks: 0 without effects, 1 with effects, 2 for the
// shadow pass. kSDFUniforms and m_sdf use the same order.
constexpr const char* kSDFShaderNames[3] = {"__vv_sdf_shader", "__vv_sdf_effect_shader",
                                            "__vv_sdf_blur_shader"};
// A name's place in its list is the number SDFBegin passes to `set` and `colour`, so adding or
// moving a name means renumbering those calls. In the second list, for instance, 5 is
// "ts_SDF_Outline_Thresh".
const std::vector<std::string> kSDFUniforms[3] = {
    {"ts_SDF_Dist_UV"},
    {"ts_SDF_Dist_UV", "ts_SDF_DrawGlow", "ts_SDF_Glow_MinMax", "ts_SDF_Glow_Col", "ts_SDF_DrawOutline",
     "ts_SDF_Outline_Thresh", "ts_SDF_Outline_Col", "ts_SDF_Core_Thresh", "ts_SDF_Core_Col"},
    {"ts_SDF_Blur_MinMax", "ts_SDF_Blur_Col"},
};
constexpr uint32_t kMaxFonts = 0x100000;

// A colour word and its alpha as the four floats of a colour uniform.
void ColourUniform(uint32_t p_colour, float p_alpha, float out_values[4]) {
  // The lowest byte goes first and the word's top byte is ignored, since alpha comes separately:
  // 0xFF0000FF with alpha 0.5 gives 1, 0, 0, 0.5.
  out_values[0] = float(p_colour & 0xFF) / 255.0f;
  out_values[1] = float((p_colour >> 8) & 0xFF) / 255.0f;
  out_values[2] = float((p_colour >> 16) & 0xFF) / 255.0f;
  out_values[3] = p_alpha;
}

// Stands in for the platform's system font folder: the font package's folder.
constexpr const char kSystemFontFolder[] = "/usr/share/fonts/truetype/dejavu/";

// Leaves out_bytes untouched on failure, so ReadFontFile can try one place after another with the
// same vector.
bool ReadWhole(const std::string& p_path, std::vector<uint8_t>* out_bytes) {
  if (p_path.empty()) return false;
  platform::FileBytes file = platform::ReadRegularFile(p_path, platform::kAnyFileSize);
  if (file.status != platform::FileReadStatus::Read) return false;
  *out_bytes = std::move(file.bytes);
  return true;
}

}  // namespace

// font_add's name: the save area first, then the game's own files (both through the sandbox),
// then the system font folder by a plain file name only, as given and with ".ttf" appended.
bool ReadFontFile(const std::string& p_name, std::vector<uint8_t>* out_bytes) {
  char mapped[data::kMappedPathSize];
  if (data::MapPathForWrite(mapped, sizeof(mapped), p_name.c_str()) == 0 && ReadWhole(mapped, out_bytes))
    return true;
  if (data::MapPathForRead(mapped, sizeof(mapped), p_name.c_str()) == 0 && ReadWhole(mapped, out_bytes))
    return true;
  // A name with a separator could lead out of the font folder, so only a bare name gets this far:
  // "DejaVuSans" is tried as it stands and then as "DejaVuSans.ttf", while "../x" is refused.
  const bool plain =
      !p_name.empty() && p_name.find_first_of("/\\") == std::string::npos && p_name != "." && p_name != "..";
  if (!plain) return false;
  return ReadWhole(kSystemFontFolder + p_name, out_bytes) ||
         ReadWhole(kSystemFontFolder + p_name + ".ttf", out_bytes);
}

FontTable::~FontTable() {
  m_fonts.clear();  // the faces go before the library
  // FT_Done_FreeType also destroys the faces still open in the library, so a font that outlived
  // this call would hold a dead face.
  if (m_freetype.library != nullptr) FT_Done_FreeType(m_freetype.library);
}

void FontTable::EnsureLibrary() {
  if (m_freetype.library != nullptr) return;
  if (const FT_Error error = FT_Init_FreeType(&m_freetype.library); error != 0) {
    platform::DebugConsole().OutputError("Error while initialising FreeType %d\n", error);
    // Null marks the library as not running, which the other methods test for; a later call tries
    // to start it again.
    m_freetype.library = nullptr;
  }
}

void FontTable::Init() {
  EnsureLibrary();
  if (m_freetype.library != nullptr) {
    // When the property can't be read, current_spread keeps the value it had.
    FT_Int spread = 0;
    if (const FT_Error error = FT_Property_Get(m_freetype.library, "bsdf", "spread", &spread); error != 0)
      platform::DebugConsole().OutputError("Couldn't get SDF spread value from FreeType %d\n", error);
    else
      m_freetype.current_spread = spread;
  }
  m_fonts.clear();
  m_names.clear();
}

void FontTable::Free() {
  for (const std::unique_ptr<CFontTS>& font : m_fonts)
    if (font) font->ReleaseTexture(m_graphics);
  m_fonts.clear();
  m_names.clear();
}

bool FontTable::LoadChunk(platform::ByteReader p_payload, platform::ByteReader p_file, uint8_t p_version) {
  const uint32_t count = p_payload.U32();
  // The count is checked against both the limit and the bytes left in the chunk before it sizes
  // the two vectors.
  if (p_payload.Failed() || count > kMaxFonts || !p_payload.Fits(count, 4)) return false;
  // The fonts are built in local vectors and moved into the table only after the last record is
  // read, so each failure return leaves the table as it was.
  std::vector<std::unique_ptr<CFontTS>> fonts(count);
  std::vector<std::string> names(count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t offset = p_payload.U32();
    // An empty slot still takes up its index, so the fonts after it keep the indices the file
    // gives them.
    if (offset == 0) continue;
    auto font = std::make_unique<CFontTS>();
    if (!font->LoadFromChunk(p_file, offset, p_version, m_freetype.current_spread)) return false;
    // A record's first word is the offset of its name. The name is copied out of the file here.
    const std::string_view name = p_file.TextAt(p_file.U32At(offset));
    if (p_file.Failed()) return false;
    names[i] = std::string(name);
    fonts[i] = std::move(font);
  }
  m_fonts = std::move(fonts);
  m_names = std::move(names);
  return true;
}

// ---- Adding, deleting, lookup -------------------------------------------------------------

int32_t FontTable::Append(std::unique_ptr<CFontTS> p_font) {
  // Tested before anything is pushed, so an invalid font is destroyed on return and uses up no
  // index.
  if (!p_font->valid) return -1;
  // Fonts and names grow together and share one index. With five slots in the table, the new font
  // gets index 5 and the name "__newfont5".
  const auto index = int32_t(m_fonts.size());
  m_fonts.push_back(std::move(p_font));
  char name[32];
  std::snprintf(name, sizeof(name), "__newfont%d", index);
  m_names.emplace_back(name);
  return index;
}

int32_t FontTable::Add(const std::string& p_name, float p_size, bool p_bold, bool p_italic, int32_t p_first,
                       int32_t p_last) {
  // LoadFreeType takes no size, style or character range as arguments, so these have to be in the
  // font's fields before the call.
  auto font = std::make_unique<CFontTS>();
  font->name = p_name;
  font->size = p_size;
  font->bold = p_bold;
  font->italic = p_italic;
  font->first = uint32_t(std::max(p_first, 0));
  // The last character is held to 0..255: a request for 32 to 1000 becomes 32 to 255.
  font->last = uint32_t(std::clamp(p_last, 0, 255));
  font->char_set = 0;
  font->anti_alias = add_anti_alias ? 3 : 0;
  font->sdf_spread = m_freetype.current_spread;
  std::vector<uint8_t> bytes;
  if (read_font_file(p_name, &bytes)) {
    font->LoadFreeType(m_graphics, m_freetype, std::move(bytes));
  } else {
    platform::DebugConsole().OutputError("FreeType :: unable to find font file %s\n", p_name.c_str());
    // Append turns this into a result of -1.
    font->valid = false;
  }
  return Append(std::move(font));
}

int32_t FontTable::AddSprite(int32_t p_sprite, const std::vector<uint32_t>& p_map, bool p_proportional,
                             int32_t p_separation) {
  auto font = std::make_unique<CFontTS>();
  font->BuildFromSprite(p_sprite, p_map, p_proportional, p_separation);
  return Append(std::move(font));
}

bool FontTable::ReplaceSprite(int32_t p_index, int32_t p_sprite, const std::vector<uint32_t>& p_map,
                              bool p_proportional, int32_t p_separation) {
  if (Find(p_index) == nullptr) return false;
  // The new font is finished and checked before the old one is touched. The swap destroys the old
  // font, so pointers obtained earlier from Find for this slot become invalid.
  auto font = std::make_unique<CFontTS>();
  font->BuildFromSprite(p_sprite, p_map, p_proportional, p_separation);
  if (!font->valid) return false;
  m_fonts[size_t(p_index)]->ReleaseTexture(m_graphics);
  m_fonts[size_t(p_index)] = std::move(font);
  return true;
}

bool FontTable::Delete(int32_t p_index) {
  CFontTS* font = Find(p_index);
  if (font == nullptr) return false;
  font->ReleaseTexture(m_graphics);
  // The slot stays behind empty, so the indices of the other fonts don't change.
  m_fonts[size_t(p_index)].reset();
  m_names[size_t(p_index)].clear();
  return true;
}

// Null stands for both an index outside the table and an empty slot. The pointer stays owned by
// the table.
CFontTS* FontTable::Find(int32_t p_index) const {
  if (p_index < 0 || size_t(p_index) >= m_fonts.size()) return nullptr;
  return m_fonts[size_t(p_index)].get();
}

// Unlike Count, this skips empty slots: three slots with one deleted give Count 3 and CountLoaded
// 2.
int32_t FontTable::CountLoaded() const {
  return int32_t(
      std::count_if(m_fonts.begin(), m_fonts.end(), [](const auto& p_font) { return p_font != nullptr; }));
}

// The pointer refers to the table's own string. Don't keep it past adding or deleting a font,
// since growth of m_names can move the strings.
const char* FontTable::GetName(int32_t p_index) const {
  return Find(p_index) != nullptr ? m_names[size_t(p_index)].c_str() : "<undefined>";
}

int32_t FontTable::FindByName(std::string_view p_name) const {
  // The lowest index wins when names repeat. The slot is tested first because a deleted one has an
  // empty name, which an empty p_name would otherwise match.
  for (size_t i = 0; i < m_fonts.size(); ++i)
    if (m_fonts[i] && m_names[i] == p_name) return int32_t(i);
  return -1;
}

// Appends in ascending order and doesn't clear what out_ids already holds.
void FontTable::CollectIds(std::vector<int32_t>& out_ids) const {
  for (size_t i = 0; i < m_fonts.size(); ++i)
    if (m_fonts[i]) out_ids.push_back(int32_t(i));
}

// ---- Distance-field drawing ---------------------------------------------------------------

void FontTable::SDFShadersInit() {
  // Shaders and uniform handles are looked up by name once and kept. Until this has run, SDFBegin
  // finds a null shader and binds nothing.
  for (int kind = 0; kind < 3; ++kind) {
    SDFShader& sdf = m_sdf[kind];
    sdf.shader = m_graphics.shaders.Get(m_graphics.shaders.Find(kSDFShaderNames[kind]));
    sdf.handles.clear();
    for (const std::string& uniform : kSDFUniforms[kind])
      sdf.handles.push_back(m_graphics.shaders.GetUniformIndex(sdf.shader, uniform));
  }
}

// Ask before SDFBegin: once that has applied its own shader, Applied is no longer null and the
// answer is false. As in SDFBegin, p_params replaces the font's own effects entirely when given.
bool FontTable::NeedsShadowPass(const CFontTS* p_font, const FontEffectParams* p_params) const {
  if (p_font == nullptr) return false;
  const FontEffectParams& params = p_params != nullptr ? *p_params : p_font->effects;
  return m_graphics.shaders.Applied() == nullptr && p_font->sdf_enabled && params.enabled &&
         params.drop_shadow_enable;
}

void FontTable::SetSpread(const CFontTS& p_font) {
  // The spread belongs to the shared library and not to a face, so it has to follow the font in
  // use. Fonts without a FreeType face have nothing to rasterise and are skipped.
  if (!p_font.IsFreeType() || p_font.sdf_spread == m_freetype.current_spread || m_freetype.library == nullptr)
    return;
  const FT_Int spread = p_font.sdf_spread;
  if (FT_Property_Set(m_freetype.library, "bsdf", "spread", &spread) == 0) {
    m_freetype.current_spread = spread;
  } else {
    platform::DebugConsole().OutputError("Could not set spread value of %d for SDF rendering of font %s\n",
                                         p_font.sdf_spread,
                                         p_font.name.empty() ? "unknown" : p_font.name.c_str());
  }
}

// Doesn't look at sdf_enabled, which is left to the caller. sdf_spread must not be 0, as it is a
// divisor below. Pairs don't nest: a second call binds nothing, and the first SDFEnd ends the
// binding.
void FontTable::SDFBegin(CFontTS* p_font, bool p_shadow_pass, const FontEffectParams* p_params) {
  if (p_font == nullptr) return;
  const int32_t page_index = p_font->GlyphTexturePage();
  const TexturePage* page = page_index >= 0 ? m_graphics.texture_pages.Get(page_index) : nullptr;
  if (page == nullptr || page->texture_width == 0 || page->texture_height == 0) return;
  // Done before the check for a user's shader, because glyphs rendered into the cache need the
  // font's spread whichever shader draws them.
  SetSpread(*p_font);
  const FontEffectParams& p = p_params != nullptr ? *p_params : p_font->effects;
  ShaderTable& shaders = m_graphics.shaders;
  if (shaders.Applied() != nullptr) return;  // SDF text then draws with the user's shader
  // A shadow pass without an enabled drop shadow falls back to kind 1, and disabled effects give
  // kind 0 in either pass.
  const int kind = !p.enabled ? 0 : (p_shadow_pass && p.drop_shadow_enable ? 2 : 1);
  const SDFShader& sdf = m_sdf[kind];
  if (sdf.shader == nullptr || m_active_kind != -1) return;
  shaders.SetPending(sdf.shader);
  shaders.Apply();

  // `threshold` maps a distance from the glyph's edge to a field value that falls as the distance
  // grows. With a spread of 8, k is 1/16: distance 0 gives 0.5, 4 gives 0.25 and -4 gives 0.75. A
  // distance of 8 or more would reach 0 or below and is clamped to 0.001.
  const float s = float(p_font->sdf_spread);
  const float k = 1.0f / (2.0f * s);
  auto threshold = [&](float p_d) { return std::clamp(1.0f - (p_d * k + 0.5f), 0.001f, 0.9999f); };
  auto set = [&](size_t p_which, std::initializer_list<float> p_values) {
    shaders.SetUniformF(sdf.handles[p_which], int(p_values.size()), p_values.begin());
  };
  auto colour = [&](size_t p_which, uint32_t p_colour, float p_alpha) {
    float values[4];
    ColourUniform(p_colour, p_alpha, values);
    shaders.SetUniformF(sdf.handles[p_which], 4, values);
  };
  const float dist_u = float(page->texture_width) * 0.4f / s;
  const float dist_v = float(page->texture_height) * 0.4f / s;
  if (kind == 2) {
    // Softness is split evenly around the thickness. With softness 4, thickness 0 and spread 8, h
    // is 2 and the pair is 0.375 and 0.625.
    const float h = p.drop_shadow_softness * 0.5f;
    set(0, {threshold(p.thickness + h), 1.0f - ((p.thickness - h) * k + 0.5f)});
    colour(1, p.drop_shadow_colour, p.drop_shadow_alpha);
  } else {
    set(0, {dist_u, dist_v});
  }
  // The glow's end is passed before its start because the farther distance has the lower
  // threshold, which puts the minimum first. The defaults 0 and 32 at spread 8 give 0.001 and 0.5.
  if (kind == 1) {
    set(1, {p.glow_enable ? 1.0f : 0.0f});
    set(2, {threshold(p.thickness + p.glow_end), threshold(p.thickness + p.glow_start)});
    colour(3, p.glow_colour, p.glow_alpha);
    set(4, {p.outline_enable ? 1.0f : 0.0f});
    set(5, {threshold(p.thickness + p.outline_distance)});
    colour(6, p.outline_colour, p.outline_alpha);
    set(7, {threshold(p.thickness)});
    colour(8, p.core_colour, p.core_alpha);
  }
  // Read after Apply, so it is the stage of the shader just bound; a negative stage falls back to
  // 0.
  const int stage = std::max(shaders.BaseTextureStage(), 0);
  m_saved_mag = m_graphics.render_states.GetSamplerState(stage, kSsMagFilter);
  m_saved_min = m_graphics.render_states.GetSamplerState(stage, kSsMinFilter);
  m_graphics.render_states.SetSamplerState(stage, kSsMagFilter, 1);
  m_graphics.render_states.SetSamplerState(stage, kSsMinFilter, 1);
  // Set last, so after any early return above it is unchanged and SDFEnd won't restore filters
  // that were never saved.
  m_active_kind = kind;
}

void FontTable::SDFEnd() {
  if (m_active_kind == -1) return;
  // Has to be read while the SDF shader is still bound, so that the filters go back to the same
  // stage SDFBegin took them from.
  const int stage = std::max(m_graphics.shaders.BaseTextureStage(), 0);
  m_graphics.render_states.SetSamplerState(stage, kSsMagFilter, m_saved_mag);
  m_graphics.render_states.SetSamplerState(stage, kSsMinFilter, m_saved_min);
  m_graphics.shaders.SetPending(nullptr);
  m_graphics.shaders.Apply();
  m_active_kind = -1;
}

}  // namespace graphics
