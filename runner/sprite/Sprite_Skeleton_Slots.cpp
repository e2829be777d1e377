// Skeleton instances' skins and slot attachments, and the copy of an instance that shows what
// another shows.
#include <algorithm>
#include <memory>
#include <string_view>

#include "runner/data/Data.h"
#include "runner/data/Ds_Containers.h"
#include "runner/graphics/Graphics.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"
#include "runner/sprite/Sprite_Skeleton_Instance.h"
#include "runner/sprite/Sprite_Skeleton_Skin.h"

namespace sprite {

namespace {

// Changes what a posed skeleton's slots show, by skin or by single attachment. A change of skin
// resets the slots to their set-up pose, so attachments chosen by hand must be set after the skin.
// Names are resolved in one lookup, which searches the data's skins and then the instance's own
// run-time attachments. Slots hold plain pointers to those attachments, so a slot is moved off one
// before it is freed. The copy at the end relies on both rules: skin first, then run-time
// attachments, then each slot by name.
const char* OrEmpty(const char* p_text) {
  return p_text ? p_text : "";
}

}  // namespace

// Merges the named skins into a fresh one and only returns it; SetSkinObject is what shows it. The
// result is never null: with no names, or none found, it is a skin with nothing merged in. The
// object records m_data, which SetSkinObject later compares to refuse a skin from another
// skeleton's data.
CSkeletonSkin* CSkeletonInstance::CreateSkin(const char* p_name,
                                             const std::vector<std::string>& p_skins) const {
  auto made = std::make_unique<skel::Skin>();
  made->name = OrEmpty(p_name);
  for (const std::string& name : p_skins) {
    const skel::Skin* found = m_data ? m_data->FindSkin(name) : nullptr;
    if (found)
      made->AddSkin(*found);
    else
      platform::DebugConsole().Output("Skin %s not found in skeleton\n", name.c_str());
  }
  return new CSkeletonSkin(std::move(made), m_data);
}

void CSkeletonInstance::SetSkinObject(CSkeletonSkin& r_skin) {
  // A skin of another skeleton's data names slots this one may not have.
  if (!m_skeleton || r_skin.data != m_data || r_skin.skin.get() == m_skeleton->skin) return;
  // The old object is let go before the new one is stored, since ReleaseSkinObject clears both
  // m_skin_object and the skeleton's skin.
  ReleaseSkinObject();
  m_skin_object = &r_skin;
  r_skin.Hold();
  m_skeleton->SetSkin(r_skin.skin.get());
  // Done after SetSkin, so that the slots are reset with the new skin in place.
  m_skeleton->SetSlotsToSetupPose();
}

void CSkeletonInstance::ReleaseSkinObject() {
  if (!m_skin_object) return;
  // The skeleton lets go of the skin before the hold is dropped, because after the last Release
  // the collector may free the object together with its skin. The cast picks the pointer overload
  // of SetSkin over the one that takes a name.
  if (m_skeleton) m_skeleton->SetSkin(static_cast<const skel::Skin*>(nullptr));
  m_skin_object->Release();
  m_skin_object = nullptr;
}

void CSkeletonInstance::SetSkinByName(const char* p_name) {
  if (!m_skeleton) return;
  // Dropping the object first leaves the skeleton without a skin, so a run-time skin that happens
  // to share the requested name is not taken for the data's own in the comparison below.
  ReleaseSkinObject();
  std::string_view name;
  if (p_name)
    name = p_name;
  else if (m_data->default_skin)
    name = m_data->default_skin->name;
  else
    return;
  // Returning here leaves the slots alone: asking again for the data skin already shown keeps
  // attachments set by hand.
  if (m_skeleton->skin && m_skeleton->skin->name == name) return;
  (void)m_skeleton->SetSkin(name);
  m_skeleton->SetSlotsToSetupPose();
}

// For a skin object this is the name given to CreateSkin, which need not be one of the data's
// skins. Empty when no skin is shown.
std::string CSkeletonInstance::GetSkinName() const {
  return m_skeleton && m_skeleton->skin ? m_skeleton->skin->name : std::string();
}

void CSkeletonInstance::SetSlotAttachment(const char* p_slot, const char* p_attachment, bool p_customs_only) {
  if (!m_skeleton) {
    platform::DebugConsole().Output(
        "Skeleton instance invalid - attempting to set attachment \"%s\" on slot \"%s\"\n",
        OrEmpty(p_attachment), OrEmpty(p_slot));
    return;
  }
  // The check comes before the name is looked at, so without a skin even emptying a slot or
  // showing a run-time attachment is refused.
  if (!m_skeleton->skin) {
    platform::DebugConsole().Output(
        "Skeleton instance has no skin set so cannot set attachment \"%s\" on slot \"%s\"\n",
        OrEmpty(p_attachment), OrEmpty(p_slot));
    return;
  }
  skel::Slot* slot = p_slot ? m_skeleton->FindSlot(p_slot) : nullptr;
  if (!slot) return;
  // Only a null name empties the slot; an empty string is looked up like another name and, if not
  // found, leaves the slot as it is.
  if (!p_attachment) {
    slot->SetAttachment(nullptr);
    return;
  }
  if (const skel::Attachment* found =
          FindShownAttachment(m_skeleton->SlotIndex(slot), p_attachment, p_customs_only))
    slot->SetAttachment(found);
}

// Skins are searched by slot and name, run-time attachments last and by name alone, so one of
// those fits whichever slot is asked for. A skin's attachment therefore wins over a run-time one
// of the same name unless p_customs_only is set. The caller must have checked m_skeleton, which is
// read here unguarded.
const skel::Attachment* CSkeletonInstance::FindShownAttachment(int32_t p_slot, std::string_view p_name,
                                                               bool p_customs_only) const {
  if (!p_customs_only) {
    if (m_skeleton->skin)
      if (const skel::Attachment* found = m_skeleton->skin->Find(p_slot, p_name)) return found;
    for (const auto& skin : m_data->skins) {
      if (skin.get() == m_skeleton->skin) continue;
      if (const skel::Attachment* found = skin->Find(p_slot, p_name)) return found;
    }
  }
  for (const auto& custom : m_custom)
    if (custom->name == p_name) return custom.get();
  return nullptr;
}

bool CSkeletonInstance::FindAttachment(const char* p_slot, const char* p_name, bool p_customs_only) const {
  if (!m_skeleton || !p_name) return false;
  // Without a slot name the index is -1, yet a run-time attachment can still be found, as its
  // search ignores the slot.
  const int32_t slot = p_slot ? m_data->FindSlot(p_slot) : -1;
  return FindShownAttachment(slot, p_name, p_customs_only) != nullptr;
}

bool CSkeletonInstance::AddCustomAttachment(const CustomRegion& p_region, bool p_replace) {
  if (!m_skeleton) return false;
  // The size stands for "no such name"; a smaller value is the index of the attachment to replace.
  size_t replaced = m_custom.size();
  for (size_t i = 0; i < m_custom.size(); ++i)
    if (m_custom[i]->name == p_region.name) replaced = i;
  if (replaced < m_custom.size() && !p_replace) {
    script::ReportRuntimeError("Custom attachment with name '%s' already exists", p_region.name.c_str());
    return false;
  }
  auto made = std::make_unique<skel::RegionAttachment>();
  made->name = made->path = p_region.name;
  made->x = p_region.x;
  made->y = p_region.y;
  made->scale_x = p_region.xscale;
  made->scale_y = p_region.yscale;
  made->rotation = p_region.rotation;
  made->width = p_region.width;
  made->height = p_region.height;
  made->colour = p_region.colour;
  made->texture_page = p_region.texture_page;
  skel::AtlasRegion region;
  region.name = p_region.name;
  // The region's sizes are whole pixels, cut toward zero (31.9 becomes 31), while the attachment
  // keeps the fractional width and height.
  region.width = region.original_width = int32_t(p_region.width);
  region.height = region.original_height = int32_t(p_region.height);
  region.u = p_region.u;
  region.v = p_region.v;
  region.u2 = p_region.u2;
  region.v2 = p_region.v2;
  made->Update(region);
  if (replaced < m_custom.size()) {
    // Slots are moved to the new attachment while the old one is still alive; the assignment below
    // frees it, and a slot left behind would point at freed memory.
    for (skel::Slot& slot : m_skeleton->slots)
      if (slot.attachment == m_custom[replaced].get()) slot.SetAttachment(made.get());
    m_custom[replaced] = std::move(made);
    m_custom_regions[replaced] = p_region;
  } else {
    // Both vectors grow together, so one index serves both. Each attachment is allocated on its
    // own, so slots' pointers to earlier ones stay valid when the vector reallocates.
    m_custom.push_back(std::move(made));
    m_custom_regions.push_back(p_region);
  }
  return true;
}

bool CSkeletonInstance::CreateAttachmentFromSprite(const char* p_name, const CSprite& p_sprite,
                                                   int32_t p_frame, float p_x_origin, float p_y_origin,
                                                   float p_xscale, float p_yscale, float p_rotation,
                                                   uint32_t p_colour, float p_alpha, bool p_replace) {
  // Frames past the end wrap round: frame 7 of a 3-frame sprite takes frame 1. A negative frame,
  // or a sprite without frames, gives no entry and ends in the error below.
  const graphics::TPageEntry* entry = p_sprite.frames.empty() || p_frame < 0
                                          ? nullptr
                                          : p_sprite.frames[size_t(p_frame) % p_sprite.frames.size()];
  graphics::Graphics* graphics = graphics::Graphics::Get();
  graphics::TexturePage* page =
      entry && graphics ? graphics->texture_pages.Get(entry->texture_page) : nullptr;
  if (!page) {
    platform::ReleaseConsole().Output("ERROR: Sprite '%s' is not valid for use as an attachment\n",
                                      OrEmpty(p_sprite.name));
    return false;
  }
  // Trimmed or scaled on its page: the attachment would not show the whole frame as drawn.
  if (entry->width != entry->full_width || entry->height != entry->full_height)
    platform::DebugConsole().Output(
        "WARNING: Sprite '%s' is cropped, sprites used by Spine must be uncropped\n", OrEmpty(p_sprite.name));
  // Keeps the low byte only, so the shifted words below need no mask: 0x80FF gives red 255/255 = 1
  // and green 128/255, about 0.5.
  const auto channel = [](uint32_t p_byte) { return std::clamp(float(p_byte & 0xFF) / 255.0f, 0.0f, 1.0f); };
  CustomRegion region;
  region.name = OrEmpty(p_name);
  region.texture_page = entry->texture_page;
  region.width = entry->width;
  region.height = entry->height;
  // Page pixels become texture coordinates: with a texel_width of 1/256, an entry at x 64 and 32
  // wide runs from u 0.25 to u2 0.375.
  region.u = float(entry->x) * page->texel_width;
  region.v = float(entry->y) * page->texel_height;
  region.u2 = float(entry->x + entry->width) * page->texel_width;
  region.v2 = float(entry->y + entry->height) * page->texel_height;
  region.x = p_x_origin - float(entry->x_offset);
  region.y = p_y_origin - float(entry->y_offset);
  region.xscale = p_xscale;
  region.yscale = p_yscale;
  region.rotation = p_rotation;
  region.colour = {channel(p_colour), channel(p_colour >> 8), channel(p_colour >> 16),
                   std::clamp(p_alpha, 0.0f, 1.0f)};
  return AddCustomAttachment(region, p_replace);
}

bool CSkeletonInstance::DestroyCustomAttachment(const char* p_name) {
  for (size_t i = 0; p_name && i < m_custom.size(); ++i) {
    if (m_custom[i]->name != p_name) continue;
    // The slots are emptied before the erase, which frees the attachment. m_skeleton needs no
    // check, since attachments are only added when there is one.
    for (skel::Slot& slot : m_skeleton->slots)
      if (slot.attachment == m_custom[i].get()) slot.SetAttachment(nullptr);
    m_custom.erase(m_custom.begin() + std::ptrdiff_t(i));
    m_custom_regions.erase(m_custom_regions.begin() + std::ptrdiff_t(i));
    return true;
  }
  return false;
}

std::string CSkeletonInstance::GetSlotAttachmentName(const char* p_slot) const {
  const skel::Slot* slot = m_skeleton && p_slot ? m_skeleton->FindSlot(p_slot) : nullptr;
  return slot && slot->attachment ? slot->attachment->name : std::string();
}

void AppendSlotMap(data::CDS_List& r_list, const std::string& p_slot, const std::string& p_bone,
                   const std::string& p_attachment) {
  const char* keys[] = {"name", "bone", "attachment"};
  const char* texts[] = {p_slot.c_str(), p_bone.c_str(),
                         p_attachment.empty() ? "(none)" : p_attachment.c_str()};
  const double reals[] = {0, 0, 0};
  script::RValue index;
  script::RValueInitReal(&index, double(data::CreateDsMapFromPairs(3, keys, reals, texts)));
  r_list.Add(index);
}

void CSkeletonInstance::ListSlotState(data::CDS_List& r_list) const {
  if (!m_skeleton) return;
  for (const skel::Slot& slot : m_skeleton->slots)
    if (slot.data)
      AppendSlotMap(r_list, slot.data->name, slot.bone->data->name,
                    slot.attachment ? slot.attachment->name : std::string());
}

// Does nothing unless both instances share the same data, since skins and slots are matched
// through it. The steps depend on their order: setting the skin resets the slots, and slot names
// can only be resolved once the skin and the run-time attachments are in place.
void CSkeletonInstance::CopyFrom(const CSkeletonInstance& p_source) {
  if (!m_skeleton || !p_source.m_skeleton || m_data != p_source.m_data) return;
  // The source's track-0 animation, started here as a set animation starts it (looping).
  const std::string animation = p_source.GetAnimationName(0);
  if (!animation.empty()) (void)SetAnimation(animation.c_str(), true, nullptr);
  // Its skin object, else its skin, else the data's default.
  const skel::Skin* skin = p_source.m_skeleton->skin ? p_source.m_skeleton->skin : m_data->default_skin;
  if (p_source.m_skin_object) {
    SetSkinObject(*p_source.m_skin_object);
  } else if (skin && skin != m_skeleton->skin) {
    (void)m_skeleton->SetSkin(std::string_view(skin->name));
    m_skeleton->SetSlotsToSetupPose();
  }
  // Built anew from their descriptions, so this instance owns its own and does not depend on how
  // long the source lives.
  for (const CustomRegion& region : p_source.m_custom_regions) (void)AddCustomAttachment(region, false);
  // What each of its slots shows, by name.
  for (const skel::SlotData& data : m_data->slots) {
    const std::string shown = p_source.GetSlotAttachmentName(data.name.c_str());
    // An empty name is turned into null so that a slot the set-up pose filled is emptied again
    // when the source shows nothing there.
    SetSlotAttachment(data.name.c_str(), shown.empty() ? nullptr : shown.c_str(), false);
  }
  for (const auto& [pair, seconds] : p_source.m_state_data->Mixes())
    m_state_data->SetMix(pair.first, pair.second, seconds);
  draw_collision = p_source.draw_collision;
  // Posed where the source was (the x moved first so that the pose is made anew).
  const skel::Skeleton& from = *p_source.m_skeleton;
  m_skeleton->x = -from.x;
  const skel::Bone* root = from.bones.empty() ? nullptr : &from.bones.front();
  (void)Update(p_source.last_frame, from.x, from.y, root ? root->scale_x : 1, root ? root->scale_y : 1,
               p_source.last_angle, nullptr, nullptr);
  last_direction = 0;
  dirty = false;
}

}  // namespace sprite
