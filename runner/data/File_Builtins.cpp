// The text and binary file built-ins: small integer handles over buffered files, chosen between
// the save area and the game's own folder, with CR LF line ends written.
#include "runner/data/File_Builtins.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "runner/data/Buffer_Object.h"
#include "runner/data/Buffered_File.h"
#include "runner/data/Data.h"
#include "runner/data/Data_State.h"
#include "runner/data/Ds_Builtins.h"
#include "runner/data/File_Sandbox.h"
#include "runner/data/File_State.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"

namespace data {

using script::RValue;

namespace {

// Scripts hold an integer handle that is an index into one of two slot tables kept in the data
// owner's state. An open built-in maps the name to a full path, takes the lowest free slot and
// puts a BufferedFile in it; later built-ins look the handle up again and check the slot before
// they use it. A bad handle reports a script error and the built-in does no file work. Written
// data reaches the disk when the slot goes through BufferedFileClose, so dropping the file pointer
// instead throws the changes away.
constexpr int32_t kFileSlots = 32;  // handles 1 to 31; 0 is never handed out
// A starting size for line strings, which grow past it, and the size of the buffer a real is
// printed into.
constexpr int32_t kLineStart = 1024;

// Closed is what marks a text slot as free. A file opened for appending counts as Writing.
enum class TextState { Closed = 0, Reading = 1, Writing = 2 };

// The state alone decides whether the slot is taken: a failed open can leave a path behind while
// the slot stays free.
struct TextSlot {
  TextState state = TextState::Closed;
  std::string path;
  std::unique_ptr<BufferedFile> file;
};

struct BinarySlot {
  bool open = false;
  std::string path;
  // Bytes can be read in modes 0 and 2 and written in modes 1 and 2; a value such as 3 opens the
  // file but permits neither.
  int32_t mode = 0;  // 0 read, 1 write, 2 read and write; other values kept as given
  std::unique_ptr<BufferedFile> file;
};

}  // namespace

namespace detail {

// The open handles and the file state of the data owner, made on the first file built-in.
struct FileTables {
  // Entry 0 of both arrays stays unused, so a handle is the array index with no offset.
  std::array<TextSlot, kFileSlots> text;
  std::array<BinarySlot, kFileSlots> binary;
  FileState state;
  SecureMapKey secure_key;
};

// FileTables is a complete type only in this source file, so the owner's pointer needs a deleter
// defined here.
void FileTablesDeleter::operator()(FileTables* p_tables) const {
  delete p_tables;
}

}  // namespace detail

namespace {

using detail::FileTables;

// Every access goes through here, so whichever call comes first makes the tables, even the
// shut-down.
FileTables& Tables() {
  std::unique_ptr<FileTables, detail::FileTablesDeleter>& tables = DataSystem::State().files;
  if (!tables) tables.reset(new FileTables());
  return *tables;
}

void ReturnReal(RValue& r_result, double p_value) {
  script::RValueSetReal(&r_result, p_value);
}

// The first free slot, or -1 after the maximum-exceeded error.
template <typename Slots, typename IsFree>
int32_t FreeSlot(Slots& p_slots, IsFree&& p_is_free) {
  // The lowest free number wins, so numbers come back: with 1 and 2 open, closing 1 makes the next
  // open return 1.
  for (int32_t i = 1; i < kFileSlots; ++i)
    if (p_is_free(p_slots[size_t(i)])) return i;
  script::ReportRuntimeError("Cannot open another file (maximum exceeded).");
  return -1;
}

// The mapping status is ignored because a refused or overlong path comes back as an empty string,
// which is what callers must test for.
std::string Mapped(const char* p_name, bool p_for_write) {
  char path[kBuiltinPathSize];
  if (p_for_write)
    (void)MapPathForWrite(path, kBuiltinPathSize, p_name);
  else
    (void)MapPathForRead(path, kBuiltinPathSize, p_name);
  return path;
}

// The folders above a full path, made so the close can write it.
void MakeParentFolders(const std::string& p_path) {
  if (!p_path.empty()) CreateParentDirectory(p_path.c_str());
}

// Checks the range only: 0, 32 or a negative number gives null, while a closed slot is still
// returned for the caller to judge.
TextSlot* TextFile(const RValue* p_args) {
  int32_t handle = script::ArgumentToInt32(p_args, 0);
  return handle >= 1 && handle < kFileSlots ? &Tables().text[size_t(handle)] : nullptr;
}

// Null means the error has been reported already, so callers just return and leave r_result as it
// was. A slot open for writing is refused too.
BufferedFile* Reading(const RValue* p_args) {
  TextSlot* slot = TextFile(p_args);
  if (!slot || slot->state != TextState::Reading || !slot->file) {
    script::ReportRuntimeError("File is not opened for reading.");
    return nullptr;
  }
  return slot->file.get();
}

BufferedFile* Writing(const RValue* p_args) {
  TextSlot* slot = TextFile(p_args);
  if (!slot || slot->state != TextState::Writing || !slot->file) {
    script::ReportRuntimeError("File not opened for writing.");
    return nullptr;
  }
  return slot->file.get();
}

// Opens p_path with p_mode into a free text slot in p_state; the handle, or -1.
int32_t OpenText(const std::string& p_path, const char* p_mode, TextState p_state) {
  FileTables& tables = Tables();
  int32_t handle =
      FreeSlot(tables.text, [](const TextSlot& p_slot) { return p_slot.state == TextState::Closed; });
  if (handle < 0) return -1;
  TextSlot& slot = tables.text[size_t(handle)];
  slot.path = p_path;
  slot.file = BufferedFileOpen(p_path.c_str(), p_mode);
  if (!slot.file) {
    platform::ReleaseConsole().OutputError("ERROR!!! :: Failed to open file: %s\n", p_path.c_str());
    return -1;
  }
  // The slot is claimed only once the file is open. After a failure it is still Closed, and the
  // next open gets the same handle.
  slot.state = p_state;
  return handle;
}

// The save area wins over the game's folder, so a game that has written its own copy of a shipped
// file reads that copy back. The write mapping is used for the first lookup because it is the one
// that leads to the save area.
DS_BUILTIN(FileTextOpenRead) {
  const char* name = script::ArgumentToString(p_args, 0);
  std::string path;
  if (FileExistsInSaveArea(name))
    path = Mapped(name, true);
  else if (FileExistsInBundle(name))
    path = Mapped(name, false);
  // Still empty when neither place has the file; the script then gets -1 and no slot is used.
  if (path.empty()) {
    platform::ReleaseConsole().OutputError("ERROR!!! :: Failed to open file: %s\n", name);
    return ReturnReal(r_result, -1);
  }
  ReturnReal(r_result, OpenText(path, "rt", TextState::Reading));
}

DS_BUILTIN(FileTextOpenWrite) {
  std::string path = Mapped(script::ArgumentToString(p_args, 0), true);
  MakeParentFolders(path);
  ReturnReal(r_result, OpenText(path, "w", TextState::Writing));
}

DS_BUILTIN(FileTextOpenAppend) {
  const char* name = script::ArgumentToString(p_args, 0);
  std::string path = Mapped(name, true);
  // Appending to a file only the game's folder has starts from a copy of it in the save area.
  if (!path.empty() && !FileExistsInSaveArea(name) && FileExistsInBundle(name)) {
    // The shipped file is read through the read mapping and its whole content goes to the save
    // path, so the append below finds it there.
    std::unique_ptr<BufferedFile> source = BufferedFileOpen(Mapped(name, false).c_str(), "rb");
    std::unique_ptr<BufferedFile> copy = BufferedFileOpen(path.c_str(), "wb");
    if (source && copy) BufferedFileWrite(source->buffer->Data(), 1, source->buffer->UsedSize(), *copy);
    (void)BufferedFileClose(std::move(source));
    // The folders must exist before the copy is closed, since the close does the writing. The copy
    // must in turn be closed before OpenText opens the same path.
    MakeParentFolders(path);
    (void)BufferedFileClose(std::move(copy));
  }
  // Needed again for the case where no copy was made and the file is new.
  MakeParentFolders(path);
  ReturnReal(r_result, OpenText(path, "a+", TextState::Writing));
}

// Gives a text already in memory a normal reading handle, so the other file_text_* readers work on
// it. The path set here is just a label and is never mapped or opened.
DS_BUILTIN(FileTextOpenFromString) {
  // Other kinds are refused, not converted: the number 12 gives -1, not a file holding "12".
  if (!script::IsKind(p_args[0], script::ValueKind::String)) {
    platform::ReleaseConsole().OutputError("ERROR!!! :: wrong type for filename\n");
    return ReturnReal(r_result, -1);
  }
  FileTables& tables = Tables();
  int32_t handle =
      FreeSlot(tables.text, [](const TextSlot& p_slot) { return p_slot.state == TextState::Closed; });
  if (handle < 0) return ReturnReal(r_result, -1);
  const script::StringRecord* text = p_args[0].pString;
  const char* bytes = text && text->m_text ? text->m_text : "";
  // Counts up to the first zero byte, so the terminator is not part of the file.
  int32_t length = int32_t(std::strlen(bytes));
  TextSlot& slot = tables.text[size_t(handle)];
  slot.path = "FileFromString";
  slot.file = std::make_unique<BufferedFile>();
  slot.file->buffer = std::make_unique<Buffer_Standard>(length, BufferKind::Grow, 1);
  if (length > 0) std::memcpy(slot.file->buffer->Data(), bytes, size_t(length));
  // The bytes were copied in behind the buffer's back, so the used size is set by hand: "hello"
  // gives 5.
  slot.file->buffer->SetUsedSize(length);
  slot.state = TextState::Reading;
  ReturnReal(r_result, handle);
}

// An out-of-range handle is an error, but closing a valid number that is not open quietly returns
// 0. The result is 1 only when BufferedFileClose succeeds.
DS_BUILTIN(FileTextClose) {
  int32_t handle = script::ArgumentToInt32(p_args, 0);
  if (handle < 1 || handle >= kFileSlots) {
    script::ReportRuntimeError("Trying to close text file that has not been opened.");
    return;
  }
  TextSlot& slot = Tables().text[size_t(handle)];
  bool saved = slot.state != TextState::Closed && BufferedFileClose(std::move(slot.file));
  // Leaves the slot empty whether or not the close above ran.
  slot.file.reset();
  slot.path.clear();
  slot.state = TextState::Closed;
  ReturnReal(r_result, saved ? 1 : 0);
}

// Reads up to the line end but not over it. With "ab\r\ncd" the first call gives "ab" and further
// calls give "" until FileTextReadln moves past the break.
DS_BUILTIN(FileTextReadString) {
  BufferedFile* file = Reading(p_args);
  if (!file) return;
  std::string line;
  line.reserve(kLineStart);
  for (;;) {
    int32_t byte = BufferedFileGetByte(*file);
    // A byte of 0xFF can be real data or the end mark; only the position tells them apart. In a
    // 3-byte file whose last byte is 0xFF, the position after reading it is 3, not above the size,
    // so the byte is kept.
    bool at_end = byte == 0xFF && BufferedFileTell(*file) > BufferedFileSize(*file);
    if (at_end) break;
    if (byte == '\r' || byte == '\n') {
      BufferedFileSeek(*file, -1, 1);  // the line end stays unread
      break;
    }
    line += char(byte);
  }
  script::RValueSetStringCopy(&r_result, line.c_str());
}

// Returns the rest of the line with its line end, so after FileTextReadString stopped at a break
// this gives "\r\n". Only '\n' ends the loop; a lone '\r' is kept and reading goes on.
DS_BUILTIN(FileTextReadln) {
  BufferedFile* file = Reading(p_args);
  if (!file) return;
  std::string line;
  line.reserve(kLineStart);
  while (!BufferedFileAtEnd(*file)) {
    int32_t byte = BufferedFileGetByte(*file);
    line += char(byte);
    if (byte == '\n') break;
  }
  script::RValueSetStringCopy(&r_result, line.c_str());
}

DS_BUILTIN(FileTextReadReal) {
  BufferedFile* file = Reading(p_args);
  if (!file) return;
  // The status of the read is ignored, so 0 is what the script gets if the read leaves the number
  // untouched.
  double number = 0;
  (void)BufferedFileReadNumber(*file, &number);
  ReturnReal(r_result, number);
}

DS_BUILTIN(FileTextEof) {
  BufferedFile* file = Reading(p_args);
  if (file) ReturnReal(r_result, BufferedFileAtEnd(*file) ? 1 : 0);
}

DS_BUILTIN(FileTextEoln) {
  BufferedFile* file = Reading(p_args);
  if (file) ReturnReal(r_result, BufferedFileAtLineEnd(*file) ? 1 : 0);
}

// Adds no line end; scripts call file_text_writeln for that.
DS_BUILTIN(FileTextWriteString) {
  BufferedFile* file = Writing(p_args);
  if (file) (void)BufferedFileWriteText(*file, script::ArgumentToString(p_args, 1));
}

DS_BUILTIN(FileTextWriteReal) {
  BufferedFile* file = Writing(p_args);
  if (!file) return;
  char text[kLineStart];
  // %g keeps six significant digits, so 3.14159265 is written as "3.14159 " and 1234567 as
  // "1.23457e+06 ". The trailing space keeps numbers written in a row apart.
  std::snprintf(text, sizeof text, "%g ", script::ArgumentToReal(p_args, 1));
  (void)BufferedFileWriteText(*file, text);
}

DS_BUILTIN(FileTextWriteln) {
  BufferedFile* file = Writing(p_args);
  if (file) (void)BufferedFileWrite("\r\n", 1, 2, *file);
}

// --- Binary files ------------------------------------------------------------------------------

BinarySlot* OpenBinary(const RValue* p_args, const char* p_error) {
  int32_t handle = script::ArgumentToInt32(p_args, 0);
  BinarySlot* slot = handle >= 1 && handle < kFileSlots ? &Tables().binary[size_t(handle)] : nullptr;
  if (!slot || !slot->open || !slot->file) {
    // The text goes in as an argument, so a percent sign in it would not be taken as a format.
    script::ReportRuntimeError("%s", p_error);
    return nullptr;
  }
  return slot;
}

DS_BUILTIN(FileBinOpen) {
  const char* name = script::ArgumentToString(p_args, 0);
  int32_t mode = script::ArgumentToInt32(p_args, 1);
  FileTables& tables = Tables();
  int32_t handle = FreeSlot(tables.binary, [](const BinarySlot& p_slot) { return !p_slot.open; });
  if (handle < 0) return ReturnReal(r_result, -1);
  BinarySlot& slot = tables.binary[size_t(handle)];
  if (slot.file) (void)BufferedFileClose(std::move(slot.file));
  // The save area's copy, else the game's, else a new file in the save area. Whatever is read, a
  // written file is saved where the name itself lands in the save area, so the next open finds
  // it there (remapping a game-folder path would place it by the current directory instead,
  // which differs from the game folder when the runner starts elsewhere).
  const std::string saved = Mapped(name, true);
  const bool in_save_area = !saved.empty() && FileExistsUtf8(saved.c_str());
  // This is the path to open, not the one to save to: a name found only in the game's folder is
  // opened there, and the target is switched to the save area below.
  slot.path = !in_save_area && FileExistsInBundle(name) ? Mapped(name, false) : saved;
  // Any mode other than 0 and 1 opens as "rw".
  const char* open_mode = mode == 0 ? "rb" : (mode == 1 ? "wb" : "rw");
  slot.file = slot.path.empty() ? nullptr : BufferedFileOpen(slot.path.c_str(), open_mode);
  if (!slot.file) {
    platform::ReleaseConsole().OutputError("Error opening binary file %s\n", name);
    return ReturnReal(r_result, -1);
  }
  slot.path = saved;  // where a close or a rewrite writes
  // An empty write name stays empty, so a file without a write target is not given one.
  if (!slot.file->write_name.empty()) slot.file->write_name = saved;
  // Opening for reading makes no folders.
  if (mode != 0) MakeParentFolders(slot.path);
  slot.mode = mode;
  // Set last, so each failure above leaves the slot free.
  slot.open = true;
  ReturnReal(r_result, handle);
}

// Closes the file first, then opens the save-area path afresh with "wb+", which starts it empty.
// The mode becomes 1 whatever it was, so a handle opened for reading and writing can no longer
// read.
DS_BUILTIN(FileBinRewrite) {
  BinarySlot* slot = OpenBinary(p_args, "Trying to rewrite unopened file.");
  if (!slot) return;
  (void)BufferedFileClose(std::move(slot->file));
  slot->file = BufferedFileOpen(slot->path.c_str(), "wb+");
  slot->mode = 1;
}

// Unlike the text close, a second close of the same handle is an error, because the slot is no
// longer open.
DS_BUILTIN(FileBinClose) {
  BinarySlot* slot = OpenBinary(p_args, "Trying to close unopened file.");
  if (!slot) return;
  bool saved = BufferedFileClose(std::move(slot->file));
  slot->path.clear();
  slot->open = false;
  ReturnReal(r_result, saved ? 1 : 0);
}

DS_BUILTIN(FileBinPosition) {
  if (BinarySlot* slot = OpenBinary(p_args, "File is not opened."))
    ReturnReal(r_result, BufferedFileTell(*slot->file));
}

DS_BUILTIN(FileBinSize) {
  if (BinarySlot* slot = OpenBinary(p_args, "File is not opened."))
    ReturnReal(r_result, BufferedFileSize(*slot->file));
}

DS_BUILTIN(FileBinSeek) {
  // Origin 0 counts from the start of the file, where the step back in FileTextReadString uses 1,
  // from the current position.
  if (BinarySlot* slot = OpenBinary(p_args, "File is not opened."))
    BufferedFileSeek(*slot->file, script::ArgumentToInt32(p_args, 1), 0);
}

// A write-only handle and the end of the file give the same error and a result of 0. Since 0 is
// also a real byte value, only the error tells them apart.
DS_BUILTIN(FileBinReadByte) {
  BinarySlot* slot = OpenBinary(p_args, "File is not opened.");
  if (!slot) return;
  bool readable = slot->mode == 0 || slot->mode == 2;
  if (readable && !BufferedFileAtEnd(*slot->file))
    return ReturnReal(r_result, BufferedFileGetByte(*slot->file));
  script::ReportRuntimeError("Error reading byte.");
  ReturnReal(r_result, 0);
}

DS_BUILTIN(FileBinWriteByte) {
  BinarySlot* slot = OpenBinary(p_args, "File is not opened.");
  // Writing through a read-only handle does nothing and reports nothing.
  if (!slot || (slot->mode != 1 && slot->mode != 2)) return;
  // Only the low eight bits are kept: 256 writes 0, 257 writes 1 and -1 writes 255.
  unsigned char byte = static_cast<unsigned char>(script::ArgumentToInt32(p_args, 1));
  (void)BufferedFileWrite(&byte, 1, 1, *slot->file);
}

// file_exists(name): true when the name maps to a file of the save area or of the game's own files.
DS_BUILTIN(FileExists) {
  const char* name = script::ArgumentToString(p_args, 0);
  script::RValueSetBool(&r_result, FileExistsInSaveArea(name) || FileExistsInBundle(name));
}

// The number is the argument count given at registration and must cover the highest index the
// function reads: file_bin_seek reads argument 1, so it has 2.
const DsBuiltinRow kFileRows[] = {
    {"file_exists", 1, FileExists},
    {"file_text_open_read", 1, FileTextOpenRead},
    {"file_text_open_write", 1, FileTextOpenWrite},
    {"file_text_open_append", 1, FileTextOpenAppend},
    {"file_text_open_from_string", 1, FileTextOpenFromString},
    {"file_text_close", 1, FileTextClose},
    {"file_text_read_string", 1, FileTextReadString},
    {"file_text_read_real", 1, FileTextReadReal},
    {"file_text_readln", 1, FileTextReadln},
    {"file_text_eof", 1, FileTextEof},
    {"file_text_eoln", 1, FileTextEoln},
    {"file_text_write_string", 2, FileTextWriteString},
    {"file_text_write_real", 2, FileTextWriteReal},
    {"file_text_writeln", 1, FileTextWriteln},
    {"file_bin_open", 2, FileBinOpen},
    {"file_bin_rewrite", 1, FileBinRewrite},
    {"file_bin_close", 1, FileBinClose},
    {"file_bin_position", 1, FileBinPosition},
    {"file_bin_size", 1, FileBinSize},
    {"file_bin_seek", 2, FileBinSeek},
    {"file_bin_read_byte", 1, FileBinReadByte},
    {"file_bin_write_byte", 2, FileBinWriteByte},
};

}  // namespace

// The shut-down overwrites this object in place, so a reference stays valid but its content is
// reset.
FileState& Files() {
  return Tables().state;
}
SecureMapKey& SecureKey() {
  return Tables().secure_key;
}

void RegisterFileBuiltins() {
  for (std::span<const DsBuiltinRow> rows : {std::span<const DsBuiltinRow>(kFileRows), IniBuiltins(),
                                             FileSystemBuiltins(), ZipSaveBuiltins(), ZipBuiltins()})
    for (const DsBuiltinRow& row : rows)
      script::RegisterBuiltinFunction(row.name, row.function, row.argument_count);
}

void CloseAllBinaryFiles() {
  // Still-open files are closed without being written: a shut-down does not save half-made data.
  for (BinarySlot& slot : Tables().binary) {
    // Destroying the file directly, not through BufferedFileClose, is what skips the write.
    slot.file.reset();
    slot.path.clear();
    slot.open = false;
  }
  // The scripts' ini is dropped unsaved and the search forgotten, as a fresh start finds them.
  Tables().state = FileState{};
}

}  // namespace data
