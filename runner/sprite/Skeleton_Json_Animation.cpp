// The skeleton JSON reader's animation half: per animation its bone, slot, constraint, deform,
// draw-order and event timelines, keys checked to rise in time and every target found.
#include <algorithm>
#include <cmath>

#include "runner/sprite/Skeleton_Json_Read.h"

namespace sprite::skel::json {

namespace {

// Keys past this in one timeline are refused before anything is sized from them.
constexpr size_t kKeyLimit = 1 << 16;

// The name of each keyed value per timeline kind, with its default.
struct ValueKey {
  // Used both as the JSON key to look up and, when that key is missing, to pick the fallback. A
  // scale key holding only "x": 2 is therefore stored as 2, 1.
  const char* key;
  float fallback;
};
struct KindRow {
  // Compared with the JSON key of the timeline, so the text has to match the file's spelling
  // exactly, lower case included.
  std::string_view name;
  TimelineKind kind;
  // How many entries of keys are in use, from 1 to 3. The stride of the timeline is one more than
  // this, as the time comes first in each frame.
  int values;
  ValueKey keys[3];
};
constexpr KindRow kBoneKinds[] = {
    {"rotate", TimelineKind::Rotate, 1, {{"value", 0}}},
    {"translate", TimelineKind::Translate, 2, {{"x", 0}, {"y", 0}}},
    {"translatex", TimelineKind::TranslateX, 1, {{"value", 0}}},
    {"translatey", TimelineKind::TranslateY, 1, {{"value", 0}}},
    {"scale", TimelineKind::Scale, 2, {{"x", 1}, {"y", 1}}},
    {"scalex", TimelineKind::ScaleX, 1, {{"value", 1}}},
    {"scaley", TimelineKind::ScaleY, 1, {{"value", 1}}},
    {"shear", TimelineKind::Shear, 2, {{"x", 0}, {"y", 0}}},
    {"shearx", TimelineKind::ShearX, 1, {{"value", 0}}},
    {"sheary", TimelineKind::ShearY, 1, {{"value", 0}}},
};
// Only mix has three values, and Values treats its third specially: the fallback of 1 given here
// for mixY gives way to the key's own mixX.
constexpr KindRow kPathKinds[] = {
    {"position", TimelineKind::PathPosition, 1, {{"value", 0}}},
    {"spacing", TimelineKind::PathSpacing, 1, {{"value", 0}}},
    {"mix", TimelineKind::PathMix, 3, {{"mixRotate", 1}, {"mixX", 1}, {"mixY", 1}}},
};

// The point at t of the cubic bezier a, b, c, d.
float Bezier(float p_t, float p_a, float p_b, float p_c, float p_d) {
  // The four weights add up to 1, so t = 0 gives a and t = 1 gives d. At t = 0.5 they are 0.125,
  // 0.375, 0.375 and 0.125.
  const float u = 1 - p_t;
  return u * u * u * p_a + 3 * u * u * p_t * p_b + 3 * u * p_t * p_t * p_c + p_t * p_t * p_t * p_d;
}

// Reads one animation per call of Read into a local Animation, which the section readers reach
// through m_animation. Each section reader looks its targets up in m_data and builds a Timeline;
// Keys checks the times, Curves adds the easing and Keep hands the timeline over. The first false
// stops the whole read, with the reason left in m_errors.
class AnimationReader {
 public:
  AnimationReader(SkeletonData& r_data, Errors& r_errors) : m_data(r_data), m_errors(r_errors) {}

  bool Read(const char* p_name, json_object* p_entry) {
    Animation animation;
    animation.name = p_name;
    // Points at a local, so it is meaningful only while this call runs. It must be set before the
    // section readers, which use it for error texts and to store their timelines.
    m_animation = &animation;
    // The chain stops at the first section that fails. Its order is also the order of the
    // timelines in the animation: bones first, events last. A section that is absent counts as
    // read.
    if (!Bones(Field(p_entry, "bones")) || !Slots(Field(p_entry, "slots")) || !Iks(Field(p_entry, "ik")) ||
        !Transforms(Field(p_entry, "transform")) || !Paths(Field(p_entry, "path")) ||
        !Deforms(Field(p_entry, "deform")) || !DrawOrder(Array(p_entry, "drawOrder")) ||
        !EventKeys(Array(p_entry, "events")))
      return false;
    // The times of a timeline never fall, so its last frame holds its latest time, and that frame
    // begins one stride before the end. Two translate keys make 6 floats with stride 3, so the
    // second time is at index 3. The animation lasts as long as its longest timeline.
    for (const Timeline& timeline : animation.timelines)
      if (!timeline.frames.empty())
        animation.duration =
            std::max(animation.duration, timeline.frames[timeline.frames.size() - size_t(timeline.stride)]);
    // Reached only when every section was read, so a failed animation is never added half filled.
    m_data.animations.push_back(std::move(animation));
    return true;
  }

 private:
  // Checks the key list and that its times rise; the times go to r_timeline's frames.
  bool Keys(json_object* p_keys, Timeline& r_timeline, std::vector<float>* out_times) {
    // A null key list has a JSON type other than array and fails here as well. A list of exactly
    // 65536 keys still passes. Since callers size their data only after this, the limit also
    // bounds what they allocate per key.
    if (json_object_get_type(p_keys) != json_type_array || Length(p_keys) > kKeyLimit)
      return m_errors.Fail("timeline keys are not an array", m_animation->name);
    // Starting below every finite time lets the first key have any time, a negative one included.
    float last = -INFINITY;
    for (size_t i = 0; i < Length(p_keys); ++i) {
      const float time = Float(json_object_array_get_idx(p_keys, i), "time", 0);
      // Written as a negated comparison so that a NaN time fails too; time < last would let it
      // through. Equal times pass, so two keys may share a moment.
      if (!(time >= last)) return m_errors.Fail("timeline keys out of order", m_animation->name);
      last = time;
      // Timelines of stride 1 pass their own frames as out_times, since a frame there is just a
      // time. The others pass a separate list, because their values have to be interleaved with
      // the times.
      out_times->push_back(time);
    }
    // Gives every key a default curve, so KeyCurve can index by key and a key without "curve"
    // needs no further work.
    r_timeline.curves.assign(Length(p_keys), Curve{});
    return true;
  }

  // The curve of key i for its p_values values, sampled from its controls in "curve".
  bool KeyCurve(json_object* p_key, size_t p_frame, Timeline& r_timeline, const float* p_next_values,
                float p_next_time) {
    // Keys without a curve keep the default set in Keys. So do those with a text other than
    // "stepped".
    json_object* curve = Field(p_key, "curve");
    if (!curve) return true;
    Curve& out = r_timeline.curves[p_frame];
    if (json_object_get_type(curve) == json_type_string) {
      if (std::string_view(json_object_get_string(curve)) == "stepped") out.kind = CurveKind::Stepped;
      return true;
    }
    // Deform timelines have stride 1 but still need one curve, for their fraction, hence the
    // minimum of 1. Each value takes four numbers: a translate key needs 8, a transform key 24.
    // Numbers beyond that are ignored.
    const int values = std::max(1, r_timeline.stride - 1);
    if (json_object_get_type(curve) != json_type_array || Length(curve) < size_t(values) * 4)
      return m_errors.Fail("bad curve", m_animation->name);
    out.kind = CurveKind::Bezier;
    // Index of this key's first float in the shared bezier list. Each value adds kBezierSamples
    // pairs of time and value, so value v starts at samples + v * 2 * kBezierSamples. A reader of
    // the samples depends on this layout.
    out.samples = int32_t(r_timeline.bezier.size());
    const float time = r_timeline.frames[p_frame * size_t(r_timeline.stride)];
    for (int v = 0; v < values; ++v) {
      float c[4];
      for (int k = 0; k < 4; ++k) {
        json_object* n = json_object_array_get_idx(curve, size_t(v * 4 + k));
        if (!IsNumber(n)) return m_errors.Fail("bad curve", m_animation->name);
        // The four numbers are two control points, each a time and then a value: c[0], c[1] and
        // c[2], c[3]. They are on the same scale as the keys' own times and values, not fractions
        // of the span.
        c[k] = float(json_object_get_double(n));
      }
      // Deform keys ease a fraction from 0 to 1; the others their own values.
      const float from =
          r_timeline.stride > 1 ? r_timeline.frames[p_frame * size_t(r_timeline.stride) + 1 + size_t(v)] : 0;
      const float to = r_timeline.stride > 1 ? p_next_values[v] : 1;
      for (int s = 1; s <= kBezierSamples; ++s) {
        // Dividing by kBezierSamples + 1 leaves out t = 0 and t = 1. Those ends are the two keys
        // themselves, already held in frames.
        const float t = float(s) / float(kBezierSamples + 1);
        r_timeline.bezier.push_back(Bezier(t, time, c[0], c[2], p_next_time));
        r_timeline.bezier.push_back(Bezier(t, from, c[1], c[3], to));
      }
    }
    return true;
  }

  // A timeline of numbers: per key its time and the row's values, then each key's curve.
  bool Values(json_object* p_keys, const KindRow& p_row, int32_t p_target) {
    // Frames are laid out as time, then values, key after key. Two rotate keys at 0 and 1 with
    // values 10 and 20 become 0, 10, 1, 20.
    Timeline timeline;
    timeline.kind = p_row.kind;
    timeline.target = p_target;
    timeline.stride = 1 + p_row.values;
    std::vector<float> times;
    if (!Keys(p_keys, timeline, &times)) return false;
    for (size_t i = 0; i < times.size(); ++i) {
      json_object* key = json_object_array_get_idx(p_keys, i);
      // The time has to go in before the values, as KeyCurve and the duration in Read both expect
      // it at the start of the frame.
      timeline.frames.push_back(times[i]);
      for (int v = 0; v < p_row.values; ++v) {
        const ValueKey& value = p_row.keys[v];
        // A second value defaulting to the first (mixY to mixX) keeps the first's value.
        const float fallback =
            (v == 2 && p_row.kind == TimelineKind::PathMix) ? timeline.frames.back() : value.fallback;
        timeline.frames.push_back(Float(key, value.key, fallback));
      }
    }
    // Curves has to run first, since it still reads and fills the timeline that Keep then moves
    // away.
    return Curves(p_keys, timeline) && Keep(std::move(timeline));
  }

  // Runs only once all frames are in place, because each curve needs the time and values of the
  // key after it. The last key has no successor, so its "curve" is never looked at; with no keys
  // or one, the loop does nothing.
  bool Curves(json_object* p_keys, Timeline& r_timeline) {
    const size_t stride = size_t(r_timeline.stride);
    for (size_t i = 0; i + 1 < Length(p_keys); ++i)
      if (!KeyCurve(json_object_array_get_idx(p_keys, i), i, r_timeline,
                    r_timeline.frames.data() + (i + 1) * stride + 1, r_timeline.frames[(i + 1) * stride]))
        return false;
    return true;
  }

  // Drops a timeline without keys, so an empty key list is accepted but leaves no trace. Every
  // timeline that is stored thus has at least one frame. It returns true so that callers can chain
  // it.
  bool Keep(Timeline p_timeline) {
    if (!p_timeline.frames.empty()) m_animation->timelines.push_back(std::move(p_timeline));
    return true;
  }

  bool Bones(json_object* p_bones) {
    if (!p_bones || json_object_get_type(p_bones) != json_type_object) return true;
    json_object_object_foreach(p_bones, bone_name, timelines) {
      // The name is checked before the type of its entry, so an unknown bone fails even when its
      // entry would be skipped for not being an object.
      const int32_t bone = m_data.FindBone(bone_name);
      if (bone < 0) return m_errors.Fail("animated bone not found", bone_name);
      if (json_object_get_type(timelines) != json_type_object) continue;
      json_object_object_foreach(timelines, kind, keys) {
        const KindRow* row = nullptr;
        for (const KindRow& candidate : kBoneKinds)
          if (candidate.name == kind) row = &candidate;
        if (!row) return m_errors.Fail("unknown bone timeline", kind);
        if (!Values(keys, *row, bone)) return false;
      }
    }
    return true;
  }

  // Colour keys: light (and dark) colours as hex texts.
  bool Colours(json_object* p_keys, TimelineKind p_kind, int32_t p_slot) {
    const bool two = p_kind == TimelineKind::Rgba2 || p_kind == TimelineKind::Rgb2;
    const bool alpha = p_kind == TimelineKind::Rgba || p_kind == TimelineKind::Rgba2;
    Timeline timeline;
    timeline.kind = p_kind;
    timeline.target = p_slot;
    // Time, light colour with or without alpha, then three dark components if there are two
    // colours. That makes 5 for Rgba, 4 for Rgb, 8 for Rgba2 and 7 for Rgb2.
    timeline.stride = 1 + (alpha ? 4 : 3) + (two ? 3 : 0);
    std::vector<float> times;
    if (!Keys(p_keys, timeline, &times)) return false;
    for (size_t i = 0; i < times.size(); ++i) {
      json_object* key = json_object_array_get_idx(p_keys, i);
      Colour light, dark;
      // The light colour's length must fit the kind: 8 digits with alpha, 6 without. An rgb key
      // with 8 digits is refused rather than losing its alpha.
      const std::string_view light_text = Text(key, two ? "light" : "color");
      if (!ReadColour(light_text, light) || light_text.size() != (alpha ? 8u : 6u) ||
          (two && !ReadColour(Text(key, "dark"), dark)))
        return m_errors.Fail("bad key colour", m_animation->name);
      // The push order must add up to exactly one stride per key: time, light, alpha if kept, then
      // dark. Dark alpha is never stored.
      timeline.frames.insert(timeline.frames.end(), {times[i], light.r, light.g, light.b});
      if (alpha) timeline.frames.push_back(light.a);
      if (two) timeline.frames.insert(timeline.frames.end(), {dark.r, dark.g, dark.b});
    }
    return Curves(p_keys, timeline) && Keep(std::move(timeline));
  }

  bool Slots(json_object* p_slots) {
    if (!p_slots || json_object_get_type(p_slots) != json_type_object) return true;
    json_object_object_foreach(p_slots, slot_name, timelines) {
      const int32_t slot = m_data.FindSlot(slot_name);
      if (slot < 0) return m_errors.Fail("animated slot not found", slot_name);
      if (json_object_get_type(timelines) != json_type_object) continue;
      json_object_object_foreach(timelines, kind_text, keys) {
        const std::string_view kind = kind_text;
        // Each branch puts its result here, so one check after the chain covers them all; only an
        // unknown kind returns directly.
        bool read = true;
        if (kind == "attachment")
          read = Attachments(keys, slot);
        else if (kind == "rgba")
          read = Colours(keys, TimelineKind::Rgba, slot);
        else if (kind == "rgb")
          read = Colours(keys, TimelineKind::Rgb, slot);
        else if (kind == "rgba2")
          read = Colours(keys, TimelineKind::Rgba2, slot);
        else if (kind == "rgb2")
          read = Colours(keys, TimelineKind::Rgb2, slot);
        else if (kind == "alpha")
          read = Values(keys, {"alpha", TimelineKind::Alpha, 1, {{"value", 1}}}, slot);
        else
          return m_errors.Fail("unknown slot timeline", kind);
        if (!read) return false;
      }
    }
    return true;
  }

  // One name per key, at the same index as its time in frames. Curves is not called, as names
  // can't be blended, so any "curve" on these keys is ignored.
  bool Attachments(json_object* p_keys, int32_t p_slot) {
    Timeline timeline;
    timeline.kind = TimelineKind::Attachment;
    timeline.target = p_slot;
    timeline.stride = 1;
    if (!Keys(p_keys, timeline, &timeline.frames)) return false;
    for (size_t i = 0; i < Length(p_keys); ++i)
      timeline.names.emplace_back(Text(json_object_array_get_idx(p_keys, i), "name"));
    return Keep(std::move(timeline));
  }

  // Finds a constraint by name in p_items; -1 fails.
  template <class T>
  int32_t Find(const std::vector<T>& p_items, std::string_view p_name) {
    // On duplicate names the first one wins. The error is recorded here, so callers only have to
    // return false on -1.
    for (size_t i = 0; i < p_items.size(); ++i)
      if (p_items[i].name == p_name) return int32_t(i);
    m_errors.Fail("animated constraint not found", p_name);
    return -1;
  }

  bool Iks(json_object* p_iks) {
    if (!p_iks || json_object_get_type(p_iks) != json_type_object) return true;
    json_object_object_foreach(p_iks, name, keys) {
      const int32_t ik = Find(m_data.iks, name);
      if (ik < 0) return false;
      Timeline timeline;
      timeline.kind = TimelineKind::Ik;
      timeline.target = ik;
      // Time, mix and softness, so a curve on these keys needs 8 numbers.
      timeline.stride = 3;
      std::vector<float> times;
      if (!Keys(keys, timeline, &times)) return false;
      for (size_t i = 0; i < times.size(); ++i) {
        json_object* key = json_object_array_get_idx(keys, i);
        timeline.frames.insert(timeline.frames.end(),
                               {times[i], Float(key, "mix", 1), Float(key, "softness", 0)});
        // Bend, compress and stretch sit in lists of their own, one entry per key, and not in
        // frames. They are switches and so take no part in the curves.
        timeline.ik_bend.push_back(Bool(key, "bendPositive", true) ? 1 : -1);
        timeline.ik_compress.push_back(Bool(key, "compress", false));
        timeline.ik_stretch.push_back(Bool(key, "stretch", false));
      }
      if (!Curves(keys, timeline) || !Keep(std::move(timeline))) return false;
    }
    return true;
  }

  bool Transforms(json_object* p_transforms) {
    if (!p_transforms || json_object_get_type(p_transforms) != json_type_object) return true;
    json_object_object_foreach(p_transforms, name, keys) {
      const int32_t index = Find(m_data.transforms, name);
      if (index < 0) return false;
      Timeline timeline;
      timeline.kind = TimelineKind::Transform;
      timeline.target = index;
      // Time plus six mixes, in the order they are inserted below; a curve lists its controls in
      // that same order.
      timeline.stride = 7;
      std::vector<float> times;
      if (!Keys(keys, timeline, &times)) return false;
      for (size_t i = 0; i < times.size(); ++i) {
        json_object* key = json_object_array_get_idx(keys, i);
        // Read ahead of the insert because they double as the fallbacks for the y mixes. A key
        // with only "mixX": 0.5 gets 0.5 for mixY too, while the other mixes stay at 1.
        const float mix_x = Float(key, "mixX", 1);
        const float mix_scale_x = Float(key, "mixScaleX", 1);
        timeline.frames.insert(
            timeline.frames.end(),
            {times[i], Float(key, "mixRotate", 1), mix_x, Float(key, "mixY", mix_x), mix_scale_x,
             Float(key, "mixScaleY", mix_scale_x), Float(key, "mixShearY", 1)});
      }
      if (!Curves(keys, timeline) || !Keep(std::move(timeline))) return false;
    }
    return true;
  }

  bool Paths(json_object* p_paths) {
    if (!p_paths || json_object_get_type(p_paths) != json_type_object) return true;
    json_object_object_foreach(p_paths, name, timelines) {
      const int32_t path = Find(m_data.paths, name);
      if (path < 0) return false;
      if (json_object_get_type(timelines) != json_type_object) continue;
      json_object_object_foreach(timelines, kind, keys) {
        const KindRow* row = nullptr;
        for (const KindRow& candidate : kPathKinds)
          if (candidate.name == kind) row = &candidate;
        if (!row) return m_errors.Fail("unknown path timeline", kind);
        if (!Values(keys, *row, path)) return false;
      }
    }
    return true;
  }

  bool Deforms(json_object* p_deforms) {
    if (!p_deforms || json_object_get_type(p_deforms) != json_type_object) return true;
    json_object_object_foreach(p_deforms, skin_name, slots) {
      const Skin* skin = m_data.FindSkin(skin_name);
      if (!skin) return m_errors.Fail("deformed skin not found", skin_name);
      if (json_object_get_type(slots) != json_type_object) continue;
      json_object_object_foreach(slots, slot_name, attachments) {
        const int32_t slot = m_data.FindSlot(slot_name);
        if (slot < 0) return m_errors.Fail("deformed slot not found", slot_name);
        if (json_object_get_type(attachments) != json_type_object) continue;
        json_object_object_foreach(attachments, attachment_name, keys) {
          const Attachment* attachment = skin->Find(slot, attachment_name);
          // Region and point attachments have to be turned away before the cast below, which
          // treats whatever remains as a VertexAttachment without checking.
          if (!attachment || attachment->kind == AttachmentKind::Region ||
              attachment->kind == AttachmentKind::Point)
            return m_errors.Fail("deformed attachment not found", attachment_name);
          if (!Deform(keys, slot, static_cast<const VertexAttachment&>(*attachment))) return false;
        }
      }
    }
    return true;
  }

  bool Deform(json_object* p_keys, int32_t p_slot, const VertexAttachment& p_attachment) {
    Timeline timeline;
    timeline.kind = TimelineKind::Deform;
    timeline.target = p_slot;
    timeline.stride = 1;
    // A plain pointer to the skin's own attachment, not a copy, so that attachment must stay in
    // place for as long as the timeline is used.
    timeline.deform_attachment = &p_attachment;
    if (!Keys(p_keys, timeline, &timeline.frames)) return false;
    const bool weighted = !p_attachment.bones.empty();
    // Weighted attachments store three floats where a deform has two, so 12 floats of vertices
    // take 8 deform values. Unweighted ones match one to one.
    const size_t length = weighted ? p_attachment.vertices.size() / 3 * 2 : p_attachment.vertices.size();
    for (size_t i = 0; i < Length(p_keys); ++i) {
      json_object* key = json_object_array_get_idx(p_keys, i);
      // Starts at zero over the full length, so values outside the range a key lists stay unmoved.
      std::vector<float> deform(length, 0.0f);
      json_object* values = Array(key, "vertices");
      const int32_t offset = Int(key, "offset", 0);
      // The offset is compared with length first, so the subtraction after it can't wrap round.
      // With length 8 and offset 6, at most 2 values fit.
      if (offset < 0 || size_t(offset) > length || Length(values) > length - size_t(offset))
        return m_errors.Fail("deform keys past the attachment's vertices", p_attachment.name);
      for (size_t v = 0; v < Length(values); ++v) {
        json_object* n = json_object_array_get_idx(values, v);
        if (!IsNumber(n)) return m_errors.Fail("a deform value is not a number", p_attachment.name);
        deform[size_t(offset) + v] = float(json_object_get_double(n));
      }
      // Unweighted keys hold the vertices themselves; weighted ones the offsets.
      if (!weighted)
        for (size_t v = 0; v < length; ++v) deform[v] += p_attachment.vertices[v];
      // One full array per key, at the same index as its time. The curve then eases only the
      // fraction between two neighbouring arrays.
      timeline.deforms.push_back(std::move(deform));
    }
    return Curves(p_keys, timeline) && Keep(std::move(timeline));
  }

  bool DrawOrder(json_object* p_keys) {
    if (!p_keys) return true;
    Timeline timeline;
    timeline.kind = TimelineKind::DrawOrder;
    timeline.stride = 1;
    if (!Keys(p_keys, timeline, &timeline.frames)) return false;
    const int32_t slots = int32_t(m_data.slots.size());
    for (size_t i = 0; i < Length(p_keys); ++i) {
      json_object* offsets = Array(json_object_array_get_idx(p_keys, i), "offsets");
      // Stays empty when the key has no "offsets", and is still stored, so draw_orders keeps one
      // entry per key. Otherwise order[position] is the slot drawn there.
      std::vector<int32_t> order;
      if (offsets) {
        order.assign(size_t(slots), -1);
        std::vector<int32_t> unchanged;
        // The next slot not yet dealt with. It only moves up, and each slot below it has been
        // either placed in order or put in unchanged.
        int32_t original = 0;
        for (size_t k = 0; k < Length(offsets); ++k) {
          json_object* entry = json_object_array_get_idx(offsets, k);
          const int32_t slot = m_data.FindSlot(Text(entry, "slot"));
          const int32_t shift = Int(entry, "offset", 0);
          // Entries must come in rising slot order. This catches an unknown slot (-1), a repeated
          // one and one out of order; without it the loop below would never meet slot and would
          // run on.
          if (slot < original) return m_errors.Fail("bad draw order key", m_animation->name);
          while (original != slot) unchanged.push_back(original++);
          // Added in 64 bits, so a huge shift can't overflow before the range check. A position
          // that is already taken is refused as well.
          const int64_t to = int64_t(original) + shift;
          if (to < 0 || to >= slots || order[size_t(to)] != -1)
            return m_errors.Fail("bad draw order key", m_animation->name);
          order[size_t(to)] = original++;
        }
        while (original < slots) unchanged.push_back(original++);
        // Fills the gaps from the top with the unmoved slots, taken from the back, so they keep
        // their relative order. With four slots and slot 0 shifted by 2, order[2] is 0 and
        // unchanged is 1, 2, 3; the result is 1, 2, 0, 3.
        for (int32_t s = slots - 1; s >= 0; --s) {
          if (order[size_t(s)] != -1) continue;
          if (unchanged.empty()) return m_errors.Fail("bad draw order key", m_animation->name);
          order[size_t(s)] = unchanged.back();
          unchanged.pop_back();
        }
      }
      timeline.draw_orders.push_back(std::move(order));
    }
    return Keep(std::move(timeline));
  }

  bool EventKeys(json_object* p_keys) {
    if (!p_keys) return true;
    Timeline timeline;
    timeline.kind = TimelineKind::Event;
    timeline.stride = 1;
    if (!Keys(p_keys, timeline, &timeline.frames)) return false;
    for (size_t i = 0; i < Length(p_keys); ++i) {
      json_object* key = json_object_array_get_idx(p_keys, i);
      Event event;
      // The event must already be defined in the skeleton data; the key only refers to it by name
      // and may override its values.
      event.data = m_data.FindEvent(Text(key, "name"));
      if (event.data < 0) return m_errors.Fail("event not found", Text(key, "name"));
      const EventData& data = m_data.events[size_t(event.data)];
      event.time = timeline.frames[i];
      // From here on, whatever the key leaves out comes from the event's definition.
      event.int_value = Int(key, "int", data.int_value);
      event.float_value = Float(key, "float", data.float_value);
      // Records whether the key has a string of its own, which string_value can't show, as it may
      // hold the definition's.
      event.has_string = Has(key, "string");
      event.string_value = std::string(Text(key, "string", data.string_value));
      event.volume = Float(key, "volume", data.volume);
      event.balance = Float(key, "balance", data.balance);
      timeline.events.push_back(std::move(event));
    }
    return Keep(std::move(timeline));
  }

  SkeletonData& m_data;
  Errors& m_errors;
  // Set by Read for the length of one call; the methods that use it must not be called from
  // elsewhere.
  Animation* m_animation = nullptr;
};

}  // namespace

// Bones, slots, constraints, skins and events must be in r_data before this is called, as the
// timelines are resolved against them. Having no animations is fine. On failure, animations read
// before the bad one remain in r_data.
bool ReadAnimations(json_object* p_animations, SkeletonData& r_data, Errors& r_errors) {
  if (!p_animations) return true;
  if (json_object_get_type(p_animations) != json_type_object)
    return r_errors.Fail("animations are not an object");
  AnimationReader reader(r_data, r_errors);
  json_object_object_foreach(p_animations, name, entry) {
    if (!reader.Read(name, entry)) return false;
  }
  return true;
}

}  // namespace sprite::skel::json
