// Fonts: reading a font record of the game data file, loading a FreeType face, glyph lookup,
// kerning and measuring.
#include "runner/graphics/Font_Class.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <climits>
#include <cmath>

#include "runner/graphics/Font_Main.h"
#include "runner/graphics/Glyph_Cache.h"
#include "runner/graphics/Graphics_Host.h"
#include "runner/platform/Platform.h"

namespace graphics {

namespace {

// Used in place of a character the font lacks. GetGlyph looks it up once and returns null when it
// is missing as well.
constexpr uint32_t kFallbackCharacter = 0x25AF;
// A record may hold 65536 glyphs; a larger count is taken as a damaged record before the loop
// starts.
constexpr uint32_t kMaxGlyphs = 0x10000;
constexpr int32_t kNoWidestShift = -999;  // the added space's advance when no other glyph has one

// Toward zero, within 32 bits (a vector frame's bounds come from the game's file).
int32_t Truncated(float p_value) {
  // Written as a negated comparison so that NaN is caught too and gives 0, while values at or
  // below the lower limit give INT32_MIN.
  if (!(p_value > float(INT32_MIN))) return p_value < 0 ? INT32_MIN : 0;
  // INT32_MAX has no exact float, so the test uses 2147483648, the first value the cast could not
  // hold.
  if (p_value >= 2147483648.0f) return INT32_MAX;
  return int32_t(p_value);
}

FT_Face FaceOf(const GlyphCache* p_cache) {
  return p_cache != nullptr ? p_cache->Face() : nullptr;
}

// The glyph record at p_offset of the file; false when it does not fit.
bool ReadGlyph(platform::ByteReader& p_file, uint32_t p_offset, FontGlyph* out_glyph) {
  FontGlyph glyph;
  glyph.ch = p_file.U16At(p_offset);
  int16_t* fields[7] = {&glyph.x,     &glyph.y,      &glyph.width,  &glyph.height,
                        &glyph.shift, &glyph.offset, &glyph.yoffset};
  // The order of the pointers is the order in the file, two bytes apiece after the code: index 3,
  // the height, is read at offset 8.
  for (size_t i = 0; i < 7; ++i) *fields[i] = p_file.I16At(p_offset + 2 + 2 * i);
  const int16_t pairs = p_file.I16At(p_offset + 16);
  // Pairs take four bytes each from offset 18, so pair 1 is at 22 and 24. A negative count gives
  // no pairs, and a failed read ends the loop early. The output is written only after the whole
  // record has been read.
  for (int16_t i = 0; i < pairs && !p_file.Failed(); ++i)
    glyph.kerning.push_back(
        {p_file.I16At(p_offset + 18 + 4 * size_t(i)), p_file.I16At(p_offset + 20 + 4 * size_t(i))});
  if (p_file.Failed()) return false;
  *out_glyph = std::move(glyph);
  return true;
}

}  // namespace

CFontTS::CFontTS() = default;

CFontTS::~CFontTS() {
  // The face reads from m_file for as long as it is open, so it is closed here, before the members
  // are destroyed. The FreeType library must still be alive at this point. The cache then drops
  // its pointer to the closed face.
  if (FT_Face face = FaceOf(m_cache.get())) FT_Done_Face(face);
  if (m_cache) m_cache->ForgetFace();
}

bool CFontTS::LoadFromChunk(platform::ByteReader& p_file, uint32_t p_record, uint8_t p_format_version,
                            int32_t p_default_spread) {
  // From version 17 on the size is a float and four more integers lie at offsets 40 to 52, which
  // moves the glyph table from 44 to 60.
  const bool current = p_format_version >= 17;
  const uint32_t name_at = p_file.U32At(p_record + 4);
  const uint32_t sheet_at = p_file.U32At(p_record + 28);
  // The newer form may hold a negative size, of which the magnitude is used: -12.5 becomes 12.5.
  size = current ? std::fabs(p_file.F32At(p_record + 8)) : float(p_file.I32At(p_record + 8));
  bold = p_file.U32At(p_record + 12) != 0;
  italic = p_file.U32At(p_record + 16) != 0;
  const uint32_t range = p_file.U32At(p_record + 20);
  first = range & 0xFFFF;
  if (((range >> 16) & 0xFF) != 0) char_set = int32_t((range >> 16) & 0xFF);
  // The top byte is stored one higher, so that zero can mean not given and keep the member's
  // initial value. For 0x02010020 the word gives first 32, char_set 1 and anti_alias 1.
  if ((range >> 24) != 0) anti_alias = int32_t(range >> 24) - 1;
  last = p_file.U32At(p_record + 24);
  scale_x = p_file.F32At(p_record + 32);
  scale_y = p_file.F32At(p_record + 36);
  sdf_spread = p_default_spread;
  int32_t record_line_height = 0;
  uint32_t glyphs_at = p_record + 44;
  if (current) {
    ascender_offset = p_file.I32At(p_record + 40);
    ascender = p_file.I32At(p_record + 44);
    sdf_spread = p_file.I32At(p_record + 48);
    sdf_enabled = sdf_spread > 0;
    record_line_height = p_file.I32At(p_record + 52);
    glyphs_at = p_record + 60;
  }
  // The count lies directly before the offset table in both layouts, at 40 in the older one and at
  // 56 in the newer.
  const uint32_t count = p_file.U32At(glyphs_at - 4);
  if (p_file.Failed() || count > kMaxGlyphs) return false;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t at = p_file.U32At(glyphs_at + 4 * size_t{i});
    FontGlyph glyph;
    // A zero offset is an empty entry and is skipped, so the font may end up with fewer glyphs
    // than count.
    if (at != 0 && !ReadGlyph(p_file, at, &glyph)) return false;
    if (at != 0) glyphs.push_back(std::move(glyph));
  }
  // GlyphPosition uses a binary search and needs this order. Being stable, the sort keeps the
  // first of several glyphs with one code in front, and that is the one found.
  std::stable_sort(glyphs.begin(), glyphs.end(),
                   [](const FontGlyph& a, const FontGlyph& b) { return a.ch < b.ch; });
  for (const FontGlyph& glyph : glyphs) m_tallest = std::max<int32_t>(m_tallest, glyph.height);
  line_height = record_line_height != 0 ? record_line_height : m_tallest;
  if (sheet_at != 0) {
    const uint8_t* entry = p_file.BytesAt(sheet_at, sizeof(TPageEntry));
    // The font keeps a pointer and not a copy, so the bytes behind it must outlive the font.
    sheet = reinterpret_cast<const TPageEntry*>(entry);
  }
  if (name_at != 0) name = std::string(p_file.TextAt(name_at));
  return !p_file.Failed();
}

// ---- FreeType faces -----------------------------------------------------------------------

void CFontTS::LoadFreeType(Graphics& p_graphics, FreeTypeState& p_freetype, std::vector<uint8_t> p_bytes) {
  // Stored before the face is opened, since FT_New_Memory_Face does not copy the data. The vector
  // must not change while the face is open.
  m_file = std::move(p_bytes);
  FT_Face face = nullptr;
  FT_Error error = p_freetype.library == nullptr ? FT_Err_Invalid_Library_Handle
                                                 : FT_New_Memory_Face(p_freetype.library, m_file.data(),
                                                                      FT_Long(m_file.size()), 0, &face);
  if (error != 0) {
    platform::DebugConsole().OutputError("FreeType :: error = %08x(%d) :: Unable to open font file %s\n",
                                         error, error, name.c_str());
    valid = false;
    return;
  }
  // Closes the face itself because no cache holds it yet, so the destructor could not reach it.
  auto fail = [&](const char* p_text) {
    platform::DebugConsole().Output(p_text, error, error);
    FT_Done_Face(face);
    valid = false;
  };
  // FreeType takes the size in 1/64 points: a size of 12 is passed as 768. The width of 0 means
  // the same as the height.
  if ((error = FT_Set_Char_Size(face, 0, FT_F26Dot6(size * 64.0f), CFontTS::kRasterDpi,
                                CFontTS::kRasterDpi)) != 0)
    return fail("FreeType :: error = %08x(%d) :: Unable to set font pixel size\n");
  if ((error = FT_Select_Charmap(face, FT_ENCODING_UNICODE)) != 0)
    return fail("FreeType :: error = %08x(%d) :: Unable to select unicode font character map\n");

  FontGlyph space;
  space.ch = 32;
  if (FT_Load_Char(face, 32, FT_LOAD_DEFAULT) == 0) space.shift = int16_t(Ceil26Dot6(face->glyph->advance.x));
  // Added whether or not the face has a space, so the list is not empty. The stable sort keeps it
  // ahead of the face's own glyph for 32, and look-ups find this one.
  glyphs.push_back(space);
  std::vector<std::pair<FT_ULong, FT_UInt>> codes;
  FT_UInt index = 0;
  // Index 0 marks the end of the character map. Codes from 0x10000 on are dropped because a glyph
  // stores its code in 16 bits.
  for (FT_ULong code = FT_Get_First_Char(face, &index); index != 0;
       code = FT_Get_Next_Char(face, code, &index))
    if (code < 0x10000) codes.emplace_back(code, index);
  const int64_t ascender_26 = face->size->metrics.ascender;
  for (const auto& [code, glyph_index] : codes) {
    FontGlyph glyph;
    glyph.ch = uint16_t(code);
    // Marks the glyph as not yet drawn; GetGlyph puts it on the texture when it is first wanted.
    glyph.x = glyph.y = -1;
    if (FT_Load_Glyph(face, glyph_index, FT_LOAD_DEFAULT) == 0) {
      const FT_Glyph_Metrics& metrics = face->glyph->metrics;
      glyph.width = int16_t(Ceil26Dot6(metrics.width));
      // Measured from the ascender line down to the glyph's lowest edge, in 1/64 pixels before
      // rounding. With ascender 640, height 576 and bearing 448 this is 768, or 12 pixels.
      glyph.height = int16_t(Ceil26Dot6(ascender_26 + metrics.height - metrics.horiBearingY));
      glyph.shift = int16_t(Ceil26Dot6(metrics.horiAdvance));
      glyph.offset = int16_t(Ceil26Dot6(metrics.horiBearingX));
    }
    if (FT_HAS_KERNING(face) && code >= first && code <= last) {
      // Compares the characters of the range with one another, so the work grows with the square
      // of their number. The other character is the left one of the pair. FreeType lists codes in
      // rising order, which FindKerning's search depends on.
      for (const auto& [other, other_index] : codes) {
        if (other < first || other > last) continue;
        FT_Vector kerning{};
        if (FT_Get_Kerning(face, other_index, glyph_index, FT_KERNING_DEFAULT, &kerning) == 0 &&
            kerning.x != 0)
          glyph.kerning.push_back({int16_t(other), int16_t(Ceil26Dot6(kerning.x))});
      }
    }
    glyphs.push_back(std::move(glyph));
  }
  std::stable_sort(glyphs.begin(), glyphs.end(),
                   [](const FontGlyph& a, const FontGlyph& b) { return a.ch < b.ch; });
  line_height = Ceil26Dot6(face->size->metrics.height);
  m_cache = std::make_unique<GlyphCache>();
  if (!m_cache->Create(p_graphics, face, glyphs.size(), line_height,
                       Ceil26Dot6(face->size->metrics.max_advance), p_graphics.fonts.texture_page_size)) {
    // The cache lets go of the face before it is destroyed, and the face is then closed here,
    // once.
    m_cache->ForgetFace();
    m_cache.reset();
    FT_Done_Face(face);
    valid = false;
    return;
  }
  texture = m_cache->TexturePageIndex();
  m_cache->applied_spread = sdf_spread;
}

// ---- Sprite fonts ------------------------------------------------------------------------

SpriteSlot& SpriteService() {
  return GraphicsSystem::State().sprites;
}

void CFontTS::BuildFromSprite(int32_t p_sprite, const std::vector<uint32_t>& p_map, bool p_proportional,
                              int32_t p_separation) {
  SpriteSource& sprites = Sprites();
  SpriteFontSprite source;
  if (!sprites.Find(p_sprite, &source)) {
    valid = false;
    return;
  }
  name = source.name != nullptr ? source.name : "";
  if (source.frame_count <= 0) {
    valid = false;
    return;
  }
  sprite = p_sprite;
  // Frames without a code and codes without a frame are left out: five frames with three codes
  // give three glyphs.
  const size_t frames = std::min(size_t(source.frame_count), p_map.size());
  const bool has_space =
      std::any_of(p_map.begin(), p_map.end(), [](uint32_t p_ch) { return (p_ch & 0xFFFF) == 32; });
  int32_t widest = kNoWidestShift;
  for (size_t j = 0; j < frames; ++j) {
    float left = 0, right = float(source.width);
    if (p_proportional) sprites.FrameExtent(p_sprite, int32_t(j), &left, &right);
    FontGlyph glyph;
    glyph.ch = uint16_t(p_map[j]);
    glyph.width = int16_t(j);  // the frame
    glyph.height = int16_t(source.height);
    // A frame whose extent runs from 3 to 11, with a separation of 2, advances by 10 and gets the
    // offset -3, which removes its empty left margin.
    glyph.shift = int16_t(Truncated(right - left + float(p_separation)));
    glyph.offset = int16_t(Truncated(-left));
    if (glyph.ch != 32) widest = std::max<int32_t>(widest, glyph.shift);
    line_height = std::max<int32_t>(line_height, glyph.height);
    glyphs.push_back(std::move(glyph));
  }
  if (!has_space) {
    FontGlyph space;
    space.ch = 32;
    space.width = int16_t(frames);
    space.height = int16_t(source.height);
    // As wide as the widest other glyph, or kNoWidestShift when there is none.
    space.shift = int16_t(widest);
    glyphs.push_back(std::move(space));
  }
  std::stable_sort(glyphs.begin(), glyphs.end(),
                   [](const FontGlyph& a, const FontGlyph& b) { return a.ch < b.ch; });
  // The list has at least one glyph here, because an empty map has no space and so gets one added.
  first = glyphs.front().ch;
  last = first + uint32_t(glyphs.size());
}

// ---- Lookup and measuring -----------------------------------------------------------------

// The first glyph of each code below kIndexedCodes. Built on the first look-up; each position is
// checked against its glyph when used, so glyphs added later are still found.
void CFontTS::IndexGlyphs() {
  m_index.assign(kIndexedCodes, kNotIndexed);
  for (size_t i = 0; i < glyphs.size() && i < kNotIndexed; ++i) {
    const uint16_t ch = glyphs[i].ch;
    // Keeps the first glyph of a code, the same one the binary search would return.
    if (ch < kIndexedCodes && m_index[ch] == kNotIndexed) m_index[ch] = uint16_t(i);
  }
}

size_t CFontTS::GlyphPosition(uint32_t p_ch) {
  if (p_ch < kIndexedCodes) {
    if (m_index.empty()) IndexGlyphs();
    const size_t at = m_index[p_ch];
    // The entry is only a hint. If it is unset or its glyph has another code, the binary search
    // below decides.
    if (at < glyphs.size() && glyphs[at].ch == p_ch) return at;
  }
  const auto found =
      std::lower_bound(glyphs.begin(), glyphs.end(), p_ch,
                       [](const FontGlyph& p_glyph, uint32_t p_code) { return p_glyph.ch < p_code; });
  return found != glyphs.end() && found->ch == p_ch ? size_t(found - glyphs.begin()) : glyphs.size();
}

FontGlyph* CFontTS::GetGlyph(uint32_t p_ch, bool p_cache_it) {
  const size_t index = GlyphPosition(p_ch);
  if (index == glyphs.size())
    return p_ch != kFallbackCharacter ? GetGlyph(kFallbackCharacter, p_cache_it) : nullptr;
  FontGlyph& glyph = glyphs[index];
  Graphics* graphics = Graphics::Get();
  // Measuring passes false and draws nothing. Glyphs without an area have no pixels to place and
  // are skipped.
  if (p_cache_it && m_cache && graphics != nullptr && glyph.width > 0 && glyph.height > 0) {
    const uint64_t frame = graphics->batch.FrameCounter();
    // The glyph is added before it is touched, both with its position in glyphs, so the list must
    // not be reordered once glyphs are cached.
    if (glyph.x == -1 && glyph.y == -1) m_cache->AddGlyph(*graphics, glyph, index, frame, anti_alias > 0);
    m_cache->Touch(index, frame);
  }
  return &glyph;
}

const FontKerningPair* CFontTS::FindKerning(int32_t p_other, const FontGlyph& p_glyph) {
  const auto found =
      std::lower_bound(p_glyph.kerning.begin(), p_glyph.kerning.end(), p_other,
                       [](const FontKerningPair& p_pair, int32_t p_code) { return p_pair.other < p_code; });
  return found != p_glyph.kerning.end() && found->other == p_other ? &*found : nullptr;
}

int32_t CFontTS::GetAdvance(uint32_t p_ch) {
  const FontGlyph* glyph = GetGlyph(p_ch, false);
  // This is the unscaled advance, while TextWidth and TextWidthN multiply by scale_x.
  return glyph != nullptr ? glyph->shift : 0;
}

int32_t CFontTS::TextWidth(const uint32_t* p_text, float p_spacing) {
  int32_t width = 0;
  for (const uint32_t* c = p_text; *c != 0; ++c) {
    const FontGlyph* glyph = GetGlyph(*c, false);
    const float advance = glyph != nullptr ? float(glyph->shift) : 0.0f;
    // Cut to a whole number after each character: two glyphs of shift 5 at scale 1.5 give 7 and
    // then 14, where TextWidthN gives 15.
    width = int32_t(advance * scale_x + float(width));
    if (c[1] != 0) width = int32_t(float(width) + p_spacing);
  }
  return width;
}

float CFontTS::TextWidthN(const uint32_t* p_text, int32_t p_count, float p_spacing) {
  float width = 0;
  for (int32_t i = 0; i < p_count && p_text[i] != 0; ++i) {
    const FontGlyph* glyph = GetGlyph(p_text[i], false);
    width += (glyph != nullptr ? float(glyph->shift) : 0.0f) * scale_x;
    // Spacing goes between characters, so none is added after the last one counted.
    if (i + 1 < p_count && p_text[i + 1] != 0) width += p_spacing;
  }
  return width;
}

// ---- Distance fields and textures ---------------------------------------------------------

void CFontTS::EnableSDF(bool p_on) {
  if (!m_cache) return;
  sdf_enabled = p_on;
  // When the mode really changes, the cache is reset, as its glyphs were drawn in the other mode.
  if (p_on == m_cache->SDFMode()) return;
  m_cache->SetSDFMode(p_on);
  if (Graphics* graphics = Graphics::Get()) m_cache->Reset(*graphics);
}

void CFontTS::SetSDFSpread(int32_t p_spread) {
  if (!m_cache) return;
  sdf_spread = p_spread;
  if (p_spread == m_cache->applied_spread) return;
  m_cache->applied_spread = p_spread;
  Graphics* graphics = Graphics::Get();
  // Outside distance field mode the new spread is just recorded; switching the mode on later
  // resets the cache anyway.
  if (m_cache->SDFMode() && graphics != nullptr) m_cache->Reset(*graphics);
}

int32_t CFontTS::GlyphTexturePage() const {
  return sheet != nullptr ? sheet->texture_page : texture;
}

void CFontTS::ReleaseTexture(Graphics& p_graphics) {
  if (m_cache) m_cache->Release(p_graphics);
  // Cleared so that the released page's index is not handed out again.
  texture = -1;
}

}  // namespace graphics
