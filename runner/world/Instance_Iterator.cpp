/*
 * Enumerates the instances a script target names, and gives the script, sprite, data and input
 * subsystems their access to the world. The iterator is a small state machine: the constructor
 * picks a mode from the target, Current() finds the next match and may move to a later list, and
 * Advance() steps past it. The service classes further down mostly forward to world functions and
 * turn failed lookups into null, false or -1. InstallWorldServices() creates them, leaves them
 * owned by the world's state and registers them, along with the asset lookups.
 */
#include "runner/world/Instance_Iterator.h"

#include "runner/data/Data.h"
#include "runner/input/Input.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"
#include "runner/sprite/Sprite.h"
#include "runner/world/Instance_Class.h"
#include "runner/world/Instance_Commands.h"
#include "runner/world/Instance_Input_Events.h"
#include "runner/world/Instance_Skeleton.h"
#include "runner/world/Path_Class.h"
#include "runner/world/Room_Main.h"
#include "runner/world/Room_Table.h"
#include "runner/world/Timeline.h"
#include "runner/world/World.h"
#include "runner/world/World_Builtins.h"
#include "runner/world/World_Owner.h"
#include "runner/world/World_State.h"

namespace world {

namespace {

// Modes of the iterator, in the order an object target runs through them.
constexpr int32_t kModeSingle = -1;
constexpr int32_t kModeRoom = -2;
// The modes from 0 up only ever increase during a walk, while the two negative ones stay as the
// constructor set them.
constexpr int32_t kModeFamily = 0;
constexpr int32_t kModePendingChanges = 1;
constexpr int32_t kModeActivationChanges = 2;
constexpr int32_t kModeDeactivated = 3;

}  // namespace

// Climbs from the instance's own object through its parents. The step limit ends the climb if the
// parent links form a loop: with 3 objects it looks at no more than 5 links, which is more than a
// loop-free chain can have. An instance without an object belongs to nothing.
bool InstanceBelongsTo(const CInstance* p_instance, int32_t p_target) {
  int32_t steps = 0;
  for (const CObjectDef* object = p_instance->object; object && steps <= ObjectCount() + 1;
       object = object->parent, ++steps)
    if (object->index == p_target) return true;
  return false;
}

// Settles the mode and the starting cursor. Where nothing matches, the mode stays single with a
// null m_single, so the first Current() already returns null; that covers -3 without a room and
// negative targets not listed here.
InstanceIterator::InstanceIterator(int32_t p_target, script::VVObjectBase* p_self,
                                   script::VVObjectBase* p_other, bool p_include_deactivated)
    : m_target(p_target), m_include_deactivated(p_include_deactivated) {
  switch (p_target) {
    case -1:
      m_single = p_self;
      return;
    case -2:
      m_single = p_other;
      return;
    case -5:
      m_single = script::GCGlobalStruct();
      return;
    case -3:
      if (CRoom* room = CurrentRoom()) {
        m_room_cursor = room->active.first;
        m_mode = kModeRoom;
      }
      return;
    default:
      break;
  }
  // Numbers from 100000 up are taken as instance ids and those below as object indices, so the two
  // ranges must not overlap.
  if (p_target >= 100000) {
    m_single = FindInstanceById(p_target);
    return;
  }
  if (p_target < 0) return;
  m_mode = kModeFamily;
  m_object = FindObjectByIndex(p_target);
  if (!m_object) {
    m_mode = kModeSingle;  // yields nothing
    return;
  }
  m_list_cursor = m_object->family_instances.head;
  // An empty family list has to be skipped here. Current() returns the family node's instance as
  // it is, and a null from it would end the caller's loop before the deferred lists were tried.
  if (!m_list_cursor || !m_list_cursor->instance) m_mode = kModePendingChanges;
}

// Calling this again without Advance() gives the same instance while the lists are unchanged,
// because the index or cursor is left on the match. When a deferred list runs out, the code drops
// through to the next mode within the same call, so null means that all the lists are finished.
script::VVObjectBase* InstanceIterator::Current() {
  switch (m_mode) {
    case kModeSingle:
      return m_single;
    case kModeRoom:
      return m_room_cursor;
    case kModeFamily:
      return m_list_cursor ? m_list_cursor->instance : nullptr;
    default:
      break;
  }
  if (m_mode == kModePendingChanges) {
    // The list and its count are read afresh on each call, so entries appended since the last one
    // are still reached.
    const DeferredInstanceList& list = PendingObjectChanges();
    for (; m_index < list.count; ++m_index)
      if (InstanceBelongsTo(list.items[m_index], m_target)) return list.items[m_index];
    m_mode = kModeActivationChanges;
    // Both deferred lists share m_index; without the reset, the first entries of the next list
    // would be missed.
    m_index = 0;
  }
  if (m_mode == kModeActivationChanges) {
    const DeferredInstanceList& list = ActivationChanges();
    for (; m_index < list.count; ++m_index) {
      CInstance* instance = list.items[m_index];
      // An entry counts here only while it is flagged as being in the deactivated list; other
      // entries are passed over.
      if ((instance->flags & kInstanceInDeactivatedList) && InstanceBelongsTo(instance, m_target))
        return instance;
    }
    // The mode moves on even when deactivated instances are not wanted. Later calls then meet a
    // null cursor and go on returning null.
    m_mode = kModeDeactivated;
    m_index = 0;
    CRoom* room = CurrentRoom();
    if (!m_include_deactivated || !room) {
      m_deactivated_cursor = nullptr;
      return nullptr;
    }
    m_deactivated_cursor = room->deactivated.first;
  }
  // The cursor stops on the match itself, and Advance() moves it on by one.
  for (; m_deactivated_cursor; m_deactivated_cursor = m_deactivated_cursor->room_list_next)
    if (InstanceBelongsTo(m_deactivated_cursor, m_target)) return m_deactivated_cursor;
  return nullptr;
}

// Steps past what Current() returned, by one entry and without testing for a match. Suppose the
// pending list has 3 entries and only the one at index 1 matches: Current() leaves m_index at 1,
// Advance() makes it 2, and the next Current() tests index 2, finds the list used up and starts on
// the activation changes at 0.
void InstanceIterator::Advance() {
  switch (m_mode) {
    case kModeSingle:
      m_single = nullptr;
      return;
    case kModeRoom:
      if (m_room_cursor) m_room_cursor = m_room_cursor->room_list_next;
      return;
    case kModeDeactivated:
      if (m_deactivated_cursor) m_deactivated_cursor = m_deactivated_cursor->room_list_next;
      return;
    case kModeFamily:
      m_list_cursor = m_list_cursor ? m_list_cursor->next : nullptr;
      // A node without an instance ends the family list just as a missing node does, matching the
      // constructor's test.
      if (!m_list_cursor || !m_list_cursor->instance) {
        m_mode = kModePendingChanges;
        m_index = 0;
      }
      return;
    case kModePendingChanges:
      if (m_index < PendingObjectChanges().count) {
        ++m_index;
      } else {
        m_mode = kModeActivationChanges;
        m_index = 0;
      }
      return;
    case kModeActivationChanges:
      if (m_index < ActivationChanges().count) {
        ++m_index;
      } else {
        m_mode = kModeDeactivated;
        m_index = 0;
      }
      return;
    default:
      return;
  }
}

// The room's deactivated list is not searched, yet an instance flagged as deactivated can still be
// found through the activation changes.
script::VVObjectBase* FindFirstInstance(script::VVObjectBase* p_self, script::VVObjectBase* p_other,
                                        int32_t p_target) {
  InstanceIterator iterator(p_target, p_self, p_other, false);
  return iterator.Current();
}

// ---------------------------------------------------------------------------------------------
// The world as the script runtime's instance directory
// ---------------------------------------------------------------------------------------------

namespace {

// Serves walks made of First() and repeated Next() calls, where the caller holds nothing but the
// last instance. For family lists a cursor is kept between calls to save searching; the other
// lists need no stored position.
class WorldDirectory final : public script::IInstanceDirectory {
 public:
  bool HasCurrentRoom() override { return CurrentRoom() != nullptr; }

  script::VVObjectBase* First(script::InstanceList p_list, int32_t p_object) override {
    switch (p_list) {
      case script::InstanceList::Room:
        return CurrentRoom() ? CurrentRoom()->active.first : nullptr;
      case script::InstanceList::Object: {
        CObjectDef* object = FindObjectByIndex(p_object);
        // Starting a family walk moves the one shared cursor, even if another walk is under way;
        // Next() repairs that for the other walk.
        m_cursor = object ? object->family_instances.head : nullptr;
        return m_cursor ? m_cursor->instance : nullptr;
      }
      case script::InstanceList::PendingObjectChange:
        return At(PendingObjectChanges(), 0);
      case script::InstanceList::ActivationChange:
        return At(ActivationChanges(), 0);
    }
    return nullptr;
  }

  script::VVObjectBase* Next(script::InstanceList p_list, int32_t p_object,
                             script::VVObjectBase* p_instance) override {
    CInstance* instance = AsInstance(p_instance);
    if (!instance) return nullptr;
    switch (p_list) {
      case script::InstanceList::Room:
        return instance->room_list_next;
      case script::InstanceList::Object:
        // The family list is walked by one cursor at a time; find the node when it moved on.
        if (!m_cursor || m_cursor->instance != instance) {
          // Searches from the head for the caller's instance, so two interleaved walks each
          // continue from their own place at the cost of a search. If the instance is no longer in
          // this family, the cursor ends up null and so does the result.
          CObjectDef* object = FindObjectByIndex(p_object);
          for (m_cursor = object ? object->family_instances.head : nullptr;
               m_cursor && m_cursor->instance != instance;)
            m_cursor = m_cursor->next;
        }
        m_cursor = m_cursor ? m_cursor->next : nullptr;
        return m_cursor ? m_cursor->instance : nullptr;
      case script::InstanceList::PendingObjectChange:
        return After(PendingObjectChanges(), instance);
      case script::InstanceList::ActivationChange:
        return After(ActivationChanges(), instance);
    }
    return nullptr;
  }

  script::VVObjectBase* FindInstanceById(int32_t p_id) override { return world::FindInstanceById(p_id); }
  bool IsLive(script::VVObjectBase* p_instance) override {
    CInstance* instance = AsInstance(p_instance);
    return instance && instance->IsLive();
  }
  bool IsPresent(script::VVObjectBase* p_instance) override {
    CInstance* instance = AsInstance(p_instance);
    return instance && instance->IsPresent();
  }
  bool BelongsTo(script::VVObjectBase* p_instance, int32_t p_object) override {
    CInstance* instance = AsInstance(p_instance);
    return instance && InstanceBelongsTo(instance, p_object);
  }
  int32_t InstanceId(script::VVObjectBase* p_instance) override {
    CInstance* instance = AsInstance(p_instance);
    return instance ? instance->id : -1;
  }
  int32_t InstanceObjectIndex(script::VVObjectBase* p_instance) override {
    CInstance* instance = AsInstance(p_instance);
    return instance ? instance->object_index : -1;
  }
  bool ObjectExists(int32_t p_object) override { return world::ObjectExists(p_object); }
  const char* ObjectName(int32_t p_object) override {
    CObjectDef* object = FindObjectByIndex(p_object);
    // Null means there is no such object, while an object without a name gives an empty string, so
    // callers can tell the two apart.
    return object ? (object->name ? object->name : "") : nullptr;
  }
  bool IsManaged(script::VVObjectBase* p_instance) override {
    CInstance* instance = AsInstance(p_instance);
    return instance && instance->object && (instance->object->flags & kObjectManaged);
  }
  const char* RoomName(int32_t p_room) override { return RoomGetName(p_room); }
  const char* TimelineName(int32_t p_timeline) override { return TimeLineGetName(p_timeline); }
  const char* EventName(int32_t p_type, int32_t p_subtype) override {
    return EventGetName(p_type, p_subtype);
  }

 private:
  // Only the upper end is checked; p_index must not be negative.
  static script::VVObjectBase* At(const DeferredInstanceList& p_list, int32_t p_index) {
    return p_index < p_list.count ? p_list.items[p_index] : nullptr;
  }
  // Finds the place by searching, so it needs no cursor. In a list of A, B, C, asking after B
  // matches at 1 and returns entry 2, which is C; asking after C reaches index 3, which At() turns
  // into null. An instance that has left the list also gives null, which ends the walk.
  static script::VVObjectBase* After(const DeferredInstanceList& p_list, CInstance* p_instance) {
    for (int32_t i = 0; i < p_list.count; ++i)
      if (p_list.items[i] == p_instance) return At(p_list, i + 1);
    return nullptr;
  }

  // Node of the family walk served last, borrowed from the object's list and null when that walk
  // has ended.
  InstanceList::Node* m_cursor = nullptr;
};

// The room's instances as the sprites' users: their boxes, image indices and draw_self.
class InstanceSpriteUsers final : public sprite::SpriteUsers {
 public:
  // The instances of the room whose mask, or sprite without a mask, is p_sprite need a new box.
  void InvalidateUsers(int32_t p_sprite) override {
    CRoom* room = CurrentRoom();
    if (!room) return;
    // Deactivated instances are marked too; otherwise they could return to the room with a box
    // measured from the old sprite.
    for (const RoomInstanceList* list : {&room->active, &room->deactivated}) {
      for (CInstance* instance = list->first; instance; instance = instance->room_list_next) {
        // A mask hides the sprite: with mask_index 4 and sprite_index 9, only a change to sprite 4
        // matters. With mask_index -1, sprite 9 is the one compared.
        if ((instance->mask_index >= 0 ? instance->mask_index : instance->sprite_index) != p_sprite) continue;
        instance->flags |= kInstanceBBoxDirty;
        instance->InvalidateBBox();
      }
    }
  }
  float ImageIndex(const script::VVObjectBase* p_self) override { return CInstance::GetImageIndex(p_self); }
  bool TakeSelfSprite(script::VVObjectBase* p_self, sprite::SelfSprite* out_sprite) override {
    return CInstance::TakeSelfSprite(p_self, out_sprite);
  }
  int32_t SpriteIndexOf(const script::VVObjectBase* p_self) override {
    // The kind must be checked before the cast, since the static_cast is valid only for an object
    // that really is a CInstance. Null and other kinds give -1.
    return p_self && p_self->m_kind == script::ObjectKind::Instance
               ? static_cast<const CInstance*>(p_self)->sprite_index
               : -1;
  }
  script::VVObjectBase* SetSkeletonOwner(script::VVObjectBase* p_owner) override {
    return world::SetSkeletonOwner(AsInstance(p_owner));
  }
  sprite::CSkeletonInstance* InstanceSkeleton(script::VVObjectBase* p_instance,
                                              const sprite::CSprite& p_sprite,
                                              sprite::SkeletonInstanceHost** out_host) override {
    // A null p_instance stands for the current skeleton owner, the one set through
    // SetSkeletonOwner().
    CInstance* instance = p_instance ? AsInstance(p_instance) : SkeletonOwner();
    // The instance's skeleton is handed out only for the sprite the instance now shows. A request
    // for another sprite gets null, even if the instance has a skeleton.
    if (!instance || sprite::FindSpriteByIndex(instance->sprite_index) != &p_sprite) return nullptr;
    sprite::CSkeletonInstance* own = instance->GetSkeletonInstance();
    // out_host is written only when a skeleton is returned, so a caller must not rely on it after
    // null.
    if (own) *out_host = instance->skeleton_draw.get();
    return own;
  }
  void SkeletonEvent(int32_t p_track, const sprite::skel::EventData& p_data,
                     const sprite::skel::Event& p_event) override {
    RaiseSkeletonEvent(p_track, p_data, p_event);
  }
};

// The game's generator and motion-planning grids, as the data structures see them.
class WorldForData final : public data::DsWorld {
 public:
  int32_t RandomBelow(int32_t p_n) override { return RandomInt(p_n); }
  void GridToMotionGrid(const script::RValue& p_source, const script::RValue& p_mp_grid,
                        script::RValue* p_function, script::VVObjectBase* p_self,
                        script::VVObjectBase* p_other) override {
    DsGridToMpGrid(p_source, p_mp_grid, p_function, p_self, p_other);
  }
};

}  // namespace

// Each service object is first stored in the world's state, which owns it, and then installed from
// there. The objects therefore have to stay in that state for as long as the services can be used.
void InstallWorldServices() {
  std::unique_ptr<script::IInstanceDirectory>& directory = World::State().directory;
  directory = std::make_unique<WorldDirectory>();
  script::InstanceDirectoryService().Install(*directory);
  std::unique_ptr<sprite::SpriteUsers>& sprite_users = World::State().sprite_users;
  sprite_users = std::make_unique<InstanceSpriteUsers>();
  // The users object is created in either case, but it is installed only if the sprite system is
  // there to use it.
  if (sprite::SpriteSystem::Exists()) sprite::SpriteUsersService().Install(*sprite_users);
  std::unique_ptr<data::DsWorld>& for_data = World::State().for_data;
  for_data = std::make_unique<WorldForData>();
  data::DsWorldService().Install(*for_data);
  // This one is a static object, so the world's state does not own it.
  input::EventWorldService().Install(InstanceInputEvents());
  // Objects and rooms by index and by name; an instance handle is live when it is "no one" or an
  // id already given out.
  script::RegisterAssetKind(
      script::AssetKind::Object,
      [](int32_t p_index) -> const char* {
        // The registered functions capture nothing and can be called when there is no world, so
        // they ask for it first. Without one, an index gives a null name and a name gives -1; the
        // three kinds registered below follow the same pattern.
        return World::Exists() && ObjectExists(p_index) ? ObjectGetName(p_index) : nullptr;
      },
      [](const char* p_name) { return World::Exists() ? ObjectFindByName(p_name) : -1; });
  script::RegisterAssetKind(
      script::AssetKind::Room,
      [](int32_t p_index) -> const char* {
        return World::Exists() && RoomExists(p_index) ? RoomGetName(p_index) : nullptr;
      },
      [](const char* p_name) { return World::Exists() ? RoomFind(p_name) : -1; });
  script::RegisterAssetKind(
      script::AssetKind::Path,
      [](int32_t p_index) -> const char* {
        return World::Exists() && PathExists(p_index) ? PathGetName(p_index) : nullptr;
      },
      [](const char* p_name) { return World::Exists() ? PathFindByName(p_name) : -1; });
  script::RegisterAssetKind(
      script::AssetKind::Timeline,
      [](int32_t p_index) -> const char* {
        return World::Exists() && TimeLineExists(p_index) ? TimeLineGetName(p_index) : nullptr;
      },
      [](const char* p_name) { return World::Exists() ? TimeLineFind(p_name) : -1; });
  script::SetHandleCheck(script::kRefTagInstance, [](uint32_t, int32_t p_index) {
    // "No one" passes even without a world. For the rest this is only a range test, with both ends
    // included, and it does not look the instance up: the id of an instance destroyed since still
    // passes.
    return p_index == script::kTargetNone ||
           (World::Exists() && p_index >= kFirstInstanceId && p_index <= InstanceIdCounter());
  });
}

}  // namespace world
