#pragma once
// Rooms: a room's size, speed, caption and views, its creation code, the instance records it is
// built from, and, for the room being run, its instances.
//
// One `CRoom` type serves two roles:
//   - a definition: one per room asset, read from the game data or made at run time, held by the
//     room table (Room_Table.h); it never holds instances;
//   - a live room: a copy of a definition made when the room is entered (CopyFrom), holding the
//     instances in two intrusive lists linked through each instance's `room_list_next` /
//     `room_list_prev`: the active list and the deactivated list (flag 0x80000 says which).
//
// Invariants:
//   - an instance is in at most one room list, and `RoomInstanceList::count` is its length;
//   - every instance a room made is kept alive by the collector's object container while the room
//     holds it; removing it from the room drops it from the container, and the collector frees it
//     once no script value refers to it;
//   - the instance table and the creation code are shared between a definition and its copies
//     and are never written in place: `room_instance_add` builds a new table, so a copy made
//     earlier keeps the table it was made from.
// Layers: each room holds its depth-ordered layers and their elements (Room_Layers.h); every
// instance of a live room sits on the layer that follows its depth.
//
// Destroying a CRoom frees what it owns but does not touch its instances: the room flow removes
// them first (Clear, DeleteInstances).
//
// Threads: main thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "runner/platform/Config.h"
#include "runner/world/Room_Instance_List.h"
#include "runner/world/Room_Layer_Data.h"
#include "runner/world/Room_Layers.h"
#include "runner/world/World_Services.h"

namespace script {
class CCode;
}

namespace sequence {
struct SequenceElementView;
}

namespace platform {
class ByteReader;
}  // namespace platform

namespace world {

class CInstance;

inline constexpr int32_t kRoomViewCount = 8;
// Instances dropped from the room in one purge beyond which the spatial index is rebuilt rather
// than updated one entry at a time.
inline constexpr int32_t kPurgeRebuildThreshold = 250;

struct RoomView {
  bool visible = false;
  float view_x = 0;
  float view_y = 0;
  float view_width = platform::kDefaultRoomWidth;
  float view_height = platform::kDefaultRoomHeight;
  int32_t port_x = 0;
  int32_t port_y = 0;
  int32_t port_width = platform::kDefaultRoomWidth;
  int32_t port_height = platform::kDefaultRoomHeight;
  float angle = 0;
  int32_t border_x = 32;
  int32_t border_y = 32;
  int32_t speed_x = -1;
  int32_t speed_y = -1;
  int32_t object_followed = -1;
  int32_t surface_id = -1;
  int32_t camera_id = -1;
};

// One instance a room is built with. The two code fields hold indices into the runner's code
// table (the game data's code indices are entered there when the room is read); -1 is no code.
struct RoomInstanceRecord {
  int32_t x = 0;
  int32_t y = 0;
  int32_t object_index = -1;  // negative: no instance
  int32_t id = 0;
  int32_t creation_code = -1;
  float image_xscale = 1.0f;
  float image_yscale = 1.0f;
  float image_speed = 1.0f;
  int32_t image_index = 0;
  uint32_t colour = 0xFFFFFFFFu;  // low 24 bits image_blend, top byte image_alpha * 255
  float image_angle = 0;
  int32_t pre_create_code = -1;
};
using RoomInstanceTable = std::vector<RoomInstanceRecord>;

// What later readers need of the record a room was read from.
struct RoomDataRecord {
  uint32_t file_offset = 0;       // 0: the room was made at run time
  uint16_t version = 0;           // the record version
  uint32_t layers_offset = 0;     // the layer list (record version 2 on), 0 = none
  uint32_t sequences_offset = 0;  // the sequence list (record version 3 on), 0 = none
};

// A room record as read from the game data, before it becomes a CRoom (Room_Load.cpp).
struct RoomRecord {
  RoomDataRecord data;
  std::string name;
  std::optional<std::string> caption;
  int32_t width = platform::kDefaultRoomWidth;
  int32_t height = platform::kDefaultRoomHeight;
  int32_t speed = platform::kDefaultRoomSpeed;
  bool persistent = false;
  int32_t creation_code = -1;  // a code index of the game data
  uint16_t flags = 0;
  uint32_t legacy_background_count = 0;
  uint32_t legacy_tile_count = 0;
  std::vector<RoomView> views;  // at most kRoomViewCount
  RoomInstanceTable instances;  // code fields still hold code indices of the game data
  bool has_creation_order = false;
  std::vector<int32_t> creation_order;
  bool physics_read = false;  // the data's format carries the physics fields
  bool physics_world = false;
  float gravity_x = 0;
  float gravity_y = 0;
  float pixels_to_metres = 0;
  std::vector<StoredLayer> layers;  // the layer list, in list order
  std::vector<int32_t> sequences;   // the sequence list: indices of sequences the room plays
  // The file offset of the record's instance-list field when it names an empty list (the reader
  // clears it), else 0.
  uint32_t empty_instance_list_field = 0;
};

// Reads the room record at file offset p_offset, with every list it points at; none (and
// *out_error set) when a part of it does not lie inside the file or a count is out of range.
[[nodiscard]] std::optional<RoomRecord> ReadRoomRecord(platform::ByteReader p_file, uint32_t p_offset,
                                                       uint8_t p_format_version, std::string* out_error);

class CRoom {
 public:
  CRoom() = default;
  ~CRoom();
  CRoom(const CRoom&) = delete;
  CRoom& operator=(const CRoom&) = delete;

  // Back to the defaults; deletes every instance the room holds.
  void Reset();
  // Becomes the definition p_record describes, entering the instances' code indices in the
  // runner's code table (p_game_has_code: a creation code block is made as well).
  void LoadFromData(const RoomRecord& p_record, bool p_game_has_code);
  // Copies p_source (null: nothing after the optional reset). With p_create_instances the
  // source's instance records become instances of this room, except those whose ids are the
  // ids of p_travellers (persistent instances arriving from the previous room).
  void CopyFrom(const CRoom* p_source, bool p_reset_first, bool p_create_instances,
                std::span<CInstance* const> p_travellers = {});
  // Tears the live room down: Clean Up for the instances that stay, p_travellers taken out
  // without being freed, then Reset. The room is current while it runs.
  void Clear(std::span<CInstance* const> p_travellers);

  // --- Instances -------------------------------------------------------------------------------
  // A new instance with the next instance id, kept alive by the object container, appended to
  // the active list and entered in the id map, its box computed; in the current room it is put
  // on the layer its depth names.
  CInstance* CreateInstance(float p_x, float p_y, int32_t p_object_index);
  CInstance* CreateInstanceAtDepth(float p_x, float p_y, int32_t p_depth, int32_t p_object_index);
  // As CreateInstance, the instance not yet on a layer (its creator places it).
  CInstance* CreateUnplacedInstance(float p_x, float p_y, int32_t p_object_index);
  // An instance built elsewhere joins the room as a created one does: kept alive by the object
  // container, appended to the active list, entered in the id map and, by its computed box, in
  // the spatial index. Its object inherits the collisions of an ancestor first
  // (InheritAncestorCollisions).
  void AddInstance(CInstance* p_instance);
  // Takes p_instance out of the room: out of the id map, its object's lists, the spatial index
  // and its room list; with p_drop_from_container also out of the object container. With
  // p_check_membership an instance not found in the list its flags name is left alone.
  void RemoveInstance(CInstance* p_instance, bool p_drop_from_container, bool p_check_membership);
  // As RemoveInstance(p_instance, false, true), the instance keeping its object (a traveller).
  void RemoveInstanceKeepObject(CInstance* p_instance);
  // Unlinks p_instance from whichever room list holds it, with no other effect.
  void UnlinkInstance(CInstance* p_instance);
  // Removes and marks deleted every active, then every deactivated instance.
  void DeleteInstances();
  // Removes every active managed instance (its persistent flag cleared first).
  void DeleteManagedInstances();
  // Clean Up for every active persistent instance.
  void CleanUpPersistentInstances();
  // Moves instances whose activation changed between the active and deactivated lists.
  void SyncActiveLists();
  // Drops every instance marked deleted since the last purge from the room.
  void RemoveDeletedInstances(bool p_at_room_end);

  // --- Instance table and creation order -------------------------------------------------------
  // room_instance_add: a new table one record longer; returns the new record's id.
  int32_t AddInstanceRecord(float p_x, float p_y, int32_t p_object_index);
  // room_instance_clear.
  void FreeInstanceTable();
  // room_add: an empty run-time record and an empty instance table.
  void InitEmptyInstanceTable();
  void AddToCreationOrder(int32_t p_id, int32_t p_initial_capacity);

  // --- Layers (Room_Layers.cpp, Room_Layer_Elements.cpp) ---------------------------------------
  // Every function takes a possibly null room, layer, element or instance and then does nothing.
  // A named layer of p_kind placed by the depth rule (unplaced without a room; its id is used).
  static CLayer* CreateLayer(CRoom* p_room, int32_t p_depth, const char* p_name, LayerKind p_kind);
  // An unnamed dynamic room layer: the runner's own layer for one depth.
  static CLayer* CreateDynamicLayer(CRoom* p_room, int32_t p_depth);
  // Moves p_layer to p_depth in the list; with p_merge a dynamic layer meeting a dynamic layer
  // of that depth on the way merges into it (and is pooled).
  static void SetLayerDepth(CRoom* p_room, CLayer* p_layer, int32_t p_depth, bool p_merge);
  // Removes every element (destroying instances) and pools the layer; nothing while it is
  // already being destroyed.
  static void DestroyLayer(CRoom* p_room, int32_t p_layer_id);
  // Empties the room of layers: room layers are pooled, other layers kept for the next room.
  static void ClearLayers(CRoom* p_room);
  // Takes the kept layers back by the depth rule and registers their elements.
  static void AttachCarriedLayers(CRoom* p_room);
  static CLayer* FindLayerById(CRoom* p_room, int32_t p_layer_id);
  static CLayer* FindLayerByName(CRoom* p_room, const char* p_name);
  static CLayer* FindLayerAtDepth(CRoom* p_room, int32_t p_depth, bool p_dynamic_only);
  static CLayerElement* FindElementById(CRoom* p_room, int32_t p_element_id, CLayer** out_layer = nullptr);
  static int32_t GetInstanceLayerId(CRoom* p_room, int32_t p_instance_id);
  // Links p_element into p_layer (at the end with p_append, else by the layer's ordering rule)
  // and registers it in the maps.
  static void InsertElement(CRoom* p_room, CLayer* p_layer, CLayerElement* p_element, bool p_append);
  // Gives p_element the next element id, inserts it and, with p_set_up, its run-time part.
  static int32_t AddElementToLayer(CRoom* p_room, CLayer* p_layer, CLayerElement* p_element, bool p_set_up);
  static int32_t AddElementAtDepth(CRoom* p_room, int32_t p_depth, CLayerElement* p_element, bool p_set_up,
                                   bool p_dynamic_only);
  static void RemoveElement(CRoom* p_room, CLayer* p_layer, CLayerElement* p_element,
                            bool p_destroy_instance);
  static void RemoveElementById(CRoom* p_room, int32_t p_element_id, bool p_destroy_empty_dynamic_layer,
                                bool p_destroy_instance);
  static void RemoveInstanceFromLayer(CRoom* p_room, CInstance* p_instance);
  static void DetachInstanceElement(CRoom* p_room, CLayer* p_layer, CInstance* p_instance);
  static void SortInstanceElement(CRoom* p_room, CInstance* p_instance);
  // Moves p_element from its layer into p_target by the target's ordering rule (its id and map
  // entries stay); a bound instance takes the target's id and layer flags.
  static void MoveElementToLayer(CRoom* p_room, CLayerElement* p_element, CLayer* p_target);
  // Run-time parts of elements (instance binding, tile blocks, particle systems, sequences).
  static void SetUpElement(CRoom* p_room, CLayer* p_layer, CLayerElement* p_element);
  static void ReleaseElementRuntime(CRoom* p_room, CLayerElement* p_element);
  // The room becomes current / stops being current.
  static void StartLayers(CRoom* p_room);
  static void EndLayers(CRoom* p_room);
  // An instance on no layer goes to its recorded layer, else to a dynamic layer of its depth.
  static void PlaceInstanceOnLayer(CRoom* p_room, CInstance* p_instance);
  static void AddInstanceToLayer(CRoom* p_room, CLayer* p_layer, CInstance* p_instance, int32_t p_order);
  // The deferred move of an instance whose depth changed.
  static void FollowInstanceDepth(CRoom* p_room, CInstance* p_instance);
  // Once a step: layers move by their speeds, backgrounds and sprites animate (per second at
  // p_frame_rate unless their speed is per step), tilemaps step through their tile set's frames
  // by its frame time; the walk of a layer stops at a deactivated instance.
  void UpdateLayers(double p_frame_rate);

  // --- Layers from the game data and room copies (Room_Layer_Copy.cpp) --------------------------
  // Builds a definition's layers and elements from its stored records: layers keep their stored
  // ids (raising HighestLoadedLayerId) and go by the depth rule; elements get new ids and are not
  // set up.
  static void LoadLayers(CRoom* p_room, std::span<const StoredLayer> p_layers);
  // Replaces p_room's layers with copies of p_source's, in its order and with its layer and element
  // ids; the copies own their data (pictures, cells, texts) and share nothing with the source.
  static void CopyLayersFrom(CRoom* p_room, const CRoom* p_source);

  // --- Effect layers and sequence elements (kept for the layer and sequence code) ---------------
  void AddEffectLayerId(int32_t p_id);  // no duplicates
  void RemoveEffectLayerId(int32_t p_id);
  void ClearEffectLayerIds() { effect_layer_ids.clear(); }
  void AddSequenceElementId(int32_t p_id);  // duplicates allowed
  void RemoveSequenceElementId(int32_t p_id);

  std::optional<std::string> caption;
  int32_t speed = platform::kDefaultRoomSpeed;
  int32_t width = platform::kDefaultRoomWidth;
  int32_t height = platform::kDefaultRoomHeight;
  bool persistent = false;
  bool views_enabled = false;
  bool clear_view_background = false;
  bool clear_display_buffer = true;
  std::array<RoomView, kRoomViewCount> views{};
  std::optional<std::string> creation_code_name;
  std::shared_ptr<script::CCode> creation_code;
  bool physics_world = false;
  int32_t physics_gravity_x = 0;
  int32_t physics_gravity_y = 0;
  float physics_pixels_to_metres = 0;
  // A live room's physics world: made with the room when its definition asks for one, or by
  // physics_world_create; it goes before the room's instances (Reset).
  std::unique_ptr<RoomPhysicsWorld> physics;
  RoomInstanceList active;
  RoomInstanceList deactivated;
  std::vector<int32_t> creation_order;
  // Whether the creation order came with the room (the data's list, or room_instance_add before
  // the game started); otherwise instances join it as they are created.
  bool has_creation_order = false;
  std::shared_ptr<const RoomDataRecord> room_record;
  std::shared_ptr<const RoomInstanceTable> instance_table;
  std::string name;
  bool instance_table_owned = false;
  std::vector<int32_t> effect_layer_ids;
  std::vector<int32_t> sequence_element_ids;
  RoomLayerState layer_state;
  // While a persistent room sleeps: the instances that left their objects' lists and the id
  // map, to re-enter them when the room is entered again.
  std::vector<CInstance*> sleeping_instances;
  int32_t index = -1;

 private:
  CInstance* CreateFromRecord(const RoomInstanceRecord& p_record);
  void CopyInstanceLists(const CRoom& p_source);
};

// The room being run, or null before the first room starts.
CRoom* CurrentRoom();

// The instance a sequence's instance track makes: at (0, 0) on the layer of that id (at depth 0
// for -1), made by p_creator (in_sequence and its link set before its Create event); -1 when
// none was made.
int32_t CreateSequenceTrackInstance(int32_t p_object, int32_t p_layer_id, script::VVObjectBase* p_creator);
// What the sequence engine reads of a sequence element on p_layer (null: none), with a pointer to
// its change flags.
[[nodiscard]] sequence::SequenceElementView ViewOfSequenceElement(CSequenceElement& p_element,
                                                                  const CLayer* p_layer);
// Releases an instance from the sequence that drove it (in_sequence, 0x800000 and the link
// cleared) and, when p_destroy, destroys it with its Destroy and Clean Up events.
void ReleaseSequenceTrackInstance(CInstance* p_instance, bool p_destroy);
void SetCurrentRoom(CRoom* p_room);

// Whether a room has been made live in this run (the first room's creation order is the one its
// definition carries; later rooms list their instances as they are created).
[[nodiscard]] bool RoomMadeLive();
void SetRoomMadeLive(bool p_made_live);

// The instances marked deleted since the last purge: counted as each is marked, cleared by the
// purge.
[[nodiscard]] int32_t DeletedInstanceCount();
void CountDeletedInstance();
void ClearDeletedInstanceCount();
// Every instance marked deleted in this run, the purge's count and the instances taken out at once
// (a room's teardown, a rollback restore, a leftover traveller) alike; never cleared, so a reader
// that keeps the last total it saw knows whether any instance was marked since.
[[nodiscard]] uint64_t DeletedInstanceTotal();
void CountDroppedInstance();  // one taken out at once, outside the purge's count

}  // namespace world
