// The atlas text reader: pages, each a name line followed by its fields, then its regions, each a
// name line followed by indented fields; a blank line ends a page. Both the field names of the
// 4.0 form ("bounds", "offsets", "rotate: 90") and the older ones ("xy", "size", "orig",
// "offset", "rotate: true") are read.
#include <charconv>

#include "runner/sprite/Skeleton_Data.h"

namespace sprite::skel {

namespace {

// Largest page or region side taken; larger values are refused as malformed.
constexpr int32_t kSideLimit = 1 << 16;

// Fields lose their indentation here, so the reader tells a field from a name by its colon, not by
// leading blanks.
std::string_view Trim(std::string_view p_text) {
  while (!p_text.empty() && (p_text.front() == ' ' || p_text.front() == '\t')) p_text.remove_prefix(1);
  // A carriage return is cut from the end only, which lets text with CRLF line ends read the same
  // as text with LF.
  while (!p_text.empty() && (p_text.back() == ' ' || p_text.back() == '\t' || p_text.back() == '\r'))
    p_text.remove_suffix(1);
  return p_text;
}

// Up to four comma-separated integers; false on a bad number. out_count gets how many.
bool ReadInts(std::string_view p_value, int32_t (&out_values)[4], int* out_count) {
  // An empty value passes with a count of 0, so callers must compare the count with the one they
  // need before they use out_values.
  int count = 0;
  while (!p_value.empty()) {
    if (count == 4) return false;
    const size_t comma = p_value.find(',');
    const std::string_view item = Trim(p_value.substr(0, comma));
    const auto [end, error] = std::from_chars(item.data(), item.data() + item.size(), out_values[count]);
    // The end check refuses trailing text: "12px" parses as 12 but stops at "p", so the list
    // fails. Numbers too large for 32 bits come back as an error code.
    if (error != std::errc() || end != item.data() + item.size() || item.empty()) return false;
    ++count;
    if (comma == std::string_view::npos) break;
    p_value.remove_prefix(comma + 1);
  }
  *out_count = count;
  return true;
}

// Holds the parse state for one text. m_page_open and m_region decide what a line means: a name
// opens a page when none is open and otherwise a region, and a field goes to the newest region if
// one is open, else to the newest page.
class AtlasReader {
 public:
  AtlasReader(Atlas& r_atlas, std::string* out_error) : m_atlas(r_atlas), m_error(out_error) {}

  bool Read(std::string_view p_text) {
    while (!p_text.empty()) {
      const size_t newline = p_text.find('\n');
      const std::string_view line = Trim(p_text.substr(0, newline));
      p_text.remove_prefix(newline == std::string_view::npos ? p_text.size() : newline + 1);
      // Counted before the line is handled, so the numbers in error messages start at 1.
      ++m_line;
      if (!Line(line)) return false;
    }
    // The text may end without a blank line, so the last region still has to be completed here.
    return Finish();
  }

 private:
  bool Fail(const char* p_what) {
    if (m_error) *m_error = "atlas line " + std::to_string(m_line) + ": " + p_what;
    return false;
  }

  bool Line(std::string_view p_line) {
    if (p_line.empty()) {
      if (!m_page_open) return true;
      // With the page closed, the next name line starts a new page instead of a region. Further
      // blank lines then have no effect.
      m_page_open = false;
      return Finish();
    }
    const size_t colon = p_line.find(':');
    if (colon == std::string_view::npos) return Name(p_line);
    if (!m_page_open) return Fail("a field before any page");
    const std::string_view key = Trim(p_line.substr(0, colon));
    const std::string_view value = Trim(p_line.substr(colon + 1));
    return m_region ? RegionField(key, value) : PageField(key, value);
  }

  bool Name(std::string_view p_name) {
    // A new name ends the region before it. This has to come before the push below, because Finish
    // works on regions.back().
    if (!Finish()) return false;
    if (!m_page_open) {
      m_atlas.pages.push_back(AtlasPage{std::string(p_name)});
      m_page_open = true;
      m_region = false;
      return true;
    }
    AtlasRegion region;
    region.name = std::string(p_name);
    // Regions refer to their page by index, so the page vector can grow without breaking the link.
    region.page = int32_t(m_atlas.pages.size()) - 1;
    m_atlas.regions.push_back(std::move(region));
    m_region = true;
    // Reset for each region; otherwise an original size given for the previous region would stop
    // this one from getting its default.
    m_have_original = false;
    return true;
  }

  bool PageField(std::string_view p_key, std::string_view p_value) {
    AtlasPage& page = m_atlas.pages.back();
    if (p_key == "size") {
      int32_t v[4];
      int n = 0;
      if (!ReadInts(p_value, v, &n) || n != 2 || !Side(v[0]) || !Side(v[1])) return Fail("bad page size");
      page.width = v[0];
      page.height = v[1];
    } else if (p_key == "pma") {
      page.pma = p_value == "true";
    }
    return true;  // format, filter, repeat and unknown fields change nothing here
  }

  bool RegionField(std::string_view p_key, std::string_view p_value) {
    AtlasRegion& region = m_atlas.regions.back();
    if (p_key == "rotate") {
      if (p_value == "true")
        region.degrees = 90;
      else if (p_value == "false")
        region.degrees = 0;
      else {
        int32_t v[4];
        int n = 0;
        if (!ReadInts(p_value, v, &n) || n != 1 || v[0] % 90 != 0) return Fail("bad rotate");
        // Brings negative and large angles into 0..270: -90 becomes (-90 + 360) % 360 = 270, and
        // 450 becomes 90.
        region.degrees = ((v[0] % 360) + 360) % 360;
      }
      return true;
    }
    int32_t v[4];
    int n = 0;
    if (p_key == "index") {
      if (!ReadInts(p_value, v, &n) || n != 1) return Fail("bad index");
      region.index = v[0];
      return true;
    }
    // One row per field name, mapping its numbers in order to region members. Two-number fields
    // leave the last two members null, and the count check keeps those from being used.
    struct Field {
      std::string_view key;
      int count;
      int32_t AtlasRegion::*first;
      int32_t AtlasRegion::*second;
      int32_t AtlasRegion::*third;
      int32_t AtlasRegion::*fourth;
      bool sizes;  // the last two (or both) are sides
    };
    static const Field kFields[] = {
        {"bounds", 4, &AtlasRegion::x, &AtlasRegion::y, &AtlasRegion::width, &AtlasRegion::height, true},
        {"offsets", 4, &AtlasRegion::offset_x, &AtlasRegion::offset_y, &AtlasRegion::original_width,
         &AtlasRegion::original_height, true},
        {"xy", 2, &AtlasRegion::x, &AtlasRegion::y, nullptr, nullptr, false},
        {"size", 2, &AtlasRegion::width, &AtlasRegion::height, nullptr, nullptr, true},
        {"orig", 2, &AtlasRegion::original_width, &AtlasRegion::original_height, nullptr, nullptr, true},
        {"offset", 2, &AtlasRegion::offset_x, &AtlasRegion::offset_y, nullptr, nullptr, false},
    };
    for (const Field& field : kFields) {
      if (field.key != p_key) continue;
      if (!ReadInts(p_value, v, &n) || n != field.count) return Fail("bad region field");
      // All values are checked before the first is stored. Positions and offsets may be negative,
      // sides may not: in "bounds" that covers the last two of four, in "size" both. The limit
      // also keeps sums such as x + width well inside 32 bits.
      for (int i = 0; i < n; ++i)
        if (v[i] < -kSideLimit || v[i] > kSideLimit || (field.sizes && i >= n - 2 && v[i] < 0))
          return Fail("region field out of range");
      int32_t AtlasRegion::*members[4] = {field.first, field.second, field.third, field.fourth};
      for (int i = 0; i < n; ++i) region.*members[i] = v[i];
      // Only these two fields carry an original size. A lone "offset" does not, so Finish still
      // fills the size in.
      if (p_key == "offsets" || p_key == "orig") m_have_original = true;
      return true;
    }
    return true;
  }

  static bool Side(int32_t p_value) { return p_value >= 0 && p_value <= kSideLimit; }

  // Completes the last region: the original size defaults to the packed one.
  bool Finish() {
    // Runs at a name line, a blank line and the end of the text, so it must do nothing when no
    // region is open.
    if (!m_region) return true;
    AtlasRegion& region = m_atlas.regions.back();
    if (!m_have_original) {
      region.original_width = region.width;
      region.original_height = region.height;
    }
    m_region = false;
    return true;
  }

  Atlas& m_atlas;
  std::string* m_error;
  int m_line = 0;
  bool m_page_open = false;
  bool m_region = false;
  bool m_have_original = false;
};

}  // namespace

// A linear search in which the first of several regions with the same name wins. The pointer goes
// into the regions vector, so it lasts only until that vector is changed or replaced.
const AtlasRegion* Atlas::FindRegion(std::string_view p_name) const {
  for (const AtlasRegion& region : regions)
    if (region.name == p_name) return &region;
  return nullptr;
}

// Stores the page size and recomputes the texture coordinates of the regions on that page. An
// index out of range changes nothing.
void Atlas::SetPageSize(int32_t p_page, int32_t p_width, int32_t p_height) {
  if (p_page < 0 || size_t(p_page) >= pages.size()) return;
  pages[size_t(p_page)].width = p_width;
  pages[size_t(p_page)].height = p_height;
  for (AtlasRegion& region : regions) {
    if (region.page != p_page) continue;
    // A region turned by a quarter lies sideways on the page, so its sides swap: width 10 and
    // height 20 at x = 0 on a page 100 wide give u2 = 0.2.
    const bool turned = region.degrees == 90 || region.degrees == 270;
    // A side of zero or less divides by 1, which avoids a division by zero and leaves the
    // coordinates in pixels.
    const float w = p_width > 0 ? float(p_width) : 1.0f;
    const float h = p_height > 0 ? float(p_height) : 1.0f;
    region.page_width = p_width;
    region.page_height = p_height;
    region.u = float(region.x) / w;
    region.v = float(region.y) / h;
    region.u2 = float(region.x + (turned ? region.height : region.width)) / w;
    region.v2 = float(region.y + (turned ? region.width : region.height)) / h;
  }
}

bool ReadAtlas(std::string_view p_text, Atlas& r_atlas, std::string* out_error) {
  // Parsing fills a separate atlas, so a failed read leaves r_atlas as it was. Texture coordinates
  // are computed after the whole text has been read, when the sides of both pages and regions are
  // known.
  Atlas staging;
  AtlasReader reader(staging, out_error);
  if (!reader.Read(p_text)) return false;
  for (size_t page = 0; page < staging.pages.size(); ++page)
    staging.SetPageSize(int32_t(page), staging.pages[page].width, staging.pages[page].height);
  r_atlas = std::move(staging);
  return true;
}

}  // namespace sprite::skel
