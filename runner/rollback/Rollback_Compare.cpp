// The comparison of two rollback states: the first differing byte, the frame and the length, then
// every managed instance field by field, with the variables of nested arrays and structs compared
// once each (a set of values already seen ends shared structs and cycles). A value of a kind no
// state can hold is a runtime error.
#include <bit>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <unordered_set>

#include "runner/rollback/Rollback_Instances.h"
#include "runner/script/Script_Host.h"
#include "runner/sequence/Anim_Curve.h"
#include "runner/sequence/Sequence_Object.h"
#include "runner/world/World.h"

namespace rollback {

using script::RValue;
using script::ValueKind;
using script::VVObjectBase;
using world::CInstance;

namespace {

// The room is not reported in words: two states that differ only there show it as a first
// differing byte between 8 and 11.
constexpr size_t kInstanceBlockOffset = 12;  // after the frame (u64) and the room (s32)

// The report's lines go to the debug console as they are made (so that what was found before a
// runtime error is not lost), or into `text`.
class Comparison {
 public:
  explicit Comparison(bool p_to_console) : m_to_console(p_to_console) {}
  // Stays empty when the lines go to the console.
  std::string text;

  // A line holds at most 1023 characters and the terminator; longer output is cut, its newline
  // included. The attribute counts from 2 because the hidden object pointer is argument 1. The
  // finished line is passed on through "%s", so a percent sign inside a name or a string value is
  // not read as a format again.
  void Line(const char* p_format, ...) __attribute__((format(printf, 2, 3))) {
    char line[1024];
    va_list arguments;
    va_start(arguments, p_format);
    std::vsnprintf(line, sizeof line, p_format, arguments);
    va_end(arguments);
    if (m_to_console)
      platform::DebugConsole().Output("%s", line);
    else
      text += line;
  }

  // Sets the index and name first, because the lines written below are labelled with them. The set
  // of seen values is not cleared between instances, so a struct reached from two instances is
  // compared under the first one only.
  void Instances(const CInstance& a, const CInstance& b, int32_t p_index) {
    m_index = p_index;
    m_name = world::ObjectGetName(a.object_index);
    // The name is printed with %s later, which needs a real string.
    if (m_name == nullptr) m_name = "<undefined>";
    Unsigned("m_Instflags", a.flags, b.flags);
    Int("i_objectindex", a.object_index, b.object_index);
    Int("i_spriteindex", a.sprite_index, b.sprite_index);
    Real("i_sequencePos", a.sprite_sequence_position, b.sprite_sequence_position);
    // The word holds the last sequence position's single-precision bits.
    Real("i_lastSequencePos", std::bit_cast<float>(a.sprite_sequence_word),
         std::bit_cast<float>(b.sprite_sequence_word));
    Real("i_sequenceDir", a.sprite_sequence_speed, b.sprite_sequence_speed);
    Real("i_imageindex", a.image_index, b.image_index);
    Real("i_imagespeed", a.image_speed, b.image_speed);
    Real("i_imagescalex", a.image_xscale, b.image_xscale);
    Real("i_imagescaley", a.image_yscale, b.image_yscale);
    Real("i_imageangle", a.image_angle, b.image_angle);
    Real("i_imagealpha", a.image_alpha, b.image_alpha);
    Unsigned("i_imageblend", a.image_blend, b.image_blend);
    Int("i_maskindex", a.mask_index, b.mask_index);
    Real("i_depth", a.depth, b.depth);
    Real("i_x", a.x, b.x);
    Real("i_y", a.y, b.y);
    Real("i_xstart", a.xstart, b.xstart);
    Real("i_ystart", a.ystart, b.ystart);
    Real("i_xprevious", a.xprevious, b.xprevious);
    Real("i_yprevious", a.yprevious, b.yprevious);
    Real("i_direction", a.direction, b.direction);
    Real("i_speed", a.speed, b.speed);
    Real("i_friction", a.friction, b.friction);
    Real("i_gravitydir", a.gravity_direction, b.gravity_direction);
    Real("i_gravity", a.gravity, b.gravity);
    Real("i_hspeed", a.hspeed, b.hspeed);
    Real("i_vspeed", a.vspeed, b.vspeed);
    Real("i_bbox.left", a.bbox_left, b.bbox_left);
    Real("i_bbox.right", a.bbox_right, b.bbox_right);
    Real("i_bbox.top", a.bbox_top, b.bbox_top);
    Real("i_bbox.bottom", a.bbox_bottom, b.bbox_bottom);
    // This bit is also part of m_Instflags above, so an instance whose persistence differs gives
    // two lines: the raw flag words, and this one with a plain 1 or 0.
    Int("persistent", (a.flags & world::kInstancePersistent) ? 1 : 0,
        (b.flags & world::kInstancePersistent) ? 1 : 0);
    for (size_t n = 0; n < 12; ++n) Int("timer[]", a.alarm[n], b.alarm[n]);
    Paths(a, b);
    Int("m_nMouseOver", a.mouse_over, b.mouse_over);
    Real("i_lastImageNumber", a.last_frame_count, b.last_frame_count);
    // Two instances without a variable map are equal here; a map on one side only gives a single
    // line, as there is nothing to walk in parallel.
    if (a.Variables() && b.Variables()) {
      Maps(a, b, "varMap");
    } else if (a.Variables() || b.Variables()) {
      Line("Diff in varMaps [%d]: orig varMap exists: %u rollback varMap exists: %u\n", m_index,
           a.Variables() ? 1u : 0u, b.Variables() ? 1u : 0u);
    }
  }

 private:
  // Writes the start of a line without a newline. The caller must write the values, with the
  // newline, straight afterwards, or two reports run together.
  void Prefix(const std::string& p_label) {
    Line("Instance %d (%s) diff in %s: ", m_index, m_name, p_label.c_str());
  }
  // The test is exact, with no tolerance, but %f prints six decimals: 0.1234561 and 0.1234562 are
  // reported as different and both appear as 0.123456. Positive and negative zero are equal here
  // although their bytes differ, so a byte difference can exist with no line for the field.
  void Real(const std::string& p_label, float a, float b) {
    if (a == b) return;  // unordered (a NaN on either side) counts as a difference
    Prefix(p_label);
    Line("%f %f\n", double(a), double(b));
  }
  void Int(const std::string& p_label, int32_t a, int32_t b) {
    if (a == b) return;
    Prefix(p_label);
    Line("%d %d\n", a, b);
  }
  void Unsigned(const std::string& p_label, uint32_t a, uint32_t b) {
    if (a == b) return;
    Prefix(p_label);
    Line("%u %u\n", a, b);
  }

  // The path state is optional. Neither side having one is no difference; one side having it gives
  // a line and ends the comparison, because the fields below need both pointers.
  void Paths(const CInstance& a, const CInstance& b) {
    if (!a.path_state || !b.path_state) {
      if (a.path_state || b.path_state)
        Line("Diff in paths %d: orig path exists: %d rollback path exists: %d\n", m_index,
             a.path_state ? 1 : 0, b.path_state ? 1 : 0);
      return;
    }
    const world::PathState& p = *a.path_state;
    const world::PathState& q = *b.path_state;
    Int("pPath->i_pathindex", p.path_index, q.path_index);
    Real("pPath->i_pathposition", p.path_position, q.path_position);
    Real("pPath->i_pathpositionprevious", p.path_positionprevious, q.path_positionprevious);
    Real("pPath->i_pathspeed", p.path_speed, q.path_speed);
    Real("pPath->i_pathscale", p.path_scale, q.path_scale);
    Real("pPath->i_pathorientation", p.path_orientation, q.path_orientation);
    Int("pPath->i_pathend", p.path_endaction, q.path_endaction);
    Real("pPath->i_pathxstart", p.path_origin_x, q.path_origin_x);
    Real("pPath->i_pathystart", p.path_origin_y, q.path_origin_y);
    Int("pPath->i_timelineindex", p.timeline_index, q.timeline_index);
    Real("pPath->i_timelineprevposition", p.timeline_previous, q.timeline_previous);
    Real("pPath->i_timelineposition", p.timeline_position, q.timeline_position);
    Real("pPath->i_timelinespeed", p.timeline_speed, q.timeline_speed);
  }

  // Lists the entries for which EntryAt succeeds, in the map's own order, so that Maps can pair
  // two maps by position even when unused entries lie at different places. An object without a map
  // gives an empty list. The pairs hold pointers to the values, not copies, and Values uses those
  // addresses as identity.
  static std::vector<std::pair<int32_t, RValue*>> Used(const VVObjectBase& p_object) {
    std::vector<std::pair<int32_t, RValue*>> used;
    const script::VariableMap* map = p_object.Variables();
    int32_t slot = 0;
    RValue* cell = nullptr;
    for (uint32_t at = 0; map && at < map->Size(); ++at)
      if (map->EntryAt(at, &slot, &cell)) used.emplace_back(slot, cell);
    return used;
  }

  // Pairs entries by position, not by variable, so the same variables in another order count as a
  // difference. With slots 5, 7, 9 against 5, 9 the values of slot 5 are compared, then the ids 7
  // and 9 are reported without comparing their values, and the loop ends at the shorter length, 2.
  void Maps(const VVObjectBase& a, const VVObjectBase& b, const std::string& p_label) {
    const auto left = Used(a), right = Used(b);
    const size_t common = std::min(left.size(), right.size());
    for (size_t k = 0; k < common; ++k) {
      // The name comes from the left side's slot, also when the right side holds another variable;
      // a slot without a name shows as "?".
      const char* name = script::VariableNameFromSlot(left[k].first);
      const std::string label = p_label + "." + (name ? name : "?");
      if (left[k].first != right[k].first) {
        Line("Instance %d (%s) diff in variable ids %s: %d %d\n", m_index, m_name, label.c_str(),
             left[k].first, right[k].first);
      } else {
        Values(*left[k].second, *right[k].second, label);
      }
    }
    // The two flags tell which side still had entries when the shorter list ended: for lists of 3
    // and 2 entries the line shows 2, then 1 and 0.
    if (left.size() != right.size())
      Line("Diff in number of hashmap elements [%d]: orig iter state: %u rollback iter state: %u\n",
           int32_t(common), left.size() > common ? 1u : 0u, right.size() > common ? 1u : 0u);
  }

  // A difference in kind is reported but does not end the comparison. The switch follows the left
  // value's kind, and the cases that need the right value to be of a matching kind put a
  // substitute in its place, so one mismatch can give a second line.
  void Values(const RValue& a, const RValue& b, const std::string& p_label) {
    if (script::KindOf(a) != script::KindOf(b))
      Line("Instance %d (%s) diff in kind of rvalues of %s: %d %d\n", m_index, m_name, p_label.c_str(),
           int32_t(script::KindOf(a)), int32_t(script::KindOf(b)));
    // Insert tells whether the address was new, so its negation means "met before". Both addresses
    // are entered before either result is tested. For a struct whose variable "self" refers back
    // to it, the cell of "self" is met a second time on both sides, and the walk ends there
    // instead of recursing without end.
    const bool seen_a = !m_seen.insert(&a).second;
    const bool seen_b = !m_seen.insert(&b).second;
    if (seen_a && seen_b) return;
    // One side has come back to a known value where the other meets a new one. This happens when
    // two variables share one struct in the first state but hold two equal structs in the second:
    // the values match, the sharing does not.
    if (seen_a != seen_b) {
      Line("Instance %d (%s) diff in graph structure: orig instance seen: %u rollback instance seens: %u\n",
           m_index, m_name, seen_a ? 1u : 0u, seen_b ? 1u : 0u);
      return;
    }
    switch (script::KindOf(a)) {
      case ValueKind::Real:
        // Both values are narrowed to single precision, so 16777217 becomes 16777216 and the two
        // count as equal. A right value that is not a number is taken as 0, so a left 0 then gives
        // the kind line alone.
        Real(p_label, float(a.val), script::IsNumberKind(b) ? float(b.val) : 0.0f);
        return;
      case ValueKind::String: {
        const char* x = script::StringText(a);
        const char* y = script::IsKind(b, ValueKind::String) ? script::StringText(b) : "";
        if (std::string_view(x) != std::string_view(y))
          Line("Instance %d (%s) diff in %s: %s %s\n", m_index, m_name, p_label.c_str(), x, y);
        return;
      }
      case ValueKind::Array:
        Arrays(a, b, p_label);
        return;
      case ValueKind::Ptr:
      case ValueKind::Int64:
      case ValueKind::Ref:
        // All 64 bits are compared and printed as unsigned, so a negative integer appears as a
        // very large number. The right value's word is read whatever its kind.
        if (a.v64 != b.v64) {
          Prefix(p_label);
          Line("%lu %lu\n", static_cast<unsigned long>(a.v64), static_cast<unsigned long>(b.v64));
        }
        return;
      case ValueKind::Undefined:
      case ValueKind::Null:
        // These kinds carry no value; a difference in kind has been reported above.
        return;
      case ValueKind::Object:
        // A right value that is no object is passed as null, which Objects reports as missing on
        // that side.
        Objects(a.pObj, script::IsKind(b, ValueKind::Object) ? b.pObj : nullptr, p_label);
        return;
      case ValueKind::Int32:
        Int(p_label, a.v32, b.v32);
        return;
      case ValueKind::Bool:
        Int(p_label, int32_t(a.val), int32_t(b.val));
        return;
      default:
        // A kind no state holds: a runtime error, which may throw (the lines so far are out).
        script::ReportRuntimeError("Type unknown\n");
        return;
    }
  }

  // A right value of another kind counts as a missing array. Arrays of different length are
  // reported once and their elements are left alone; with equal lengths each element goes through
  // Values, which also handles nested arrays and cycles.
  void Arrays(const RValue& a, const RValue& b, const std::string& p_label) {
    const script::ArrayRecord* x = a.pArray;
    const script::ArrayRecord* y = script::IsKind(b, ValueKind::Array) ? b.pArray : nullptr;
    if (!x || !y) {
      if (x || y)
        Line("Instance %d (%s) diff in %s arrays: %d %d\n", m_index, m_name, p_label.c_str(), x ? 1 : 0,
             y ? 1 : 0);
      return;
    }
    if (x->m_length != y->m_length) {
      Line("Instance %d (%s) diff in %s array lengths: %d %d\n", m_index, m_name, p_label.c_str(),
           x->m_length, y->m_length);
      return;
    }
    // Labels grow with the nesting: element 0 of the array in element 2 of "varMap.grid" is
    // reported as "varMap.grid[2][0]".
    for (int32_t i = 0; i < x->m_length; ++i)
      Values(x->m_elements[i], y->m_elements[i], p_label + "[" + std::to_string(i) + "]");
  }

  void Objects(const VVObjectBase* a, const VVObjectBase* b, const std::string& p_label) {
    if (!a || !b) {
      if (a || b)
        Line("Instance %d (%s) diff in %s ojbs: %d %d\n", m_index, m_name, p_label.c_str(), a ? 1 : 0,
             b ? 1 : 0);
      return;
    }
    // This test must stay ahead of the casts below: they are chosen by the left object's kind and
    // applied to both sides.
    if (a->m_kind != b->m_kind) {
      Line("Instance %d (%s) diff in %s kind: %u %u\n", m_index, m_name, p_label.c_str(), unsigned(a->m_kind),
           unsigned(b->m_kind));
      return;
    }
    // A bound self may hold the very method that refers to it; passing it through Values lets the
    // set of seen values end that loop.
    if (a->m_kind == script::ObjectKind::ScriptRef)
      Values(static_cast<const script::CScriptRef*>(a)->m_bound_self,
             static_cast<const script::CScriptRef*>(b)->m_bound_self, p_label);
    // Curves, channels and points have fields outside the variable map. After these the function
    // goes on to the map, so both parts of such an object are compared.
    if (a->m_kind == sequence::kCurveKind)
      Curves(static_cast<const sequence::CAnimCurve&>(*a), static_cast<const sequence::CAnimCurve&>(*b),
             p_label);
    if (a->m_kind == sequence::kChannelKind)
      Channels(static_cast<const sequence::CAnimCurveChannel&>(*a),
               static_cast<const sequence::CAnimCurveChannel&>(*b), p_label);
    if (a->m_kind == sequence::kPointKind)
      Points(static_cast<const sequence::CCurvePoint&>(*a), static_cast<const sequence::CCurvePoint&>(*b),
             p_label);
    if (a->Variables() && b->Variables()) {
      Maps(*a, *b, p_label + ".varMap");
    } else if (a->Variables() || b->Variables()) {
      // The two numbers are presence flags, not addresses: 0x1 0x0 means that only the first
      // object has a map.
      Line("Instance %d (%s) diff in %s obj varmaps: 0x%x 0x%x\n", m_index, m_name, p_label.c_str(),
           a->Variables() ? 1u : 0u, b->Variables() ? 1u : 0u);
    }
  }

  void Texts(const std::string& p_label, const std::string& a, const std::string& b) {
    if (a != b)
      Line("Instance %d (%s) diff in %s: %s %s\n", m_index, m_name, p_label.c_str(), a.c_str(), b.c_str());
  }
  // Channels and points are reached here directly, not through Values, so they are not entered in
  // the set of seen values. The recursion still ends, since it goes only from curve to channel to
  // point.
  void Curves(const sequence::CAnimCurve& a, const sequence::CAnimCurve& b, const std::string& p_label) {
    Texts(p_label + ".name", a.name, b.name);
    Int(p_label + ".channels", int32_t(a.channels.size()), int32_t(b.channels.size()));
    Int(p_label + ".type", a.fromDataFile ? 1 : 0, b.fromDataFile ? 1 : 0);
    // The count has been reported above; pairing by index would run past the end of the shorter
    // list.
    if (a.channels.size() != b.channels.size()) return;
    for (size_t i = 0; i < a.channels.size(); ++i)
      Channels(*a.channels[i], *b.channels[i], p_label + ".channels[" + std::to_string(i) + "]");
  }
  void Channels(const sequence::CAnimCurveChannel& a, const sequence::CAnimCurveChannel& b,
                const std::string& p_label) {
    Texts(p_label + ".name", a.name, b.name);
    Int(p_label + ".type", a.type, b.type);
    Int(p_label + ".iterations", a.iterations, b.iterations);
    Int(p_label + ".points", int32_t(a.points.size()), int32_t(b.points.size()));
    // As with channels, points are paired by index and need equal counts.
    if (a.points.size() != b.points.size()) return;
    for (size_t j = 0; j < a.points.size(); ++j)
      Points(*a.points[j], *b.points[j], p_label + ".points[" + std::to_string(j) + "]");
  }
  void Points(const sequence::CCurvePoint& a, const sequence::CCurvePoint& b, const std::string& p_label) {
    Real(p_label + ".posx", a.posx, b.posx);
    Real(p_label + ".value", a.value, b.value);
    Real(p_label + ".in_dx", a.in_dx, b.in_dx);
    Real(p_label + ".in_dy", a.in_dy, b.in_dy);
    Real(p_label + ".out_dx", a.out_dx, b.out_dx);
    Real(p_label + ".out_dy", a.out_dy, b.out_dy);
  }

  bool m_to_console;
  int32_t m_index = 0;
  // Borrowed from ObjectGetName or a literal; not freed here.
  const char* m_name = "";
  // Addresses of the values met on either side, in one set for the whole comparison. An address
  // identifies a value only while nothing being compared is freed or moved, and the two sides must
  // not share values, or the second insert would find the first one's entry.
  std::unordered_set<const void*> m_seen;
};

// Works from coarse to fine, so that even states whose instances cannot be read give the byte
// position, the frames and the lengths.
void Compare(Comparison& r_out, std::span<const uint8_t> p_first, std::span<const uint8_t> p_second) {
  r_out.Line("============= Diff =============\n");
  const size_t shorter = std::min(p_first.size(), p_second.size());
  size_t at = 0;
  while (at < shorter && p_first[at] == p_second[at]) ++at;
  // If one state is a prefix of the other, or both are equal, the position is the shorter length:
  // a 40-byte state that matches the start of a 48-byte one gives 40.
  r_out.Line("Diff at byte position %d\n", int32_t(at));
  platform::ByteReader first(p_first.data(), p_first.size());
  platform::ByteReader second(p_second.data(), p_second.size());
  const uint64_t frame_a = first.U64(), frame_b = second.U64();
  if (frame_a != frame_b)
    r_out.Line("Diff in current frame: base: %llu rollback: %llu\n", static_cast<unsigned long long>(frame_a),
               static_cast<unsigned long long>(frame_b));
  if (p_first.size() != p_second.size())
    r_out.Line("Diff in state len: base: %d rollback: %d\n", int32_t(p_first.size()),
               int32_t(p_second.size()));
  DetachedInstances original, rerun;
  (void)first.Seek(kInstanceBlockOffset);
  (void)second.Seek(kInstanceBlockOffset);
  // A failed read does not stop the report: the comparison goes on with whatever Instances gives
  // for that side, so a line about the counts may follow.
  if (!original.Read(first, nullptr)) r_out.Line("Couldn't deserialize orig instances\n");
  if (!rerun.Read(second, nullptr)) r_out.Line("Couldn't deserialize rollback instances\n");
  const auto& a = original.Instances();
  const auto& b = rerun.Instances();
  // Instances are paired by their place in the list. With one instance missing at the front each
  // later pair would match the wrong instances, so lists of unequal length are not compared
  // further.
  if (a.size() != b.size()) {
    r_out.Line("Diff in number of instances: %d != %d\n", int32_t(a.size()), int32_t(b.size()));
  } else {
    for (size_t i = 0; i < a.size(); ++i) r_out.Instances(*a[i], *b[i], int32_t(i));
  }
  r_out.Line("=========== End Diff ===========\n");
}

}  // namespace

// The lines are collected in the local object, so a runtime error that throws on the way loses
// them; the console form below has already written its lines by then.
std::string CompareSnapshotsText(std::span<const uint8_t> p_first, std::span<const uint8_t> p_second) {
  Comparison out(false);
  Compare(out, p_first, p_second);
  return out.text;
}

void CompareSnapshots(std::span<const uint8_t> p_first, std::span<const uint8_t> p_second) {
  Comparison out(true);
  Compare(out, p_first, p_second);
}

// The index serves only as the label in the lines; it selects nothing.
std::string CompareInstancesText(const CInstance& p_first, const CInstance& p_second, int32_t p_index) {
  Comparison out(false);
  out.Instances(p_first, p_second, p_index);
  return out.text;
}

}  // namespace rollback
