#pragma once
// The UI subsystem's owner: the flex-panel node registry, the slot ids of the struct keys (looked
// up on the first node's creation), the last unknown-key message, the UI layers of the game data
// in chunk order with the element-order counter of the chunk reader, whether they have been
// attached, and the element records of the game data's "UILR" chunk in the order the debugger's
// listing walks them, the debug variable references by handle, the debug overlay, and the
// providers of the services the world, the room drawing, the audio and the sprites call.
//
// Order: the start-up makes it before the game data is read; the shut-down frees it while the
// rooms and the script runtime still exist (its nodes' data structs leave the object container,
// its elements leave their room layers). Tests make one per test.
//
// Threads: main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runner/layer/Layer.h"
#include "runner/platform/Overlay_Masks.h"
#include "runner/platform/Platform.h"
#include "runner/ui/Debug_Refs.h"
#include "runner/ui/Flex_Panel.h"
#include "runner/ui/Overlay_Log.h"
#include "runner/ui/Ui_Layer.h"
#include "runner/world/World.h"

namespace ui {

// What the world's room flow asks of the UI layers: to attach them at the first room.
class UiRoomService final : public world::RoomUiLayers {
 public:
  void RoomStarted(bool p_first_room) override;
};

// What audio_debug and texturegroup_set_mode, registered beneath the UI, ask of the debug overlay.
class UiOverlayMasks final : public platform::DebugOverlayMasks {
 public:
  void ShowAudioDebug(bool p_enable) override;
  void ShowTextureGroupInfo(bool p_show) override;
};

// What the room drawing and the layer built-ins ask of them.
class UiDrawService final : public layer::UiLayers {
 public:
  void LayoutPass(const graphics::ViewBounds& p_rect, int32_t p_kind) override;
  int32_t RootNodeOfName(const char* p_name) override;
  bool GetOffsets(const world::CLayer& p_layer, float* out_x, float* out_y) override;
  bool SetOffset(const world::CLayer& p_layer, int32_t p_axis, float p_value) override;
  void LayerShown(const world::CLayer& p_layer) override;
};

class ScreenOverlayDraw;
// What the on-screen virtual keys ask of the debug overlay: its screen state, from the begin to
// the end.
class UiScreenOverlay final : public layer::ScreenOverlay {
 public:
  UiScreenOverlay();
  ~UiScreenOverlay() override;
  void BeginScreenOverlayDraw() override;
  void EndScreenOverlayDraw() override;

 private:
  std::unique_ptr<ScreenOverlayDraw> m_draw;  // while begun
};

// An element record of the chunk as the debugger's listing needs it (only instances carry the
// object and the code).
struct ChunkElementRecord {
  int32_t type = 0;
  int32_t object_index = -1;
  int32_t creation_code = -1;  // code table index, -1 for none
};

struct OverlayHost;
struct OverlayHostDelete {
  void operator()(OverlayHost* p_host) const;
};

struct UiState {
  FlexNodeRegistry nodes;
  std::vector<int32_t> key_slots;  // by struct key (Flex_Struct.cpp); empty until the first node
  std::string last_key_message;
  std::vector<UILayer*> layers;  // chunk order; owned through their root nodes
  int32_t next_chunk_element_order = 10;
  bool layers_attached = false;
  bool has_chunk = false;
  std::vector<ChunkElementRecord> chunk_elements;
  std::vector<std::unique_ptr<DebugVariableRef>> debug_refs;  // by handle; null: a free entry
  std::unique_ptr<OverlayHost, OverlayHostDelete> overlay;    // the debug overlay, made at first use
  OverlayLog log;  // the console hearer, installed with the services
  UiRoomService room_service;
  UiDrawService draw_service;
  UiOverlayMasks overlay_masks;
  UiScreenOverlay screen_overlay;
};

// Takes p_provider out of the audio's and the sprites' slots where it is installed (their owners
// may be gone already).
void RemoveOverlayMasks(const platform::DebugOverlayMasks& p_provider);

class UiSystem : public platform::SubsystemOwner<UiSystem, UiState> {
 public:
  static constexpr const char kOwnerName[] = "the UI subsystem";
  UiSystem();
  ~UiSystem();
};

}  // namespace ui
