// The UI's providers of the world's, the room drawing's, the audio's and the sprites' services
// (Ui_Owner.h).
#include "runner/audio/Audio.h"
#include "runner/sprite/Sprite.h"
#include "runner/ui/Ui.h"
#include "runner/ui/Ui_Layer.h"
#include "runner/world/World.h"
#include "runner/world/World_Owner.h"

namespace ui {

// Whether this is the first room is ignored here, so AttachUILayers is called at each room start
// that reaches this provider.
void UiRoomService::RoomStarted(bool) {
  AttachUILayers();
}

void UiDrawService::LayoutPass(const graphics::ViewBounds& p_rect, int32_t p_kind) {
  LayoutUILayersForPass({p_rect.left, p_rect.top, p_rect.right, p_rect.bottom}, p_kind);
}

// The result -1 covers both a name with no UI layer and a layer without a root node.
int32_t UiDrawService::RootNodeOfName(const char* p_name) {
  const UILayer* layer = FindUILayerByName(p_name ? p_name : "");
  return layer && layer->node ? layer->node->id : -1;
}

bool UiDrawService::GetOffsets(const world::CLayer& p_layer, float* out_x, float* out_y) {
  const UILayer* layer = FindUILayerForLayer(p_layer);
  // On false the two outputs are left unwritten, so a caller must not read them without testing
  // the result.
  if (layer == nullptr) return false;
  *out_x = layer->x_offset;
  *out_y = layer->y_offset;
  return true;
}

// Axis 0 sets the x offset and every other value sets y. Only the stored offset changes; no layout
// is started here.
bool UiDrawService::SetOffset(const world::CLayer& p_layer, int32_t p_axis, float p_value) {
  UILayer* layer = FindUILayerForLayer(p_layer);
  if (layer == nullptr) return false;
  (p_axis == 0 ? layer->x_offset : layer->y_offset) = p_value;
  return true;
}

void UiDrawService::LayerShown(const world::CLayer& p_layer) {
  LayoutUILayerNow(FindUILayerByName(p_layer.name));
}

// The span views the vector in the UI state and copies nothing, so it must not be kept across a
// change to that vector or past the state's end. Without a UI system it is empty.
std::span<const ChunkElementRecord> ChunkElementRecords() {
  if (!UiSystem::Exists()) return {};
  return UiSystem::State().chunk_elements;
}

// The providers are members of the UI state, so the slots have to be emptied by RemoveUiServices
// before that state is freed. One overlay_masks object fills both the audio's and the sprites'
// slot.
void InstallUiServices() {
  world::RoomUiLayersService().Install(UiSystem::State().room_service);
  layer::UiLayersService().Install(UiSystem::State().draw_service);
  layer::ScreenOverlayService().Install(UiSystem::State().screen_overlay);
  platform::GetConsoleSettings().hearer.Install(UiSystem::State().log);
  audio::OverlayMasksService().Install(UiSystem::State().overlay_masks);
  sprite::OverlayMasksService().Install(UiSystem::State().overlay_masks);
}

// Providers are compared by address, so one installed by somebody else stays in place. Exists is
// tested first in each condition, which keeps Get from being called once the owner is gone.
void RemoveOverlayMasks(const platform::DebugOverlayMasks& p_provider) {
  if (audio::AudioLibrary::Exists() && &audio::OverlayMasksService().Get() == &p_provider)
    audio::OverlayMasksService().Remove();
  if (sprite::SpriteSystem::Exists() && &sprite::OverlayMasksService().Get() == &p_provider)
    sprite::OverlayMasksService().Remove();
}

// Needs the UI state alive, because the address of its overlay_masks decides what is removed. The
// room and layer slots are touched only while their owners exist, as either may be shut down
// earlier.
void RemoveUiServices() {
  platform::GetConsoleSettings().hearer.Remove();
  RemoveOverlayMasks(UiSystem::State().overlay_masks);
  if (world::World::Exists()) world::RoomUiLayersService().Remove();
  if (layer::CameraSystem::Exists()) {
    layer::UiLayersService().Remove();
    layer::ScreenOverlayService().Remove();
  }
}

}  // namespace ui
