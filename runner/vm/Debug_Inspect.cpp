// The debugger's inspection replies: the paused state (frame, locals, call stack, globals, data
// structure counts, instances), structs and arrays by address (each checked against the
// collector's table first), data-structure contents, and the edit of one element.
#include <algorithm>

#include "runner/data/Data.h"
#include "runner/data/Ds_Containers.h"
#include "runner/data/Ds_Grid.h"
#include "runner/data/Ds_Sequence.h"
#include "runner/data/Ds_Table.h"
#include "runner/script/Script_Host.h"
#include "runner/vm/Debug_Link.h"
#include "runner/vm/Vm_Prepare.h"
#include "runner/vm/Vm_State.h"

namespace vm {

namespace {

using script::RValue;
using script::VVObjectBase;

// Written where a count would stand, so that a call stack nobody asked for, or a data structure
// that was not found, differs from an empty one.
constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr uint64_t kNoFrame = 0xFFFFFFFFFFFFFFFFull;
// Globals below this slot are left out, and the numbered ones are sent relative to it: slot 100007
// goes out as 7.
constexpr int32_t kFirstNameSlot = 100000;
constexpr int32_t kPageEntries = 50;
// A 20 by 20 grid still goes out whole; one of 21 by 20 (420 cells) has to be asked for column by
// column.
constexpr int32_t kMaxWholeGridCells = 400;
constexpr int32_t kMaxCallRecords = 100;
// WriteStructs refuses objects whose kind number is above this, before their prototype chain is
// walked.
constexpr int32_t kLastPrototypeKind = 29;

// Bits of the request word that choose the optional parts of the paused-state reply. While the
// game runs, only the globals and instances bits are looked at.
enum PausedFlags : int32_t {
  kWithInstances = 1 << 0,
  kWithGraphicsState = 1 << 1,
  kWithTextures = 1 << 2,
  kWithGlobals = 1 << 3,
  kWithLocals = 1 << 4,
  kWithSelfRecord = 1 << 5,
  kWithCallStack = 1 << 6,
};

// The container numbers used in requests. kNoKind follows the last real one and matches no case,
// which SetDsValue uses to turn a store off.
enum DsKindNumber : uint32_t {
  kList = 0,
  kMap = 1,
  kStack = 2,
  kQueue = 3,
  kPriority = 4,
  kGrid = 5,
  kNoKind
};

// The live object at p_address: one that holds a slot of the collector's table, else null. The
// address is compared, never followed, until it is found there.
VVObjectBase* LiveObjectAt(uint64_t p_address) {
  if (p_address == 0) return nullptr;
  const int32_t capacity = script::GCObjectTableCapacity();
  // Each address costs a pass over the table, up to its whole capacity when nothing matches.
  for (int32_t slot = 0; slot < capacity; ++slot) {
    VVObjectBase* object = script::GCObjectAt(slot);
    if (object && uint64_t(uintptr_t(object)) == p_address) return object;
  }
  return nullptr;
}

// The array whose record is at p_address, found through the live array holders.
script::ArrayRecord* LiveArrayAt(uint64_t p_address) {
  if (p_address == 0) return nullptr;
  const int32_t capacity = script::GCObjectTableCapacity();
  for (int32_t slot = 0; slot < capacity; ++slot) {
    VVObjectBase* object = script::GCObjectAt(slot);
    // The kind is tested before the downcast, because m_array may only be read from an array
    // holder.
    if (!object || object->m_kind != script::ObjectKind::ArrayHolder) continue;
    script::ArrayRecord* array = static_cast<script::GCArrayThing*>(object)->m_array;
    if (array && uint64_t(uintptr_t(array)) == p_address) return array;
  }
  return nullptr;
}

// Variables in slots below this mark are sent by number alone; from the mark on, the name goes
// with them. The link is dereferenced without a test, so it must exist.
uint32_t NamesSentMark() {
  return Link()->names_sent_mark;
}

// A count of 0 covers three cases alike: not asked for, no locals object, and no variable map.
// Locals go out by slot number without a name, and unset cells are written and counted too.
void WriteLocals(ReplyWriter& r_reply, VVObjectBase* p_locals, bool p_asked) {
  if (!p_asked || !p_locals || !p_locals->Variables()) {
    r_reply.U32(0);
    return;
  }
  // The count is known only after the walk, so its word is reserved here and patched at the end.
  const size_t count_at = r_reply.Placeholder();
  uint32_t count = 0;
  p_locals->Variables()->ForEach([&](int32_t p_slot, RValue* p_cell) {
    ++count;
    r_reply.S32(p_slot);
    WriteValue(r_reply, *p_cell);
  });
  r_reply.Patch(count_at, count);
}

void WriteArguments(ReplyWriter& r_reply, const RValue* p_arguments, int32_t p_count) {
  // A negative count is sent as 0, and the loop below then does not run, so count and values
  // agree.
  r_reply.U32(uint32_t(std::max(p_count, 0)));
  for (int32_t i = 0; i < p_count; ++i) WriteValue(r_reply, p_arguments[i]);
}

// Live parent frames and the call records inside a frame both go through here, which keeps their
// entries in one layout. Code without bytecode gives address 0.
void WriteFrameEntry(ReplyWriter& r_reply, const CCode* p_code, int32_t p_pc, VVObjectBase* p_self,
                     VVObjectBase* p_other, const RValue* p_arguments, int32_t p_argc,
                     VVObjectBase* p_locals) {
  r_reply.U64(p_code && p_code->m_bytecode ? uint64_t(uintptr_t(p_code->m_bytecode->m_code)) : 0);
  r_reply.U32(uint32_t(p_pc));
  WriteInstanceOrValue(r_reply, p_self);
  WriteInstanceOrValue(r_reply, p_other);
  WriteArguments(r_reply, p_arguments, p_argc);
  WriteLocals(r_reply, p_locals, true);
}

// The records of a frame's call levels, newest first: each gives its caller's place.
uint32_t WriteCallRecords(ReplyWriter& r_reply, const VMFrame& p_frame) {
  uint32_t written = 0;
  const uint8_t* at = p_frame.call_record;
  // The walk ends at a null record, after call_depth levels, or after 100 entries, whichever comes
  // first, so a damaged chain cannot make it run on.
  for (int32_t level = 0; at && level < kMaxCallRecords && level < p_frame.call_depth; ++level) {
    const VMCallRecord record = Peek<VMCallRecord>(at);
    const uint8_t* caller_at = CallerRecordAt(at, record);
    // A wrong marker or a missing caller ends the walk before the caller's record is read, and the
    // entries written so far stay in the reply.
    if (record.marker != kCallRecordMarker || !caller_at) break;
    const VMCallRecord caller = Peek<VMCallRecord>(caller_at);
    // The place comes from the newer record, which holds where to return to, while the code, self,
    // other, arguments and locals come from the caller's own record.
    WriteFrameEntry(r_reply, caller.code, ReturnOffset(record), caller.self, caller.other,
                    ArgumentsAbove(caller_at), caller.argument_count, caller.locals);
    ++written;
    at = caller_at;
  }
  return written;
}

// Writes the arguments of the running level first, outside the count, because WritePausedState has
// already sent that level's place, self, other and locals. The counted entries are its callers.
// The frame may be null only when the stack is not asked for.
void WriteCallStack(ReplyWriter& r_reply, const VMFrame* p_frame, bool p_asked) {
  if (!p_asked) {
    r_reply.U32(kNone);
    return;
  }
  WriteArguments(r_reply, p_frame->Arguments(), p_frame->Level().argument_count);
  const size_t count_at = r_reply.Placeholder();
  uint32_t count = WriteCallRecords(r_reply, *p_frame);
  for (const VMFrame* frame = p_frame->parent; frame; frame = frame->parent) {
    WriteFrameEntry(r_reply, frame->Level().code, frame->current_offset, frame->Level().self,
                    frame->Level().other, frame->Arguments(), frame->Level().argument_count,
                    frame->Level().locals);
    // A parent frame adds its running level and its call records. With 2 records in the current
    // frame and one parent holding 1, the count is 2 + 1 + 1 = 4.
    count += 1 + WriteCallRecords(r_reply, *frame);
  }
  r_reply.Patch(count_at, count);
}

void WriteGlobals(ReplyWriter& r_reply, bool p_asked) {
  // Reserved before the early return below, so the reply has a count word here even when the
  // globals are not wanted.
  const size_t count_at = r_reply.Placeholder();
  VVObjectBase* global = script::GCGlobalStruct();
  script::VariableMap* map = global ? global->Variables() : nullptr;
  if (!p_asked || !map) return;
  uint32_t count = 0;
  const uint32_t mark = NamesSentMark();
  map->ForEach([&](int32_t p_slot, RValue* p_cell) {
    if (script::IsUnset(*p_cell) || p_slot < kFirstNameSlot) return;
    // Script references and object containers are passed over before the count is raised, so the
    // patched count matches the entries that follow.
    if (script::IsKind(*p_cell, script::ValueKind::Object) && p_cell->pObj &&
        (p_cell->pObj->m_kind == script::ObjectKind::ScriptRef ||
         p_cell->pObj->m_kind == script::ObjectKind::ObjectContainer))
      return;
    ++count;
    // With a mark of 100010, slot 100004 is sent as 4, while slot 100012 is sent as -1 followed by
    // its name.
    if (uint32_t(p_slot) < mark) {
      r_reply.S32(p_slot - kFirstNameSlot);
    } else {
      r_reply.S32(-1);
      r_reply.String(script::VariableNameFromSlot(p_slot));
    }
    WriteValue(r_reply, *p_cell);
  });
  r_reply.Patch(count_at, count);
}

void WriteDsCounts(ReplyWriter& r_reply) {
  // The order here is part of the reply and differs from DsKindNumber: stacks come before maps,
  // although map is 1 and stack is 2.
  const data::DsState& tables = data::Ds();
  for (int32_t length : {tables.lists.length, tables.stacks.length, tables.maps.length, tables.queues.length,
                         tables.priorities.length, tables.grids.length})
    r_reply.U32(uint32_t(length));
}

void WriteInstanceList(ReplyWriter& r_reply, bool p_asked) {
  const size_t count_at = r_reply.Placeholder();
  if (!p_asked) return;
  script::IInstanceDirectory& directory = script::InstanceDirectory();
  uint32_t count = 0;
  for (VVObjectBase* instance = directory.First(script::InstanceList::Room, -1); instance;
       instance = directory.Next(script::InstanceList::Room, -1, instance)) {
    // Instances that are no longer live can still be met in the list; they are neither written nor
    // counted.
    if (!directory.IsLive(instance)) continue;
    ++count;
    r_reply.U32(uint32_t(directory.InstanceId(instance)));
    r_reply.U32(uint32_t(directory.InstanceObjectIndex(instance)));
  }
  r_reply.Patch(count_at, count);
}

// --- The instance record ---------------------------------------------------------------------------

enum class Field : uint8_t { U32, S32, F32, Value };
// One entry of the instance record: the name its getter is looked up by, and the form its value
// takes in the reply. The order of the table is the order in the reply, so inserting or moving a
// row shifts all the fields after it.
struct RecordField {
  const char* name;
  Field type;
  int32_t count = 1;  // alarm: one word for each of its entries
};

// The built-in variables of the record, in its order; the id and the object index come first.
constexpr RecordField kRecordFields[] = {
    {"x", Field::F32},
    {"y", Field::F32},
    {"direction", Field::F32},
    {"friction", Field::F32},
    {"gravity", Field::F32},
    {"gravity_direction", Field::F32},
    {"hspeed", Field::F32},
    {"vspeed", Field::F32},
    {"speed", Field::F32},
    {"xprevious", Field::F32},
    {"yprevious", Field::F32},
    {"sprite_index", Field::U32},
    {"image_alpha", Field::F32},
    {"image_angle", Field::F32},
    {"image_blend", Field::U32},
    {"image_index", Field::F32},
    {"image_number", Field::U32},
    {"image_speed", Field::F32},
    {"image_xscale", Field::F32},
    {"image_yscale", Field::F32},
    {"alarm", Field::U32, 12},
    {"path_index", Field::U32},
    {"path_position", Field::F32},
    {"path_positionprevious", Field::F32},
    {"path_endaction", Field::U32},
    {"path_scale", Field::F32},
    {"path_speed", Field::F32},
    {"path_orientation", Field::F32},
    {"xstart", Field::F32},
    {"ystart", Field::F32},
    {"persistent", Field::U32},
    {"depth", Field::F32},
    {"visible", Field::U32},
    {"mask_index", Field::S32},
    {"solid", Field::U32},
    {"bbox_top", Field::F32},
    {"bbox_bottom", Field::F32},
    {"bbox_left", Field::F32},
    {"bbox_right", Field::F32},
    {"sprite_width", Field::F32},
    {"sprite_height", Field::F32},
    {"sprite_xoffset", Field::F32},
    {"sprite_yoffset", Field::F32},
    {"phy_active", Field::U32},
    {"phy_fixed_rotation", Field::U32},
    {"phy_angular_velocity", Field::F32},
    {"phy_linear_velocity_x", Field::F32},
    {"phy_linear_velocity_y", Field::F32},
    {"phy_speed_x", Field::F32},
    {"phy_speed_y", Field::F32},
    {"phy_position_x", Field::F32},
    {"phy_position_y", Field::F32},
    {"phy_rotation", Field::F32},
    {"phy_bullet", Field::U32},
    {"phy_com_x", Field::F32},
    {"phy_com_y", Field::F32},
    {"phy_dynamic", Field::U32},
    {"phy_kinematic", Field::U32},
    {"phy_inertia", Field::F32},
    {"phy_mass", Field::F32},
    {"phy_sleeping", Field::U32},
    {"timeline_index", Field::U32},
    {"timeline_running", Field::U32},
    {"timeline_speed", Field::F32},
    {"timeline_position", Field::F32},
    {"timeline_loop", Field::U32},
    {"layer", Field::Value},
    {"sequence_instance", Field::Value},
};

// A number a getter gave (an asset's reference, such as a sprite's, by its index); 0 for a getter
// that gave none (an instance without a physics body).
double NumberOf(const RValue& p_value) {
  switch (script::KindOf(p_value)) {
    case script::ValueKind::Ref:
      return script::RefIndex(p_value);
    case script::ValueKind::Real:
    case script::ValueKind::Bool:
      // Real and Bool share this case because both keep their number in val.
      return p_value.val;
    case script::ValueKind::Int32:
      return p_value.v32;
    case script::ValueKind::Int64:
      // Whole numbers beyond 2^53 in size may be rounded here, since a double cannot hold them
      // all.
      return double(p_value.v64);
    default:
      return 0;
  }
}

// Writes p_field.count items whatever the getter does. An unknown name or a refused read leaves
// the value unset, which the number types send as 0, so the fields after it keep their places.
void WriteField(ReplyWriter& r_reply, VVObjectBase* p_instance, const RecordField& p_field) {
  const int32_t slot = script::FindBuiltinVariable(p_field.name);
  for (int32_t i = 0; i < p_field.count; ++i) {
    RValue value{};
    script::RValueInitUnset(&value);
    // The index counts up only for a field with several entries: alarm is read at 0 to 11, and
    // every other field at 0.
    if (slot >= 0 && !script::GetBuiltinVariable(p_instance, slot, p_field.count > 1 ? i : 0, &value))
      script::RValueInitUnset(&value);
    const double number = NumberOf(value);
    switch (p_field.type) {
      case Field::U32:
        // The step through int64_t keeps negative numbers defined: -1 becomes 0xFFFFFFFF, whereas
        // converting a negative double straight to an unsigned type is undefined.
        r_reply.U32(uint32_t(int64_t(number)));
        break;
      case Field::S32:
        r_reply.S32(int32_t(int64_t(number)));
        break;
      case Field::F32:
        r_reply.F32(float(number));
        break;
      case Field::Value:
        WriteValue(r_reply, value);
        break;
    }
    // Released on each pass, because the getter may have filled in a value that holds a reference.
    script::RValueFree(&value);
  }
}

void WriteInstanceVariables(ReplyWriter& r_reply, VVObjectBase* p_instance) {
  const size_t count_at = r_reply.Placeholder();
  uint32_t count = 0;
  const uint32_t mark = NamesSentMark();
  // Shared by the slot array and the variable map below, so both follow the same rules and add to
  // one count.
  auto write = [&](int32_t p_slot, const RValue& p_value) {
    if (script::IsUnset(p_value)) return;
    ++count;
    // Unlike WriteGlobals, the slot goes out unchanged: below the mark, slot 100004 is sent as
    // 100004, not as 4.
    if (uint32_t(p_slot) < mark) {
      r_reply.S32(p_slot);
    } else {
      r_reply.S32(-1);
      r_reply.String(script::VariableNameFromSlot(p_slot));
    }
    WriteValue(r_reply, p_value);
  };
  // The slot array holds a value for each slot up to its capacity, used or not; the unset ones are
  // dropped by the lambda.
  const uint32_t slots = p_instance->SlotCapacity();
  for (uint32_t slot = 0; slot < slots; ++slot) write(int32_t(slot), p_instance->m_slots[slot]);
  if (script::VariableMap* map = p_instance->Variables())
    map->ForEach([&](int32_t p_slot, RValue* p_cell) { write(p_slot, *p_cell); });
  r_reply.Patch(count_at, count);
}

// The instance's built-in fields through their getters (errors they raise are only noted), then
// its own variables.
void WriteInstanceRecord(ReplyWriter& r_reply, VVObjectBase* p_instance) {
  script::IInstanceDirectory& directory = script::InstanceDirectory();
  // Stays in force until the function returns, and so covers all the getter calls below.
  const script::SuppressErrorsScope quiet;
  r_reply.U32(uint32_t(directory.InstanceId(p_instance)));
  r_reply.U32(uint32_t(directory.InstanceObjectIndex(p_instance)));
  for (const RecordField& field : kRecordFields) WriteField(r_reply, p_instance, field);
  WriteInstanceVariables(r_reply, p_instance);
}

bool IsInstance(const VVObjectBase* p_object) {
  return p_object && p_object->m_kind == script::ObjectKind::Instance;
}

// The page rule: the entries to send of p_total from p_start (moved to 0 when negative).
int32_t PageCount(int32_t p_total, int32_t* io_start) {
  // A negative start asks for everything and is met only when it fits one page: 30 entries give
  // 30, but 120 give 0. Of 120 entries, start 100 gives 20 and start 130 gives 0.
  if (*io_start < 0) {
    *io_start = 0;
    return p_total <= kPageEntries ? p_total : 0;
  }
  return std::clamp(p_total - *io_start, 0, kPageEntries);
}

void WriteMember(ReplyWriter& r_reply, int32_t p_slot, const RValue& p_value) {
  r_reply.String(script::VariableNameFromSlot(p_slot));
  WriteValue(r_reply, p_value);
}

void WriteList(ReplyWriter& r_reply, data::CDS_List* p_list, int32_t p_start) {
  const int32_t total = p_list->GetSize();
  // PageCount may move p_start to 0, so it has to run before the start is used as an index. The
  // total is sent beside the count, which shows when entries were left out.
  const int32_t count = PageCount(total, &p_start);
  r_reply.U32(uint32_t(total));
  r_reply.U32(uint32_t(count));
  for (int32_t i = 0; i < count; ++i) WriteValue(r_reply, p_list->Elements()[p_start + i]);
}

void WriteMap(ReplyWriter& r_reply, data::CDS_Map* p_map, int32_t p_start) {
  // Held for the whole walk, so that the size, the page and the entries belong to the same state
  // of the map.
  platform::MutexLock lock(data::DsMutex());
  const int32_t total = p_map->GetSize();
  const int32_t count = PageCount(total, &p_start);
  r_reply.U32(uint32_t(total));
  r_reply.U32(uint32_t(count));
  int32_t place = 0;
  p_map->ForEach([&](const data::DsMapEntry& p_entry) {
    // Entries are reached only by walking, so a page is cut out by counting places; the walk still
    // visits the entries after the page.
    if (place >= p_start && place < p_start + count) {
      WriteValue(r_reply, p_entry.key);
      WriteValue(r_reply, p_entry.value);
    }
    ++place;
  });
}

void WriteStack(ReplyWriter& r_reply, data::CDS_Stack* p_stack, int32_t p_start) {
  const int32_t total = p_stack->GetSize();
  const int32_t count = PageCount(total, &p_start);
  r_reply.U32(uint32_t(total));
  r_reply.U32(uint32_t(count));
  // Entries go out from the highest slot down: with 5 in the stack and start 0, slots 4, 3, 2, 1
  // and 0 are sent in that order.
  for (int32_t i = 0; i < count; ++i) WriteValue(r_reply, p_stack->Slots()[total - 1 - p_start - i]);
}

void WriteQueue(ReplyWriter& r_reply, data::CDS_Queue* p_queue, int32_t p_start) {
  const int32_t total = p_queue->GetSize();
  const int32_t count = PageCount(total, &p_start);
  r_reply.U32(uint32_t(total));
  r_reply.U32(uint32_t(count));
  // Places are counted from the queue's head, which need not be at slot 0: with the head at 3,
  // start 2 begins at slot 5.
  for (int32_t i = 0; i < count; ++i)
    WriteValue(r_reply, p_queue->Slots()[p_queue->HeadIndex() + p_start + i]);
}

void WritePriority(ReplyWriter& r_reply, data::CDS_Priority* p_priority, int32_t p_start) {
  const int32_t total = p_priority->GetSize();
  const int32_t count = PageCount(total, &p_start);
  r_reply.U32(uint32_t(total));
  r_reply.U32(uint32_t(count));
  for (int32_t i = 0; i < count; ++i) {
    WriteValue(r_reply, p_priority->Values()[p_start + i]);
    // The priority goes out as a plain double, not as a tagged value, and one that is not a number
    // becomes 0.
    r_reply.F64(NumberOf(p_priority->Priorities()[p_start + i]));
  }
}

void WriteGrid(ReplyWriter& r_reply, data::CDS_Grid* p_grid, int32_t p_start) {
  const int32_t width = p_grid->Width();
  const int32_t height = p_grid->Height();
  int32_t first = 0;
  int32_t columns = 0;
  // For a grid the start is a column, not an entry. On a 30 by 30 grid, start 5 sends the 30 cells
  // of column 5, start 30 sends none, and a negative start sends none either, because 900 cells
  // are over the limit.
  if (p_start >= 0) {
    first = p_start;
    columns = p_start < width ? 1 : 0;
  } else if (int64_t(width) * height <= kMaxWholeGridCells) {
    columns = width;
  }
  r_reply.U32(uint32_t(width));
  r_reply.U32(uint32_t(height));
  r_reply.U32(uint32_t(columns));
  for (int32_t x = first; x < first + columns; ++x)
    for (int32_t y = 0; y < height; ++y) WriteValue(r_reply, *p_grid->Cell(x, y));
}

}  // namespace

// Writes the members of an object and then those of its prototypes, stopping before the root
// object prototype. Names are not compared, so a member that hides an inherited one appears twice,
// the object's own first.
void WriteMembers(ReplyWriter& r_reply, VVObjectBase* p_object) {
  const size_t count_at = r_reply.Placeholder();
  uint32_t count = 0;
  VVObjectBase* root = script::ObjectPrototype();
  for (VVObjectBase* object = p_object; object && object != root; object = object->m_prototype) {
    const char* class_name = object->ClassName();
    // This skips the members of a method object but not the chain: continue still moves on to its
    // prototype. The missing-map case below works the same way.
    if (class_name && std::string_view(class_name) == "[[Method]]") continue;
    const uint32_t slots = object->SlotCapacity();
    for (uint32_t slot = 0; slot < slots; ++slot) {
      if (script::IsUnset(object->m_slots[slot])) continue;
      WriteMember(r_reply, int32_t(slot), object->m_slots[slot]);
      ++count;
    }
    script::VariableMap* map = object->Variables();
    if (!map) continue;
    map->ForEach([&](int32_t p_slot, RValue* p_cell) {
      if (script::IsUnset(*p_cell)) return;
      WriteMember(r_reply, p_slot, *p_cell);
      ++count;
    });
  }
  r_reply.Patch(count_at, count);
}

// Writes one of two layouts, told apart by the first word: the full state while paused, or just
// the globals, container counts and instances while the game runs. A request too short for its
// flags gets no reply text.
void WritePausedState(platform::ByteReader& r_request, ReplyWriter& r_reply) {
  const int32_t flags = r_request.I32();
  if (r_request.Failed()) return;
  script::ErrorState& errors = script::GetErrorState();
  const bool quiet = errors.quiet;
  // Kept quiet while values are read and put back on the last line. A return added in between
  // would have to restore it as well.
  errors.quiet = true;
  DebugLink& link = *Link();
  r_reply.U32(link.paused ? 1 : 0);
  if (link.paused) {
    WriteMemoryFigures(r_reply);
    if (const VMFrame* frame = CurrentFrame()) {
      r_reply.U64(uint64_t(uintptr_t(frame->code_bytes)));
      r_reply.U32(uint32_t(frame->current_offset));
      WriteInstanceOrValue(r_reply, frame->Level().self);
      WriteInstanceOrValue(r_reply, frame->Level().other);
      WriteLocals(r_reply, frame->Level().locals, (flags & kWithLocals) != 0);
      // The word before the record says whether one follows; it is 0 as well when self is a struct
      // or null rather than an instance.
      if ((flags & kWithSelfRecord) && IsInstance(frame->Level().self)) {
        r_reply.U32(1);
        WriteInstanceRecord(r_reply, frame->Level().self);
      } else {
        r_reply.U32(0);
      }
      WriteCallStack(r_reply, frame, (flags & kWithCallStack) != 0);
    } else {
      // Takes the place of the bytecode address when no code is running, and none of the frame's
      // other parts follow it.
      r_reply.U64(kNoFrame);
    }
    WriteGlobals(r_reply, (flags & kWithGlobals) != 0);
    // Take empties the queue, so each piece of console text is sent once. The running layout does
    // not include it and leaves the queue alone.
    r_reply.String(VmSystem::State().console.Take().c_str());
    WriteDsCounts(r_reply);
    WriteInstanceList(r_reply, (flags & kWithInstances) != 0);
    if (flags & kWithGraphicsState) {
      WriteGraphicsState(r_reply);
    } else {
      r_reply.U32(0);
    }
    if (flags & kWithTextures) {
      WriteTexturesAndSurfaces(r_reply);
    } else {
      // Two words stand for the part left out here, against one for the graphics state above; the
      // reader needs them to find what comes next.
      r_reply.U32(0);
      r_reply.U32(0);
    }
    r_reply.String(link.error_text.c_str());
    // Cleared once written, so a later reply does not repeat the same error.
    link.error_text.clear();
  } else {
    WriteGlobals(r_reply, (flags & kWithGlobals) != 0);
    WriteDsCounts(r_reply);
    WriteInstanceList(r_reply, (flags & kWithInstances) != 0);
  }
  errors.quiet = quiet;
}

bool WriteInstances(platform::ByteReader& r_request, ReplyWriter& r_reply) {
  const uint32_t count = ReadCount(r_request, sizeof(uint32_t));
  if (r_request.Failed()) return false;
  r_reply.U32(count);
  script::IInstanceDirectory& directory = script::InstanceDirectory();
  for (uint32_t i = 0; i < count; ++i) {
    const int32_t id = r_request.I32();
    r_reply.U32(uint32_t(id));
    // A negative id is not looked up and gets the same answer as an unknown one: the id followed
    // by 0.
    VVObjectBase* instance = id >= 0 ? directory.FindInstanceById(id) : nullptr;
    if (!instance) {
      r_reply.U32(0);
      continue;
    }
    r_reply.U32(1);
    WriteInstanceRecord(r_reply, instance);
  }
  // A request that ends early is noticed here, after part of the reply has been written, so the
  // result must be checked before the reply is used.
  return !r_request.Failed();
}

bool WriteStructs(platform::ByteReader& r_request, ReplyWriter& r_reply) {
  const uint32_t count = ReadCount(r_request, sizeof(uint64_t));
  if (r_request.Failed()) return false;
  r_reply.U32(count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t address = r_request.U64();
    r_reply.U64(address);
    VVObjectBase* object = LiveObjectAt(address);
    // The kind may be read only because the address was matched to a live object first; a stale or
    // made-up address gives null and is answered with 0.
    if (!object || int32_t(object->m_kind) > kLastPrototypeKind) {
      r_reply.U32(0);
      continue;
    }
    r_reply.U32(1);
    WriteMembers(r_reply, object);
  }
  return !r_request.Failed();
}

bool WriteArrays(platform::ByteReader& r_request, ReplyWriter& r_reply) {
  const uint32_t count = ReadCount(r_request, sizeof(uint64_t) + sizeof(int32_t));
  if (r_request.Failed()) return false;
  r_reply.U32(count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t address = r_request.U64();
    (void)r_request.I32();
    r_reply.U64(address);
    const script::ArrayRecord* array = LiveArrayAt(address);
    // An unknown address, an array without element storage and an empty array all give length 0
    // and look alike in the reply.
    const uint32_t length = array && array->m_elements ? uint32_t(array->m_length) : 0;
    r_reply.U32(length);
    r_reply.U32(0);
    // The length stands on both sides of a zero word, and the elements go out whole: the page rule
    // of the containers is not used for arrays.
    r_reply.U32(length);
    for (uint32_t e = 0; e < length; ++e) WriteValue(r_reply, array->m_elements[e]);
  }
  return !r_request.Failed();
}

bool WriteDsContents(platform::ByteReader& r_request, ReplyWriter& r_reply) {
  const uint32_t count = ReadCount(r_request, 3 * sizeof(uint32_t));
  if (r_request.Failed()) return false;
  r_reply.U32(count);
  data::DsState& tables = data::Ds();
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t kind = r_request.U32();
    const int32_t index = r_request.I32();
    const int32_t start = r_request.I32();
    r_reply.U32(kind);
    r_reply.U32(uint32_t(index));
    // The start is echoed as the writers will use it, with a negative one shown as 0, but they are
    // given the raw number, because a negative start has its own meaning there.
    r_reply.U32(uint32_t(std::max(start, 0)));
    bool written = false;
    switch (kind) {
      case kList:
        if (data::CDS_List* list = tables.lists.At(index)) WriteList(r_reply, list, start), written = true;
        break;
      case kMap:
        if (data::CDS_Map* map = tables.maps.At(index)) WriteMap(r_reply, map, start), written = true;
        break;
      case kStack:
        if (data::CDS_Stack* stack = tables.stacks.At(index))
          WriteStack(r_reply, stack, start), written = true;
        break;
      case kQueue:
        if (data::CDS_Queue* queue = tables.queues.At(index))
          WriteQueue(r_reply, queue, start), written = true;
        break;
      case kPriority:
        if (data::CDS_Priority* priority = tables.priorities.At(index))
          WritePriority(r_reply, priority, start), written = true;
        break;
      case kGrid:
        if (data::CDS_Grid* grid = tables.grids.At(index)) WriteGrid(r_reply, grid, start), written = true;
        break;
      default:
        break;
    }
    // An unknown kind, or an index for which the table gave null, is answered with kNone where the
    // total or the width would stand, and the loop goes on to the next request.
    if (!written) r_reply.U32(kNone);
  }
  return !r_request.Failed();
}

bool SetDsValue(platform::ByteReader& r_request, ReplyWriter& r_reply) {
  uint32_t kind = r_request.U32();
  const int32_t index = r_request.I32();
  const int32_t position = r_request.I32();
  // Only grids use the row, but it is read for every kind, because the value follows it in the
  // request.
  const int32_t row = r_request.I32();
  const uint32_t is_string = r_request.U32();
  RValue value{};
  // Only 1 announces a string; with any other number the next eight bytes are read as a double.
  if (is_string == 1) {
    const std::string_view text = ReadDebugString(r_request);
    if (r_request.Failed()) return false;
    // The view need not end in a NUL, so it goes through a std::string before being passed on as a
    // C string.
    script::RValueInitStringCopy(&value, std::string(text).c_str());
  } else {
    const double real = r_request.F64();
    if (r_request.Failed()) return false;
    script::RValueInitReal(&value, real);
  }
  data::DsState& tables = data::Ds();
  bool set = false;
  // A store reaches the collector, whose context stack is the main thread's: none is made while
  // a modal dialog holds the main thread and the link's own thread serves.
  if (!script::IsMainThread()) kind = kNoKind;
  // With kind set to kNoKind no case matches, so nothing is stored and the reply says 0.
  switch (kind) {
    case kList:
      // Places run from 0 to size - 1. A place outside them changes nothing and is reported as 0;
      // it never makes the container grow.
      if (data::CDS_List* list = tables.lists.At(index);
          list && position >= 0 && position < list->GetSize()) {
        list->Set(position, value);
        set = true;
      }
      break;
    case kMap: {
      // Taken before the lookup, so that finding the map and replacing its entry happen under one
      // hold of the lock.
      platform::MutexLock lock(data::DsMutex());
      if (data::CDS_Map* map = tables.maps.At(index)) set = map->ReplaceAtPlace(position, value);
      break;
    }
    case kStack:
      if (data::CDS_Stack* stack = tables.stacks.At(index);
          stack && position >= 0 && position < stack->GetSize()) {
        stack->ReplaceAt(position, value);
        set = true;
      }
      break;
    case kQueue:
      if (data::CDS_Queue* queue = tables.queues.At(index);
          queue && position >= 0 && position < queue->GetSize()) {
        queue->ReplaceAt(position, value);
        set = true;
      }
      break;
    case kPriority:
      if (data::CDS_Priority* priority = tables.priorities.At(index);
          priority && position >= 0 && position < priority->GetSize()) {
        priority->ReplaceValueAt(position, value);
        set = true;
      }
      break;
    case kGrid:
      // For a grid the position is the column, matching the x that WriteGrid sends its cells by.
      if (data::CDS_Grid* grid = tables.grids.At(index); grid && grid->Contains(position, row)) {
        grid->StoreCell(position, row, value);
        set = true;
      }
      break;
    default:
      break;
  }
  // Reached whether or not the value was stored, so a refused edit does not leak its string.
  script::RValueFree(&value);
  r_reply.U32(set ? 1 : 0);
  // True means the request could be read, not that the edit was made; the word in the reply tells
  // that. Only a request that ends early returns false.
  return true;
}

}  // namespace vm
