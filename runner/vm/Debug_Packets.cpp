// The debugger's packets: the dispatch of one packet, the batch of read commands, and the replies
// that describe the game as a whole (game data, status, picked instance, debug information).
#include <algorithm>
#include <cstring>

#include "runner/host/Host.h"
#include "runner/net/Packet_Frame.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script_Host.h"
#include "runner/ui/Ui.h"
#include "runner/vm/Debug_Link.h"
#include "runner/vm/Vm.h"
#include "runner/vm/Vm_Debug.h"
#include "runner/vm/Vm_State.h"
#include "runner/world/Event_Class.h"
#include "runner/world/Timeline.h"
#include "runner/world/World.h"

namespace vm {

namespace {

// A packet shorter than this is malformed: ProcessDebugPacket skips 12 bytes and reads the command
// from the last 4, so a command's arguments start at offset 16.
constexpr size_t kRequestHeaderBytes = 16;
constexpr size_t kReplySizeAt = 4;
constexpr uint32_t kProtocolVersion = 21;
constexpr uint32_t kDebuggerPlatformCode = 0;
// Stands in for a code index where there is no code. In the script and room sections no address
// follows it; in the event and timeline records the address still follows, as 0.
constexpr uint32_t kNoEntry = 0xFFFFFFFFu;
// Types 0 to 14 each get a list for every object, so an event whose key holds a higher type is not
// written.
constexpr int32_t kEventTypes = 15;
constexpr int32_t kFirstScriptNameSlot = 100000;
constexpr int32_t kStatusProfiling = 1 << 0;  // status request flags
constexpr int32_t kStatusFrameWaitOff = 1 << 1;
constexpr int32_t kUiInstanceRecord = 3;  // an instance element of the "UILR" chunk

// These values are the wire numbers, so they must not be renumbered. 5 is unassigned and refused
// by the dispatch. kLastCommand bounds the commands that may arrive as a packet of their own,
// which keeps 22 out.
enum Command : uint32_t {
  kStatus = 1,
  kGameData = 2,
  kPause = 3,
  kResume = 4,
  kStep = 6,
  kInstances = 7,
  kStructs = 8,
  kSetBreakpoints = 9,
  kWatches = 10,
  kPausedState = 11,
  kArrays = 12,
  kDsContents = 13,
  kRestart = 14,
  kPicked = 15,
  kBuffers = 16,
  kSetDsValue = 17,
  kSurfaces = 18,
  kBatch = 19,
  kQuit = 20,
  kDebugInfo = 21,
  kLastCommand = 21,
  kFlexNodes = 22,  // inside a batch only
};

// Starts over in the link's one reply buffer, so whatever an earlier command left there is gone.
// The header is 12 bytes: magic, size, command; the size stays 0 until FinishReply.
void BeginReply(ReplyWriter& r_reply, uint32_t p_command) {
  r_reply.Clear();
  r_reply.U32(net::kDebugPacketMagic);
  r_reply.U32(0);
  r_reply.U32(p_command);
}

// The size covers the whole reply, header included: a 4-byte payload after the 12-byte header
// gives 16. Call it after the last write and before Send, or the size will be too small.
void FinishReply(ReplyWriter& r_reply) {
  r_reply.Patch(kReplySizeAt, uint32_t(r_reply.Size()));
}

// Gives 0 when there is no code block or no bytecode, so callers can write an address without
// testing first.
uint64_t CodeAddress(const script::CCode* p_code) {
  return p_code && p_code->m_bytecode ? uint64_t(uintptr_t(p_code->m_bytecode->m_code)) : 0;
}

void WriteCodeSection(ReplyWriter& r_reply) {
  r_reply.U32(0x434F4445u);  // "CODE"
  // The code list holds the events', scripts' and rooms' blocks beside the code table's: the count
  // is of the entries written, so that a reader that follows it finds the next section.
  const size_t count_at = r_reply.Placeholder();
  int32_t written = 0;
  for (const script::CCode* code = script::CodeListHead(); code; code = code->m_next, ++written) {
    r_reply.U32(uint32_t(code->m_code_index));
    r_reply.String(code->m_name);
  }
  r_reply.Patch(count_at, uint32_t(written));
  platform::DebugConsole().Output("%d code buffers added (%d)\n", written, int32_t(r_reply.Size()));
}

// The walk is a callback over the objects, so the total is known only at its end and is patched
// into the placeholder then.
void WriteObjectSection(ReplyWriter& r_reply) {
  r_reply.U32(0x4F424A5Fu);  // "OBJ_"
  const size_t count_at = r_reply.Placeholder();
  uint32_t count = 0;
  world::ForEachObject([&](world::CObjectDef* p_object) {
    ++count;
    r_reply.U32(uint32_t(p_object->index));
    r_reply.U32(p_object->flags);
    // Signed indexes keep their bits in the cast: -1 goes out as 0xFFFFFFFF.
    r_reply.U32(uint32_t(p_object->sprite_index));
    r_reply.U32(uint32_t(p_object->mask_index));
    r_reply.U32(uint32_t(p_object->depth));
    r_reply.U32(uint32_t(p_object->parent_index));
    r_reply.String(p_object->name);
    // The event map is walked once per type, so that each type's events stand together behind
    // their own count. An object without events still writes 15 counts of 0, which keeps the
    // record's shape.
    for (int32_t type = 0; type < kEventTypes; ++type) {
      const size_t events_at = r_reply.Placeholder();
      uint32_t events = 0;
      if (p_object->events) {
        p_object->events->ForEach([&](int64_t p_key, world::CEvent* p_event) {
          // The key's high 32 bits are the type and its low 32 bits the number within it: key
          // 0x0000000300000001 is passed over until type 3 and is then written as 1.
          if (int32_t(uint64_t(p_key) >> 32) != type) return;
          ++events;
          const script::CCode* code = p_event->Code();
          r_reply.U32(uint32_t(p_key));
          r_reply.U32(code ? uint32_t(code->m_code_index) : kNoEntry);
          r_reply.U64(CodeAddress(code));
          r_reply.String(code ? code->m_name : nullptr);
        });
      }
      r_reply.Patch(events_at, events);
    }
  });
  r_reply.Patch(count_at, count);
}

// Every script index gets an entry, even one without a script or code, so an entry's position in
// the list is its script index.
void WriteScriptSection(ReplyWriter& r_reply) {
  r_reply.U32(0x53435254u);  // "SCRT"
  const size_t count_at = r_reply.Placeholder();
  const int32_t scripts = script::GetScriptCount();
  for (int32_t i = 0; i < scripts; ++i) {
    const script::CScript* entry = script::GetScriptByIndex(i);
    const script::CCode* code = entry ? entry->GetCode() : nullptr;
    // This short form has two fields, where the full one has four; the reader tells them apart by
    // the first word. A script that exists without bytecode keeps its name here.
    if (!entry || !code || !code->m_bytecode) {
      r_reply.U32(kNoEntry);
      r_reply.String(entry ? entry->m_name : "<unused>");
      continue;
    }
    // The top bit is cleared so that a real entry can't be taken for kNoEntry: an index of -1 goes
    // out as 0x7FFFFFFF.
    r_reply.U32(uint32_t(code->m_code_index) & 0x7FFFFFFFu);
    r_reply.U64(CodeAddress(code));
    // The end address is exclusive: code at 0x1000 with a size of 0x40 ends at 0x1040.
    r_reply.U64(CodeAddress(code) + uint64_t(code->m_bytecode->m_size));
    r_reply.String(entry->m_name);
  }
  r_reply.Patch(count_at, uint32_t(scripts));
}

void WriteNameSection(ReplyWriter& r_reply) {
  r_reply.U32(0x46554E43u);  // "FUNC"
  const int32_t builtins = script::BuiltinFunctionCount();
  r_reply.U32(uint32_t(builtins));
  for (int32_t i = 0; i < builtins; ++i) {
    const char* name = nullptr;
    script::BuiltinRoutine routine = nullptr;
    int32_t argument_count = 0;
    // The routine and the argument count are fetched only because the call fills them in; the name
    // alone is sent, and its position is the function's number.
    script::GetBuiltinFunctionInfo(i, &name, &routine, &argument_count);
    r_reply.String(name);
  }
  const size_t count_at = r_reply.Placeholder();
  const int32_t names = script::VariableNamesScriptCount();
  for (int32_t i = 0; i < names; ++i) {
    r_reply.S32(i + kFirstScriptNameSlot);
    r_reply.String(script::VariableNameFromSlot(i + kFirstScriptNameSlot));
  }
  r_reply.Patch(count_at, uint32_t(names));
  // One past the highest slot written: with 250 names the slots are 100000 to 100249 and the mark
  // is 100250.
  if (DebugLink* link = Link()) link->names_sent_mark = uint32_t(names + kFirstScriptNameSlot);
}

// One instance's creation code: its index, its address, its name and p_owner (the instance's id
// in a room, the object of an interface layer's instance). The name is the debug file's for the
// number of instance creation codes written before this one, rooms' and interface layers'
// together ("<null>" when the file gives none).
void WriteInstanceCode(ReplyWriter& r_reply, const script::CCode* p_code, int32_t p_owner,
                       uint32_t* io_number) {
  r_reply.U32(uint32_t(p_code->m_code_index));
  r_reply.U64(CodeAddress(p_code));
  // The current number picks the name and is then advanced, so an instance that is to be left out
  // must be skipped before this function is called, or later names shift by one.
  r_reply.String(host::InstanceDebugName((*io_number)++));
  r_reply.U32(uint32_t(p_owner));
}

// Each room's creation code and its instances' creation codes.
void WriteRoomSection(ReplyWriter& r_reply, uint32_t* io_number) {
  r_reply.U32(0x43434F44u);  // "CCOD"
  const int32_t rooms = world::RoomCount();
  // A negative count would become a huge unsigned number; it is written as 0, matching the loop,
  // which then doesn't run.
  r_reply.U32(uint32_t(std::max(rooms, 0)));
  for (int32_t i = 0; i < rooms; ++i) {
    const world::CRoom* room = world::RoomGet(i);
    // A missing room still writes a full record (no name, kNoEntry, no instances), so positions in
    // the list stay equal to room indexes.
    r_reply.String(room ? room->name.c_str() : nullptr);
    const script::CCode* code = room ? room->creation_code.get() : nullptr;
    if (code) {
      r_reply.U32(uint32_t(code->m_code_index));
      r_reply.U64(CodeAddress(code));
    } else {
      r_reply.U32(kNoEntry);
    }
    const size_t count_at = r_reply.Placeholder();
    uint32_t count = 0;
    if (room && room->instance_table) {
      for (const world::RoomInstanceRecord& instance : *room->instance_table) {
        const script::CCode* instance_code = script::CodeTableGet(instance.creation_code);
        if (!instance_code) continue;
        WriteInstanceCode(r_reply, instance_code, instance.id, io_number);
        ++count;
      }
    }
    r_reply.Patch(count_at, count);
  }
}

// The interface layers' instances with creation code, in the chunk's order.
void WriteUiLayerSection(ReplyWriter& r_reply, uint32_t* io_number) {
  r_reply.U32(0x55494343u);  // "UICC"
  const size_t count_at = r_reply.Placeholder();
  uint32_t count = 0;
  for (const ui::ChunkElementRecord& element : ui::ChunkElementRecords()) {
    if (element.type != kUiInstanceRecord) {
      platform::StartupConsole().Output("WriteUILayerNodeDebugData: Unexpected node type %d\n", element.type);
      continue;
    }
    const script::CCode* code = script::CodeTableGet(element.creation_code);
    // Elements without an object or usable code are passed over before WriteInstanceCode, so they
    // take no number from the shared count.
    if (element.object_index < 0 || !code || code->m_code_index == -1) continue;
    WriteInstanceCode(r_reply, code, element.object_index, io_number);
    ++count;
  }
  r_reply.Patch(count_at, count);
}

void WriteTimelineSection(ReplyWriter& r_reply) {
  r_reply.U32(0x544D4C4Eu);  // "TMLN"
  const int32_t timelines = world::TimeLineCount();
  r_reply.U32(uint32_t(std::max(timelines, 0)));
  for (int32_t i = 0; i < timelines; ++i) {
    const world::CTimeLine* timeline = world::TimeLineGet(i);
    r_reply.String(world::TimeLineGetName(i));
    // A missing timeline keeps its place in the list with 0 moments.
    const int32_t moments = timeline ? timeline->GetMomentCount() : 0;
    r_reply.U32(uint32_t(moments));
    for (int32_t m = 0; m < moments; ++m) {
      const world::CEvent* event = timeline->GetMomentEvent(m);
      const script::CCode* code = event ? event->Code() : nullptr;
      r_reply.U32(uint32_t(timeline->GetMomentTime(m)));
      r_reply.U32(code ? uint32_t(code->m_code_index) : kNoEntry);
      r_reply.U64(CodeAddress(code));
    }
  }
}

}  // namespace

void WriteGameData(ReplyWriter& r_reply) {
  r_reply.U32(0x5645525Fu);  // "VER_"
  r_reply.U32(kProtocolVersion);
  r_reply.U32(kDebuggerPlatformCode);
  WriteCodeSection(r_reply);
  WriteObjectSection(r_reply);
  WriteScriptSection(r_reply);
  WriteNameSection(r_reply);
  // One count runs through both sections, so rooms must be written before interface layers: if the
  // rooms wrote 40 instance codes, the first interface instance takes name number 40.
  uint32_t instance_codes = 0;
  WriteRoomSection(r_reply, &instance_codes);
  WriteUiLayerSection(r_reply, &instance_codes);
  WriteTimelineSection(r_reply);
}

void WriteMemoryFigures(ReplyWriter& r_reply) {
  const script::MemoryFigures figures = script::DebugGetMemoryStats();
  // The debugger's own buffers are not the game's.
  const uint64_t own = r_reply.Buffer().capacity() + VmSystem::State().console.BlockBytes();
  // The subtraction is unsigned, so it is done only when it can't wrap; otherwise the figure is 0.
  const uint64_t in_use = figures.total_used > own ? figures.total_used - own : 0;
  // The figure in use has 32 bits on the wire and stops at 0xFFFFFFFF, as for 5 GiB in use; the
  // free bytes go out in 64.
  r_reply.U32(uint32_t(std::min<uint64_t>(in_use, UINT32_MAX)));
  r_reply.U64(figures.free);
}

// Needs a live link. Both arguments are read before anything is written, but the flags take effect
// only if the read succeeded, so a truncated request can't change the frame wait or the profiler.
void WriteStatus(platform::ByteReader& r_request, ReplyWriter& r_reply) {
  DebugLink& link = *Link();
  const uint32_t echo = r_request.U32();
  const int32_t flags = r_request.I32();
  r_reply.U32(link.paused ? 1 : 0);
  r_reply.U32(echo);
  r_reply.U32(uint32_t(link.samples.size()));
  for (float sample : link.samples) r_reply.F32(sample);
  // Each sample is reported once; the next status starts from an empty list.
  link.samples.clear();
  r_reply.S32(host::GetFrameCounts().counted_fps);
  WriteMemoryFigures(r_reply);
  const std::vector<platform::MessageLogEntry> messages = platform::DebugMessageLogDrain();
  r_reply.U16(uint16_t(messages.size()));
  for (const platform::MessageLogEntry& message : messages) {
    r_reply.U16(uint16_t(message.level));
    r_reply.String(message.text.c_str());
  }
  r_reply.String(VmSystem::State().console.Take().c_str());
  // The bit turns the wait off, so the test is inverted: flags 1 keep the wait and profile, flags
  // 2 drop the wait and stop profiling.
  if (!r_request.Failed()) link.frame_wait = (flags & kStatusFrameWaitOff) == 0;
  if (ProfilerSystem::Exists()) {
    // The data is written before the switch is applied, so a request that turns profiling off
    // still carries what was gathered. This part comes last and is absent without a profiler.
    Profiling().WriteDebugData(r_reply.Buffer());
    if (!r_request.Failed()) Profiling().SetEnabled((flags & kStatusProfiling) != 0);
  }
}

// False means a malformed request, and the caller then drops the whole reply. An unknown command
// is only logged and returns true with no payload, so the rest of a batch still runs.
bool ReadCommand(uint32_t p_command, platform::ByteReader& r_request, ReplyWriter& r_reply, bool p_in_batch) {
  switch (p_command) {
    case kStatus:
      WriteStatus(r_request, r_reply);
      return !r_request.Failed();
    case kInstances:
      return WriteInstances(r_request, r_reply);
    case kStructs:
      return WriteStructs(r_request, r_reply);
    case kWatches:
      return WriteWatches(r_request, r_reply);
    case kPausedState:
      WritePausedState(r_request, r_reply);
      return !r_request.Failed();
    case kArrays:
      return WriteArrays(r_request, r_reply);
    case kDsContents:
      return WriteDsContents(r_request, r_reply);
    case kPicked:
      // With nothing picked the index is -1, which goes out as 0xFFFFFFFF.
      r_reply.U32(uint32_t(Link()->picked_instance));
      return true;
    case kBuffers:
      return WriteBuffers(r_request, r_reply);
    case kSetDsValue:
      return SetDsValue(r_request, r_reply);
    case kSurfaces:
      return WriteSurfaces(r_request, r_reply);
    case kFlexNodes:
      if (p_in_batch) return WriteFlexNodes(r_request, r_reply);
      break;
    default:
      break;
  }
  platform::DebugConsole().Output("Debug_ReadCommand: unknown command %d\n", int32_t(p_command));
  return true;
}

// There are three ways out: a break reaches the shared FinishReply and Send at the end, a return
// of true means the command is done or ignored, and a return of false means malformed with the
// partly built reply left unsent.
bool ProcessDebugPacket(DebugLink& r_link, net::vvSocket* p_client, platform::ByteReader& r_packet) {
  if (r_packet.Size() < kRequestHeaderBytes || !r_packet.Skip(12)) return false;
  const uint32_t command = r_packet.U32();
  ReplyWriter& reply = r_link.reply;
  switch (command) {
    case kGameData:
      BeginReply(reply, command);
      WriteGameData(reply);
      break;
    case kPause:
    case kResume:
      r_link.Pause(command == kPause);
      return true;
    case kStep: {
      const uint32_t mode = r_packet.U32();
      // The mode is compared unsigned, so a negative one is a large number and is refused by the
      // same test.
      if (r_packet.Failed() || mode > uint32_t(kStepOut)) return false;
      r_link.Step(int32_t(mode));
      return true;
    }
    case kSetBreakpoints:
      return SetBreakpoints(r_packet);
    case kRestart:
      r_link.Restart();
      return true;
    case kQuit:
      platform::ReleaseConsole().Output("Got Debugger quit command\n");
      r_link.quit_requested = true;
      return true;
    case kDebugInfo:
      // This reply has no command word: the file's bytes start at offset 8, right after magic and
      // size. Without a debug file a single 0 word follows, for a size of 12.
      reply.Clear();
      reply.U32(net::kDebugPacketMagic);
      reply.U32(0);
      if (const std::span<const uint8_t> file = host::DebugFileBytes(); !file.empty())
        reply.Raw(file.data(), file.size());
      else
        reply.U32(0);
      FinishReply(reply);
      platform::DebugConsole().Output("Debug_SendVVDebug: packet size %d\n", int32_t(reply.Size()));
      r_link.Send(p_client);
      return true;
    default:
      // The token command, the unassigned 5 and anything above 21 are logged and ignored. Flex
      // nodes (22) are therefore refused here and reach ReadCommand only through a batch.
      if (command == 0 || command == 5 || command > kLastCommand) {
        platform::ReleaseConsole().Output("ProcessDebugPacket called with unknown command %d\n",
                                          int32_t(command));
        return true;
      }
      BeginReply(reply, command);
      if (command == kBatch) {
        const uint32_t count = ReadCount(r_packet, sizeof(uint32_t));
        reply.U32(count);
        // The entries share one reader: each command must consume exactly its own arguments, or
        // the next entry's number is read from the wrong place.
        for (uint32_t i = 0; i < count && !r_packet.Failed(); ++i) {
          const uint32_t entry = r_packet.U32();
          if (r_packet.Failed()) break;
          reply.U32(entry);
          // A batch inside a batch is not run. Its number stays in the reply with no payload, and
          // the next word is read as a new entry.
          if (entry == kBatch) {
            platform::DebugConsole().Output("Debug_ReadCommand: unknown command %d\n", int32_t(entry));
            continue;
          }
          if (!ReadCommand(entry, r_packet, reply, true)) return false;
        }
      } else if (!ReadCommand(command, r_packet, reply, false)) {
        return false;
      }
      // Catches a batch that ran out of bytes and left the loop early; the entries already
      // answered are not sent.
      if (r_packet.Failed()) return false;
      break;
  }
  FinishReply(reply);
  r_link.Send(p_client);
  return true;
}

}  // namespace vm
