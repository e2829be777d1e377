// The vector sprites' blocks read through the bounds-checked view into staging records, the
// gradient colour and the mask expansion.
#include "runner/sprite/Sprite_Vector.h"

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>

#include "runner/platform/Platform.h"

namespace sprite {

namespace {

// Turns a serialized vector block into a VectorData, and supplies the gradient and mask helpers
// that work on the result. ReadVectorBlock calls ReadBlock, which drives one VectorReader over the
// view strictly front to back: shared bytes, items and timeline for kind 1, a list of style groups
// for kind 3, then the masks for both. The steps share the view's position, so a field read too
// much or too little shifts everything after it. Counts are tested against the bytes left before
// storage is sized. Results gather in a local record and reach the caller once the whole block has
// been read.
constexpr int32_t kVersionFocal = 8;
constexpr int32_t kVersionFillFringes = 5;
constexpr int32_t kVersionLineFringes = 6;
constexpr int32_t kDefaultVersion = 4;
constexpr uint32_t kSharedSizeFlag = 0x80000000u;
constexpr size_t kWord = 4;
constexpr size_t kMatrixWords = 9;  // six used, three not
constexpr float kTwips = 0.05f;
constexpr int32_t kLastStopPosition = 255;

class VectorReader {
 public:
  VectorReader(platform::ByteReader& p_view, std::string& r_error) : m_view(p_view), m_error(r_error) {}

  // Returns false so that a caller can write "return Fail(...)". The first message wins: an inner
  // reader names the precise cause and the outer ones, failing in turn, do not overwrite it. The
  // view is failed too, so later Failed() checks stop the reading. The format attribute counts the
  // hidden this as argument 1, hence 2 and 3.
  bool Fail(const char* p_format, ...) __attribute__((format(printf, 2, 3))) {
    char text[256];
    va_list args;
    va_start(args, p_format);
    std::vsnprintf(text, sizeof text, p_format, args);
    va_end(args);
    if (m_error.empty()) m_error = text;
    m_view.Fail();
    return false;
  }

  // A count of elements of p_words words each that must fit in what remains.
  bool Count(size_t p_words, uint32_t* out_count, const char* p_what) {
    // p_words is what an element takes in the block, or a lower bound where its size varies. The
    // test comes before the caller's resize, so a corrupt count cannot ask for a huge allocation.
    // A frame, for example, needs at least 5 words: its object count and four bounds.
    const int32_t count = m_view.I32();
    if (m_view.Failed() || count < 0 || !m_view.Fits(uint64_t(count), p_words * kWord))
      return Fail("the %s count %d does not fit the block", p_what, count);
    *out_count = uint32_t(count);
    return true;
  }

  bool Floats(uint32_t p_count, std::vector<float>& r_out) {
    r_out.resize(p_count);
    for (float& value : r_out) value = m_view.F32();
    return !m_view.Failed();
  }
  // Reads 32-bit indices and stores them in 16 bits. With a limit above 65536 a value such as
  // 70000 passes the test and is stored as 4464, but CheckPointCap marks such a mesh skipped, so
  // its indices must not be used for drawing. A limit of 0 refuses any index.
  bool Indices(uint32_t p_count, std::vector<uint16_t>& r_out, size_t p_limit, const char* p_what) {
    r_out.resize(p_count);
    for (uint16_t& index : r_out) {
      const uint32_t value = m_view.U32();
      if (value >= p_limit) return Fail("a %s names point %u of %zu", p_what, value, p_limit);
      index = uint16_t(value);
    }
    return !m_view.Failed();
  }
  // Copies the bytes out, so the record does not depend on the view's buffer, and then moves the
  // position past them, as BytesAt is given a position and Skip does the advancing.
  bool Bytes(uint32_t p_size, std::vector<uint8_t>& r_out) {
    const uint8_t* bytes = m_view.BytesAt(m_view.Position(), p_size);
    if (bytes == nullptr) return Fail("a block of %u bytes does not fit", p_size);
    r_out.assign(bytes, bytes + p_size);
    return m_view.Skip(p_size);
  }
  // Moves to the next multiple of four, counted from the view's position 0. At position 6 it skips
  // 2 bytes; at 8 the outer remainder turns 4 into 0.
  bool Pad() { return m_view.Skip((kWord - m_view.Position() % kWord) % kWord); }

  bool Fill(VectorFill& r_fill, int32_t p_version, bool p_always_focal);
  bool Group(VectorStyleGroup& r_group, int32_t p_version, bool p_always_focal);
  bool Subshape(VectorSubshape& r_shape, int32_t p_version);
  bool Item(VectorItem& r_item, int32_t p_version, std::span<const VectorItem> p_earlier);
  bool Timeline(VectorData& r_data, uint32_t* out_masks);
  bool Masks(uint32_t p_count, VectorData& r_data);

  // ReadBlock reads through the same view directly between calls to this reader, so both advance
  // one position. The reader owns neither the view nor the error string.
  platform::ByteReader& m_view;

 private:
  std::string& m_error;
};

// Consumes all nine words, 36 bytes, although six are kept; stopping after six would misplace the
// fields that follow.
void ReadMatrix(platform::ByteReader& p_view, float* r_matrix) {
  float words[kMatrixWords];
  for (float& word : words) word = p_view.F32();
  std::copy(words, words + 6, r_matrix);
}

// The type word decides the layout of the rest. An unknown type has no known length, so it cannot
// be stepped over and the block is refused.
bool VectorReader::Fill(VectorFill& r_fill, int32_t p_version, bool p_always_focal) {
  r_fill.type = m_view.I32();
  switch (r_fill.type) {
    case kVectorFillSolid:
      r_fill.colour = m_view.U32();
      break;
    case kVectorFillGradient: {
      r_fill.gradient_kind = m_view.I32();
      // The shape list form is read with a version below 8 and still carries this word, which is
      // why p_always_focal exists beside the version test.
      if (p_always_focal || p_version >= kVersionFocal) r_fill.focal = m_view.F32();
      ReadMatrix(m_view, r_fill.matrix);
      uint32_t stops = 0;
      if (!Count(2, &stops, "gradient stop")) return false;
      r_fill.stops.resize(stops);
      for (VectorGradientStop& stop : r_fill.stops) {
        stop.position = m_view.I32();
        stop.colour = m_view.U32();
        // The colour lookup scales the distance between stops by 256 in 32 bits.
        if (stop.position < 0 || stop.position > kLastStopPosition)
          return Fail("a gradient stop at %d is outside 0..%d", stop.position, kLastStopPosition);
      }
      break;
    }
    case kVectorFillBitmap:
      r_fill.bitmap_kind = m_view.I32();
      r_fill.bitmap_id = m_view.I32();
      ReadMatrix(m_view, r_fill.matrix);
      break;
    default:
      return Fail("fill style type %d is unknown", r_fill.type);
  }
  return !m_view.Failed();
}

// Marks a part that the drawing's tables cannot hold.
void CheckPointCap(VectorMesh& r_mesh, size_t p_points, size_t p_fringe_points) {
  if (p_points > kMaxVectorPoints) {
    r_mesh.skipped = true;
    platform::DebugConsole().Output("SWF/Vector subshape has too many verts!!\n");
  } else if (p_fringe_points > kMaxVectorPoints) {
    r_mesh.skipped = true;
    platform::DebugConsole().Output("SWF/Vector subshape has too many aa verts!!\n");
  }
}

bool VectorReader::Subshape(VectorSubshape& r_shape, int32_t p_version) {
  r_shape.fill_style = m_view.I32();
  r_shape.line_style = m_view.I32();
  r_shape.third_index = m_view.I32();
  // Counts: fill points, colours, edges, fill triangles, line points, line triangles, then the
  // fringes the version has.
  const int32_t counted = p_version >= kVersionLineFringes ? 10 : p_version >= kVersionFillFringes ? 8 : 6;
  // Counts that the version does not store stay 0, so the code below needs no version tests: a
  // version 4 subshape reads six counts and its fringe lists come out empty.
  uint32_t counts[10] = {};
  for (int32_t i = 0; i < counted; ++i) {
    const int32_t count = m_view.I32();
    if (m_view.Failed() || count < 0) return Fail("subshape count %d is negative", count);
    counts[i] = uint32_t(count);
  }
  // Words per element, in the order of the counts. Four fill points, no colours, four edges and
  // two fill triangles take 8 + 0 + 8 + 6 = 22 words. The sum is 64-bit because a count near 2^31
  // times 3 would overflow 32 bits.
  const size_t words[10] = {2, 1, 2, 3, 2, 3, 2, 2, 2, 2};
  uint64_t total = 0;
  for (int32_t i = 0; i < counted; ++i) total += uint64_t(counts[i]) * words[i];
  if (!m_view.Fits(total, kWord))
    return Fail("a subshape of %" PRIu64 " words does not fit the block", total);
  // The names bind by position, so their order must stay that of the stored counts.
  const auto [fill_points, colours, edges, fill_triangles, line_points, line_triangles, fill_fringes,
              fill_fringe_points, line_fringes, line_fringe_points] = counts;
  if (colours != 0 && colours != fill_points)
    return Fail("a subshape has %u colours for %u vertices", colours, fill_points);
  if (!Floats(fill_points * 2, r_shape.fill.points)) return false;
  r_shape.colours.resize(colours);
  for (uint32_t& colour : r_shape.colours) colour = m_view.U32();
  r_shape.edges.resize(size_t(edges) * 2);
  for (uint16_t& index : r_shape.edges) index = uint16_t(m_view.U32());
  if (!Indices(fill_triangles * 3, r_shape.fill.triangles, fill_points, "fill triangle")) return false;
  if (!Floats(line_points * 2, r_shape.line.points)) return false;
  if (!Indices(line_triangles * 3, r_shape.line.triangles, line_points, "line triangle")) return false;
  // Edge entries alternate: even ones name a vertex of the mesh, odd ones an outer point.
  // PointCount() is the limit for the even ones, so the mesh's points must be loaded before this
  // runs. The outer points follow their edges in the block, so the odd limit comes from the count
  // instead.
  auto fringes = [&](uint32_t p_edges, uint32_t p_points, VectorMesh& r_mesh, const char* p_what) {
    r_mesh.fringe_edges.resize(size_t(p_edges) * 2);
    for (size_t i = 0; i < r_mesh.fringe_edges.size(); ++i) {
      const uint32_t value = m_view.U32();
      const size_t limit = i % 2 == 0 ? r_mesh.PointCount() : p_points;
      if (value >= limit) return Fail("a %s names point %u of %zu", p_what, value, limit);
      r_mesh.fringe_edges[i] = uint16_t(value);
    }
    return Floats(p_points * 2, r_mesh.fringe_points);
  };
  if (!fringes(fill_fringes, fill_fringe_points, r_shape.fill, "fill fringe") ||
      !fringes(line_fringes, line_fringe_points, r_shape.line, "line fringe"))
    return false;
  // An oversized mesh is flagged after its data has been read, not refused, so the position is
  // right for the next subshape.
  CheckPointCap(r_shape.fill, fill_points, fill_fringe_points);
  CheckPointCap(r_shape.line, line_points, line_fringe_points);
  return true;
}

bool VectorReader::Group(VectorStyleGroup& r_group, int32_t p_version, bool p_always_focal) {
  uint32_t fills = 0, lines = 0, subshapes = 0;
  if (!Count(2, &fills, "fill style") || !Count(1, &lines, "line style") ||
      !Count(12, &subshapes, "subshape"))
    return false;
  r_group.fills.resize(fills);
  for (VectorFill& fill : r_group.fills)
    if (!Fill(fill, p_version, p_always_focal)) return false;
  r_group.lines.resize(lines);
  for (uint32_t& line : r_group.lines) line = m_view.U32();
  r_group.subshapes.resize(subshapes);
  for (VectorSubshape& shape : r_group.subshapes) {
    if (!Subshape(shape, p_version)) return false;
    // Compared as signed numbers, so a negative style such as the default -1 passes; users of
    // these indices must test for it. The casts keep the value because Count accepts no count
    // above the int32_t range.
    if (shape.fill_style >= int32_t(fills) || shape.line_style >= int32_t(lines))
      return Fail("a subshape names style %d of %u fills, %d of %u lines", shape.fill_style, fills,
                  shape.line_style, lines);
  }
  return !m_view.Failed();
}

// An item of any other type consumes just its type and id and keeps its place in the table, so
// display objects' indices still line up.
bool VectorReader::Item(VectorItem& r_item, int32_t p_version, std::span<const VectorItem> p_earlier) {
  r_item.type = m_view.I32();
  r_item.id = m_view.I32();
  if (r_item.type == kVectorItemShape) {
    for (float& bound : r_item.bounds) bound = m_view.F32();
    uint32_t groups = 0;
    if (!Count(3, &groups, "style group")) return false;
    r_item.groups.resize(groups);
    for (VectorStyleGroup& group : r_item.groups) {
      if (!Group(group, p_version, false)) return false;
      // Resolves each bitmap id to a table index. p_earlier starts at item 0, so i is also the
      // index in the full table. With duplicate ids the first match wins; with no match
      // bitmap_item stays -1.
      for (VectorFill& fill : group.fills)
        if (fill.type == kVectorFillBitmap)
          for (size_t i = 0; i < p_earlier.size(); ++i)
            if (p_earlier[i].type == kVectorItemBitmap && p_earlier[i].id == fill.bitmap_id) {
              fill.bitmap_item = int32_t(i);
              break;
            }
    }
  } else if (r_item.type == kVectorItemBitmap) {
    r_item.bitmap_kind = m_view.I32();
    r_item.width = m_view.I32();
    r_item.height = m_view.I32();
    if (p_version >= kVersionFocal) {
      r_item.texture_reference = m_view.I32();
    } else {
      // Braced initialisers are evaluated left to right, which keeps the three sizes in stored
      // order. All sizes precede the first data, and one Pad follows the three blocks together,
      // not each of them.
      const uint32_t sizes[3] = {m_view.U32(), m_view.U32(), m_view.U32()};
      if (m_view.Failed() || !Bytes(sizes[0], r_item.image) || !Bytes(sizes[1], r_item.alpha) ||
          !Bytes(sizes[2], r_item.colour_table) || !Pad())
        return Fail("bitmap item %d does not fit the block", r_item.id);
    }
  }
  return !m_view.Failed() || Fail("item %d does not fit the block", r_item.id);
}

// Needs r_data.items filled, since display objects are checked against that table. Bounds and the
// kept values are scaled by 0.05, so a stored 200 becomes 10; the object matrix is taken as it
// stands.
bool VectorReader::Timeline(VectorData& r_data, uint32_t* out_masks) {
  r_data.timeline_value = m_view.I32();
  uint32_t frames = 0;
  if (!Count(5, &frames, "frame")) return false;
  for (float& bound : r_data.bounds) bound = m_view.F32() * kTwips;
  if (!Count(1, out_masks, "mask")) return false;
  r_data.width = m_view.I32();
  r_data.height = m_view.I32();
  r_data.frames.resize(frames);
  for (VectorFrame& frame : r_data.frames) {
    uint32_t objects = 0;
    // 25 words an object: 4 for its header, 8 for the two colour vectors, 4 kept values, 6 matrix
    // values and 3 kept words.
    if (!Count(25, &objects, "display object")) return false;
    for (float& bound : frame.bounds) bound = m_view.F32() * kTwips;
    frame.objects.resize(objects);
    for (VectorObject& object : frame.objects) {
      object.visible = m_view.I32() != 0;
      object.item = m_view.I32();
      object.depth = m_view.I32();
      object.clip_depth = m_view.I32();
      // Stored blue, green, red, alpha.
      for (int32_t* vector : {object.multiplier, object.adder}) {
        // Declarators in one declaration are evaluated in order, so the reads follow the stored
        // order. As arguments of a single call they could run in any order.
        const int32_t blue = m_view.I32(), green = m_view.I32(), red = m_view.I32(), alpha = m_view.I32();
        vector[0] = red, vector[1] = green, vector[2] = blue, vector[3] = alpha;
      }
      object.second_adder[0] = 0;
      std::copy(object.adder + 1, object.adder + 4, object.second_adder + 1);
      for (float& value : object.kept) value = float(m_view.I32()) * kTwips;
      for (float& value : object.matrix) value = m_view.F32();
      for (int32_t& value : object.kept_words) value = m_view.I32();
      // A hidden object may carry any item number, so test visible before using item as an index.
      if (object.visible && (object.item < 0 || size_t(object.item) >= r_data.items.size()))
        return Fail("a display object names item %d of %zu", object.item, r_data.items.size());
    }
  }
  return !m_view.Failed();
}

// Each mask is a byte size, its runs and padding to a word. The runs are not decoded here; whether
// they fill the mask shows in ExpandVectorMask.
bool VectorReader::Masks(uint32_t p_count, VectorData& r_data) {
  r_data.masks.resize(p_count);
  for (std::vector<uint8_t>& mask : r_data.masks) {
    const uint32_t size = m_view.U32();
    if (m_view.Failed() || !Bytes(size, mask) || !Pad()) return Fail("a mask does not fit the block");
  }
  return true;
}

bool ReadBlock(platform::ByteReader& p_view, bool p_svg, VectorData& r_data, std::string& r_error) {
  VectorReader reader(p_view, r_error);
  // Every failure below returns with r_data untouched, because only the move at the end writes to
  // it.
  VectorData staged;
  uint32_t masks = 0;
  if (p_svg) {
    (void)p_view.U32();
    // Unlike the timeline's bounds, these are stored without the 0.05 scale.
    for (float& bound : staged.bounds) bound = p_view.F32();
    uint32_t groups = 0;
    if (!reader.Count(3, &groups, "style group")) return false;
    staged.groups.resize(groups);
    for (VectorStyleGroup& group : staged.groups)
      if (!reader.Group(group, kVersionLineFringes, true)) return false;
    if (!reader.Count(1, &masks, "mask")) return false;
    staged.width = p_view.I32();
    staged.height = p_view.I32();
  } else {
    const uint32_t first = p_view.U32();
    uint32_t shared = first;
    staged.version = kDefaultVersion;
    // The top bit of the size says that a version word follows. 0x80000010 means 16 shared bytes
    // and an explicit version; a plain 16 means 16 bytes and version 4.
    if ((first & kSharedSizeFlag) != 0) {
      shared = first & ~kSharedSizeFlag;
      staged.version = p_view.I32();
    }
    if (p_view.Failed() || !reader.Bytes(shared, staged.shared) || !reader.Pad())
      return reader.Fail("the shared block of %u bytes does not fit", shared);
    uint32_t items = 0;
    if (!reader.Count(2, &items, "item")) return false;
    // Sized once before the loop, so the spans of earlier items handed to Item stay valid while it
    // fills the later ones.
    staged.items.resize(items);
    // Bitmap fills look among the items before their shape.
    for (size_t i = 0; i < staged.items.size(); ++i)
      if (!reader.Item(staged.items[i], staged.version, std::span<const VectorItem>(staged.items.data(), i)))
        return false;
    if (!reader.Timeline(staged, &masks)) return false;
  }
  if (!reader.Masks(masks, staged)) return false;
  r_data = std::move(staged);
  return true;
}

}  // namespace

// Guarantees a reason whenever it returns false. Text already in r_error is kept over a new
// message, so pass an empty string.
bool ReadVectorBlock(platform::ByteReader& p_view, bool p_svg, VectorData& r_data, std::string& r_error) {
  if (ReadBlock(p_view, p_svg, r_data, r_error)) return true;
  if (r_error.empty()) r_error = "the block ends early";  // a read past its end that named no part
  return false;
}

uint32_t VectorGradientColour(const VectorFill& p_gradient, int32_t p_position) {
  const std::vector<VectorGradientStop>& stops = p_gradient.stops;
  if (stops.empty()) return 0;
  const int32_t t = std::clamp(p_position, 0, 255);
  if (t < stops.front().position) return stops.front().colour;
  // Finds the first stop at or after t, starting from the second. A single stop ends the search at
  // once and gives its own colour for any t from its position on.
  size_t i = 1;
  while (i < stops.size() && stops[i].position < t) ++i;
  if (i >= stops.size()) return stops.back().colour;
  const VectorGradientStop& left = stops[i - 1];
  const VectorGradientStop& right = stops[i];
  // Weight of the right stop in 256ths. Between stops at 50 and 150, t = 100 gives 50 * 256 / 100
  // = 128, an even mix. Two stops at one position would divide by zero, so the left one is taken
  // whole.
  const int32_t w =
      right.position == left.position ? 0 : ((t - left.position) * 256) / (right.position - left.position);
  const int32_t iw = 256 - w;
  uint32_t colour = 0;
  for (int32_t k = 0; k < 4; ++k) {
    // Blends the four bytes separately, so channel order does not matter. Both products are
    // truncated on their own: 255 mixed evenly with 255 gives 127 + 127 = 254.
    const int32_t c0 = int32_t(left.colour >> (8 * k) & 0xFF), c1 = int32_t(right.colour >> (8 * k) & 0xFF);
    colour |= uint32_t((c0 * iw / 256 + c1 * w / 256) & 0xFF) << (8 * k);
  }
  return colour;
}

// Runs are counted in bits over the whole mask and may cross byte borders. Runs left over once the
// mask is full are ignored, and an empty mask succeeds without reading any.
bool ExpandVectorMask(std::span<const uint8_t> p_runs, std::span<uint8_t> p_mask) {
  std::fill(p_mask.begin(), p_mask.end(), uint8_t(0));
  size_t next = 0;
  int32_t count = 0;
  uint8_t value = 0;
  for (size_t bit = 0; bit < p_mask.size() * 8; ++bit) {
    if (count > 0) {
      --count;
    } else {
      if (next >= p_runs.size()) return false;
      // The top bit is the run's value and the low seven bits count the bits after the current
      // one, so a run is one longer than its count, 1 to 128 bits. The bytes 0x83, 0x03 give four
      // set and four clear bits: 0xF0.
      count = p_runs[next] & 0x7F;
      value = p_runs[next] >> 7;
      ++next;
    }
    if (value != 0) p_mask[bit / 8] |= uint8_t(0x80 >> (bit % 8));
  }
  return true;
}

}  // namespace sprite
