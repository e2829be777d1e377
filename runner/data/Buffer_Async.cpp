// Asynchronous buffer saves and loads, singly or gathered into named groups. The file work of
// every pending request is done on the main thread in the next asynchronous-events phase; each
// request then raises one save/load event (72) with "id", "status" and "error".
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runner/data/Async_Event.h"
#include "runner/data/Buffer_Builtins.h"
#include "runner/data/Data.h"
#include "runner/data/Data_State.h"
#include "runner/data/Ds_Table.h"
#include "runner/data/File_Sandbox.h"
#include "runner/data/Path_Allow.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"

namespace data {

namespace {

using detail::AsyncSaveLoadItem;
using ItemList = detail::AsyncItemList;
using GroupState = detail::BufferGroupState;

// One pending request holds a list of files, the group they belong to and the direction. The
// built-ins fill it from GroupState, ProcessAsyncSaveLoad does all its file work in a single call,
// and FinishAsyncSaveLoad turns save_status and error into the event map. Load items name their
// buffer by index, and each one counts as a user of that buffer until the finish step.
class ASYNC_SAVE_LOAD_REQ_CONTEXT final : public HTTP_REQ_CONTEXT {
 public:
  // Members are initialised in declaration order, so group_name has already taken over p_group
  // when no_directory tests it. The test has to read the member, because p_group has been moved
  // from by then.
  ASYNC_SAVE_LOAD_REQ_CONTEXT(ItemList&& p_items, std::string p_group, bool p_is_save)
      : HTTP_REQ_CONTEXT(nullptr, 0, FinishAsyncSaveLoad, nullptr, nullptr, false),
        items(std::move(p_items)),
        group_name(std::move(p_group)),
        is_save(p_is_save),
        no_directory(group_name.empty()) {
    per_frame = ProcessAsyncSaveLoad;
  }

  ItemList items;
  std::string group_name;
  bool is_save;
  int32_t save_status = 1;  // 0 after any failed file
  int32_t error = 0;
  bool no_directory;

  static void ProcessAsyncSaveLoad(HTTP_REQ_CONTEXT* p_record);
  static int32_t FinishAsyncSaveLoad(HTTP_REQ_CONTEXT* p_record, void* p_user_data, int32_t* out_map);
};

// The open group and both pending lists live in DataSystem, so they last from one built-in call to
// the next.
GroupState& Group() {
  return DataSystem::State().buffer_groups;
}

void ClearGroupLists() {
  Group().pending_saves.clear();
  Group().pending_loads.clear();
}

// A drive path, or one that starts with a separator.
bool IsAbsoluteName(const std::string& p_name) {
  if (!p_name.empty() && (p_name[0] == '/' || p_name[0] == '\\')) return true;
  // The length test comes first so that positions 1 and 2 exist. "C:/a.bin" passes; "C:a.bin" has
  // no separator after the colon and counts as relative.
  return p_name.size() >= 3 && p_name[1] == ':' && (p_name[2] == '\\' || p_name[2] == '/');
}

// With directory "saves" and name "a.bin" the result is "saves/a.bin". An absolute name, an empty
// directory or an empty group leaves the name as it is.
std::string ItemPath(const std::string& p_directory, const std::string& p_group, const std::string& p_name) {
  if (IsAbsoluteName(p_name) || p_directory.empty() || p_group.empty()) return p_name;
  return p_directory + "/" + p_name;
}

// Takes back one increment made by BufferLoadAsync. The index is tested ahead of the pointer so
// that a bad index and an empty slot get different messages.
void DecreaseUserCount(int32_t p_index) {
  IBuffer* buffer = FindBufferByIndex(p_index);
  if (p_index < 0 || p_index >= BufferTableCapacity()) {
    platform::ReleaseConsole().OutputError(
        "Attempting to dec buffer ref count on buffer with invalid index %d\n", p_index);
  } else if (!buffer) {
    platform::ReleaseConsole().Output(
        "Attempting to dec buffer ref count on buffer that doesn't exist index: %d\n", p_index);
  } else if (--buffer->user_count < 0) {
    platform::ReleaseConsole().Output("Decrementing buffer ref count to less than zero\n");
  }
}

// Reads the whole file for a load: the save area first, then the game's own files.
unsigned char* ReadForLoad(const std::string& p_path, int32_t* out_length) {
  // The block returned belongs to the caller, who releases it with script::MemFree; null means
  // nothing was read.
  if (FileExistsInSaveArea(p_path.c_str())) return ReadSaveAreaFile(p_path.c_str(), out_length);
  return ReadBundleFile(p_path.c_str(), out_length);
}

void ASYNC_SAVE_LOAD_REQ_CONTEXT::ProcessAsyncSaveLoad(HTTP_REQ_CONTEXT* p_record) {
  auto* request = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(p_record);
  // The state is set to Complete at the end of this method, so a repeated call does not touch the
  // files again.
  if (request->state == int32_t(RequestState::Complete)) return;
  if (request->is_save) {
    char directory[kBuiltinPathSize] = "";
    // BufferAsyncGroupBegin accepts an empty name. The directory then stays empty and ItemPath
    // uses the bare file names.
    if (!request->group_name.empty())
      (void)MapPathForWrite(directory, kBuiltinPathSize, request->group_name.c_str());
    for (const AsyncSaveLoadItem& item : request->items) {
      std::string path = ItemPath(directory, request->group_name, item.file_name);
      // A failed file clears the status but does not end the loop: the other files are still
      // written, and the one event reports the failure for the whole request.
      if (!WriteFileToSaveArea(path.c_str(), item.data.data(), int32_t(item.data.size())))
        request->save_status = 0;
    }
  } else {
    for (const AsyncSaveLoadItem& item : request->items) {
      // A load uses the group name itself as the directory, so an ungrouped load of "a.bin" first
      // tries "default/a.bin".
      std::string path = ItemPath(request->group_name, request->group_name, item.file_name);
      int32_t length = 0;
      unsigned char* bytes = ReadForLoad(path, &length);
      // The bare name is the second choice. When ItemPath changed nothing, the same file would
      // just be tried twice, so that case is skipped.
      if (!bytes && path != item.file_name) bytes = ReadForLoad(item.file_name, &length);
      if (!bytes) {
        request->save_status = 0;
        continue;
      }
      // The buffer is looked up by index at this point because the request keeps no pointer. A
      // block of length 0 leaves the buffer untouched and does not count as a failure.
      if (IBuffer* buffer = FindBufferByIndex(item.buffer_index); buffer && length > 0)
        CopyMemoryIntoBuffer(buffer, bytes, length, 0, item.size, item.offset, true, false, false);
      script::MemFree(bytes);
    }
  }
  request->state = int32_t(RequestState::Complete);
}

int32_t ASYNC_SAVE_LOAD_REQ_CONTEXT::FinishAsyncSaveLoad(HTTP_REQ_CONTEXT* p_record, void*,
                                                         int32_t* out_map) {
  auto* request = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(p_record);
  // Gives back one use per item, also for files that could not be read. A buffer named twice in a
  // group was counted twice and is released twice.
  if (!request->is_save)
    for (const AsyncSaveLoadItem& item : request->items) DecreaseUserCount(item.buffer_index);
  const char* keys[] = {"id", "status", "error"};
  const double reals[] = {double(request->id), double(request->save_status), double(request->error)};
  *out_map = CreateDsMapFromPairs(3, keys, reals, nullptr);
  return kAsyncSubtypeSaveLoad;
}

// Makes a load request; -1 (after the message, with every item released) when a group mixes
// the game's own files with saved ones.
int32_t MakeAsyncLoadRequest(ItemList&& p_items, const std::string& p_group) {
  // This empties the lists in GroupState, so p_items must not be one of them. Both callers move
  // the pending list into a local first.
  ClearGroupLists();
  // A single file may come from either place. With two or more, the first name found among the
  // game's own files refuses the whole request.
  if (p_items.size() > 1) {
    for (const AsyncSaveLoadItem& item : p_items) {
      platform::ReleaseConsole().Output("LOAD: checking file %s\n", item.file_name.c_str());
      if (FileExistsInBundle(item.file_name.c_str())) {
        platform::ReleaseConsole().Output("LOAD: numFiles %d, numBundleFiles %d\n", int32_t(p_items.size()),
                                          1);
        // A refused request never reaches FinishAsyncSaveLoad, so the uses of all its items are
        // given back here; otherwise BufferDelete would keep refusing those buffers.
        for (const AsyncSaveLoadItem& each : p_items) DecreaseUserCount(each.buffer_index);
        script::ReportRuntimeError("Do not mix buffer loads from bundle and savedata in one group.");
        return -1;
      }
    }
  }
  platform::ReleaseConsole().Output("LOAD: numFiles %d, numBundleFiles %d\n", int32_t(p_items.size()), 0);
  platform::MutexLock lock(HttpMutex());
  // The request is built and its id read while HttpMutex is held; no pointer to it is kept here.
  return (new ASYNC_SAVE_LOAD_REQ_CONTEXT(std::move(p_items), p_group, false))->id;
}

// Needs no user counts, unlike a load: the items carry their own copy of the bytes.
int32_t MakeAsyncSaveRequest(ItemList&& p_items, const std::string& p_group) {
  platform::MutexLock lock(HttpMutex());
  return (new ASYNC_SAVE_LOAD_REQ_CONTEXT(std::move(p_items), p_group, true))->id;
}

// The old value is freed first because a built-in may call this twice, with -1 as the default and
// then with the request id.
void SetNumber(RValue& r_result, double p_value) {
  script::RValueFree(&r_result);
  script::RValueInitReal(&r_result, p_value);
}

// The buffer of an asynchronous request: "Illegal Buffer Index %d" for any bad index.
IBuffer* RequestBuffer(const RValue* p_args, int32_t* out_index) {
  *out_index =
      script::ArgumentToRefIndexInRange(p_args, 0, kTagBuffer, BufferTableCapacity(), nullptr, true, false);
  IBuffer* buffer = FindBufferByIndex(*out_index);
  if (!buffer) script::ReportRuntimeError("Illegal Buffer Index %d", *out_index);
  return buffer;
}

}  // namespace

// Tests the optional and not the text, so a group with an empty name counts as open.
bool IsBufferGroupOpen() {
  return Group().open_group.has_value();
}

// Takes a snapshot of the region at once, so later writes to the buffer, or its deletion, do not
// change what is saved.
DS_BUILTIN(BufferSaveAsync) {
  SetNumber(r_result, -1);
  if (!Group().pending_loads.empty())
    return script::ReportRuntimeError("mixing async save and loads in the same group");
  int32_t index = -1;
  IBuffer* buffer = RequestBuffer(p_args, &index);
  if (!buffer) return;
  int32_t offset = script::ArgumentToInt32(p_args, 2);
  int32_t size = script::ArgumentToInt32(p_args, 3);
  int64_t used = buffer->UsedSize();
  int64_t start = offset < 0 ? 0 : (offset < used ? offset : used);
  // A negative size, or one that passes the used bytes, means up to their end. With 100 used
  // bytes, offset 90 and size 50, start is 90 and length is 10. The sums are 64-bit, so start +
  // size cannot overflow.
  int64_t length = size < 0 || start + size > used ? used - start : size;
  AsyncSaveLoadItem item;
  item.buffer_index = index;
  item.file_name = script::ArgumentToString(p_args, 1);
  item.data.assign(buffer->Data() + start, buffer->Data() + start + length);
  GroupState& group = Group();
  // New items go to the front, so the files of a group are handled in the reverse of the order in
  // which they were added.
  group.pending_saves.insert(group.pending_saves.begin(), std::move(item));
  // Inside a group the item just waits for BufferAsyncGroupEnd, and the script gets -1 instead of
  // an id.
  if (group.open_group) return;
  ItemList items = std::move(group.pending_saves);
  ClearGroupLists();
  SetNumber(r_result, MakeAsyncSaveRequest(std::move(items), "default"));
}

// Unlike a save, this keeps a hold on the buffer, because the bytes arrive later. The offset and
// size are stored unchanged and applied when the file is read.
DS_BUILTIN(BufferLoadAsync) {
  SetNumber(r_result, -1);
  if (!Group().pending_saves.empty())
    return script::ReportRuntimeError("mixing async save and loads in the same group");
  int32_t index = -1;
  IBuffer* buffer = RequestBuffer(p_args, &index);
  if (!buffer) return;
  ++buffer->user_count;  // the buffer cannot be deleted until the request finishes
  AsyncSaveLoadItem item;
  item.buffer_index = index;
  item.file_name = script::ArgumentToString(p_args, 1);
  item.offset = script::ArgumentToInt32(p_args, 2);
  item.size = script::ArgumentToInt32(p_args, 3);
  GroupState& group = Group();
  group.pending_loads.insert(group.pending_loads.begin(), std::move(item));
  if (group.open_group) return;
  ItemList items = std::move(group.pending_loads);
  SetNumber(r_result, MakeAsyncLoadRequest(std::move(items), "default"));
}

DS_BUILTIN(BufferAsyncGroupBegin) {
  GroupState& group = Group();
  if (group.open_group) return script::ReportRuntimeError("only one buffer group at a time");
  std::string name = script::ArgumentToString(p_args, 0);
  // The name becomes a directory in the item paths, so separators are refused.
  if (name.find_first_of(" \t\r\n\\/") != std::string::npos)
    return script::ReportRuntimeError("Group name should not contain whitespace or slash characters.");
  group.open_group = name;
}

DS_BUILTIN(BufferAsyncGroupEnd) {
  SetNumber(r_result, -1);
  GroupState& group = Group();
  if (!group.open_group) return script::ReportRuntimeError("no matching buffer_group_begin");
  // A copy is needed: close() resets the optional, yet the name still has to reach the request.
  std::string name = *group.open_group;
  // The group closes whatever happens below, once a request was made or refused.
  auto close = [&] {
    group.account_index = -1;
    group.open_group.reset();
  };
  if (!group.pending_loads.empty()) {
    ItemList items = std::move(group.pending_loads);
    close();
    SetNumber(r_result, MakeAsyncLoadRequest(std::move(items), name));
  } else if (!group.pending_saves.empty()) {
    ItemList items = std::move(group.pending_saves);
    ClearGroupLists();
    close();
    SetNumber(r_result, MakeAsyncSaveRequest(std::move(items), name));
  } else {
    // Neither list has content, so close() is not called and the group stays open for more items.
    script::ReportRuntimeError("no content in group to save");
  }
}

// Answers 1 for the text options and 0 for the rest, whether known or not; an unknown name also
// gets a console line.
DS_BUILTIN(BufferAsyncGroupOption) {
  SetNumber(r_result, 0);
  std::string option = script::ArgumentToString(p_args, 0);
  static constexpr const char* kTexts[] = {"subtitle",    "slottitle",       "ps4_titleid", "ps4_fingerprint",
                                           "ps5_titleid", "ps5_fingerprint", "showdialog"};
  static constexpr const char* kNumbers[] = {
      "savepadindex",     "saveslotsize",       "vita_outofspace_msg",     "accountindex",
      "ps_create_backup", "ps5_nospace_dialog", "ps5_retrysavewhennospace"};
  // Apart from the write location and the account index the options serve platforms with
  // system save dialogs; they are accepted and have no effect here.
  for (const char* text : kTexts)
    if (option == text) return SetNumber(r_result, 1);
  // Adds the path to the list of permitted write locations; this outlasts the group, as nothing
  // here removes it again.
  if (option == "temprloc") {
    (void)PathListAdd(&WriteAllowList(), script::ArgumentToString(p_args, 1), true);
    return;
  }
  for (const char* number : kNumbers) {
    if (option == number) {
      if (option == "accountindex") Group().account_index = script::ArgumentToInt32(p_args, 1);
      return;
    }
  }
  platform::ReleaseConsole().Output("unknown option %s passed to F_BUFFER_Async_Group_Option\n",
                                    option.c_str());
}

void ResetBufferAsyncGroups() {
  GroupState& group = Group();
  ClearGroupLists();
  group.open_group.reset();
  group.account_index = -1;
}

}  // namespace data
