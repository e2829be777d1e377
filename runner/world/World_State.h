#pragma once
// The tables the world owner holds, one part per module; only the world's own files include
// this. Each module reaches its part through World::State() and keeps the part's invariants as
// its file says; this header only gives the parts a home.
//
// Invariant: a part holds nothing that outlives the world. Memory a part allocates is released
// by its destructor or by the free steps the world's destructor runs; instances are never owned here (the
// id map and the lists only point at them). The parts of the table modules (timelines, high scores,
// tags, languages, motion grids, backgrounds, saved games) are in World_Table_State.h.
//
// Threads: main thread only.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "runner/data/Data.h"
#include "runner/script/Script.h"
#include "runner/sprite/Sprite.h"
#include "runner/world/Event_Run.h"
#include "runner/world/Event_Types.h"
#include "runner/world/Game_State.h"
#include "runner/world/Instance_Class.h"
#include "runner/world/Layer_State.h"
#include "runner/world/Object_Class.h"
#include "runner/world/Object_Lists.h"
#include "runner/world/Path_Class.h"
#include "runner/world/Random_Numbers.h"
#include "runner/world/Room_Flow.h"
#include "runner/world/Room_Main.h"
#include "runner/world/Spatial_Index.h"
#include "runner/world/Spatial_Tree.h"
#include "runner/world/World_Owner.h"
#include "runner/world/World_Services.h"
#include "runner/world/World_Table_State.h"

namespace world {

namespace detail {

// --- Objects (Object_Class.cpp) -------------------------------------------------------------------
inline constexpr int kObjectBuckets = 512;

struct ObjectTable {
  ObjectNode* heads[kObjectBuckets] = {};
  ObjectNode* tails[kObjectBuckets] = {};
  int32_t nodes = 0;
};

struct ObjectState {
  std::unique_ptr<ObjectTable> table;  // null until the objects are read
  int32_t object_count = 0;
  int32_t internal_index = 0;
  bool any_managed = false;
};

// --- Per-event object lists (Object_Lists.cpp) ---------------------------------------------------
struct ObjectList {
  int32_t capacity = 0;
  int32_t* elements = nullptr;  // from the memory manager
};

struct ObjectListState {
  ObjectListState() = default;
  ObjectListState(const ObjectListState&) = delete;
  ObjectListState& operator=(const ObjectListState&) = delete;
  ~ObjectListState();  // frees the lists' elements (ObjectListsFree empties them earlier)

  ObjectList lists[kEventTypeCount][kEventListSubtypes];
  int32_t counts[kEventTypeCount][kEventListSubtypes] = {};
  std::unordered_set<int64_t> pairs;
  bool pairs_wanted = true;
};

// --- Instances (Instance_Class.cpp) ---------------------------------------------------------------
using InstanceIdMap = script::RobinHoodMap<int32_t, CInstance*, script::Int32KeyTraits>;

// An intrusive list of instances threaded through one of their links; the head is a sentinel, so
// the part never moves while the world lives.
struct WorkList {
  InstanceLink head{&head, &head, nullptr, nullptr};
  int32_t count = 0;
};

struct InstanceState {
  InstanceIdMap ids;
  script::VVObjectBase* prototype = nullptr;  // owned by the collector
  int64_t event_phase = 0;
  DeferredInstanceList pending_changes;     // items from the memory manager
  DeferredInstanceList activation_changes;  // likewise
  InstanceListCaches caches;
  // The members a with over an object gathers, through their with links (With_Iterator.cpp);
  // empty between two gatherings.
  WorkList with_list;
};

// --- Spatial index (Spatial_Index.cpp) ------------------------------------------------------------
struct PairList {
  CollisionPair* items = nullptr;  // from the memory manager
  int32_t count = 0;
  int32_t capacity = 0;
};

struct SpatialState {
  std::unique_ptr<RTree> trees[kSpatialTreeCount];
  WorkList refresh;
  WorkList collision;
  SpatialIndexSwitches switches;
  uint32_t pass = 0;  // the collision pass counter
  PairList pairs;
  std::vector<CInstance*> kept_aside;  // reused by every pass
};

// --- Paths (Path_Class.cpp) ------------------------------------------------------------------------
// Parallel arrays of slots: a slot may be empty (no path, no name).
struct PathTableState {
  std::vector<std::unique_ptr<CPath>> paths;
  std::vector<std::optional<std::string>> names;
  int32_t capacity = 0;
};

// --- Rooms (Room_Main.cpp, Room_Table.cpp, Room_Flow.cpp) ----------------------------------------
inline constexpr int32_t kFirstInstanceIdCounter = 100000;

struct RoomTableState {
  std::vector<std::unique_ptr<CRoom>> rooms;
  // Parallel to `rooms`; a deque so that a name's text stays where it is while rooms are added.
  std::deque<std::optional<std::string>> names;
  std::vector<int32_t> order;
  // Ids above 99999 name instances; a game without general settings starts there.
  int32_t instance_id_counter = kFirstInstanceIdCounter;
  int32_t tile_id_counter = 0;
};

struct RoomFlowState {
  std::vector<std::unique_ptr<CRoom>> live;
  std::vector<CInstance*> travellers;
  int32_t current_index = -1;
  bool room_started = false;
  std::vector<int32_t> rooms_entered;  // every room start of the run, in order
  RoomCamerasSlot cameras;
  RoomParticlesSlot particles;
  RoomUiLayersSlot ui_layers;
  RoomPhysicsSlot physics;
};

struct CurrentRoomState {
  CRoom* room = nullptr;          // the room being run; owned by the flow's live rooms or a test
  bool persistent = false;        // whether it stays alive when left
  bool made_live_before = false;  // a room has been made live in this run
  int32_t deleted_instances = 0;  // marked deleted since the last purge
  uint64_t deleted_total = 0;     // marked deleted in this run, by any path
};

// --- Events and game state (Event_Dispatch.cpp, Game_State.cpp) ---------------------------------
struct GameStateModule {
  GameStateVariables variables;
  bool end_scripts_done = false;     // the game-end scripts run once per run
  bool end_scripts_running = false;  // game_end called from them only records its exit code
  int32_t exit_code = 0;             // the last exit code game_end was given
  std::vector<int32_t> end_scripts;  // the game-end scripts' code indices
};

// --- Display names (Event_Names.cpp) -------------------------------------------------------------
inline constexpr size_t kEventNameSize = 512;
inline constexpr size_t kKeyNameSize = 64;

// Where the last formatted event and key names live until the next call.
struct EventNameBuffers {
  char event[kEventNameSize] = {};
  char key[kKeyNameSize] = {};
};

}  // namespace detail

// --- Time sources (Time_Source.cpp) ------------------------------------------------------------------
struct TimeSourceTree;
struct TimeSourceTreeDeleter {
  void operator()(TimeSourceTree* p_tree) const;
};

struct WorldState {
  WorldState() = default;
  ~WorldState();
  WorldState(const WorldState&) = delete;
  WorldState& operator=(const WorldState&) = delete;

  // First, so that it dies last: rooms hand their layer records back to its pools.
  detail::LayerRunState layers;
  detail::ObjectState objects;
  detail::ObjectListState object_lists;
  detail::InstanceState instances;
  detail::SpatialState spatial;
  detail::PathTableState paths;
  detail::RoomTableState room_table;
  detail::RoomFlowState flow;
  detail::CurrentRoomState current;
  detail::GameStateModule game;
  int32_t event_nesting = 0;
  // The compiled game's walks compiled with their handlers (Event_Walk.h), by handler.
  std::vector<std::pair<script::CompiledEventFunction, ListedWalk>> compiled_walks;
  CInstance* skeleton_owner = nullptr;  // the instance animation events go to, while it draws or syncs
  bool argument_relative = false;       // the running event code carries the relative flag
  detail::EventNameBuffers event_names;
  // Made on first use; emptied by TimeSourceShutdown before the runtime's final collection.
  std::unique_ptr<TimeSourceTree, TimeSourceTreeDeleter> time_sources;
  detail::TimelineTable timelines;
  detail::HighscoreState highscores;
  detail::MotionGridState motion_grids;
  detail::PotentialSettings potential;
  detail::SaveQueue save_queue;
  detail::TagStore tags;
  detail::LanguageTable languages;
  RandomState random = RandomSeededState(0);
  detail::BackgroundTable backgrounds;
  // The world as the script runtime's instance directory, made when the world's services are
  // installed; the world's destructor withdraws it from the runtime first.
  std::unique_ptr<script::IInstanceDirectory> directory;
  // The room's instances as the users of sprites (sprite::SpriteUsers), made and withdrawn with
  // the directory.
  std::unique_ptr<sprite::SpriteUsers> sprite_users;
  // The game's generator and motion-planning grids as the data structures see them.
  std::unique_ptr<data::DsWorld> for_data;
};

}  // namespace world
