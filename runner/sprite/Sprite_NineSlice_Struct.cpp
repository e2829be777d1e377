// The nine-slice struct: its accessor properties and the built-ins that read, link and make it
// (sprite_get_nineslice, sprite_set_nineslice, sprite_nineslice_create).
#include "runner/sprite/Sprite_NineSlice_Struct.h"

#include <cstdint>

#include "runner/platform/Platform.h"
#include "runner/script/Script.h"
#include "runner/sprite/Sprite_NineSlice.h"

namespace sprite {

namespace {

using script::RValue;
using script::VVObjectBase;

// Lets scripts reach a sprite's nine-slice settings through a struct whose named members are
// accessor properties. Script reads and writes enter a getter or setter, which finds its struct
// with Target, touches settings and, for borders and tile modes, calls MarkChanged. A sprite gets
// its struct through SetNineSliceData, which counts the link and so decides whether the struct
// sits in the global object container. From then on the sprite takes its settings from the struct,
// and NineSliceChanges hands its change count to the drawing side. Two sprites linked to one
// struct share its settings and its count.
constexpr int32_t kNineSliceTileModeCount = 5;
// Hide is the highest mode, so one unsigned comparison with it rejects negative and too large
// modes together.
constexpr uint32_t kLastTileMode = uint32_t(NineSliceTileMode::Hide);

// Getters get (result, struct, struct, 1, [index]); setters (ignored, struct, struct, 2, [value,
// index]); the index is kArrayWholeValue for an access without one.
CNineSliceData* Target(VVObjectBase* p_self) {
  // The kind stored by the constructor is what makes the static_cast valid; a null or an object of
  // another kind gives null, and the accessors then do nothing.
  return p_self && p_self->m_kind == kNineSliceObjectKind ? static_cast<CNineSliceData*>(p_self) : nullptr;
}
// p_at differs by caller: getters receive the index as argument 0, setters as argument 1 because
// the value comes first.
bool HasIndex(const RValue* p_args, int32_t p_at) {
  return p_args[p_at].v64 != script::kArrayWholeValue;
}

// Every setter that alters the grid must end here. The count goes up even when the stored value is
// the same as before, so a repeated assignment also counts as a change.
void MarkChanged(CNineSliceData& r_data) {
  r_data.dirty = true;
  ++r_data.changes;
}

// The struct of a plain member's access: null (after the error for an indexed access) when
// there is nothing to do.
CNineSliceData* PlainAccess(VVObjectBase* p_self, const RValue* p_args, int32_t p_index_at) {
  CNineSliceData* data = Target(p_self);
  if (!data || !HasIndex(p_args, p_index_at)) return data;
  // Borders and the enabled flag are single values, so an index on them is a script error, and the
  // caller leaves both result and settings as they were.
  script::ReportRuntimeError("trying to index a property which is not an array");
  return nullptr;
}

// The borders share one getter and setter, told apart by the member they point at.
template <int32_t NineSliceSettings::*Border>
void GetBorder(RValue& r_result, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  // Without a struct r_result is not written, so it keeps whatever the caller put there.
  if (CNineSliceData* data = PlainAccess(p_self, p_args, 0))
    script::RValueSetReal(&r_result, data->settings.*Border);
}
template <int32_t NineSliceSettings::*Border>
void SetBorder(RValue&, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  CNineSliceData* data = PlainAccess(p_self, p_args, 1);
  if (!data) return;
  data->settings.*Border = script::RValueToInt32(p_args[0]);
  MarkChanged(*data);
}

void GetEnabled(RValue& r_result, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  if (CNineSliceData* data = PlainAccess(p_self, p_args, 0))
    script::RValueSetReal(&r_result, data->settings.enabled ? 1 : 0);
}
// The enabled flag does not change the grid: the cache stays.
void SetEnabled(RValue&, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  if (CNineSliceData* data = PlainAccess(p_self, p_args, 1))
    data->settings.enabled = script::RValueToBool(p_args[0]);
}

// Index i compared unsigned: 0..4 name a mode, anything else is out of range.
bool TileModeIndex(const RValue& p_index, size_t* out_index) {
  const uint64_t index = uint64_t(p_index.v64);
  // The cast turns a negative index into a huge number, so one test covers both ends. Index 4
  // passes, while 5 fails and is reported against an array of 5 elements.
  if (index < uint64_t(kNineSliceTileModeCount)) {
    *out_index = size_t(index);
    return true;
  }
  script::ReportRuntimeError("trying to access index %d from an array with %d elements", int32_t(p_index.v64),
                             kNineSliceTileModeCount);
  return false;
}

void GetTileMode(RValue& r_result, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  CNineSliceData* data = Target(p_self);
  if (!data) return;
  size_t at = 0;
  // An indexed read gives one mode as a number; a read without an index goes on to build an array.
  if (HasIndex(p_args, 0)) {
    if (TileModeIndex(p_args[0], &at))
      script::RValueSetReal(&r_result, int32_t(data->settings.tile_modes[at]));
    return;
  }
  // The old result is released before the array takes its place. The array is filled with copies
  // of the modes, so a script that changes an element of it does not change the struct; it has to
  // assign the array back.
  script::RValueFree(&r_result);
  script::RValueInitNewArray(&r_result, kNineSliceTileModeCount);
  for (int32_t i = 0; i < kNineSliceTileModeCount; ++i)
    script::RValueSetReal(script::ArrayElementAt(&r_result, i),
                          int32_t(data->settings.tile_modes[size_t(i)]));
}

// A whole array sets all five modes; a mode above 4 (compared unsigned) becomes stretch.
void SetTileModes(CNineSliceData& r_data, const RValue& p_value) {
  // A value that is not an array is ignored without a message, and the modes stay.
  if (!script::IsKind(p_value, script::ValueKind::Array) || !p_value.pArray) return;
  const script::ArrayRecord& array = *p_value.pArray;
  // Only a length above zero with no elements is reported as invalid; an empty array goes on to
  // the size test and is reported as too small.
  if (array.m_length > 0 && !array.m_elements) {
    script::ReportRuntimeError("Invalid array passed to tilemode property");
    return;
  }
  // The length is tested before any mode is written, so a short array changes nothing. Elements
  // after the fifth are ignored.
  if (array.m_length < kNineSliceTileModeCount) {
    script::ReportRuntimeError("Array passed to tilemode property is too small - should have %d elements",
                               kNineSliceTileModeCount);
    return;
  }
  for (int32_t i = 0; i < kNineSliceTileModeCount; ++i) {
    int32_t mode = script::RValueToInt32(array.m_elements[i]);
    // A bad mode does not stop the loop. With {1, -1, 2, 9, 0} the -1 becomes 4294967295 when
    // unsigned, so it and the 9 are stored as 0, and the other three are kept.
    if (uint32_t(mode) > kLastTileMode) {
      platform::DebugConsole().Output(
          "Invalid mode (%d) passed to tilemode property in nineslice, defaulting to stretch mode\n", mode);
      mode = 0;
    }
    r_data.settings.tile_modes[size_t(i)] = NineSliceTileMode(mode);
    // Runs once per element, so assigning a whole array raises the change count by five.
    MarkChanged(r_data);
  }
}

void SetTileMode(RValue&, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  CNineSliceData* data = Target(p_self);
  if (!data) return;
  size_t at = 0;
  if (!HasIndex(p_args, 1)) {
    SetTileModes(*data, p_args[0]);
    return;
  }
  if (!TileModeIndex(p_args[1], &at)) return;
  // One element is stored as given, without the range check of the whole array.
  data->settings.tile_modes[at] = NineSliceTileMode(script::RValueToInt32(p_args[0]));
  MarkChanged(*data);
}

struct Property {
  const char* name;
  script::BuiltinRoutine getter;
  script::BuiltinRoutine setter;
};
// The constructor walks this table to create the members, so a new property needs only a row here
// with a matching getter and setter.
constexpr Property kProperties[] = {
    {"left", GetBorder<&NineSliceSettings::left>, SetBorder<&NineSliceSettings::left>},
    {"top", GetBorder<&NineSliceSettings::top>, SetBorder<&NineSliceSettings::top>},
    {"right", GetBorder<&NineSliceSettings::right>, SetBorder<&NineSliceSettings::right>},
    {"bottom", GetBorder<&NineSliceSettings::bottom>, SetBorder<&NineSliceSettings::bottom>},
    {"enabled", GetEnabled, SetEnabled},
    {"tilemode", GetTileMode, SetTileMode},
};

constexpr uint32_t kNineSliceSpriteTag = script::AssetTag(script::AssetKind::Sprite);

void SetStructResult(RValue& r_result, CNineSliceData* p_data) {
  script::RValueFree(&r_result);
  script::RValueInitObject(&r_result, p_data);
}

// (sprite): the sprite's struct, made from its settings on first request.
void SpriteGetNineSlice(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  // The struct is not looked up for a wrong argument count, and r_result stays unwritten.
  if (p_argc != 1) {
    script::ReportRuntimeError(
        "Invalid number of arguments to sprite_get_nineslice() - should be 1 argument");
    return;
  }
  // No existence check is passed along, so an unknown sprite is caught by the lookup below and
  // answered with -1.
  const int32_t index =
      script::ArgumentToRefIndexChecked(p_args, 0, kNineSliceSpriteTag, nullptr, false, false);
  CSprite* sprite = FindSpriteByIndex(index);
  if (!sprite) {
    platform::DebugConsole().OutputError("Sprite id %d not found\n", index);
    script::RValueSetReal(&r_result, -1);
    return;
  }
  // The new struct starts from a copy of the sprite's settings, and later calls return that same
  // struct. Its change count starts at 0, which is also what NineSliceChanges gives for an
  // unlinked sprite, so this link alone does not look like a change.
  if (!sprite->NineSliceData()) sprite->SetNineSliceData(new CNineSliceData(sprite->nine_slice));
  SetStructResult(r_result, sprite->NineSliceData());
}

// (sprite, struct or -1): links the struct, or unlinks with -1.
void SpriteSetNineSlice(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  // Set once for all paths: a successful link leaves -1 as the result too.
  script::RValueSetReal(&r_result, -1);
  if (p_argc != 2) {
    script::ReportRuntimeError(
        "Invalid number of arguments passed to sprite_set_nineslice() - should be 2 arguments");
    return;
  }
  const int32_t index =
      script::ArgumentToRefIndexChecked(p_args, 0, kNineSliceSpriteTag, nullptr, false, false);
  CSprite* sprite = FindSpriteByIndex(index);
  if (!sprite) {
    platform::DebugConsole().OutputError("Sprite id %d not found\n", index);
    return;
  }
  // The struct is tried first; only then may a number equal to -1 mean unlinking. The kind tests
  // come before the conversion, so other kinds of value go to the message below and leave the link
  // as it is.
  if (CNineSliceData* data = NineSliceOfValue(p_args[1])) {
    sprite->SetNineSliceData(data);
  } else if (!script::IsKind(p_args[1], script::ValueKind::Object) && script::IsNumberKind(p_args[1]) &&
             script::RValueToInt32(p_args[1]) == -1) {
    // Unlinked, the sprite keeps drawing with the settings it had.
    if (sprite->NineSliceData()) sprite->nine_slice = sprite->NineSlice();
    // Must follow the copy above, because after this call the sprite no longer reaches the
    // struct's settings.
    sprite->SetNineSliceData(nullptr);
  } else {
    platform::DebugConsole().Output(
        "Invalid second argument passed to sprite_set_nineslice() - should be a nineslice object\n");
    return;
  }
  // The change count alone cannot show a swap: a struct with 3 changes may replace another with 3.
  // The grid is therefore marked for rebuilding after both linking and unlinking.
  InvalidateNineSliceCache(sprite->index);
  Users().InvalidateUsers(sprite->index);
}

void SpriteNineSliceCreate(RValue& r_result, VVObjectBase*, VVObjectBase*, int, RValue*) {
  // The new struct has no links yet, so it is not in the global object container until a sprite
  // links it.
  SetStructResult(r_result, new CNineSliceData());
}

}  // namespace

void RegisterNineSliceBuiltins() {
  // The counts given here agree with the p_argc tests inside the routines.
  script::RegisterBuiltinFunction("sprite_get_nineslice", SpriteGetNineSlice, 1);
  script::RegisterBuiltinFunction("sprite_set_nineslice", SpriteSetNineSlice, 2);
  script::RegisterBuiltinFunction("sprite_nineslice_create", SpriteNineSliceCreate, 0);
}

CNineSliceData::CNineSliceData(const NineSliceSettings& p_settings) : settings(p_settings) {
  m_kind = kNineSliceObjectKind;
  RegisterObject();
  // The struct is wrapped in a value because InitStructObject takes one.
  RValue self;
  script::RValueInitObject(&self, this);
  script::InitStructObject(&self);
  SetClassName("NineSlice");
  for (const Property& property : kProperties) {
    RValue value;
    // Each struct gets its own property objects, while the routines behind them are shared and
    // find their struct through p_self.
    script::RValueInitObject(&value, script::CreatePropertyObject(nullptr, property.getter, property.setter));
    SetMemberRValue(property.name, &value);
  }
}

void CNineSliceData::Free(bool p_keep_map) {
  // Unlike ThreadFree, this runs PreFree first and passes no free list. Nothing may touch the
  // object after the delete.
  PreFree();
  FreeContents(p_keep_map, nullptr);
  delete this;
}

void CNineSliceData::ThreadFree(bool p_keep_map, script::GCFreeList* p_list) {
  FreeContents(p_keep_map, p_list);
  delete this;
}

void CNineSliceData::AddLink() {
  // Only the step from 0 to 1 adds the struct to the container, so three sprites sharing it still
  // make one entry.
  if (links++ == 0) script::AddToObjectContainer(this);
}

void CNineSliceData::RemoveLink() {
  // The entry goes with the step from 1 to 0; a call at 0 changes nothing, so the count cannot
  // become negative.
  if (links > 0 && --links == 0) script::RemoveFromObjectContainer(this);
}

const NineSliceSettings& CSprite::LinkedNineSlice() const {
  // The pointer is followed without a test, so a struct must be linked when this is called.
  return m_nine_slice_data->settings;
}

uint32_t CSprite::NineSliceChanges() const {
  return m_nine_slice_data ? m_nine_slice_data->changes : 0;
}

// A struct linked in an earlier run went with that run's objects: it is only forgotten.
void CSprite::SetNineSliceData(CNineSliceData* p_data) {
  // Linking the same struct again stops here; otherwise RemoveLink could take the last link and
  // drop the struct from the container for a moment.
  if (p_data == m_nine_slice_data) return;
  if (m_nine_slice_data && m_nine_slice_container == script::GlobalObjectContainer())
    m_nine_slice_data->RemoveLink();
  m_nine_slice_data = p_data;
  // The container is remembered with the link, since the comparison above needs to know which run
  // the struct belongs to.
  m_nine_slice_container = script::GlobalObjectContainer();
  if (p_data) p_data->AddLink();
}

CNineSliceData* NineSliceOfValue(const RValue& p_value) {
  return script::IsKind(p_value, script::ValueKind::Object) ? Target(p_value.pObj) : nullptr;
}

}  // namespace sprite
