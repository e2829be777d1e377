// The skeleton JSON reader's setup half: bones, slots, constraints, skins and their attachments,
// and events, each checked before it is kept; animations are read by Skeleton_Json_Animation.cpp.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "runner/sprite/Skeleton_Json_Read.h"

namespace sprite::skel {

namespace json {

namespace {

// Nesting beyond this refuses the text (the deepest field of the format is about ten down).
constexpr int kDepthLimit = 32;
// Vertex and index counts past this are refused before anything is sized from them.
constexpr int32_t kVertexLimit = 1 << 16;

// Returns -1 for a character that is no hex digit, which ReadColour tests before it combines two
// digits.
int HexDigit(char p_char) {
  if (p_char >= '0' && p_char <= '9') return p_char - '0';
  if (p_char >= 'a' && p_char <= 'f') return p_char - 'a' + 10;
  if (p_char >= 'A' && p_char <= 'F') return p_char - 'A' + 10;
  return -1;
}

struct InheritName {
  std::string_view name;
  Inherit inherit;
};
constexpr InheritName kInherits[] = {
    {"normal", Inherit::Normal},
    {"onlyTranslation", Inherit::OnlyTranslation},
    {"noRotationOrReflection", Inherit::NoRotationOrReflection},
    {"noScale", Inherit::NoScale},
    {"noScaleOrReflection", Inherit::NoScaleOrReflection},
};
// Position carries the meaning: Slots casts the index of the matching name to BlendMode, so the
// order has to follow the enum's values ("multiply" at 2 is BlendMode::Multiply).
constexpr std::string_view kBlendNames[] = {"normal", "additive", "multiply", "screen"};

// Fills a SkeletonData from a parsed JSON tree, turning names into indices as it goes, and stops
// at the first failure, whose reason goes to m_errors. One reader serves one Read, because the
// lists are appended to and m_links keeps its entries. It holds references, so the atlas, the data
// and the errors must outlive it.
class SetupReader {
 public:
  SetupReader(const Atlas& p_atlas, SkeletonData& r_data, Errors& r_errors)
      : m_atlas(p_atlas), m_data(r_data), m_errors(r_errors) {}

  bool Read(json_object* p_root) {
    if (json_object_get_type(p_root) != json_type_object)
      return m_errors.Fail("the skeleton is not an object");
    if (json_object* info = Field(p_root, "skeleton")) {
      m_data.x = Float(info, "x", 0);
      m_data.y = Float(info, "y", 0);
      m_data.width = Float(info, "width", 0);
      m_data.height = Float(info, "height", 0);
    }
    // The order follows the look-ups: slots need bones, constraints need bones and slots, skins
    // need the constraints too, and linked meshes need all skins in place. The && chain leaves
    // later sections unread after a failure.
    return Bones(Array(p_root, "bones")) && Slots(Array(p_root, "slots")) && Iks(Array(p_root, "ik")) &&
           Transforms(Array(p_root, "transform")) && Paths(Array(p_root, "path")) &&
           Skins(Field(p_root, "skins")) && LinkMeshes() && Events(Field(p_root, "events")) &&
           ReadAnimations(Field(p_root, "animations"), m_data, m_errors);
  }

 private:
  bool Bones(json_object* p_bones) {
    for (size_t i = 0; i < Length(p_bones); ++i) {
      json_object* entry = json_object_array_get_idx(p_bones, i);
      BoneData bone;
      bone.name = std::string(Text(entry, "name"));
      if (bone.name.empty()) return m_errors.Fail("a bone has no name");
      bone.index = int32_t(i);
      if (Has(entry, "parent")) {
        // Only bones already stored are searched and this one is stored last, so a parent's index
        // is below its child's; naming a later bone or the bone itself fails. That keeps the bones
        // in update order.
        bone.parent = m_data.FindBone(Text(entry, "parent"));
        if (bone.parent < 0) return m_errors.Fail("bone parent not found before the bone", bone.name);
      }
      bone.length = Float(entry, "length", 0);
      bone.x = Float(entry, "x", 0);
      bone.y = Float(entry, "y", 0);
      bone.rotation = Float(entry, "rotation", 0);
      bone.scale_x = Float(entry, "scaleX", 1);
      bone.scale_y = Float(entry, "scaleY", 1);
      bone.shear_x = Float(entry, "shearX", 0);
      bone.shear_y = Float(entry, "shearY", 0);
      bone.skin_required = Bool(entry, "skin", false);
      const std::string_view transform = Text(entry, "transform", "normal");
      bool known = false;
      for (const InheritName& inherit : kInherits)
        if (inherit.name == transform) {
          bone.inherit = inherit.inherit;
          known = true;
        }
      if (!known) return m_errors.Fail("unknown bone transform", transform);
      m_data.bones.push_back(std::move(bone));
    }
    if (m_data.bones.empty()) return m_errors.Fail("the skeleton has no bones");
    return true;
  }

  bool Slots(json_object* p_slots) {
    for (size_t i = 0; i < Length(p_slots); ++i) {
      json_object* entry = json_object_array_get_idx(p_slots, i);
      SlotData slot;
      slot.name = std::string(Text(entry, "name"));
      slot.index = int32_t(i);
      slot.bone = m_data.FindBone(Text(entry, "bone"));
      if (slot.name.empty() || slot.bone < 0) return m_errors.Fail("slot bone not found", slot.name);
      if (Has(entry, "color") && !ReadColour(Text(entry, "color"), slot.colour))
        return m_errors.Fail("bad slot colour", slot.name);
      if (Has(entry, "dark")) {
        if (!ReadColour(Text(entry, "dark"), slot.dark))
          return m_errors.Fail("bad slot dark colour", slot.name);
        // Records that the field was present, so an explicit black dark colour still differs from
        // having none.
        slot.has_dark = true;
      }
      slot.attachment = std::string(Text(entry, "attachment"));
      const std::string_view blend = Text(entry, "blend", "normal");
      bool known = false;
      for (size_t b = 0; b < std::size(kBlendNames); ++b)
        if (kBlendNames[b] == blend) {
          slot.blend = BlendMode(b);
          known = true;
        }
      if (!known) return m_errors.Fail("unknown slot blend", blend);
      m_data.slots.push_back(std::move(slot));
    }
    return true;
  }

  // The constraint's name, order, skin flag and bone list; a bone not found fails.
  template <class T>
  bool Constraint(json_object* p_entry, T& r_constraint) {
    r_constraint.name = std::string(Text(p_entry, "name"));
    r_constraint.order = Int(p_entry, "order", 0);
    r_constraint.skin_required = Bool(p_entry, "skin", false);
    json_object* bones = Array(p_entry, "bones");
    for (size_t b = 0; b < Length(bones); ++b) {
      json_object* name = json_object_array_get_idx(bones, b);
      // The type is tested first because json_object_get_string also turns a number or an object
      // into JSON text, which would then be looked up as a name. A wrong type counts as a bone not
      // found.
      const int32_t bone =
          json_object_get_type(name) == json_type_string ? m_data.FindBone(json_object_get_string(name)) : -1;
      if (bone < 0) return m_errors.Fail("constraint bone not found", r_constraint.name);
      r_constraint.bones.push_back(bone);
    }
    if (r_constraint.bones.empty()) return m_errors.Fail("constraint without bones", r_constraint.name);
    return true;
  }

  // Every entry of the list: the shared fields (Constraint), the target (a bone, or with
  // p_slot_target a slot; p_missing when not found), then the kind's own fields by p_fields,
  // which may refuse the entry.
  template <class T, class Fields>
  bool Constraints(json_object* p_list, std::vector<T>& r_out, bool p_slot_target, const char* p_missing,
                   Fields p_fields) {
    for (size_t i = 0; i < Length(p_list); ++i) {
      json_object* entry = json_object_array_get_idx(p_list, i);
      T constraint;
      if (!Constraint(entry, constraint)) return false;
      const std::string_view target = Text(entry, "target");
      // Bones and slots are separate index spaces, so a target has meaning only together with its
      // constraint's kind: a slot index for paths, a bone index for the other two.
      constraint.target = p_slot_target ? m_data.FindSlot(target) : m_data.FindBone(target);
      if (constraint.target < 0) return m_errors.Fail(p_missing, constraint.name);
      if (!p_fields(entry, constraint)) return false;
      r_out.push_back(std::move(constraint));
    }
    return true;
  }

  bool Iks(json_object* p_iks) {
    return Constraints(p_iks, m_data.iks, false, "ik target not found",
                       [this](json_object* entry, IkData& ik) {
                         if (ik.bones.size() > 2)
                           return m_errors.Fail("ik with more than two bones", ik.name);
                         // Both indices were resolved by Constraint, so the look-up is in range.
                         // For bones 3 and 5 this passes only when bone 5 has parent 3; a
                         // grandchild or a reversed pair is refused.
                         if (ik.bones.size() == 2 && m_data.bones[size_t(ik.bones[1])].parent != ik.bones[0])
                           return m_errors.Fail("ik child is not the parent's child", ik.name);
                         ik.mix = Float(entry, "mix", 1);
                         ik.softness = Float(entry, "softness", 0);
                         ik.bend = Bool(entry, "bendPositive", true) ? 1 : -1;
                         ik.compress = Bool(entry, "compress", false);
                         ik.stretch = Bool(entry, "stretch", false);
                         ik.uniform = Bool(entry, "uniform", false);
                         return true;
                       });
  }

  bool Transforms(json_object* p_transforms) {
    return Constraints(p_transforms, m_data.transforms, false, "transform target not found",
                       [](json_object* entry, TransformData& t) {
                         t.local = Bool(entry, "local", false);
                         t.relative = Bool(entry, "relative", false);
                         t.offset_rotation = Float(entry, "rotation", 0);
                         t.offset_x = Float(entry, "x", 0);
                         t.offset_y = Float(entry, "y", 0);
                         t.offset_scale_x = Float(entry, "scaleX", 0);
                         t.offset_scale_y = Float(entry, "scaleY", 0);
                         t.offset_shear_y = Float(entry, "shearY", 0);
                         t.mix_rotate = Float(entry, "mixRotate", 1);
                         t.mix_x = Float(entry, "mixX", 1);
                         // Falls back to the mix_x read just above, so the order of these lines
                         // matters: "mixX": 0.5 with no "mixY" gives 0.5 for both. mix_scale_y
                         // follows mix_scale_x the same way, while mix_shear_y has its own default
                         // of 1.
                         t.mix_y = Float(entry, "mixY", t.mix_x);
                         t.mix_scale_x = Float(entry, "mixScaleX", 1);
                         t.mix_scale_y = Float(entry, "mixScaleY", t.mix_scale_x);
                         t.mix_shear_y = Float(entry, "mixShearY", 1);
                         return true;
                       });
  }

  bool Paths(json_object* p_paths) {
    return Constraints(
        p_paths, m_data.paths, true, "path target slot not found", [](json_object* entry, PathData& path) {
          const std::string_view position = Text(entry, "positionMode", "percent");
          const std::string_view spacing = Text(entry, "spacingMode", "length");
          const std::string_view rotate = Text(entry, "rotateMode", "tangent");
          // A mode word that matches none of the tests takes the default, so these three fields do
          // not fail the read, unlike a slot's blend or a bone's transform.
          path.position_mode = position == "fixed" ? PositionMode::Fixed : PositionMode::Percent;
          path.spacing_mode = spacing == "fixed"          ? SpacingMode::Fixed
                              : spacing == "percent"      ? SpacingMode::Percent
                              : spacing == "proportional" ? SpacingMode::Proportional
                                                          : SpacingMode::Length;
          path.rotate_mode = rotate == "chain"        ? RotateMode::Chain
                             : rotate == "chainScale" ? RotateMode::ChainScale
                                                      : RotateMode::Tangent;
          path.offset_rotation = Float(entry, "rotation", 0);
          path.position = Float(entry, "position", 0);
          path.spacing = Float(entry, "spacing", 0);
          path.mix_rotate = Float(entry, "mixRotate", 1);
          path.mix_x = Float(entry, "mixX", 1);
          path.mix_y = Float(entry, "mixY", path.mix_x);
          return true;
        });
  }

  // ---- Skins ----

  template <class T>
  bool NamedIndices(json_object* p_skin, const char* p_key, const std::vector<T>& p_items,
                    std::vector<int32_t>& r_indices) {
    json_object* names = Array(p_skin, p_key);
    for (size_t i = 0; i < Length(names); ++i) {
      const char* name = json_object_get_string(json_object_array_get_idx(names, i));
      int32_t found = -1;
      // The scan does not stop at a match, so with repeated names the last index is kept. A JSON
      // null gives a null name, which skips the scan and is reported as missing.
      for (size_t k = 0; k < p_items.size() && name; ++k)
        if (p_items[k].name == name) found = int32_t(k);
      if (found < 0) return m_errors.Fail("skin names a missing bone or constraint", name ? name : "");
      r_indices.push_back(found);
    }
    return true;
  }

  bool Skins(json_object* p_skins) {
    if (p_skins && json_object_get_type(p_skins) != json_type_array)
      return m_errors.Fail("skins are not an array");
    for (size_t i = 0; i < Length(p_skins); ++i) {
      json_object* entry = json_object_array_get_idx(p_skins, i);
      auto skin = std::make_unique<Skin>();
      skin->name = std::string(Text(entry, "name"));
      if (skin->name.empty()) return m_errors.Fail("a skin has no name");
      if (!NamedIndices(entry, "bones", m_data.bones, skin->bones) ||
          !NamedIndices(entry, "ik", m_data.iks, skin->iks) ||
          !NamedIndices(entry, "transform", m_data.transforms, skin->transforms) ||
          !NamedIndices(entry, "path", m_data.paths, skin->paths))
        return false;
      json_object* slots = Field(entry, "attachments");
      if (slots && json_object_get_type(slots) == json_type_object) {
        json_object_object_foreach(slots, slot_name, slot_entries) {
          const int32_t slot = m_data.FindSlot(slot_name);
          if (slot < 0) return m_errors.Fail("skin slot not found", slot_name);
          if (json_object_get_type(slot_entries) != json_type_object) continue;
          json_object_object_foreach(slot_entries, attachment_name, attachment_entry) {
            std::shared_ptr<Attachment> attachment =
                ReadAttachment(attachment_entry, attachment_name, *skin, slot);
            if (!attachment) return false;
            // Filed under the entry's key, not under the attachment's own name, which may differ.
            // Skin::Find and the parent look-up in LinkMeshes go by this key.
            skin->attachments[SkinKey{slot, attachment_name}] = std::move(attachment);
          }
        }
      }
      // The raw pointer stays good because the skin lives on the heap: moving the unique_ptr into
      // the list, or later the whole SkeletonData, leaves the Skin where it is. With two skins
      // named "default", the later one is kept.
      if (skin->name == "default") m_data.default_skin = skin.get();
      m_data.skins.push_back(std::move(skin));
    }
    return true;
  }

  // Reads vertexCount vertices (p_count; 2 floats each unless weighted) from "vertices".
  bool Vertices(json_object* p_entry, int32_t p_count, VertexAttachment& r_attachment) {
    json_object* values = Array(p_entry, "vertices");
    const size_t length = Length(values);
    // The limit comes before the doubling and the loops, so p_count * 2 is at most 131072 and
    // cannot overflow.
    if (p_count < 0 || p_count > kVertexLimit)
      return m_errors.Fail("vertex count out of range", r_attachment.name);
    r_attachment.world_length = p_count * 2;
    std::vector<double> numbers(length);
    for (size_t i = 0; i < length; ++i) {
      json_object* v = json_object_array_get_idx(values, i);
      if (!IsNumber(v)) return m_errors.Fail("a vertex is not a number", r_attachment.name);
      numbers[i] = json_object_get_double(v);
    }
    // The length alone tells the two layouts apart. Four vertices with 8 numbers are plain x, y
    // pairs and bones stays empty; with one bone each they take 4 * 5 = 20 numbers and go on to
    // the weighted reading.
    if (length == size_t(p_count) * 2) {
      r_attachment.vertices.assign(numbers.begin(), numbers.end());
      return true;
    }
    // Weighted: per vertex the bone count, then bone, x, y and weight for each.
    size_t at = 0;
    for (int32_t vertex = 0; vertex < p_count; ++vertex) {
      if (at >= length) return m_errors.Fail("weighted vertices end early", r_attachment.name);
      const double bones = numbers[at++];
      // Written as !(bones >= 0) so that NaN is refused too. Here at is no more than length, so
      // length - at cannot wrap, and the test on four numbers per bone covers the reads of the
      // inner loop. With length 20 and at 1, four bones need 16 of the 19 left and pass, while
      // five need 20 and fail.
      if (!(bones >= 0) || bones > double(m_data.bones.size()) || size_t(bones) * 4 > length - at)
        return m_errors.Fail("weighted vertex bone count out of range", r_attachment.name);
      r_attachment.bones.push_back(int32_t(bones));
      for (int32_t b = 0; b < int32_t(bones); ++b, at += 4) {
        const double bone = numbers[at];
        if (!(bone >= 0) || bone >= double(m_data.bones.size()))
          return m_errors.Fail("weighted vertex bone out of range", r_attachment.name);
        // Indices and floats go to separate arrays. A vertex read as 2, 0, 5, 6, 0.75, 1, 7, 8,
        // 0.25 adds 2, 0, 1 to bones and 5, 6, 0.75, 7, 8, 0.25 to vertices.
        r_attachment.bones.push_back(int32_t(bone));
        for (int k = 1; k < 4; ++k) r_attachment.vertices.push_back(float(numbers[at + size_t(k)]));
      }
    }
    if (at != length)
      return m_errors.Fail("weighted vertices do not match the vertex count", r_attachment.name);
    return true;
  }

  const AtlasRegion* Region(std::string_view p_path) {
    const AtlasRegion* region = m_atlas.FindRegion(p_path);
    // The failure is recorded here, so callers just stop on null.
    if (!region) m_errors.Fail("region not found in the atlas", p_path);
    return region;
  }

  bool Floats(json_object* p_entry, const char* p_key, std::vector<float>& r_values,
              const std::string& p_name) {
    json_object* values = Array(p_entry, p_key);
    // The cap is two values for each of 65536 vertices, which keeps a uv list within the count
    // that Vertices accepts. Values are appended, so r_values should come in empty.
    if (Length(values) > size_t(kVertexLimit) * 2) return m_errors.Fail("too many values", p_name);
    for (size_t i = 0; i < Length(values); ++i) {
      json_object* v = json_object_array_get_idx(values, i);
      if (!IsNumber(v)) return m_errors.Fail("a value is not a number", p_name);
      r_values.push_back(float(json_object_get_double(v)));
    }
    return true;
  }

  bool Mesh(json_object* p_entry, MeshAttachment& r_mesh, bool p_linked) {
    if (Has(p_entry, "color") && !ReadColour(Text(p_entry, "color"), r_mesh.colour))
      return m_errors.Fail("bad attachment colour", r_mesh.name);
    r_mesh.width = Float(p_entry, "width", 0);
    r_mesh.height = Float(p_entry, "height", 0);
    const AtlasRegion* region = Region(r_mesh.path);
    if (!region) return false;
    r_mesh.page = region->page;
    // Page, size and colour are a linked mesh's own. Its uvs cannot be worked out yet, since
    // region_uvs come from the parent in LinkMeshes.
    if (p_linked) return true;  // the rest comes from the parent
    if (!Floats(p_entry, "uvs", r_mesh.region_uvs, r_mesh.name)) return false;
    if (r_mesh.region_uvs.size() % 2 != 0) return m_errors.Fail("odd uv count", r_mesh.name);
    const int32_t vertices = int32_t(r_mesh.region_uvs.size() / 2);
    if (!Vertices(p_entry, vertices, r_mesh)) return false;
    json_object* triangles = Array(p_entry, "triangles");
    if (Length(triangles) % 3 != 0 || Length(triangles) > size_t(kVertexLimit) * 3)
      return m_errors.Fail("bad triangle count", r_mesh.name);
    for (size_t i = 0; i < Length(triangles); ++i) {
      json_object* v = json_object_array_get_idx(triangles, i);
      // A non-number becomes -1 and fails the same range test. Passing indices are below vertices,
      // itself at most 65536, so they fit the uint16_t they are stored in.
      const double index = IsNumber(v) ? json_object_get_double(v) : -1;
      if (!(index >= 0) || index >= double(vertices))
        return m_errors.Fail("mesh triangle index past its vertices", r_mesh.name);
      r_mesh.triangles.push_back(uint16_t(index));
    }
    // The hull is a count of vertices: kept within the mesh's so that doubling it cannot overflow.
    r_mesh.hull_length = std::clamp(Int(p_entry, "hull", 0), 0, vertices) * 2;
    r_mesh.UpdateUvs(*region);
    return true;
  }

  // Builds one attachment and returns null only after an error has been recorded, so Skins stops
  // without adding its own. The skin and slot are used just for linked meshes, whose parent is
  // looked up later.
  std::shared_ptr<Attachment> ReadAttachment(json_object* p_entry, std::string_view p_key, Skin& r_skin,
                                             int32_t p_slot) {
    const std::string_view type = Text(p_entry, "type", "region");
    // Each name falls back to the one before it: with the key "hat" and no other fields, name and
    // path are both "hat"; with "name": "cap" added, both become "cap" while the skin still files
    // the attachment under "hat".
    const std::string name(Text(p_entry, "name", p_key));
    const std::string path(Text(p_entry, "path", name));
    std::shared_ptr<Attachment> made;
    if (type == "region") {
      auto region = std::make_shared<RegionAttachment>();
      region->x = Float(p_entry, "x", 0);
      region->y = Float(p_entry, "y", 0);
      region->scale_x = Float(p_entry, "scaleX", 1);
      region->scale_y = Float(p_entry, "scaleY", 1);
      region->rotation = Float(p_entry, "rotation", 0);
      region->width = Float(p_entry, "width", 32);
      region->height = Float(p_entry, "height", 32);
      if (Has(p_entry, "color") && !ReadColour(Text(p_entry, "color"), region->colour)) {
        m_errors.Fail("bad attachment colour", name);
        return nullptr;
      }
      const AtlasRegion* found = Region(path);
      if (!found) return nullptr;
      region->page = found->page;
      region->Update(*found);
      made = region;
    } else if (type == "mesh" || type == "linkedmesh") {
      auto mesh = std::make_shared<MeshAttachment>();
      // Set ahead of the common assignment at the end, because Mesh looks up the region by path
      // and puts the mesh's name in its errors.
      mesh->name = name;
      mesh->path = path;
      if (!Mesh(p_entry, *mesh, type == "linkedmesh")) return nullptr;
      if (type == "linkedmesh") {
        // The parent may come later in this skin or in another one, so its names are kept for
        // LinkMeshes. Without a "skin" field the parent is sought in the current skin, and in
        // either case in the same slot.
        m_links.push_back(Link{mesh, std::string(Text(p_entry, "skin", r_skin.name)), p_slot,
                               std::string(Text(p_entry, "parent")), Bool(p_entry, "deform", true)});
      }
      made = mesh;
    } else if (type == "boundingbox" || type == "clipping" || type == "path") {
      std::shared_ptr<VertexAttachment> vertex;
      if (type == "boundingbox") {
        auto box = std::make_shared<BoundingBoxAttachment>();
        // A bad colour does not stop the read here: ReadColour writes nothing on failure, so the
        // box keeps its default colour.
        if (Has(p_entry, "color")) (void)ReadColour(Text(p_entry, "color"), box->colour);
        vertex = box;
      } else if (type == "clipping") {
        auto clip = std::make_shared<ClippingAttachment>();
        if (Has(p_entry, "end")) {
          clip->end_slot = m_data.FindSlot(Text(p_entry, "end"));
          if (clip->end_slot < 0) {
            m_errors.Fail("clipping end slot not found", name);
            return nullptr;
          }
        }
        vertex = clip;
      } else {
        auto path_attachment = std::make_shared<PathAttachment>();
        path_attachment->closed = Bool(p_entry, "closed", false);
        path_attachment->constant_speed = Bool(p_entry, "constantSpeed", true);
        if (!Floats(p_entry, "lengths", path_attachment->lengths, name)) return nullptr;
        vertex = path_attachment;
      }
      vertex->name = name;
      if (!Vertices(p_entry, Int(p_entry, "vertexCount", 0), *vertex)) return nullptr;
      // Half of world_length is the vertex count, and the path must bring one length per three
      // vertices: 9 vertices need exactly 3 lengths.
      if (vertex->kind == AttachmentKind::Path &&
          static_cast<PathAttachment&>(*vertex).lengths.size() * 3 != size_t(vertex->world_length / 2)) {
        m_errors.Fail("path lengths do not match its vertices", name);
        return nullptr;
      }
      made = vertex;
    } else if (type == "point") {
      auto point = std::make_shared<PointAttachment>();
      point->x = Float(p_entry, "x", 0);
      point->y = Float(p_entry, "y", 0);
      point->rotation = Float(p_entry, "rotation", 0);
      made = point;
    } else {
      m_errors.Fail("unknown attachment type", type);
      return nullptr;
    }
    made->name = name;
    made->path = path;
    return made;
  }

  // Linked meshes take their parent's vertices, triangles and uvs once every skin is read.
  bool LinkMeshes() {
    for (Link& link : m_links) {
      const Skin* skin = m_data.FindSkin(link.skin);
      const Attachment* parent = skin ? skin->Find(link.slot, link.parent) : nullptr;
      // The kind test is what makes the static_cast below valid, since the key could name another
      // kind of attachment.
      if (!parent || parent->kind != AttachmentKind::Mesh)
        return m_errors.Fail("linked mesh parent not found", link.parent);
      const auto& from = static_cast<const MeshAttachment&>(*parent);
      MeshAttachment& mesh = *link.mesh;
      mesh.bones = from.bones;
      mesh.vertices = from.vertices;
      mesh.world_length = from.world_length;
      mesh.region_uvs = from.region_uvs;
      mesh.triangles = from.triangles;
      mesh.hull_length = from.hull_length;
      // Deform keys made for the parent also move this mesh when inherited; otherwise the mesh
      // answers to its own. The pointer does not own: the parent is kept alive by the skin that
      // holds it.
      mesh.timeline_owner = link.inherit_deform ? &from : &mesh;
      const AtlasRegion* region = m_atlas.FindRegion(mesh.path);
      // Maps the parent's region_uvs through this mesh's own region, so the two may use different
      // images of the atlas. Mesh kept only the page index, hence the second look-up.
      if (region) mesh.UpdateUvs(*region);
    }
    return true;
  }

  bool Events(json_object* p_events) {
    // Events are optional: an absent field, or one that is not an object, leaves the list empty
    // and the read goes on.
    if (!p_events || json_object_get_type(p_events) != json_type_object) return true;
    json_object_object_foreach(p_events, name, entry) {
      EventData event;
      event.name = name;
      event.int_value = Int(entry, "int", 0);
      event.float_value = Float(entry, "float", 0);
      event.string_value = std::string(Text(entry, "string"));
      event.volume = Float(entry, "volume", 1);
      event.balance = Float(entry, "balance", 0);
      m_data.events.push_back(std::move(event));
    }
    return true;
  }

  // A linked mesh waiting for its parent. The strings are owned copies, and mesh shares the object
  // already filed in the skin, so filling it in LinkMeshes changes what the skin holds.
  struct Link {
    std::shared_ptr<MeshAttachment> mesh;
    std::string skin;
    int32_t slot;
    std::string parent;
    bool inherit_deform;
  };

  const Atlas& m_atlas;
  SkeletonData& m_data;
  Errors& m_errors;
  std::vector<Link> m_links;
};

}  // namespace

// Takes six hex digits, or eight with alpha; six leave alpha at 1. "ff8000" gives 1, 128 / 255
// (about 0.5), 0 and 1. r_colour is written after all digits pass, so a failure leaves the
// caller's colour as it was.
bool ReadColour(std::string_view p_text, Colour& r_colour) {
  if (p_text.size() != 8 && p_text.size() != 6) return false;
  float channels[4] = {1, 1, 1, 1};
  for (size_t i = 0; i < p_text.size(); i += 2) {
    const int high = HexDigit(p_text[i]);
    const int low = HexDigit(p_text[i + 1]);
    if (high < 0 || low < 0) return false;
    channels[i / 2] = float(high * 16 + low) / 255.0f;
  }
  r_colour = {channels[0], channels[1], channels[2], channels[3]};
  return true;
}

}  // namespace json

bool ReadSkeletonJson(std::string_view p_text, const Atlas& p_atlas, SkeletonData& r_data,
                      std::string* out_error) {
  json::Errors errors(out_error);
  json_tokener* tokener = json_tokener_new_ex(json::kDepthLimit);
  if (!tokener) return errors.Fail("out of memory");
  json_object* root =
      json_tokener_parse_ex(tokener, p_text.data(), int(std::min<size_t>(p_text.size(), INT32_MAX)));
  const json_tokener_error parse_error = json_tokener_get_error(tokener);
  json_tokener_free(tokener);
  if (!root || (parse_error != json_tokener_success)) {
    json_object_put(root);
    return errors.Fail(parse_error == json_tokener_continue ? "the JSON text ends early"
                                                            : json_tokener_error_desc(parse_error));
  }
  // Everything is read into a separate object, so a failure halfway leaves r_data unwritten.
  SkeletonData staging;
  json::SetupReader reader(p_atlas, staging, errors);
  const bool read = reader.Read(root);
  // The tree can go before the result is used, because SkeletonData keeps its text in std::string
  // and holds no views into the JSON.
  json_object_put(root);
  if (!read) return false;
  // Moving keeps inner pointers such as default_skin and timeline_owner good, because skins and
  // attachments are heap objects whose addresses do not change.
  r_data = std::move(staging);
  return true;
}

}  // namespace sprite::skel
