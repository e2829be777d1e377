// The extension chunk reader, the package table and its queries.
#include "runner/host/Extension_Package.h"

#include <cstdlib>
#include <utility>

#include "runner/data/Data.h"
#include "runner/host/Extension_Bind.h"
#include "runner/host/Game_Chunks.h"
#include "runner/host/Host_Parts.h"
#include "runner/script/Script.h"

namespace host {

namespace {

// Main thread only (see the header).
ExtensionTable& Table() {
  return HostSystem::State().extensions;
}

// --- Parsing ----------------------------------------------------------------------------------

// Reads records at file offsets; every failure names what was being read.
class ChunkParser {
 public:
  ChunkParser(platform::ByteReader p_file, std::string* out_error) : m_file(p_file), m_error(out_error) {}

  [[nodiscard]] bool Failed() const { return m_failed; }

  // The text at a file offset; empty for offset 0.
  std::string Text(uint32_t p_offset, const char* p_what) {
    if (p_offset == 0 || m_failed) return {};
    std::string_view text = m_file.TextAt(p_offset);
    if (!text.data()) Fail(p_what, "has a text offset outside the file");
    return std::string(text);
  }
  // The text at a file offset, which must not be 0.
  std::string RequiredText(uint32_t p_offset, const char* p_what) {
    if (p_offset == 0) Fail(p_what, "has no text where one is required");
    return Text(p_offset, p_what);
  }
  // p_words u32 words at a file offset, as a view; failed when they do not fit.
  platform::ByteReader Words(uint32_t p_offset, uint64_t p_words, const char* p_what) {
    if (m_failed) return {};
    if (p_offset == 0 || p_offset > m_file.Size() ||
        !platform::ByteReader(m_file.Data() + p_offset, m_file.Size() - p_offset).Fits(p_words, 4)) {
      Fail(p_what, "lies outside the file");
      return {};
    }
    return platform::ByteReader(m_file.Data() + p_offset, size_t(p_words) * 4);
  }
  // A counted list at a file offset: its count word, then the view of the words after it.
  platform::ByteReader CountedList(uint32_t p_offset, uint32_t p_extra_words_per_item, const char* p_what,
                                   uint32_t* out_count) {
    *out_count = 0;
    platform::ByteReader head = Words(p_offset, 1, p_what);
    if (m_failed) return {};
    uint32_t count = head.U32();
    platform::ByteReader list = Words(p_offset, 1 + uint64_t{count} * p_extra_words_per_item, p_what);
    if (m_failed) return {};
    (void)list.Skip(4);
    *out_count = count;
    return list;
  }
  void Fail(const char* p_what, const char* p_problem) {
    if (m_failed) return;
    m_failed = true;
    if (m_error) *m_error = std::string(p_what) + " " + p_problem;
  }

 private:
  platform::ByteReader m_file;
  std::string* m_error;
  bool m_failed = false;
};

bool ParseFunction(ChunkParser& p_parser, uint32_t p_offset, CExtensionFunction* out_function) {
  platform::ByteReader head = p_parser.Words(p_offset, 6, "a function record");
  if (p_parser.Failed()) return false;
  uint32_t name = head.U32();
  out_function->id = head.I32();
  out_function->kind = head.I32();
  out_function->return_type = head.I32();
  uint32_t external_name = head.U32();
  uint32_t count = head.U32();
  out_function->name = p_parser.RequiredText(name, "a function record");
  out_function->external_name = p_parser.Text(external_name, "a function record");
  platform::ByteReader types = p_parser.Words(p_offset, 6 + uint64_t{count}, "a function's argument types");
  if (p_parser.Failed()) return false;
  out_function->argument_count = int32_t(count);
  (void)types.Skip(24);
  for (uint32_t i = 0; i < count && i < uint32_t(kExtensionArgumentLimit); ++i)
    out_function->argument_types[i] = types.I32();
  return !p_parser.Failed();
}

bool ParseFile(ChunkParser& p_parser, uint32_t p_offset, CExtensionFile* out_file) {
  platform::ByteReader head = p_parser.Words(p_offset, 5, "a file record");
  if (p_parser.Failed()) return false;
  uint32_t file_name = head.U32();
  uint32_t final_name = head.U32();
  uint32_t init_name = head.U32();
  out_file->kind = head.I32();
  uint32_t count = head.U32();
  out_file->file_name = p_parser.Text(file_name, "a file record");
  out_file->final_function = p_parser.Text(final_name, "a file record");
  out_file->init_function = p_parser.Text(init_name, "a file record");
  platform::ByteReader offsets = p_parser.Words(p_offset, 5 + uint64_t{count}, "a file's function list");
  if (p_parser.Failed()) return false;
  (void)offsets.Skip(20);
  out_file->functions.resize(count);
  for (CExtensionFunction& function : out_file->functions) {
    uint32_t offset = offsets.U32();
    if (offset == 0) p_parser.Fail("a file's function list", "names a function record at offset 0");
    if (!ParseFunction(p_parser, offset, &function)) return false;
  }
  return true;
}

bool ParsePackage(ChunkParser& p_parser, uint32_t p_offset, CExtensionPackage* out_package) {
  platform::ByteReader head = p_parser.Words(p_offset, 6, "a package record");
  if (p_parser.Failed()) return false;
  uint32_t texts[4] = {head.U32(), head.U32(), head.U32(), head.U32()};
  uint32_t files = head.U32();
  uint32_t options = head.U32();
  out_package->origin_name = p_parser.RequiredText(texts[0], "a package record");
  out_package->name = p_parser.RequiredText(texts[1], "a package record");
  out_package->version = p_parser.Text(texts[2], "a package record");
  out_package->extra_text = p_parser.Text(texts[3], "a package record");
  uint32_t count = 0;
  platform::ByteReader file_list = p_parser.CountedList(files, 1, "a package's file list", &count);
  out_package->files.resize(count);
  for (CExtensionFile& file : out_package->files)
    if (uint32_t offset = file_list.U32(); offset != 0 && !ParseFile(p_parser, offset, &file)) return false;
  platform::ByteReader option_list = p_parser.CountedList(options, 1, "a package's option list", &count);
  out_package->options.resize(count);
  for (CExtensionOption& option : out_package->options) {
    uint32_t offset = option_list.U32();
    if (offset == 0) continue;
    platform::ByteReader record = p_parser.Words(offset, 3, "an option record");
    if (p_parser.Failed()) return false;
    uint32_t name = record.U32();
    uint32_t value = record.U32();
    option.type = record.I32();
    option.name = p_parser.Text(name, "an option record");
    option.value = p_parser.Text(value, "an option record");
  }
  return !p_parser.Failed();
}

// Points every function at its package.
void LinkPackages(ExtensionTable& r_table) {
  for (std::unique_ptr<CExtensionPackage>& package : r_table)
    if (package)
      for (CExtensionFile& file : package->files)
        for (CExtensionFunction& function : file.functions) function.package = package.get();
}

// --- Queries ------------------------------------------------------------------------------------

const CExtensionPackage* PackageAt(int32_t p_index) {
  const ExtensionTable& table = Table();
  if (p_index < 0 || size_t(p_index) >= table.size()) return nullptr;
  return table[size_t(p_index)].get();
}

const CExtensionOption* FindOption(const CExtensionPackage& p_package, std::string_view p_name) {
  for (const CExtensionOption& option : p_package.options)
    if (option.name == p_name) return &option;
  return nullptr;
}

// The option's value by its type into r_value (initialised).
void DecodeOption(const CExtensionOption& p_option, script::RValue* r_value) {
  // The decoded text is never longer than three quarters of the base64 text.
  std::string decoded(p_option.value.size() * 3 / 4 + 4, '\0');
  data::Base64Decode(p_option.value.c_str(), decoded.size(), decoded.data(), true);
  const char* text = decoded.c_str();
  switch (static_cast<ExtensionOptionType>(p_option.type)) {
    case ExtensionOptionType::Bool:
      script::RValueSetBool(r_value, std::string_view(text) == "True");
      return;
    case ExtensionOptionType::Real:
      script::RValueSetReal(r_value, std::strtod(text, nullptr));
      return;
    case ExtensionOptionType::Text:
      script::RValueSetStringCopy(r_value, text);
      return;
  }
  script::RValueSetUndefined(r_value);
}

}  // namespace

int32_t CExtensionFunction::ArgumentType(int32_t p_index) const {
  if (p_index < 0 || p_index >= kExtensionArgumentLimit) return int32_t(ExtensionValueType::Real);
  return argument_types[size_t(p_index)];
}

const CExtensionFunction* CExtensionPackage::FindFunction(std::string_view p_name) const {
  for (const CExtensionFile& file : files)
    for (const CExtensionFunction& function : file.functions)
      if (function.name == p_name) return &function;
  return nullptr;
}

std::optional<ExtensionTable> ParseExtensionChunk(platform::ByteReader p_payload, platform::ByteReader p_file,
                                                  std::string* out_error) {
  ChunkParser parser(p_file, out_error);
  uint32_t count = p_payload.U32();
  if (p_payload.Failed() || !p_payload.Fits(count, 4)) {
    parser.Fail("the package list", "is longer than the chunk");
    return std::nullopt;
  }
  ExtensionTable table(count);
  for (std::unique_ptr<CExtensionPackage>& entry : table) {
    uint32_t offset = p_payload.U32();
    if (offset == 0) continue;
    entry = std::make_unique<CExtensionPackage>();
    if (!ParsePackage(parser, offset, entry.get())) return std::nullopt;
  }
  return table;
}

ChunkStatus ReadExtensionChunk(ChunkInput& p_chunk) {
  std::string error;
  std::optional<ExtensionTable> table = ParseExtensionChunk(p_chunk.Payload(), p_chunk.File(), &error);
  if (!table) return p_chunk.Refuse("%s", error.c_str());
  ReleaseExtensions();
  SetExtensionTable(std::move(*table));
  ExtensionLoad();
  return ChunkStatus::Read;
}

void SetExtensionTable(ExtensionTable p_table) {
  LinkPackages(p_table);
  Table() = std::move(p_table);
}
const ExtensionTable& ExtensionPackages() {
  return Table();
}

int32_t ExtensionFindPackage(std::string_view p_name) {
  const ExtensionTable& table = Table();
  for (size_t i = 0; i < table.size(); ++i)
    if (table[i] && table[i]->name == p_name) return int32_t(i);
  return -1;
}

int32_t ExtensionFindFunction(std::string_view p_name) {
  for (const std::unique_ptr<CExtensionPackage>& package : Table())
    if (package)
      if (const CExtensionFunction* function = package->FindFunction(p_name)) return function->id;
  return -1;
}

void ExtensionGetVersion(int32_t p_package, script::RValue* out_value) {
  const CExtensionPackage* package = PackageAt(p_package);
  if (!package) return script::RValueSetUndefined(out_value);
  script::RValueSetStringCopy(out_value, package->version.c_str());
}

void ExtensionGetOptionCount(int32_t p_package, script::RValue* out_value) {
  const CExtensionPackage* package = PackageAt(p_package);
  if (!package) return script::RValueSetUndefined(out_value);
  script::RValueSetReal(out_value, double(package->options.size()));
}

void ExtensionGetOptionNames(int32_t p_package, script::RValue* out_value) {
  const CExtensionPackage* package = PackageAt(p_package);
  script::RValueSetUndefined(out_value);
  if (!package) return;
  script::RValueInitNewArray(out_value, 0);
  int32_t index = 0;
  for (const CExtensionOption& option : package->options) {
    script::ScopedRValue name;
    script::RValueInitStringCopy(name.Get(), option.name.c_str());
    script::ArraySetElement(out_value, name.Get(), nullptr, index++);
  }
}

void ExtensionGetOptionValue(int32_t p_package, std::string_view p_option, script::RValue* out_value) {
  const CExtensionPackage* package = PackageAt(p_package);
  const CExtensionOption* option = package ? FindOption(*package, p_option) : nullptr;
  if (!option) return script::RValueSetUndefined(out_value);
  DecodeOption(*option, out_value);
}

void ExtensionGetOptions(int32_t p_package, script::RValue* out_value) {
  const CExtensionPackage* package = PackageAt(p_package);
  script::RValueSetUndefined(out_value);
  if (!package) return;
  script::RValueInitNewStruct(out_value);
  script::GcContextScope context(out_value->pObj);
  for (const CExtensionOption& option : package->options) {
    script::ScopedRValue value;
    // Two options of one name: the member takes the first one's value each time.
    DecodeOption(*FindOption(*package, option.name), value.Get());
    out_value->pObj->SetMemberRValue(option.name.c_str(), value.Get(), 0);
  }
}

void ReleaseExtensions() {
  ReleaseExtensionBindings();
  Table().clear();
}

}  // namespace host
