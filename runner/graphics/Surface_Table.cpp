// The surface table, the surface stack and drawing surfaces by id.
#include "runner/graphics/Surface_Table.h"

#include <algorithm>
#include <cstring>

#include "runner/graphics/Graphics_Host.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"

namespace graphics {

namespace {

// The draw calls below take angles in degrees and hand the texture pages radians, so 90 becomes
// about 1.5708.
constexpr float kDegreesToRadiansSingle = 0.017453292f;

struct FormatName {
  uint32_t code;
  const char* name;
};

// Searched row by row for messages. A format without a row here is still usable but prints as
// "surface_unknown".
constexpr FormatName kFormatNames[] = {
    {kSurfaceRgba8, "surface_rgba8unorm"},
    {kSurfaceR16Float, "surface_r16float"},
    {kSurfaceR32Float, "surface_r32float"},
    {kSurfaceRgba4, "surface_rgba4unorm"},
    {kSurfaceR8, "surface_r8unorm"},
    {kSurfaceRg8, "surface_rg8unorm"},
    {kSurfaceRgba16Float, "surface_rgba16float"},
    {kSurfaceRgba32Float, "surface_rgba32float"},
};

}  // namespace

// The result is a string literal in every case, so it is never null and nobody has to free it.
const char* SurfaceFormatName(uint32_t p_format) {
  for (const FormatName& row : kFormatNames)
    if (row.code == p_format) return row.name;
  return "surface_unknown";
}

bool IsSurfaceFormat(uint32_t p_format) {
  // The range test relies on the codes between kSurfaceR16Float and kSurfaceRgba32Float all being
  // surface formats. A code of another kind given a value in that range would be accepted here.
  return p_format == kSurfaceRgba8 || (p_format >= kSurfaceR16Float && p_format <= kSurfaceRgba32Float);
}

// ---- Records ----------------------------------------------------------------------------------

SurfaceRecord* SurfaceTable::FindMutable(int32_t p_id) {
  // The pointer leads into m_records, so it must not be used once that id is erased.
  auto found = m_records.find(p_id);
  return found != m_records.end() ? &found->second : nullptr;
}

const SurfaceRecord* SurfaceTable::Find(int32_t p_id) const {
  auto found = m_records.find(p_id);
  return found != m_records.end() ? &found->second : nullptr;
}

// Returns copies ordered by id, so the result does not depend on the map's own order and stays
// usable when surfaces are freed later.
std::vector<SurfaceRecord> SurfaceTable::Records() const {
  std::vector<SurfaceRecord> records;
  records.reserve(m_records.size());
  for (const auto& [id, record] : m_records) records.push_back(record);
  std::sort(records.begin(), records.end(),
            [](const SurfaceRecord& p_a, const SurfaceRecord& p_b) { return p_a.id < p_b.id; });
  return records;
}

// Makes the textures of a surface. A negative p_id takes a fresh id; p_id from 0 up gives an
// existing record new textures, as Resize does. Texture ids the record still holds are overwritten
// without being unloaded, so such a record must have gone through ReleaseTextures first. Answers
// the id, or -1 on failure, and then the record is gone in both cases.
int32_t SurfaceTable::Create(int32_t p_width, int32_t p_height, int32_t p_id, uint32_t p_format) {
  int32_t id = p_id;
  if (id >= 0) {
    // An id asked for by number must already have a record; it is never made on demand.
    if (FindMutable(id) == nullptr) return -1;
  } else {
    while (m_records.count(m_next_id) != 0) ++m_next_id;
    // The loop has passed over ids already in use. With 0 and 1 taken and m_next_id at 0, the new
    // surface gets 2 and the next search starts at 3.
    id = m_next_id++;
    m_records[id] = SurfaceRecord{.id = id};
  }
  const bool is_application = id == application_surface;
  // Erasing the record means a failed Resize loses the surface's id as well. The application
  // surface's size falls back to 1 by 1 rather than 0, and application_surface itself keeps its
  // value.
  auto fail = [&] {
    if (is_application) application_width = application_height = 1;
    m_records.erase(id);
    return -1;
  };
  TexturePageTable& pages = m_graphics.texture_pages;
  const int32_t colour = pages.CreateEmpty(p_width, p_height, true, false, p_format);
  if (colour < 0 || pages.Find(colour) == nullptr || pages.Find(colour)->texture == nullptr) return fail();
  int32_t depth = -1;
  // The switch counts at creation only: a surface keeps or lacks its depth texture until it is
  // created anew, whatever depth_enabled says later.
  if (depth_enabled) {
    depth = pages.CreateEmpty(p_width, p_height, false, false, kFormatDepth);
    if (depth < 0 || pages.Find(depth) == nullptr || pages.Find(depth)->texture == nullptr) {
      // The record does not name the colour texture yet, so erasing it in fail() would leave the
      // page loaded with no owner.
      pages.Unload(colour);
      return fail();
    }
  }
  // Filled in only after every texture exists, so a record never names a colour page whose depth
  // partner failed.
  SurfaceRecord& record = m_records[id];
  record.texture = colour;
  record.depth_texture = depth;
  record.width = p_width;
  record.height = p_height;
  if (is_application) {
    application_width = p_width;
    application_height = p_height;
  }
  return id;
}

// Unloads both textures but keeps the record and its size, so Resize can go on with the same id.
// Free and Resize flush the batch before calling this. Null means there is no such surface.
SurfaceRecord* SurfaceTable::ReleaseTextures(int32_t p_id) {
  SurfaceRecord* record = FindMutable(p_id);
  if (record == nullptr) return nullptr;
  // Looks through the colour stages and the depth slot, so a surface lending only its depth counts
  // as bound too.
  const bool bound = std::find(std::begin(m_targets), std::end(m_targets), p_id) != std::end(m_targets);
  // Popping one level takes the surface off the current targets before its textures go. With an
  // empty stack ResetTarget would only report an error, hence the test of m_depth.
  if (bound && m_depth > 0) (void)ResetTarget();
  m_graphics.texture_pages.Unload(record->texture);
  m_graphics.texture_pages.Unload(record->depth_texture);
  // With -1 in place GetTexture, GetDepthTexture and HasDepth answer as for a surface without
  // textures.
  record->texture = record->depth_texture = -1;
  return record;
}

void SurfaceTable::Free(int32_t p_id, bool p_force) {
  // The application surface goes only when p_force is set; otherwise the call is silently ignored.
  if (!p_force && p_id == application_surface) return;
  if (FindMutable(p_id) == nullptr) return;
  // Queued drawing may still use the textures, so it is sent out before they are unloaded.
  m_graphics.FlushBatch();
  (void)ReleaseTextures(p_id);
  m_records.erase(p_id);
}

void SurfaceTable::FreeAll() {
  // The ids are gathered first so that releasing, which can pop a target level, does not run
  // inside a walk over m_records.
  std::vector<int32_t> ids;
  ids.reserve(m_records.size());
  for (const auto& [id, record] : m_records) ids.push_back(id);
  for (int32_t id : ids) (void)ReleaseTextures(id);
  m_records.clear();
  // No record is left for it to name. m_next_id is not reset, so surfaces made afterwards go on
  // counting from where it stood.
  application_surface = kNoApplicationSurface;
}

// Replaces the textures under the same id and format. The old contents are not carried over, and a
// false answer after the in-use check means the id has no surface any more.
bool SurfaceTable::Resize(int32_t p_id, int32_t p_width, int32_t p_height) {
  if (IsInUse(p_id)) {
    script::ReportRuntimeError(
        "Surface in use via surface_set_target(). It can not be resized until it has been removed from the "
        "surface stack.");
    return false;
  }
  // Has to be read before the release: GetFormat goes through the colour page, and afterwards it
  // would answer 0.
  const uint32_t format = GetFormat(p_id);
  m_graphics.FlushBatch();
  SurfaceRecord* record = ReleaseTextures(p_id);
  if (record == nullptr) return false;
  record->width = record->height = 0;
  if (p_id == application_surface) application_width = application_height = 1;
  return Create(p_width, p_height, p_id, format) >= 0;
}

int32_t SurfaceTable::GetWidth(int32_t p_id) const {
  // Answered without looking for a record, so after a failed Create the application surface still
  // reports 1, where any other id without a record gives -1.
  if (p_id == application_surface) return application_width;
  const SurfaceRecord* record = Find(p_id);
  return record != nullptr ? record->width : -1;
}

int32_t SurfaceTable::GetHeight(int32_t p_id) const {
  if (p_id == application_surface) return application_height;
  const SurfaceRecord* record = Find(p_id);
  return record != nullptr ? record->height : -1;
}

// 0 stands for no format: an unknown id, a page that is gone or a page without a texture.
uint32_t SurfaceTable::GetFormat(int32_t p_id) const {
  const SurfaceRecord* record = Find(p_id);
  if (record == nullptr) return 0;
  const TexturePage* page = m_graphics.texture_pages.Find(record->texture);
  return page != nullptr && page->texture != nullptr ? page->texture->format : 0;
}

int32_t SurfaceTable::GetTexture(int32_t p_id) const {
  const SurfaceRecord* record = Find(p_id);
  return record != nullptr ? record->texture : -1;
}

int32_t SurfaceTable::GetDepthTexture(int32_t p_id) const {
  const SurfaceRecord* record = Find(p_id);
  return record != nullptr ? record->depth_texture : -1;
}

bool SurfaceTable::HasDepth(int32_t p_id) const {
  // False for an unknown id as well as for a surface created while depth_enabled was off.
  return GetDepthTexture(p_id) != -1;
}

bool SurfaceTable::IsInUse(int32_t p_id) const {
  for (int stage = 0; stage < kSurfaceStages; ++stage)
    if (m_targets[stage] == p_id) return true;
  // The slot after the colour stages holds the id of the surface whose depth is bound, which may
  // be another surface than the one in stage 0.
  if (p_id >= 0 && m_targets[kSurfaceStages] == p_id) return true;
  // Surfaces in saved entries count as used although they are not bound now, because ResetTarget
  // will bind them again.
  for (int i = 0; i < m_depth; ++i)
    for (int32_t target : m_stack[i].targets)
      if (target == p_id) return true;
  return false;
}

int32_t SurfaceTable::GetTargetStage(int32_t p_stage) const {
  return p_stage >= 0 && p_stage < kSurfaceStages ? m_targets[p_stage] : -1;
}

// ---- Target stack ---------------------------------------------------------------------------

void SurfaceTable::RecordEntry() {
  // The entry keeps the state from before the change, which is what ResetTarget goes back to.
  // There is no bounds check here, so the caller must make sure that m_depth is below
  // kSurfaceStackEntries.
  SurfaceStackEntry& entry = m_stack[m_depth];
  const ViewportRecord& viewport = m_graphics.viewport_record;
  entry.viewport[0] = viewport.x;
  entry.viewport[1] = viewport.y;
  entry.viewport[2] = viewport.width;
  entry.viewport[3] = viewport.height;
  const ViewArea& view = m_graphics.view_area;
  // The order x, y, width, height, angle is the one RestoreView reads back by index.
  const float area[5] = {view.x, view.y, view.width, view.height, view.angle};
  std::copy_n(area, 5, entry.view);
  entry.view_matrix = m_graphics.targets.GetMatrix(kMatrixView);
  entry.projection = m_graphics.targets.GetMatrix(kMatrixProjection);
  entry.sprite_cull_off = sprite_cull_off;
  std::copy_n(m_targets, kSurfaceStages + 1, entry.targets);
  ++m_depth;
}

// Stage 0 opens a new level: it saves the current state, pushes the render targets and sets the
// view to the whole surface. The other stages only swap a colour target within the current level
// and save nothing; the entry written by the latest stage 0 call undoes them on ResetTarget.
bool SurfaceTable::SetTargetStage(int32_t p_stage, int32_t p_id, int32_t p_depth_id) {
  if (p_stage != 0 && (p_stage < 1 || p_stage >= kSurfaceStages)) {
    platform::DebugConsole().OutputError("surface_set_target failing as stage not valid %d %d\n", p_stage,
                                         m_depth);
    return false;
  }
  // For stage 0 a depth id of -1 means the surface's own depth: setting surface 7 with -1 gives
  // depth id 7, while passing 3 draws into 7 with the depth of 3.
  const int32_t depth_id = p_stage == 0 && p_depth_id == -1 ? p_id : p_depth_id;
  const bool changes = p_id != m_targets[p_stage] || (p_stage == 0 && depth_id != m_targets[kSurfaceStages]);
  if (changes && m_graphics.Device() == nullptr) {
    platform::DebugConsole().OutputError("surface_set_target failing as graphics are not valid %d\n",
                                         m_depth);
    return false;
  }
  // Drawing queued so far belongs to the old targets, so it must go out before they change.
  if (changes) m_graphics.FlushBatch();
  const SurfaceRecord* record = Find(p_id);
  if (record == nullptr) {
    script::ReportRuntimeError("Trying to set a surface target that does not exist.");
    return false;
  }
  TexturePageTable& pages = m_graphics.texture_pages;
  GPUTexture* depth_texture = nullptr;
  // A depth id without a record is an error, but a record whose depth page is not found just
  // leaves depth_texture null, and stage 0 then draws without depth.
  if (depth_id != -1) {
    const SurfaceRecord* depth_record = Find(depth_id);
    if (depth_record == nullptr) {
      script::ReportRuntimeError("Trying to use a depth buffer of a surface target that does not exist.");
      return false;
    }
    const TexturePage* depth_page = pages.Find(depth_record->depth_texture);
    depth_texture = depth_page != nullptr ? depth_page->texture : nullptr;
  }
  const TexturePage* colour_page = pages.Find(record->texture);
  GPUTexture* colour = colour_page != nullptr ? colour_page->texture : nullptr;
  // All of this must hold to draw into the window target. If any part fails, the surface's own
  // textures are bound instead and the push goes on as usual.
  const bool in_window = m_push_in_window && p_stage == 0 && p_id == application_surface &&
                         colour != nullptr && stand_in.Window() != nullptr;
  if (in_window) {
    // Only the textures are exchanged. The size below and the id in m_targets remain those of the
    // application surface, so the rest of the table sees an ordinary push.
    colour = stand_in.Window();
    depth_texture = stand_in.WindowDepthFor();
  }
  if (colour == nullptr) {
    platform::DebugConsole().OutputError("surface_set_target failing as texture is NULL\n");
    return false;
  }
  // m_depth is the index of the next free entry. With 4 entries, a depth of 3 may still push and a
  // depth of 4 is refused.
  if (m_depth > kSurfaceStackEntries - 1) {
    script::ReportRuntimeError(
        "Surface stack is full - ensure surface_reset_target() is called for each surface_set_target().");
    return false;
  }
  if (p_stage != 0) {
    if (!changes) return true;
    m_targets[p_stage] = p_id;
    return m_graphics.targets.SetRenderTarget(p_stage, colour, nullptr);
  }
  // Setting the surface that is already bound still records an entry, so that each set is matched
  // by one reset. If the targets are still equal at that reset, it pops no render target level.
  RecordEntry();
  if (!changes) return true;
  if (!m_graphics.targets.PushRenderTarget()) {
    script::ReportRuntimeError(
        "surface stack is full - ensure surface_reset_target() is called for each surface_set_target().");
    return false;
  }
  // A depth texture of its own, or the colour target again (a level that draws without depth).
  if (!m_graphics.targets.SetRenderTarget(0, colour, depth_texture != nullptr ? depth_texture : colour)) {
    platform::DebugConsole().OutputError("surface_set_target failing as SetRenderTarget failed %d\n",
                                         m_depth);
    return false;
  }
  // A 320 by 240 surface gets a viewport and a view of 0, 0, 320, 240 without rotation, whatever
  // the view was before.
  m_graphics.SetViewport(0, 0, record->width, record->height);
  m_graphics.SetViewRectangle(0, 0, float(record->width), float(record->height), 0);
  // Changed only after RecordEntry has saved the old ids; the other way round, the entry would
  // lead back to this same surface.
  m_targets[0] = p_id;
  m_targets[kSurfaceStages] = depth_id;
  if (in_window) {
    stand_in.Begin(m_graphics.targets.TopLevel(), m_window_clear);
    // As pushing the surface itself would: no stage keeps reading it.
    TextureStore& textures = m_graphics.textures;
    for (int stage = 0; stage < kTextureStages; ++stage) {
      if (stand_in.IsSurfaceTexture(textures.StageTexture(stage))) textures.BindTexture(stage, nullptr, true);
    }
  }
  return true;
}

// The flag is up for this one call, so other pushes of the application surface bind its own
// textures. True says only that the target was set; stand_in.StandsInAt on the top level tells
// whether the window target was used.
bool SurfaceTable::SetApplicationTargetInWindow(uint32_t p_clear_colour) {
  m_push_in_window = true;
  m_window_clear = p_clear_colour;
  const bool pushed = SetTargetStage(0, application_surface, -1);
  m_push_in_window = false;
  return pushed;
}

void SurfaceTable::RestoreView(const SurfaceStackEntry& p_entry) {
  m_graphics.SetViewport(p_entry.viewport[0], p_entry.viewport[1], p_entry.viewport[2], p_entry.viewport[3]);
  m_graphics.view_area =
      ViewArea{p_entry.view[0], p_entry.view[1], p_entry.view[2], p_entry.view[3], p_entry.view[4]};
  m_graphics.ComputeViewBounds(p_entry.view[0], p_entry.view[1], p_entry.view[2], p_entry.view[3],
                               p_entry.view[4]);
  // The saved matrices are put back as they were rather than derived from the view, so a
  // projection set by hand survives a nested target.
  m_graphics.targets.SetViewProjection(nullptr, &p_entry.view_matrix, &p_entry.projection);
}

// Undoes the latest stage 0 SetTargetStage, including changes to other stages since then. Without
// a device it gives up before m_depth is lowered, so the entry stays on the stack.
bool SurfaceTable::ResetTarget() {
  if (m_depth == 0) {
    script::ReportRuntimeError(
        "Unbalanced surface stack. you are trying to pop a surface that has not been set.");
    return false;
  }
  const SurfaceStackEntry& entry = m_stack[m_depth - 1];
  // Covers the depth slot too, so a change of depth surface alone also restores the render
  // targets.
  const bool changed = !std::equal(entry.targets, entry.targets + kSurfaceStages + 1, m_targets);
  if (changed) {
    if (m_graphics.Device() == nullptr) {
      platform::DebugConsole().OutputError("surface_reset_target failing as graphics not valid %d\n",
                                           m_depth);
      return false;
    }
    m_graphics.FlushBatch();
    (void)m_graphics.targets.RestoreRenderTarget();
  }
  // Only the count drops. The entry's contents remain readable through the reference below, until
  // the next RecordEntry overwrites them.
  --m_depth;
  std::copy_n(entry.targets, kSurfaceStages + 1, m_targets);
  sprite_cull_off = entry.sprite_cull_off;
  // Back on the window during the GUI steps: GUI space, not the view the entry kept.
  if (m_depth == 0 && m_graphics.room.Get().ReapplyGuiSpace()) return true;
  // If the targets did not change, the view is left alone, so view changes made since the matching
  // set stay in force.
  if (changed) RestoreView(entry);
  return true;
}

// ---- Drawing --------------------------------------------------------------------------------

void SurfaceTable::Draw(int32_t p_id, float p_x, float p_y) {
  // An unknown id draws nothing and reports nothing, which holds for the other draws here except
  // DrawPartExt.
  const SurfaceRecord* record = Find(p_id);
  if (record != nullptr)
    (void)m_graphics.texture_pages.DrawAt(record->texture, p_x, p_y, m_graphics.draw.Alpha());
}

void SurfaceTable::DrawExt(int32_t p_id, float p_x, float p_y, float p_x_scale, float p_y_scale,
                           float p_angle, uint32_t p_colour, float p_alpha) {
  const SurfaceRecord* record = Find(p_id);
  if (record == nullptr) return;
  (void)m_graphics.texture_pages.Draw(record->texture, 0, 0, p_x, p_y, p_x_scale, p_y_scale,
                                      p_angle * kDegreesToRadiansSingle, p_colour, p_alpha);
}

void SurfaceTable::DrawStretchedExt(int32_t p_id, float p_x, float p_y, float p_width, float p_height,
                                    uint32_t p_colour, float p_alpha) {
  const SurfaceRecord* record = Find(p_id);
  // Rules out division by zero for an empty surface, and also negative sizes, so this call cannot
  // mirror. A surface 64 wide drawn 160 wide gets a scale of 2.5.
  if (record == nullptr || p_width <= 0 || p_height <= 0 || record->width <= 0 || record->height <= 0) return;
  (void)m_graphics.texture_pages.Draw(record->texture, 0, 0, p_x, p_y, p_width / float(record->width),
                                      p_height / float(record->height), 0, p_colour, p_alpha);
}

bool SurfaceTable::DrawPartExt(int32_t p_id, float p_left, float p_top, float p_width, float p_height,
                               float p_x, float p_y, float p_x_scale, float p_y_scale, uint32_t p_colour,
                               float p_alpha) {
  const SurfaceRecord* record = Find(p_id);
  if (record == nullptr) {
    // Here a missing surface is a script error. The result of the draw itself is ignored, so true
    // means only that the surface exists.
    script::ReportRuntimeError("Trying to use non-existing surface.");
    return false;
  }
  (void)m_graphics.texture_pages.DrawPart(record->texture, p_left, p_top, p_width, p_height, p_x, p_y,
                                          p_x_scale, p_y_scale, 0, p_colour, p_alpha);
  return true;
}

void SurfaceTable::DrawGeneral(int32_t p_id, float p_left, float p_top, float p_width, float p_height,
                               float p_x, float p_y, float p_x_scale, float p_y_scale, float p_angle,
                               const uint32_t p_colours[4], float p_alpha) {
  const SurfaceRecord* record = Find(p_id);
  if (record == nullptr) return;
  (void)m_graphics.texture_pages.DrawGeneral(record->texture, p_left, p_top, p_width, p_height, p_x, p_y,
                                             p_x_scale, p_y_scale, p_angle * kDegreesToRadiansSingle,
                                             p_colours, p_alpha);
}

void SurfaceTable::DrawTiledExt(int32_t p_id, float p_x, float p_y, float p_x_scale, float p_y_scale,
                                bool p_tile_x, bool p_tile_y, const float p_area[4], uint32_t p_colour,
                                float p_alpha) {
  const SurfaceRecord* record = Find(p_id);
  if (record == nullptr) return;
  (void)m_graphics.texture_pages.DrawTiled(record->texture, 0, 0, p_x, p_y, p_x_scale, p_y_scale, p_tile_x,
                                           p_tile_y, p_area[0], p_area[1], p_area[2], p_area[3], p_colour,
                                           p_alpha);
}

// ---- Grabs ----------------------------------------------------------------------------------

std::vector<uint32_t> SurfaceTable::Grab(int32_t p_id, int32_t p_x, int32_t p_y, int32_t p_width,
                                         int32_t p_height) {
  // Every failure gives an empty vector, so callers can test for that alone.
  const SurfaceRecord* record = Find(p_id);
  if (m_graphics.Device() == nullptr || record == nullptr || p_width <= 0 || p_height <= 0) return {};
  const TexturePage* page = m_graphics.texture_pages.Find(record->texture);
  GPUTexture* texture = page != nullptr ? page->texture : nullptr;
  if (texture == nullptr) return {};
  // Queued drawing may be aimed at this surface and has to reach the texture before it is read.
  m_graphics.FlushBatch();
  // The pixels are returned as one uint32_t each, which fits only this format of four bytes per
  // texel.
  if (texture->format != kSurfaceRgba8) {
    platform::DebugConsole().Output(
        "GR_Surface_Screenshot_Part - can't add surface with format %s, must be %s\n",
        SurfaceFormatName(texture->format), "surface_rgba8unorm");
    return {};
  }
  // Added in 64 bits because a large p_x plus p_width could overflow: 2147483647 + 1 does not fit
  // in an int32_t. A rectangle that reaches outside is logged but still read.
  const bool inside = p_x >= 0 && p_y >= 0 && int64_t{p_x} + p_width <= texture->width &&
                      int64_t{p_y} + p_height <= texture->height;
  if (!inside)
    platform::DebugConsole().Output(
        "Trying to grab data from outside surface bounds: x = %d, y = %d, w = %d, h = %d\n", p_x, p_y,
        p_width, p_height);
  // The read answers zeros wherever the rectangle leaves the texture.
  const std::vector<uint8_t> bytes = m_graphics.ReadTextureRect(texture, p_x, p_y, p_width, p_height);
  // A 10 by 5 rectangle must give exactly 200 bytes, rows packed without padding. Any other size
  // counts as a failed read, which also keeps the copy below within both buffers.
  if (bytes.size() != size_t(p_width) * size_t(p_height) * 4) return {};
  std::vector<uint32_t> pixels(size_t(p_width) * size_t(p_height));
  std::memcpy(pixels.data(), bytes.data(), bytes.size());
  return pixels;
}

}  // namespace graphics
